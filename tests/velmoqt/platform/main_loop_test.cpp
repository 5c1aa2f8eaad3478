/*
 * Checks CMainLoop and the thread pools behind it: order, delay, replacement by key, clearing and
 * shutdown. Closures for the main thread run only while the test turns the event loop, so the
 * tests wait with QTest::qWaitFor instead of blocking. Results from worker threads come back
 * through atomics or under KeyedTask::s_mutex. Pools from the registry are shared by id, so the
 * tests that queue delayed work use ids of their own to keep out of each other's way.
 */
#include "core/log_queue_holder.h"
#include "core/task.h"
#include "platform/delayed_thread_pool.h"
#include "platform/main_loop.h"
#include "platform/main_thread_pool.h"
#include "platform/runable.h"
#include "platform/task_pool_registry.h"
#include "platform/thread_pool.h"
#include "zr_gen/log_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kWaitMs = 20000;

bool OnMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A keyed task that records its id when it runs and counts its destruction.
class KeyedTask final : public IRunable {
public:
    KeyedTask(QString key, int id, std::vector<int>& ran, std::atomic<int>& destroyed)
        : m_key(std::move(key)), m_id(id), m_ran(ran), m_destroyed(destroyed)
    {
    }
    // Counts tasks that never ran as well, which is how the tests see that a replaced or cleared
    // task was deleted.
    ~KeyedTask() override { ++m_destroyed; }
    void Run(int32_t, IThreadPool*) override
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        m_ran.push_back(m_id);
    }
    QString GetTaskKey() const override { return m_key; }

    // One mutex for all tasks of this class. A test that reads the list while a worker might still
    // add to it must hold this mutex.
    static std::mutex s_mutex;

private:
    QString m_key;
    int m_id;
    // The list and the counter belong to the test and must outlive the task, because the
    // destructor still uses the counter.
    std::vector<int>& m_ran;
    std::atomic<int>& m_destroyed;
};
std::mutex KeyedTask::s_mutex;

// Stands in for the real log queue and writes nothing; it only counts the calls of Stop.
class RecordingStop final : public zr_gen::LogQueue {
public:
    void Log(int32_t, const std::string&) override {}
    std::string GetLogFilePath() override { return {}; }
    void Stop() override { ++stops; }
    std::atomic<int> stops{0};
};

TEST(MainLoop, PostsFromAnyThreadRunOnTheMainThreadInOrder)
{
    CMainLoop loop;
    std::vector<int> ran;
    bool allOnMain = true;
    // Waiting on the returned future means all three posts are made before the event loop turns.
    // The closures run on the main thread alone, so `ran` and `allOnMain` need no lock.
    GetNamedThreadPool("poster")->enqueue([&] {
        for (int i = 0; i < 3; ++i) {
            loop.Post(zr::MakeTask([&, i] {
                allOnMain = allOnMain && OnMainThread();
                ran.push_back(i);
            }));
        }
    }).get();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, kWaitMs));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(allOnMain);
}

