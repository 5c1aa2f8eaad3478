// CWorkspaceDataMgr: enterprise apps and their logos, menus and notices, the chat extension,
// signatures and the remote-assistance options.

#include "workspace_data_mgr.h"

#include "platform/app_paths.h"
#include "org_data_mgr_queue.h"

#include "file_helpers.h"
#include "info_service.h"
#include "workspace_service.h"

#include "core/log_message.h"
#include "data/store/workspace_store.h"
#include "data/store/workspace_store_support.h"
#include "platform/log_stream_qt.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Cuts the suffix only at the very end: with gid 42, "shop-42" gives "shop" and "a-b-42" gives
// "a-b", while "shop-421" stays whole.
QString CWorkspaceDataMgr::AppIdOfSession(const QString& sessionId, qint64 gid)
{
    const QString suffix = QLatin1Char('-') + QString::number(gid);
    return sessionId.endsWith(suffix) ? sessionId.left(sessionId.size() - suffix.size()) : sessionId;
}

// The result can be empty, so the callers test it before they build a logo path.
QString CWorkspaceDataMgr::_entAppDir() const
{
    return WorkspaceStoreSupport::UserSubDir("/entApp");
}

// Logo files are named by their logo id (which need not end in ".png"), so the stored apps'
// logo files count as well as any "*.png".
bool CWorkspaceDataMgr::_hasLogoFiles(const EntAppInfoList& stored) const
{
    const QString folder = _entAppDir();
    if (folder.isEmpty()) {
        return false;
    }
    // One matching file settles the question without checking the apps one by one.
    if (!QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty()) {
        return true;
    }
    for (const EntAppInfo& app : stored) {
        if (!app.logoId.isEmpty() && QFileInfo::exists(CInfoService::LogoPath(folder, app.logoId))) {
            return true;
        }
    }
    return false;
}

// Runs on the caller's thread, one download after another. A logo already on disk is not
// downloaded again, and one that fails is logged without stopping the rest.
void CWorkspaceDataMgr::_fetchLogos(const EntAppInfoList& apps, bool onlyMissing)
{
    const QString folder = _entAppDir();
    if (folder.isEmpty()) {
        return;
    }
    // The folder has to exist before the first logo is written into it.
    MakePrivateDir(folder);
    for (const EntAppInfo& app : apps) {
        if (app.logoId.isEmpty()) {
            continue;
        }
        // The logo id comes from the server: LogoPath keeps it inside the folder.
        const QString path = CInfoService::LogoPath(folder, app.logoId);
        if (onlyMissing && QFileInfo::exists(path)) {
            continue;
        }
        if (!QFileInfo::exists(path) && !m_infoService->GetEntAppLogo(app.logoId, path)) {
            ZLOG_WARNING << "app logo not fetched: " << app.appId;
        }
    }
}

// Reads the stored list, asks the server with its version, and writes the answer only if its
// version differs. Only the store steps run on the queue; the request and the logo downloads stay
// on the caller's thread and do not hold up other store work.
bool CWorkspaceDataMgr::GetEntAppInfoListFromNet()
{
    qint64 storedVersion = 0;
    EntAppInfoList stored;
    _onQueue<bool>([&storedVersion, &stored](CWorkspaceStore& store) {
        return store.ReadEntAppJson(storedVersion, stored);
    }, false);

    const QString key = QStringLiteral("entAppList:") + QString::number(m_buin);
    // Without any logo file, version 0 asks for the full list even if one is stored. With version
    // 7 stored and no logos, 0 is sent; an answer of 7 then leaves the store alone and fetches the
    // logos of the stored apps.
    int64_t version = _hasLogoFiles(stored) ? storedVersion : 0;
    const int64_t asked = version;
    int64_t newVersion = 0;
    QString value;
    EntAppInfoList apps;
    ErrInfo err;
    if (m_infoService->GetCommonCfgEntApps(key, asked, newVersion, value, apps, err)) {
        if (newVersion != storedVersion) {
            const qint64 writeVersion = newVersion;
            _onQueue<bool>([writeVersion, value, apps](CWorkspaceStore& store) {
                return store.WriteEntAppJson(writeVersion, value, apps);
            }, false);
            _fetchLogos(apps, false);
            return true;
        }
        _fetchLogos(stored, true);
        return false;
    }
    // The unchanged answer comes as a failed call with its own code, so it has to be told apart
    // from a real failure here.
    if (err.code == kAppListUnchanged) {
        return true;
    }
    // Even after a failed request, the logos missing for the stored apps are tried.
    _fetchLogos(stored, true);
    return false;
}

