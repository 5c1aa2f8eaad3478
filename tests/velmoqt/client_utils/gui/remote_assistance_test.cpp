/*
 * Runs StartRomoteAssistance against a fake program that writes the arguments it receives to a
 * file. The fixture copies that fake twice, as the program and as the elevator, and installs a
 * setup whose callbacks give fixed rights, answer the question and collect the notices. A test
 * starts the program, then reads the recorded arguments, the log or the state of the child
 * process. The setup and the environment variables are global to the process, so each test puts
 * them in place before the start and TearDown resets them. Started processes belong to the
 * fixture's owner object, which is how the tests find them again.
 */
#include "client_utils/gui/elevation.h"
#include "client_utils/gui/remote_assistance.h"

#include "custom_message_box.h"

#include "gui_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMetaMethod>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace ClientUtils;

namespace {

// Used for both the folder and the program in it, giving
// ".../velmo-remote-assistance/velmo-remote-assistance".
const QString kProgramName = QStringLiteral("velmo-remote-assistance");

// The arguments a fake program wrote, waiting for it to write them.
QStringList Recorded(const QString& record)
{
    // The child runs on its own, so its file turns up some time after the start call has returned.
    // The wait keeps the event loop running and gives up after 30 seconds.
    if (!QTest::qWaitFor([&] { return QFile::exists(record); }, 30000)) {
        ADD_FAILURE() << "nothing recorded in " << record.toStdString();
        return {};
    }
    QFile file(record);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList arguments;
    // Each argument ends with a zero byte, which keeps blanks and quotes inside an argument
    // intact. "a\0b\0" splits into "a", "b" and an empty rest.
    for (const QByteArray& argument : file.readAll().split('\0')) {
        arguments.append(QString::fromUtf8(argument));
    }
    arguments.removeLast(); // after the last terminator
    return arguments;
}

// The form in which the value after --uacType is expected on the command line.
QString Base64(const char* text)
{
    return QString::fromLatin1(QByteArray(text).toBase64());
}

// Shares the fakes, the recorded questions and notices, and the owner of the started processes.
// The temporary folder is a member, so every test gets its own programs and record file.
class RemoteAssistanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed where the client expects it, below a folder whose name holds blanks.
        const QString folder = m_dir.path() + QStringLiteral("/Velmo Client/") + kProgramName;
        // QFile::copy does not create folders, so the path has to exist first.
        QDir().mkpath(folder);
        m_program = folder + QLatin1Char('/') + kProgramName;
        m_elevator = m_dir.path() + QStringLiteral("/fake elevator");
        for (const QString& copy : {m_program, m_elevator}) {
            ASSERT_TRUE(QFile::copy(velmo::test::BuildPath("VELMO_FAKE_PROGRAM"), copy));
            // Sets the owner's execute right on the copy explicitly, since a start would fail
            // without it.
            QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_record = m_dir.path() + QStringLiteral("/arguments");
        // A child process inherits the environment, so this has to be set before the start; it
        // tells the fake where to write.
        qputenv("VELMO_FAKE_RECORD", m_record.toLocal8Bit());
        qunsetenv("VELMO_FAKE_STAY");
    }

