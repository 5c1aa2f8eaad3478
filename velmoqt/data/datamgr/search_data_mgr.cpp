#include "search_data_mgr.h"

#include "org_data_mgr.h"
#include "org_data_mgr_queue.h"

#include "search_match.h"
#include "session_kind.h"

#include "core/log_message.h"
#include "data/store/session_store_proxy.h"
#include "platform/log_stream_qt.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kAppSessionType = 6;
const char kDefaultAppIcon[] = ":/common_res/400_018_60.png";

std::shared_ptr<ClientUtils::SearchMatchInfo> Match(const QString& text, const QString& keyword)
{
    return std::shared_ptr<ClientUtils::SearchMatchInfo>(ClientUtils::MatchKeyword(text, keyword));
}

} // namespace

CSearchDataMgr::CSearchDataMgr(Sources sources) : m_sources(std::move(sources)) {}

bool CSearchDataMgr::_onOrgStore(const std::function<void(COrgStore&)>& fn)
{
    const auto org = m_sources.orgDataMgr ? m_sources.orgDataMgr() : nullptr;
    if (!org) {
        return true;
    }
    return org_queue::Run<bool>(COrgDataMgr::kMainQueue, [org, &fn] {
        if (const auto store = org->GetOrgStore()) {
            fn(*store);
        }
        return true;
    }, true);
}

bool CSearchDataMgr::SearchUserFromLocal(const QString& keyword, SearchHotUserInfoList& hits, bool includePhone)
{
    return _onOrgStore([&](COrgStore& store) {
        QVector<CUserInfo> users;
        store.SearchUserByKey(keyword, users, includePhone);
        hits.clear();
        for (const CUserInfo& user : users) {
            SearchHotUserInfo hit;
            hit.gid = user.gid;
            hit.gender = user.gender;
            hit.chsName = user.chsName;
            hit.account = user.account;
            hits.append(hit);
        }
    });
}

bool CSearchDataMgr::SearchUserInParticipantsFromLocal(const QString& keyword, const std::set<qint64>& gids,
                                                       SearchHotUserInfoList& hits)
{
    return _onOrgStore([&](COrgStore& store) {
        ZLOG_INFO << "orgMainStore search";
        store.SearchUserInParticipants(keyword, gids, hits);
    });
}

bool CSearchDataMgr::SearchSessFromLocal(const QString& keyword, const SearchHotUserInfoList& userHits,
                                         SearchShowSessionInfoList& sessionHits)
{
    const auto proxy = m_sources.sessionStore ? m_sources.sessionStore() : nullptr;
    if (!proxy) {
        return false;
    }
    SearchShowSessionInfoList titles;
    proxy->GetAllSessionTitles(titles);

    std::lock_guard<std::mutex> lock(m_cacheMutex);
    QStringList unseen;
    for (const SearchShowSessionInfo& title : titles) {
        if (!m_sessionCache.contains(title.sessionId)) {
            unseen.append(title.sessionId);
        }
    }
    if (!unseen.isEmpty()) {
        for (const CSessionInfo& session : proxy->GetSessInfoList(unseen)) {
            m_sessionCache.insert(session.sessionId, session);
        }
    }

    SearchShowSessionInfoList rest;
    for (SearchShowSessionInfo& title : titles) {
        title.sessionInfo = m_sessionCache[title.sessionId];
        if (title.sessionInfo.type == kAppSessionType) {
            continue;
        }
        if (auto match = Match(title.title, keyword)) {
            title.match = std::move(match);
            sessionHits.append(title);
        } else {
            rest.append(title);
        }
    }
    if (userHits.isEmpty()) {
        return true;
    }
    std::stable_sort(rest.begin(), rest.end(), [](const SearchShowSessionInfo& a, const SearchShowSessionInfo& b) {
        return a.sessionInfo.activeTime > b.sessionInfo.activeTime;
    });
    for (const SearchHotUserInfo& user : userHits) {
        if (!user.match || !user.match->visible) {
            continue;
        }
        for (auto it = rest.begin(); it != rest.end();) {
            const CSessionInfo& session = it->sessionInfo;
            if (!ClientUtils::IsGroupSess(session) || session.members.count(user.gid) == 0) {
                ++it;
                continue;
            }
            auto match = std::make_shared<ClientUtils::SearchMatchInfo>(*user.match);
            match->matchType = kMatchMember;
            match->visible = false;
            it->match = std::move(match);
            sessionHits.append(*it);
            it = rest.erase(it);
        }
    }
    return true;
}

QString CSearchDataMgr::_appIcon(const EntAppInfo& app) const
{
    if (!app.logoPath.isEmpty()) {
        return app.logoPath;
    }
    // The logo id comes from the server: only a plain file name inside the app folder is used.
    const QString name = QFileInfo(app.logoId).fileName();
    if (!m_sources.entAppDir.isEmpty() && !name.isEmpty() && name == app.logoId && name != QLatin1String("..")) {
        const QFileInfo logo(QDir(m_sources.entAppDir).absoluteFilePath(name));
        if (logo.isFile()) {
            return logo.absoluteFilePath();
        }
    }
    return QString::fromLatin1(kDefaultAppIcon);
}

bool CSearchDataMgr::SearchEntAppFromLocal(const QString& keyword, SearchEntAppInfoList& hits)
{
    const QVector<EntAppInfo> apps = m_sources.entApps ? m_sources.entApps() : QVector<EntAppInfo>();
    SearchEntAppInfoList found;
    for (const EntAppInfo& app : apps) {
        if (!app.enable) {
            continue;
        }
        if (auto match = Match(app.appName, keyword)) {
            SearchEntAppInfo hit;
            hit.match = std::move(match);
            hit.appId = app.appId;
            hit.iconPath = _appIcon(app);
            hit.appName = app.appName;
            found.append(hit);
        }
    }
    std::sort(found.begin(), found.end(), [](const SearchEntAppInfo& a, const SearchEntAppInfo& b) {
        const auto& x = *a.match;
        const auto& y = *b.match;
        if (x.matchType != y.matchType) {
            return x.matchType < y.matchType;
        }
        if (x.length != y.length) {
            return x.length > y.length;
        }
        if (x.start != y.start) {
            return x.start < y.start;
        }
        return x.pinyin < y.pinyin;
    });
    hits += found;
    return true;
}
