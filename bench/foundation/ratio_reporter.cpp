/*
 * Gathers timings while the benchmark library reports its runs and turns them into ratios of a
 * case to its baseline. ReportRuns fills the maps of fastest, median and paired times, so the
 * printing and lookup methods find results only once the runs have been reported. Pairs missing
 * from a run count as met, which lets a filtered run pass. Separately, RepeatedArgs builds the
 * argument list that makes the library repeat and interleave the benchmarks.
 */
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Each repetition of a benchmark is shorter than a single run would be: the repetitions together
// take about the time the library gives one benchmark.
constexpr const char* kRepetitionMinTime = "--benchmark_min_time=0.1";

// Repetitions share one name, so the smallest time wins: 120, 110 and 130 ns leave 110. Without
// repetition, and for summary rows, the new value simply replaces the old one.
void KeepFastest(std::map<std::string, double>& times, const std::string& name, double ns, bool repeated)
{
    const auto it = times.find(name);
    if (it == times.end() || !repeated) {
        times[name] = ns;
    } else {
        it->second = std::min(it->second, ns);
    }
}

// Microseconds for figures whose floor is under a tenth of a millisecond, so that the table stays
// readable: the divisor of nanoseconds and the unit's name.
std::pair<double, const char*> TableUnit(double floorNs)
{
    // A floor of 80,000 ns is shown as 80 us, while one of 100,000 ns is already shown as 0.1 ms.
    // The case is scaled by its baseline's unit so that both columns compare directly.
    return floorNs < 1e5 ? std::pair{1e3, "us"} : std::pair{1e6, "ms"};
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const Run& run : runs) {
        const bool repeated = run.run_type == Run::RT_Iteration && run.repetitions > 1;
        if (run.iterations > 0 && !run.error_occurred && run.run_type == Run::RT_Iteration) {
            // A run carrying both counters timed its baseline and its case within the same
            // repetition. Each such repetition adds one pair, kept together for PrintPaired.
            const auto base = run.counters.find(kPairBase);
            const auto timed = run.counters.find(kPairCase);
            if (base != run.counters.end() && timed != run.counters.end()) {
                m_pairs[run.benchmark_name()].emplace_back(base->second.value, timed->second.value);
            }
        }
        if (run.iterations > 0 && !run.error_occurred) {
            // Times arrive in the benchmark's own unit. For milliseconds the factor is 1e9 / 1e3 =
            // 1e6, so 2.5 ms becomes 2,500,000 ns.
            const double toNs = benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                benchmark::GetTimeUnitMultiplier(run.time_unit);
            KeepFastest(m_nsPerIteration, run.benchmark_name(), run.GetAdjustedRealTime() * toNs, repeated);
            KeepFastest(m_cpuNsPerIteration, run.benchmark_name(), run.GetAdjustedCPUTime() * toNs, repeated);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                // Keyed by the run name, which lacks the "_median" suffix that benchmark_name()
                // adds to summary rows, so callers can look the median up by the plain name.
                m_medianNs[run.run_name.str()] = run.GetAdjustedRealTime() * toNs;
                m_medianCpuNs[run.run_name.str()] = run.GetAdjustedCPUTime() * toNs;
            }
        }
        // A repeated benchmark shows its summary lines only.
        if (!repeated || run.error_occurred) {
            shown.push_back(run);
        }
    }
    if (!shown.empty()) {
        ConsoleReporter::ReportRuns(shown);
    }
}

bool RatioReporter::Print(const std::map<std::string, double>& times, const std::string& name,
                          const std::string& baseline, double limit, const std::string& label) const
{
    const auto ours = times.find(name);
    const auto base = times.find(baseline);
    if (ours == times.end() || base == times.end() || base->second <= 0) {
        return true; // filtered out of this run
    }
    const double ratio = ours->second / base->second;
    const auto [scale, unit] = TableUnit(base->second);
    if (limit <= 0) {
        std::printf("%s / %s = %.2f\n", name.c_str(), baseline.c_str(), ratio);
        PrintResult(label, ours->second / scale, base->second / scale, unit, 0);
        return true;
    }
    std::printf("%s / %s = %.2f (target <= %.2f)%s\n", name.c_str(), baseline.c_str(), ratio, limit,
                ratio <= limit ? "" : "  ABOVE TARGET");
    return PrintResult(label, ours->second / scale, base->second / scale, unit, limit);
}

