#pragma once

// The floor of the transfer benchmarks: a 200 MiB download and upload made by a bare libcurl easy
// handle against the fake enterprise server (test CA, test token), and the set-up they share with
// the benchmarks measured against them.

#include <QString>
#include <QtGlobal>

#include <string>
#include <utility>
#include <vector>

class QTemporaryDir;

namespace benchmark {
class State;
}
class RatioReporter;

namespace velmo::net_test {
class SignedInEnterprise;
}

namespace transfer_floor {

constexpr qint64 kFileBytes = 200LL << 20;
// The served file of kFileBytes.
extern const char kFileId[];

// Starts the server, serves kFileId and writes the upload source (UploadSource) into dir. False
// with a reason on failure.
bool Prepare(velmo::net_test::SignedInEnterprise& server, QTemporaryDir& dir, std::string& why);
[[nodiscard]] QString UploadSource();
[[nodiscard]] QString ScratchPath(const QString& name);

// Whether the file at path holds exactly the served file's bytes (the fake server's pattern).
[[nodiscard]] bool HoldsServedFile(const QString& path);

// Every transfer benchmark, floors too, runs kIterations transfers per repetition, in kRepetitions
// repetitions interleaved with the others' (RunWithRatios), in real time. A 200 MiB transfer through
// the disk and the loopback swings by a quarter and more from one to the next on a shared host,
// more than the other benchmarks' work: the fastest of each, which the ratios compare, needs more
// tries to be found.
constexpr int kIterations = 1;
constexpr int kRepetitions = 7;

// Writes out what earlier work left to write, outside the timing. Every transfer, floors too,
// starts with it: a transfer writes its 200 MiB (the download here, the upload at the server), and
// the last transfer's or a build's data still being written would slow whichever transfer came next.
void StartOnAQuietDisk(benchmark::State& state);

// The floors; each program registers them beside its own benchmarks.
void BM_CurlDownloadFloor(benchmark::State& state);
void BM_CurlUploadFloor(benchmark::State& state);

// Prints each benchmark's throughput relative to its floor.
void PrintRatios(const RatioReporter& reporter, const std::vector<std::pair<std::string, std::string>>& pairs,
                 double target);

} // namespace transfer_floor
