#include "sqlcipher_open.h"

#include "sqlcipher_statement.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::sqlcipher {

namespace {

const QString kOpenFailed = QStringLiteral("Error opening database");

// Page size of the files the client makes for itself. SQLCipher checks and decrypts every page on
// its own, so a scan of a file of 1 KiB pages (the engine's default) pays that fixed cost four
// times as often. Copies of the server's files keep the engine's default.
constexpr int kOwnPageSize = 4096;

struct Attempt {
    sqlite3* db = nullptr;
    int code = SQLITE_OK;
    QString message;
};

void CloseHandle(const SqlCipherApi* api, sqlite3*& db)
{
    if (db)
        api->closeV2(db);
    db = nullptr;
}

Attempt Fail(const SqlCipherApi* api, sqlite3* db, int code)
{
    Attempt attempt;
    attempt.code = code;
    attempt.message = EngineMessage(api, db, code);
    CloseHandle(api, db);
    return attempt;
}

bool HasCipher(const SqlCipherApi* api, sqlite3* db)
{
    Statement version(api, db, QStringLiteral("PRAGMA cipher_version"));
    return version.Step() == SQLITE_ROW && !version.ColumnText(0).isEmpty();
}

bool IsFile(const QString& path)
{
    return !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"));
}

// Databases hold chat data: a new file is made for the owner only (SQLite gives its journals
// the same mode), and an existing one is tightened, whatever the umask.
void MakePrivateDatabaseFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    struct stat info {};
    if (::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0777) != 0600) {
        ::chmod(name.constData(), 0600);
    }
}

// Opens the file, applies the key (none when empty) and the cipher's page size (the engine's
// default when 0), and proves that the schema can be read.
Attempt OpenKeyed(const SqlCipherApi* api, const QString& path, const QString& key, const ConnectOptions& options,
                  int pageSize = 0)
{
    if (!options.readOnly && IsFile(path))
        MakePrivateDatabaseFile(path);
    sqlite3* db = nullptr;
    const int flags = options.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    int rc = api->openV2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK)
        return Fail(api, db, rc);
    api->busyTimeout(db, options.busyTimeoutMs);
    if (!HasCipher(api, db)) {
        CloseHandle(api, db);
        Attempt attempt;
        attempt.code = SQLITE_MISUSE;
        attempt.message = QStringLiteral("the SQLite engine in use has no encryption (PRAGMA cipher_version is empty)");
        return attempt;
    }
    if (!key.isEmpty()) {
        const QByteArray bytes = key.toUtf8();
        rc = api->key(db, bytes.constData(), bytes.size());
        if (rc != SQLITE_OK)
            return Fail(api, db, rc);
        if (pageSize > 0) {
            rc = ExecSimple(api, db, QStringLiteral("PRAGMA cipher_page_size = %1").arg(pageSize));
            if (rc != SQLITE_OK)
                return Fail(api, db, rc);
        }
    }
    rc = ExecSimple(api, db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (rc != SQLITE_OK)
        return Fail(api, db, rc);
    Attempt attempt;
    attempt.db = db;
    return attempt;
}

// The page size a new file gets from these options (the engine's default when 0).
int NewFilePageSize(const ConnectOptions& options)
{
    return options.ownFile ? kOwnPageSize : 0;
}

