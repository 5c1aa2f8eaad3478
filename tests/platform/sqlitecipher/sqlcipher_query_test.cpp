/*
 * Exercises statements on an open cipher connection: bound values, records, errors, cursor
 * movement, REGEXP, transactions and threads. The fixture opens an encrypted query.db with one
 * table t for every test, and tests that need a second view of the data open further connections
 * beside it. Expected values come from the rows a test inserts itself, so each starts from an
 * empty table and none depends on another. Errors are checked by type and mostly by the engine's
 * code as well.
 */
#include "sqlcipher_fixture.h"

#include "sqlcipher_loader.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <future>
#include <sqlite3.h>

namespace velmo::sqlcipher::test {
namespace {

const QString kKey = QStringLiteral("query_test_key");
const QString kStoreOptions = QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; QSQLITE_ENABLE_REGEXP");

class SqlCipherQueryTest : public SqlCipherTest {
protected:
    void SetUp() override
    {
        // The base goes first because it checks the temporary folder in which the database is
        // about to be made.
        SqlCipherTest::SetUp();
        m_db = Open(Path("query.db"), kKey, kStoreOptions);
        Exec(m_db, QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER NOT NULL DEFAULT 0, "
                                  "r REAL, s TEXT, b BLOB, UNIQUE(n))"));
    }
    void TearDown() override
    {
        m_db.close();
        // Drops the member's handle before the base class removes the connection; while a handle
        // remains, Qt would report the connection as still in use.
        m_db = QSqlDatabase();
        SqlCipherTest::TearDown();
    }

