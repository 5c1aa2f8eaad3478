/*
 * Opens and closes the encrypted per-user databases and reads and writes the JSON side files next
 * to them. Every path derives from the database folder of the application context, and an empty
 * folder travels through the path helpers until the file functions refuse it. Opening a database
 * may set a file with the wrong key aside and start a new one, while side files are replaced whole
 * through QSaveFile.
 */
#include "workspace_store_support.h"

#include "client_utils/untrusted_json.h"
#include "client_utils/app_context.h"
#include "client_utils/protected_fields.h"
#include "client_utils/time_text.h"
#include "core/log_message.h"
#include "platform/app_paths.h"
#include "platform/log_stream_qt.h"
#include "sqlcipher_loader.h"
#include "store_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>

namespace WorkspaceStoreSupport {

namespace {

const QString kConnectOptions = QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; QSQLITE_ENABLE_REGEXP");

// Password and options must be set before open(), because Qt applies them while opening.
// OpenUserDatabase calls this once for the existing file and again after moving it aside.
bool OpenWithKey(QSqlDatabase& db)
{
    db.setPassword(ClientUtils::GetDbPassword());
    db.setConnectOptions(kConnectOptions);
    return db.open();
}

} // namespace

QString DbDir()
{
    const auto context = ClientUtils::GetAppContext();
    return context ? context->GetDbDir() : QString();
}

QString UserDataDir()
{
    const QString dbDir = DbDir();
    if (dbDir.isEmpty()) {
        return QString();
    }
    // cleanPath drops a trailing slash, which path() would otherwise take for the end of the
    // folder: "/data/u1/db/" gives "/data/u1", not "/data/u1/db".
    return QFileInfo(QDir::cleanPath(dbDir)).path();
}

QString UserSubDir(const char* name)
{
    const QString base = UserDataDir();
    return base.isEmpty() ? QString() : base + QLatin1String(name);
}

QString FileIn(const QString& folder, const char* name)
{
    return folder.isEmpty() ? QString() : folder + QLatin1String(name);
}

QSqlDatabase OpenUserDatabase(const QString& kind, const QString& fileName)
{
    // Registered before the folder is checked, so even the early return hands back a named
    // connection that CloseDatabase has to unregister.
    QSqlDatabase db = QSqlDatabase::addDatabase(velmo::sqlcipher::kDriverName, store_connection::UniqueName(kind));
    const QString folder = DbDir();
    if (folder.isEmpty()) {
        ZLOG_ERROR << "Can not open connection: no user database folder for " << fileName;
        return db;
    }
    const QString path = folder + QLatin1Char('/') + fileName;
    db.setDatabaseName(path);
    if (OpenWithKey(db)) {
        return db;
    }
    const QSqlError error = db.lastError();
    ZLOG_ERROR << "Can not open connection:" << error.text();
    if (!velmo::sqlcipher::IsWrongKeyError(error)) {
        // Locked, busy, unreadable or out of space: the data is still there and must stay.
        ZLOG_ERROR << fileName << " is kept as it is; the store stays closed";
        return db;
    }
    ZLOG_INFO << "begin to reopen " << QFileInfo(fileName).completeBaseName() << " db";
    const QString backup = path + QStringLiteral("_%1_bak").arg(ClientUtils::GetCurrentMSecsSinceEpoch());
    // If the rename fails, the old file is still in place and the second attempt below meets it
    // again.
    if (!QFile::rename(path, backup)) {
        ZLOG_ERROR << "move aside failed: " << path;
    }
    if (!OpenWithKey(db)) {
        ZLOG_ERROR << "Can not open connection:" << db.lastError().text();
    }
    return db;
}

// The order is essential: removeDatabase expects no QSqlDatabase object to use the connection any
// more, so the name is saved and db reset first. Queries made on the connection must be gone by
// then too.
void CloseDatabase(QSqlDatabase& db)
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    if (!name.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
    }
}

bool ReadSideFile(const QString& path, const char* openErrorText, QByteArray& content)
{
    content.clear();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return false;
    }
    MakePrivateFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZLOG_ERROR << path << openErrorText << static_cast<int>(file.error());
        // ReadSideObject sees the empty content, logs emptyWarning and returns false, so an
        // unreadable file ends up like an empty one there.
        return true;
    }
    content = file.readAll();
    return true;
}

QJsonObject ParseObject(const QByteArray& content)
{
    return ClientUtils::ParseUntrustedJson(content).object();
}

bool ReadSideObject(const QString& path, const char* openErrorText, const char* missingWarning,
                    const char* emptyWarning, QJsonObject& object)
{
    QByteArray content;
    if (!ReadSideFile(path, openErrorText, content)) {
        if (missingWarning) {
            ZLOG_WARNING << missingWarning;
        }
        return false;
    }
    if (content.isEmpty()) {
        ZLOG_WARNING << emptyWarning;
        return false;
    }
    object = ParseObject(content);
    return true;
}

bool WriteSideFile(const QString& folder, const QString& path, const QJsonObject& object,
                   QJsonDocument::JsonFormat format)
{
    if (folder.isEmpty() || path.isEmpty()) {
        return false;
    }
    MakePrivateDir(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = QJsonDocument(object).toJson(format);
    if (file.write(bytes) != bytes.size()) {
        // QSaveFile writes to a temporary file until commit(); cancelling after a short write
        // keeps the file at path unchanged.
        file.cancelWriting();
        return false;
    }
    // A new file gets the umask's mode from QSaveFile.
    return file.commit() && MakePrivateFile(path);
}

} // namespace WorkspaceStoreSupport