bool RatioReporter::PrintRatio(const std::string& name, const std::string& baseline, double limit) const
{
    return Print(m_nsPerIteration, name, baseline, limit, name);
}

bool RatioReporter::PrintCpuRatio(const std::string& name, const std::string& baseline, double limit) const
{
    return Print(m_cpuNsPerIteration, name, baseline, limit, name + " (cpu)");
}

namespace {

// Falls back to the stored single time when the library reported no median, and returns -1 when
// the name is unknown.
double MedianOrSingle(const std::map<std::string, double>& medians, const std::map<std::string, double>& times,
                      const std::string& name)
{
    const auto median = medians.find(name);
    if (median != medians.end()) {
        return median->second;
    }
    const auto it = times.find(name);
    return it == times.end() ? -1.0 : it->second;
}

} // namespace

// Gives the median of repeated runs, whereas PrintRatio compares the fastest ones, so the two can
// differ for the same benchmark.
double RatioReporter::NsPerIteration(const std::string& name) const
{
    return MedianOrSingle(m_medianNs, m_nsPerIteration, name);
}

double RatioReporter::CpuNsPerIteration(const std::string& name) const
{
    return MedianOrSingle(m_medianCpuNs, m_cpuNsPerIteration, name);
}

bool RatioReporter::PrintPaired(const std::string& name, const std::string& label, const std::string& baseLabel,
                                double limit) const
{
    const auto pairs = m_pairs.find(name);
    if (pairs == m_pairs.end() || pairs->second.empty()) {
        return true; // filtered out of this run
    }
    std::vector<std::pair<double, double>> sorted = pairs->second;
    // Cross-multiplying keeps the order of the ratios as long as the bases are positive: for (10,
    // 12) and (10, 9), 12 * 10 is not below 9 * 10, so the second pair sorts first.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second * b.first < b.second * a.first; // a's ratio below b's, without dividing
    });
    // With an even count this takes the upper of the two middle pairs, index 2 of 4. Using a real
    // pair keeps the printed times consistent with the printed ratio.
    const auto [base, timed] = sorted[sorted.size() / 2];
    if (base <= 0) {
        return true;
    }
    const double ratio = timed / base;
    std::printf("%s / %s = %.2f, median of %zu paired repetitions (target <= %.2f)%s\n", label.c_str(),
                baseLabel.c_str(), ratio, sorted.size(), limit, ratio <= limit ? "" : "  ABOVE TARGET");
    const auto [scale, unit] = TableUnit(base);
    return PrintResult(label, timed / scale, base / scale, unit, limit);
}

bool RatioReporter::PrintDoubling(const std::string& name, long n, double limit) const
{
    const std::string single = name + "/" + std::to_string(n);
    const std::string twice = name + "/" + std::to_string(2 * n);
    // Paired measurements are stored under the name for n and already hold the time at 2n;
    // otherwise the two sizes are separate benchmarks.
    if (m_pairs.count(single) == 0) {
        return PrintRatio(twice, single, limit);
    }
    return PrintPaired(single, twice, single, limit);
}

RepeatedArgs::RepeatedArgs(int argc, char** argv, int repetitions)
{
    if (repetitions > 1) {
        m_flags = {"--benchmark_repetitions=" + std::to_string(repetitions),
                   "--benchmark_enable_random_interleaving=true", kRepetitionMinTime};
    }
    m_args.push_back(argv[0]);
    // The stored pointers lead into the strings of m_flags, so that vector must not change after
    // this loop. The flags go ahead of the caller's arguments, and a later flag on the command
    // line overrides them.
    for (std::string& flag : m_flags) {
        m_args.push_back(flag.data());
    }
    m_args.insert(m_args.end(), argv + 1, argv + argc);
    // Counted before the closing null is added, as argc excludes the terminator of argv.
    m_argc = int(m_args.size());
    m_args.push_back(nullptr);
}
