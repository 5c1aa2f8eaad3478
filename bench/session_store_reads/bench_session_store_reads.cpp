// History reads of the session store on a generated session.db of 1,000 sessions and 1,000,000
// messages, one session holding 100,000 of them: the latest page of 20, a page in the middle of
// that history, and a keyword search within it. Each read runs three ways in one run: through
// CSessionStoreProxy (encrypted file, rows decoded and completed), as the same statements on a
// raw "SQLITECIPHER" connection to that file, and as the same statements on a plain "QSQLITE"
// copy of the data (both connections with the store's 32 MiB page cache, and the plain copy with
// the store's indexes). Printed at the end: the cost of encryption (cipher / plain, target at most
// 2x; the two timed side by side, TimePaired), the store against the plain statements, and the
// store's time per page (target under 5 ms).

#include "ratio_reporter.h"
#include "store_bench_support.h"

#include "client_utils/app_context.h"
#include "data/store/session_store_proxy.h"
#include "sqlcipher_loader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kSessions = 1000;
constexpr int kMessages = 1000000;
constexpr int kLongHistory = 100000; // every tenth message belongs to the long session
constexpr int kBatch = 10000;
constexpr double kPageSize = 20;
const QString kKey = QStringLiteral("bench_session_reads_key");
const QString kLong = QStringLiteral("{0b5c1d2e-0000-4000-8000-000000000000}");
const QString kKeyword = QStringLiteral("budget");
// The benchmark of a read's statements on the encrypted file timed beside the plain copy's.
const std::string kCipherBesidePlain = "/SQLITECIPHER_beside_QSQLITE";

const QString kPageSql = QStringLiteral(
    "SELECT * FROM t_history_msg WHERE sessionId = ?  AND msgId <= ? AND isDelete = 0 ORDER BY msgId DESC Limit ?");
const QString kDeletedSql = QStringLiteral(
    "SELECT msgId FROM t_history_msg WHERE sessionId = ?  AND msgId >= ? AND msgId <= ? AND isDelete = 1 ORDER BY msgId");

using store_bench::Folders;
using store_bench::kSearchSql;

QString SessionId(int i)
{
    return i == 0 ? kLong : QStringLiteral("{0b5c1d2e-0000-4000-8000-%1}").arg(i, 12, 10, QLatin1Char('0'));
}

// A raw connection made on the main thread, where the raw benchmarks run.
class Connection final {
public:
    Connection(const QString& driver, const QString& path, const QString& name) : m_name(name)
    {
        m_db = QSqlDatabase::addDatabase(driver, name);
        m_db.setDatabaseName(path);
        if (driver == velmo::sqlcipher::kDriverName) {
            m_db.setPassword(kKey);
            m_db.setConnectOptions(QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; QSQLITE_ENABLE_REGEXP"));
        }
        if (!m_db.open()) {
            m_error = m_db.lastError().text();
            return;
        }
        // The store's own page cache, on both files: the ratio is the cost of encryption alone.
        Run(QStringLiteral("PRAGMA cache_size = -32768"));
    }
    ~Connection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    [[nodiscard]] const QString& Error() const { return m_error; }
    [[nodiscard]] QSqlDatabase& Db() { return m_db; }

    bool Run(const QString& sql)
    {
        QSqlQuery query(m_db);
        if (query.exec(sql)) {
            return true;
        }
        m_error = sql + QStringLiteral(": ") + query.lastError().text();
        return false;
    }

    // The generated sessions and messages, in batches of one transaction each.
    bool Fill()
    {
        QSqlQuery session(m_db);
        session.prepare(QStringLiteral("INSERT INTO t_session(sessionId, type, groupType, isGroup, activeTime, version, "
                                       "title, initiator, firstMsgId, maxMsgId, lastReadMsgId, sessionRight, visibility) "
                                       "VALUES(?,1,0,1,?,1,?,1000,1,?,0,0,0)"));
        QSqlQuery insert(m_db);
        insert.prepare(store_bench::kInsertMessageSql);
        m_db.transaction();
        const int perOther = (kMessages - kLongHistory) / (kSessions - 1) + 1;
        for (int i = 0; i < kSessions; ++i) {
            session.addBindValue(SessionId(i));
            session.addBindValue(qint64(1700000000000) + i);
            session.addBindValue(QStringLiteral("session %1").arg(i));
            session.addBindValue(i == 0 ? kLongHistory : perOther);
            if (!session.exec()) {
                m_error = session.lastError().text();
                return false;
            }
        }
        std::vector<int> nextId(kSessions, 1);
        for (int i = 0; i < kMessages; ++i) {
            const int s = i % 10 == 0 ? 0 : 1 + (i - i / 10 - 1) % (kSessions - 1);
            const int id = nextId[s]++;
            // One message in a hundred holds the keyword, one in fifty a line break (an escape in
            // its JSON text).
            const QString text = QStringLiteral("message %1 of the quarterly plan%2%3")
                                     .arg(id)
                                     .arg(id % 100 == 7 ? QStringLiteral(", budget review") : QString())
                                     .arg(id % 50 == 3 ? QStringLiteral("\\nsecond line") : QString());
            if (!store_bench::InsertMessage(insert, SessionId(s), id, i, text)) {
                m_error = insert.lastError().text();
                return false;
            }
            if ((i + 1) % kBatch == 0 && (!m_db.commit() || !m_db.transaction())) {
                m_error = m_db.lastError().text();
                return false;
            }
        }
        return m_db.commit();
    }

private:
    QString m_name;
    QSqlDatabase m_db;
    QString m_error;
};

// The encrypted session.db with its store, and the plain copy of the same data.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<Connection> cipher;
    std::unique_ptr<Connection> plain;
    std::unique_ptr<CSessionStoreProxy> store;
    QString error;

