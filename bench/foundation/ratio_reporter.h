#pragma once

#include "bench_result.h"
#include "core/heap_policy.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

// A console reporter that also keeps each benchmark's time per iteration, so that a program can
// print our code's time as a ratio of its baseline measured in the same run. Of a benchmark run in
// repetitions, a ratio compares the fastest ones (the machine's other work only ever adds time,
// and the fastest repetitions of a figure and of its floor are the ones least disturbed by it),
// and a time held to a limit of its own is the median repetition's (what a user meets).
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints "name / baseline = ratio (target <= limit)", without a target when limit <= 0;
    // returns whether the ratio is within it. With a target it also prints the result line of
    // the closing table (PrintResult).
    bool PrintRatio(const std::string& name, const std::string& baseline, double limit) const;
    // The same on the CPU time of the benchmarks' thread; the table's line is "<name> (cpu)".
    bool PrintCpuRatio(const std::string& name, const std::string& baseline, double limit) const;
    // Of a benchmark timed by TimePaired, its case (named label) against its baseline (baseLabel) in
    // the repetition whose ratio is the median one.
    bool PrintPaired(const std::string& name, const std::string& label, const std::string& baseLabel,
                     double limit) const;
    // PrintRatio of "<name>/<2n>" against "<name>/<n>": whether the cost stays linear as the
    // input doubles. Of a benchmark "<name>/<n>" timed by TimeDoubling, PrintPaired.
    bool PrintDoubling(const std::string& name, long n, double limit) const;
    // The benchmark's time per iteration in nanoseconds (of the median repetition when repeated);
    // negative when it did not run.
    double NsPerIteration(const std::string& name) const;
    // The same in CPU time of the benchmark's thread, which a busy machine's other work leaves alone.
    double CpuNsPerIteration(const std::string& name) const;

private:
    bool Print(const std::map<std::string, double>& times, const std::string& name, const std::string& baseline,
               double limit, const std::string& label) const;

    // By benchmark name: a single run's time or the fastest repetition's, and the library's
    // aggregates under their own names ("<name>_median").
    std::map<std::string, double> m_nsPerIteration;
    std::map<std::string, double> m_cpuNsPerIteration;
    // The median repetition of a benchmark repeated by RunWithRatios, by the benchmark's name.
    std::map<std::string, double> m_medianNs;
    std::map<std::string, double> m_medianCpuNs;
    // Of the benchmarks timed by TimePaired, each repetition's times of the baseline and the case.
    std::map<std::string, std::vector<std::pair<double, double>>> m_pairs;
};

// The command line with the flags that run every benchmark `repetitions` times, each repetition
// in random order among the other benchmarks' (so that the machine's changes of speed fall on a
// figure and its floor alike). Flags given on the command line come later and win. Only for
// programs whose benchmarks do not depend on the order they run in.
class RepeatedArgs {
public:
    RepeatedArgs(int argc, char** argv, int repetitions);
    int& Argc() { return m_argc; }
    char** Argv() { return m_args.data(); }

private:
    std::vector<std::string> m_flags;
    std::vector<char*> m_args;
    int m_argc = 0;
};

// Two cases that a figure compares, timed side by side: each iteration runs the baseline and the
// case, in turns first, so that the machine's changes of pace (on a shared host, up to half its
// speed from one minute to the next) fall on both alike. The two times per iteration go out as the
// counters kPairBase and kPairCase, compared repetition by repetition (PrintPaired). Both run once
// untimed first: repetitions after the first reuse its iteration count with no trial run, and a
// first pass pays for fresh heap pages and cold caches.
constexpr const char* kPairBase = "base_ns";
constexpr const char* kPairCase = "case_ns";

template <class Base, class Case>
void TimePaired(benchmark::State& state, Base&& base, Case&& timed)
{
    using Clock = std::chrono::steady_clock;
    base();
    timed();
    Clock::duration baseTime{};
    Clock::duration caseTime{};
    bool baseFirst = true;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        baseFirst ? base() : timed();
        const Clock::time_point middle = Clock::now();
        baseFirst ? timed() : base();
        const Clock::time_point end = Clock::now();
        baseTime += baseFirst ? middle - start : end - middle;
        caseTime += baseFirst ? end - middle : middle - start;
        baseFirst = !baseFirst;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters[kPairBase] = std::chrono::duration<double, std::nano>(baseTime).count() / iterations;
    state.counters[kPairCase] = std::chrono::duration<double, std::nano>(caseTime).count() / iterations;
}

// A doubling measured in pairs: make(size) prepares a case and returns what runs it; n is the
// baseline of 2n (TimePaired).
template <class Make>
void TimeDoubling(benchmark::State& state, Make&& make)
{
    TimePaired(state, make(state.range(0)), make(2 * state.range(0)));
}

// How many times the programs whose benchmarks do not depend on their order run each one,
// interleaved with the others' repetitions.
constexpr int kInterleavedRepetitions = 5;

// Runs the registered benchmarks with a RatioReporter and hands it to report; with repetitions
// above 1, each benchmark is run so many times, interleaved (RepeatedArgs).
template <class Report>
int RunWithRatios(int argc, char** argv, Report report, int repetitions = 1)
{
    zr::ApplyHeapPolicy();
    RepeatedArgs args(argc, argv, repetitions);
    benchmark::Initialize(&args.Argc(), args.Argv());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}
