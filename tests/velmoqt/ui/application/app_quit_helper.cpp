// A child of the process tests: the application object and model as the program makes them
// (without the controllers, so no window and no web engine), then one way out chosen by
// VELMO_HELPER_MODE ("quit", "restart", "logout", "switch"). With VELMO_RA_PROGRAM it first starts
// that program as a remote-assistance child; VELMO_ANSWER ("Ok" or "Cancel") answers the question.
// Just before the quit it posts a slow write to the queue "default". What it sees goes to standard
// output as JSON lines; a quit that returns ends the helper with code 3. Like a preloaded library,
// it takes VELMO_HELPER_STARTED_WITH out of its own environment as it starts.

#include "message_box_answer.h"

#include "ui/application/application.h"
#include "ui/shared/application_helpers.h"

#include "model/app_model.h"
#include "platform/app_paths.h"
#include "platform/thread_pool.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void Print(const QJsonObject& line)
{
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qunsetenv("VELMO_HELPER_STARTED_WITH");
    CApplication app(argc, argv);
    if (app.IsNeedToAbort()) {
        return 0;
    }
    AppModel::GetInstance()->Init();
    Print({{"ini", getLastOpenFolderIniPath()}, {"log", GetLogFilePath()}});
    app.SetRestartStarter([](const QString& program, const QStringList& arguments, const QStringList& environment) {
        Print({{"restart", QJsonArray::fromStringList(arguments)}, {"program", program},
               {"environment", QJsonArray::fromStringList(environment.filter(QStringLiteral("VELMO_HELPER_")))}});
        return true;
    });
    app.SetMainWndGeometrySource([] { return QRect(11, 22, 333, 444); });

    QProcess remoteAssistance;
    const QString raProgram = qEnvironmentVariable("VELMO_RA_PROGRAM");
    if (!raProgram.isEmpty()) {
        remoteAssistance.start(raProgram, {QStringLiteral("60")});
        if (!remoteAssistance.waitForStarted()) {
            return 4;
        }
        Print({{"ra", remoteAssistance.processId()}});
    }

    const QString mode = qEnvironmentVariable("VELMO_HELPER_MODE");
    const QString answerText = qEnvironmentVariable("VELMO_ANSWER");
    QTimer::singleShot(0, &app, [&] {
        std::unique_ptr<MessageBoxAnswer> answer;
        if (!answerText.isEmpty()) {
            answer = std::make_unique<MessageBoxAnswer>(answerText == QLatin1String("Ok") ? QDialogButtonBox::Ok
                                                                                          : QDialogButtonBox::Cancel);
        }
        // Work queued on a serial queue and on the unordered pool just before the quit.
        const auto writeLate = [](const QString& name) {
            const QString marker = QDir::home().filePath(name);
            return [marker] {
                QThread::msleep(500);
                QFile file(marker);
                if (file.open(QIODevice::WriteOnly)) {
                    file.write("written");
                }
            };
        };
        (void)GetNamedThreadPool(QStringLiteral("default"))->enqueue(writeLate(QStringLiteral("posted.txt")));
        (void)GetGlobalThreadPool()->enqueue(writeLate(QStringLiteral("posted-pool.txt")));
        bool returned = false;
        if (mode == QLatin1String("quit")) {
            returned = app.PrepareQuitApp(false, false);
        } else if (mode == QLatin1String("restart")) {
            app.Restart(false);
        } else if (mode == QLatin1String("logout")) {
            app.Logout(true);
        } else if (mode == QLatin1String("switch")) {
            app.SwitchAccount();
        }
        Print({{"returned", returned}, {"asked", answer && answer->asked}});
        remoteAssistance.kill();
        remoteAssistance.waitForFinished();
        app.exit(3);
    });
    return app.exec();
}