    QString DbDir() const { return dir.path() + QStringLiteral("/db"); }
};

Data* g_data = nullptr;

bool Generate(Data& data)
{
    ClientUtils::SetAppContext(std::make_shared<Folders>(data.dir.path()));
    // The store makes the tables; the generated rows go in through a raw connection.
    { const CSessionStoreProxy schema(data.DbDir(), kKey); }
    data.cipher = std::make_unique<Connection>(velmo::sqlcipher::kDriverName,
                                               data.DbDir() + QStringLiteral("/session.db"), QStringLiteral("cipher"));
    data.plain = std::make_unique<Connection>(QStringLiteral("QSQLITE"), data.dir.path() + QStringLiteral("/plain.db"),
                                              QStringLiteral("plain"));
    for (Connection* connection : {data.cipher.get(), data.plain.get()}) {
        if (!connection->Error().isEmpty()) {
            data.error = connection->Error();
            return false;
        }
    }
    // The plain copy gets the same tables and indexes as the store made.
    QSqlQuery schema(data.cipher->Db());
    if (!schema.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"))) {
        data.error = schema.lastError().text();
        return false;
    }
    while (schema.next()) {
        if (!data.plain->Run(schema.value(0).toString())) {
            data.error = data.plain->Error();
            return false;
        }
    }
    schema.finish();
    for (Connection* connection : {data.cipher.get(), data.plain.get()}) {
        if (!connection->Fill()) {
            data.error = connection->Error();
            return false;
        }
    }
    data.store = std::make_unique<CSessionStoreProxy>(data.DbDir(), kKey);
    return true;
}

// Whether the generated data failed; the benchmark then reports why and runs nothing.
bool SkippedForData(benchmark::State& state)
{
    if (g_data->error.isEmpty()) {
        return false;
    }
    state.SkipWithError(g_data->error.toUtf8().constData());
    return true;
}

void RunStore(benchmark::State& state, const std::function<size_t()>& read)
{
    if (SkippedForData(state)) {
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        rows = read();
    }
    state.counters["rows"] = double(rows);
}

// Runs the statements of a read and takes every column of every row, as the store does.
size_t RunStatements(QSqlDatabase& db, const std::vector<std::pair<QString, QVariantList>>& statements)
{
    size_t rows = 0;
    for (const auto& [sql, values] : statements) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(sql);
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        if (!query.exec()) {
            return 0;
        }
        const int columns = query.record().count();
        while (query.next()) {
            for (int c = 0; c < columns; ++c) {
                benchmark::DoNotOptimize(query.value(c));
            }
            ++rows;
        }
    }
    return rows;
}

// The statements on the plain copy: the floor the store's reads are shown against.
void RunPlain(benchmark::State& state, const std::vector<std::pair<QString, QVariantList>>& statements)
{
    if (SkippedForData(state)) {
        return;
    }
    QSqlDatabase& db = g_data->plain->Db();
    size_t rows = 0;
    for (auto _ : state) {
        rows = RunStatements(db, statements);
    }
    if (rows == 0) {
        state.SkipWithError("the statements read nothing");
    }
    state.counters["rows"] = double(rows);
}

std::vector<std::pair<QString, QVariantList>> PageStatements(double lastId)
{
    const double firstId = lastId - kPageSize + 1;
    return {{kPageSql, {kLong, lastId, qint64(kPageSize)}}, {kDeletedSql, {kLong, firstId, lastId}}};
}

size_t StorePage(double lastId)
{
    std::vector<CMsgInfo> msgs;
    std::vector<qint64> missing;
    g_data->store->GetHistoryMsgInfoListA(kLong, lastId - kPageSize + 1, lastId, msgs, missing);
    return msgs.size();
}

