/*
 * Opens the encrypted session.db of a folder, loads the small .store objects kept beside it, and
 * offers the transaction helpers for writing. The constructor runs in a fixed order: database,
 * tables, stored objects, then the schema version. When the database cannot be opened the object
 * still exists with its .store data, and IsOpen tells the two states apart.
 */
#include "data/store/session_store.h"

#include "client_utils/time_text.h"
#include "core/log_message.h"
#include "platform/app_paths.h"
#include "platform/log_stream_qt.h"
#include "platform/thread_pool.h"
#include "sqlcipher_loader.h"
#include "store_connection.h"

#include <QDir>
#include <QFile>
#include <QSqlError>

namespace {

const QString kConnectOptions = QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; QSQLITE_ENABLE_REGEXP");
// Begins with the separator because it is appended to kConnectOptions, giving one list of three
// options parted by semicolons.
const QString kEncryptPlainFile = QStringLiteral("; QSQLITE_CREATE_KEY");

} // namespace

CSessionStore::CSessionStore(const QString& folder, const QString& password)
    : m_folder(folder)
    , m_threadId(std::this_thread::get_id())
{
    AssertNotMainThread();
    _initDB(password);
    if (IsOpen()) {
        _initTables();
    }

    _loadStoreObject(QStringLiteral("stickySession.store"), m_stickySessions);
    _initNoDisturbSessions();
    _loadStoreObject(QStringLiteral("announcement.store"), m_announcements);
    _loadStoreObject(QStringLiteral("announcementModifiers.store"), m_announcementModifiers);
    _loadStoreObject(QStringLiteral("sentiveWordsInfo.store"), m_sensitiveWords);
    _loadStoreObject(QStringLiteral("sessMuteInfo.store"), m_sessMuteInfo);
    _loadStoreObject(QStringLiteral("sessTranslateInfo.store"), m_sessTranslateInfo);

    if (IsOpen()) {
        _initSchemaVersion();
    }
}

CSessionStore::~CSessionStore()
{
    // The name stays empty when the driver was missing and no connection was registered, so there
    // is nothing to remove.
    if (m_connectionName.isEmpty()) {
        return;
    }
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool CSessionStore::_begin()
{
    if (m_db.transaction()) {
        return true;
    }
    ZLOG_ERROR << "begin transaction failed:" << m_db.lastError().text();
    return false;
}

// The failure text is the caller's prefix for the log line. After a failed commit SQLite may keep
// the transaction open, so it is rolled back to let the next _begin succeed.
bool CSessionStore::_commit(const char* failure)
{
    if (m_db.commit()) {
        return true;
    }
    ZLOG_ERROR << failure << m_db.lastError().text();
    m_db.rollback();
    return false;
}

// Runs the body between begin and commit and returns true only when its changes are committed. The
// body reports failure by returning false, which undoes its work without a log line here. It must
// not begin a transaction itself, because SQLite does not nest them.
bool CSessionStore::_runInTransaction(const std::function<bool()>& body, const char* commitFailure)
{
    if (!_begin()) {
        return false;
    }
    if (!body()) {
        m_db.rollback();
        return false;
    }
    return _commit(commitFailure);
}

bool CSessionStore::IsOpen() const
{
    return m_db.isOpen();
}

// Tries to open the file once, and a second time only after a wrong-key error, when the old file
// has been moved aside. Every other failure leaves the file where it is.
void CSessionStore::_initDB(const QString& password)
{
    MakePrivateDir(m_folder);
    const QString path = m_folder + QStringLiteral("/session.db");
    // The program ships the cipher driver: without it the install is broken, and the history
    // must never go to a plain file.
    if (!QSqlDatabase::drivers().contains(velmo::sqlcipher::kDriverName)) {
        ZLOG_ERROR << "the " << velmo::sqlcipher::kDriverName << " driver is missing, session db is not opened";
        return;
    }
    m_connectionName = store_connection::UniqueName(QStringLiteral("session"));
    m_db = QSqlDatabase::addDatabase(velmo::sqlcipher::kDriverName, m_connectionName);
    m_db.setDatabaseName(path);
    m_db.setPassword(password);
    // A plain session.db (written by a build without the driver) is encrypted in place.
    m_db.setConnectOptions(password.isEmpty() ? kConnectOptions : kConnectOptions + kEncryptPlainFile);
    if (m_db.open()) {
        return;
    }
    const QSqlError error = m_db.lastError();
    ZLOG_ERROR << "Can not open connection:" << error.text();
    // Only a file that the key does not open is given up; a locked, busy or unreadable file
    // keeps the user's history and the store stays closed for this run.
    if (!velmo::sqlcipher::IsWrongKeyError(error)) {
        return;
    }
    ZLOG_INFO << "begin to reopen session db";
    // The time in milliseconds keeps backups apart: at 1700000000000 the file becomes
    // session.db_1700000000000_bak, and a later one gets another name.
    const QString backup = QStringLiteral("%1/session.db_%2_bak").arg(m_folder).arg(ClientUtils::GetCurrentMSecsSinceEpoch());
    // If the file cannot be moved, opening again would meet the same file and the same key error.
    if (!QFile::rename(path, backup)) {
        ZLOG_ERROR << "can not move session db aside to " << backup;
        return;
    }
    // The connection still has its path, password and options. With the old file gone from that
    // path, SQLite creates a new, empty database there.
    if (!m_db.open()) {
        ZLOG_ERROR << "Can not open connection:" << m_db.lastError().text();
    }
    ZLOG_INFO << "end to reopen session db";
}
