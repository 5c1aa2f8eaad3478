/*
 * Runs the outside updater as a child process, logs what it prints and how it ends, and tells from
 * the version it reported whether there is a newer one.
 */
#include "application_update.h"

#include "application_helpers.h"
#include "update_diplomat.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaEnum>
#include <QPointer>
#include <QProcess>

namespace {

constexpr int kStartWaitMs = 30000;

} // namespace

// Blocks until the program has started, failed to start or used up the wait, and returns the
// object in each case, so a non-null result does not mean that the updater runs. Nothing here
// deletes the process on exit; destroying it or its parent while the updater runs kills the
// updater.
QProcess* CheckUpdate(const QString& mode, QObject* parent)
{
    auto* process = new QProcess(parent);
    // Error output joins standard output, so the one read handler below logs both.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setReadChannel(QProcess::StandardError);
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [](int code, QProcess::ExitStatus status) {
                         ZLOG_INFO << "update process exit: code " << code << " "
                                   << QMetaEnum::fromType<QProcess::ExitStatus>().valueToKey(status);
                     });
    QPointer<QProcess> guarded(process);
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [guarded] {
        if (guarded) {
            ZLOG_INFO << "upgrade process output: " << guarded->readAllStandardOutput();
        }
    });

    // For process id 4321 the second argument is "ppid:4321".
    const QStringList arguments{mode, QStringLiteral("ppid:%1").arg(QCoreApplication::applicationPid())};
    // A path and a list of arguments: nothing in them is read by a shell.
    const QString program = getProcessPath(QStringLiteral("update"));
    ZLOG_INFO << "Invoke update process:" << program;
    ZLOG_INFO << "Update process path: " << program << " with arglists:" << arguments.join(QLatin1Char(','));
    process->start(program, arguments, QIODevice::ReadWrite);
    process->waitForStarted(kStartWaitMs);
    return process;
}

bool HasNewVersion()
{
    const QString version = CUpdateDiplomat::GetNewVersion();
    return !version.isEmpty() && version != QLatin1String("null");
}
