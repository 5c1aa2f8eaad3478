// A 200 MiB download and upload through CFileModel, with the progress receiver on, against the
// same transfers made by a bare libcurl easy handle (the floor), both against the fake enterprise
// server in the same run. Prints the throughput ratios and the shortest gap between two progress
// signals of one transfer (the receiver passes at most one per 500 ms).
#include "file_http_callback.h"
#include "file_model.h"
#include "model_tasks.h"
#include "ratio_reporter.h"
#include "signed_in_enterprise.h"
#include "transfer_floor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace {

using transfer_floor::kFileBytes;

std::shared_ptr<CFileModel> g_model;

// The shortest gap between two passed-on progress signals below 100 %, over every transfer.
std::mutex g_gapMutex;
qint64 g_lastSignalMs = -1;
qint64 g_shortestGapMs = std::numeric_limits<qint64>::max();
int g_signals = 0;

void CountProgress(int percent)
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    std::lock_guard<std::mutex> lock(g_gapMutex);
    ++g_signals;
    if (percent >= 100) {
        g_lastSignalMs = -1;
        return;
    }
    const qint64 now = clock.elapsed();
    if (g_lastSignalMs >= 0) {
        g_shortestGapMs = std::min(g_shortestGapMs, now - g_lastSignalMs);
    }
    g_lastSignalMs = now;
}

// Runs the main loop until the model reports state for reqId.
bool WaitFileState(const QString& reqId, int state)
{
    QEventLoop loop;
    bool reached = false;
    const auto connection = QObject::connect(g_model.get(), &CFileModel::onFileChanged, &loop,
                                             [&](QString, qint64, qint64, QString, QString, int got, QString id) {
                                                 if (id == reqId && (got == state || got == kFileRecvFailed ||
                                                                     got == kFileSendFailed)) {
                                                     reached = got == state;
                                                     loop.quit();
                                                 }
                                             });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return reached;
}

BENCHMARK(transfer_floor::BM_CurlDownloadFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(transfer_floor::kIterations);

void BM_FileModelDownload(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        transfer_floor::StartOnAQuietDisk(state);
        CMsgInfo msg;
        msg.reqId = QStringLiteral("{bench-download-%1}").arg(++n);
        msg.sessionId = QStringLiteral("g-engineering");
        msg.msgType = 3;
        msg.sessType = 1;
        msg.fileInfo.compress = 0;
        msg.fileInfo.fileId = QString::fromLatin1(transfer_floor::kFileId);
        msg.fileInfo.filePath = transfer_floor::ScratchPath("model.bin");
        g_model->DownloadFile(msg, true, true);
        if (!WaitFileState(msg.reqId, kFileSucc)) {
            state.SkipWithError("model download failed");
        }
        state.PauseTiming();
        if (!transfer_floor::HoldsServedFile(msg.fileInfo.filePath)) {
            state.SkipWithError("the downloaded file is not the served one");
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_FileModelDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(transfer_floor::kIterations);

BENCHMARK(transfer_floor::BM_CurlUploadFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(transfer_floor::kIterations);

void BM_FileModelUpload(benchmark::State& state)
{
    // A new file id for every upload of every repetition: the server finds none of them stored.
    static int n = 0;
    for (auto _ : state) {
        transfer_floor::StartOnAQuietDisk(state);
        CMsgInfo msg;
        msg.reqId = QStringLiteral("{bench-upload-%1}").arg(++n);
        msg.sessionId = QStringLiteral("g-engineering");
        msg.msgType = 3;
        msg.sessType = 1;
        msg.fileInfo.compress = 0;
        // Hashing is the client's own step before the transfer: the floor has none.
        msg.fileInfo.fileId = QStringLiteral("bench-model-%1-%2").arg(n).arg(kFileBytes);
        msg.fileInfo.filePath = transfer_floor::UploadSource();
        g_model->PromiseUploadFile(msg);
        if (!WaitFileState(msg.reqId, kFileSucc)) {
            state.SkipWithError("model upload failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_FileModelUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(transfer_floor::kIterations);

void Report(const RatioReporter& reporter)
{
    transfer_floor::PrintRatios(reporter,
                                {{"BM_FileModelDownload", "transfer_floor::BM_CurlDownloadFloor"},
                                 {"BM_FileModelUpload", "transfer_floor::BM_CurlUploadFloor"}},
                                0.85);
    std::lock_guard<std::mutex> lock(g_gapMutex);
    std::printf("progress signals: %d, shortest gap between two of one transfer: %lld ms (target >= 500)\n",
                g_signals, g_shortestGapMs == std::numeric_limits<qint64>::max() ? -1LL : g_shortestGapMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    velmo::net_test::SignedInEnterprise server;
    std::string why;
    if (!transfer_floor::Prepare(server, dir, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    g_model = model_tasks::MakeSharedQObject<CFileModel>();
    // Counted where the receiver emits: the rate the main thread would get.
    QObject::connect(g_model->GetHttpCallback(), &CHttpCallback::onProgress, g_model->GetHttpCallback(),
                     [](QString, QString, int percent) { CountProgress(percent); }, Qt::DirectConnection);
    const int result = RunWithRatios(argc, argv, Report, transfer_floor::kRepetitions);
    server.Stop();
    dir.remove();
    std::fflush(stdout);
    // The facade is process-wide and its threads may still wait on the network, so the process
    // ends without teardown and the folders are removed above.
    std::_Exit(result);
}
