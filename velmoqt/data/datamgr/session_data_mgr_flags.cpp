// Values kept on the server with a local copy: group mute, sticky sessions, the sensitive-word
// filter and the remote-assistance switch; and the no-disturb list of the push settings.

#include "session_data_mgr.h"

#include "client_utils/app_context.h"
#include "data/json_read.h"
#include "data/net/info_service.h"
#include "data/net/session_service.h"
#include "data/store/session_store_proxy.h"
#include "data/store/workspace_store_support.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

// The mute copies live in the session store's "sessMuteInfo.store" ({key: {"str", "ver"}}), which
// the store only reads at start; the manager reads and writes the file itself, on
// "config_file_thread", so a fetched value is seen by the next read.
const char kMuteFile[] = "/sessMuteInfo.store";

const char kMuteOpenError[] = " ,no open error,";

// Returns the full path and also hands back the folder, because WriteMuteCopy needs both. Without
// an application context the folder is empty.
QString MuteFilePath(QString& folder)
{
    const auto context = ClientUtils::GetAppContext();
    folder = context ? context->GetCommonDir() : QString();
    return WorkspaceStoreSupport::FileIn(folder, kMuteFile);
}

// Looks up one key in the mute file. On false, text and version are left untouched, so a caller
// that starts with version 0 sends 0 to the server.
bool ReadMuteCopy(const QString& key, QString& text, qint64& version)
{
    QString folder;
    const QString path = MuteFilePath(folder);
    QByteArray content;
    if (!WorkspaceStoreSupport::ReadSideFile(path, kMuteOpenError, content)) {
        return false;
    }
    const QJsonObject entry = WorkspaceStoreSupport::ParseObject(content).value(key).toObject();
    // An absent key and a value that is not an object both turn into an empty object here, so both
    // count as no copy.
    if (entry.isEmpty()) {
        return false;
    }
    text = entry.value(QLatin1String("str")).toString();
    version = JsonToInt64(entry.value(QLatin1String("ver")));
    return true;
}

// Rewrites the whole file with one entry changed. Reading and writing are separate steps, so two
// writers must not overlap; GetSessIdMute ensures this for its own calls by running on
// kConfigQueue.
bool WriteMuteCopy(const QString& key, const QString& text, qint64 version)
{
    QString folder;
    const QString path = MuteFilePath(folder);
    if (path.isEmpty()) {
        return false;
    }
    QByteArray content;
    // The result is not checked, because a file that does not exist yet must not stop the first
    // write.
    WorkspaceStoreSupport::ReadSideFile(path, kMuteOpenError, content);
    QJsonObject object = WorkspaceStoreSupport::ParseObject(content);
    // Replaces an earlier entry of the same key and keeps the others. For session s1 at version 5
    // the entry is "mute:s1": {"str": text, "ver": 5}.
    object.insert(key, QJsonObject{{QStringLiteral("str"), text}, {QStringLiteral("ver"), version}});
    return WorkspaceStoreSupport::WriteSideFile(folder, path, object, QJsonDocument::Indented);
}

} // namespace

// Asks the server for the mute setting, giving the version of the copy in the mute file, and fills
// info from whichever text stands. On the Failed path info is not touched.
bool CSessionDataMgr::GetSessIdMute(const QString& sessionId, SessMuteInfo& info, ErrInfo& error)
{
    return _runOnQueue(kConfigQueue, [this, &sessionId, &info, &error] {
        // The same prefix is used by SetSessIdMute; the two must match or a setting would be
        // written under one key and read under another.
        const QString key = QStringLiteral("mute:%1").arg(sessionId);
        QString stored;
        qint64 storedVersion = 0;
        const bool haveCopy = ReadMuteCopy(key, stored, storedVersion);
        QString value;
        int64_t version = 0;
        const bool ok = m_info->GetCommonCfg(key, storedVersion, version, value, error);
        switch (session_data::ClassifyCfgAnswer(ok, error.code, version)) {
        case session_data::CfgAnswer::Fresh:
            // A failed write is only logged: the fetched value is still good for this call, and
            // the next one sends the older version again.
            if (!WriteMuteCopy(key, value, version)) {
                ZLOG_ERROR << "write mute copy failed, key:" << key;
            }
            // Reset first, so fields that the parser does not set cannot keep values from an
            // earlier use of info.
            info = SessMuteInfo();
            session_data::ParseMuteJson(value, info);
            // The session id and version do not come from the parsed text but from the request and
            // the answer, so they are set after parsing.
            info.sessionId = sessionId;
            info.version = version;
            return true;
        case session_data::CfgAnswer::KeepStored:
            info = SessMuteInfo();
            session_data::ParseMuteJson(stored, info);
            info.sessionId = sessionId;
            info.version = storedVersion;
            // A key the server does not have is simply not muted.
            return haveCopy || (!ok && error.code == session_data::kCfgNoKey);
        case session_data::CfgAnswer::Failed:
            break;
        }
        // Only the message is replaced; the error code from the server call stays for the caller.
        error.message = QStringLiteral("failed while GetSessIdMute from InfoService, key:") + key;
        return false;
    });
}

// Sends the setting to the server on the basis of info.version. The mute file is not changed here,
// so its entry keeps the old version until GetSessIdMute fetches the new value. newVersion is set
// only on success.
bool CSessionDataMgr::SetSessIdMute(const QString& sessionId, const SessMuteInfo& info, qint64& newVersion,
                                    ErrInfo& error)
{
    int64_t version = 0;
    if (!m_info->SetCommonCfg(QStringLiteral("mute:") + sessionId, info.version, session_data::PackMuteJson(info),
                              sessionId, 0, version, error)) {
        return false;
    }
    newVersion = version;
    return true;
}

