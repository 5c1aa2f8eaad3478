/*
 * Tests the single-instance guard with separate processes, since its work is to let one of them be
 * the holder and the others find it. A fixture gives each test its own runtime folder and
 * application id, and starts a peer program that either tries to become the primary or sends a
 * message to it. The outcome is read from the peer's output lines and exit code: 0 for a delivered
 * message, 2 where a primary already runs, 3 where no holder is alive, 4 where no answer came in
 * time. Some tests also check where the socket and its neighbours land and who may access them.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// One run of the peer program, its output gathered line by line.
class Peer
{
public:
    Peer(const QProcessEnvironment& env, const QStringList& args)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Connected before the start so that no output is missed. Lines are gathered only while Qt
        // handles the process's events, which the Wait methods make it do.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this]() {
            // One signal may bring several lines or just part of one; an unfinished line stays
            // buffered until the rest arrives.
            while (m_process.canReadLine()) {
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            }
        });
        m_process.start(velmo::test::BuildPath("SINGLE_APP_PEER"), args);
    }
    // Ends a peer that still runs, so that a test which stops half way leaves no holder behind.
    // The kill works on a peer stopped by SIGSTOP as well.
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Searches all lines gathered so far, so a line that came before the call counts too.
    bool WaitForLine(const QString& line, int timeout = 20000)
    {
        return QTest::qWaitFor([&]() { return m_lines.contains(line); }, timeout);
    }
    bool WaitForExit(int timeout = 20000)
    {
        return QTest::qWaitFor([&]() { return m_process.state() == QProcess::NotRunning; }, timeout);
    }
    // Only for a running peer: processId() is 0 otherwise, and kill() with 0 signals the caller's
    // own process group.
    void Signal(int sig) { ::kill(pid_t(m_process.processId()), sig); }
    // Ends the peer with no chance to clean up, as a crash would, and waits until it is gone.
    void Kill()
    {
        m_process.kill();
        WaitForExit();
    }
    [[nodiscard]] int ExitCode() const { return m_process.exitCode(); }
    [[nodiscard]] QStringList Lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
};

class QtSingleApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // Lets the peer run without a display server.
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A fresh id for each test keeps its peers apart from those of other tests and of parallel
        // runs.
        m_id = QStringLiteral("velmo-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    std::unique_ptr<Peer> Start(const QStringList& args) { return std::make_unique<Peer>(m_env, QStringList{m_id} + args); }

    QTemporaryDir m_runtime;
    QProcessEnvironment m_env;
    QString m_id;
};

} // namespace

TEST_F(QtSingleApplicationTest, SecondStartDeliversItsMessageToTheFirst)
{
    auto first = Start({"primary"});
    ASSERT_TRUE(first->WaitForLine("primary")) << first->Lines().join('|').toStdString();

    // Percent escapes, an ampersand and two non-ASCII characters: the expected line matches only
    // if the text arrives unchanged.
    const QString address = QStringLiteral("zurizov://opensess?session=%7Babc%7D&account=\u5f20\u4e09");
    auto second = Start({"send", address, "5000"});
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->ExitCode(), 0) << second->Lines().join('|').toStdString();
    EXPECT_TRUE(first->WaitForLine("got " + address)) << first->Lines().join('|').toStdString();

    // The channel lives in the user's private folder, named with the user id, and only
    // the user may use the socket.
    const QFileInfoList entries = QDir(m_runtime.path()).entryInfoList(QDir::System | QDir::Files);
    bool sawSocket = false;
    for (const QFileInfo& entry : entries) {
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(entry.filePath()).constData(), &info), 0);
        EXPECT_TRUE(entry.fileName().contains(QStringLiteral("-%1").arg(::getuid()))) << entry.fileName().toStdString();
        // The mask keeps the bits of group and others: 0600 gives 0 and passes, 0644 would give
        // 044 and fail.
        EXPECT_EQ(info.st_mode & 077, 0u) << entry.fileName().toStdString();
        sawSocket = sawSocket || S_ISSOCK(info.st_mode);
    }
    EXPECT_TRUE(sawSocket);

    // A start on its own while the first runs finds it running.
    auto third = Start({"primary"});
    ASSERT_TRUE(third->WaitForExit());
    EXPECT_EQ(third->ExitCode(), 2);

    auto quit = Start({"send", "quit", "5000"});
    ASSERT_TRUE(quit->WaitForExit());
    EXPECT_TRUE(first->WaitForExit());
    EXPECT_EQ(first->ExitCode(), 0);
}

TEST_F(QtSingleApplicationTest, NewStartBecomesPrimaryAfterTheFirstIsKilled)
{
    auto first = Start({"primary"});
    ASSERT_TRUE(first->WaitForLine("primary"));
    first->Kill();

    // The dead holder left its lock file and socket behind; neither counts any more, and a
    // sender does not wait out its timeout on them.
    auto sender = Start({"send", "active", "60000"});
    // Half of the sender's own 60 seconds, so a sender that sat out its timeout would fail here.
    ASSERT_TRUE(sender->WaitForExit(30000));
    EXPECT_EQ(sender->ExitCode(), 3) << sender->Lines().join('|').toStdString();

    auto next = Start({"primary"});
    ASSERT_TRUE(next->WaitForLine("primary")) << next->Lines().join('|').toStdString();
    auto again = Start({"send", "active", "5000"});
    ASSERT_TRUE(again->WaitForExit());
    EXPECT_EQ(again->ExitCode(), 0);
    EXPECT_TRUE(next->WaitForLine("got active"));
}

TEST_F(QtSingleApplicationTest, SharedRuntimeFolderIsNotUsed)
{
    QTemporaryDir open;
    QTemporaryDir temp;
    ASSERT_TRUE(open.isValid() && temp.isValid());
    ::chmod(QFile::encodeName(open.path()).constData(), 0777);
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), open.path());
    // The fallback folder goes below the temporary folder; keep it inside this test's own.
    m_env.insert(QStringLiteral("TMPDIR"), temp.path());

    auto first = Start({"primary"});
    ASSERT_TRUE(first->WaitForLine("primary"));
    auto second = Start({"send", "active", "5000"});
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->ExitCode(), 0);
    EXPECT_TRUE(first->WaitForLine("got active"));
    // Not even a lock file may be left in the folder that is open to everybody.
    EXPECT_TRUE(QDir(open.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    const QString fallback = temp.path() + QStringLiteral("/velmo-%1").arg(::getuid());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
    // Compares the whole permission set, so the folder must be open to its owner and to nobody
    // else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(QDir(fallback).entryList(QDir::System | QDir::Files).isEmpty());
}

TEST_F(QtSingleApplicationTest, TakenTemporaryFolderFallsBackToTheUsersDataFolder)
{
    // Without a runtime folder, and with the temporary name taken in a way this user cannot
    // trust (as another user would take it), the guard must still hold.
    QTemporaryDir temp;
    QTemporaryDir data;
    ASSERT_TRUE(temp.isValid() && data.isValid());
    const QString name = QStringLiteral("velmo-%1").arg(::getuid());
    ASSERT_TRUE(QDir(temp.path()).mkdir(name));
    ::chmod(QFile::encodeName(temp.filePath(name)).constData(), 0777);
    // Rules out the first choice of folder; the name taken above rules out the second, which
    // leaves the data folder.
    m_env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    m_env.insert(QStringLiteral("TMPDIR"), temp.path());
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());

    auto first = Start({"primary"});
    ASSERT_TRUE(first->WaitForLine("primary")) << first->Lines().join('|').toStdString();
    // Exit code 2 shows that both processes settled on the same folder; with different ones, each
    // would have become primary.
    auto second = Start({"primary"});
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->ExitCode(), 2) << second->Lines().join('|').toStdString();
    auto sender = Start({"send", "active", "5000"});
    ASSERT_TRUE(sender->WaitForExit());
    EXPECT_EQ(sender->ExitCode(), 0);
    EXPECT_TRUE(first->WaitForLine("got active"));

    EXPECT_TRUE(QDir(temp.filePath(name)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(data.filePath(name)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(QtSingleApplicationTest, UnansweredMessageToAStoppedHolderIsUnknownNotLost)
{
    auto first = Start({"primary"});
    ASSERT_TRUE(first->WaitForLine("primary"));
    first->Signal(SIGSTOP);

    // The stopped holder cannot answer in time, yet it will read the message when it resumes:
    // the sender must not take that for "nobody got it".
    auto sender = Start({"send", "active", "1500"});
    // Kept in a variable so that the holder is resumed before a failed assertion can leave the
    // test.
    const bool senderEnded = sender->WaitForExit();
    first->Signal(SIGCONT);
    ASSERT_TRUE(senderEnded);
    // Differs from the 3 a sender gives when the holder is dead: here the message may still be
    // read, and the next check shows that it is.
    EXPECT_EQ(sender->ExitCode(), 4) << sender->Lines().join('|').toStdString();
    EXPECT_TRUE(first->WaitForLine("got active"));
}
