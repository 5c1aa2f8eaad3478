// The safe base name of a received file as its name doubles in length (a sender picks the name).
// Target: time at 2n within 2.5x of time at n.

#include "model/file_names.h"
#include "ratio_reporter.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kNameChars = 20000;

void BM_SafeBaseNameLong(benchmark::State& state)
{
    // Three UTF-8 bytes a character, so the name is far over the byte limit.
    const QString name = QString(int(state.range(0)), QChar(0x7167)) + QStringLiteral(".jpeg");
    for (auto _ : state) {
        benchmark::DoNotOptimize(file_names::SafeBaseName(name));
    }
}

BENCHMARK(BM_SafeBaseNameLong)->Arg(kNameChars)->Arg(2 * kNameChars)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_SafeBaseNameLong/" + std::to_string(2 * kNameChars),
            "BM_SafeBaseNameLong/" + std::to_string(kNameChars), 2.5);
    });
}