TEST(MainLoop, DelayedPostIsNeverEarlyAndHoldsNothingBack)
{
    constexpr int kDelayMs = 300;
    CMainLoop loop;
    std::vector<QString> ran;
    qint64 delayedAfterMs = -1;
    QElapsedTimer clock;
    // Started before the post, so the measured time can only be longer than the real delay and the
    // check against kDelayMs stays fair.
    clock.start();
    loop.PostDelayed(zr::MakeTask([&] {
                         delayedAfterMs = clock.elapsed();
                         ran.push_back("delayed");
                     }),
                     kDelayMs);
    // Posted after the delayed task but expected first, which shows that a waiting task does not
    // block the queue.
    loop.Post(zr::MakeTask([&] { ran.push_back("immediate"); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, kWaitMs));
    EXPECT_EQ(ran, (std::vector<QString>{"immediate", "delayed"}));
    EXPECT_GE(delayedAfterMs, kDelayMs);
}

TEST(MainLoop, EmptyOrFailingClosuresDoNotDisturbLaterWork)
{
    CMainLoop loop;
    bool ran = false;
    loop.Post(nullptr);
    loop.Post(zr::MakeTask(nullptr));
    // The exception must end inside the loop. If it escaped, the task behind it would not get to
    // set the flag.
    loop.Post(zr::MakeTask([] { throw std::runtime_error("broken task"); }));
    loop.Post(zr::MakeTask([&] { ran = true; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, kWaitMs));
}

TEST(MainLoop, QuitDropsLaterPostsAndStopsTheLogWriter)
{
    auto logQueue = std::make_shared<RecordingStop>();
    // Quit finds the log queue through the holder, so the recorder must be in place before the
    // call.
    zr::LogQueueHolder::GetInstance()->SetLogQueue(logQueue);
    CMainLoop loop;
    bool droppedRan = false;
    bool sentinelRan = false;

    loop.Quit();
    EXPECT_TRUE(loop.IsQuit());
    // Read directly after Quit without a wait: Stop has to be called before Quit returns.
    EXPECT_EQ(logQueue->stops, 1);
    loop.Post(zr::MakeTask([&] { droppedRan = true; }));
    // Even a delay of 0 counts as a post after Quit and is dropped.
    loop.PostDelayed(zr::MakeTask([&] { droppedRan = true; }), 0);
    // Posted after the dropped ones on the same queue: once it has run, they would have too.
    PostFunctionToMainThread([&] { sentinelRan = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentinelRan; }, kWaitMs));
    EXPECT_FALSE(droppedRan);
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
}

TEST(TaskPools, PoolZeroIsTheMainThreadPoolOnTheMainThread)
{
    CMainLoop loop;
    CDelayedThreadPool* pool = GetThreadPoolById(0, 1);
    // A different second argument does not make another pool: once the id exists, the same object
    // comes back.
    EXPECT_EQ(pool, GetThreadPoolById(0, 4));
    auto* mainPool = dynamic_cast<CMainThreadPool*>(pool);
    ASSERT_NE(mainPool, nullptr);
    EXPECT_EQ(mainPool->thread(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(mainPool->IsForwardToMainThread());
    EXPECT_FALSE(GetThreadPoolById(3, 1)->IsForwardToMainThread());
}

TEST(TaskPools, NewestKeyedTaskReplacesQueuedOnesWithTheSameKey)
{
    CDelayedThreadPool* pool = GetThreadPoolById(7, 1);
    std::vector<int> ran;
    std::atomic<int> destroyed{0};
    for (int id = 1; id <= 3; ++id) {
        // The delay keeps the tasks queued while the next ones arrive. Task 2 replaces 1 and task
        // 3 replaces 2, each by the key "refresh", and the replaced ones are deleted at once.
        pool->AddDelayedTask(new KeyedTask("refresh", id, ran, destroyed), 200);
    }
    // An empty key never matches another, so tasks 10 and 11 both stay. That leaves 3, 10 and 11
    // to run.
    pool->AddDelayedTask(new KeyedTask("", 10, ran, destroyed), 200);
    pool->AddDelayedTask(new KeyedTask("", 11, ran, destroyed), 250);
    EXPECT_EQ(destroyed, 2);
    // Two replaced tasks and three that ran make five. Each is deleted after its run, so by then
    // the list is complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return destroyed == 5; }, kWaitMs));
    std::lock_guard<std::mutex> lock(KeyedTask::s_mutex);
    EXPECT_EQ(ran, (std::vector<int>{3, 10, 11}));
}

TEST(TaskPools, DelayedPoolRunsOnItsWorkerAndCanBeHurried)
{
    CDelayedThreadPool* pool = GetThreadPoolById(8, 1);
    std::atomic<bool> ran{false};
    std::atomic<bool> onMain{true};
    pool->AddDelayedTask(new CFunctionalAction<>([&] {
                             // Stored before `ran`, so a test that sees `ran` also sees the final
                             // value of this flag.
                             onMain = OnMainThread();
                             ran = true;
                         }),
                         600000);
    // The task is due in ten minutes, far beyond kWaitMs, so only this call can make it run in
    // time.
    pool->RunDelayedTasksNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load(); }, kWaitMs));
    EXPECT_FALSE(onMain);

    std::vector<int> cleared;
    std::atomic<int> destroyed{0};
    pool->AddDelayedTask(new KeyedTask("", 1, cleared, destroyed), 600000);
    int32_t queued = -1;
    // A null pointer skips the count that is not wanted. The other one includes tasks that are
    // still waiting for their delay.
    pool->GetTaskCount(nullptr, &queued);
    EXPECT_EQ(queued, 1);
    // Clearing deletes the waiting task without running it, and has done so by the time the call
    // returns.
    pool->ClearTasks();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(cleared.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pool->IsIdle(); }, kWaitMs));
}

class CountingListener final : public ITaskListener {
public:
    void OnTaskStarted(IRunable*, int32_t) override { ++started; }
    void OnTaskFinished(IRunable*, int32_t) override { ++finished; }
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
};

TEST(TaskPools, PlainPoolWorkersWaitForTasksAndStopWithThePool)
{
    // Declared outside the block so that it outlives the pool, whose workers call it.
    CountingListener listener;
    std::atomic<int> ran{0};
    {
        CThreadPool pool(2, CreateTaskWorkThread, QThread::NormalPriority);
        pool.SetTaskListener(&listener);
        pool.Start();
        for (int i = 0; i < 20; ++i) {
            pool.AddTask(new CFunctionalAction<>([&] { ++ran; }));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 20 && pool.IsIdle(); }, kWaitMs));
    }
    // Checked after the block because a task raises `ran` before its end is reported. Once the
    // pool is destroyed its workers have stopped and both counts are final.
    EXPECT_EQ(listener.started, 20);
    EXPECT_EQ(listener.finished, 20);
}

} // namespace