bool CWorkspaceDataMgr::GetEntAppInfoListFromLocal(EntAppInfoList& apps)
{
    qint64 version = 0;
    EntAppInfoList* target = &apps;
    const bool ok =
        _onQueue<bool>([&version, target](CWorkspaceStore& store) { return store.ReadEntAppJson(version, *target); },
                       false);
    // The files are checked on the caller's thread after the store read. An app without a logo
    // file keeps the logoPath it was read with.
    const QString folder = _entAppDir();
    for (EntAppInfo& app : apps) {
        if (!folder.isEmpty() && !app.logoId.isEmpty()) {
            const QString path = CInfoService::LogoPath(folder, app.logoId);
            if (QFileInfo::exists(path)) {
                app.logoPath = path;
            }
        }
    }
    return ok;
}

bool CWorkspaceDataMgr::GetEntAppInfo(const QString& id, EntAppInfo& app)
{
    // Copied so that the queued function needs no access to the manager's members.
    const qint64 gid = m_gid;
    EntAppInfo* target = &app;
    return _onQueue<bool>([gid, id, target](CWorkspaceStore& store) { return store.GetEntAppInfo(gid, id, *target); },
                          false);
}

bool CWorkspaceDataMgr::AddEntAppInfo(const EntAppInfo& app)
{
    return _onQueue<bool>([app](CWorkspaceStore& store) { return store.AddEntAppInfo(app); }, false);
}

// The server is asked by app id, but the menu is stored under the full session id, the key
// GetAppMenuInfoListFromLocal reads by. rawValue is already filled if the store write then fails
// and the result is false.
bool CWorkspaceDataMgr::GetAppMenuInfoListFromNet(const QString& sessionId, qint64 version, QString& rawValue,
                                                  ErrInfo& err)
{
    int64_t newVersion = 0;
    if (!m_infoService->GetAppMenuCfg(AppIdOfSession(sessionId, m_gid), version, newVersion, rawValue, err)) {
        return false;
    }
    const qint64 writeVersion = newVersion;
    const QString value = rawValue;
    return _onQueue<bool>([sessionId, writeVersion, value](CWorkspaceStore& store) {
        return store.UpdateAppMenuCfg(sessionId, writeVersion, value);
    }, false);
}

bool CWorkspaceDataMgr::GetAppMenuInfoListFromLocal(const QString& sessionId, qint64& version, QString& rawValue)
{
    return _onQueue<bool>([sessionId, &version, &rawValue](CWorkspaceStore& store) {
        return store.GetAppMenuCfg(sessionId, version, rawValue);
    }, false);
}

bool CWorkspaceDataMgr::GetAppMenuMsg(const QString& sessionId, const QString& key)
{
    return m_infoService->GetAppMenuMsg(AppIdOfSession(sessionId, m_gid), key);
}

// Success is judged by the address alone: an empty one counts as failure whatever err says.
bool CWorkspaceDataMgr::GetAppUrl(const QString& appId, const QString& params, QString& url, ErrInfo& err)
{
    url = m_infoService->GetAppUrl(appId, params, err);
    return !url.isEmpty();
}

bool CWorkspaceDataMgr::ReportEntAppOpen(const QString& sessionId)
{
    return m_infoService->OpenEntApp(AppIdOfSession(sessionId, m_gid));
}

