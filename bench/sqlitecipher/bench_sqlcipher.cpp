// The cost of encryption: the same inserts and point reads through the "SQLITECIPHER" driver and
// through Qt's plain "QSQLITE" driver, in one run, with the two ratios printed at the end.

#include "sqlcipher_loader.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <map>
#include <string>

namespace {

// The ids run from 1 to this count, and the read stride of 7919 reaches each of them only while
// the count is no multiple of 7919.
constexpr int kRows = 10000;
const QString kKey = QStringLiteral("bench_database_key");

// One connection on a fresh file in a temporary folder, removed when it goes.
class Connection final {
public:
    // A failed open or table creation does not throw; it is kept in m_error, so callers check
    // Error() before using the connection.
    explicit Connection(const QString& driver)
        : m_name(QStringLiteral("bench_%1").arg(driver))
    {
        // The name comes from the driver, as in "bench_QSQLITE", so only one Connection per driver
        // may exist at a time: Qt replaces a connection added under a name already in use.
        m_db = QSqlDatabase::addDatabase(driver, m_name);
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("bench.db")));
        // Qt hands the password and options to the driver inside open(), so both must be set
        // before it.
        if (driver == velmo::sqlcipher::kDriverName) {
            m_db.setPassword(kKey);
            m_db.setConnectOptions(QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; QSQLITE_ENABLE_REGEXP"));
        }
        if (!m_db.open())
            m_error = m_db.lastError().text();
        else
            Run(QStringLiteral("CREATE TABLE msg(id INTEGER PRIMARY KEY, sessionId INTEGER NOT NULL, "
                               "sender INTEGER NOT NULL, body TEXT NOT NULL)"));
    }
    ~Connection()
    {
        m_db.close();
        // Dropping this handle first matters, since removeDatabase() warns about a connection
        // still in use while a QSqlDatabase or QSqlQuery refers to it.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    [[nodiscard]] const QString& Error() const { return m_error; }
    [[nodiscard]] QSqlDatabase& Db() { return m_db; }

    // Keeps the first error only, so a later failure does not hide the cause.
    void Run(const QString& sql)
    {
        QSqlQuery query(m_db);
        if (!query.exec(sql) && m_error.isEmpty())
            m_error = query.lastError().text();
    }

    // kRows rows in one transaction, through one prepared statement.
    bool InsertRows()
    {
        if (!m_db.transaction())
            return false;
        QSqlQuery insert(m_db);
        insert.prepare(QStringLiteral("INSERT INTO msg(id, sessionId, sender, body) VALUES(?, ?, ?, ?)"));
        // Values repeat in short cycles: row 51 gets sessionId 1000000000001 and sender 44, from
        // 51 % 50 = 1 and 51 % 7 = 2.
        for (int i = 1; i <= kRows; ++i) {
            // Values bind by position, in the order of the column list; after exec() the next
            // addBindValue() starts again at the first placeholder.
            insert.addBindValue(i);
            insert.addBindValue(qint64(1000000000000) + i % 50);
            insert.addBindValue(qint64(42) + i % 7);
            insert.addBindValue(QStringLiteral("message body number %1 with some ordinary text in it").arg(i));
            if (!insert.exec()) {
                m_error = insert.lastError().text();
                m_db.rollback();
                return false;
            }
        }
        return m_db.commit();
    }

private:
    // Declared first, so destroyed last: the folder is deleted after the destructor has closed the
    // database file in it.
    QTemporaryDir m_dir;
    QString m_name;
    QSqlDatabase m_db;
    QString m_error;
};

void SkipOnError(benchmark::State& state, const QString& error)
{
    state.SkipWithError(error.toUtf8().constData());
}

void InsertInOneTransaction(benchmark::State& state, const QString& driver)
{
    Connection connection(driver);
    if (!connection.Error().isEmpty())
        return SkipOnError(state, connection.Error());
    for (auto _ : state) {
        // Emptying the table stays off the clock, and is needed because each pass inserts the same
        // primary keys again.
        state.PauseTiming();
        connection.Run(QStringLiteral("DELETE FROM msg"));
        state.ResumeTiming();
        if (!connection.InsertRows())
            return SkipOnError(state, connection.Error());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void PointReadsByKey(benchmark::State& state, const QString& driver)
{
    Connection connection(driver);
    if (!connection.Error().isEmpty() || !connection.InsertRows())
        return SkipOnError(state, connection.Error());
    // Declared after the connection, so the query is destroyed before the connection is removed.
    QSqlQuery read(connection.Db());
    read.prepare(QStringLiteral("SELECT sessionId, sender, body FROM msg WHERE id = ?"));
    qint64 checksum = 0;
    for (auto _ : state) {
        // The first keys are 1, 7920 and 5839, the last from 2 * 7919 = 15838, % 10000, + 1. The
        // largest product, 9999 * 7919, still fits an int.
        for (int i = 0; i < kRows; ++i) {
            // A stride prime to kRows visits every key once, out of order.
            read.addBindValue((i * 7919) % kRows + 1);
            if (!read.exec() || !read.next())
                return SkipOnError(state, read.lastError().text());
            // Using the sender and the body length makes each pass fetch column values, and
            // DoNotOptimize below keeps the sum alive.
            checksum += read.value(1).toLongLong() + read.value(2).toString().size();
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Comes before the benchmarks run, as each Connection asks Qt for its driver by name.
    velmo::sqlcipher::RegisterPluginPath();

    const QString cipher = velmo::sqlcipher::kDriverName;
    const QString plain = QStringLiteral("QSQLITE");
    benchmark::RegisterBenchmark("insert_10k_one_transaction/QSQLITE", InsertInOneTransaction, plain)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("insert_10k_one_transaction/SQLITECIPHER", InsertInOneTransaction, cipher)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("point_read_10k_by_key/QSQLITE", PointReadsByKey, plain)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("point_read_10k_by_key/SQLITECIPHER", PointReadsByKey, cipher)
        ->Unit(benchmark::kMillisecond);

    // The ratios look results up by name, so these strings must match the registered ones.
    return RunWithRatios(argc, argv, [&](const RatioReporter& reporter) {
        reporter.PrintRatio("insert_10k_one_transaction/" + cipher.toStdString(),
                            "insert_10k_one_transaction/" + plain.toStdString(), 2.0);
        reporter.PrintRatio("point_read_10k_by_key/" + cipher.toStdString(), "point_read_10k_by_key/" + plain.toStdString(),
                            2.0);
    }, 5);
}

