// A 200 MiB download and upload through CFileService against the same transfer made by a bare
// libcurl easy handle (the floor), both against the fake enterprise server in the same run.
// Prints the throughput ratios and the peak RSS, which must not grow with the file size.
#include "file_service.h"
#include "ratio_reporter.h"
#include "signed_in_enterprise.h"
#include "transfer_floor.h"

#include "data/msg_info.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

using transfer_floor::kFileBytes;

BENCHMARK(transfer_floor::BM_CurlDownloadFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(transfer_floor::kIterations);

void BM_FileServiceDownload(benchmark::State& state)
{
    CMsgInfo msg;
    msg.reqId = QStringLiteral("{bench-download}");
    msg.msgType = 3;
    msg.sessType = 1;
    msg.fileInfo.compress = 0;
    msg.fileInfo.fileId = QString::fromLatin1(transfer_floor::kFileId);
    msg.fileInfo.filePath = transfer_floor::ScratchPath("service.bin");
    CFileService service;
    for (auto _ : state) {
        transfer_floor::StartOnAQuietDisk(state);
        if (service.DownloadFile(msg, nullptr, false).code != 0) {
            state.SkipWithError("service download failed");
        }
    }
    if (!transfer_floor::HoldsServedFile(msg.fileInfo.filePath)) {
        state.SkipWithError("the downloaded file is not the served one");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_FileServiceDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(transfer_floor::kIterations);

BENCHMARK(transfer_floor::BM_CurlUploadFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(transfer_floor::kIterations);

void BM_FileServiceUpload(benchmark::State& state)
{
    CFileService service;
    CServiceError error;
    for (auto _ : state) {
        transfer_floor::StartOnAQuietDisk(state);
        if (!service.UploadFileToUrl("{bench-upload}", "bench-upload-service", transfer_floor::UploadSource(), nullptr,
                                     "/v3/api/zrfile/upload.file", error)) {
            state.SkipWithError("service upload failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_FileServiceUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(transfer_floor::kIterations);

void Report(const RatioReporter& reporter)
{
    transfer_floor::PrintRatios(reporter,
                                {{"BM_FileServiceDownload", "transfer_floor::BM_CurlDownloadFloor"},
                                 {"BM_FileServiceUpload", "transfer_floor::BM_CurlUploadFloor"}},
                                0.90);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS: %ld KiB for a %lld MiB file\n", usage.ru_maxrss, kFileBytes >> 20);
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
    const int result = RunWithRatios(argc, argv, Report, transfer_floor::kRepetitions);
    server.Stop();
    dir.remove();
    std::fflush(stdout);
    // The facade is process-wide and its threads may still wait on the network, so the process
    // ends without teardown and the folders are removed above.
    std::_Exit(result);
}
