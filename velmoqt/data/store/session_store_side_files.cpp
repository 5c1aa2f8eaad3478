// The JSON side files of session settings in the user's common folder.

#include "data/store/session_store.h"

#include "client_utils/untrusted_json.h"
#include "client_utils/app_context.h"
#include "core/log_message.h"
#include "data/compact_json.h"
#include "data/json_read.h"
#include "platform/app_paths.h"
#include "platform/log_stream_qt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString kStickyFile = QStringLiteral("stickySession.store");
const QString kNoDisturbFile = QStringLiteral("noDisturbSession.store");
const QString kAnnouncementFile = QStringLiteral("announcement.store");
const QString kAnnouncementModifiersFile = QStringLiteral("announcementModifiers.store");
// These names are what is looked up on disk: with another spelling, a file that was already saved
// would no longer be found.
const QString kSensitiveWordsFile = QStringLiteral("sentiveWordsInfo.store");
const QString kDraftFile = QStringLiteral("draft.store");
// The keys inside the files. "ssnList" holds the array of muted session ids; "str" and "ver" make
// up one versioned entry.
const QString kSessionList = QStringLiteral("ssnList");
const QString kText = QStringLiteral("str");
const QString kVersion = QStringLiteral("ver");

QByteArray Indented(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

// Returns an empty string when there is no application context or it has no common folder. The
// read and write helpers test for that first, so they never build a path at the root of the file
// system.
QString CSessionStore::_sideFilePath(const QString& name) const
{
    const auto context = ClientUtils::GetAppContext();
    const QString folder = context ? context->GetCommonDir() : QString();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

// An existing but empty file is a success with empty bytes. On false, bytes is left as it was.
bool CSessionStore::_readStoreFile(const QString& name, QByteArray& bytes)
{
    const QString path = _sideFilePath(name);
    if (path.isEmpty()) {
        return false;
    }
    // The file stays: it is the only copy of the setting for the next start.
    MakePrivateFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    bytes = file.readAll();
    return true;
}

// An empty file counts as loaded and leaves object alone. Text that does not hold a JSON object
// replaces it with an empty one, also with a true result.
bool CSessionStore::_loadStoreObject(const QString& name, QJsonObject& object)
{
    QByteArray bytes;
    if (!_readStoreFile(name, bytes)) {
        return false;
    }
    if (!bytes.isEmpty()) {
        object = ClientUtils::ParseUntrustedJson(bytes).object();
    }
    return true;
}

// Replaces the whole file, so callers pass the complete setting and not just the changed entry.
bool CSessionStore::_writeStoreFile(const QString& name, const QByteArray& bytes)
{
    const QString path = _sideFilePath(name);
    if (path.isEmpty()) {
        ZLOG_ERROR << "open file failed: no common folder for " << name;
        return false;
    }
    MakePrivateDir(QFileInfo(path).absolutePath());
    // Written beside and renamed over the old file: a crash never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ZLOG_ERROR << "open file failed:" << path;
        return false;
    }
    // A short write returns before commit(), and QSaveFile then throws its temporary file away, so
    // the old file remains. Only commit() puts the new content in place.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        ZLOG_ERROR << "write file failed:" << path << " " << file.errorString();
        return false;
    }
    // A new file gets the umask's mode from QSaveFile.
    MakePrivateFile(path);
    return true;
}

// Has to run before the list is changed: the setters write the file anew from m_noDisturbSessions,
// so ids that were not loaded would be missing from it.
void CSessionStore::_initNoDisturbSessions()
{
    if (!_loadStoreObject(kNoDisturbFile, m_noDisturbSessions)) {
        ZLOG_ERROR << _sideFilePath(kNoDisturbFile) << " ,no open error," << int(QFileDevice::OpenError);
    }
}

// Appends to sessionIds without clearing it. False means that no list is stored; a stored but
// empty list gives true.
bool CSessionStore::GetSessNoDisturbList(std::vector<QString>& sessionIds)
{
    if (m_noDisturbSessions.isEmpty() || !m_noDisturbSessions.contains(kSessionList)) {
        return false;
    }
    for (const QJsonValue& id : JsonArray(m_noDisturbSessions.value(kSessionList))) {
        sessionIds.push_back(id.toString());
    }
    return true;
}

bool CSessionStore::IsNoDisturbSession(const QString& sessionId)
{
    std::vector<QString> sessionIds;
    // The result can be ignored: without a stored list the vector stays empty and the search finds
    // nothing.
    GetSessNoDisturbList(sessionIds);
    return std::find(sessionIds.begin(), sessionIds.end(), sessionId) != sessionIds.end();
}

bool CSessionStore::AddNoDisturbSession(const QString& sessionId)
{
    std::vector<QString> sessionIds;
    GetSessNoDisturbList(sessionIds);
    // An id that is already listed is a success without a write, which also keeps it from being
    // added twice.
    if (std::find(sessionIds.begin(), sessionIds.end(), sessionId) != sessionIds.end()) {
        return true;
    }
    sessionIds.push_back(sessionId);
    return SetSessNoDisturbList(sessionIds);
}

// The list is stored as given, duplicates included. The member changes before the file is written,
// so after a failed write this run still uses the new list.
bool CSessionStore::SetSessNoDisturbList(const std::vector<QString>& sessionIds)
{
    QJsonArray list;
    for (const QString& id : sessionIds) {
        list.append(id);
    }
    m_noDisturbSessions = QJsonObject{{kSessionList, list}};
    return _writeStoreFile(kNoDisturbFile, Indented(m_noDisturbSessions));
}

