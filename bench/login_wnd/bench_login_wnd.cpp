// Start-up of the login window against its floor, and of the whole program against the login
// window. Launches the client's login start (login_wnd_start), a bare web view with an empty local
// page (login_wnd_floor) and the program's own start with its application object (velmoqt_start)
// alternately,
// a few times each, and prints the medians of launch-to-ready (read by each program when its
// page is ready), of launch-to-exit (measured here) and of the memory of each program with all its
// descendant processes at that moment (each process shown with its resident and proportional
// memory), with the ratio of the ready times to the floor's; target at most 300 MB resident in
// all. The client then closes its window, as after a sign-in, and its processes are counted again
// two seconds later: no web engine process may be left.
//
// Needs an X server (the web engine draws no offscreen page): without DISPLAY it runs itself
// under xvfb-run. Options: --runs=N (5), --warmup=N (1 of each, not counted).
#include "bench_result.h"
#include "ensure_x_server.h"
#include "start_figures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr double kTargetRatio = 1.3;
constexpr double kMemoryTargetMb = 300.0;
// The application object's share of the start: its controllers, translators and checks.
constexpr double kProgramTargetRatio = 1.15;
constexpr int kRunTimeoutMs = 60000;

struct Sample {
    StartFigures inside;
    double exitMs = 0;
    std::string processes; // the program's "process ..." lines
    int afterCloseProcesses = -1; // the client's processes after its window closed, when it says
    long afterCloseRssKb = 0;
};

struct Program {
    const char* name;
    QString path;
    std::vector<Sample> samples;
};

qint64 MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Runs the program once; false (with the reason on stderr) when it fails or gives no figures.
bool RunOnce(const Program& program, const QProcessEnvironment& env, Sample* sample)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment launchEnv = env;
    QElapsedTimer timer;
    launchEnv.insert(QString::fromLatin1(kLaunchEnv), QString::number(MonotonicNs()));
    process.setProcessEnvironment(launchEnv);
    timer.start();
    process.start(program.path, QStringList{});
    if (!process.waitForFinished(kRunTimeoutMs)) {
        std::fprintf(stderr, "%s: %s\n", program.name, qPrintable(process.errorString()));
        process.kill();
        process.waitForFinished();
        return false;
    }
    sample->exitMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const std::string out = process.readAllStandardOutput().toStdString();
    const auto after = out.find("after_close ");
    if (after != std::string::npos) {
        std::sscanf(out.c_str() + after, "after_close processes=%d rss_kb=%ld", &sample->afterCloseProcesses,
                    &sample->afterCloseRssKb);
    }
    for (size_t at = out.find("process "); at != std::string::npos; at = out.find("process ", at + 1)) {
        if (at == 0 || out[at - 1] == '\n') {
            sample->processes += "    " + out.substr(at, out.find('\n', at) - at) + "\n";
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        !ParseStartFigures(out, &sample->inside)) {
        std::fprintf(stderr, "%s failed (exit %d):\n%s%s\n", program.name, process.exitCode(), out.c_str(),
                     process.readAllStandardError().constData());
        return false;
    }
    return true;
}

template <class Field>
double Median(const std::vector<Sample>& samples, Field field)
{
    std::vector<double> values;
    for (const Sample& s : samples) {
        values.push_back(field(s));
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

int IntOption(int argc, char** argv, const char* name, int fallback)
{
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind(prefix, 0) == 0) {
            return std::max(0, std::atoi(argv[i] + prefix.size()));
        }
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    EnsureXServer(argv);
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, IntOption(argc, argv, "runs", 5));
    const int warmups = IntOption(argc, argv, "warmup", 1);

    // A home of its own: the client's documents folder and the web engine's profile start empty
    // and go with the run.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));

    const QString dir = QCoreApplication::applicationDirPath();
    Program floor{"floor (bare view, empty page)", dir + QStringLiteral("/login_wnd_floor"), {}};
    Program client{"login window (client start)", dir + QStringLiteral("/login_wnd_start"), {}};
    Program program{"velmoqt (application start)", dir + QStringLiteral("/velmoqt_start"), {}};

    for (int i = 0; i < warmups + runs; ++i) {
        for (Program* p : {&floor, &client, &program}) {
            Sample s;
            if (!RunOnce(*p, env, &s)) {
                return 1;
            }
            if (i >= warmups) {
                p->samples.push_back(s);
                std::printf("run %d %-30s ready %7.1f ms  exit %7.1f ms  rss %7.1f MB  pss %7.1f MB  (%d processes)\n%s",
                            i - warmups + 1, p->name, s.inside.readyMs, s.exitMs, s.inside.rssKb / 1024.0,
                            s.inside.pssKb / 1024.0, s.inside.processes, s.processes.c_str());
                std::fflush(stdout);
            }
        }
    }

    std::printf("\nmedians of %d runs each (after %d warm-up run%s of each):\n", runs, warmups, warmups == 1 ? "" : "s");
    for (const Program* p : {&floor, &client, &program}) {
        std::printf("  %-30s ready %7.1f ms  exit %7.1f ms  rss %7.1f MB  pss %7.1f MB\n", p->name,
                    Median(p->samples, [](const Sample& s) { return s.inside.readyMs; }),
                    Median(p->samples, [](const Sample& s) { return s.exitMs; }),
                    Median(p->samples, [](const Sample& s) { return s.inside.rssKb / 1024.0; }),
                    Median(p->samples, [](const Sample& s) { return s.inside.pssKb / 1024.0; }));
    }
    const auto ratio = [&](auto field) { return Median(client.samples, field) / Median(floor.samples, field); };
    const double ready = ratio([](const Sample& s) { return s.inside.readyMs; });
    std::printf("login window / floor, launch to ready = %.2f (target <= %.1f)%s\n", ready, kTargetRatio,
                ready <= kTargetRatio ? "" : "  ABOVE TARGET");
    // The client's exit comes after its window has closed and the web engine has been watched for a
    // while: its launch-to-exit is no figure to compare.
    const auto median = [](const Program& p, auto field) { return Median(p.samples, field); };
    const auto readyMs = [](const Sample& s) { return s.inside.readyMs; };
    const auto rssMb = [](const Sample& s) { return s.inside.rssKb / 1024.0; };
    const auto pssMb = [](const Sample& s) { return s.inside.pssKb / 1024.0; };
    PrintResult("login window ready", median(client, readyMs), median(floor, readyMs), "ms", kTargetRatio);
    PrintResult("velmoqt ready vs login window", median(program, readyMs), median(client, readyMs), "ms",
                kProgramTargetRatio);
    PrintResult("velmoqt rss vs login window", median(program, rssMb), median(client, rssMb), "MB", 0);
    PrintResult("login window rss, all processes", median(client, rssMb), 0, "MB", kMemoryTargetMb);
    PrintResult("login window rss vs bare view", median(client, rssMb), median(floor, rssMb), "MB", 0);
    PrintResult("login window pss, all processes", median(client, pssMb), median(floor, pssMb), "MB", 0);
    // Once the window has gone, only the client's own process should be left.
    const double webAfter = median(client, [](const Sample& s) { return double(s.afterCloseProcesses - 1); });
    std::printf("web engine processes left %d ms after the login window closed: %.0f\n", 2000, webAfter);
    PrintResult("web processes left after the login window", webAfter, 0, "processes", 0.5);
    PrintResult("client rss after the login window", median(client, [](const Sample& s) {
                    return s.afterCloseRssKb / 1024.0;
                }), 0, "MB", 0);
    return 0;
}
