#include "ratio_reporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.iterations > 0 && !run.error_occurred) {
            m_nsPerIteration[run.benchmark_name()] = run.GetAdjustedRealTime() *
                                                     benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                                     benchmark::GetTimeUnitMultiplier(run.time_unit);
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

bool PrintResult(const std::string& name, double figure, double floor, const std::string& unit, double target)
{
    const bool withFloor = floor > 0;
    const double ratio = withFloor ? figure / floor : 0;
    const bool met = withFloor ? ratio <= target : figure <= target;
    char floorText[32] = "-";
    char ratioText[32] = "-";
    char targetText[48];
    if (withFloor) {
        std::snprintf(floorText, sizeof floorText, "%.3g %s", floor, unit.c_str());
        std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
        std::snprintf(targetText, sizeof targetText, "ratio <= %.2f", target);
    } else {
        std::snprintf(targetText, sizeof targetText, "<= %.3g %s", target, unit.c_str());
    }
    std::printf("VELMO-RESULT\t%s\t%.3g %s\t%s\t%s\t%s\t%s\n", name.c_str(), figure, unit.c_str(), floorText,
                ratioText, targetText, met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}
