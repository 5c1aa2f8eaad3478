// The avatars of users and group sessions: which file each has on the server now, downloads of
// what is new or missing, and the t_avatar records.

#include "session_data_mgr.h"

#include "client_utils/session_id.h"
#include "data/net/avatar_service.h"
#include "data/store/session_store_proxy.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>

namespace {

// The stored record of each key, by key.
QMap<QString, CAvatarInfo> ByKey(const std::vector<CAvatarInfo>& records)
{
    QMap<QString, CAvatarInfo> byKey;
    for (const CAvatarInfo& record : records) {
        // insert replaces an earlier entry, so of two records with one key the later one counts.
        byKey.insert(record.keyId, record);
    }
    return byKey;
}

// Whether the server's file differs from what is stored, or the stored picture is gone.
bool NeedsDownload(const QMap<QString, CAvatarInfo>& stored, const QString& key, const QString& fileId,
                   const QString& localPath)
{
    const auto it = stored.find(key);
    // The missing-record test must come first, since the next one dereferences the iterator. The
    // disk is looked at last, only when the file id matches; a picture deleted from disk is thus
    // fetched again although its record is current.
    return it == stored.end() || it->fileId != fileId || localPath.isEmpty() || !QFileInfo::exists(localPath);
}

} // namespace

void CSessionDataMgr::SetAvatarRefreshed(std::function<void(const QString&)> refreshed)
{
    std::lock_guard<std::mutex> lock(m_avatarHookMutex);
    m_avatarRefreshed = std::move(refreshed);
}

void CSessionDataMgr::_avatarRefreshed(const QString& keyId)
{
    // The hook is copied under the lock and called after it is released, so a slow hook blocks
    // nobody and one that calls SetAvatarRefreshed does not deadlock on this mutex.
    std::function<void(const QString&)> refreshed;
    {
        std::lock_guard<std::mutex> lock(m_avatarHookMutex);
        refreshed = m_avatarRefreshed;
    }
    if (refreshed) {
        refreshed(keyId);
    }
}

// Refreshes the avatars that are due for the given sessions. Only refreshed records are appended
// to avatars, so true with an empty list means that nothing new was downloaded.
bool CSessionDataMgr::GetAvatarInfo(const QVector<CSessionInfo>& sessions, CAvatarInfoList& avatars)
{
    if (sessions.isEmpty()) {
        return false;
    }
    // The user's own gid is always in the list, so the own avatar is checked along with the
    // peers'.
    std::vector<qint64> users{m_gid};
    std::vector<QString> groups;
    for (const CSessionInfo& session : sessions) {
        // Type 0 is looked up by the peer's gid, type 1 by the session id; sessions of other types
        // get no avatar here.
        if (session.type == 0) {
            users.push_back(ClientUtils::GetPeerGidFromSessId(session.sessionId, m_gid));
        } else if (session.type == 1) {
            groups.push_back(session.sessionId);
        }
    }
    _downloadUserAvatarInfo(users, avatars, true);
    if (!groups.empty()) {
        _downloadSessAvatarInfo(groups, avatars, true);
    }
    if (!avatars.empty()) {
        m_store->InsertAvatarInfoList(avatars);
    }
    return true;
}

// Asks the server whether or not the avatar is due. False covers both a failure and a picture that
// is already current.
bool CSessionDataMgr::GetAvatarInfoList(const QString& sessionId, CAvatarInfoList& avatars)
{
    _downloadSessAvatarInfo({sessionId}, avatars, false);
    if (avatars.empty()) {
        return false;
    }
    m_store->InsertAvatarInfoList(avatars);
    return true;
}

// False also means that no avatar needed a download, so it is not a sign of an error by itself.
bool CSessionDataMgr::GetChangedAvatarInfoList(const std::vector<qint64>& gids, CAvatarInfoList& avatars,
                                               bool onlyDue)
{
    _downloadUserAvatarInfo(gids, avatars, onlyDue);
    if (avatars.empty()) {
        return false;
    }
    m_store->InsertAvatarInfoList(avatars);
    return true;
}

