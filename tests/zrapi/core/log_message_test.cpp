/*
 * Checks how one log statement turns into one finished line, and how the process-wide holder
 * passes that line to whatever queue it currently has. The fixture tests put a recording queue
 * into the holder, run statements, and then read back level and text; a line is handed over when
 * the temporary message object dies at the end of its statement. The name-cutting helpers are
 * plain functions and are tested without a queue. Because the holder is a singleton, a queue left
 * in it would be seen by later tests, so those running in this process take theirs out again.
 */
#include "core/log_message.h"
#include "core/log_queue_holder.h"
#include "zr_gen/log_queue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

struct LoggedLine {
    int32_t level;
    std::string text;
};

class RecordingLogQueue final : public zr_gen::LogQueue {
public:
    void Log(int32_t level, const std::string& text) override
    {
        // Guards appends from several threads. Tests read the lines without this lock, so they may
        // do so only after joining every thread that logs.
        std::lock_guard<std::mutex> lock(m_mutex);
        lines.push_back({level, text});
    }
    std::string GetLogFilePath() override { return {}; }
    void Stop() override { ++stops; }

    std::vector<LoggedLine> lines;
    int stops = 0;

private:
    std::mutex m_mutex;
};

// Writes every line to stderr, so that a death test can see what was handed over.
class StderrLogQueue final : public zr_gen::LogQueue {
public:
    void Log(int32_t, const std::string& text) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        // An abort need not flush stdio buffers, so the text is pushed out before the caller can
        // end the process.
        std::fflush(stderr);
    }
    std::string GetLogFilePath() override { return {}; }
    void Stop() override {}
};

// gettid() names the calling thread, so this must run on the same thread that wrote the line being
// compared.
std::string ThreadSuffix()
{
    return " (threadID:" + std::to_string(gettid()) + ")";
}

class LogMessageTest : public ::testing::Test {
protected:
    // The fixture keeps its own reference, so the recorded lines stay readable whatever the holder
    // does with its one.
    void SetUp() override { zr::LogQueueHolder::GetInstance()->SetLogQueue(m_queue); }
    void TearDown() override { zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr); }

    std::shared_ptr<RecordingLogQueue> m_queue = std::make_shared<RecordingLogQueue>();
};

// The cut counts parts from the left: two parts stay whole, while "zr::AuthLogic::Relogin" has
// three and loses the method name. A function in a namespace is therefore logged by class, one
// outside a namespace by class and method.
TEST(LogMessageCut, FunctionNamesKeepAtMostTwoParts)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"Run", "Run"},
        {"CSessionModel::OnNewMessage", "CSessionModel::OnNewMessage"},
        {"zr::AuthLogic::Relogin", "zr::AuthLogic"},
        {"A::B::C::D", "A::B"},
        {"A::B::<lambda_1>::operator ()", "A::B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogMessage::CutFunctionName(c.in), c.out) << c.in;
    }
}

TEST(LogMessageCut, QualifiedNamesFromPrettyNames)
{
    using zr::log_detail::QualifiedFunctionName;
    // Each result is copied into a std::string at once, so the comparison below does not depend on
    // the temporary it came from. The operator cases are the delicate ones: the "<" of operator<
    // must not open a template list, the first "()" of operator() must not count as parameters,
    // and the space in "operator bool" must not end a return type. Spaces inside the angle
    // brackets of a return type must not split it either.
    const std::pair<std::string, std::string> cases[] = {
        {QualifiedFunctionName("void ns::A::f(int)").text, "ns::A::f"},
        {QualifiedFunctionName("ns::A::f<int>(int) const::<lambda()>").text, "ns::A::f"},
        {QualifiedFunctionName("ns::A::f(int)::<lambda()>::<lambda()>").text, "ns::A::f"},
        {QualifiedFunctionName("std::vector<int, std::allocator<int> > Foo::Bar(int)").text, "Foo::Bar"},
        {QualifiedFunctionName("ns::A::operator<(const ns::A&) const::<lambda()>").text, "ns::A::operator<"},
        {QualifiedFunctionName("Foo::operator()() const::<lambda()>").text, "Foo::operator()"},
        {QualifiedFunctionName("Foo::operator->() const").text, "Foo::operator->"},
        {QualifiedFunctionName("Foo::operator bool() const").text, "Foo::operator bool"},
        {QualifiedFunctionName("{anonymous}::g()::<lambda()>").text, "{anonymous}::g"},
        {QualifiedFunctionName("auto (anonymous namespace)::g()::(lambda)::operator()() const").text,
         "(anonymous namespace)::g"},
        {QualifiedFunctionName("main()::<lambda()>").text, "main"},
    };
    for (const auto& [got, expected] : cases) {
        EXPECT_EQ(got, expected);
    }
}

