// A 200 MiB download and upload through CFileService against the same transfer made by a bare
// libcurl easy handle (the floor), both against the fake enterprise server in the same run.
// Prints the throughput ratios and the peak RSS, which must not grow with the file size.
#include "file_service.h"
#include "ratio_reporter.h"
#include "transfer_floor.h"
#include "signed_in_enterprise.h"

#include "data/msg_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 kFileBytes = 200LL << 20;
const char kFileId[] = "bench-file-0000000000001";

velmo::net_test::SignedInEnterprise* g_server = nullptr;
QTemporaryDir* g_dir = nullptr;

void BM_CurlDownloadFloor(benchmark::State& state)
{
    const std::string target = g_dir->filePath("floor.bin").toStdString();
    for (auto _ : state) {
        if (!transfer_floor::Download(*g_server, "/v3/api/zrfile/download", kFileId, target)) {
            state.SkipWithError("curl download failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_CurlDownloadFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FileServiceDownload(benchmark::State& state)
{
    CMsgInfo msg;
    msg.reqId = QStringLiteral("{bench-download}");
    msg.msgType = 3;
    msg.sessType = 1;
    msg.fileInfo.compress = 0;
    msg.fileInfo.fileId = QString::fromLatin1(kFileId);
    msg.fileInfo.filePath = g_dir->filePath("service.bin");
    CFileService service;
    for (auto _ : state) {
        if (service.DownloadFile(msg, nullptr, false).code != 0) {
            state.SkipWithError("service download failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_FileServiceDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CurlUploadFloor(benchmark::State& state)
{
    const std::string source = g_dir->filePath("upload.bin").toStdString();
    for (auto _ : state) {
        if (!transfer_floor::Upload(*g_server, "/v3/api/zrfile/upload.file", source, "bench-upload-floor")) {
            state.SkipWithError("curl upload failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_CurlUploadFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FileServiceUpload(benchmark::State& state)
{
    CFileService service;
    CServiceError error;
    for (auto _ : state) {
        if (!service.UploadFileToUrl("{bench-upload}", "bench-upload-service", g_dir->filePath("upload.bin"), nullptr,
                                     "/v3/api/zrfile/upload.file", error)) {
            state.SkipWithError("service upload failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_FileServiceUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Report(const RatioReporter& reporter)
{
    // A ratio of floor time to service time: throughput relative to the floor (target >= 0.9).
    for (const auto& [service, floor] : {std::make_pair("BM_FileServiceDownload", "BM_CurlDownloadFloor"),
                                         std::make_pair("BM_FileServiceUpload", "BM_CurlUploadFloor")}) {
        const std::string suffix = "/iterations:3/real_time";
        const double serviceNs = reporter.NsPerIteration(service + suffix);
        const double floorNs = reporter.NsPerIteration(floor + suffix);
        if (serviceNs > 0 && floorNs > 0) {
            std::printf("%s throughput / floor = %.2f (target >= 0.90)\n", service, floorNs / serviceNs);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS: %ld KiB for a %lld MiB file\n", usage.ru_maxrss, kFileBytes >> 20);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    velmo::net_test::SignedInEnterprise server;
    std::string why;
    if (!server.Start(why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    g_server = &server;
    server.Control("/control/config", std::string(R"({"files":{")") + kFileId + R"(":{"size":)" +
                                          std::to_string(kFileBytes) + "}}}");
    QFile upload(dir.filePath("upload.bin"));
    if (!upload.open(QIODevice::WriteOnly)) {
        return 1;
    }
    const QByteArray block(1 << 20, 'v');
    for (qint64 written = 0; written < kFileBytes; written += block.size()) {
        upload.write(block);
    }
    upload.close();
    const int result = RunWithRatios(argc, argv, Report);
    server.Stop();
    std::fflush(stdout);
    // The facade is process-wide and its threads may still wait on the network.
    std::_Exit(result);
}
