#!/usr/bin/env python3
"""Process start of velmoqt (through scripts/run --xvfb --keep) to the login page ready, against
process start to signed in by itself (the relogin of a kept profile) and, once the program has a
main window, to the main window with the demo's recent sessions. One first run signs in and
fills the profile (not counted), then --runs=N (5) kept runs; prints the medians and the ratio.

    bench_run_demo [--runs=N]
"""
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

SOURCE, BUILD = "@CMAKE_SOURCE_DIR@", "@CMAKE_BINARY_DIR@"
PROFILE = os.path.join(BUILD, "bench-run-profile")
STEPS = {"login page ready": "page", "signed in": "signed_in", "main window": "main_window",
         "recent sessions": "recent"}
STEP_LINE = re.compile(r"^run: (login page ready|signed in|main window|recent sessions) after ([\d.]+) s")


def one_run():
    """The seconds of each step of one kept run of scripts/run."""
    env = dict(os.environ, VELMO_BUILD_DIR=BUILD, VELMO_RUN_DIR=PROFILE,
               VELMO_RUN_SCREENSHOTS=os.path.join(PROFILE, "..", "bench-run-screenshots"))
    env.pop("QT_QPA_PLATFORM", None)
    process = subprocess.Popen(["bash", os.path.join(SOURCE, "scripts", "run"), "--xvfb", "--keep"], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
    figures, lines = {}, []
    deadline = time.time() + 180
    try:
        for line in process.stdout:
            lines.append(line.rstrip())
            found = STEP_LINE.match(line)
            if found:
                figures[STEPS[found.group(1)]] = float(found.group(2))
            if "press Ctrl-C to stop" in line or time.time() > deadline:
                break
    finally:
        os.kill(process.pid, signal.SIGINT)
        try:
            process.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    if "signed_in" not in figures:
        print("bench_run_demo: a run did not sign in:\n  " + "\n  ".join(lines), flush=True)
    return figures


def main():
    runs = 5
    for arg in sys.argv[1:]:
        if arg.startswith("--runs="):
            runs = int(arg.split("=", 1)[1])
    shutil.rmtree(PROFILE, ignore_errors=True)
    try:
        first = one_run()
        if "signed_in" not in first:
            print("bench_run_demo: the first run did not sign in")
            return 1
        kept = [one_run() for _ in range(runs)]
    finally:
        shutil.rmtree(PROFILE, ignore_errors=True)
    page = [f["page"] for f in kept if "page" in f]
    # The main window once the program has one; until then the relogin itself.
    target, label = ("main_window", "main window (relogin)") if all("main_window" in f for f in kept) \
        else ("signed_in", "signed in (relogin)")
    done = [f[target] for f in kept if target in f]
    if len(page) != runs or len(done) != runs:
        print("bench_run_demo: %d of %d runs reached every step: %s" % (min(len(page), len(done)), runs, kept))
        return 1
    page_median, done_median = statistics.median(page), statistics.median(done)
    print("process start to login page ready:  median %.3f s  (%s)" % (page_median, " ".join("%.3f" % v for v in page)))
    print("process start to %s:  median %.3f s  (%s)" % (label, done_median, " ".join("%.3f" % v for v in done)))
    print("ratio %s / login page ready: %.2f" % (label, done_median / page_median))
    # The closing table's line (scripts/bench): the figure beside its floor, for information.
    print("VELMO-RESULT\tvelmoqt start to %s\t%.3g s\t%.3g s\t%.2f\t-\tinfo"
          % (label, done_median, page_median, done_median / page_median), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