TEST(LogMessageCut, BaseNames)
{
    EXPECT_EQ(LogMessage::BaseName("/src/velmo/zrapi/cpp/core/task.cpp"), "task.cpp");
    EXPECT_EQ(LogMessage::BaseName("task.cpp"), "task.cpp");
    // Only the forward slash separates directories, so a backslash path comes back whole.
    EXPECT_EQ(LogMessage::BaseName("C:\\src\\task.cpp"), "C:\\src\\task.cpp");
    // Nothing follows the last slash, so the result is empty rather than "src".
    EXPECT_EQ(LogMessage::BaseName("src/"), "");
}

TEST_F(LogMessageTest, LineFromRecord)
{
    const struct {
        const char* file;
        const char* function;
        int level;
        const char* message;
        std::string expected;
    } cases[] = {
        {"/a/b/auth_logic.cpp", "zr::AuthLogic::_HandleHelloRsp", 0, "interval:180",
         "zr::AuthLogic interval:180 (auth_logic.cpp:12)"},
        {"auth_logic.cpp", "Plain", -2, " leading space", "Plain  leading space (auth_logic.cpp:12)"},
        {"dir\\win.cpp", "A::B", 1, "", "A::B  (dir\\win.cpp:12)"},
        {"dir/", "F", -1, "x", "F x (:12)"},
    };
    // The layout is cut name, space, message, space, file and line in parentheses, then the thread
    // suffix. Both spaces are written even around an empty message, which is why "A::B" is
    // followed by two of them, and "dir/" leaves the file name empty as "(:12)".
    for (const auto& c : cases) {
        { LogMessage(c.file, 12, c.function, "native", c.level).Stream() << c.message; }
        // Calling back() on an empty vector is undefined, so a missing line has to end the test
        // here.
        ASSERT_FALSE(m_queue->lines.empty());
        EXPECT_EQ(m_queue->lines.back().level, c.level);
        EXPECT_EQ(m_queue->lines.back().text, c.expected + ThreadSuffix());
    }
}

// The test body's class lives in an anonymous namespace, so the cut keeps "{anonymous}::Class".
TEST_F(LogMessageTest, MacroWritesQualifiedNameMessageAndPosition)
{
    // The logging statement must stay on the line directly below this one, or the expected
    // position is wrong.
    const int line = __LINE__ + 1;
    ZLOG_WARNING << "count:" << 42 << " ratio:" << 0.5 << " id:" << int64_t{9000000000} << " " << std::string("s");

    ASSERT_EQ(m_queue->lines.size(), 1u);
    EXPECT_EQ(m_queue->lines[0].level, zr::kLogWarning);
    EXPECT_EQ(m_queue->lines[0].text,
              "{anonymous}::LogMessageTest_MacroWritesQualifiedNameMessageAndPosition_Test count:42 ratio:0.5 "
              "id:9000000000 s (log_message_test.cpp:" + std::to_string(line) + ")" + ThreadSuffix());
}

TEST_F(LogMessageTest, EachThreadWritesItsOwnId)
{
    std::string expectedSuffix;
    std::thread worker([&] {
        // Taken inside the worker, since the main thread would get its own id here.
        expectedSuffix = ThreadSuffix();
        ZLOG_INFO << "from worker";
    });
    // Joining before the main thread logs fixes the order of the two lines and makes
    // expectedSuffix readable without a lock.
    worker.join();
    ZLOG_INFO << "from main";

    ASSERT_EQ(m_queue->lines.size(), 2u);
    EXPECT_NE(expectedSuffix, ThreadSuffix());
    // An "ends with" test. The size is compared first because the subtraction would otherwise wrap
    // around and compare() would throw.
    EXPECT_TRUE(m_queue->lines[0].text.size() > expectedSuffix.size() &&
                m_queue->lines[0].text.compare(m_queue->lines[0].text.size() - expectedSuffix.size(),
                                               expectedSuffix.size(), expectedSuffix) == 0)
        << m_queue->lines[0].text;
}

// Logs a line of its own while being written into another statement.
struct LogsWhilePrinted {};
std::ostream& operator<<(std::ostream& out, const LogsWhilePrinted&)
{
    // This statement is complete before the operator returns, so its line is handed over while the
    // outer one is still being built.
    ZLOG_DEBUG << "inner";
    return out << "outer value";
}

