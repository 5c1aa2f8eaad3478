/*
 * Measures the time from the launch of the calling process until now and the memory of that
 * process with all its descendants, read from /proc, and turns the figures into text and back.
 * MeasureStartFigures takes the time first, so that walking the process tree does not add to it.
 * FormatStartFigures and ParseStartFigures share one line format and must change together.
 * FormatProcessLines walks the tree afresh, so its lines can differ from the sums when a process
 * starts or ends in between.
 */
#include "start_figures.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

namespace {

double NowNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// Fields of /proc/<pid>/stat after the command name, which may itself hold blanks and brackets.
std::vector<std::string> StatFields(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The last bracket ends the name: "12 (a) b) S 1" gives the fields S and 1. A process that has
    // already gone gives an empty line and so an empty list, which callers check by size.
    const auto close = line.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) {
        return fields;
    }
    std::istringstream rest(line.substr(close + 1));
    for (std::string f; rest >> f;) {
        fields.push_back(f);
    }
    return fields;  // fields[0] is the state (field 3), fields[1] the parent (field 4)
}

double LaunchToNowMs()
{
    // The launcher's own clock reading, when given, also covers the time before this process
    // existed. It is in nanoseconds of CLOCK_MONOTONIC, so both sides must use that clock.
    if (const char* launch = std::getenv(kLaunchEnv)) {
        return (NowNs(CLOCK_MONOTONIC) - std::strtod(launch, nullptr)) / 1e6;
    }
    // Field 22: start time in clock ticks since boot.
    const std::vector<std::string> fields = StatFields(getpid());
    if (fields.size() < 20) {
        return -1;
    }
    // Index 19 is field 22, as the list starts at field 3. At 100 ticks a second, 12345 ticks are
    // 123.45 s; with 124.00 s since boot the result is 550 ms.
    const double startS = std::strtod(fields[19].c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (NowNs(CLOCK_BOOTTIME) / 1e9 - startS) * 1e3;
}

long KbOf(const std::string& file, const char* key)
{
    std::ifstream in(file);
    const size_t keyLen = std::strlen(key);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, keyLen, key) == 0) {
            // strtol skips the blanks and stops at the unit: "VmRSS:   1234 kB" gives 1234. A file
            // that cannot be read, or has no such line, counts as 0.
            return std::strtol(line.c_str() + keyLen, nullptr, 10);
        }
    }
    return 0;
}

std::vector<int> SelfAndDescendants()
{
    std::multimap<int, int> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            // Entries that are not processes, such as "self", give 0 and are passed over.
            const int pid = std::atoi(e->d_name);
            if (pid <= 0) {
                continue;
            }
            const std::vector<std::string> fields = StatFields(pid);
            if (fields.size() > 1) {
                children.emplace(std::atoi(fields[1].c_str()), pid);
            }
        }
        closedir(proc);
    }
    std::vector<int> out{getpid()};
    // The list grows while it is walked, so children of children are found too: 10 with children
    // 11 and 12, and 13 under 11, gives 10, 11, 12, 13. An index is used because push_back may
    // move the elements.
    for (size_t i = 0; i < out.size(); ++i) {
        const auto range = children.equal_range(out[i]);
        for (auto it = range.first; it != range.second; ++it) {
            out.push_back(it->second);
        }
    }
    return out;
}

} // namespace

StartFigures MeasureStartFigures()
{
    StartFigures f;
    f.readyMs = LaunchToNowMs();
    for (const int pid : SelfAndDescendants()) {
        const std::string dir = "/proc/" + std::to_string(pid);
        // Resident memory counts a shared page in full for each process, proportional memory only
        // its share, so the first sum can exceed the memory really in use.
        f.rssKb += KbOf(dir + "/status", "VmRSS:");
        f.pssKb += KbOf(dir + "/smaps_rollup", "Pss:");
        ++f.processes;
    }
    return f;
}

std::string FormatProcessLines()
{
    std::string out;
    for (const int pid : SelfAndDescendants()) {
        const std::string dir = "/proc/" + std::to_string(pid);
        std::ifstream comm(dir + "/comm");
        std::string name;
        std::getline(comm, name);
        // A web engine helper names its kind in its command line ("--type=renderer").
        std::ifstream cmdline(dir + "/cmdline");
        std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        const auto type = args.find("--type=");
        if (type != std::string::npos) {
            // Arguments are separated by NUL bytes and "--type=" is 7 long: found at 20 with the
            // NUL at 35, it leaves 8 characters, "renderer".
            name += ":" + args.substr(type + 7, args.find('\0', type) - type - 7);
        }
        char line[256];
        std::snprintf(line, sizeof line, "process %s pid=%d rss_kb=%ld pss_kb=%ld\n", name.c_str(), pid,
                      KbOf(dir + "/status", "VmRSS:"), KbOf(dir + "/smaps_rollup", "Pss:"));
        out += line;
    }
    return out;
}

std::string FormatStartFigures(const StartFigures& f)
{
    char line[160];
    std::snprintf(line, sizeof line, "ready_ms=%.1f rss_kb=%ld pss_kb=%ld processes=%d", f.readyMs, f.rssKb,
                  f.pssKb, f.processes);
    return line;
}

bool ParseStartFigures(const std::string& text, StartFigures* f)
{
    // Text before the figures is skipped. False unless all four values are read, and f may then be
    // partly filled.
    const auto at = text.find("ready_ms=");
    return at != std::string::npos &&
           std::sscanf(text.c_str() + at, "ready_ms=%lf rss_kb=%ld pss_kb=%ld processes=%d", &f->readyMs, &f->rssKb,
                       &f->pssKb, &f->processes) == 4;
}
