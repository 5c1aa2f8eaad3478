/*
 * Turns raw query results and stored message content into values that the session store's reads
 * can use, and builds and mirrors SQLite's LIKE test. A read resolves its column positions once
 * through HistoryColumns, then takes each row's values by index. For searches, ContainsPattern
 * makes the pattern bound in SQL, while LikeContains gives the same answer in the client for text
 * that first had to be decoded from JSON. No state is shared between the functions; each works on
 * its arguments alone.
 */
#include "data/store/session_store_read_helpers.h"
#include "client_utils/untrusted_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <cmath>

namespace session_store_detail {

// QSqlRecord::indexOf gives -1 for a name the result lacks, so the statement has to select all of
// these columns, as "SELECT *" does.
HistoryColumns::HistoryColumns(const QSqlRecord& record)
    : sessionId(record.indexOf(QStringLiteral("sessionId")))
    , msgId(record.indexOf(QStringLiteral("msgId")))
    , sender(record.indexOf(QStringLiteral("sender")))
    , sendTime(record.indexOf(QStringLiteral("sendTime")))
    , content(record.indexOf(QStringLiteral("content")))
    , msgType(record.indexOf(QStringLiteral("msgType")))
    , isDelete(record.indexOf(QStringLiteral("isDelete")))
    , receipt(record.indexOf(QStringLiteral("receipt")))
{
}

qint64 WholeMsgId(const QVariant& value)
{
    // Only a double can carry a fraction or leave the 64-bit range; an integer goes straight
    // through, since a detour over double would lose digits above 2^53.
    if (value.type() != QVariant::Double) {
        return value.toLongLong();
    }
    const double id = value.toDouble();
    // The bounds are -2^63 and 2^63, beyond which the cast is undefined behaviour. NaN fails both
    // comparisons and so gives 0 as well.
    return (id > -9.2233720368547758e18 && id < 9.2233720368547758e18) ? static_cast<qint64>(id) : 0;
}

bool HasFraction(double value)
{
    // 100.5 leaves 0.5 and counts; 100 leaves 0 and does not. For a negative value the difference
    // is never above zero, so the answer is false.
    return value - std::trunc(value) > 1e-7;
}

QString ContainsPattern(const QString& keyword)
{
    QString pattern;
    // Room for the two outer wildcards and six escapes before the string has to grow.
    pattern.reserve(keyword.size() + 8);
    pattern += QLatin1Char('%');
    for (const QChar c : keyword) {
        // The backslash must be escaped too, being the escape character itself. "50%" becomes
        // "%50\%%": only the outer signs act as wildcards.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\')) {
            pattern += QLatin1Char('\\');
        }
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}

namespace {

// QString::toLower would also fold letters such as "É", which SQLite's built-in LIKE keeps
// distinct from "é".
QString AsciiLower(const QString& text)
{
    QString lower = text;
    for (QChar& c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            c = QChar(c.unicode() + ('a' - 'A'));
        }
    }
    return lower;
}

} // namespace

bool LikeContains(const QString& text, const QString& keyword)
{
    return AsciiLower(text).contains(AsciiLower(keyword), Qt::CaseSensitive);
}

QJsonObject ContentObject(const QString& content)
{
    // QJsonDocument::object() is empty for a failed parse and for an array, so callers can look up
    // keys without testing first.
    return ClientUtils::ParseUntrustedJson(content.toUtf8()).object();
}

QString VisibleText(const QJsonObject& content)
{
    QString text;
    const QJsonArray segments = content.value(QLatin1String("text")).toArray();
    for (int i = 0; i < segments.size(); ++i) {
        // The break goes before every element but the first, so the texts "a", none and "b" give
        // "a", an empty line and "b", with no break at the end.
        if (i > 0) {
            text += QLatin1Char('\n');
        }
        text += segments.at(i).toObject().value(QLatin1String("txt")).toString();
    }
    return text;
}

QString OptionalText(const QSqlQuery& query, const QString& column)
{
    const int index = query.record().indexOf(column);
    return index < 0 ? QString() : query.value(index).toString();
}

} // namespace session_store_detail
