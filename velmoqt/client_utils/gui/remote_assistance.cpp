/*
 * Starts a helper program as a child process, directly or through an elevation helper, and follows
 * it until it exits or the application quits. The rights reported by the setup or by GetUacType
 * choose the route; the elevated one first needs a usable helper and then the user's consent. Both
 * routes end in Launch, which wires up logging, self-deletion and the quit handler before it
 * starts the process. The elevated flag given there later decides whether the quit ends the child
 * or lets go of it.
 */
#include "client_utils/gui/remote_assistance.h"

#include "client_utils/gui/elevation.h"

#include "custom_message_box.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMetaEnum>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>

namespace ClientUtils {

namespace {

// How long a quit gives the child to end after SIGTERM before it kills it, and then waits for the kill.
constexpr int kQuitGraceMs = 2000;
constexpr int kKillWaitMs = 5000;

// One instance for the process, made on first use. Functions here hold references into it, so
// replacing the setup changes what they see.
RemoteAssistanceSetup& Setup()
{
    static RemoteAssistanceSetup setup;
    return setup;
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Encoded from UTF-8, so "full" is passed as "ZnVsbA==".
QString Base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Empty when no executable file is found. A configured path that is unusable is not replaced by a
// search for pkexec.
QString ElevatorPath()
{
    const QString& configured = Setup().elevatorPath;
    const QString path = configured.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("pkexec")) : configured;
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable() ? path : QString();
}

bool AskElevation(const QString& title, const QString& text)
{
    if (const auto& ask = Setup().askElevation) {
        return ask(title, text);
    }
    // Any result other than Yes, such as closing the box, counts as a refusal.
    CCustomMessageBox box(nullptr, title, text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void TellUser(const QString& title, const QString& text)
{
    if (const auto& tell = Setup().tellUser) {
        tell(title, text);
        return;
    }
    CCustomMessageBox::showWarning(nullptr, title, text);
}

// Whether this process may send the child signals: not when it runs as another user, as a
// program started through the elevation helper does.
bool CanSignal(const QProcess* process, bool elevated)
{
    // A pid of 0 must stop here: kill(0, ...) would address the client's own process group.
    const qint64 pid = process->processId();
    if (elevated || pid <= 0) {
        return false;
    }
    // Signal 0 delivers nothing and only checks permission. A failure other than EPERM, such as a
    // process already gone, still counts as signalable.
    return ::kill(pid_t(pid), 0) == 0 || errno != EPERM;
}

// Runs inside aboutToQuit and blocks it: a child that ignores SIGTERM can hold the quit for 2000 +
// 5000 ms, 7 seconds in all.
void EndOnQuit(QProcess* process, bool elevated)
{
    if (process->state() == QProcess::NotRunning) {
        return;
    }
    if (!CanSignal(process, elevated)) {
        // Waiting would only hold up the quit. Let go of the process object as well: destroying
        // it would wait for the child too.
        ZLOG_WARNING << "RomoteAssistance process " << process->processId()
                     << " runs with administrator rights and cannot be ended by the client; "
                        "quitting without waiting for it";
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        process->setParent(nullptr);
        return;
    }
    process->terminate();
    if (!process->waitForFinished(kQuitGraceMs)) {
        // Our own child (checked above): SIGKILL cannot reach anything else.
        ZLOG_WARNING << "RomoteAssistance process " << process->processId() << " did not end within "
                     << kQuitGraceMs << " ms of the request to end; killing it";
        process->kill();
        process->waitForFinished(kKillWaitMs);
    }
}

void LogOutput(const char* label, const QByteArray& output)
{
    ZLOG_INFO << label << output;
}

// Starts executable as a monitored child; program is what the log names.
bool Launch(const QString& executable, const QStringList& arguments, const QString& program, bool elevated,
    QObject* parent)
{
    auto* process = new QProcess(parent);
    // Error output is merged into standard output, so the one read handler below logs both.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProgram(executable);
    process->setArguments(arguments);
    QObject::connect(process, &QProcess::readyReadStandardOutput, process,
        [process] { LogOutput(" RomoteAssistance process output : ", process->readAllStandardOutput()); });
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
        [process](int exitCode, QProcess::ExitStatus status) {
            ZLOG_WARNING << "RomoteAssistance process exit code " << exitCode << "  exitStatus:"
                         << QMetaEnum::fromType<QProcess::ExitStatus>().valueToKey(status);
            // Deferred, because this runs inside a signal of the very object being deleted.
            process->deleteLater();
        });
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // With process as the context, the connection goes when the object does, so a child that
        // ended earlier is not touched at quit.
        QObject::connect(app, &QCoreApplication::aboutToQuit, process, [process, elevated] { EndOnQuit(process, elevated); });
    }

    process->start();
    // Blocks the caller until the executable runs or fails to. For an elevated launch that
    // executable is the helper, so true does not mean the program itself runs; a refusal by the
    // helper shows up later as its exit code.
    const bool started = process->waitForStarted();
    if (started) {
        ZLOG_INFO << "Invoke RomoteAssistance process path: " << program
                  << "this id:" << QCoreApplication::applicationPid() << " child id:" << process->processId();
    }
    ZLOG_INFO << "Invoke RomoteAssistance process path: " << program << " value:" << (started ? 1 : 0);
    if (!started) {
        ZLOG_WARNING << "RomoteAssistance process error : " << process->errorString();
        // A process that never started emits no finished signal, so the handler above would not
        // delete it.
        process->deleteLater();
    }
    return started;
}

} // namespace

void SetRemoteAssistanceSetup(RemoteAssistanceSetup setup)
{
    // Replaces the whole setup: members left empty go back to their defaults, whatever was
    // installed before.
    Setup() = std::move(setup);
}

QString GetRemoteAssistanceProgramPath()
{
    const QString& configured = Setup().programPath;
    if (!configured.isEmpty()) {
        return configured;
    }
    const QString name = QString::fromLatin1(kRemoteAssistanceProgramName);
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QLatin1Char('/') + name;
}

RemoteAssistanceStart StartRomoteAssistance(const QStringList& arguments, QObject* parent)
{
    const RemoteAssistanceSetup& setup = Setup();
    const QString program = GetRemoteAssistanceProgramPath();
    QStringList commandLine = arguments;
    commandLine << QStringLiteral("--ppid=%1").arg(QCoreApplication::applicationPid());
    const QString uacType = setup.uacType ? setup.uacType() : GetUacType();

    // Only "limited" takes the elevated route. Any other value starts the program directly and is
    // passed on as it is.
    if (uacType != QLatin1String("limited")) {
        commandLine << QStringLiteral("--uacType") << Base64(uacType);
        return Launch(program, commandLine, program, false, parent) ? RemoteAssistanceStart::Started
                                                             : RemoteAssistanceStart::Failed;
    }

    const QString elevator = ElevatorPath();
    // Checked before asking, so the user is not asked to agree to something that cannot be done.
    if (elevator.isEmpty()) {
        ZLOG_WARNING << "Remote assistance needs administrator rights, but no elevation helper (pkexec) is "
                        "installed; not started";
        TellUser(Tr("Tip"),
            Tr("Remote Assistance needs administrator privileges, which cannot be obtained on this computer."));
        return RemoteAssistanceStart::ElevationUnavailable;
    }
    if (!AskElevation(Tr("Tip"), Tr("To use Remote Assistance, you need to obtain some administrator privileges. "
                                    "Do you want to perform UAC authorization?"))) {
        return RemoteAssistanceStart::Declined;
    }
    // The helper receives the program and its arguments as separate items, never one command text.
    commandLine << QStringLiteral("--uacType") << Base64(QStringLiteral("full"));
    // The elevator's first argument is the program, followed by the caller's arguments, --ppid and
    // --uacType. The program is passed again on its own so that the log names it and not the
    // helper.
    return Launch(elevator, QStringList{program} + commandLine, program, true, parent) ? RemoteAssistanceStart::Started
                                                                                : RemoteAssistanceStart::Failed;
}

} // namespace ClientUtils
