// The program and the application object as processes: later starts of the real velmoqt handing
// their requests to the running one, and the ways out of a helper child with a fake
// remote-assistance program, a slow queued write and the questions answered by timer (Xvfb).

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "process_alive.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// Upper bound in milliseconds for one wait on a child process; a normal run ends its waits much
// earlier.
constexpr int kWaitMs = 30000;

// A throw-away profile: its own home and its own private runtime folder (the instance lock).
class Profile {
public:
    // Qt expects the runtime folder to be open to its owner only, so the permissions are narrowed
    // right after the folder is made.
    Profile()
    {
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(RunDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    [[nodiscard]] QString Home() const { return m_home.path(); }
    [[nodiscard]] QString RunDir() const { return m_home.filePath(QStringLiteral("run")); }
    [[nodiscard]] QString LogPath() const { return m_home.filePath(QStringLiteral("Documents/velmoqt/log/Client.log")); }
    // Empty while the log does not exist yet, so a test can poll it from the moment it starts the
    // program.
    [[nodiscard]] QString Log() const
    {
        QFile file(LogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Begins with the environment of the test run and takes out what would lead the child away
    // from this profile: the XDG folders would win over the ones derived from HOME, and a display
    // platform set for the tests would be inherited.
    [[nodiscard]] QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Home());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RunDir());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
        return env;
    }
    // Variables in extra win over those of the profile. The caller owns the process and must keep
    // the pointer as long as the program should run, because QProcess kills its program when it is
    // destroyed.
    std::unique_ptr<QProcess> Start(const QString& program, const QStringList& arguments,
                                    const QProcessEnvironment& extra = {}) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = Environment();
        for (const QString& key : extra.keys()) {
            env.insert(key, extra.value(key));
        }
        process->setProcessEnvironment(env);
        // Keeps Qt's warnings on standard error out of the standard output, which RunHelper reads
        // as JSON lines.
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

private:
    QTemporaryDir m_home;
};

// Does nothing for a process that has already ended; otherwise it kills and reaps it, so that none
// is left when the profile's folder is removed.
void Stop(QProcess& process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

TEST(VelmoqtInstances, LaterStartsHandTheirRequestToTheRunningOneExceptSingleSignOn)
{
    Profile profile;
    auto first = profile.Start(velmo::test::BuildPath("VELMOQT_PATH"), {});
    // This log line marks the end of the start-up. A later start made before it could find no
    // instance ready to take its request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return profile.Log().contains("Application Init _checkUpdate"); }, kWaitMs))
        << first->readAllStandardError().toStdString();

    // An address that opens a chat, then a plain start: each ends at once with 0 and the running
    // instance brings its window forward (the login window before sign-in) and opens the chat.
    struct Case {
        QStringList arguments;
        const char* seen;
    };
    // The log keeps growing over the three starts, so each text must fit its own start only. The
    // last one ends in a space and a bracket after the session: it matches an empty session, but
    // not the {s1} logged by the start before it.
    const Case cases[] = {
        {{"zurizov://opensess?account=abc"}, "another start asks for the window, account:abc, session:"},
        {{"zurizov://opensess?session=%257Bs1%257D"}, "another start asks for the window, account:, session:{s1}"},
        {{}, "another start asks for the window, account:, session: ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seen);
        // The same profile means the same runtime folder, which is how the later start meets the
        // running instance.
        auto later = profile.Start(velmo::test::BuildPath("VELMOQT_PATH"), c.arguments);
        ASSERT_TRUE(later->waitForFinished(kWaitMs));
        EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later->exitCode(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return profile.Log().contains(c.seen); }, kWaitMs)) << profile.Log().toStdString();
    }
    EXPECT_EQ(first->state(), QProcess::Running);

    // A single-sign-on start runs by itself.
    auto sso = profile.Start(velmo::test::BuildPath("VELMOQT_PATH"), {"zurizov://ssologin?token=00"});
    // A start that hands over its request ends quickly; still running after 3 seconds means it did
    // not.
    EXPECT_FALSE(sso->waitForFinished(3000));
    EXPECT_EQ(sso->state(), QProcess::Running);
    Stop(*sso);
    Stop(*first);
}

// Whether each thread of a running process blocks signal sig, from "SigBlk:" of its status.
QMap<qint64, bool> ThreadsBlocking(qint64 pid, int sig)
{
    // Reads the threads from /proc. The result is a snapshot: threads may start or end right after
    // it.
    QMap<qint64, bool> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        // The thread ended between the listing and this read, so it is left out.
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("SigBlk:")) {
                // The mask is hexadecimal and signal n has bit n - 1. For 0000000000004000 bit 14
                // is set, so signal 15 is blocked: shifting by 15 - 1 leaves 1.
                const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
                threads.insert(tid.toLongLong(), (mask >> (sig - 1)) & 1U);
            }
        }
    }
    return threads;
}

