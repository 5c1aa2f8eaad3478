// Saving history through the session store against the floor: 100,000 messages in batches of
// 100, once through CSessionStoreProxy::SaveHistoryMsgInfoList and once as the same inserts in
// raw SQL on the same "SQLITECIPHER" driver and the same tables, in one run; the ratio of the two
// is printed at the end.

#include "ratio_reporter.h"

#include "client_utils/app_context.h"
#include "data/store/session_store_proxy.h"
#include "sqlcipher_loader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Has to stay a multiple of kBatchSize, because Batches sizes its outer vector by the whole
// quotient, here 1,000. With 100,050 messages the quotient would still be 1,000, and message
// 100,000 would index batch 1,000, one past the end.
constexpr int kMessages = 100000;
constexpr int kBatchSize = 100;
// Shared by the store and the raw connection, which opens a file that the store has created with
// this key.
const QString kKey = QStringLiteral("bench_session_key");

class Folders final : public ClientUtils::IAppContext {
public:
    explicit Folders(QString root) : m_root(std::move(root)) {}
    QString GetDbDir() const override { return m_root + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_root + QStringLiteral("/image"); }

private:
    QString m_root;
};

// A fresh signed-in user's folder, removed when it goes.
class UserFolder final {
public:
    // The context has to be in place before a store is constructed, so both benchmarks declare the
    // folder first. The destructor body clears it before the member m_dir deletes the directory.
    UserFolder() { ClientUtils::SetAppContext(std::make_shared<Folders>(m_dir.path())); }
    ~UserFolder() { ClientUtils::SetAppContext(nullptr); }
    // Has to give the same path as Folders::GetDbDir.
    [[nodiscard]] QString DbDir() const { return m_dir.path() + QStringLiteral("/db"); }

private:
    QTemporaryDir m_dir;
};

// Text messages of a few sessions, as a history page fetched from the server brings them.
const std::vector<std::vector<CMsgInfo>>& Batches()
{
    // Built once, on the first call. Both benchmarks call this ahead of their loops, so generating
    // the messages is not timed.
    static const std::vector<std::vector<CMsgInfo>> batches = [] {
        std::vector<std::vector<CMsgInfo>> all(kMessages / kBatchSize);
        for (int i = 0; i < kMessages; ++i) {
            CMsgInfo msg;
            // The remainder is padded to twelve digits: message 25 belongs to the session ending
            // in 000000000005. A batch of 100 thus holds five messages for each of 20 sessions.
            msg.sessionId = QStringLiteral("{5a1c7e2e-0000-4000-8000-%1}").arg(i % 20, 12, 10, QLatin1Char('0'));
            // Ids run from 1000 to 100999 without repeats, so no message shares its id with
            // another.
            msg.msgId = 1000 + i;
            msg.sender = 42 + i % 7;
            msg.sendTime = 1700000000000 + i;
            msg.msgType = 0;
            msg.content = QStringLiteral("{\"text\":\"message body number %1 with some ordinary text in it\"}").arg(i);
            msg.searchStr = QStringLiteral("message body number %1 with some ordinary text in it").arg(i);
            msg.receipt = QStringLiteral("");
            all[i / kBatchSize].push_back(msg);
        }
        return all;
    }();
    return batches;
}

void BM_StoreSaveHistory(benchmark::State& state)
{
    const auto& batches = Batches();
    for (auto _ : state) {
        state.PauseTiming();
        UserFolder folder;
        // Each iteration opens a store in a new folder, so no rows from an earlier iteration are
        // present. Opening happens while the clock is stopped.
        auto proxy = std::make_unique<CSessionStoreProxy>(folder.DbDir(), kKey);
        state.ResumeTiming();
        for (const auto& batch : batches) {
            if (!proxy->SaveHistoryMsgInfoList(batch, true)) {
                state.SkipWithError("saving through the store failed");
                break;
            }
        }
        state.PauseTiming();
        // The store goes while its folder still exists, and its closing is not timed.
        proxy.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_RawSaveHistory(benchmark::State& state)
{
    const auto& batches = Batches();
    const QString name = QStringLiteral("bench_raw");
    for (auto _ : state) {
        state.PauseTiming();
        UserFolder folder;
        // The store makes the tables; then it goes and the raw connection works on its file.
        { const CSessionStoreProxy schema(folder.DbDir(), kKey); }
        {
            // The inner block ends the lives of the query and the connection handle before
            // removeDatabase, which Qt requires to be called with neither in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(velmo::sqlcipher::kDriverName, name);
            db.setDatabaseName(folder.DbDir() + QStringLiteral("/session.db"));
            db.setPassword(kKey);
            db.setConnectOptions(QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; QSQLITE_ENABLE_REGEXP"));
            if (!db.open()) {
                state.SkipWithError("the raw connection does not open");
                break;
            }
            QSqlQuery insert(db);
            // Prepared once, before timing starts, and reused for all rows. The values are bound
            // by position, so the addBindValue calls below must keep this column order: content
            // and searchStr come before msgType.
            insert.prepare(QStringLiteral("INSERT OR REPLACE INTO t_history_msg('sessionId','msgId','sender','sendTime',"
                                          "'content', 'searchStr', 'msgType', 'isDelete','receipt') VALUES(?,?,?,?,?,?,?,?,?)"));
            state.ResumeTiming();
            for (const auto& batch : batches) {
                // One transaction for each batch gives 1,000 commits per iteration, and these
                // count in the measured time.
                db.transaction();
                for (const CMsgInfo& msg : batch) {
                    insert.addBindValue(msg.sessionId);
                    insert.addBindValue(msg.msgId);
                    insert.addBindValue(msg.sender);
                    insert.addBindValue(msg.sendTime);
                    insert.addBindValue(msg.content);
                    insert.addBindValue(msg.searchStr);
                    insert.addBindValue(msg.msgType);
                    insert.addBindValue(msg.isDelete);
                    insert.addBindValue(msg.receipt);
                    if (!insert.exec()) {
                        state.SkipWithError("a raw insert failed");
                    }
                }
                if (!db.commit()) {
                    state.SkipWithError("a raw commit failed");
                }
            }
            state.PauseTiming();
            insert.finish();
            db.close();
        }
        // The next iteration adds a connection under the same name, so this one has to be removed
        // first.
        QSqlDatabase::removeDatabase(name);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// The store works on its own thread: wall-clock time is the fair measure.
BENCHMARK(BM_RawSaveHistory)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
// The fixed count and the real-time setting become part of the reported name, which main spells
// out to find the results.
BENCHMARK(BM_StoreSaveHistory)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_StoreSaveHistory/iterations:3/real_time", "BM_RawSaveHistory/iterations:3/real_time", 0);
    });
}
