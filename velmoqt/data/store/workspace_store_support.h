#pragma once

// What the workspace and settings stores share: opening their encrypted database in the user's
// database folder, the user's side-file folders, and reading and writing JSON side files.
// Thread of the store that calls it.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>

namespace WorkspaceStoreSupport {

// The signed-in user's data folder (the database folder's parent); empty when nobody is signed in.
QString UserDataDir();
// The user's database folder; empty when nobody is signed in.
QString DbDir();
// UserDataDir() + name (as "/common"); empty when nobody is signed in.
QString UserSubDir(const char* name);
// folder + name (as "/chatExt.store"); empty when folder is.
QString FileIn(const QString& folder, const char* name);

// Registers a connection of its own (named after kind; driver "SQLITECIPHER", the databases'
// password) on DbDir() + "/" + fileName and opens it. A file that the key does not open (another password, or no database at
// all) is moved aside as fileName + "_<ms since epoch>_bak" and a new empty database takes its
// place. Any other failure (locked, unreadable, no folder) is logged and the file stays as it is:
// the connection is then closed, and every statement on it fails.
QSqlDatabase OpenUserDatabase(const QString& kind, const QString& fileName);

// Closes the connection and unregisters its name; db is left invalid.
void CloseDatabase(QSqlDatabase& db);

// The file's bytes. False when the file does not exist. A file that cannot be opened is logged
// as path + openErrorText + the file error number, and reads as empty (true).
bool ReadSideFile(const QString& path, const char* openErrorText, QByteArray& content);

// The object of a JSON text; an empty object when the text is no JSON object.
QJsonObject ParseObject(const QByteArray& content);

// The object of a side file. False when the file does not exist (missingWarning is logged when
// given) or when it is empty (emptyWarning is logged); a text that is no JSON object reads as an
// empty object.
bool ReadSideObject(const QString& path, const char* openErrorText, const char* missingWarning,
                    const char* emptyWarning, QJsonObject& object);

// Makes folder (one level) when missing and replaces path whole with the object: true only when
// everything reached the disk; a failure leaves the old file as it was.
bool WriteSideFile(const QString& folder, const QString& path, const QJsonObject& object,
                   QJsonDocument::JsonFormat format);

} // namespace WorkspaceStoreSupport
