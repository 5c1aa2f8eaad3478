// Session reads and the caches of the information service's values kept in side files.

#include "data/store/session_store.h"

#include "client_utils/untrusted_json.h"
#include "core/log_message.h"
#include "data/compact_json.h"
#include "data/json_read.h"
#include "data/store/session_store_helpers.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kText = QStringLiteral("str");
const QString kVersion = QStringLiteral("ver");

} // namespace

// A failed query gives an empty list, which the caller cannot tell from having no sessions; the
// log tells them apart. Sessions whose firstMsgId equals maxMsgId are left out by the WHERE
// clause.
std::vector<CSessionInfo> CSessionStore::GetRecentSessInfoList()
{
    std::vector<CSessionInfo> sessions;
    QSqlQuery query = session_store_detail::Prepare(m_db,
        QStringLiteral("SELECT sessionId, type, groupType, isGroup, activeTime, version, title, initiator, "
                       "firstMsgIdLocal, firstMsgId, maxMsgId, remMsgId, lastReadMsgId, sessionRight, visibility, "
                       "right, uiFirstMsgId, uiMaxMsgId, adminList FROM t_session WHERE(firstMsgId!=maxMsgId)  "
                       "ORDER BY activeTime DESC"));
    if (!query.exec()) {
        ZLOG_ERROR << "get Unread session list failed:" << query.lastError().text() << " lastError Code: "
                   << int(query.lastError().type());
        return sessions;
    }
    // One statement object serves every row: _parseSessMember prepares it again for each session,
    // while the outer query keeps its own position.
    QSqlQuery members(m_db);
    while (query.next()) {
        CSessionInfo info;
        _parseSessInfo(query, info);
        _parseSessMember(members, info);
        sessions.push_back(std::move(info));
    }
    return sessions;
}

// Ids that are not found are skipped, so the result can be shorter than the input and must be
// matched by sessionId, not by index. Asking for A, X, B with X unknown gives A, B. The order of
// the input is kept and a repeated id is returned twice.
std::vector<CSessionInfo> CSessionStore::GetSessInfoList(const QStringList& sessionIds)
{
    std::vector<CSessionInfo> sessions;
    // One read transaction for the whole list: each statement outside one takes and drops the
    // file lock again.
    const bool batched = sessionIds.size() > 1 && m_db.transaction();
    for (const QString& sessionId : sessionIds) {
        CSessionInfo info;
        if (_GetSessionInfo(sessionId, info)) {
            sessions.push_back(std::move(info));
        }
    }
    // Commits only the transaction begun here. If transaction() failed, for example because one
    // was already open on the connection, the reads ran without their own and the outer one must
    // not be ended.
    if (batched) {
        m_db.commit();
    }
    return sessions;
}

bool CSessionStore::GetSessionInfo(const QString& sessionId, CSessionInfo& info)
{
    return _GetSessionInfo(sessionId, info);
}

// True means that the key has an entry, not that both values were set: a field missing from the
// entry leaves the caller's text or version as it was.
bool CSessionStore::GetStickSession(const QString& key, QString& text, qint64& version)
{
    if (m_stickySessions.isEmpty()) {
        return false;
    }
    if (!m_stickySessions.contains(key)) {
        ZLOG_WARNING << " StickySessJsonDoc key not found, key:" << key << ".User maybe has not sticky session";
        return false;
    }
    const QJsonObject entry = m_stickySessions.value(key).toObject();
    if (entry.contains(kText)) {
        text = entry.value(kText).toString();
    }
    if (entry.contains(kVersion)) {
        version = JsonToInt64(entry.value(kVersion));
    }
    return true;
}

// Gives the sticky list of a key as it would look without one session; the cached entry itself is
// not changed. The result is true on every path, so a caller learns that there was nothing to
// rewrite only from json being left untouched. When the text does not parse, version has been set
// already but json has not.
bool CSessionStore::GetRemoveStickJson(const QString& key, const QString& sessionId, QString& json, qint64& version)
{
    if (m_stickySessions.isEmpty()) {
        return true;
    }
    if (!m_stickySessions.contains(key)) {
        ZLOG_INFO << " stickySessJsonDoc not found, key:" << key;
        return true;
    }
    const QJsonObject entry = m_stickySessions.value(key).toObject();
    if (!entry.contains(kText)) {
        return true;
    }
    version = JsonToInt64(entry.value(kVersion));
    QJsonParseError error{};
    // The entry keeps the list as a string that itself holds JSON, hence this second parse.
    const QJsonDocument document = ClientUtils::ParseUntrustedJson(entry.value(kText).toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        ZLOG_ERROR << "parser stick json error";
        return true;
    }
    QJsonObject sticky = document.object();
    // Removing an id that is not in the list does nothing, so json then holds the same entries,
    // only written out again.
    sticky.remove(sessionId);
    json = QString::fromUtf8(QJsonDocument(sticky).toJson(QJsonDocument::Indented));
    return true;
}

