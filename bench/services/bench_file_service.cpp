// A 200 MiB download and upload through CFileService against the same transfer made by a bare
// libcurl easy handle (the floor), both against the fake enterprise server in the same run.
// Prints the throughput ratios and the peak RSS, which must not grow with the file size.
#include "file_service.h"
#include "ratio_reporter.h"
#include "signed_in_enterprise.h"

#include "data/msg_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 kFileBytes = 200LL << 20;
const char kFileId[] = "bench-file-0000000000001";

velmo::net_test::SignedInEnterprise* g_server = nullptr;
QTemporaryDir* g_dir = nullptr;

size_t WriteToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

CURL* Easy(const std::string& url)
{
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, (g_server->StorageDir() + "/ca-bundle.crt").toUtf8().constData());
    return curl;
}

void BM_CurlDownloadFloor(benchmark::State& state)
{
    const std::string body = std::string(R"({"fileId":")") + kFileId + R"(","header":{"token":"test-http-token"}})";
    for (auto _ : state) {
        std::FILE* out = std::fopen(g_dir->filePath("floor.bin").toUtf8().constData(), "wb");
        CURL* curl = Easy(g_server->Url("/v3/api/zrfile/download"));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
        if (curl_easy_perform(curl) != CURLE_OK) {
            state.SkipWithError("curl download failed");
        }
        curl_easy_cleanup(curl);
        std::fclose(out);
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
    const QString source = g_dir->filePath("upload.bin");
    for (auto _ : state) {
        CURL* curl = Easy(g_server->Url("/v3/api/zrfile/upload.file"));
        curl_mime* form = curl_mime_init(curl);
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, "token");
        curl_mime_data(part, "test-http-token", CURL_ZERO_TERMINATED);
        part = curl_mime_addpart(form);
        curl_mime_name(part, "fileId");
        curl_mime_data(part, "bench-upload-floor", CURL_ZERO_TERMINATED);
        part = curl_mime_addpart(form);
        curl_mime_name(part, "file");
        curl_mime_filedata(part, source.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
        std::FILE* sink = std::fopen("/dev/null", "wb");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
        if (curl_easy_perform(curl) != CURLE_OK) {
            state.SkipWithError("curl upload failed");
        }
        std::fclose(sink);
        curl_mime_free(form);
        curl_easy_cleanup(curl);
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