// The cost of encryption: the statements on the encrypted file and on the plain copy, side by side.
void RunCipherBesidePlain(benchmark::State& state, const std::vector<std::pair<QString, QVariantList>>& statements)
{
    if (SkippedForData(state)) {
        return;
    }
    size_t plainRows = 0;
    size_t cipherRows = 0;
    TimePaired(
        state, [&] { plainRows = RunStatements(g_data->plain->Db(), statements); },
        [&] { cipherRows = RunStatements(g_data->cipher->Db(), statements); });
    if (cipherRows == 0 || cipherRows != plainRows) {
        state.SkipWithError("the statements read nothing, or not the same rows from both files");
    }
    state.counters["rows"] = double(cipherRows);
}

void Register(const std::string& name, const std::function<size_t()>& store,
              const std::vector<std::pair<QString, QVariantList>>& statements)
{
    benchmark::RegisterBenchmark((name + "/store").c_str(), [store](benchmark::State& state) { RunStore(state, store); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + kCipherBesidePlain).c_str(),
                                 [statements](benchmark::State& state) { RunCipherBesidePlain(state, statements); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/QSQLITE").c_str(),
                                 [statements](benchmark::State& state) { RunPlain(state, statements); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// The file's pages out of the system's cache, so that a first read goes to the disk and decrypts.
void DropFileCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// The first chat open of a sign-in: the latest page read once on a file out of the system's
// cache, through a store opened afresh (its page cache empty) or, as its floor, as the same
// statements on a fresh raw connection to the encrypted file. The openings are not timed.
void BM_ColdLatestPage(benchmark::State& state, bool throughStore)
{
    if (SkippedForData(state)) {
        return;
    }
    const QString file = g_data->DbDir() + QStringLiteral("/session.db");
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Connection> raw;
        if (throughStore) {
            g_data->store.reset();
        }
        DropFileCache(file);
        if (throughStore) {
            g_data->store = std::make_unique<CSessionStoreProxy>(g_data->DbDir(), kKey);
        } else {
            raw = std::make_unique<Connection>(velmo::sqlcipher::kDriverName, file, QStringLiteral("cipher_cold"));
        }
        state.ResumeTiming();
        rows = throughStore ? StorePage(kLongHistory) : RunStatements(raw->Db(), PageStatements(kLongHistory));
        state.PauseTiming();
        raw.reset();
        state.ResumeTiming();
    }
    if (rows < size_t(kPageSize)) {
        state.SkipWithError("the cold read is not a full page");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();

    Data data;
    g_data = &data;
    std::printf("generating %d sessions and %d messages in an encrypted and a plain file...\n", kSessions, kMessages);
    std::fflush(stdout);
    if (!Generate(data) && data.error.isEmpty()) {
        data.error = QStringLiteral("generating the data failed");
    }

    const double middle = kLongHistory / 2.0;
    Register("latest_page_of_20", [] { return StorePage(kLongHistory); }, PageStatements(kLongHistory));
    Register("middle_page_of_20", [middle] { return StorePage(middle); }, PageStatements(middle));
    Register(
        "keyword_search_in_100k",
        [] {
            std::vector<CMsgInfo> msgs;
            g_data->store->GetHistoryMsgInfoListByKeyWord(kLong, {kKeyword}, msgs);
            return msgs.size();
        },
        {{kSearchSql, {kLong, QStringLiteral("%budget%")}}});
    for (const bool throughStore : {true, false}) {
        benchmark::RegisterBenchmark(throughStore ? "cold_latest_page_of_20/store" : "cold_latest_page_of_20/SQLITECIPHER",
                                     BM_ColdLatestPage, throughStore)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }

    const int result = RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        const char* const reads[] = {"latest_page_of_20", "middle_page_of_20", "keyword_search_in_100k"};
        const std::string realTime = "/real_time";
        for (const std::string read : reads) {
            reporter.PrintPaired(read + kCipherBesidePlain + realTime, read + "/SQLITECIPHER", read + "/QSQLITE", 2.0);
            reporter.PrintRatio(read + "/store" + realTime, read + "/QSQLITE" + realTime, 0);
        }
        // The cold first open beside the warm one: both against the raw statements under the same conditions.
        reporter.PrintRatio("cold_latest_page_of_20/store/iterations:5/real_time",
                            "cold_latest_page_of_20/SQLITECIPHER/iterations:5/real_time", 0);
        for (const std::string page : {"latest_page_of_20/store", "middle_page_of_20/store"}) {
            const double ms = reporter.NsPerIteration(page + realTime) / 1e6;
            if (ms >= 0) {
                std::printf("%s: %.3f ms per page (target < 5 ms)%s\n", page.c_str(), ms, ms < 5.0 ? "" : "  ABOVE TARGET");
                PrintResult(page + " per page", ms, 0, "ms", 5.0);
            }
        }
    }, kInterleavedRepetitions);
    data.store.reset();
    data.cipher.reset();
    data.plain.reset();
    ClientUtils::SetAppContext(nullptr);
    return result;
}
