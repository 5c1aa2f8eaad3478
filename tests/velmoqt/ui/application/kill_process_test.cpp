// KillProcessByName on real processes: copies of sleep under chosen names, some our children and
// one started detached (not ours).

#include "ui/application/application.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "process_alive.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// The kill must match the full name and the parent. Linux keeps only 15 characters of a process's
// short name, and there velmo-remote-assistance and velmo-remote-assistance2 both read
// velmo-remote-as, so that name alone could not tell them apart.
TEST(KillProcessByName, EndsOnlyOurChildrenOfExactlyThatName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto program = [&dir](const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString exact = program(QStringLiteral("velmo-remote-assistance"));
    const QString prefix = program(QStringLiteral("velmo-remote"));
    const QString longer = program(QStringLiteral("velmo-remote-assistance2"));
    const QString otherCase = program(QStringLiteral("Velmo-Remote-Assistance"));

    std::vector<std::unique_ptr<QProcess>> children;
    // The exact name comes twice, at index 0 and 1, to show that the kill does not stop at the
    // first match.
    for (const QString& path : {exact, exact, prefix, longer, otherCase}) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(path, {QStringLiteral("60")});
        ASSERT_TRUE(children.back()->waitForStarted());
    }
    // Same program and name, but a detached start does not leave it as our child.
    qint64 stranger = 0;
    ASSERT_TRUE(QProcess::startDetached(exact, {QStringLiteral("60")}, QString(), &stranger));
    ASSERT_TRUE(QTest::qWaitFor([stranger] { return ProcessAlive(stranger); }));

    // Two, not three: the detached one is not counted.
    EXPECT_EQ(CApplication::ChildProcessesNamed(QStringLiteral("velmo-remote-assistance")).size(), 2);
    CApplication::KillProcessByName(QStringLiteral("velmo-remote-assistance"));

    EXPECT_TRUE(children[0]->waitForFinished(5000));
    EXPECT_TRUE(children[1]->waitForFinished(5000));
    // QProcess reports an end by signal as CrashExit.
    EXPECT_EQ(children[0]->exitStatus(), QProcess::CrashExit);
    // The near misses must have survived; they are then ended and reaped here.
    for (size_t i = 2; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->state(), QProcess::Running) << i;
        children[i]->kill();
        children[i]->waitForFinished();
    }
    EXPECT_TRUE(ProcessAlive(stranger));
    ::kill(static_cast<pid_t>(stranger), SIGKILL);
}

} // namespace