// Compares two views of the same threads: the signal masks read from outside before the crash, and
// what the dump says of each thread after it.
TEST(VelmoqtCrash, TheDumpOfTheRealProgramHoldsTheStackOfEveryThreadThatCanBeAsked)
{
    // The graphics driver's threads block every signal: asked one after the other, they used up
    // the wait before the program's own threads were asked.
    Profile profile;
    auto app = profile.Start(velmo::test::BuildPath("VELMOQT_PATH"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return profile.Log().contains("Application Init _checkUpdate"); }, kWaitMs))
        << app->readAllStandardError().toStdString();
    const qint64 pid = app->processId();
    // Has to come before the signal below, since the /proc entries of the threads go away with the
    // process.
    const QMap<qint64, bool> blocking = ThreadsBlocking(pid, SIGRTMAX - 3);
    ASSERT_FALSE(blocking.isEmpty());
    ::kill(static_cast<pid_t>(pid), SIGSEGV);
    ASSERT_TRUE(app->waitForFinished(kWaitMs));
    // The program must still end by a signal after writing its dump, so that whoever started it
    // sees a crash and not a normal exit.
    EXPECT_EQ(app->exitStatus(), QProcess::CrashExit);

    const QDir folder(profile.Home() + QStringLiteral("/Documents/velmoqt/crashrpt"));
    const QStringList dumps = folder.entryList({QStringLiteral("*.dmp")}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1) << folder.path().toStdString();
    QFile file(folder.filePath(dumps.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<qint64, QByteArray> answers; // tid -> "pc", "no-answer" or "blocks-signals"
    // A line of interest reads as the word thread, the thread id and the answer, separated by
    // single spaces. Other lines of the dump are passed over.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 3 && fields[0] == "thread") {
            answers.insert(fields[1].toLongLong(), fields[2]);
        }
    }
    // On Linux the main thread's id equals the process id.
    EXPECT_EQ(answers.value(pid), QByteArray("pc"));
    int askable = 0;
    int answered = 0;
    // Goes by the threads of the snapshot, so one that started later is not judged.
    for (auto it = blocking.cbegin(); it != blocking.cend(); ++it) {
        if (!answers.contains(it.key())) {
            continue; // ended before the crash
        }
        if (it.value()) {
            EXPECT_EQ(answers.value(it.key()), QByteArray("blocks-signals")) << it.key();
        } else {
            ++askable;
            answered += answers.value(it.key()) == "pc" ? 1 : 0;
        }
    }
    // A thread may block signals for a moment (while starting another one, say).
    EXPECT_GE(answered, askable - 1) << answered << " of " << askable;
    // Guards against an empty success: with no askable threads the comparison above would hold as
    // well.
    EXPECT_GT(askable, 3);
}

// One run of the helper: its JSON lines and exit code.
struct HelperRun {
    // Stays -1 when the helper hangs or dies by a signal, which no expected exit code equals.
    int exitCode = -1;
    QList<QJsonObject> lines;
    // Gives the value from the first line that has the key. Undefined means that the helper never
    // printed it, which is different from a printed false.
    [[nodiscard]] QJsonValue Find(const char* key) const
    {
        for (const QJsonObject& line : lines) {
            if (line.contains(key)) {
                return line.value(key);
            }
        }
        return QJsonValue::Undefined;
    }
};

HelperRun RunHelper(const Profile& profile, const QString& mode, const QString& answer, const QString& raProgram)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("VELMO_HELPER_MODE"), mode);
    // The helper removes this variable from its own environment as it starts, so it can turn up in
    // a restart's environment only if the original one was kept.
    extra.insert(QStringLiteral("VELMO_HELPER_STARTED_WITH"), QStringLiteral("the probe"));
    // An empty answer or program is left unset: the helper then answers no question and starts no
    // child.
    if (!answer.isEmpty()) {
        extra.insert(QStringLiteral("VELMO_ANSWER"), answer);
    }
    if (!raProgram.isEmpty()) {
        extra.insert(QStringLiteral("VELMO_RA_PROGRAM"), raProgram);
    }
    auto helper = profile.Start(velmo::test::BuildPath("HELPER_PATH"), {}, extra);
    HelperRun run;
    // A hang is recorded as a failure, yet the run is still returned, with exit code -1 and no
    // lines, so the caller's own checks go on.
    if (!helper->waitForFinished(kWaitMs)) {
        Stop(*helper);
        ADD_FAILURE() << "helper hangs";
        return run;
    }
    run.exitCode = helper->exitStatus() == QProcess::NormalExit ? helper->exitCode() : -1;
    for (const QByteArray& line : helper->readAllStandardOutput().split('\n')) {
        // Whatever is not a JSON object is skipped, including the empty piece after the last line
        // break.
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject()) {
            run.lines.append(doc.object());
        }
    }
    return run;
}