    void TearDown() override
    {
        // Let the started fakes end on their own before their owner goes.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                for (const QProcess* process : m_owner.findChildren<QProcess*>()) {
                    if (process->state() != QProcess::NotRunning) {
                        return false;
                    }
                }
                return true;
            },
            30000));
        // The callbacks made by Install point into this fixture, so they must not stay installed
        // after it is gone.
        SetRemoteAssistanceSetup(RemoteAssistanceSetup());
        qunsetenv("VELMO_FAKE_RECORD");
        qunsetenv("VELMO_FAKE_STAY");
    }

    // Installs the setup with the fake program, the fake elevator and a fixed kind of rights.
    void Install(const QString& uacType)
    {
        RemoteAssistanceSetup setup;
        setup.programPath = m_program;
        setup.elevatorPath = m_elevator;
        // Captures the string by value, because the parameter is gone by the time the callback
        // runs.
        setup.uacType = [uacType] { return uacType; };
        // Joins title and text with a bar, so one string comparison covers both. The answer is
        // read when the question is asked, so a test may set m_answerYes after Install.
        setup.askElevation = [this](const QString& title, const QString& text) {
            m_questions.append(title + QLatin1Char('|') + text);
            return m_answerYes;
        };
        setup.tellUser = [this](const QString&, const QString& text) { m_notices.append(text); };
        SetRemoteAssistanceSetup(setup);
    }

    // The fakes are started by the test process itself, so its own id is the expected parent id.
    QString Ppid() const { return QStringLiteral("--ppid=%1").arg(QCoreApplication::applicationPid()); }

    QTemporaryDir m_dir;
    QString m_program;
    QString m_elevator;
    QString m_record;
    bool m_answerYes = false;
    QStringList m_questions;
    QStringList m_notices;
    QObject m_owner;
};

TEST_F(RemoteAssistanceTest, TheProgramReceivesTheCallersArgumentsThenPpidAndRights)
{
    // Both kinds of rights start the program directly: nobody is asked, and the recorded list
    // begins with the caller's arguments, not with a program path.
    for (const char* rights : {"full", "user"}) {
        // Without this the second round would find the file of the first one and read it at once.
        QFile::remove(m_record);
        Install(QString::fromLatin1(rights));
        guitest::LogCapture log;
        EXPECT_EQ(StartRomoteAssistance({QStringLiteral("--connect=abc"), QStringLiteral("two words")}, &m_owner),
            RemoteAssistanceStart::Started);
        EXPECT_EQ(Recorded(m_record), (QStringList{QStringLiteral("--connect=abc"), QStringLiteral("two words"), Ppid(),
                                          QStringLiteral("--uacType"), Base64(rights)}));
        // The number in the log line tells whether the start worked: 1 here, 0 when the program is
        // missing.
        EXPECT_TRUE(log.Has(zr::kLogInfo, ("Invoke RomoteAssistance process path: " + m_program + " value:1").toStdString()));
        EXPECT_TRUE(m_questions.isEmpty());
    }
}

TEST_F(RemoteAssistanceTest, LimitedRightsAskFirstAndCancelStartsNothing)
{
    Install(QStringLiteral("limited"));
    m_answerYes = false;
    EXPECT_EQ(StartRomoteAssistance({QStringLiteral("--x")}, &m_owner), RemoteAssistanceStart::Declined);
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.first().startsWith(QStringLiteral("Tip|To use Remote Assistance")));
    EXPECT_TRUE(m_questions.first().endsWith(QStringLiteral("Do you want to perform UAC authorization?")));
    // Gives anything queued by the call a chance to run before the record file is checked for
    // absence.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(m_record));
}

TEST_F(RemoteAssistanceTest, LimitedRightsAndYesRunTheProgramThroughTheElevatorAsFull)
{
    Install(QStringLiteral("limited"));
    m_answerYes = true;
    // The quotes and blanks inside one argument would expose any joining and splitting of a
    // command line on the way through the elevator.
    EXPECT_EQ(StartRomoteAssistance({QStringLiteral("--x"), QStringLiteral("a \"quoted\" word")}, &m_owner),
        RemoteAssistanceStart::Started);
    // The elevator gets the program and every argument as separate items.
    EXPECT_EQ(Recorded(m_record), (QStringList{m_program, QStringLiteral("--x"), QStringLiteral("a \"quoted\" word"),
                                      Ppid(), QStringLiteral("--uacType"), Base64("full")}));
}

