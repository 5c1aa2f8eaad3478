/*
 * Moves the benchmark file with bare libcurl easy handles, in both directions, and holds the
 * set-up, content check and ratio printing shared with the benchmarks measured against it. Prepare
 * must run first: it sets the two globals through which Easy finds the server and ScratchPath the
 * folder, and it writes the file that uploads read. Each iteration then flushes the disk untimed
 * and makes one timed transfer on a fresh handle. A download is compared with the served pattern
 * after the loop, outside the timing.
 */
#include "transfer_floor.h"

#include "bench_result.h"
#include "ratio_reporter.h"
#include "signed_in_enterprise.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <unistd.h>

namespace transfer_floor {

const char kFileId[] = "bench-file-0000000000001";

namespace {

// Both are borrowed from Prepare's caller, whose objects must outlive the transfers and path
// lookups.
velmo::net_test::SignedInEnterprise* g_server = nullptr;
QTemporaryDir* g_dir = nullptr;

size_t WriteToFile(char* data, size_t size, size_t count, void* file)
{
    // fwrite counts whole items but libcurl expects bytes. A short write returns less than was
    // offered, which makes curl end the transfer with an error.
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

CURL* Easy(const std::string& path)
{
    CURL* curl = curl_easy_init();
    // libcurl copies string options, so these temporaries may die with the statement.
    curl_easy_setopt(curl, CURLOPT_URL, g_server->Url(path).c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, (g_server->StorageDir() + "/ca-bundle.crt").toUtf8().constData());
    return curl;
}

bool Download(const std::string& target)
{
    const std::string body = std::string(R"({"fileId":")") + kFileId + R"(","header":{"token":"test-http-token"}})";
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    CURL* curl = Easy("/v3/api/zrfile/download");
    // Unlike the other strings, the POST body is not copied: body must live until the transfer is
    // over.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    // CURLE_OK speaks for the transfer, not the HTTP status. An error reply would land in the file
    // too, where HoldsServedFile finds it.
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
    std::fclose(out);
    return ok;
}

bool Upload(const std::string& fileId)
{
    CURL* curl = Easy("/v3/api/zrfile/upload.file");
    curl_mime* form = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "token");
    curl_mime_data(part, "test-http-token", CURL_ZERO_TERMINATED);
    part = curl_mime_addpart(form);
    curl_mime_name(part, "fileId");
    curl_mime_data(part, fileId.c_str(), CURL_ZERO_TERMINATED);
    part = curl_mime_addpart(form);
    curl_mime_name(part, "file");
    // Only the name is kept here; the content is read from disk piece by piece during the
    // transfer.
    curl_mime_filedata(part, UploadSource().toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    // Without a write target of its own, curl would print the reply on stdout among the results.
    std::FILE* sink = std::fopen("/dev/null", "wb");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    std::fclose(sink);
    // The handle refers to the form during the transfer, so the form is freed only afterwards.
    curl_mime_free(form);
    curl_easy_cleanup(curl);
    return ok;
}

} // namespace

void StartOnAQuietDisk(benchmark::State& state)
{
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

void BM_CurlDownloadFloor(benchmark::State& state)
{
    const std::string target = ScratchPath("floor.bin").toStdString();
    for (auto _ : state) {
        StartOnAQuietDisk(state);
        if (!Download(target)) {
            state.SkipWithError("curl download failed");
        }
    }
    // Each iteration truncates and rewrites the same file, so this checks the last download.
    if (!HoldsServedFile(ScratchPath("floor.bin"))) {
        state.SkipWithError("the downloaded file is not the served one");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_CurlUploadFloor(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        StartOnAQuietDisk(state);
        // A new id each time: an id the server holds is not sent again by the clients measured.
        if (!Upload("bench-upload-floor-" + std::to_string(++n))) {
            state.SkipWithError("curl upload failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

bool HoldsServedFile(const QString& path)
{
    // The fake server's pattern: byte i of its period of 65521 is (i * 7 + i / 251) % 256.
    constexpr int kPeriod = 65521;
    // For example, byte 300 is (2100 + 1) % 256 = 53.
    QByteArray pattern(kPeriod, '\0');
    for (int i = 0; i < kPeriod; ++i) {
        pattern[i] = char((i * 7 + i / 251) % 256);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != kFileBytes) {
        return false;
    }
    qint64 offset = 0;
    while (!file.atEnd()) {
        const QByteArray block = file.read(1 << 20);
        for (int i = 0; i < block.size(); ++i) {
            // offset carries the position across blocks: the second 1 MiB block starts at 1048576
            // % 65521 = 240 in the pattern.
            if (block[i] != pattern[int((offset + i) % kPeriod)]) {
                return false;
            }
        }
        offset += block.size();
    }
    return offset == kFileBytes;
}

QString UploadSource()
{
    return ScratchPath("upload.bin");
}

QString ScratchPath(const QString& name)
{
    return g_dir->filePath(name);
}

bool Prepare(velmo::net_test::SignedInEnterprise& server, QTemporaryDir& dir, std::string& why)
{
    g_dir = &dir;
    if (!server.Start(why)) {
        return false;
    }
    g_server = &server;
    // The size sent is 209715200, the same constant HoldsServedFile compares with.
    server.Control("/control/config", std::string(R"({"files":{")") + kFileId + R"(":{"size":)" +
                                          std::to_string(kFileBytes) + "}}}");
    QFile upload(UploadSource());
    if (!upload.open(QIODevice::WriteOnly)) {
        why = "cannot write the upload source";
        return false;
    }
    // The file size must stay a multiple of this 1 MiB block (now 200 writes), or the last write
    // would overshoot it.
    const QByteArray block(1 << 20, 'v');
    for (qint64 written = 0; written < kFileBytes; written += block.size()) {
        upload.write(block);
    }
    upload.close();
    return true;
}

void PrintRatios(const RatioReporter& reporter, const std::vector<std::pair<std::string, std::string>>& pairs,
                 double target)
{
    // A throughput of at least target times the floor's is a time of at most 1 / target of its time.
    const std::string suffix = "/iterations:" + std::to_string(kIterations) + "/real_time";
    // The suffix must match what Google Benchmark adds for Iterations and UseRealTime, here
    // "/iterations:1/real_time". A target of 0.90 allows about 1.11 times the floor's time.
    for (const auto& [measured, floor] : pairs) {
        reporter.PrintRatio(measured + suffix, floor + suffix, 1.0 / target);
    }
}

} // namespace transfer_floor
