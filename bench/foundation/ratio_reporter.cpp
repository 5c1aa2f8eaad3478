#include "ratio_reporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.iterations > 0 && !run.error_occurred) {
            const double toNs = benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                benchmark::GetTimeUnitMultiplier(run.time_unit);
            m_nsPerIteration[run.benchmark_name()] = run.GetAdjustedRealTime() * toNs;
            m_cpuNsPerIteration[run.benchmark_name()] = run.GetAdjustedCPUTime() * toNs;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

bool RatioReporter::PrintRatio(const std::string& name, const std::string& baseline, double limit) const
{
    const auto ours = m_nsPerIteration.find(name);
    const auto base = m_nsPerIteration.find(baseline);
    if (ours == m_nsPerIteration.end() || base == m_nsPerIteration.end() || base->second <= 0) {
        return true; // filtered out of this run
    }
    const double ratio = ours->second / base->second;
    if (limit <= 0) {
        std::printf("%s / %s = %.2f\n", name.c_str(), baseline.c_str(), ratio);
        PrintResult(name, ours->second / 1e6, base->second / 1e6, "ms", 0);
        return true;
    }
    std::printf("%s / %s = %.2f (target <= %.1f)%s\n", name.c_str(), baseline.c_str(), ratio, limit,
                ratio <= limit ? "" : "  ABOVE TARGET");
    return PrintResult(name, ours->second / 1e6, base->second / 1e6, "ms", limit);
}

double RatioReporter::NsPerIteration(const std::string& name) const
{
    const auto it = m_nsPerIteration.find(name);
    return it == m_nsPerIteration.end() ? -1.0 : it->second;
}

double RatioReporter::CpuNsPerIteration(const std::string& name) const
{
    const auto it = m_cpuNsPerIteration.find(name);
    return it == m_cpuNsPerIteration.end() ? -1.0 : it->second;
}

bool RatioReporter::PrintDoubling(const std::string& name, long n, double limit) const
{
    return PrintRatio(name + "/" + std::to_string(2 * n), name + "/" + std::to_string(n), limit);
}