TEST_F(RemoteAssistanceTest, WithoutAWayToElevateTheUserIsToldAndNothingStarts)
{
    Install(QStringLiteral("limited"));
    RemoteAssistanceSetup setup;
    setup.programPath = m_program;
    // The path names no file, so elevation cannot work. This setup replaces the one from Install
    // completely.
    setup.elevatorPath = m_dir.path() + QStringLiteral("/no-such-elevator");
    setup.uacType = [] { return QStringLiteral("limited"); };
    // Would answer yes, so a start that does not happen is due to the missing elevator alone. The
    // empty list of questions below shows that the check comes before asking.
    setup.askElevation = [this](const QString&, const QString& text) {
        m_questions.append(text);
        return true;
    };
    setup.tellUser = [this](const QString&, const QString& text) { m_notices.append(text); };
    SetRemoteAssistanceSetup(setup);
    guitest::LogCapture log;
    EXPECT_EQ(StartRomoteAssistance({}, &m_owner), RemoteAssistanceStart::ElevationUnavailable);
    EXPECT_TRUE(m_questions.isEmpty());
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_TRUE(m_notices.first().contains(QStringLiteral("cannot be obtained")));
    EXPECT_TRUE(log.Has(zr::kLogWarning, "no elevation helper"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(m_record));
}

TEST_F(RemoteAssistanceTest, AMissingProgramIsReportedAndLogged)
{
    Install(QStringLiteral("full"));
    // Removed after Install, so the setup still names a path that used to be valid.
    ASSERT_TRUE(QFile::remove(m_program));
    guitest::LogCapture log;
    EXPECT_EQ(StartRomoteAssistance({}, &m_owner), RemoteAssistanceStart::Failed);
    EXPECT_TRUE(log.Has(zr::kLogInfo, ("Invoke RomoteAssistance process path: " + m_program + " value:0").toStdString()));
}

TEST_F(RemoteAssistanceTest, TheProgramRunsAsAChildThatEndsWhenTheApplicationQuits)
{
    Install(QStringLiteral("full"));
    // Makes the fake keep running after it has written its arguments. It must be set before the
    // start, as the child gets its environment then.
    qputenv("VELMO_FAKE_STAY", "1");
    guitest::LogCapture log;
    ASSERT_EQ(StartRomoteAssistance({}, &m_owner), RemoteAssistanceStart::Started);
    // Called only to wait until the child is up and has written its file; the arguments are not
    // needed here.
    Recorded(m_record);
    EXPECT_TRUE(IsRemoteAssistanceRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.Has(zr::kLogInfo, "RomoteAssistance process output : fake program running"); }, 30000));

    // What the application does on its way out.
    QMetaMethod::fromSignal(&QCoreApplication::aboutToQuit).invoke(qApp, Qt::DirectConnection);
    EXPECT_TRUE(QTest::qWaitFor([] { return !IsRemoteAssistanceRunning(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.Has(zr::kLogWarning, "RomoteAssistance process exit code "); }, 30000));
}

TEST_F(RemoteAssistanceTest, AChildThatIgnoresTheEndRequestIsKilledAfterAShortGraceAndLogged)
{
    Install(QStringLiteral("full"));
    // This value makes the fake ignore the request to end, so only a kill can stop it.
    qputenv("VELMO_FAKE_STAY", "deaf");
    guitest::LogCapture log;
    ASSERT_EQ(StartRomoteAssistance({}, &m_owner), RemoteAssistanceStart::Started);
    Recorded(m_record);
    const QList<QProcess*> children = m_owner.findChildren<QProcess*>();
    ASSERT_EQ(children.size(), 1);
    // The child may be deleted once it has finished; the guarded pointer would then read null
    // instead of dangling.
    QPointer<QProcess> child = children.first();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Has(zr::kLogInfo, "fake program running"); }, 30000));

    QMetaMethod::fromSignal(&QCoreApplication::aboutToQuit).invoke(qApp, Qt::DirectConnection);
    // There is no wait before these checks: the kill and the wait for the end have to be done by
    // the time the signal handler returns, as a quitting application runs no further event loop.
    EXPECT_TRUE(log.Has(zr::kLogWarning, "of the request to end; killing it"));
    ASSERT_FALSE(child.isNull());
    EXPECT_EQ(child->state(), QProcess::NotRunning);
    // Qt reports a killed process as crashed, which tells the kill apart from an end on request.
    EXPECT_EQ(child->exitStatus(), QProcess::CrashExit);
}

