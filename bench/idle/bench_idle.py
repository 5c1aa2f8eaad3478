#!/usr/bin/python3
"""The program at rest, as a user leaves it: velmoqt through scripts/run --xvfb, signed in to the
demo (its colleagues' presence changing every few seconds, unread messages waiting, so the tray
flashes), left alone. Its processor use, summed over the client and its web engine processes, is
measured over the same seconds as a bare Qt window's with a focused line edit (idle_window_floor,
on a display of its own), and held to a target: under 1 % of one core. Wake-ups (context switches
of the client's threads) are shown beside it.

    bench_idle [--seconds=N] [--settle=N]

--seconds: how long the rest is measured (120); --settle: how long the client is left after its
recent sessions came before the measure begins (30), so that the sign-in's work is over.
"""
import importlib.machinery
import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

SOURCE, BUILD = "@CMAKE_SOURCE_DIR@", "@CMAKE_BINARY_DIR@"
BENCH = os.path.join(BUILD, "bench")
PROFILE = os.path.join(BUILD, "bench-idle-profile")
TARGET_PERCENT = 1.0
HZ = os.sysconf("SC_CLK_TCK")
# The process tree, the display and the result line as the run benchmark has them.
_loader = importlib.machinery.SourceFileLoader("bench_run_demo", os.path.join(BENCH, "bench_run_demo"))
_demo = importlib.util.module_from_spec(importlib.util.spec_from_loader(_loader.name, _loader))
_loader.exec_module(_demo)
descendants, result = _demo.descendants, _demo.result


def ticks(pid):
    """User and system clock ticks of a process, 0 once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return 0


def switches(pid):
    """Context switches of every thread of a process: each is a wake-up or a preemption."""
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
    except (OSError, ValueError):
        pass
    return total


class Usage:
    """Processor ticks and wake-ups of a process tree from now until stop()."""

    def __init__(self, pid):
        self.pid = pid
        self.start = time.monotonic()
        self.ticks = {p: ticks(p) for p in descendants(pid)}
        self.wakeups = switches(pid)

    def stop(self):
        seconds = time.monotonic() - self.start
        used = sum(ticks(p) - self.ticks.get(p, 0) for p in descendants(self.pid))
        return 100.0 * used / HZ / seconds, (switches(self.pid) - self.wakeups) / seconds


class Run:
    """scripts/run --xvfb on a fresh profile; its output read all along (a full pipe would stall it)."""

    def __init__(self):
        env = dict(os.environ, VELMO_BUILD_DIR=BUILD, VELMO_RUN_DIR=PROFILE,
                   VELMO_RUN_SCREENSHOTS=os.path.join(PROFILE, "..", "bench-idle-screenshots"))
        env.pop("QT_QPA_PLATFORM", None)
        self.process = subprocess.Popen(["bash", os.path.join(SOURCE, "scripts", "run"), "--xvfb"], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        errors="replace", start_new_session=True)
        self.lines, self.pid, self.ready = [], None, False
        self.changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append(line.rstrip())
                if line.startswith("run: velmoqt started (pid "):
                    self.pid = int(line.split("(pid ", 1)[1].split(",", 1)[0])
                if line.startswith("run: recent sessions after"):
                    self.ready = True
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def wait_ready(self, timeout=180):
        with self.changed:
            return self.changed.wait_for(lambda: self.ready or self.process.poll() is not None, timeout) and self.ready

    def stop(self):
        os.kill(self.process.pid, signal.SIGINT)
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


def main():
    seconds, settle = 120.0, 30.0
    for arg in sys.argv[1:]:
        if arg.startswith("--seconds="):
            seconds = float(arg.split("=", 1)[1])
        elif arg.startswith("--settle="):
            settle = float(arg.split("=", 1)[1])

    shutil.rmtree(PROFILE, ignore_errors=True)
    xvfb, display = _demo.start_display("1920x1080")
    floor = subprocess.Popen([os.path.join(BENCH, "idle_window_floor")],
                             env=dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb"),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run = Run()
    try:
        if not run.wait_ready():
            print("bench_idle: the client did not show its recent sessions:\n  %s" % "\n  ".join(run.lines[-40:]),
                  flush=True)
            print("VELMO-RESULT\tvelmoqt at rest, processor\t(not signed in)\t-\t-\t-\tMISSED", flush=True)
            return 1
        time.sleep(settle)
        client, bare = Usage(run.pid), Usage(floor.pid)
        time.sleep(seconds)
        client_percent, client_wakeups = client.stop()
        floor_percent, floor_wakeups = bare.stop()
    finally:
        run.stop()
        floor.terminate()
        floor.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(PROFILE, ignore_errors=True)
    print("at rest over %.0f s (after %.0f s): velmoqt %.2f %% of a core, %.1f wake-ups/s; bare Qt window %.2f %%,"
          " %.1f wake-ups/s" % (seconds, settle, client_percent, client_wakeups, floor_percent, floor_wakeups),
          flush=True)
    ok = result("velmoqt at rest, processor (%% of a core over %.0f s)" % seconds, client_percent, floor_percent, "%",
                target=TARGET_PERCENT)
    result("velmoqt at rest, wake-ups per second", client_wakeups, floor_wakeups, "/s")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
