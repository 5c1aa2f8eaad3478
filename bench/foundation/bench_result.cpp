/*
 * Formats a benchmark figure as one tab-separated line on standard output and tells the caller
 * whether its target holds; both public functions share one printer and differ in whether the
 * target bounds the ratio or the figure itself.
 */
#include "bench_result.h"

#include <cstdio>

namespace {

bool Print(const std::string& name, double figure, double floor, const std::string& unit, double target,
           bool targetIsRatio)
{
    const bool withFloor = floor > 0;
    const double ratio = withFloor ? figure / floor : 0;
    // With a figure of 3, a floor of 2 and a ratio target of 1.25, the ratio is 1.5 and the
    // verdict MISSED; a limit of 4 on the figure itself would be met.
    const bool met = targetIsRatio ? ratio <= target : figure <= target;
    const char* verdict = target <= 0 ? "info" : met ? "met" : "MISSED";
    char floorText[32] = "-";
    char ratioText[32] = "-";
    char targetText[48];
    if (withFloor) {
        std::snprintf(floorText, sizeof floorText, "%.3g %s", floor, unit.c_str());
        std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
    }
    if (target <= 0) {
        std::snprintf(targetText, sizeof targetText, "-");
    } else if (targetIsRatio) {
        std::snprintf(targetText, sizeof targetText, "ratio <= %.2f", target);
    } else {
        std::snprintf(targetText, sizeof targetText, "<= %.3g %s", target, unit.c_str());
    }
    std::printf("VELMO-RESULT\t%s\t%.3g %s\t%s\t%s\t%s\t%s\n", name.c_str(), figure, unit.c_str(), floorText,
                ratioText, targetText, verdict);
    std::fflush(stdout);
    return target <= 0 || met;
}

} // namespace

bool PrintResult(const std::string& name, double figure, double floor, const std::string& unit, double target)
{
    // Passing floor > 0 means a ratio target is judged only when there is a floor to divide by.
    return Print(name, figure, floor, unit, target, floor > 0);
}

bool PrintResultWithLimit(const std::string& name, double figure, double floor, const std::string& unit, double limit)
{
    return Print(name, figure, floor, unit, limit, false);
}
