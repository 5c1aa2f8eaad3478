#pragma once

#include <QSqlError>
#include <QString>

namespace velmo::sqlcipher {

// The Qt SQL driver name of the encrypted SQLite driver plug-in.
inline const QString kDriverName = QStringLiteral("SQLITECIPHER");

// Makes the "SQLITECIPHER" plug-in findable by QSqlDatabase: adds the plug-in folder beside the
// program (<program dir>/plugins) and the build tree's plug-in folder to Qt's library paths,
// each only when it holds a sqldrivers/ folder. Call once, before the first QSqlDatabase use.
// Main thread.
void RegisterPluginPath();

// True when an open failed because the key does not fit the file, or the file is no database
// at all (SQLite's NOTADB). A locked, busy, full or unreadable file gives false: such a file
// must not be replaced. Any thread.
[[nodiscard]] bool IsWrongKeyError(const QSqlError& error);

} // namespace velmo::sqlcipher
