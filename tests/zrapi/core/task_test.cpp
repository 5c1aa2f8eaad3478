/*
 * Checks that the posting helpers find the right queue through the platform held by a singleton,
 * and that they drop the closure when there is no platform or no queue. The fake platform hands
 * out queues that only store tasks, so nothing runs until a test runs it. Weak references to a
 * guard inside each closure show whether the closure is still held somewhere. The platform must be
 * set before posting and is removed after each fixture test.
 */
#include "core/platform_holder.h"
#include "core/task.h"
#include "zr_gen/main_loop.h"
#include "zr_gen/platform_api.h"
#include "zr_gen/serial_task_queue.h"
#include "zr_gen/task_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TaskPtr = std::shared_ptr<zr_gen::AsyncTask>;

// Queues that only record what they are given; the test runs the tasks itself.
struct RecordingTaskQueue final : zr_gen::TaskQueue {
    void Post(const TaskPtr& task) override { tasks.push_back(task); }
    std::vector<TaskPtr> tasks;
};

struct RecordingSerialQueue final : zr_gen::SerialTaskQueue {
    void Post(const std::string& queueName, const TaskPtr& task) override { tasks.push_back({queueName, task}); }
    std::vector<std::pair<std::string, TaskPtr>> tasks;
};

struct RecordingMainLoop final : zr_gen::MainLoop {
    // The delay -1 marks a plain Post, so that it can be told apart from PostDelayed with a delay
    // of 0.
    void Post(const TaskPtr& task) override { tasks.push_back({-1, task}); }
    void PostDelayed(const TaskPtr& task, int32_t delayMs) override { tasks.push_back({delayMs, task}); }
    std::vector<std::pair<int32_t, TaskPtr>> tasks;
};

class FakePlatform final : public zr_gen::PlatformApi {
public:
    // With false the platform exists but its queue getters return null, which is a different way
    // to fail than having no platform.
    explicit FakePlatform(bool withQueues) : m_withQueues(withQueues) {}

    std::string GetStorageDir() override { return {}; }
    std::string GetCaBundlePath() override { return {}; }
    std::string GetDataDir() override { return {}; }
    std::shared_ptr<zr_gen::MainLoop> GetMainLoop() override { return m_withQueues ? mainLoop : nullptr; }
    std::shared_ptr<zr_gen::TaskQueue> GetTaskQueue() override { return m_withQueues ? taskQueue : nullptr; }
    std::shared_ptr<zr_gen::SerialTaskQueue> GetSerialTaskQueue() override
    {
        return m_withQueues ? serialQueue : nullptr;
    }
    std::shared_ptr<zr_gen::LogQueue> GetLogQueue() override { return nullptr; }
    std::shared_ptr<zr_gen::GuidGen> GetGuidGen() override { return nullptr; }
    std::shared_ptr<zr_gen::ApiClient> GetApiClient() override { return nullptr; }
    std::shared_ptr<zr_gen::ThreadFactory> GetThreadFactory() override { return nullptr; }

    std::shared_ptr<RecordingTaskQueue> taskQueue = std::make_shared<RecordingTaskQueue>();
    std::shared_ptr<RecordingSerialQueue> serialQueue = std::make_shared<RecordingSerialQueue>();
    std::shared_ptr<RecordingMainLoop> mainLoop = std::make_shared<RecordingMainLoop>();

private:
    bool m_withQueues;
};

void RunTask(const TaskPtr& task)
{
    // The first pair of parentheses fetches the closure and the second calls it. An empty closure
    // would throw std::bad_function_call here.
    task->GetFunction()();
}

// Posts one closure through every helper; each closure holds a guard so that the test can tell a
// dropped closure (guard released, never run) from a kept one.
std::vector<std::string> PostThroughEveryHelper(std::vector<std::weak_ptr<int>>& guards)
{
    // Shared, because queued closures can outlive this function and still need somewhere to write.
    auto ran = std::make_shared<std::vector<std::string>>();
    auto closure = [&guards, ran](const std::string& name) {
        auto guard = std::make_shared<int>(0);
        // Only a weak reference goes to the caller. Once this lambda returns, the closure it made
        // is the sole owner of the guard, so the guard expires exactly when the last copy of the
        // closure is destroyed.
        guards.push_back(guard);
        return [guard, ran, name] { ran->push_back(name); };
    };
    zr::PostTask(closure("task"));
    zr::PostSerialTask("sess_db_thread", closure("serial"));
    zr::PostDefaultSerialTask(closure("default"));
    zr::RunOnMainLoop(closure("main"));
    zr::RunOnMainLoopDelayed(closure("delayed"), 3000);
    // Copied at this moment, so it names only closures that have already run, not those still
    // waiting in a queue.
    return *ran;
}