// The page size named in the header of a rollback journal left beside the file (a writer that
// stopped mid-transaction), 0 when there is no such journal. The first read rolls that journal
// back, and SQLCipher 3.4 writes past its buffers when it does so in another page size than the
// file's: such a file must not be tried in a page size of our choosing.
int JournalPageSize(const QString& path)
{
    static const char kMagic[8] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
    constexpr int kPageSizeOffset = 24;
    QFile journal(path + QStringLiteral("-journal"));
    if (!journal.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = journal.read(kPageSizeOffset + 4);
    if (header.size() < kPageSizeOffset + 4 || std::memcmp(header.constData(), kMagic, sizeof kMagic) != 0)
        return 0;
    const quint32 size = qFromBigEndian<quint32>(header.constData() + kPageSizeOffset);
    const bool valid = size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
    return valid ? int(size) : 0;
}

// OpenKeyed in the file's own page size: the one its journal names, else the one new files get
// from the options and, when the key does not fit that, the other. A connection so reads the
// client's own files and copies of the server's alike, and files made before the client chose
// its page size.
Attempt OpenKeyedInItsPageSize(const SqlCipherApi* api, const QString& path, const QString& key,
                               const ConnectOptions& options)
{
    const int journalled = IsFile(path) ? JournalPageSize(path) : 0;
    if (journalled > 0)
        return OpenKeyed(api, path, key, options, journalled);
    const int first = NewFilePageSize(options);
    Attempt attempt = OpenKeyed(api, path, key, options, first);
    if (attempt.db || attempt.code != SQLITE_NOTADB || key.isEmpty())
        return attempt;
    Attempt other = OpenKeyed(api, path, key, options, first == 0 ? kOwnPageSize : 0);
    return other.db ? other : attempt;
}

// Writes an encrypted copy of the plain database open on plain, in the given page size (the
// engine's default when 0), and puts it in place of path.
Attempt EncryptPlainFile(const SqlCipherApi* api, sqlite3*& plain, const QString& path, const QString& key,
                         int pageSize)
{
    const QString copy = path + QStringLiteral(".encrypting");
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-journal"));
    MakePrivateDatabaseFile(copy);
    auto failWith = [&](int code) {
        Attempt attempt = Fail(api, plain, code);
        plain = nullptr;
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-journal"));
        return attempt;
    };

    qint64 userVersion = 0;
    {
        Statement version(api, plain, QStringLiteral("PRAGMA main.user_version"));
        if (version.Step() == SQLITE_ROW)
            userVersion = version.ColumnInt64(0);
    }
    {
        Statement attach(api, plain, QStringLiteral("ATTACH DATABASE ? AS velmo_encrypted KEY ?"));
        if (!attach.BindText(1, copy) || !attach.BindBytes(2, key.toUtf8()))
            return failWith(attach.PrepareCode() != SQLITE_OK ? attach.PrepareCode() : SQLITE_MISUSE);
        const int rc = attach.Step();
        if (rc != SQLITE_DONE)
            return failWith(rc);
    }
    int rc = SQLITE_OK;
    if (pageSize > 0)
        rc = ExecSimple(api, plain, QStringLiteral("PRAGMA velmo_encrypted.cipher_page_size = %1").arg(pageSize));
    if (rc == SQLITE_OK)
        rc = ExecSimple(api, plain, QStringLiteral("SELECT sqlcipher_export('velmo_encrypted')"));
    if (rc == SQLITE_OK) {
        // The version is an integer read from the file; the pragma takes no bound parameter.
        rc = ExecSimple(api, plain, QStringLiteral("PRAGMA velmo_encrypted.user_version = %1").arg(userVersion));
    }
    if (rc != SQLITE_OK)
        return failWith(rc);
    rc = ExecSimple(api, plain, QStringLiteral("DETACH DATABASE velmo_encrypted"));
    if (rc != SQLITE_OK)
        return failWith(rc);
    CloseHandle(api, plain);

    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) != 0) {
        Attempt attempt;
        attempt.code = SQLITE_IOERR;
        attempt.message = QStringLiteral("cannot replace the plain database: %1")
                              .arg(QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(copy);
        return attempt;
    }
    return {};
}

OpenOutcome Outcome(const Attempt& attempt, QSqlError::ErrorType type = QSqlError::ConnectionError)
{
    OpenOutcome outcome;
    outcome.db = attempt.db;
    if (!attempt.db)
        outcome.error = MakeError(kOpenFailed, attempt.message, type, attempt.code);
    return outcome;
}

} // namespace

OpenOutcome OpenDatabase(const SqlCipherApi* api, const QString& path, const QString& password,
                         const ConnectOptions& options)
{
    if (options.keyMode == ConnectOptions::KeyMode::Create && password.isEmpty()) {
        Attempt refused;
        refused.code = SQLITE_MISUSE;
        refused.message = QStringLiteral("QSQLITE_CREATE_KEY needs a password");
        return Outcome(refused);
    }
    const bool wantsKeyChange = options.keyMode == ConnectOptions::KeyMode::Update && options.newKey != password;
    if (wantsKeyChange && options.readOnly) {
        Attempt refused;
        refused.code = SQLITE_READONLY;
        refused.message = QStringLiteral("QSQLITE_UPDATE_KEY cannot re-key a read-only connection");
        return Outcome(refused);
    }

    Attempt attempt = OpenKeyedInItsPageSize(api, path, password, options);
    if (attempt.db) {
        if (!wantsKeyChange)
            return Outcome(attempt);
        if (!password.isEmpty()) {
            const QByteArray bytes = options.newKey.toUtf8();
            const int rc = api->rekey(attempt.db, bytes.constData(), bytes.size());
            if (rc != SQLITE_OK)
                return Outcome(Fail(api, attempt.db, rc));
            return Outcome(attempt);
        }
        // Opened without a key: a plain file that is to be encrypted under the new key.
        if (!IsFile(path)) {
            CloseHandle(api, attempt.db);
            Attempt refused;
            refused.code = SQLITE_MISUSE;
            refused.message = QStringLiteral("only a database file can be encrypted");
            return Outcome(refused);
        }
        Attempt converted = EncryptPlainFile(api, attempt.db, path, options.newKey, NewFilePageSize(options));
        if (converted.code != SQLITE_OK)
            return Outcome(converted);
        return Outcome(OpenKeyedInItsPageSize(api, path, options.newKey, options));
    }

    // The key does not fit. Either it is the wrong key, or the file is plain and the options
    // ask for it to be encrypted.
    const bool mayEncrypt = attempt.code == SQLITE_NOTADB && options.keyMode != ConnectOptions::KeyMode::Open
        && !password.isEmpty() && !options.readOnly && IsFile(path);
    if (!mayEncrypt)
        return Outcome(attempt);
    Attempt plain = OpenKeyed(api, path, QString(), options);
    if (!plain.db)
        return Outcome(attempt);
    const QString key = options.keyMode == ConnectOptions::KeyMode::Update ? options.newKey : password;
    Attempt converted = EncryptPlainFile(api, plain.db, path, key, NewFilePageSize(options));
    if (converted.code != SQLITE_OK)
        return Outcome(converted);
    return Outcome(OpenKeyedInItsPageSize(api, path, key, options));
}

} // namespace velmo::sqlcipher