bool CWorkspaceDataMgr::GetEntIdentifyToken(QString& token)
{
    return m_infoService->GetEntIdentifyToken(token);
}

bool CWorkspaceDataMgr::SyncEntAppNotice()
{
    QMap<QString, int32_t> counts;
    EntAppWebpageWndInfoList notices;
    ErrInfo err;
    if (!m_infoService->GetEntAppNotice(counts, notices, err)) {
        // A network failure says nothing about the counts: the badges keep their values.
        ZLOG_WARNING << "app notices not synced, code:" << err.code;
        return false;
    }
    auto self = shared_from_this();
    // Both values are replaced in one task, so no other task on the queue sees new counts beside
    // old notices. It uses the queue directly because these members do not need an open store.
    org_queue::Run<bool>(kQueue, [self, counts, notices] {
        self->m_unreadCounts = counts;
        self->m_pendingNotices = notices;
        return true;
    }, false);
    return true;
}

// The copy is made on the queue's thread, so the caller can keep it while later syncs replace the
// original.
QMap<QString, int32_t> CWorkspaceDataMgr::GetEntAppUnreadCount()
{
    auto self = shared_from_this();
    return org_queue::Run<QMap<QString, int32_t>>(kQueue, [self] { return self->m_unreadCounts; }, {});
}

EntAppWebpageWndInfoList CWorkspaceDataMgr::GetEntAppPendingNotices()
{
    auto self = shared_from_this();
    return org_queue::Run<EntAppWebpageWndInfoList>(kQueue, [self] { return self->m_pendingNotices; }, {});
}

// Changes only the count in memory, adding the app if it is new; the next successful notice sync
// replaces the whole map.
bool CWorkspaceDataMgr::UpdateEntAppUnreadCount(const QString& appId, int32_t count)
{
    auto self = shared_from_this();
    return org_queue::Run<bool>(kQueue, [self, appId, count] {
        self->m_unreadCounts[appId] = count;
        return true;
    }, false);
}

// The stored text is read first because an unchanged answer carries no new text to return.
bool CWorkspaceDataMgr::GetChatExtVote(QString& text, ErrInfo& err)
{
    qint64 storedVersion = 0;
    QString stored;
    _onQueue<bool>([&storedVersion, &stored](CWorkspaceStore& store) {
        return store.ReadChatExtVoteJSON(storedVersion, stored);
    }, false);
    int64_t newVersion = storedVersion;
    QString entrance;
    if (!m_infoService->GetChatExt(storedVersion, newVersion, entrance, err)) {
        // Here the result is true although err still holds the unchanged code, so callers must go
        // by the return value.
        if (err.code == kChatExtUnchanged) {
            text = stored;
            return true;
        }
        return false;
    }
    text = entrance;
    const qint64 writeVersion = newVersion;
    // The caller already has the text, so the write is not waited for.
    _postToQueue([writeVersion, entrance](CWorkspaceStore& store) { store.WriteChatExtVoteJSON(writeVersion, entrance); });
    return true;
}

bool CWorkspaceDataMgr::GetGroupAnnouncementCfg(bool& on, ErrInfo& err)
{
    int64_t version = 0;
    QString value;
    // Version 0 is sent because no version of this setting is kept.
    if (!m_infoService->GetCommonCfg(QStringLiteral("GroupAnnouncement"), 0, version, value, err)) {
        return false;
    }
    // Only the exact text "1" switches it on; any other value, empty included, means off. After a
    // failed request on is left untouched.
    on = value == QLatin1String("1");
    return true;
}

