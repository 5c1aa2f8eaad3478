#pragma once

// Small pieces shared by the session store's source files. Any thread.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace session_store_detail {

// Stands for the base folder that a stored file path began with.
inline const QString kRecvPathPlaceholder = QStringLiteral("$RecvPath$");

// t_file and t_forwardMsg_file gained these columns after their create statements were fixed; the
// writers add them to a file that lacks them.
inline const QString kAddFileIsFolderSql = QStringLiteral("ALTER TABLE t_file ADD COLUMN isFolder BOOL DEFAULT FALSE;");
inline const QString kAddFileFolderPathSql =
    QStringLiteral("ALTER TABLE t_file ADD COLUMN folderPath TEXT NOT NULL DEFAULT '';");

// A text for a NOT NULL column: a null text binds as the empty one, not as SQL NULL.
inline QVariant NotNullText(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// True when path is folder itself or lies below it ("/data/u2" is not below "/data/u").
bool IsInFolder(const QString& path, const QString& folder);
// The path with its leading base folder replaced by the placeholder; a path elsewhere stays as
// it is, a null path becomes the empty text.
QString ToStoredPath(const QString& path, const QString& base);
// A stored path with a leading placeholder put back on base; other paths stay as they are.
QString FromStoredPath(const QString& stored, const QString& base);

// A forward-only query on the connection, prepared with sql (check with lastError on exec).
QSqlQuery Prepare(const QSqlDatabase& db, const QString& sql);
// The same, with values bound in order.
QSqlQuery PrepareBound(const QSqlDatabase& db, const QString& sql, const QVariantList& values);
// Runs sql with values bound in order; a failure is logged at error level as failure followed
// by the driver's text.
bool ExecLogged(const QSqlDatabase& db, const QString& sql, const QVariantList& values, const char* failure);

} // namespace session_store_detail
