// Built without making the cipher driver findable: the store must not keep the history in a
// plain file. The program ships the driver, so this is a broken install that is logged as such.

#include "session_store_fixture.h"

#include "core/log_queue_holder.h"
#include "zr_gen/log_queue.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Keeps log lines in memory so the test can search them. The mutex is needed because the store
// logs from its own thread while the test reads from another.
class ErrorLines final : public zr_gen::LogQueue {
public:
    void Log(int32_t level, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Lines at other levels are dropped, so Has finds a text only if it was logged at this
        // level.
        if (level == -2) {
            m_errors.push_back(text);
        }
    }
    std::string GetLogFilePath() override { return {}; }
    void Stop() override {}
    bool Has(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string& line : m_errors) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_errors;
};

} // namespace

TEST(SessionStoreWithoutCipherDriver, StaysClosedWritesNoFileAndSaysSoAtErrorLevel)
{
    // The test means nothing if the driver is present. That is also why it does not use the
    // SessionStoreTest fixture, which registers the plugin path.
    ASSERT_FALSE(QSqlDatabase::drivers().contains(QStringLiteral("SQLITECIPHER")));
    auto log = std::make_shared<ErrorLines>();
    // Installed before the proxy is built, because opening the store is what logs the error.
    zr::LogQueueHolder::GetInstance()->SetLogQueue(log);
    QTemporaryDir dir;
    ClientUtils::SetAppContext(std::make_shared<TestAppContext>(dir.path()));
    {
        CSessionStoreProxy proxy(dir.filePath(QStringLiteral("db")), QStringLiteral("key"));
        EXPECT_FALSE(proxy.IsOpen());
        CMsgInfo msg;
        msg.sessionId = QStringLiteral("s1");
        msg.msgId = 1;
        EXPECT_FALSE(proxy.SaveHistoryMsgInfoList({msg}, false));
    }
    // Checked after the proxy is gone. The list is empty both for an empty folder and for one
    // never created.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("db"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(log->Has("SQLITECIPHER driver is missing"));
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
    ClientUtils::SetAppContext(nullptr);
}
