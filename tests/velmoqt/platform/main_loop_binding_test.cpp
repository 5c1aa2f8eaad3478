#include "platform/task_pool_registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <thread>

namespace {

// Alone in its program: the main-thread pool must not exist before this test makes it.
TEST(MainThreadPoolBinding, FirstPostFromAWorkerStillRunsOnTheMainThread)
{
    bool ran = false;
    bool onMain = false;
    std::thread([&] {
        PostFunctionToMainThread([&] {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            ran = true;
        });
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 20000));
    EXPECT_TRUE(onMain);
}

} // namespace