bool CSessionStore::RemoveNoDisturbSession(const QString& sessionId)
{
    std::vector<QString> sessionIds;
    GetSessNoDisturbList(sessionIds);
    const auto it = std::find(sessionIds.begin(), sessionIds.end(), sessionId);
    // Removing an id that is not listed is a success and leaves the file untouched.
    if (it == sessionIds.end()) {
        return true;
    }
    sessionIds.erase(it);
    return SetSessNoDisturbList(sessionIds);
}

// Stores text "x" with version 3 under key "a" as {"a":{"str":"x","ver":3}}. The versions are not
// compared: a lower one replaces a higher one too.
void CSessionStore::_setVersionedEntry(QJsonObject& object, const QString& key, const QString& text, qint64 version)
{
    object.remove(key);
    object.insert(key, QJsonObject{{kText, text}, {kVersion, version}});
}

// The counterpart of _setVersionedEntry. A field missing from the entry leaves its output as the
// caller set it, so the caller's defaults survive.
bool CSessionStore::_getVersionedEntry(const QJsonObject& object, const QString& key, QString& text, qint64& version,
                                       const char* notObject)
{
    if (object.isEmpty() || !object.contains(key)) {
        return false;
    }
    const QJsonObject entry = object.value(key).toObject();
    // toObject() gives an empty object for any other kind of value, so a wrong type and an empty
    // entry both end here.
    if (entry.isEmpty()) {
        ZLOG_ERROR << notObject << key;
        return false;
    }
    if (entry.contains(kText)) {
        text = entry.value(kText).toString();
    }
    if (entry.contains(kVersion)) {
        version = JsonToInt64(entry.value(kVersion));
    }
    return true;
}

// The text is itself JSON, kept as a string inside the entry; GetAddStickJson parses it a second
// time.
bool CSessionStore::SetStickSession(const QString& key, const QString& text, qint64 version)
{
    _setVersionedEntry(m_stickySessions, key, text, version);
    return _writeStoreFile(kStickyFile, ToCompactJsonUtf8(m_stickySessions));
}

// Only builds the new text; neither the member nor the file changes. With {"s1":5} stored under
// key, adding "s2" with 7 gives both entries. If the key is missing or its text does not parse,
// the result holds "s2" alone. The result is true in each case.
bool CSessionStore::GetAddStickJson(const QString& key, const QString& sessionId, qint64 value, QString& json,
                                    qint64& version)
{
    if (!m_stickySessions.isEmpty()) {
        if (!m_stickySessions.contains(key)) {
            ZLOG_INFO << " stickySessJsonDoc not found, key:" << key;
        } else {
            const QJsonObject entry = m_stickySessions.value(key).toObject();
            if (entry.contains(kText)) {
                // Set before the text is parsed, so the caller gets the stored version even when
                // the parse then fails.
                version = JsonToInt64(entry.value(kVersion));
                QJsonParseError error{};
                const QJsonDocument document = ClientUtils::ParseUntrustedJson(entry.value(kText).toString().toUtf8(), &error);
                if (error.error != QJsonParseError::NoError) {
                    ZLOG_ERROR << "parser stick json error";
                } else {
                    QJsonObject sticky = document.object();
                    sticky.insert(sessionId, value);
                    json = QString::fromUtf8(Indented(sticky));
                }
            }
        }
    }
    // Reached with an empty json when no stored text could be extended. The caller must pass json
    // in empty, because text already in it would suppress this fallback.
    if (json.isEmpty()) {
        json = QString::fromUtf8(Indented(QJsonObject{{sessionId, value}}));
    }
    return true;
}

bool CSessionStore::SetAnnouncement(const QString& sessionId, const QString& text, qint64 version)
{
    _setVersionedEntry(m_announcements, sessionId, text, version);
    return _writeStoreFile(kAnnouncementFile, Indented(m_announcements));
}

bool CSessionStore::GetAnnouncement(const QString& sessionId, QString& text, qint64& version)
{
    return _getVersionedEntry(m_announcements, sessionId, text, version, " AnnouncementNotObject, key:");
}

bool CSessionStore::SetAnnouncementModifiers(const QString& sessionId, const QString& text, qint64 version)
{
    _setVersionedEntry(m_announcementModifiers, sessionId, text, version);
    return _writeStoreFile(kAnnouncementModifiersFile, Indented(m_announcementModifiers));
}

bool CSessionStore::GetAnnouncementModifiers(const QString& sessionId, QString& text, qint64& version)
{
    return _getVersionedEntry(m_announcementModifiers, sessionId, text, version, " AnnouncementModifiersObject, key:");
}

bool CSessionStore::SetSensitiveWordsInfo(const QString& json)
{
    // The file gets the text exactly as received, while the member keeps the parsed object, which
    // is empty if the text is not a JSON object.
    const QByteArray bytes = json.toUtf8();
    m_sensitiveWords = ClientUtils::ParseUntrustedJson(bytes).object();
    return _writeStoreFile(kSensitiveWordsFile, bytes);
}

// No member holds the drafts: the passed object becomes the entire file, so it must contain each
// draft that is to be kept.
bool CSessionStore::SaveSessDraft(const QJsonObject& drafts)
{
    return _writeStoreFile(kDraftFile, ToCompactJsonUtf8(drafts));
}