TEST_F(LogMessageTest, StatementsDoNotShareTextOrStreamState)
{
    // 255 prints as "ff", and 1 in a field of six becomes "*****1". Width lasts for one value, but
    // hex and the fill character stick to a stream, so a shared stream would make the next
    // statement print "ff" for 255.
    ZLOG_INFO << "hex " << std::hex << 255 << std::setw(6) << std::setfill('*') << 1;
    ZLOG_INFO << "dec " << 255 << ' ' << 1.25;
    ZLOG_INFO << "before " << LogsWhilePrinted{} << " after";

    // Three statements give four lines, because printing the LogsWhilePrinted value logs one more.
    ASSERT_EQ(m_queue->lines.size(), 4u);
    EXPECT_NE(m_queue->lines[0].text.find(" hex ff*****1 ("), std::string::npos) << m_queue->lines[0].text;
    EXPECT_NE(m_queue->lines[1].text.find(" dec 255 1.25 ("), std::string::npos) << m_queue->lines[1].text;
    // The inner statement finishes first; neither line holds the other's text.
    EXPECT_NE(m_queue->lines[2].text.find(" inner ("), std::string::npos) << m_queue->lines[2].text;
    EXPECT_EQ(m_queue->lines[2].level, zr::kLogDebug);
    EXPECT_NE(m_queue->lines[3].text.find(" before outer value after ("), std::string::npos) << m_queue->lines[3].text;
    EXPECT_EQ(m_queue->lines[3].text.find("inner"), std::string::npos);
}

TEST_F(LogMessageTest, LongMessagesArriveWhole)
{
    const std::string longText(100000, 'x');
    ZLOG_INFO << longText;
    ZLOG_INFO << "short";
    ASSERT_EQ(m_queue->lines.size(), 2u);
    EXPECT_NE(m_queue->lines[0].text.find(" " + longText + " ("), std::string::npos);
    // The limit is far below 100000, so any remains of the long message in the second line would
    // show.
    EXPECT_LT(m_queue->lines[1].text.size(), 200u);
}

TEST(LogQueueHolder, WithoutQueueLinesAndStopAreDropped)
{
    auto* holder = zr::LogQueueHolder::GetInstance();
    holder->SetLogQueue(nullptr);
    // With no queue there is nothing to compare; the test is that these three calls return
    // normally.
    ZLOG_ERROR << "nobody listens";
    holder->Log(0, "direct");
    holder->Stop();
    EXPECT_EQ(holder->GetLogQueue(), nullptr);
}

TEST(LogQueueHolder, ForwardsToTheHeldQueueAndReleasesTheEarlierOne)
{
    auto* holder = zr::LogQueueHolder::GetInstance();
    EXPECT_EQ(holder, zr::LogQueueHolder::GetInstance());

    auto first = std::make_shared<RecordingLogQueue>();
    std::weak_ptr<RecordingLogQueue> firstWeak = first;
    // Moving gives up the test's own reference, leaving the holder as the only owner. With a
    // second owner here, the expiry check further down could not succeed.
    holder->SetLogQueue(std::move(first));
    holder->Log(-1, "one");
    holder->Stop();
    EXPECT_EQ(firstWeak.lock()->lines.size(), 1u);
    EXPECT_EQ(firstWeak.lock()->stops, 1);

    auto second = std::make_shared<RecordingLogQueue>();
    holder->SetLogQueue(second);
    // Replacing the queue must drop the old one at once, not at the next log call or at exit.
    EXPECT_TRUE(firstWeak.expired());
    holder->Log(0, "two");
    ASSERT_EQ(second->lines.size(), 1u);
    EXPECT_EQ(second->lines[0].text, "two");
    holder->SetLogQueue(nullptr);
}

TEST(LogMessageDeathTest, FatalAbortsAfterHandingTheLineOver)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The statement runs in a child process, so the queue set there never reaches the holder of
    // this process. The pattern is matched against the child's stderr, which is why the queue
    // prints there; the parentheses are escaped because they are literal text.
    EXPECT_DEATH(
        {
            zr::LogQueueHolder::GetInstance()->SetLogQueue(std::make_shared<StderrLogQueue>());
            ZLOG_FATAL << "cannot go on";
        },
        "FatalAbortsAfterHandingTheLineOver_Test cannot go on \\(log_message_test.cpp:[0-9]+\\)");
}

} // namespace
