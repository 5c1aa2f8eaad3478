// The first keyword search within one session on a freshly opened session.db (the page cache
// empty, the heap's free memory handed back to the system, the key already derived), at n and 2n
// messages in that session, against the same statement on freshly opened raw connections,
// encrypted and plain ("QSQLITE" copy), with the same page cache size. Targets: the store within 2x
// of the plain copy, and time at 2n within 2.5x of time at n; the raw encrypted figure shows what
// decrypting the pages costs by itself.

#include "ratio_reporter.h"
#include "store_bench_support.h"

#include "client_utils/app_context.h"
#include "data/store/session_store_proxy.h"
#include "sqlcipher_loader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kSmall = 50000;
constexpr int kOtherSessions = 200;
const QString kKey = QStringLiteral("bench_session_search_cold_key");
const QString kSession = QStringLiteral("{5e5510a0-0000-4000-8000-000000000000}");

using store_bench::Folders;
using store_bench::kSearchSql;

QSqlDatabase Open(const QString& driver, const QString& path, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    db.setDatabaseName(path);
    if (driver == velmo::sqlcipher::kDriverName) {
        db.setPassword(kKey);
        db.setConnectOptions(QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher"));
    }
    db.open();
    return db;
}

// n messages of the searched session among as many of other sessions, one in a hundred with the
// keyword; the same rows into both files.
QString Fill(QSqlDatabase& db, int n)
{
    QSqlQuery insert(db);
    insert.prepare(store_bench::kInsertMessageSql);
    db.transaction();
    for (int i = 0; i < 2 * n; ++i) {
        const bool own = i % 2 == 0;
        const int id = i / 2 + 1;
        const QString text = QStringLiteral("message %1 of the quarterly plan%2")
                                 .arg(id)
                                 .arg(id % 100 == 7 ? QStringLiteral(", budget review") : QString());
        const QString session = own ? kSession
                                    : QStringLiteral("{5e5510a0-0000-4000-8000-%1}")
                                          .arg(1 + id % kOtherSessions, 12, 10, QLatin1Char('0'));
        if (!store_bench::InsertMessage(insert, session, id, i, text)) {
            return insert.lastError().text();
        }
    }
    return db.commit() ? QString() : db.lastError().text();
}

// A first search after sign-in fills memory the process has not touched yet. Without this, the
// store's thread would reuse what its earlier iterations freed while the raw connections' heap
// gave it back, and the floor alone would pay the page faults: both start from a returned heap.
void ReturnFreeHeap()
{
    ::malloc_trim(0);
}

struct Files {
    QTemporaryDir dir;
    QString error;
    QString DbDir() const { return dir.path() + QStringLiteral("/db"); }
    QString Plain() const { return dir.path() + QStringLiteral("/plain.db"); }
};

std::map<int, std::unique_ptr<Files>> g_files;

Files& FilesFor(int n)
{
    auto& files = g_files[n];
    if (files) {
        return *files;
    }
    files = std::make_unique<Files>();
    ClientUtils::SetAppContext(std::make_shared<Folders>(files->dir.path()));
    { const CSessionStoreProxy schema(files->DbDir(), kKey); }
    {
        QSqlDatabase cipher = Open(velmo::sqlcipher::kDriverName, files->DbDir() + QStringLiteral("/session.db"),
                                   QStringLiteral("fill-cipher"));
        QSqlDatabase plain = Open(QStringLiteral("QSQLITE"), files->Plain(), QStringLiteral("fill-plain"));
        QSqlQuery schema(cipher);
        schema.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"));
        while (schema.next()) {
            QSqlQuery(plain).exec(schema.value(0).toString());
        }
        schema.finish();
        files->error = Fill(cipher, n);
        if (files->error.isEmpty()) {
            files->error = Fill(plain, n);
        }
        cipher.close();
        plain.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill-cipher"));
    QSqlDatabase::removeDatabase(QStringLiteral("fill-plain"));
    return *files;
}

void BM_StoreFirstSearch(benchmark::State& state)
{
    Files& files = FilesFor(int(state.range(0)));
    if (!files.error.isEmpty()) {
        state.SkipWithError(files.error.toUtf8().constData());
        return;
    }
    ClientUtils::SetAppContext(std::make_shared<Folders>(files.dir.path()));
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<CSessionStoreProxy>(files.DbDir(), kKey);
        std::vector<CMsgInfo> warmUp;
        // Derives the key and reads the schema: what opening costs, not the search.
        store->GetHistoryMsgInfoListByKeyWord(QStringLiteral("{none}"), {QStringLiteral("x")}, warmUp);
        ReturnFreeHeap();
        state.ResumeTiming();
        std::vector<CMsgInfo> msgs;
        store->GetHistoryMsgInfoListByKeyWord(kSession, {QStringLiteral("budget")}, msgs);
        found = msgs.size();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(found);
}

// The statement alone on a freshly opened raw connection, plain or encrypted.
void RawFirstSearch(benchmark::State& state, bool cipher)
{
    Files& files = FilesFor(int(state.range(0)));
    const QString driver = cipher ? velmo::sqlcipher::kDriverName : QStringLiteral("QSQLITE");
    const QString path = cipher ? files.DbDir() + QStringLiteral("/session.db") : files.Plain();
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QSqlDatabase db = Open(driver, path, QStringLiteral("cold-raw"));
            QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -32768"));
            QSqlQuery(db).exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            ReturnFreeHeap();
            state.ResumeTiming();
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(kSearchSql);
            query.addBindValue(kSession);
            query.addBindValue(QStringLiteral("%budget%"));
            query.exec();
            rows = 0;
            while (query.next()) {
                for (int c = 0; c < 20; ++c) {
                    benchmark::DoNotOptimize(query.value(c));
                }
                ++rows;
            }
            state.PauseTiming();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cold-raw"));
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

void BM_PlainFirstSearch(benchmark::State& state) { RawFirstSearch(state, false); }
void BM_CipherFirstSearch(benchmark::State& state) { RawFirstSearch(state, true); }

BENCHMARK(BM_StoreFirstSearch)->Arg(kSmall)->Arg(2 * kSmall)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CipherFirstSearch)->Arg(kSmall)->Arg(2 * kSmall)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFirstSearch)->Arg(kSmall)->Arg(2 * kSmall)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        const std::string suffix = "/iterations:2/real_time";
        for (const int n : {kSmall, 2 * kSmall}) {
            const std::string size = "/" + std::to_string(n);
            reporter.PrintRatio("BM_StoreFirstSearch" + size + suffix, "BM_PlainFirstSearch" + size + suffix, 2.0);
            reporter.PrintRatio("BM_CipherFirstSearch" + size + suffix, "BM_PlainFirstSearch" + size + suffix, 0);
        }
        reporter.PrintRatio("BM_StoreFirstSearch/" + std::to_string(2 * kSmall) + suffix,
                            "BM_StoreFirstSearch/" + std::to_string(kSmall) + suffix, 2.5);
    }, kInterleavedRepetitions);
}
