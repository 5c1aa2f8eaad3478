#pragma once
// The figures both start-up programs print once their page is ready: the time since the process
// was launched and the memory of the process with every process it started (the web engine's
// helpers), read from /proc.
#include <string>

struct StartFigures {
    double readyMs = 0;  // launch to ready
    long rssKb = 0;      // resident set sizes, summed (pages shared between processes count twice)
    long pssKb = 0;      // proportional set sizes, summed (shared pages split between processes)
    int processes = 0;   // this process and its descendants
};

// The driver passes its launch time (CLOCK_MONOTONIC, ns) in this variable; without it the time
// runs from the process's start time in /proc.
inline constexpr const char kLaunchEnv[] = "VELMO_BENCH_LAUNCH_NS";

StartFigures MeasureStartFigures();
// One line a process of this program and its descendants, for the driver to show:
// "process <name> pid=... rss_kb=... pss_kb=...".
std::string FormatProcessLines();
// One line the driver reads: "ready_ms=... rss_kb=... pss_kb=... processes=...".
std::string FormatStartFigures(const StartFigures& figures);
bool ParseStartFigures(const std::string& text, StartFigures* figures);
