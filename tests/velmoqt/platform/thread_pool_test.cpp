/*
 * Tests for the thread pools, run against live pools with real threads. The named-pool tests check
 * that one name leads to one pool whose tasks run singly and in posting order, while two names run
 * side by side. The rest cover how results and exceptions come back, the global pool, the end of a
 * locally owned pool, draining, and the check for the main thread. Named pools outlive the test
 * that first asks for them, so a test that counts workers or order uses a name of its own.
 */
#include "platform/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Upper bound for a wait, so that a stuck pool fails the test instead of hanging it.
constexpr auto kWait = std::chrono::seconds(20);

// Four threads post 200 tasks each into one queue. Their posts interleave freely, so order is
// checked per producer only.
TEST(NamedThreadPool, RunsEachNameInPostingOrderOneAtATime)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 200;
    ThreadPool* pool = GetNamedThreadPool("order_test");

    std::mutex mutex;
    std::vector<std::vector<int>> seen(kProducers);
    std::set<std::thread::id> threads;
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};

    // Each producer overwrites its own slot and leaves its last future there. Tasks run in posting
    // order, so when that one is ready, the producer's 199 earlier tasks have run too.
    std::vector<std::future<void>> last(kProducers);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                last[p] = pool->enqueue([&, p, i] {
                    // fetch_add returns the count before the addition: anything but 0 means
                    // another task was still between its add and its subtract.
                    if (inFlight.fetch_add(1) != 0) {
                        overlapped = true;
                    }
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        seen[p].push_back(i);
                        threads.insert(std::this_thread::get_id());
                    }
                    inFlight.fetch_sub(1);
                });
            }
        });
    }
    // The slots in last are complete only once the producers have ended.
    for (auto& producer : producers) {
        producer.join();
    }
    for (auto& future : last) {
        ASSERT_EQ(future.wait_for(kWait), std::future_status::ready);
    }

    EXPECT_FALSE(overlapped);
    // One worker ran the 800 tasks, and it is not the thread of the test.
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    for (const auto& items : seen) {
        ASSERT_EQ(items.size(), static_cast<size_t>(kPerProducer));
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    }
}

TEST(NamedThreadPool, OneNameGivesOnePoolFromEveryThread)
{
    // Sized before the threads start, so each writes its own element and needs no lock.
    std::vector<ThreadPool*> pools(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < pools.size(); ++i) {
        threads.emplace_back([&, i] { pools[i] = GetNamedThreadPool("sess_db_thread"); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (ThreadPool* pool : pools) {
        EXPECT_EQ(pool, pools[0]);
    }
    // Names are case-sensitive.
    EXPECT_NE(GetNamedThreadPool("Sess_db_thread"), pools[0]);
    EXPECT_NE(GetNamedThreadPool("main_org_db_thread"), pools[0]);
}

TEST(NamedThreadPool, DifferentNamesRunInParallel)
{
    std::promise<void> secondRan;
    auto secondRanFuture = secondRan.get_future().share();
    // The first task can only finish in time if the second name's task runs meanwhile.
    auto first = GetNamedThreadPool("parallel_a")->enqueue(
        [secondRanFuture] { return secondRanFuture.wait_for(kWait) == std::future_status::ready; });
    GetNamedThreadPool("parallel_b")->enqueue([&secondRan] { secondRan.set_value(); });
    // With one shared worker the first task would wait out kWait and return false.
    EXPECT_TRUE(first.get());
}

TEST(ThreadPool, ResultsAndFailuresTravelOnlyThroughTheFuture)
{
    ThreadPool* pool = GetNamedThreadPool("failure_test");
    EXPECT_EQ(pool->enqueue([](int a, int b) { return a + b; }, 2, 3).get(), 5);

    auto failing = pool->enqueue([]() -> int { throw std::runtime_error("broken"); });
    EXPECT_THROW(failing.get(), std::runtime_error);

    // The 7 that follows shows that the worker survives an exception nobody collects.
    pool->enqueue([] { throw std::logic_error("nobody looks"); }); // dropped future: swallowed
    EXPECT_EQ(pool->enqueue([] { return 7; }).get(), 7);
}

TEST(ThreadPool, GlobalPoolIsMadeOnce)
{
    ThreadPool* fromWorker = nullptr;
    std::thread([&] { fromWorker = GetGlobalThreadPool(); }).join();
    EXPECT_EQ(fromWorker, GetGlobalThreadPool());
    EXPECT_EQ(GetGlobalThreadPool()->enqueue([] { return std::string("done"); }).get(), "done");
}

TEST(ThreadPool, OwnPoolFinishesQueuedWorkWhenDestroyed)
{
    std::atomic<int> ran{0};
    {
        // The inner scope ends the pool before ran is read; its destructor has to run what is
        // still queued.
        ThreadPool pool(2);
        for (int i = 0; i < 50; ++i) {
            pool.enqueue([&ran] { ++ran; });
        }
    }
    EXPECT_EQ(ran, 50);
}

TEST(ThreadPool, DrainingWaitsForRunningWorkAndWhatItHolds)
{
    // A task of a pool with several workers, holding an object, blocked until released.
    ThreadPool* pool = GetNamedThreadPool(QStringLiteral("drain_test"), 3);
    auto held = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = held;
    std::promise<void> release;
    const std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> started{false};
    (void)pool->enqueue([held, gate, &started] {
        started = true;
        gate.wait();
    });
    // From here the task's copy is the only owner, so watch expires exactly when the task object
    // is destroyed.
    held.reset();
    // Makes sure the drain meets running work, not a task still waiting in the queue.
    while (!started) {
        std::this_thread::yield();
    }

    // Busy: the drain gives up at its deadline.
    EXPECT_FALSE(DrainThreadPools(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
    EXPECT_FALSE(watch.expired());

    // Released: the drain returns only once the work and what it captured are gone.
    release.set_value();
    EXPECT_TRUE(DrainThreadPools(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
    EXPECT_TRUE(watch.expired());

    // A pool's own worker does not wait for itself.
    auto self = pool->enqueue(
        [] { return DrainThreadPools(std::chrono::steady_clock::now() + std::chrono::seconds(20)); });
    // Waiting for itself would last until the deadline and give false.
    EXPECT_TRUE(self.get());
}

TEST(AssertNotMainThread, ReturnsOnAPoolThread)
{
    auto done = GetNamedThreadPool("sess_db_thread")->enqueue([] {
        AssertNotMainThread();
        return true;
    });
    EXPECT_TRUE(done.get());
}

TEST(AssertNotMainThreadDeathTest, EndsTheProcessOnTheMainThread)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The threadsafe style runs the test binary afresh for the dying statement, which suits a
    // process that already has pool threads. The exit code and the text on standard error must
    // both match.
    EXPECT_EXIT(AssertNotMainThread(), ::testing::ExitedWithCode(1),
                "Error: This operation must not be performed on the main thread.");
}

} // namespace
