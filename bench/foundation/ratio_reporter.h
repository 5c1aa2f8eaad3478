#pragma once

#include "bench_result.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// A console reporter that also keeps each benchmark's time per iteration, so that a program can
// print our code's time as a ratio of its baseline measured in the same run.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints "name / baseline = ratio (target <= limit)", without a target when limit <= 0;
    // returns whether the ratio is within it. With a target it also prints the result line of
    // the closing table (PrintResult).
    bool PrintRatio(const std::string& name, const std::string& baseline, double limit) const;
    // PrintRatio of "<name>/<2n>" against "<name>/<n>": whether the cost stays linear as the
    // input doubles.
    bool PrintDoubling(const std::string& name, long n, double limit) const;
    // The benchmark's time per iteration in nanoseconds; negative when it did not run.
    double NsPerIteration(const std::string& name) const;
    // The same in CPU time of the benchmark's thread, which a busy machine's other work leaves alone.
    double CpuNsPerIteration(const std::string& name) const;

private:
    std::map<std::string, double> m_nsPerIteration;
    std::map<std::string, double> m_cpuNsPerIteration;
};

// Runs the registered benchmarks with a RatioReporter and hands it to report.
template <class Report>
int RunWithRatios(int argc, char** argv, Report report)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}