// Works in three steps: stored signatures for all gids, a request for those due, then a merge of
// the answer. signs holds a record for every gid even when the result is false.
bool CWorkspaceDataMgr::GetUserSignList(const std::set<qint64>& gids, std::list<UserSignInfo>& signs, bool force)
{
    signs.clear();
    std::list<UserSignInfo>* target = &signs;
    // One lookup per gid: the store stops at the first gid it does not hold.
    const bool read = _onQueue<bool>([&gids, target](CWorkspaceStore& store) {
        bool all = true;
        for (const qint64 gid : gids) {
            std::list<UserSignInfo> one;
            // The store call stands before "&& all" on purpose: the other way round, one failed
            // gid would short-circuit the lookups of all later ones.
            all = store.GetUserSignList({gid}, one) && all;
            target->splice(target->end(), one);
        }
        return all;
    }, false);
    if (!read) {
        ZLOG_INFO << " Get Local user sign list failed";
    }
    for (const qint64 gid : gids) {
        const bool held =
            std::any_of(signs.begin(), signs.end(), [gid](const UserSignInfo& sign) { return sign.gid == gid; });
        if (!held) {
            // The empty record with version 0 gives the caller an entry for this gid and puts it
            // among the candidates for the request.
            signs.push_back(UserSignInfo{gid, 0, QString()});
        }
    }

    // The refetch interval is in seconds while the clock gives milliseconds.
    const qint64 nowSecs = m_clockMs() / 1000;
    auto self = shared_from_this();
    std::list<UserSignInfo> due = signs;
    due = org_queue::Run<std::list<UserSignInfo>>(kQueue, [self, due, force, nowSecs]() mutable {
        for (auto it = due.begin(); it != due.end();) {
            const auto last = self->m_signFetchSecs.constFind(it->gid);
            // Asked at second 1000, a gid is dropped at 1299 because 299 is below 300, and is due
            // again at 1300.
            if (!force && last != self->m_signFetchSecs.constEnd() && nowSecs - last.value() < kSignRefetchSecs) {
                it = due.erase(it);
                continue;
            }
            // The time is noted before the request goes out, so an unforced second call in the
            // meantime leaves this gid out.
            self->m_signFetchSecs[it->gid] = nowSecs;
            ++it;
        }
        return due;
    }, {});
    // With nothing due, the stored signatures are the full answer.
    if (due.empty()) {
        ZLOG_INFO << " GetSign skipped, filtered by getTime";
        return true;
    }

    std::list<UserSignInfo> answer;
    ErrInfo err;
    const bool ok = m_wsService->GetUserSignList(due, answer, err);
    if (!ok) {
        ZLOG_ERROR << " Service GetUserSignList failed " << "errorCode:" << err.code;
    }
    // Only gids in the answer are updated; the others keep their stored text and version.
    for (const UserSignInfo& item : answer) {
        for (UserSignInfo& sign : signs) {
            if (sign.gid == item.gid) {
                sign.version = item.version;
                sign.sign = item.sign;
            }
        }
    }
    if (!answer.empty()) {
        // The task outlives this call, so it takes a copy of the merged list and not a reference
        // to signs.
        const std::list<UserSignInfo> toStore = signs;
        _postToQueue([toStore](CWorkspaceStore& store) { store.UpdateUserSignList(toStore); });
    }
    return ok;
}

// The new text is stored locally only after the server accepts it, together with the version it
// returned.
bool CWorkspaceDataMgr::SetUserSign(const QString& sign)
{
    int64_t version = 0;
    ErrInfo err;
    if (!m_wsService->SetUserSign(sign, version, err)) {
        return false;
    }
    const std::list<UserSignInfo> own{UserSignInfo{m_gid, qint64(version), sign}};
    return _onQueue<bool>([own](CWorkspaceStore& store) { return store.UpdateUserSignList(own); }, false);
}

bool CWorkspaceDataMgr::GetSignalServerInfo(QStringList& arguments, QStringList& secretArguments)
{
    QString token;
    // An empty token counts as a failure, so the relay settings are never requested without one.
    if (!GetEntIdentifyToken(token) || token.isEmpty()) {
        return false;
    }
    // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing. The entries are
    // appended to whatever the list already holds.
    secretArguments << QStringLiteral("--token") << QString::fromLatin1(token.toUtf8().toBase64());
    return m_wsService->GetSignalServerInfo(arguments, secretArguments);
}