TEST_F(RemoteAssistanceTest, QuittingDoesNotWaitForAnElevatedChildItCannotSignal)
{
    // Limited rights and a yes send the start through the elevator, and that makes the child one
    // the client may not signal.
    Install(QStringLiteral("limited"));
    m_answerYes = true;
    qputenv("VELMO_FAKE_STAY", "1");
    guitest::LogCapture log;
    ASSERT_EQ(StartRomoteAssistance({}, &m_owner), RemoteAssistanceStart::Started);
    Recorded(m_record);
    const QList<QProcess*> children = m_owner.findChildren<QProcess*>();
    ASSERT_EQ(children.size(), 1);
    QProcess* child = children.first();

    QMetaMethod::fromSignal(&QCoreApplication::aboutToQuit).invoke(qApp, Qt::DirectConnection);
    EXPECT_TRUE(log.Has(zr::kLogWarning, "cannot be ended by the client"));
    // Neither signalled nor waited for, and no longer owned: its destruction would wait too.
    EXPECT_EQ(child->state(), QProcess::Running);
    EXPECT_EQ(child->parent(), nullptr);

    // The child has no parent any more, so neither TearDown nor m_owner will find it. The test has
    // to end it and delete it, and waits in between so that the destructor meets a finished
    // process.
    child->kill();
    child->waitForFinished();
    delete child;
}

TEST_F(RemoteAssistanceTest, TheDefaultQuestionIsTheClientsMessageBox)
{
    for (const bool yes : {false, true}) {
        QFile::remove(m_record);
        // Sets no askElevation, so the default question, a real message box, is used. The two
        // rounds answer it with Cancel and then with Yes.
        RemoteAssistanceSetup setup;
        setup.programPath = m_program;
        setup.elevatorPath = m_elevator;
        setup.uacType = [] { return QStringLiteral("limited"); };
        SetRemoteAssistanceSetup(setup);

        QString seenText;
        auto* timer = new QTimer(&m_owner);
        timer->setInterval(5);
        // The start call blocks while the modal box is open, so the answer has to come from a
        // timer that runs in the box's own event loop. It looks every 5 ms until the box is
        // visible.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, yes, &seenText] {
            auto* box = qobject_cast<CCustomMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                return;
            }
            // Stopped before the click, so that a further tick cannot press a button again while
            // the box closes.
            timer->stop();
            // Gathers the text of all labels, so the check does not depend on which label holds
            // the question.
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                seenText += label->text();
            }
            box->buttonBox()->button(yes ? QDialogButtonBox::Yes : QDialogButtonBox::Cancel)->click();
        });
        timer->start();
        EXPECT_EQ(StartRomoteAssistance({}, &m_owner),
            yes ? RemoteAssistanceStart::Started : RemoteAssistanceStart::Declined);
        EXPECT_TRUE(seenText.contains(QStringLiteral("Do you want to perform UAC authorization?")))
            << seenText.toStdString();
        if (yes) {
            // The first recorded item is the program's path, which shows that a yes went through
            // the elevator.
            EXPECT_EQ(Recorded(m_record).first(), m_program);
        } else {
            QCoreApplication::processEvents();
            EXPECT_FALSE(QFile::exists(m_record));
        }
    }
}

TEST(RemoteAssistancePath, BesideTheClientByDefault)
{
    // An empty setup leaves the path open, so the built-in default has to be worked out from the
    // application's folder.
    SetRemoteAssistanceSetup(RemoteAssistanceSetup());
    EXPECT_EQ(GetRemoteAssistanceProgramPath(),
        QCoreApplication::applicationDirPath() + QStringLiteral("/velmo-remote-assistance/velmo-remote-assistance"));
}

} // namespace
