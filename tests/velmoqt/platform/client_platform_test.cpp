/*
 * Checks the services that CPlatform hands out: one shared object per getter, the expected folders
 * and texts, and posted work that runs on the right thread. Expected paths are built from the
 * fixture's temporary documents folder. Work on other threads is awaited with QTest::qWaitFor,
 * which also keeps the main event loop turning, so closures posted to the main thread can run
 * during the wait. The test of the core library's free functions installs the platform in the
 * global holder, and TearDown takes it out again. The ApiClient tests at the end call static
 * helpers and need no platform.
 */
#include "core/platform_holder.h"
#include "core/task.h"
#include "platform/api_client.h"
#include "platform/localization.h"
#include "platform/main_loop.h"
#include "platform/platform.h"
#include "qstring_printer.h"
#include "temp_documents.h"
#include "zr_gen/api_client.h"
#include "zr_gen/guid_gen.h"
#include "zr_gen/log_queue.h"
#include "zr_gen/serial_task_queue.h"
#include "zr_gen/task_queue.h"
#include "zr_gen/thread_factory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Upper bound only: qWaitFor returns as soon as its condition holds, so a passing test does not
// spend this time.
constexpr int kWaitMs = 20000;

class ClientPlatformTest : public ::testing::Test {
protected:
    // The holder outlives the fixture, so a platform left in it would still be seen by the next
    // test.
    void TearDown() override { zr::PlatformHolder::GetInstance()->SetPlatform(nullptr); }

    // Declared before m_platform, so it is built first and destroyed last: the fixture gives up
    // its platform while the folder still exists.
    velmo::test::TempDocuments m_docs;
    std::shared_ptr<CPlatform> m_platform = std::make_shared<CPlatform>();
};

TEST_F(ClientPlatformTest, EveryObjectIsMadeOnceForAllThreads)
{
    // Each thread writes just its own element and the vector is never resized, so no lock is
    // needed. The joins below make the writes visible to the checks.
    std::vector<std::shared_ptr<zr_gen::TaskQueue>> queues(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < queues.size(); ++i) {
        // `i` is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, i] { queues[i] = m_platform->GetTaskQueue(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& queue : queues) {
        EXPECT_EQ(queue, queues[0]);
    }
    // Eight null pointers would also be equal to each other, so the comparison above needs this
    // check.
    EXPECT_NE(queues[0], nullptr);
    EXPECT_EQ(m_platform->GetMainLoop(), m_platform->GetMainLoop());
    // The core library's loop and the client's own loop are one object, so posts through either
    // share one queue.
    EXPECT_EQ(m_platform->GetMainLoop(), m_platform->GetClientMainLoop());
    EXPECT_EQ(m_platform->GetSerialTaskQueue(), m_platform->GetSerialTaskQueue());
    EXPECT_EQ(m_platform->GetLogQueue(), m_platform->GetLogQueue());
    EXPECT_EQ(m_platform->GetGuidGen(), m_platform->GetGuidGen());
    EXPECT_EQ(m_platform->GetApiClient(), m_platform->GetApiClient());
    EXPECT_EQ(m_platform->GetThreadFactory(), m_platform->GetThreadFactory());
}

TEST_F(ClientPlatformTest, FoldersAndCertificateBundle)
{
    const std::string documents = (m_docs.Root() + "/Documents").toStdString();
    EXPECT_EQ(m_platform->GetStorageDir(), documents);
    EXPECT_EQ(m_platform->GetDataDir(), documents);
    EXPECT_EQ(m_platform->GetCaBundlePath(),
              (QCoreApplication::applicationDirPath() + "/ca-bundle.crt").toStdString());
}

TEST_F(ClientPlatformTest, LogQueueWritesToTheClientLogFile)
{
    auto queue = m_platform->GetLogQueue();
    const QString path = m_docs.AppData() + "log/Client.log";
    EXPECT_EQ(QString::fromStdString(queue->GetLogFilePath()), path);
    queue->Log(0, "through the platform");
    // The file is opened afresh on each poll, since the line is written in the background.
    // Matching from the closing bracket of the thread mark to the newline shows that the whole
    // line has arrived.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll().endsWith("] through the platform\n");
        },
        kWaitMs));
}

TEST_F(ClientPlatformTest, SerialQueueRunsOneNameInOrderOnOneThread)
{
    auto serial = m_platform->GetSerialTaskQueue();
    std::mutex mutex;
    std::vector<int> ran;
    std::set<std::thread::id> threads;
    std::atomic<int> done{0};
    for (int i = 0; i < 100; ++i) {
        serial->Post("process_msg_thread", zr::MakeTask([&, i] {
                         std::lock_guard<std::mutex> lock(mutex);
                         ran.push_back(i);
                         threads.insert(std::this_thread::get_id());
                         ++done;
                     }));
        // The empty closure and the null task go in between tasks 50 and 51, so tasks 51 to 99
        // prove that the queue carries on after both.
        if (i == 50) {
            serial->Post("process_msg_thread", zr::MakeTask(nullptr));
            serial->Post("process_msg_thread", nullptr);
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 100; }, kWaitMs));
    // The last task raises `done` while it still holds the mutex, so taking it here waits for that
    // task to let go.
    std::lock_guard<std::mutex> lock(mutex);
    // Sorted order alone would also hold if tasks were lost. Together with the size of 100 it
    // shows that all ran, in the order posted.
    EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
    EXPECT_EQ(ran.size(), 100u);
    EXPECT_EQ(threads.size(), 1u);
}