// First finds the file id of each session with one request per id, then downloads only the files
// that differ from the store or are gone from disk. One failed lookup or download skips that
// session and the others go on.
void CSessionDataMgr::_downloadSessAvatarInfo(const std::vector<QString>& sessionIds, CAvatarInfoList& avatars,
                                              bool onlyDue)
{
    std::vector<QString> ids = sessionIds;
    if (onlyDue) {
        std::vector<CAvatarInfo> stored;
        m_store->GetAvatarInfoList(sessionIds, stored);
        ids = session_data::DueAvatarKeys(sessionIds, stored, _nowMs());
    }
    QMap<QString, QString> fileIds; // ascending id order for the downloads
    QSet<QString> logged;
    for (const QString& id : ids) {
        QString fileId;
        ErrInfo error;
        if (!m_avatar->DownloadSessionAvatar(id, fileId, error)) {
            // Once per id and call, however often the list names it.
            if (!logged.contains(id)) {
                logged.insert(id);
                ZLOG_ERROR << "error " << id << " session avatar lookup failed, errorCode:" << error.code;
            }
            continue;
        }
        // An empty file id leaves nothing to download, so the session is passed over without an
        // error.
        if (!fileId.isEmpty()) {
            // A repeated id lands on the same key, so its picture is downloaded once at most.
            fileIds.insert(id, fileId);
        }
    }
    if (fileIds.isEmpty()) {
        return;
    }
    std::vector<CAvatarInfo> storedRecords;
    m_store->GetAvatarInfoList(std::vector<QString>(fileIds.keyBegin(), fileIds.keyEnd()), storedRecords);
    const QMap<QString, CAvatarInfo> stored = ByKey(storedRecords);
    for (auto it = fileIds.cbegin(); it != fileIds.cend(); ++it) {
        // Group pictures are looked for at the path in their record; without a record the path is
        // empty and the download goes ahead.
        const QString storedPath = stored.contains(it.key()) ? stored.value(it.key()).filePath : QString();
        if (!NeedsDownload(stored, it.key(), it.value(), storedPath)) {
            continue;
        }
        CAvatarInfo record;
        const QString& id = it.key();
        const QString& fileId = it.value();
        // The record is used only when the download succeeded, so a failed one leaves the stored
        // avatar unchanged and it is tried again on a later call.
        if (session_data::TryAvatarDownload([&] { return m_avatar->DownloadAvatar(id, fileId, record); })) {
            record.updateTime = _nowMs(); // the clock that judges when it is due again
            // The hook runs before the record is in the store, as the callers insert the whole
            // list only after this method returns.
            _avatarRefreshed(id);
            avatars.push_back(record);
        }
    }
}

// Unlike the session variant, this asks for the file ids of all users in one request.
void CSessionDataMgr::_downloadUserAvatarInfo(const std::vector<qint64>& gids, CAvatarInfoList& avatars, bool onlyDue)
{
    if (gids.empty()) {
        return;
    }
    std::vector<qint64> look = gids;
    if (onlyDue) {
        std::vector<QString> keys;
        for (const qint64 gid : gids) {
            // Avatar records are keyed by text, so gid 10001 becomes "10001" for the store and is
            // turned back into a number for the service.
            keys.push_back(QString::number(gid));
        }
        std::vector<CAvatarInfo> stored;
        m_store->GetAvatarInfoList(keys, stored);
        look.clear();
        for (const QString& key : session_data::DueAvatarKeys(keys, stored, _nowMs())) {
            look.push_back(key.toLongLong());
        }
        // With nobody due, the server is not asked at all.
        if (look.empty()) {
            return;
        }
    }
    std::vector<std::pair<QString, qint64>> answered;
    ErrInfo error;
    if (!m_avatar->GetAvatarFileIdList(look, answered, error) || answered.empty()) {
        return;
    }
    // Built from the answer, not from the request: a gid the server did not mention is left as it
    // is.
    std::vector<QString> keys;
    for (const auto& entry : answered) {
        keys.push_back(QString::number(entry.second));
    }
    std::vector<CAvatarInfo> storedRecords;
    m_store->GetAvatarInfoList(keys, storedRecords);
    const QMap<QString, CAvatarInfo> stored = ByKey(storedRecords);
    for (const auto& [fileId, gid] : answered) {
        const QString key = QString::number(gid);
        // The path the download writes, not the stored one.
        if (!NeedsDownload(stored, key, fileId, CAvatarService::AvatarPath(key))) {
            continue;
        }
        CAvatarInfo record;
        // These names exist for the lambda, because C++17 does not let a lambda capture structured
        // bindings.
        const qint64 userGid = gid;
        const QString& file = fileId;
        if (session_data::TryAvatarDownload([&] { return m_avatar->DownloadAvatarLarge(userGid, file, record); })) {
            record.updateTime = _nowMs(); // the clock that judges when it is due again
            _avatarRefreshed(key);
            avatars.push_back(record);
        }
    }
}
