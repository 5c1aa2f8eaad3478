/*
 * Exercises how the cipher driver opens, keys, re-keys and encrypts files, and how it refuses to.
 * Most tests write through one connection, close it, then judge the result by a fresh connection,
 * the file's header, the plain engine or the sqlcipher program, so the driver's own word is not
 * the sole evidence. Open is used where success is expected and Add followed by open() where a
 * refusal is, because Open itself fails the test when the connection does not open. Connections
 * that must be finished before the next step sit in their own blocks and are closed there.
 */
#include "sqlcipher_fixture.h"

#include "sqlcipher_loader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <future>
#include <sqlite3.h>

namespace velmo::sqlcipher::test {
namespace {

const QString kKey = QStringLiteral("first_test_key");
const QString kOtherKey = QStringLiteral("second_test_key");

// Hashes the whole content, so a change to any byte of the file shows, not just one in the header.
QByteArray FileDigest(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Creates the table on the first call only, so later calls add to the same one and ids count up:
// the first row of a new file gets id 1, the second id 2. The page size test relies on this when
// it asks for id 2.
void WriteRow(const QSqlDatabase& db, const QString& value)
{
    Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY, v TEXT)"));
    QSqlQuery insert(db);
    ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO t(v) VALUES(?)")));
    insert.addBindValue(value);
    ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
}

// What the sqlcipher command-line program prints for a query on the file opened with the key.
QString CliQuery(const QString& path, const QString& key, const QString& sql)
{
    QProcess cli;
    cli.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
    if (!cli.waitForStarted(30000))
        return QStringLiteral("<sqlcipher did not start>");
    cli.write(QStringLiteral("PRAGMA key = '%1';\n%2;\n").arg(key, sql).toUtf8());
    // End of input is what makes the program finish; without it waitForFinished() would sit out
    // its whole minute.
    cli.closeWriteChannel();
    cli.waitForFinished(60000);
    // Error output is joined on, so a failed query returns its message, and a caller looking for a
    // row's text does not find it there.
    return QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
}

// The client's own files (opened with QSQLITE_USE_CIPHER) have 4 KiB pages, which the command-line
// program must be told.
const QString kOwnPages = QStringLiteral("PRAGMA cipher_page_size = 4096;\n");
const QString kOwnOptions = QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; QSQLITE_ENABLE_REGEXP");

using SqlCipherOpenTest = SqlCipherTest;

TEST_F(SqlCipherOpenTest, BothDriversServeOneProcessEachOnItsOwnEngine)
{
    ASSERT_TRUE(QSqlDatabase::drivers().contains(kDriverName));
    ASSERT_TRUE(QSqlDatabase::drivers().contains(QStringLiteral("QSQLITE")));

    // The plain engine is already loaded globally (this program links it) and used at the same time.
    QSqlDatabase plain = Add(QStringLiteral("QSQLITE"), Path("plain.db"), QString(), QString());
    // Both connections stay open together while rows are written, so a mix-up of the two engines'
    // symbols would show here.
    ASSERT_TRUE(plain.open());
    QSqlDatabase cipher = Open(Path("cipher.db"), kKey);
    WriteRow(plain, QStringLiteral("plain row"));
    WriteRow(cipher, QStringLiteral("cipher row"));

    // The version tells the engines apart: the driver's must be 3.15.2, while the plain one must
    // match the library this program links.
    EXPECT_EQ(Scalar(cipher, QStringLiteral("SELECT sqlite_version()")).toString(), QStringLiteral("3.15.2"));
    EXPECT_EQ(Scalar(plain, QStringLiteral("SELECT sqlite_version()")).toString(),
              QString::fromLatin1(sqlite3_libversion()));
    EXPECT_FALSE(Scalar(cipher, QStringLiteral("PRAGMA cipher_version")).toString().isEmpty());
    EXPECT_FALSE(Scalar(plain, QStringLiteral("PRAGMA cipher_version")).isValid());
    plain.close();
    cipher.close();

    EXPECT_EQ(Header(Path("plain.db")), kPlainHeader);
    EXPECT_NE(Header(Path("cipher.db")), kPlainHeader);
    EXPECT_EQ(PlainEngineReadCode(Path("plain.db")), SQLITE_OK);
    // To the plain engine an encrypted first page is not a database header, hence NOTADB and not a
    // damaged-file code.
    EXPECT_EQ(PlainEngineReadCode(Path("cipher.db")), SQLITE_NOTADB);
}

TEST_F(SqlCipherOpenTest, KeyedFileOpensAgainOnlyWithItsKey)
{
    const QString path = Path("keyed.db");
    {
        QSqlDatabase db = Open(path, kKey, QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; QSQLITE_ENABLE_REGEXP"));
        WriteRow(db, QStringLiteral("kept"));
        db.close();
    }
    EXPECT_NE(Header(path), kPlainHeader);
    EXPECT_EQ(PlainEngineReadCode(path), SQLITE_NOTADB);
    // A second, independent reader: the sqlcipher program finds the row when given the same key
    // and the 4096-byte page size.
    EXPECT_TRUE(CliQuery(path, kKey, kOwnPages + QStringLiteral("SELECT v FROM t")).contains(QStringLiteral("kept")));

    QSqlDatabase again = Open(path, kKey, QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; QSQLITE_ENABLE_REGEXP"));
    EXPECT_EQ(Scalar(again, QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("kept"));
}

TEST_F(SqlCipherOpenTest, WrongKeyFailsTheOpenAndLeavesTheFileAlone)
{
    const QString path = Path("keyed.db");
    {
        QSqlDatabase db = Open(path, kKey);
        WriteRow(db, QStringLiteral("kept"));
        db.close();
    }
    // Taken after the close, so nothing the successful connection writes late can be mistaken for
    // a change made by the failed opens below.
    const QByteArray before = FileDigest(path);
    // The last two cases matter most: options that create or change a key must not touch a file
    // whose present key was not given correctly.
    const struct {
        const char* name;
        QString password;
        QString options;
    } cases[] = {
        {"other key", kOtherKey, QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; QSQLITE_ENABLE_REGEXP")},
        {"no key", QString(), QString()},
        {"other key, create", kOtherKey, QStringLiteral("QSQLITE_CREATE_KEY")},
        {"other key, update", kOtherKey, QStringLiteral("QSQLITE_UPDATE_KEY=") + kOtherKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSqlDatabase db = Add(kDriverName, path, c.password, c.options);
        EXPECT_FALSE(db.open());
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(db.lastError().type(), QSqlError::ConnectionError);
        // A wrong key has to be recognisable apart from other connection errors, which share the
        // same error type.
        EXPECT_TRUE(IsWrongKeyError(db.lastError())) << db.lastError().text().toStdString();
        // The message may end up in a log, so it must not repeat the key that was tried.
        EXPECT_FALSE(db.lastError().text().contains(kOtherKey));
    }
    EXPECT_EQ(FileDigest(path), before);
    // The in-place conversion must leave no side file of this name behind, even when the attempt
    // is refused.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".encrypting")));
}

TEST_F(SqlCipherOpenTest, FailuresOtherThanTheKeyAreToldApart)
{
    // Another connection holds the file exclusively; no waiting allowed.
    const QString path = Path("locked.db");
    QSqlDatabase holder = Open(path, kKey);
    WriteRow(holder, QStringLiteral("x"));
    // An exclusive transaction shuts out readers too, so the second connection cannot even check
    // its key.
    Exec(holder, QStringLiteral("BEGIN EXCLUSIVE"));
    // With a timeout of 0 the busy result comes back at once instead of after a wait.
    QSqlDatabase waiting = Add(kDriverName, path, kKey, QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    EXPECT_FALSE(waiting.open());
    // Qt carries the engine's code as text, so the number is turned into a string for the
    // comparison.
    EXPECT_EQ(waiting.lastError().nativeErrorCode(), QString::number(SQLITE_BUSY));
    EXPECT_FALSE(IsWrongKeyError(waiting.lastError()));
    Exec(holder, QStringLiteral("COMMIT"));

    // SQLite creates a missing file but not missing folders, so this open fails whatever the key.
    QSqlDatabase missing = Add(kDriverName, Path("no/such/folder/x.db"), kKey, QString());
    EXPECT_FALSE(missing.open());
    EXPECT_EQ(missing.lastError().type(), QSqlError::ConnectionError);
    EXPECT_EQ(missing.lastError().nativeErrorCode(), QString::number(SQLITE_CANTOPEN));
    EXPECT_FALSE(IsWrongKeyError(missing.lastError()));
}

TEST_F(SqlCipherOpenTest, BusyTimeoutWaitsForAnotherConnectionsLock)
{
    const QString path = Path("busy.db");
    QSqlDatabase holder = Open(path, kKey);
    WriteRow(holder, QStringLiteral("x"));
    Exec(holder, QStringLiteral("BEGIN EXCLUSIVE"));

    // The waiting connection lives on its own thread, as the stores' connections do.
    auto opened = std::async(std::launch::async, [path] {
        // The outcome is copied into plain values because the connection must not leave the thread
        // that created it.
        QString error;
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(kDriverName, QStringLiteral("waiter"));
            db.setDatabaseName(path);
            db.setPassword(kKey);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
            // Counting the row proves that the late open is usable and sees the data, not merely
            // that open() returned true.
            ok = db.open() && Scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt() == 1;
            error = db.lastError().text();
            db.close();
        }
        // The inner block has ended by now, so no handle to the connection is left; Qt warns when
        // a connection is removed while still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("waiter"));
        return std::make_pair(ok, error);
    });
    // While the lock is held the open cannot finish; once it is released it must succeed.
    EXPECT_EQ(opened.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // This has to come before get(). The other way round, this thread would wait for the opener
    // while the opener waited for the lock held here, until its 60 seconds ran out.
    Exec(holder, QStringLiteral("COMMIT"));
    const auto [ok, error] = opened.get();
    EXPECT_TRUE(ok) << error.toStdString();
}

// Takes one file through three keyed opens: created with the first key, opened with an update to
// that same key, then updated to the second. The row is read at each stage, and the final opens
// show that the old key is refused and the new one accepted.
TEST_F(SqlCipherOpenTest, UpdateKeyReKeysAndSameKeyKeepsTheFile)
{
    const QString path = Path("rekey.db");
    {
        QSqlDatabase db = Open(path, kKey, QStringLiteral("QSQLITE_CREATE_KEY"));
        WriteRow(db, QStringLiteral("kept"));
        db.close();
    }
    {
        // The organisation store's form: the password and the update key are the same.
        QSqlDatabase db = Open(path, kKey, QStringLiteral("QSQLITE_UPDATE_KEY=") + kKey);
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("kept"));
        db.close();
    }
    {
        // The password is still the old key, needed to read the file; the option names the key it
        // has from then on.
        QSqlDatabase db = Open(path, kKey, QStringLiteral("QSQLITE_UPDATE_KEY=") + kOtherKey);
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("kept"));
        WriteRow(db, QStringLiteral("after"));
        db.close();
    }
    QSqlDatabase oldKey = Add(kDriverName, path, kKey, QString());
    EXPECT_FALSE(oldKey.open());
    EXPECT_TRUE(IsWrongKeyError(oldKey.lastError()));
    QSqlDatabase newKey = Open(path, kOtherKey);
    // Two rows: "kept" from before the key change and "after" from the connection that made it.
    EXPECT_EQ(Scalar(newKey, QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
}

TEST_F(SqlCipherOpenTest, KeyOptionsEncryptAPlainFileInPlace)
{
    // In each case the password given is kKey though the file is plain; resultKey is the key the
    // file must need afterwards. Only an update to another key makes the two differ.
    const struct {
        const char* name;
        QString options;
        QString resultKey;
    } cases[] = {
        {"create", QStringLiteral("QSQLITE_CREATE_KEY"), kKey},
        {"update, same key", QStringLiteral("QSQLITE_UPDATE_KEY=") + kKey, kKey},
        {"update, new key", QStringLiteral("QSQLITE_UPDATE_KEY=") + kOtherKey, kOtherKey},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("plain%1.db").arg(++n));
        // A version of 7 differs from the default 0, so a conversion that copied the tables but
        // dropped user_version would be caught.
        MakePlainFile(path, QStringLiteral("carried"), 7);
        ASSERT_EQ(Header(path), kPlainHeader);
        {
            QSqlDatabase db = Open(path, kKey, c.options);
            EXPECT_EQ(Scalar(db, QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("carried"));
            db.close();
        }
        EXPECT_NE(Header(path), kPlainHeader);
        EXPECT_EQ(PlainEngineReadCode(path), SQLITE_NOTADB);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".encrypting")));
        // Reopened without key options, so this open cannot convert or re-key anything and
        // succeeds only if the earlier one did the work.
        QSqlDatabase reopened = Open(path, c.resultKey);
        EXPECT_EQ(Scalar(reopened, QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("carried"));
        EXPECT_EQ(Scalar(reopened, QStringLiteral("PRAGMA user_version")).toInt(), 7);
    }
}

TEST_F(SqlCipherOpenTest, OwnFilesHaveLargerPagesAndFilesMadeBeforeStillOpen)
{
    // A plain file encrypted for the client's own use gets its page size, and keeps its version.
    const QString converted = Path("converted.db");
    MakePlainFile(converted, QStringLiteral("carried"), 7);
    {
        QSqlDatabase db = Open(converted, kKey, kOwnOptions + QStringLiteral("; QSQLITE_CREATE_KEY"));
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("carried"));
        db.close();
    }
    EXPECT_TRUE(CliQuery(converted, kKey, kOwnPages + QStringLiteral("PRAGMA user_version"))
                    .contains(QStringLiteral("7")));
    // The counterpart of the check above: with the right key but the program's default page size
    // the row cannot be read, which shows that the file really has other pages.
    EXPECT_FALSE(CliQuery(converted, kKey, QStringLiteral("SELECT v FROM t")).contains(QStringLiteral("carried")));
    {
        // A connection for copies of the server's files reads it too.
        QSqlDatabase db = Open(converted, kKey, QStringLiteral("QSQLITE_UPDATE_KEY=") + kKey);
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("carried"));
    }

    // A file in the engine's default page size (a copy of the server's, or one of the client's
    // own made before) opens as it is, takes writes and stays readable in its own page size.
    const QString earlier = Path("earlier.db");
    {
        // Without the QSQLITE_USE_CIPHER option the new file gets the engine's default page size,
        // which stands in for the earlier files.
        QSqlDatabase db = Open(earlier, kKey, QStringLiteral("QSQLITE_CREATE_KEY"));
        WriteRow(db, QStringLiteral("before"));
        db.close();
    }
    {
        QSqlDatabase db = Open(earlier, kKey, kOwnOptions);
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        WriteRow(db, QStringLiteral("after"));
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT group_concat(v) FROM t")).toString(), QStringLiteral("before,after"));
        db.close();
    }
    // Row 2 was written under kOwnOptions, yet the program reads it without being told a page
    // size, so that open did not change the file's pages.
    EXPECT_TRUE(CliQuery(earlier, kKey, QStringLiteral("SELECT v FROM t WHERE id = 2")).contains(QStringLiteral("after")));

    // Neither page size lets a wrong key in.
    for (const QString& path : {converted, earlier}) {
        // Uses the options for own files on both, so the refusal is checked where the page size
        // matches and where it does not.
        QSqlDatabase db = Add(kDriverName, path, kOtherKey, kOwnOptions);
        EXPECT_FALSE(db.open());
        EXPECT_TRUE(IsWrongKeyError(db.lastError())) << db.lastError().text().toStdString();
    }
}

TEST_F(SqlCipherOpenTest, AWriterStoppedMidTransactionIsRolledBackInTheFilesOwnPageSize)
{
    // The two cases cross over: each file is made in one page size and then opened with options
    // that suggest the other. Recovery must follow the file's real page size, or the journal's
    // pages would be put back in the wrong places.
    const struct {
        const char* name;
        QString madeWith;
        QString openedWith;
    } cases[] = {
        {"made before the client chose its page size", QStringLiteral("QSQLITE_CREATE_KEY"), kOwnOptions},
        {"own file opened as a copy of the server's", kOwnOptions, QStringLiteral("QSQLITE_UPDATE_KEY=") + kKey},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("stopped%1.db").arg(++n));
        {
            // The files as a writer killed while its changes spilled to disk leaves them: the
            // database part-written and its journal beside it.
            QSqlDatabase writer = Open(Path(QStringLiteral("writer%1.db").arg(n)), kKey, c.madeWith);
            WriteRow(writer, QStringLiteral("kept"));
            // Five pages hold far less than the insert below produces, so changed pages are pushed
            // into the database file before any commit.
            Exec(writer, QStringLiteral("PRAGMA cache_size = 5"));
            ASSERT_TRUE(writer.transaction());
            Exec(writer, QStringLiteral("CREATE TABLE spilled(x)"));
            // Each of the 4000 rows holds 80 random bytes as 160 hex digits, about 640,000
            // characters in all.
            Exec(writer, QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000) "
                                        "INSERT INTO spilled SELECT hex(randomblob(80)) FROM c"));
            // Both copies are taken while the transaction is open, since the rollback removes the
            // journal. The copy needs the name of its database plus "-journal", because SQLite
            // looks for it under that name.
            ASSERT_TRUE(QFile::copy(writer.databaseName() + QStringLiteral("-journal"), path + QStringLiteral("-journal")));
            ASSERT_TRUE(QFile::copy(writer.databaseName(), path));
            writer.rollback();
        }
        // The copy has a journal but no live writer, so the first access rolls it back: "kept",
        // committed earlier, stays, and the table "spilled" goes.
        QSqlDatabase db = Open(path, kKey, c.openedWith);
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT group_concat(v) FROM t")).toString(), QStringLiteral("kept"));
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'spilled'")).toInt(), 0);
        // Checks the whole file, because pages restored wrongly need not disturb the one row read
        // above.
        EXPECT_EQ(Scalar(db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
}

// Collects what the driver logs while it lives.
class LogCatcher final {
public:
    // The handler is process-wide, so Qt messages from any thread are collected here and not
    // passed on to the previous handler.
    LogCatcher() { s_lines = &m_lines, m_previous = qInstallMessageHandler(&LogCatcher::_handle); }
    // Puts the old handler back first and then clears the pointer, so messages that follow go
    // where they went before.
    ~LogCatcher() { qInstallMessageHandler(m_previous), s_lines = nullptr; }
    [[nodiscard]] QString Text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    static void _handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_lines)
            s_lines->append(message);
    }
    // Qt's handler is a bare function without a context argument, so it reaches the list through
    // this static. That allows one LogCatcher at a time.
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(SqlCipherOpenTest, AKeyHoldingSeparatorsSurvivesTheOptionsAndIsNeverLogged)
{
    // Holds the characters that separate options, the name of a real option and a space at the
    // end. If the options were cut at each semicolon, the key would shrink to "k" and the
    // connection would turn read-only.
    const QString oddKey = QStringLiteral("k;QSQLITE_OPEN_READONLY; tail=secret_tail ");
    const QString path = Path("odd.db");
    {
        QSqlDatabase db = Open(path, kKey);
        WriteRow(db, QStringLiteral("kept"));
        db.close();
    }
    LogCatcher log;
    {
        QSqlDatabase db = Open(path, kKey, QStringLiteral("QSQLITE_BUSY_TIMEOUT=100; QSQLITE_UPDATE_KEY=") + oddKey);
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
        db.close();
    }
    // Opens only if the stored key equals this text exactly, including its last space.
    QSqlDatabase reopened = Open(path, oddKey);
    EXPECT_EQ(Scalar(reopened, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
    // The two searches cover separate pieces of the key, so a log line with just part of it is
    // caught as well.
    EXPECT_FALSE(log.Text().contains(QStringLiteral("secret_tail"))) << log.Text().toStdString();
    EXPECT_FALSE(log.Text().contains(QStringLiteral("QSQLITE_OPEN_READONLY"))) << log.Text().toStdString();
}

TEST_F(SqlCipherOpenTest, NewFilesAndPlainOpens)
{
    // A new file under QSQLITE_CREATE_KEY is encrypted from the first page.
    {
        QSqlDatabase db = Open(Path("new.db"), kKey, QStringLiteral("QSQLITE_CREATE_KEY"));
        WriteRow(db, QStringLiteral("x"));
        db.close();
    }
    EXPECT_NE(Header(Path("new.db")), kPlainHeader);

    // An existing plain file without a key and without options stays plain and readable.
    MakePlainFile(Path("plain.db"), QStringLiteral("plain"), 0);
    {
        // Neither password nor options: the driver then has to behave as a plain SQLite driver.
        QSqlDatabase db = Open(Path("plain.db"), QString());
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("plain"));
        db.close();
    }
    EXPECT_EQ(Header(Path("plain.db")), kPlainHeader);

    // A keyed open without key options refuses a plain file rather than rewriting it.
    QSqlDatabase keyed = Add(kDriverName, Path("plain.db"), kKey, QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher"));
    EXPECT_FALSE(keyed.open());
    EXPECT_TRUE(IsWrongKeyError(keyed.lastError()));
    // The refusal alone is not enough; the header shows that the file was not encrypted on the
    // way.
    EXPECT_EQ(Header(Path("plain.db")), kPlainHeader);
}

TEST_F(SqlCipherOpenTest, BadOptionsRefuseTheOpenWithoutShowingKeys)
{
    // Given as the update key in two cases, so the error text can be searched for it whichever
    // option was found at fault.
    const QString secret = QStringLiteral("secret_in_options");
    const struct {
        const char* name;
        QString password;
        QString options;
    } cases[] = {
        {"unknown cipher", kKey, QStringLiteral("QSQLITE_USE_CIPHER=aes256cbc")},
        {"bad timeout", kKey, QStringLiteral("QSQLITE_BUSY_TIMEOUT=soon")},
        {"bad regexp cache", kKey, QStringLiteral("QSQLITE_ENABLE_REGEXP=0")},
        {"both key modes", kKey, QStringLiteral("QSQLITE_CREATE_KEY; QSQLITE_UPDATE_KEY=") + secret},
        {"empty update key", kKey, QStringLiteral("QSQLITE_UPDATE_KEY=")},
        {"create without password", QString(), QStringLiteral("QSQLITE_CREATE_KEY")},
        {"re-key read-only", kKey, QStringLiteral("QSQLITE_OPEN_READONLY; QSQLITE_UPDATE_KEY=") + secret},
    };
    // The cases share one path on purpose: none may create the file, so the single check after the
    // loop covers them all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSqlDatabase db = Add(kDriverName, Path("options.db"), c.password, c.options);
        EXPECT_FALSE(db.open());
        EXPECT_EQ(db.lastError().type(), QSqlError::ConnectionError);
        // These are mistakes in the settings, and a caller that reacts to a wrong key must not
        // take them for one.
        EXPECT_FALSE(IsWrongKeyError(db.lastError()));
        EXPECT_FALSE(db.lastError().text().contains(secret)) << db.lastError().text().toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path("options.db")));
}

} // namespace
} // namespace velmo::sqlcipher::test
