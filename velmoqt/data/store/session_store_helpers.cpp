/*
 * Converts file paths between their full and stored forms, and builds forward-only SQL queries
 * with positional values. ToStoredPath relies on IsInFolder before it cuts a path, FromStoredPath
 * undoes the cut, and ExecLogged runs what PrepareBound has bound on top of Prepare.
 */
#include "data/store/session_store_helpers.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QSqlError>

namespace session_store_detail {

bool IsInFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty() || !path.startsWith(folder)) {
        return false;
    }
    // By now path starts with folder, so different sizes mean that at() has a character to read.
    return path.size() == folder.size() || folder.endsWith(QLatin1Char('/'))
        || path.at(folder.size()) == QLatin1Char('/');
}

QString ToStoredPath(const QString& path, const QString& base)
{
    if (path.isNull()) {
        return QStringLiteral("");
    }
    if (!IsInFolder(path, base)) {
        return path;
    }
    // With base "/data/u", "/data/u/a.txt" becomes "$RecvPath$/a.txt". A base ending in a slash
    // would store no slash, so both directions need the same form of base.
    return kRecvPathPlaceholder + path.mid(base.size());
}

QString FromStoredPath(const QString& stored, const QString& base)
{
    if (!stored.startsWith(kRecvPathPlaceholder)) {
        return stored;
    }
    return base + stored.mid(kRecvPathPlaceholder.size());
}

QSqlQuery Prepare(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    return query;
}

QSqlQuery PrepareBound(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query = Prepare(db, sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    return query;
}

bool ExecLogged(const QSqlDatabase& db, const QString& sql, const QVariantList& values, const char* failure)
{
    QSqlQuery query = PrepareBound(db, sql, values);
    if (query.exec()) {
        return true;
    }
    ZLOG_ERROR << failure << query.lastError().text();
    return false;
}

} // namespace session_store_detail
