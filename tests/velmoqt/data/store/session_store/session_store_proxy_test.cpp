/*
 * Checks how the proxy carries calls to the store's thread and how long the store's database
 * connection lives. Callers on other threads are moved to the store thread, while a caller already
 * on it must run directly. The connection tests watch Qt's process-wide list of connection names:
 * a store's entry must be there while it is open and gone after Close, without touching another
 * store's. The last test covers building a store directly on the main thread.
 */
#include "session_store_fixture.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

TEST_F(SessionStoreTest, ProxyServesConcurrentCallersOnTheStoreThread)
{
    Open();
    constexpr int kThreads = 4;
    constexpr int kCallsPerThread = 50;
    const std::thread::id storeThread = SessionStoreTestPeer::Store(Proxy())->ThreadId();
    std::atomic<int> offThread{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it; the other captures outlive the
        // threads, which are joined below. Each thread writes to its own session, so the version
        // it reads back must be the one it just set.
        callers.emplace_back([&, t] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                const QString sessionId = QStringLiteral("s%1").arg(t);
                if (!Proxy().SaveHistoryMsgInfoList({Message(sessionId, i + 1)}, false)
                    || !Proxy().SetAnnouncement(sessionId, QString::number(i), i)) {
                    ++failures;
                }
                QString text;
                // No thread ever writes -1, so a read that leaves the version untouched counts as
                // a failure.
                qint64 version = -1;
                if (!Proxy().GetAnnouncement(sessionId, text, version) || version != i) {
                    ++failures;
                }
                SessionStoreTestPeer::Invoke(Proxy(), [&](CSessionStore&) {
                    if (std::this_thread::get_id() != storeThread) {
                        ++offThread;
                    }
                });
            }
        });
    }
    // All threads must be done before the counters and the table are checked: 4 threads with 50
    // messages each leave 200 rows in 4 sessions.
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(offThread.load(), 0);
    EXPECT_NE(storeThread, std::this_thread::get_id());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_history_msg")).toInt(), kThreads * kCallsPerThread);
    EXPECT_EQ(Query(QStringLiteral("SELECT count(DISTINCT sessionId) FROM t_history_msg")), (std::vector<Row>{{kThreads}}));
}

TEST_F(SessionStoreTest, ProxyCalledFromTheStoreThreadRunsAtOnce)
{
    Open();
    CSessionStoreProxy& proxy = Proxy();
    // The job already occupies the store's thread. If the proxy queued the inner calls and waited
    // for them, that thread would wait for itself.
    std::future<bool> nested = GetNamedThreadPool(CSessionStoreProxy::kQueueName)->enqueue([&proxy] {
        QString text;
        qint64 version = 0;
        return proxy.SetAnnouncement(QStringLiteral("s1"), QStringLiteral("inner"), 3)
            && proxy.GetAnnouncement(QStringLiteral("s1"), text, version) && text == QStringLiteral("inner");
    });
    // A deadlock would leave the future unready for good.
    ASSERT_EQ(nested.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    // Reached only when the future is ready, so get() cannot block.
    EXPECT_TRUE(nested.get());
}

// The names of the session stores' connections registered now.
QStringList SessionConnections()
{
    // The list covers the whole process; the anchored prefix leaves out other connections, such as
    // the one named "handmade" in MakeFile.
    return QSqlDatabase::connectionNames().filter(QRegularExpression(QStringLiteral("^session_")));
}

TEST_F(SessionStoreTest, ProxyReleasesTheConnectionWhenItGoes)
{
    Open();
    EXPECT_EQ(SessionStoreTestPeer::Invoke(Proxy(), [](CSessionStore&) { return SessionConnections().size(); }), 1);
    Close();
    EXPECT_TRUE(SessionConnections().isEmpty());
    // The same file opens again with its rows.
    Open();
    ASSERT_TRUE(Proxy().SaveHistoryMsgInfoList({Message(QStringLiteral("s1"), 1)}, false));
    // Closes the store and opens the file again, so the count comes from what was written to disk.
    Open();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_history_msg")).toInt(), 1);
}

// A new sign-in in the same process opens its store while the old one is still held; the old one
// going later leaves the new one's database open.
TEST_F(SessionStoreTest, AnOldStoreGoingLaterLeavesTheNewOnesDatabaseOpen)
{
    Open();
    // Declared before the newer store, so it is destroyed after it and the folder outlasts the
    // open database.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    auto newer = std::make_unique<CSessionStoreProxy>(other.path() + QStringLiteral("/db"), kPassword);
    ASSERT_TRUE(newer->IsOpen());
    // If both stores used one connection name, closing the older one would take away the newer
    // one's database as well.
    Close();
    EXPECT_TRUE(newer->IsOpen());
    EXPECT_TRUE(newer->SaveHistoryMsgInfoList({Message(QStringLiteral("s1"), 1)}, false));
    std::vector<CMsgInfo> read;
    std::vector<qint64> missing;
    // Writing and reading back a row shows that the connection still works, which IsOpen alone
    // would not.
    EXPECT_TRUE(newer->GetHistoryMsgInfoListA(QStringLiteral("s1"), 1, 1, read, missing));
    EXPECT_EQ(read.size(), 1u);
    newer.reset();
    EXPECT_TRUE(SessionConnections().isEmpty());
}

TEST_F(SessionStoreTest, StoreRefusesTheMainThread)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The statement runs in a child process, which must exit with code 1 and print this text to
    // stderr. The "threadsafe" style starts the test program afresh for it, so threads left by
    // earlier tests do not interfere.
    EXPECT_EXIT({ CSessionStore store(DbDir(), kPassword); }, ::testing::ExitedWithCode(1),
                "This operation must not be performed on the main thread.");
}
