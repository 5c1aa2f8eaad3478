// Local searches: the global search over every session's text and file names, the session
// titles, and the history search within one session.
//
// Keywords are bound as LIKE patterns with their wildcards escaped, so they are searched as
// typed. The database only narrows the rows; the exact test runs here on the decoded content.

#include "data/store/session_store.h"

#include "client_utils/outside_text.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "data/json_read.h"
#include "data/store/session_store_helpers.h"
#include "data/store/session_store_read_helpers.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <map>

using session_store_detail::ContainsPattern;
using session_store_detail::ContentObject;
using session_store_detail::HistoryColumns;
using session_store_detail::kHasJsonEscape;
using session_store_detail::kLikeEscape;
using session_store_detail::LikeContains;
using session_store_detail::PrepareBound;

namespace {

// This key is dropped from the content of both text and file hits, so neither result list carries
// it.
const QString kIsDraft = QStringLiteral("isDraft");

// Narrows rows to those whose content may hold the keyword.
QString ContentMayHold()
{
    // The first alternative lets a row through without looking at the keyword, so a row the query
    // returns is only a candidate. Both callers test the decoded content again before they take it
    // as a hit. The single placeholder takes the pattern they bind.
    return QStringLiteral("(%1 OR content LIKE ?%2)").arg(kHasJsonEscape, kLikeEscape);
}

// Whether the "txt" of an element of the content's "text" array holds the keyword.
bool HasTextHit(const QJsonObject& content, const QString& keyword)
{
    // Each segment is tested alone, so a keyword that runs across two of them is no hit: "bc" is
    // not found in "ab" followed by "cd". An element that is not an object, or whose "txt" is not
    // a string, is passed over.
    for (const QJsonValue& segment : JsonArray(content.value(QLatin1String("text")))) {
        const QJsonValue txt = segment.toObject().value(QLatin1String("txt"));
        if (txt.isString() && LikeContains(txt.toString(), keyword)) {
            return true;
        }
    }
    return false;
}

// Gathers the hits of one session while the rows of all sessions arrive mixed by send time. An
// empty list marks a session whose type and title are still to be filled in.
struct SessionHits {
    QJsonValue type;
    QJsonValue title;
    QJsonArray lists;
};

} // namespace

// Appends one object per session with hits. The inner join leaves out messages whose session has
// no row in t_session. Finding nothing is a success that appends nothing; false means that the
// query failed, before anything was appended.
bool CSessionStore::_searchTextHits(const QString& keyword, QJsonArray& sessions)
{
    // The loop reads these columns by position, so a change of their order here has to be carried
    // over to the indexes below.
    QSqlQuery query = PrepareBound(m_db,
        QStringLiteral("SELECT h.sessionId, h.msgId, h.sender, h.sendTime, h.msgType, h.content, s.type, s.title "
                       "FROM t_history_msg h INNER JOIN t_session s ON s.sessionId = h.sessionId "
                       "WHERE h.msgType IN (0,1,10,15) AND h.msgId != 0 AND %1 ORDER BY h.sendTime DESC")
            .arg(ContentMayHold()),
        {ContainsPattern(keyword)});
    if (!query.exec()) {
        ZLOG_ERROR << "GetGlobalSearchListByKeyWord msgs query failed: " << query.lastError().text();
        return false;
    }
    // Sessions in the order of their ids; each one's hits newest first.
    std::map<QString, SessionHits> bySession;
    while (query.next()) {
        QJsonObject msg = ContentObject(query.value(5).toString());
        if (!HasTextHit(msg, keyword)) {
            continue;
        }
        // From here the decoded content becomes the result object. Inserting replaces a key of the
        // same name, so the values of the row's columns win over a "sender" or "msgId" inside the
        // content.
        msg.remove(kIsDraft);
        msg.insert(QStringLiteral("sendTime"), QJsonValue::fromVariant(query.value(3)));
        msg.insert(QStringLiteral("sender"), QJsonValue::fromVariant(query.value(2)));
        msg.insert(QStringLiteral("msgType"), QJsonValue::fromVariant(query.value(4)));
        msg.insert(QStringLiteral("msgId"), QJsonValue::fromVariant(query.value(1)));
        SessionHits& hits = bySession[query.value(0).toString()];
        // True only for a session's first hit, because each hit is appended right after. The title
        // is the same in every joined row, so it is cleaned once per session and not once per
        // message.
        if (hits.lists.isEmpty()) {
            hits.type = QJsonValue::fromVariant(query.value(6));
            hits.title = ClientUtils::CleanOutsideText(query.value(7).toString());
        }
        hits.lists.append(msg);
    }
    for (const auto& [sessionId, hits] : bySession) {
        sessions.append(QJsonObject{{QStringLiteral("sessionId"), sessionId},
                                    {QStringLiteral("type"), hits.type},
                                    {QStringLiteral("title"), hits.title},
                                    {QStringLiteral("lists"), hits.lists}});
    }
    return true;
}

