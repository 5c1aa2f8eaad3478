/*
 * Matches a keyword against users, stored sessions and enterprise applications, using only local
 * data reached through the callbacks in m_sources. User searches become tasks for the
 * organisation's store by way of _onOrgStore. Their hits can then be passed to the session search,
 * which adds the group sessions those users belong to after the sessions found by title. Session
 * searches refresh the shared m_sessionCache themselves, so PrepareSessions saves time but need
 * not have run. Applications are fetched, filtered and ranked anew for each search.
 */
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
#include <unordered_map>
#include <vector>

namespace {

constexpr int kAppSessionType = 6;
const char kDefaultAppIcon[] = ":/common_res/400_018_60.png";

// Callers take a null result as "no match", so the pointer serves as both the test and the details
// of the hit.
std::shared_ptr<ClientUtils::SearchMatchInfo> Match(const QString& text, const QString& keyword)
{
    return std::shared_ptr<ClientUtils::SearchMatchInfo>(ClientUtils::MatchKeyword(text, keyword));
}

} // namespace

CSearchDataMgr::CSearchDataMgr(Sources sources) : m_sources(std::move(sources)) {}

// Returns true even when there is no manager or store, or when the task failed, so callers must
// judge by the hits. fn can be captured by reference because Run waits for the task; org is
// captured by value to keep the manager alive meanwhile.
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
        // The store's answer replaces earlier hits, whereas the session and application searches
        // add to theirs.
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

void CSearchDataMgr::_cacheSessions(CSessionStoreProxy& proxy, const SearchShowSessionInfoList& titles)
{
    // A record is read again when its session changed since: members come and go with a new
    // version, and the activity orders the groups found through a member.
    QStringList unseen;
    for (const SearchShowSessionInfo& title : titles) {
        const auto cached = m_sessionCache.constFind(title.sessionId);
        if (cached == m_sessionCache.constEnd() || cached->version != title.sessionInfo.version ||
            cached->activeTime != title.sessionInfo.activeTime) {
            unseen.append(title.sessionId);
        }
    }
    if (!unseen.isEmpty()) {
        // All new or changed records are fetched with one request. Records of removed sessions
        // stay in the cache but are not looked up, since a search starts from the current titles.
        for (const CSessionInfo& session : proxy.GetSessInfoList(unseen)) {
            m_sessionCache.insert(session.sessionId, session);
        }
    }
}

void CSearchDataMgr::PrepareSessions()
{
    const auto proxy = m_sources.sessionStore ? m_sources.sessionStore() : nullptr;
    if (!proxy) {
        return;
    }
    SearchShowSessionInfoList titles;
    proxy->GetAllSessionTitles(titles);
    // Taken only after the titles are read, so a running search is not held up by that read.
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    _cacheSessions(*proxy, titles);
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

    // Held until the method returns, because the candidates below point into the cache and a
    // refresh by another search could overwrite or move the records.
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    _cacheSessions(*proxy, titles);

    // The unmatched sessions are kept as pointers into the cache: only the hits are copied.
    struct Candidate {
        const SearchShowSessionInfo* title;
        const CSessionInfo* session;
    };
    std::vector<Candidate> rest;
    static const CSessionInfo kUnread; // a session removed between the two reads
    // Read-only access keeps the list from detaching, so the addresses stored in rest stay valid.
    // titles must not be changed until the hits are built.
    for (const SearchShowSessionInfo& title : qAsConst(titles)) {
        const auto cached = m_sessionCache.constFind(title.sessionId);
        const CSessionInfo& session = cached == m_sessionCache.constEnd() ? kUnread : *cached;
        if (session.type == kAppSessionType) {
            continue;
        }
        // A session matched by its title is left out of rest, so it can't be listed a second time
        // through a member.
        if (auto match = Match(title.title, keyword)) {
            SearchShowSessionInfo hit = title;
            hit.match = std::move(match);
            hit.sessionInfo = session;
            sessionHits.append(std::move(hit));
        } else {
            rest.push_back({&title, &session});
        }
    }
    if (userHits.isEmpty()) {
        return true;
    }
    // Newest activity first; sessions with equal times keep the order of the titles.
    std::stable_sort(rest.begin(), rest.end(), [](const Candidate& a, const Candidate& b) {
        return a.session->activeTime > b.session->activeTime;
    });

    // A group session goes to the first shown user hit among its members: the hits of each user
    // follow in the order above, each session once.
    std::unordered_map<qint64, int> firstHit;
    for (int i = 0; i < userHits.size(); ++i) {
        const SearchHotUserInfo& user = userHits.at(i);
        if (user.match && user.match->visible) {
            // emplace leaves an existing entry alone, so a gid that occurs twice among the hits
            // keeps its earlier position.
            firstHit.emplace(user.gid, i);
        }
    }
    std::vector<std::vector<const Candidate*>> byUser(size_t(userHits.size()));
    for (const Candidate& candidate : rest) {
        if (!ClientUtils::IsGroupSess(*candidate.session)) {
            continue;
        }
        // Finds the member who comes first among the user hits, whatever the order of the members.
        // With hits 10, 20 and 30 at positions 0, 1 and 2, a group with members 30 and 20 first
        // gets owner 2, then 1, and is listed under user 20.
        int owner = -1;
        for (const qint64 gid : candidate.session->members) {
            const auto it = firstHit.find(gid);
            if (it != firstHit.end() && (owner < 0 || it->second < owner)) {
                owner = it->second;
            }
        }
        if (owner >= 0) {
            byUser[size_t(owner)].push_back(&candidate);
        }
    }
    for (size_t i = 0; i < byUser.size(); ++i) {
        for (const Candidate* candidate : byUser[i]) {
            // The match is copied because changing the shared one would also alter the user's own
            // hit. It can't be null here: only users with a visible match were given sessions.
            auto match = std::make_shared<ClientUtils::SearchMatchInfo>(*userHits.at(int(i)).match);
            match->matchType = kMatchMember;
            match->visible = false;
            SearchShowSessionInfo hit = *candidate->title;
            hit.match = std::move(match);
            hit.sessionInfo = *candidate->session;
            sessionHits.append(std::move(hit));
        }
    }
    return true;
}

// Tries the app's logoPath, then a file named by logoId in the app folder, then the built-in icon.
QString CSearchDataMgr::_appIcon(const EntAppInfo& app) const
{
    if (!app.logoPath.isEmpty()) {
        return app.logoPath;
    }
    // The logo id comes from the server: only a plain file name inside the app folder is used.
    const QString name = QFileInfo(app.logoId).fileName();
    // An id such as "a/b.png" has the file name "b.png", which differs from the id, so the default
    // icon is used.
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
    // Orders by smaller matchType, then longer match, then earlier start, then smaller pinyin: of
    // two hits with equal matchType, a match of length 4 precedes one of length 2. Full ties may
    // come out in any order. Sorting happens before the hits are appended, so what the caller
    // already had keeps its place.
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
