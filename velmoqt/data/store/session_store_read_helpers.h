#pragma once

// Pieces shared by the session store's reads. Any thread.

#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace session_store_detail {

// Positions of the t_history_msg columns in a result, looked up once per statement (a lookup by
// name per value would rebuild the record each time).
struct HistoryColumns {
    explicit HistoryColumns(const QSqlRecord& record);

    int sessionId;
    int msgId;
    int sender;
    int sendTime;
    int content;
    int msgType;
    int isDelete;
    int receipt;
};

// A stored message id without its fraction (truncated; QVariant's own conversion would round 100.5
// up to 101). Integer values keep every digit.
qint64 WholeMsgId(const QVariant& value);

// True when value minus its truncation toward zero exceeds 1e-7 (a renumbered message's id).
bool HasFraction(double value);

// A pattern for "LIKE ? ESCAPE '\'" that matches any text holding keyword as typed: "%", "_" and
// "\" in it are escaped.
QString ContainsPattern(const QString& keyword);
inline const QString kLikeEscape = QStringLiteral(" ESCAPE '\\'");

// Prefilter of a JSON text column: true when the raw text holds a backslash. Strings of such a
// text may hold escaped characters (quotes, line breaks, \u escapes) that a LIKE on the raw
// text cannot see, so such rows are always handed to the exact test in the client.
inline const QString kHasJsonEscape = QStringLiteral("instr(content, '\\') > 0");

// What SQLite's "LIKE '%keyword%'" answers: ASCII letters compare without case, all else exactly.
bool LikeContains(const QString& text, const QString& keyword);

// A message's content text as a JSON object; empty when it is not one.
QJsonObject ContentObject(const QString& content);

// The "txt" texts of the content's "text" array joined with line breaks (an element without
// one gives an empty line); empty for content without such an array.
QString VisibleText(const QJsonObject& content);

// A column that older files may lack, or hold NULL in, reads as the empty text.
QString OptionalText(const QSqlQuery& query, const QString& column);

} // namespace session_store_detail