// Appends a flat list, newest first, with the session id in each entry instead of a grouping by
// session. A message needs a t_file row with the same message and session id to be found, and only
// its file name is compared with the keyword.
bool CSessionStore::_searchFileHits(const QString& keyword, QJsonArray& files)
{
    QSqlQuery query = PrepareBound(m_db,
        QStringLiteral("SELECT h.sessionId, h.msgId, h.sendTime, h.sender, h.content, f.filePath, f.fileState, "
                       "f.isFolder, f.hasDown, f.imgWidth, f.imgHeight FROM t_history_msg h INNER JOIN t_file f "
                       "ON (f.msgId = h.msgId AND f.sessionId = h.sessionId) "
                       "WHERE h.msgType = 3 AND f.isFolder = 0 AND %1 ORDER BY h.sendTime DESC")
            .arg(ContentMayHold()),
        {ContainsPattern(keyword)});
    if (!query.exec()) {
        ZLOG_ERROR << "GetGlobalSearchListByKeyWord files query failed: " << query.lastError().text();
        return false;
    }
    while (query.next()) {
        QJsonObject file = ContentObject(query.value(4).toString());
        const QJsonValue name = file.value(QLatin1String("name"));
        // The SQL pattern ran over the whole content, so it may have matched another field; only a
        // match in the name counts.
        if (!name.isString() || !LikeContains(name.toString(), keyword)) {
            continue;
        }
        // The placeholder stands for the folder the file writer took out of the path.
        const QString path = session_store_detail::FromStoredPath(
            query.value(5).toString(), _fileBaseDir(query.value(9).toInt(), query.value(10).toInt()));
        file.remove(kIsDraft);
        file.insert(QStringLiteral("filePath"), path);
        file.insert(QStringLiteral("fileState"), QJsonValue::fromVariant(query.value(6)));
        file.insert(QStringLiteral("isFolder"), QJsonValue::fromVariant(query.value(7)));
        file.insert(QStringLiteral("hasDown"), QJsonValue::fromVariant(query.value(8)));
        // A fixed value, not read from the row.
        file.insert(QStringLiteral("isDownloading"), false);
        file.insert(QStringLiteral("sessionId"), QJsonValue::fromVariant(query.value(0)));
        file.insert(QStringLiteral("msgId"), QJsonValue::fromVariant(query.value(1)));
        file.insert(QStringLiteral("sendTime"), QJsonValue::fromVariant(query.value(2)));
        file.insert(QStringLiteral("sender"), QJsonValue::fromVariant(query.value(3)));
        files.append(file);
    }
    return true;
}

// Both searches fill local arrays and the result is written only after both have succeeded, so a
// failure never leaves it half filled. When the text search fails, the file search is not run.
bool CSessionStore::GetGlobalSearchListByKeyWord(const QString& keyword, QJsonObject& result)
{
    QJsonArray sessions;
    QJsonArray files;
    if (!_searchTextHits(keyword, sessions) || !_searchFileHits(keyword, files)) {
        return false;
    }
    result.insert(QStringLiteral("msgs"), sessions);
    result.insert(QStringLiteral("files"), files);
    return true;
}

bool CSessionStore::GetAllSessionTitles(SearchShowSessionInfoList& titles)
{
    // The stamp is taken before the rows are read. A change that lands in between makes the list
    // newer than its stamp, which costs one more read later; taken afterwards, the stamp could
    // pass an old list off as current.
    const store_connection::ChangeStamp now = store_connection::ReadChangeStamp(m_db);
    // An unknown stamp proves nothing about the cached list, so the titles are then read again on
    // each call.
    if (!now.IsKnown() || now != m_titles.stamp) {
        // Cleared before the query, so that a failed read leaves no outdated titles behind.
        m_titles = Titles();
        QSqlQuery query = session_store_detail::Prepare(
            m_db, QStringLiteral("SELECT sessionId, title, version, activeTime FROM t_session order by activeTime DESC"));
        if (!query.exec()) {
            return false;
        }
        SearchShowSessionInfoList read;
        while (query.next()) {
            SearchShowSessionInfo title;
            title.sessionId = query.value(0).toString();
            title.title = ClientUtils::CleanOutsideText(query.value(1).toString());
            title.sessionInfo.version = query.value(2).toLongLong();
            title.sessionInfo.activeTime = query.value(3).toLongLong();
            read.push_back(std::move(title));
        }
        m_titles.list = std::move(read);
        m_titles.stamp = now;
    }
    titles += m_titles.list; // shared, not copied, when titles was empty
    return true;
}