// Reads the stored sticky list and then asks the server for a newer one. When the server call
// fails, a stored copy still gives true, with error filled in, so true alone does not mean the
// value is current.
bool CSessionDataMgr::GetStickSessionFromNet(const QString& key, QString& value, ErrInfo& error)
{
    qint64 storedVersion = 0;
    const bool read = m_store->GetStickSession(key, value, storedVersion);
    QString fetched;
    int64_t version = 0;
    const bool ok = m_info->GetCommonCfg(key, storedVersion, version, fetched, error);
    switch (session_data::ClassifyCfgAnswer(ok, error.code, version)) {
    case session_data::CfgAnswer::Fresh:
        value = fetched;
        // An answer with the version already stored needs no write.
        if (version != storedVersion) {
            m_store->SetStickSession(key, fetched, version);
        }
        return true;
    case session_data::CfgAnswer::KeepStored:
        return read;
    case session_data::CfgAnswer::Failed:
        break;
    }
    error.message = QCoreApplication::translate("CSessionDataMgr", "failed while GetStickSession from InfoService, key:") + key;
    return read;
}

bool CSessionDataMgr::GetStickSession(const QString& key, QString& value, qint64& version)
{
    return m_store->GetStickSession(key, value, version);
}

// The server decides first; the store takes the value only after that, under the version the
// server returned. The caller's version is the one the change is based on.
bool CSessionDataMgr::SetStickSession(const QString& key, const QString& value, int version, int unused,
                                      ErrInfo& error)
{
    Q_UNUSED(unused)
    int64_t newVersion = 0;
    if (!m_info->SetCommonCfg(key, static_cast<qint64>(version), value, QString(), 0, newVersion, error)) {
        return false;
    }
    return m_store->SetStickSession(key, value, newVersion);
}

// Only the store is asked here and nothing goes to the server. The resulting json and version are
// handed back, and sending them is a separate step.
bool CSessionDataMgr::AddToStick(const QString& key, const QString& sessionId, qint64 stickTime, QString& json,
                                 qint64& version)
{
    return m_store->GetAddStickJson(key, sessionId, stickTime, json, version);
}

bool CSessionDataMgr::RemoveFromStick(const QString& key, const QString& sessionId, QString& json, qint64& version)
{
    if (!m_store->GetRemoveStickJson(key, sessionId, json, version)) {
        ZLOG_ERROR << " remove stick json to local fail.";
        return false;
    }
    return true;
}

// Info serves as input and output: the store fills it, its version goes to the server, and it is
// replaced only by a fresh value that parses. In the other cases the result says whether the store
// had a copy.
bool CSessionDataMgr::GetSentiveWords(const QString& key, SentiveWordsInfo& info, ErrInfo& error)
{
    return _runOnQueue(kConfigQueue, [this, &key, &info, &error] {
        const bool read = m_store->GetSensitiveWordsInfo(info);
        QString value;
        int64_t version = 0;
        const bool ok = m_info->GetCommonCfg(key, info.version, version, value, error);
        if (session_data::ClassifyCfgAnswer(ok, error.code, version) != session_data::CfgAnswer::Fresh) {
            return read;
        }
        // Parsing works on a copy, so a text that fails halfway leaves both info and the store
        // with the earlier words.
        SentiveWordsInfo parsed = info;
        if (!session_data::ParseSentiveWordsInfo(value, parsed)) {
            return read;
        }
        // The store gets the raw text, and only once it has parsed.
        m_store->SetSensitiveWordsInfo(value);
        info = parsed;
        return true;
    });
}

// This switch has no local copy, so version 0 is sent on each call. On failure shown keeps the
// caller's value.
bool CSessionDataMgr::GetRemoteAssistanceDisplay(bool& shown, ErrInfo& error)
{
    QString value;
    int64_t version = 0;
    if (!m_info->GetCommonCfg(QStringLiteral("remoteAssistanceDisplay"), 0, version, value, error)) {
        return false;
    }
    // Only the exact text "1" turns it on; "0", "true" or an empty value turn it off.
    shown = value == QLatin1String("1");
    return true;
}

// Fills the list in both cases; the result tells where it came from. True means the server's list,
// now also stored, and false means the store's last known list.
bool CSessionDataMgr::GetSessNoDisturb(std::vector<QString>& sessionIds)
{
    ErrInfo error;
    // Collected apart from sessionIds, so a failed call cannot mix partial results into the stored
    // list.
    std::vector<QString> fetched;
    if (m_service->GetSessNoDisturb(fetched, error)) {
        m_store->SetSessNoDisturbList(fetched);
        sessionIds = fetched;
        return true;
    }
    m_store->GetSessNoDisturbList(sessionIds);
    return false;
}

bool CSessionDataMgr::SetSessNoDisturb(const QString& sessionId, bool on)
{
    ErrInfo error;
    if (!m_service->SetSessNoDisturb(sessionId, on, error)) {
        ZLOG_ERROR << "setting session no-disturb to server failed";
        return false;
    }
    // The store follows only after the server accepted the change, so a refused change leaves the
    // local answer of IsSessNoDisturb as it was.
    return on ? m_store->AddNoDisturbSession(sessionId) : m_store->RemoveNoDisturbSession(sessionId);
}

bool CSessionDataMgr::IsSessNoDisturb(const QString& sessionId)
{
    return m_store->IsNoDisturbSession(sessionId);
}