class TaskPostingTest : public ::testing::Test {
protected:
    // The holder outlives the fixture, so a platform left in it would reach the next test.
    void TearDown() override { zr::PlatformHolder::GetInstance()->SetPlatform(nullptr); }
};

TEST_F(TaskPostingTest, WithoutPlatformOrQueuesEveryPostIsDropped)
{
    for (bool platformSet : {false, true}) {
        zr::PlatformHolder::GetInstance()->SetPlatform(
            platformSet ? std::make_shared<FakePlatform>(false) : nullptr);
        // Declared inside the loop so that each round starts with no guards.
        std::vector<std::weak_ptr<int>> guards;
        EXPECT_TRUE(PostThroughEveryHelper(guards).empty());
        // Without this count the loop below would also pass if no guard had been recorded.
        ASSERT_EQ(guards.size(), 5u);
        for (const auto& guard : guards) {
            EXPECT_TRUE(guard.expired()) << "platform set: " << platformSet;
        }
        EXPECT_EQ(zr::GetMainLoop(), nullptr);
    }
}

TEST_F(TaskPostingTest, EachHelperReachesItsQueue)
{
    auto platform = std::make_shared<FakePlatform>(true);
    // The test keeps its own reference in order to look into the queues afterwards.
    zr::PlatformHolder::GetInstance()->SetPlatform(platform);
    EXPECT_EQ(zr::PlatformHolder::GetInstance()->GetPlatform(), platform);

    std::vector<std::weak_ptr<int>> guards;
    PostThroughEveryHelper(guards);
    for (const auto& guard : guards) {
        EXPECT_FALSE(guard.expired()) << "a queued closure keeps what it holds alive";
    }

    ASSERT_EQ(platform->taskQueue->tasks.size(), 1u);
    const auto& serial = platform->serialQueue->tasks;
    ASSERT_EQ(serial.size(), 2u);
    EXPECT_EQ(serial[0].first, "sess_db_thread");
    EXPECT_EQ(serial[1].first, "default");
    const auto& main = platform->mainLoop->tasks;
    ASSERT_EQ(main.size(), 2u);
    // -1 shows that RunOnMainLoop used Post, not PostDelayed with some default delay.
    EXPECT_EQ(main[0].first, -1);
    EXPECT_EQ(main[1].first, 3000);
    EXPECT_EQ(zr::GetMainLoop(), platform->mainLoop);

    // Both owners must let go, the test here and the holder on the next line. That destroys the
    // platform, its queues, the tasks and finally the guards. From then on serial and main refer
    // to destroyed vectors and must not be read.
    platform.reset();
    zr::PlatformHolder::GetInstance()->SetPlatform(nullptr);
    for (const auto& guard : guards) {
        EXPECT_TRUE(guard.expired()) << "the queue holds the only lasting reference";
    }
}

TEST_F(TaskPostingTest, QueuedClosuresRunWhatWasPosted)
{
    auto platform = std::make_shared<FakePlatform>(true);
    zr::PlatformHolder::GetInstance()->SetPlatform(platform);

    std::vector<int> ran;
    zr::PostDefaultSerialTask([&] { ran.push_back(1); });
    // Naming "default" explicitly must lead to the same serial queue as the helper without a name,
    // so the two tasks keep their order.
    zr::PostSerialTask("default", [&] { ran.push_back(2); });
    zr::RunOnMainLoopDelayed([&] { ran.push_back(3); }, 0);

    const auto& serial = platform->serialQueue->tasks;
    ASSERT_EQ(serial.size(), 2u);
    EXPECT_EQ(serial[0].first, serial[1].first);
    RunTask(serial[0].second);
    RunTask(serial[1].second);
    ASSERT_EQ(platform->mainLoop->tasks.size(), 1u);
    // The delay 0 arrives as 0 and not as -1, so even a zero delay goes through PostDelayed.
    EXPECT_EQ(platform->mainLoop->tasks[0].first, 0);
    RunTask(platform->mainLoop->tasks[0].second);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(Task, GetFunctionReturnsACopyOfTheClosure)
{
    int calls = 0;
    auto task = zr::MakeTask([&] { ++calls; });
    // Fetching does not empty the task: both copies are callable, and since they capture the same
    // counter by reference the total is 2.
    auto first = task->GetFunction();
    auto second = task->GetFunction();
    first();
    second();
    EXPECT_EQ(calls, 2);

    // A task made from nullptr still exists, and only its function is empty. It is tested as a
    // bool because calling it would throw.
    EXPECT_FALSE(static_cast<bool>(zr::MakeTask(nullptr)->GetFunction()));
}

} // namespace
