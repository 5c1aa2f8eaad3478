/*
 * Checks how the client and its updater exchange data. On sign-in the client writes the server and
 * account to an ini file, the updater adds the version it found, and the client reads that back to
 * decide whether an update is on offer. The second fixture covers starting the updater: a shell
 * script stands in for the program and records its arguments for the test to compare. Model
 * context and helper folder are process-wide, so each fixture sets its own in SetUp and resets it
 * in TearDown.
 */
#include "ui/shared/update_diplomat.h"
#include "ui/shared/application_helpers.h"
#include "ui/shared/application_update.h"

#include "shell_test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using velmo::shell_test::SignedInContext;

class UpdateSvrInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmo::shell_test::Documents();
        m_context = std::make_shared<SignedInContext>();
        SetModelContext(m_context);
        // Without this a version left by an earlier test would survive, since sign-in keeps it.
        QFile::remove(CUpdateDiplomat::UpdateSvrInfoPath());
    }
    void TearDown() override { SetModelContext(nullptr); }

    // What the updater leaves in the file.
    static void UpdaterWrites(const QString& buin, const QString& version)
    {
        // The folder may not exist yet, because some tests write as the updater without any
        // sign-in before.
        QDir().mkpath(QFileInfo(CUpdateDiplomat::UpdateSvrInfoPath()).path());
        // The values reach the disk at the latest when this local object is destroyed, so the file
        // is complete when the function returns.
        QSettings file(CUpdateDiplomat::UpdateSvrInfoPath(), QSettings::IniFormat);
        // Null and empty differ here: QString() leaves the key out, while "" would write an empty
        // one.
        if (!buin.isNull()) {
            file.setValue("INFO/buin", buin);
        }
        file.setValue("INFO/version", version);
    }

    std::shared_ptr<SignedInContext> m_context;
};

TEST_F(UpdateSvrInfo, EverySignInWritesTheServerAndTheAccountAndKeepsTheVersion)
{
    EXPECT_EQ(CUpdateDiplomat::UpdateSvrInfoPath(), velmo::shell_test::Documents().AppData() + "upgrade/updateSvrInfo.ini");
    CUpdateDiplomat diplomat;
    diplomat._onLoginDone(55);
    {
        QSettings file(CUpdateDiplomat::UpdateSvrInfoPath(), QSettings::IniFormat);
        EXPECT_EQ(file.childGroups(), QStringList{"INFO"});
        EXPECT_EQ(file.value("INFO/host").toString(), "im.example.test");
        EXPECT_EQ(file.value("INFO/port").toString(), "8443");
        EXPECT_EQ(file.value("INFO/buin").toString(), "1001");
        EXPECT_EQ(file.value("INFO/gid").toString(), "55");
    }
    // The version is added between two sign-ins and the host changed before the second, which
    // shows that sign-in replaces its own keys but leaves the version alone.
    UpdaterWrites("1001", "2.0.1");
    m_context->host = "im2.example.test";
    diplomat._onLoginDone(55);
    QSettings file(CUpdateDiplomat::UpdateSvrInfoPath(), QSettings::IniFormat);
    EXPECT_EQ(file.value("INFO/host").toString(), "im2.example.test");
    EXPECT_EQ(file.value("INFO/version").toString(), "2.0.1");
}

TEST_F(UpdateSvrInfo, ANewVersionCountsOnlyForTheCurrentEnterpriseAndNotAsLowerCaseNull)
{
    // The two expectations are separate because they can differ: for "null" GetNewVersion returns
    // the text as it is, yet HasNewVersion says no. A file for 1001 read under 1002 gives an empty
    // version.
    struct Case
    {
        const char* name;
        QString fileBuin;  // null: the key is missing
        QString version;
        qint64 currentBuin;
        QString expectedVersion;
        bool hasNew;
    };
    const Case cases[] = {
        {"same enterprise", "1001", "2.0.1", 1001, "2.0.1", true},
        {"other enterprise", "1001", "2.0.1", 1002, "", false},
        {"lower-case null", "1001", "null", 1001, "null", false},
        {"upper-case NULL is a version", "1001", "NULL", 1001, "NULL", true},
        {"empty version", "1001", "", 1001, "", false},
        {"no buin", QString(), "2.0.1", 1001, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file must go before each case, or the one without a buin would find the key of the
        // case before.
        QFile::remove(CUpdateDiplomat::UpdateSvrInfoPath());
        UpdaterWrites(c.fileBuin, c.version);
        m_context->buin = c.currentBuin;
        EXPECT_EQ(CUpdateDiplomat::GetNewVersion(), c.expectedVersion);
        EXPECT_EQ(HasNewVersion(), c.hasNew);
    }
    QFile::remove(CUpdateDiplomat::UpdateSvrInfoPath());
    EXPECT_FALSE(HasNewVersion());
}

class Updater : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // A folder with a space and a quote: the path reaches the system as one argument.
        m_folder = m_root.filePath("velmo's helpers");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        setHelperProgramDir(m_folder);
    }
    void TearDown() override { setHelperProgramDir({}); }

    void InstallFakeUpdater() const
    {
        // The script writes its arguments one per line to args.txt in its own folder. The quotes
        // around $0 matter, because that folder's name contains a space and an apostrophe.
        QFile script(m_folder + "/update");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
                     "echo checked\n");
        // Closed before anyone starts it, as Linux refuses to execute a file that is still open
        // for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList RecordedArguments() const
    {
        QFile file(m_folder + "/args.txt");
        // No file means the script never ran; the empty list then fails the comparison in the
        // test.
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_root;
    QString m_folder;
};

TEST_F(Updater, StartsWithTheModeAndTheClientsProcessId)
{
    InstallFakeUpdater();
    for (const char* mode : {"background", "foreground"}) {
        SCOPED_TRACE(mode);
        // Otherwise the second mode could be compared with the arguments recorded for the first.
        QFile::remove(m_folder + "/args.txt");
        // Owns the process as its parent, so each round's process is deleted with it.
        QObject owner;
        QProcess* process = CheckUpdate(mode, &owner);
        ASSERT_EQ(process->parent(), &owner);
        EXPECT_EQ(process->program(), m_folder + "/update");
        QSignalSpy finished(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        // The script may already have ended when CheckUpdate returns, in which case finished would
        // not come again.
        ASSERT_TRUE(process->state() == QProcess::NotRunning || finished.wait(10000)) << process->errorString().toStdString();
        EXPECT_EQ(RecordedArguments(),
                  QStringList({mode, QStringLiteral("ppid:%1").arg(QCoreApplication::applicationPid())}));
    }
}

TEST_F(Updater, AMissingUpdaterLeavesTheClientRunning)
{
    QObject owner;
    QProcess* process = CheckUpdate("background", &owner);
    // No updater was installed in the folder. The error is read without waiting, so the failed
    // start must be known by the time CheckUpdate returns.
    EXPECT_EQ(process->error(), QProcess::FailedToStart);
    EXPECT_EQ(process->state(), QProcess::NotRunning);
}

} // namespace