TEST_F(ClientPlatformTest, BackgroundQueueAndThreadFactoryRunOffTheMainThread)
{
    std::atomic<int> done{0};
    std::atomic<bool> anyOnMain{false};
    auto work = [&] {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            // Set before `done` is raised, so once `done` reads 2 the flag is final for both runs.
            anyOnMain = true;
        }
        ++done;
    };
    // The empty closures go first: they must neither count as work nor keep the real task behind
    // them from running.
    m_platform->GetTaskQueue()->Post(zr::MakeTask(nullptr));
    m_platform->GetTaskQueue()->Post(zr::MakeTask(work));
    m_platform->GetThreadFactory()->StartThread(zr::MakeTask(nullptr));
    m_platform->GetThreadFactory()->StartThread(zr::MakeTask(work));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }, kWaitMs));
    EXPECT_FALSE(anyOnMain);
}

TEST_F(ClientPlatformTest, CoreLibraryPostsReachTheClientQueues)
{
    // The zr functions below take no platform argument, so it must be in the holder before the
    // first call.
    zr::PlatformHolder::GetInstance()->SetPlatform(m_platform);
    std::vector<std::string> ran;
    // The serial task touches no shared data itself, it only posts on to the main loop. `ran` is
    // therefore used on the main thread alone and needs no lock.
    zr::PostDefaultSerialTask([&] {
        zr::RunOnMainLoop([&] { ran.push_back("serial then main"); });
    });
    zr::RunOnMainLoopDelayed([&] { ran.push_back("delayed"); }, 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, kWaitMs));
    // The two entries may come in either order, so only their number is checked.
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "delayed"), 1);
}

TEST_F(ClientPlatformTest, GuidsAreBracedLowerCaseUuids)
{
    auto gen = m_platform->GetGuidGen();
    const std::string first = gen->CreateGuid();
    EXPECT_TRUE(QRegularExpression("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$")
                    .match(QString::fromStdString(first))
                    .hasMatch())
        << first;
    EXPECT_NE(first, gen->CreateGuid());
}

TEST_F(ClientPlatformTest, ClientDescription)
{
    // Both version getters derive from this application-wide value; the code joins the parts
    // without the dots, so 242.8.9 becomes 24289.
    QCoreApplication::setApplicationVersion("242.8.9");
    CLocalization::SetLangCode("EN_US");
    auto client = m_platform->GetApiClient();
    EXPECT_EQ(client->GetClientVersion(), "242.8.9");
    EXPECT_EQ(client->GetClientVersionCode(), 24289);
    // The stored "EN_US" comes back in lower case with a hyphen.
    EXPECT_EQ(client->GetLcid(), "en-us");
    EXPECT_EQ(client->GetDeviceType(), 0);
    EXPECT_EQ(client->GetDeviceName(), QHostInfo::localHostName().toStdString());
    EXPECT_EQ(client->GetLabelName(), "");
    EXPECT_EQ(client->GetClientOs(), "linux");
    // These texts depend on the machine, so they are only required not to be empty.
    EXPECT_FALSE(client->GetOsVersion().empty());
    EXPECT_FALSE(client->GetClientArch().empty());
    EXPECT_LE(client->GetDeviceId().size(), 54u);
}

TEST(ApiClient, VersionCodes)
{
    // A letter, an empty text or a number too large for int32_t gives 0: 99999999999.1 would be
    // 999999999991, far above 2147483647.
    const std::pair<QString, int32_t> cases[] = {
        {"242.8.9", 24289}, {"2024.1.4", 202414}, {"1.2a", 0}, {"", 0}, {"99999999999.1", 0},
    };
    for (const auto& [version, code] : cases) {
        EXPECT_EQ(CApiClient::VersionCode(version), code) << version.toStdString();
    }
}

TEST(ApiClient, MacAddressOfTheFirstLiveNonLoopbackInterface)
{
    using F = QNetworkInterface;
    const F::InterfaceFlags live = F::IsUp | F::IsRunning;
    EXPECT_EQ(CApiClient::PickMacAddress({}), "");
    EXPECT_EQ(CApiClient::PickMacAddress({{live | F::IsLoopBack, "00:00:00:00:00:00"}}), "");
    // The loopback entry is skipped although it is live, and the second entry is up but not
    // running. The third is the first match, and the fourth, which would also qualify, comes too
    // late.
    EXPECT_EQ(CApiClient::PickMacAddress({{live | F::IsLoopBack, "00:00:00:00:00:00"},
                                          {F::IsUp, "AA:AA:AA:AA:AA:AA"},
                                          {live | F::CanBroadcast, "52:54:00:12:34:56"},
                                          {live, "52:54:00:65:43:21"}}),
              "52:54:00:12:34:56");
}

} // namespace