// Supplies the fake remote-assistance program: a copy of sleep under the expected name, which the
// helper starts for 60 seconds. The copy lies in a folder of its own, apart from the profile.
class QuitRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ra = m_programs.filePath(QStringLiteral("velmo-remote-assistance"));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), m_ra));
        QFile(m_ra).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_programs;
    QString m_ra;
};

// Exit code 3 is the helper's own sign that the quit came back to it. Together with asked being
// true, this shows that the question appeared and that Cancel stopped the quit before its log
// line.
TEST_F(QuitRoad, DecliningTheRemoteAssistanceQuestionEndsNothing)
{
    Profile profile;
    const HelperRun run = RunHelper(profile, "quit", "Cancel", m_ra);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.Find("returned"), QJsonValue(false));
    EXPECT_EQ(run.Find("asked"), QJsonValue(true));
    EXPECT_FALSE(profile.Log().contains("PrepareQuitApp normal"));
}

// A quit that goes through ends the process inside PrepareQuitApp, so the helper never reaches the
// line that prints returned, and the exit code is 0 instead of 3.
TEST_F(QuitRoad, AConfirmedQuitEndsTheHelperAndItsChildAndKeepsWhatWasQueued)
{
    Profile profile;
    const HelperRun run = RunHelper(profile, "quit", "Ok", m_ra);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Find("returned"), QJsonValue(QJsonValue::Undefined));  // it never returns
    EXPECT_EQ(run.Find("restart"), QJsonValue(QJsonValue::Undefined));
    const qint64 ra = run.Find("ra").toVariant().toLongLong();
    ASSERT_GT(ra, 0);
    // The child would sleep for 60 seconds, so being gone within 5 means that the quit ended it.
    EXPECT_TRUE(QTest::qWaitFor([ra] { return !ProcessAlive(ra); }, 5000));

    // The write queued just before the quit is on disk, the geometry is kept and the last line
    // of the quit reached the log.
    QFile posted(QDir(profile.Home()).filePath("posted.txt"));
    // The queued task sleeps half a second before it writes, so the file exists only if the quit
    // waited for the queue.
    ASSERT_TRUE(posted.open(QIODevice::ReadOnly));
    EXPECT_EQ(posted.readAll(), "written");
    // The helper reports the path of its settings file itself; the rectangle is the one its
    // geometry source returns.
    QSettings ini(run.Find("ini").toString(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("default/rect").toRect(), QRect(11, 22, 333, 444));
    EXPECT_TRUE(profile.Log().contains("Application -------------> PrepareQuitApp normal!!! "));
}

// Nothing here would answer a question, so a message box would hold the helper until RunHelper
// gives up on it. Exit code 0 shows that none came.
TEST_F(QuitRoad, WithoutRemoteAssistanceNothingIsAsked)
{
    Profile profile;
    const HelperRun run = RunHelper(profile, "quit", "", "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(profile.Log().contains("PrepareQuitApp normal"));
}

TEST_F(QuitRoad, RestartsPassTheForgottenPasswordArgumentOrNothing)
{
    struct Case {
        const char* mode;
        QStringList arguments;
        const char* logged;
    };
    // Only logout carries an argument. Switching the account is a plain restart, so both leave the
    // same log line.
    const Case cases[] = {
        {"logout", {"OpenForgotPwd"}, "Application ---------------> Logout"},
        {"switch", {}, "Application ---------------> Restart "},
        {"restart", {}, "Application ---------------> Restart "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A fresh profile for each case, so that the log of one run cannot satisfy the check of
        // the next.
        Profile profile;
        const HelperRun run = RunHelper(profile, c.mode, "", "");
        EXPECT_EQ(run.exitCode, 0);
        // An empty argument list is still printed as an array, so this tells a restart without
        // arguments from no restart at all.
        ASSERT_TRUE(run.Find("restart").isArray());
        QStringList arguments;
        for (const QJsonValue& value : run.Find("restart").toArray()) {
            arguments.append(value.toString());
        }
        EXPECT_EQ(arguments, c.arguments);
        // The restart must name the program by its absolute path, whatever path it was started
        // with.
        EXPECT_EQ(run.Find("program").toString(), QFileInfo(velmo::test::BuildPath("HELPER_PATH")).absoluteFilePath());
        // The program comes back with the environment it was started with, also what it took out
        // of its own since (a preloaded library does).
        QStringList environment;
        for (const QJsonValue& value : run.Find("environment").toArray()) {
            environment.append(value.toString());
        }
        EXPECT_TRUE(environment.contains(QStringLiteral("VELMO_HELPER_STARTED_WITH=the probe"))) << environment.join(' ').toStdString();
        EXPECT_TRUE(environment.contains(QStringLiteral("VELMO_HELPER_MODE=") + QLatin1String(c.mode)));
        EXPECT_TRUE(profile.Log().contains(c.logged));
    }
}

} // namespace
