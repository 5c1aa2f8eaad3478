/*
 * Runs an outside archiver as a child process and reduces the way it ended to one ZipEnd value.
 * StoreFolder waits in short steps, and between them it logs the output, asks whether to stop and
 * checks the time limit. A clean exit is not taken as proof: LooksLikeZip then checks the first
 * bytes of the archive.
 */
#include "zip_program.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace zip_program {

namespace {

// Limits the wait after kill, so a process that will not go away cannot block the caller for good.
constexpr int kKillWaitMs = 5000;

void LogOutput(QProcess& process)
{
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            ZLOG_DEBUG << "7z line:  " << QString::fromLocal8Bit(trimmed);
        }
    }
}

} // namespace

ZipEnd StoreFolder(const QString& program, const QString& archive, const QString& folder, int timeoutMs,
                   const std::function<bool()>& stop, const std::function<void()>& tick, int ticksEvery)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Store only: the archive is sent as it is.
    process.start(program,
                  {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mm=Copy"), QStringLiteral("-mx=0"),
                   archive, folder},
                  QIODevice::ReadWrite);
    // Ends the program's input, so a question it might ask meets end of input instead of waiting
    // for an answer.
    process.closeWriteChannel();
    QElapsedTimer elapsed;
    elapsed.start();
    int polls = 0;
    bool stopped = false;
    bool timedOut = false;
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(kPollMs)) {
            break;
        }
        LogOutput(process);
        if (stop && stop()) {
            stopped = true;
            break;
        }
        if (elapsed.elapsed() > timeoutMs) {
            timedOut = true;
            break;
        }
        // Testing ticksEvery first avoids a division by zero. With 6 ticks and polls of 100 ms,
        // tick runs about every 600 ms.
        if (tick && ticksEvery > 0 && ++polls % ticksEvery == 0) {
            tick();
        }
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kKillWaitMs);
    }
    LogOutput(process);

    // Tested before the exit status, because a killed process reports a crash and would otherwise
    // count as Failed.
    if (stopped) {
        return ZipEnd::Stopped;
    }
    if (timedOut) {
        return ZipEnd::TimedOut;
    }
    if (process.error() == QProcess::FailedToStart) {
        return ZipEnd::NotStarted;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ZLOG_ERROR << "the zip program ended with exit code " << process.exitCode();
        return ZipEnd::Failed;
    }
    return LooksLikeZip(archive) ? ZipEnd::Made : ZipEnd::Failed;
}

bool LooksLikeZip(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // A file shorter than four bytes gives a shorter array and matches neither signature.
    const QByteArray head = file.read(4);
    return head == QByteArray("PK\x03\x04", 4) || head == QByteArray("PK\x05\x06", 4);
}

const char* Describe(ZipEnd end)
{
    switch (end) {
    case ZipEnd::Made:
        return "made";
    case ZipEnd::NotStarted:
        return "the zip program did not start";
    case ZipEnd::Failed:
        return "the zip program failed";
    case ZipEnd::TimedOut:
        return "timed out";
    case ZipEnd::Stopped:
        return "stopped";
    }
    return "unknown";
}

} // namespace zip_program