bool CSessionStore::GetSessIsMute(const QString& key, QString& text, qint64& version)
{
    if (m_sessMuteInfo.isEmpty()) {
        return false;
    }
    if (!m_sessMuteInfo.contains(key)) {
        ZLOG_INFO << " SessIsMutx not found, key:" << key;
        return false;
    }
    return _getVersionedEntry(m_sessMuteInfo, key, text, version, " SessIsMutx, key:");
}

// An empty cache still gives true, with the filter off, mode 0 and no words added. The words are
// appended to info.words, so pass a fresh object.
bool CSessionStore::GetSensitiveWordsInfo(SentiveWordsInfo& info)
{
    // A number only: "onOff" sent as a text leaves the filter off.
    info.onOff = m_sensitiveWords.value(QLatin1String("onOff")).toInt() > 0;
    info.interceptMode = m_sensitiveWords.value(QLatin1String("interceptMode")).toInt();
    for (const QJsonValue& word : JsonArray(m_sensitiveWords.value(QLatin1String("words")))) {
        info.words.push_back(word.toString());
    }
    info.version = JsonToInt64(m_sensitiveWords.value(QLatin1String("version")));
    return true;
}

// Returns the drafts by session id. A missing, unreadable or empty file gives an empty map, as
// does a text without a "draft" array.
std::map<QString, std::vector<CMsgInfo>> CSessionStore::GetSessDraftList()
{
    std::map<QString, std::vector<CMsgInfo>> drafts;
    QByteArray bytes;
    // The file stays: the drafts would be lost if the client ended before saving them again.
    if (!_readStoreFile(QStringLiteral("draft.store"), bytes) || bytes.isEmpty()) {
        return drafts;
    }
    const QJsonArray sessions = ClientUtils::ParseUntrustedJson(bytes).object().value(QLatin1String("draft")).toArray();
    for (const QJsonValue& sessionValue : sessions) {
        const QJsonObject session = sessionValue.toObject();
        const QString sessionId = session.value(QLatin1String("sessId")).toString();
        std::vector<CMsgInfo> msgs;
        for (const QJsonValue& draftValue : JsonArray(session.value(QLatin1String("msgList")))) {
            const QJsonObject draft = draftValue.toObject();
            CMsgInfo msg;
            msg.sessionId = sessionId;
            msg.text = draft.value(QLatin1String("content")).toString();
            // jsonContent is a string holding JSON. When it yields no object, an empty one takes
            // its place, so the content still carries the isDraft mark.
            QJsonObject content =
                ClientUtils::ParseUntrustedJson(draft.value(QLatin1String("jsonContent")).toString().toUtf8()).object();
            content.insert(QStringLiteral("isDraft"), true);
            msg.content = ToCompactJson(content);
            msg.msgType = draft.value(QLatin1String("msgType")).toInt();
            const auto setFile = [&draft](LocalFileInfo& file) {
                file.fileId = draft.value(QLatin1String("fileId")).toString();
                file.fileName = JsonToName(draft.value(QLatin1String("fileName")));
                file.filePath = draft.value(QLatin1String("filePath")).toString();
                file.folderPath = draft.value(QLatin1String("folderPath")).toString();
                // Not stored in the draft but derived: a draft with a folderPath is a folder, one
                // without is a plain file.
                file.isFolder = !file.folderPath.isEmpty();
            };
            setFile(msg.fileInfo);
            for (const QJsonValue& atValue : JsonArray(draft.value(QLatin1String("atGidToName")))) {
                const QJsonObject at = atValue.toObject();
                msg.atGidToName.push_back(
                    {JsonToInt64(at.value(QLatin1String("atGid"))), at.value(QLatin1String("atName")).toString()});
            }
            // The content and msgType must be set before this call, which decodes the message from
            // them.
            msg.ParseContent();
            // Decoding takes a file's facts from the content; the draft's own ones describe it.
            setFile(msg.fileInfo);
            msgs.push_back(std::move(msg));
        }
        // The first entry of a session wins.
        drafts.emplace(sessionId, std::move(msgs));
    }
    return drafts;
}