// Shared by the three history searches below. With withKeywords set, the SQL must hold a %1 for
// the keyword clause, placed after its other placeholders; an empty keyword list fills it with
// nothing and the other conditions alone decide. Found messages are appended to msgs.
bool CSessionStore::_searchHistory(const QString& sql, QVariantList values, const QStringList& keywords,
                                   bool withKeywords, MsgIdForm idForm, bool logFailure, std::vector<CMsgInfo>& msgs)
{
    QString statement = sql;
    QSet<QString> distinct;
    if (withKeywords) {
        QString clause;
        if (!keywords.isEmpty()) {
            QStringList terms;
            for (const QString& keyword : keywords) {
                terms << QStringLiteral("content LIKE ?") + kLikeEscape;
                // Appended after the caller's values, which matches the clause's place behind the
                // caller's placeholders.
                values << ContainsPattern(keyword);
                distinct.insert(keyword);
            }
            // Two keywords give "AND (escape test OR (content LIKE ? AND content LIKE ?))", each
            // LIKE with its escape suffix. The outer brackets keep the OR from loosening the
            // session and sender conditions.
            clause = QStringLiteral("AND (%1 OR (%2))").arg(kHasJsonEscape, terms.join(QStringLiteral(" AND ")));
        }
        statement = sql.arg(clause);
    }
    QSqlQuery query = PrepareBound(m_db, statement, values);
    if (!query.exec()) {
        if (logFailure) {
            ZLOG_ERROR << "get history msg list failed:" << query.lastError().text();
        }
        return false;
    }
    const HistoryColumns columns(query.record());
    while (query.next()) {
        CMsgInfo msg;
        _readHistoryRow(query, columns, idForm, true, msg);
        if (!distinct.isEmpty()) {
            // Only the text the user sees counts, not the names and values of the JSON around it.
            const QString visible = session_store_detail::VisibleText(ContentObject(msg.content));
            // Every keyword must occur, in any order and any case: "red" and "car" both match
            // "Car, dark red".
            const bool all = std::all_of(distinct.cbegin(), distinct.cend(), [&visible](const QString& keyword) {
                return visible.contains(keyword, Qt::CaseInsensitive);
            });
            if (!all) {
                continue;
            }
        }
        // Done only for rows that passed the test, so rejected ones are not parsed in full.
        msg.ParseContent();
        _completeSearch(msg);
        msgs.push_back(std::move(msg));
    }
    return true;
}

bool CSessionStore::GetHistoryMsgInfoListByKeyWord(const QString& sessionId, const QStringList& keywords,
                                                   std::vector<CMsgInfo>& msgs)
{
    // Leaves out msgType 3, the type the file search reads, and rows whose message id or sender is
    // 0.
    return _searchHistory(QStringLiteral("SELECT * FROM t_history_msg WHERE sessionId = ? AND  msgType != 3 AND "
                                         "msgId != 0 AND sender != 0 %1 ORDER BY msgId DESC"),
                          {sessionId}, keywords, true, MsgIdForm::Whole, true, msgs);
}

bool CSessionStore::GetHistoryMsgInfoListBySender(const QString& sessionId, qint64 sender, std::vector<CMsgInfo>& msgs)
{
    // This SQL has no %1, hence withKeywords is false and each row of the sender is returned. A
    // failed query shows only in the return value, not in the log.
    return _searchHistory(QStringLiteral("SELECT * FROM t_history_msg WHERE sessionId = ? AND  msgType != 3 AND "
                                         "msgId != 0 AND sender = ? ORDER BY msgId DESC"),
                          {sessionId, sender}, {}, false, MsgIdForm::Whole, false, msgs);
}

bool CSessionStore::GetHistoryMsgInfoListBySenderAndKeyWord(const QString& sessionId, qint64 sender,
                                                            const QStringList& keywords, std::vector<CMsgInfo>& msgs)
{
    // The bound order is session, sender, then one pattern per keyword. Unlike the two searches
    // above, this one reads ids as MsgIdForm::Exact.
    return _searchHistory(QStringLiteral("SELECT * FROM t_history_msg WHERE sessionId = ? AND  msgType != 3 AND "
                                         "msgId != 0 AND sender = ? %1 ORDER BY msgId DESC"),
                          {sessionId, sender}, keywords, true, MsgIdForm::Exact, false, msgs);
}
