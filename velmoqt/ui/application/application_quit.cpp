// Every way out of the running client: the questions first, then the windows, the models and the
// queues in order, the last log lines, and the end of the process.

#include "application.h"

#include "ui/shared/application_helpers.h"
#include "ui/apps/custom_menu_opt_controller.h"
#include "ui/apps/web_view_containter.h"
#include "ui/chat/controller/im_controller.h"
#include "ui/tray/tray_controller.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/shared/small_widgets.h"

#include "client_utils/gui/elevation.h"
#include "client_utils/run_guard.h"
#include "core/log_message.h"
#include "custom_message_box.h"
#include "model/app_model.h"
#include "model/login_model.h"
#include "platform/log_stream_qt.h"
#include "platform/main_loop.h"
#include "platform/thread_pool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <unistd.h>

namespace {

// The web engine opens its debugging port's listener, among others, without close-on-exec: passed to
// the restarted program, the port stays held by a descriptor nobody accepts on, and the new engine
// cannot listen on it.
void KeepDescriptorsFromTheRestart()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) {
        return;
    }
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > STDERR_FILENO && fd != own) {
            const int flags = fcntl(fd, F_GETFD);
            if (flags >= 0) {
                fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
            }
        }
    }
    closedir(dir);
}

} // namespace

QWidget* CApplication::_questionParent() const
{
    return activeWindow();
}

bool CApplication::PrepareQuitApp(bool restart, bool openForgotPwd)
{
    // Once under way (or while its question is open) a second way out only waits for the first.
    if (m_quitting) {
        return false;
    }
    m_quitting = true;
    // Both questions come before anything is ended, so that a No leaves everything running.
    const bool remoteAssistance = ClientUtils::IsRemoteAssistanceRunning();
    if (remoteAssistance) {
        const QPointer<QWidget> parent = _questionParent();
        if (CCustomMessageBox::showQuestion(parent, tr("Tip"),
                                            tr("Remote Assistance is in progress, exiting the client will terminate "
                                               "the Remote Assistance process, confirm exit?"),
                                            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
            m_quitting = false;
            return false;
        }
    }
    if (remoteAssistance) {
        KillProcessByName(QFileInfo(getProcessPath(QString::fromLatin1(ClientUtils::kRemoteAssistanceProgramName)))
                              .fileName());
    }
    // A custom-menu transfer still running is ended only when the user agrees.
    if (const auto menus = GetCustomMenuOptController(); menus && menus->GetActiveMenuWnd() != nullptr) {
        const QPointer<QWidget> parent = _questionParent();
        if (CCustomMessageBox::showQuestion(
                parent, tr("Tip"),
                tr("If you exit the program, the transmission of %1 will be terminated. Are you sure to exit?")
                    .arg(menus->GetActiveMenuSessId()),
                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
            m_quitting = false;
            return false;
        }
        for (const QString& reqId : menus->MenuReqIds()) {
            if (static_cast<QWidget*>(menus->MenuWnd(reqId)) == menus->GetActiveMenuWnd()) {
                menus->CancelCustomMenuPost(reqId);
                break;
            }
        }
    }

    // The windows go without close events, which would ask to quit once more.
    for (QWidget* top : topLevelWidgets()) {
        top->hide();
    }
    setQuitOnLastWindowClosed(true);

    if (const auto tray = GetTrayController()) {
        if (CTray* icon = tray->GetTrayIcon()) {
            icon->hide();
        }
    }
    if (m_runGuard != nullptr) {
        m_runGuard->release();
    }
    if (m_mainWndGeometry) {
        setMainWndRect(m_mainWndGeometry());
    }

    if (const auto im = GetIMController()) {
        im->SaveDraft();
        im->StopRemoteDesktopHelpers();
    }
    CInputTextEdit::CleanImageTempDir(AppModel::GetInstance()->GetImageTempDir());

    AppModel* model = AppModel::GetInstance();
    const std::shared_ptr<CMainLoop> mainLoop = model->GetMainLoop();
    model->Shutdown();
    ZLOG_INFO << "Application -------------> PrepareQuitApp normal!!! ";
    QCoreApplication::quit();
    QStringList arguments;
    if (restart) {
        ZLOG_INFO << "Application ---------------> Restart " << " Current pid:" << QCoreApplication::applicationPid();
        if (openForgotPwd) {
            arguments << QStringLiteral("OpenForgotPwd");
        }
    }
    // The log writer goes last, with every line before it on disk.
    if (mainLoop) {
        mainLoop->Quit();
    }
    if (restart) {
        // The program comes back as it was started: with the environment it began with, which
        // libraries and start-up code may have changed since (a preloaded library takes itself out
        // of its children's environment).
        const QStringList environment = StartEnvironment();
        if (m_restartStarter) {
            m_restartStarter(applicationFilePath(), arguments, environment);
        } else {
            KeepDescriptorsFromTheRestart();
            QProcess program;
            program.setProgram(applicationFilePath());
            program.setArguments(arguments);
            program.setEnvironment(environment);
            program.startDetached();
        }
    }
    if (m_processEnd) {
        m_processEnd(0);
        return true;
    }
    ::_exit(0);
}

QStringList CApplication::StartEnvironment()
{
    // The kernel keeps the block the process was started with; setenv and unsetenv leave it alone.
    QFile file(QStringLiteral("/proc/self/environ"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {}; // an empty list: the started program inherits the present environment
    }
    QStringList environment;
    for (const QByteArray& entry : file.readAll().split('\0')) {
        if (entry.contains('=')) {
            environment << QString::fromLocal8Bit(entry);
        }
    }
    return environment;
}

void CApplication::Logout(bool openForgotPwd)
{
    if (const auto login = AppModel::GetInstance()->GetLoginModel()) {
        login->Logout();
    }
    ZLOG_INFO << "Application ---------------> Logout";
    PrepareQuitApp(true, openForgotPwd);
}

void CApplication::SwitchAccount()
{
    if (const auto login = AppModel::GetInstance()->GetLoginModel()) {
        login->SwitchAccount();
    }
    PrepareQuitApp(true, false);
}

void CApplication::Restart(bool openForgotPwd)
{
    PrepareQuitApp(true, openForgotPwd);
}

QList<qint64> CApplication::ChildProcessesNamed(const QString& fileName)
{
    QList<qint64> pids;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (comm) state ppid ...": the name may hold spaces and parentheses, so the fields
        // are read after the last ")".
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        if (close < 0) {
            continue;
        }
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields.at(1).toLongLong() != self) {
            continue;
        }
        // The kernel's name is cut at 15 characters: the executable's own name decides.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        QString name = QFileInfo(exe).fileName();
        name.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
        if (name == fileName) {
            pids.append(pid);
        }
    }
    return pids;
}

void CApplication::KillProcessByName(const QString& fileName)
{
    for (const qint64 pid : ChildProcessesNamed(fileName)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}