    QSqlDatabase m_db;
};

TEST_F(SqlCipherQueryTest, BoundValuesRoundTripWithTheirTypes)
{
    // The length is given because the bytes contain zeros: a zero, a one, six letters and a
    // closing zero make 9. Without it the array would end at the first zero.
    const QByteArray blob("\0\1binary\0", 9);
    // Quotes, a semicolon and a comment mark would break or extend the statement if the text were
    // pasted in; bound, they are only data.
    const QString text = QStringLiteral("消息 ' \" ; DROP TABLE t; --");
    // 1099511627783, too large for 32 bits, so a value cut down to int would show.
    const qint64 big = (qint64(1) << 40) + 7;

    QSqlQuery insert(m_db);
    ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO t(n, r, s, b) VALUES(?, ?, ?, ?)")));
    // The three rows cover ordinary, empty and null values. n must differ in each because the
    // column is unique; true is stored as 1.
    const struct {
        QVariant n, r, s, b;
    } rows[] = {
        {big, 2.5, text, blob},
        {-3, QVariant(), QString(""), QByteArray("")},
        {true, 1e300, QString(), QByteArray()},
    };
    // The statement is prepared once; after each exec() the positional binding starts again at the
    // first placeholder.
    for (const auto& row : rows) {
        insert.addBindValue(row.n);
        insert.addBindValue(row.r);
        insert.addBindValue(row.s);
        insert.addBindValue(row.b);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }

    QSqlQuery read(m_db);
    ASSERT_TRUE(read.exec(QStringLiteral("SELECT t.n, r, s, b, typeof(s), typeof(b) FROM t ORDER BY id")));
    ASSERT_TRUE(read.next());
    EXPECT_EQ(read.value(0).type(), QVariant::LongLong);
    EXPECT_EQ(read.value(0).toLongLong(), big);
    EXPECT_DOUBLE_EQ(read.value(1).toDouble(), 2.5);
    EXPECT_EQ(read.value(2).toString(), text);
    EXPECT_EQ(read.value(3).toByteArray(), blob);
    EXPECT_EQ(read.value(QStringLiteral("n")).toLongLong(), big);

    ASSERT_TRUE(read.next());
    EXPECT_EQ(read.value(0).toLongLong(), -3);
    EXPECT_TRUE(read.isNull(1));
    // Empty values stay empty values, not NULL.
    EXPECT_FALSE(read.isNull(2));
    // typeof() is the engine's own answer, so it shows what was stored and not how the driver
    // presents it.
    EXPECT_EQ(read.value(4).toString(), QStringLiteral("text"));
    EXPECT_FALSE(read.isNull(3));
    EXPECT_EQ(read.value(5).toString(), QStringLiteral("blob"));

    ASSERT_TRUE(read.next());
    EXPECT_EQ(read.value(0).toLongLong(), 1);
    EXPECT_DOUBLE_EQ(read.value(1).toDouble(), 1e300);
    // A null QString binds NULL, as with Qt's own SQLite driver.
    EXPECT_EQ(read.value(4).toString(), QStringLiteral("null"));
    EXPECT_EQ(read.value(5).toString(), QStringLiteral("null"));
    EXPECT_FALSE(read.next());

    // Named placeholders, one of them used twice.
    QSqlQuery named(m_db);
    ASSERT_TRUE(named.prepare(QStringLiteral("SELECT count(*) FROM t WHERE n = :n OR n = :m OR s = :s")));
    // Bound in another order than they appear in the statement, so a match by position instead of
    // by name would give a wrong count.
    named.bindValue(QStringLiteral(":m"), -3);
    named.bindValue(QStringLiteral(":n"), big);
    named.bindValue(QStringLiteral(":s"), text);
    ASSERT_TRUE(named.exec()) << named.lastError().text().toStdString();
    ASSERT_TRUE(named.next());
    // The first row matches by both n and s but counts once, and the row with -3 matches by :m,
    // which makes 2.
    EXPECT_EQ(named.value(0).toInt(), 2);
    EXPECT_EQ(Scalar(m_db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 3);
}

TEST_F(SqlCipherQueryTest, InsertIdsRowCountsAndRecords)
{
    QSqlQuery insert(m_db);
    ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO t(id, n) VALUES(?, ?)")));
    insert.addBindValue(41);
    insert.addBindValue(1);
    ASSERT_TRUE(insert.exec());
    EXPECT_EQ(insert.lastInsertId().toLongLong(), 41);
    EXPECT_EQ(insert.numRowsAffected(), 1);
    // A NULL for the integer primary key lets SQLite choose the id: one above the largest, so 42
    // after 41.
    insert.addBindValue(QVariant());
    insert.addBindValue(2);
    ASSERT_TRUE(insert.exec());
    EXPECT_EQ(insert.lastInsertId().toLongLong(), 42);

    QSqlQuery update(m_db);
    ASSERT_TRUE(update.exec(QStringLiteral("UPDATE t SET s = 'x'")));
    EXPECT_EQ(update.numRowsAffected(), 2);
    EXPECT_FALSE(update.isSelect());

    QSqlQuery select(m_db);
    ASSERT_TRUE(select.exec(QStringLiteral("SELECT t.id, n AS count, s FROM t")));
    const QSqlRecord columns = select.record();
    ASSERT_EQ(columns.count(), 3);
    // The table prefix is dropped from the name, while the alias in the next column replaces n.
    EXPECT_EQ(columns.fieldName(0), QStringLiteral("id"));
    EXPECT_EQ(columns.fieldName(1), QStringLiteral("count"));
    EXPECT_EQ(columns.indexOf(QStringLiteral("s")), 2);

    EXPECT_TRUE(m_db.tables().contains(QStringLiteral("t")));
    const QSqlRecord table = m_db.record(QStringLiteral("t"));
    EXPECT_EQ(table.count(), 5);
    // Comes from the column's NOT NULL in the fixture's CREATE TABLE.
    EXPECT_EQ(table.field(QStringLiteral("n")).requiredStatus(), QSqlField::Required);
    EXPECT_EQ(table.field(QStringLiteral("b")).type(), QVariant::ByteArray);
    EXPECT_EQ(m_db.primaryIndex(QStringLiteral("t")).fieldName(0), QStringLiteral("id"));
}

TEST_F(SqlCipherQueryTest, FailuresAreStatementErrorsWithTheEngineCode)
{
    // Occupies n = 1, which the constraint case below then tries to insert again.
    Exec(m_db, QStringLiteral("INSERT INTO t(n) VALUES(1)"));
    const struct {
        const char* name;
        QString sql;
        QVariantList values;
        int code;
    } cases[] = {
        {"no such column", QStringLiteral("SELECT missing FROM t"), {}, SQLITE_ERROR},
        {"two statements", QStringLiteral("SELECT 1; DELETE FROM t"), {}, SQLITE_MISUSE},
        {"too few values", QStringLiteral("SELECT ? + ?"), {1}, SQLITE_RANGE},
        {"too many values", QStringLiteral("SELECT ?"), {1, 2}, SQLITE_RANGE},
        {"constraint", QStringLiteral("INSERT INTO t(n) VALUES(?)"), {1}, SQLITE_CONSTRAINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSqlQuery query(m_db);
        const bool prepared = query.prepare(c.sql);
        for (const QVariant& value : c.values)
            query.addBindValue(value);
        // Some cases fail in prepare() and others only in exec(). The && accepts either, and skips
        // exec() when the prepare has already failed.
        EXPECT_FALSE(prepared && query.exec());
        // exec() after a failed prepare still reports the prepare's error.
        if (!prepared) {
            EXPECT_FALSE(query.exec());
        }
        EXPECT_EQ(query.lastError().type(), QSqlError::StatementError);
        EXPECT_EQ(query.lastError().nativeErrorCode(), QString::number(c.code)) << query.lastError().text().toStdString();
    }
    // Still the one row: the DELETE behind the semicolon did not run and the duplicate was not
    // stored.
    EXPECT_EQ(Scalar(m_db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);

    QSqlQuery direct(m_db);
    EXPECT_FALSE(direct.exec(QStringLiteral("SELECT missing FROM t")));
    EXPECT_EQ(direct.lastError().type(), QSqlError::StatementError);
    EXPECT_TRUE(direct.lastError().text().contains(QStringLiteral("no such column")));
}

TEST_F(SqlCipherQueryTest, RowsCanBeWalkedBothWaysUnlessForwardOnly)
{
    // One transaction around the inserts spares a commit to disk for each row.
    m_db.transaction();
    QSqlQuery insert(m_db);
    insert.prepare(QStringLiteral("INSERT INTO t(n) VALUES(?)"));
    for (int n = 0; n < 5; ++n) {
        insert.addBindValue(n);
        ASSERT_TRUE(insert.exec());
    }
    ASSERT_TRUE(m_db.commit());

    QSqlQuery walk(m_db);
    ASSERT_TRUE(walk.exec(QStringLiteral("SELECT n FROM t ORDER BY n")));
    // Jumping to the end first means that the later steps go back to rows already passed, which a
    // plain forward read could not do.
    ASSERT_TRUE(walk.last());
    EXPECT_EQ(walk.value(0).toInt(), 4);
    ASSERT_TRUE(walk.seek(2));
    EXPECT_EQ(walk.value(0).toInt(), 2);
    ASSERT_TRUE(walk.previous());
    EXPECT_EQ(walk.value(0).toInt(), 1);
    ASSERT_TRUE(walk.first());
    EXPECT_EQ(walk.value(0).toInt(), 0);
    // Five rows have positions 0 to 4, so 5 lies just past the end.
    EXPECT_FALSE(walk.seek(5));

    QSqlQuery forward(m_db);
    forward.setForwardOnly(true);
    ASSERT_TRUE(forward.exec(QStringLiteral("SELECT n FROM t ORDER BY n")));
    QList<int> seen;
    while (forward.next())
        seen << forward.value(0).toInt();
    EXPECT_EQ(seen, QList<int>({0, 1, 2, 3, 4}));
    EXPECT_TRUE(forward.lastError().type() == QSqlError::NoError);

    // A query that outlives its connection's close fails cleanly, and works again after a reopen.
    QSqlQuery open(m_db);
    ASSERT_TRUE(open.exec(QStringLiteral("SELECT n FROM t ORDER BY n")));
    ASSERT_TRUE(open.next());
    m_db.close();
    EXPECT_FALSE(open.exec());
    // The handle keeps its path, password and options across close(), so open() needs nothing set
    // again.
    ASSERT_TRUE(m_db.open());
    ASSERT_TRUE(open.exec(QStringLiteral("SELECT count(*) FROM t")));
    ASSERT_TRUE(open.next());
    EXPECT_EQ(open.value(0).toInt(), 5);
}

TEST_F(SqlCipherQueryTest, RegexpMatchesAnywhereAndRejectsBadPatterns)
{
    // Each row is text, pattern and result. The cases show that a match may start anywhere unless
    // anchored, that case counts unless (?i) is given, and that NULL on either side gives NULL and
    // not 0.
    const struct {
        QVariant text;
        QVariant pattern;
        QVariant expected;  // invalid: NULL
    } cases[] = {
        {QStringLiteral("alice@example.com"), QStringLiteral("^[a-z]+@"), 1},
        {QStringLiteral("Alice"), QStringLiteral("^alice$"), 0},
        {QStringLiteral("Alice"), QStringLiteral("(?i)^alice$"), 1},
        {QStringLiteral("张三 zhangsan"), QStringLiteral("\\p{Han}+"), 1},
        {QStringLiteral("a.b"), QStringLiteral("x|\\."), 1},
        {QVariant(QVariant::String), QStringLiteral("a"), QVariant()},
        {QStringLiteral("a"), QVariant(QVariant::String), QVariant()},
    };
    // A single prepared statement serves all the cases, so a pattern kept from an earlier run
    // would give wrong results in a later one.
    QSqlQuery query(m_db);
    ASSERT_TRUE(query.prepare(QStringLiteral("SELECT ? REGEXP ?")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.toString().toStdString());
        query.addBindValue(c.text);
        query.addBindValue(c.pattern);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.isNull(0), !c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(query.value(0).toInt(), c.expected.toInt());
        }
    }

    // A pattern that does not compile must fail the statement, since a result of 0 would look like
    // an ordinary mismatch.
    query.addBindValue(QStringLiteral("a"));
    query.addBindValue(QStringLiteral("(unclosed"));
    EXPECT_FALSE(query.exec());
    EXPECT_EQ(query.lastError().type(), QSqlError::StatementError);
    EXPECT_TRUE(query.lastError().text().contains(QStringLiteral("invalid regular expression")));

    // Without the option there is no REGEXP.
    QSqlDatabase bare = Open(Path("bare.db"), kKey);
    QSqlQuery none(bare);
    EXPECT_FALSE(none.exec(QStringLiteral("SELECT 'a' REGEXP 'a'")));
}

TEST_F(SqlCipherQueryTest, CommitKeepsRollbackDiscards)
{
    ASSERT_TRUE(m_db.transaction());
    Exec(m_db, QStringLiteral("INSERT INTO t(n) VALUES(1)"));
    ASSERT_TRUE(m_db.commit());
    ASSERT_TRUE(m_db.transaction());
    Exec(m_db, QStringLiteral("INSERT INTO t(n) VALUES(2)"));
    ASSERT_TRUE(m_db.rollback());
    // The rollback has already ended the transaction, so there is nothing left to commit and the
    // engine refuses.
    EXPECT_FALSE(m_db.commit());
    EXPECT_EQ(m_db.lastError().type(), QSqlError::TransactionError);

    m_db.close();
    QSqlDatabase reopened = Open(Path("query.db"), kKey, kStoreOptions);
    // Read through a new connection, so the answer comes from the file: 1 was committed, 2 was
    // rolled back.
    EXPECT_EQ(Scalar(reopened, QStringLiteral("SELECT group_concat(n) FROM t")).toString(), QStringLiteral("1"));
}

TEST_F(SqlCipherQueryTest, CommitThatCannotFinishReportsFailure)
{
    // With no waiting allowed, the blocked commit below returns at once.
    QSqlDatabase writer = Open(Path("query.db"), kKey, QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    ASSERT_TRUE(writer.transaction());
    Exec(writer, QStringLiteral("INSERT INTO t(n) VALUES(7)"));

    // A reader inside its own transaction keeps a shared lock the commit cannot get past.
    ASSERT_TRUE(m_db.transaction());
    // The count is 0 because the writer's row is not committed yet; running this read is also what
    // takes the shared lock.
    EXPECT_EQ(Scalar(m_db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(writer.lastError().type(), QSqlError::TransactionError);
    EXPECT_EQ(writer.lastError().nativeErrorCode(), QString::number(SQLITE_BUSY));
    EXPECT_EQ(Scalar(m_db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    ASSERT_TRUE(m_db.commit());

    // A commit refused as busy leaves the transaction open, so the same commit can be repeated
    // once the reader has finished, and the row is not lost.
    ASSERT_TRUE(writer.commit()) << writer.lastError().text().toStdString();
    EXPECT_EQ(Scalar(m_db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
}

TEST_F(SqlCipherQueryTest, ConnectionsOnSeveralThreadsAtOnce)
{
    auto work = [this](int index) {
        // The index gives each worker its own connection name and its own file, so the threads
        // share the driver and engine but no database lock.
        const QString name = QStringLiteral("worker%1").arg(index);
        // Stays -1 if the open fails, so that case cannot pass for a real count.
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(kDriverName, name);
            db.setDatabaseName(Path(name + QStringLiteral(".db")));
            db.setPassword(kKey);
            db.setConnectOptions(kStoreOptions);
            if (db.open()) {
                Exec(db, QStringLiteral("CREATE TABLE w(n INTEGER)"));
                db.transaction();
                QSqlQuery insert(db);
                insert.prepare(QStringLiteral("INSERT INTO w(n) VALUES(?)"));
                for (int n = 0; n < 200; ++n) {
                    insert.addBindValue(n);
                    insert.exec();
                }
                db.commit();
                // The numbers are matched as text, so '^1' picks those starting with the digit 1:
                // 1 + 10 + 100 = 111 of the 200 rows.
                count = Scalar(db, QStringLiteral("SELECT count(*) FROM w WHERE n REGEXP '^1'")).toInt();
            }
            db.close();
        }
        // Runs after the block has destroyed the connection handle and the query, and on the
        // thread that created the connection.
        QSqlDatabase::removeDatabase(name);
        return count;
    };
    // Both workers are started before either result is fetched, so their connections can overlap
    // in time.
    auto first = std::async(std::launch::async, work, 1);
    auto second = std::async(std::launch::async, work, 2);
    // 1, 10-19, 100-199
    EXPECT_EQ(first.get(), 111);
    EXPECT_EQ(second.get(), 111);
}

} // namespace
} // namespace velmo::sqlcipher::test
