/*
 * Starts a child that crashes on purpose in a chosen mode and checks the text dump it leaves.
 * Crash runs the child and returns its output and the way it ended; the output gives the dump's id
 * and, where a test needs them, the address ranges of known code. ReadDump then parses the file of
 * that id from the test's own temporary folder. The exit signal is checked as well, since handling
 * a crash must not hide it.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVector>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

// answered and blocksSignals exclude each other, and both stay false for a thread line of another
// form. pc and sp are 0 unless the line gives them.
struct ThreadDump
{
    quint64 pc = 0;
    quint64 sp = 0;
    QVector<quint64> frames;
    bool answered = false;
    bool blocksSignals = false;
};

// complete is set by the end line alone, so a file that is unreadable, has another first line or
// was cut short leaves it false.
struct Dump
{
    int signal = 0;
    quint64 address = 0;
    qint64 pid = 0;
    qint64 crashedThread = 0;
    QMap<qint64, ThreadDump> threads;
    bool hasMaps = false;
    bool complete = false;
};

Dump ReadDump(const QString& path)
{
    Dump dump;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return dump;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != "VELMO-CRASHDUMP 1") {
        return dump;
    }
    // Frame lines belong to the thread line above them. The pointer leads into the map, whose
    // nodes stay in place when others are added.
    ThreadDump* current = nullptr;
    for (const QByteArray& line : lines) {
        // split gives at least one field, so f[0] exists even for a blank line; value() gives an
        // empty field past the end, which parses as 0.
        const QList<QByteArray> f = line.split(' ');
        if (f[0] == "signal") {
            dump.signal = f.value(1).toInt();
        } else if (f[0] == "address") {
            // mid(2) drops the 0x: "0x10" becomes "10", which in base 16 is 16.
            dump.address = f.value(1).mid(2).toULongLong(nullptr, 16);
        } else if (f[0] == "pid") {
            dump.pid = f.value(1).toLongLong();
        } else if (f[0] == "crashed-thread") {
            dump.crashedThread = f.value(1).toLongLong();
        } else if (f[0] == "thread") {
            current = &dump.threads[f.value(1).toLongLong()];
            // "thread 12 pc 0x4a0 sp 0x7f0" has pc in field 2 and the numbers in fields 3 and 5,
            // while "thread 12 blocks-signals" has neither number.
            current->answered = f.value(2) == "pc";
            current->blocksSignals = f.value(2) == "blocks-signals";
            current->pc = f.value(3).mid(2).toULongLong(nullptr, 16);
            current->sp = f.value(5).mid(2).toULongLong(nullptr, 16);
        } else if (f[0] == "frame" && current) {
            current->frames << f.value(1).mid(2).toULongLong(nullptr, 16);
        } else if (f[0] == "maps") {
            dump.hasMaps = true;
            current = nullptr;
        } else if (f[0] == "end") {
            dump.complete = true;
        }
    }
    return dump;
}

// Half-open, as the linker's stop symbol is the first address past the section: 0x1000 to 0x1040
// holds 0x103f but not 0x1040.
struct Range
{
    quint64 from = 0;
    quint64 to = 0;
    [[nodiscard]] bool Holds(quint64 address) const { return address >= from && address < to; }
};

struct ChildRun
{
    QString output;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = 0;
};

// A child that hangs instead of ending is killed after timeoutMs and reported as such.
ChildRun Crash(const QString& folder, const QString& mode, int timeoutMs = 60000)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Under AddressSanitizer its own handlers would take the fatal signals from the one tested.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Options already set are kept in front, so "a=1" becomes "a=1:handle_segv=0" and so on; the
    // separator is left out when there are none.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? "" : ":") +
                   "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:allow_user_segv_handler=1");
    child.setProcessEnvironment(env);
    child.start(velmo::test::BuildPath("CRASH_CHILD"), {folder, mode});
    ChildRun run;
    // The wait after kill() collects the exit status. A killed child also counts as a crash exit,
    // but with SIGKILL as its code, so the signal checks in the tests tell a hang from the
    // expected end.
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
    }
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    run.status = child.exitStatus();
    run.exitCode = child.exitCode();
    return run;
}

} // namespace

TEST(CrashDump, CrashingChildLeavesAReadableDump)
{
    struct Case
    {
        const char* mode;
        int signal;
        bool faultAt0x10;
        // The main thread and two idle workers make 3; segv-worker crashes on a thread of its own,
        // which makes 4.
        int threads;
    };
    const Case cases[] = {
        {"segv", SIGSEGV, true, 3},
        {"abort", SIGABRT, false, 3},
        {"segv-worker", SIGSEGV, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const ChildRun run = Crash(folder.path(), c.mode);

        // The process still ends by its own signal.
        EXPECT_EQ(run.status, QProcess::CrashExit);
        EXPECT_EQ(run.exitCode, c.signal);

        const QRegularExpressionMatch code =
            QRegularExpression(R"(code 0x([0-9a-f]+) 0x([0-9a-f]+) 0x([0-9a-f]+) 0x([0-9a-f]+))").match(run.output);
        const QRegularExpressionMatch dumped = QRegularExpression(R"(dumped ([0-9a-f-]{36}) 1)").match(run.output);
        ASSERT_TRUE(code.hasMatch() && dumped.hasMatch()) << run.output.toStdString();
        const Range crashCode{code.captured(1).toULongLong(nullptr, 16), code.captured(2).toULongLong(nullptr, 16)};
        const Range workerCode{code.captured(3).toULongLong(nullptr, 16), code.captured(4).toULongLong(nullptr, 16)};

        const QStringList files = QDir(folder.path()).entryList({"*.dmp"}, QDir::Files);
        ASSERT_EQ(files, QStringList{dumped.captured(1) + ".dmp"});
        const Dump dump = ReadDump(folder.filePath(files.first()));
        ASSERT_TRUE(dump.complete);
        EXPECT_TRUE(dump.hasMaps);
        EXPECT_EQ(dump.signal, c.signal);
        if (c.faultAt0x10) {
            EXPECT_EQ(dump.address, 0x10u);
        }

        ASSERT_EQ(dump.threads.size(), c.threads);
        ASSERT_TRUE(dump.threads.contains(dump.crashedThread));
        const ThreadDump& crashed = dump.threads[dump.crashedThread];
        // abort() raises its signal inside the C library, so only the write to 0x10 leaves the pc
        // in the crash section.
        if (c.faultAt0x10) {
            EXPECT_TRUE(crashCode.Holds(crashed.pc));
        }
        int idleWorkers = 0;
        for (auto it = dump.threads.cbegin(); it != dump.threads.cend(); ++it) {
            EXPECT_TRUE(it->answered) << it.key();
            EXPECT_NE(it->sp, 0u);
            EXPECT_FALSE(it->frames.isEmpty());
            // An idle worker waits inside library code, so its own section is looked for among all
            // its frames, not in the pc.
            const bool inWorker =
                std::any_of(it->frames.cbegin(), it->frames.cend(), [&](quint64 f) { return workerCode.Holds(f); });
            idleWorkers += inWorker ? 1 : 0;
        }
        EXPECT_EQ(idleWorkers, 2);
    }
}

TEST(CrashDump, ThreadsThatBlockSignalsLeaveTheOthersTheirStacks)
{
    // Twenty threads that block every signal come before the idle workers; asked one by one with
    // a wait each, they used up the budget and the workers were never asked.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ChildRun run = Crash(folder.path(), "segv-behind-blockers");
    EXPECT_EQ(run.status, QProcess::CrashExit);
    EXPECT_EQ(run.exitCode, SIGSEGV);
    const QRegularExpressionMatch code =
        QRegularExpression(R"(code 0x([0-9a-f]+) 0x([0-9a-f]+) 0x([0-9a-f]+) 0x([0-9a-f]+))").match(run.output);
    const QRegularExpressionMatch dumped = QRegularExpression(R"(dumped ([0-9a-f-]{36}) 1)").match(run.output);
    ASSERT_TRUE(code.hasMatch() && dumped.hasMatch()) << run.output.toStdString();
    const Range workerCode{code.captured(3).toULongLong(nullptr, 16), code.captured(4).toULongLong(nullptr, 16)};
    const Dump dump = ReadDump(folder.filePath(dumped.captured(1) + ".dmp"));
    ASSERT_TRUE(dump.complete);
    // 20 blocking threads, two idle workers and the main thread.
    ASSERT_EQ(dump.threads.size(), 23);
    int blocking = 0;
    int idleWorkers = 0;
    for (auto it = dump.threads.cbegin(); it != dump.threads.cend(); ++it) {
        blocking += it->blocksSignals ? 1 : 0;
        EXPECT_TRUE(it->answered || it->blocksSignals) << it.key();
        const bool inWorker =
            std::any_of(it->frames.cbegin(), it->frames.cend(), [&](quint64 f) { return workerCode.Holds(f); });
        // The blocking threads also wait in the worker section, so only threads that answered are
        // counted as idle workers.
        idleWorkers += it->answered && inWorker ? 1 : 0;
    }
    EXPECT_EQ(blocking, 20);
    EXPECT_EQ(idleWorkers, 2);
    EXPECT_TRUE(dump.threads[dump.crashedThread].answered);
}

TEST(CrashDump, MissingFolderIsReportedAndTheProcessStillEnds)
{
    QTemporaryDir parent;
    // The folder is never created, so no dump can be written: the callback prints 0 after the id,
    // and the process must still end by its signal.
    const ChildRun run = Crash(parent.filePath("absent"), "segv");
    EXPECT_EQ(run.status, QProcess::CrashExit);
    EXPECT_EQ(run.exitCode, SIGSEGV);
    EXPECT_TRUE(QRegularExpression(R"(dumped [0-9a-f-]{36} 0)").match(run.output).hasMatch()) << run.output.toStdString();
}

TEST(CrashDump, StackOverflowOnAnyThreadLeavesADump)
{
    struct Case
    {
        const char* mode;
        bool onMainThread;
    };
    const Case cases[] = {
        {"overflow", true},
        {"overflow-thread", false},
        {"overflow-started", false},
        {"overflow-qthread", false},
        {"overflow-own-pool", false},
        {"overflow-qt-pool", false},
        {"overflow-concurrent", false},
        {"overflow-concurrent-map", false},
        {"overflow-pool", false},
        {"overflow-factory", false},
        {"overflow-task-pool", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const ChildRun run = Crash(folder.path(), c.mode);
        EXPECT_EQ(run.status, QProcess::CrashExit);
        EXPECT_EQ(run.exitCode, SIGSEGV);
        const QRegularExpressionMatch dumped = QRegularExpression(R"(dumped ([0-9a-f-]{36}) 1)").match(run.output);
        // SIGSEGV as the exit code proves little here, since the kernel ends the process with it
        // too when the handler has no stack to run on. The dumped line shows that the handler ran,
        // which after an overflow takes a separate signal stack on that very thread.
        ASSERT_TRUE(dumped.hasMatch()) << run.output.toStdString();
        const Dump dump = ReadDump(folder.filePath(dumped.captured(1) + ".dmp"));
        ASSERT_TRUE(dump.complete);
        EXPECT_EQ(dump.signal, SIGSEGV);
        // On Linux the main thread's id equals the process id.
        EXPECT_EQ(dump.crashedThread == dump.pid, c.onMainThread);
        ASSERT_TRUE(dump.threads.contains(dump.crashedThread));
        EXPECT_FALSE(dump.threads[dump.crashedThread].frames.isEmpty());
    }
}

TEST(CrashDump, FaultInsideTheDumpCallbackEndsTheProcess)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The callback aborts after the dump of a segmentation fault was written.
    const ChildRun run = Crash(folder.path(), "abort-in-callback", 15000);
    EXPECT_EQ(run.status, QProcess::CrashExit);
    // The abort comes while the segmentation fault is being handled, so SIGABRT shows that the
    // second signal ended the process. A hang would be killed after 15 seconds and give SIGKILL.
    EXPECT_EQ(run.exitCode, SIGABRT);
    const QRegularExpressionMatch dumped = QRegularExpression(R"(dumped ([0-9a-f-]{36}) 1)").match(run.output);
    ASSERT_TRUE(dumped.hasMatch()) << run.output.toStdString();
    EXPECT_TRUE(ReadDump(folder.filePath(dumped.captured(1) + ".dmp")).complete);
}
