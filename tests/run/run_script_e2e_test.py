#!/usr/bin/env python3
"""scripts/run on the built tree: without a display it stops with exit code 2; with --xvfb it
shows the client on a 1920x1080 screen at exactly scale 1.0 (--scale 1.5 at 1.5), signs in to the
demo enterprise (the client's log says so, with no error lines, and the start prints nothing that
reads as an error), writes its screenshots, and Ctrl-C (SIGINT to the script) leaves no process
and no listening port behind;
with --keep the next run signs in again by itself; a client that restarts itself is followed, the
demo staying up until the restarted client ends; SIGUSR1 restarts the demo alone on its ports (QR too), also one killed
from outside, and neither that nor the stop prints the shell's "Killed"; a run without --keep on a
kept profile says it replaces it. The main window with the recent sessions is checked once the
program has one; until then that step is reported as skipped.

    run_script_e2e_test.py <source dir> <build dir>
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

SOURCE, BUILD = sys.argv[1], sys.argv[2]
# What the client must not print while it starts: anything a user would take for an error.
ALARMING = re.compile(r"(?i)error|fail|uncaught|warning|cannot|can't|exception|segmentation|!!!|abort")
PROFILE = os.path.join(BUILD, "run-e2e-profile")
# A deadline bounds a failure only; scripts/test stretches it for a slow or busy machine.
SCALE = max(1.0, float(os.environ.get("VELMO_TEST_DEADLINE_SCALE", "1")))
SHOTS = os.path.join(os.environ.get("VELMO_TEST_BINARY_DIR", BUILD), "screenshots", "run")
# The shell's word for a child of its own that a signal ended: noise for whoever reads the terminal.
JOB_NOISE = re.compile(r"\b(Killed|Terminated)\b")
REPLACED = "are replaced by fresh ones (--keep keeps them)"


def descendants(pid):
    """Every process below pid, found through /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
            children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def listening_ports(pids):
    """The TCP ports the processes listen on (their sockets matched in /proc/net/tcp)."""
    inodes = set()
    for pid in pids:
        try:
            for fd in os.listdir("/proc/%d/fd" % pid):
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
                if target.startswith("socket:["):
                    inodes.add(target[8:-1])
        except OSError:
            continue
    ports = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[3] == "0A" and fields[9] in inodes:
                    ports.add(int(fields[1].rsplit(":", 1)[1], 16))
    return ports


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace")
    except OSError:
        return ""


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


class Run:
    """scripts/run as a child, its output read line by line by a thread, so that a wait for a line
    that never comes ends at its deadline."""

    def __init__(self, *options):
        env = dict(os.environ, VELMO_BUILD_DIR=BUILD, VELMO_RUN_DIR=PROFILE, VELMO_RUN_SCREENSHOTS=SHOTS)
        self.process = subprocess.Popen(["bash", os.path.join(SOURCE, "scripts", "run")] + list(options), env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        start_new_session=True)
        self.lines = []
        self.read = 0  # the lines until() has looked at
        self.ended = threading.Event()
        threading.Thread(target=self._collect, daemon=True).start()

    def _collect(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))
        self.ended.set()

    def until(self, pattern, timeout):
        deadline = time.time() + timeout * SCALE
        while time.time() < deadline:
            if self.read < len(self.lines):
                self.read += 1
                found = re.search(pattern, self.lines[self.read - 1])
                if found:
                    return found
            elif self.ended.is_set():
                return None
            else:
                time.sleep(0.05)
        return None

    def output(self):
        return "\n".join(self.lines)

    def noise(self):
        return [line for line in self.lines if JOB_NOISE.search(line)]


class RunScriptTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(PROFILE, ignore_errors=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(PROFILE, ignore_errors=True)

    def test_1_no_display_says_so_and_exits_2(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        done = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "run")], env=env, capture_output=True,
                              text=True, timeout=30)
        self.assertEqual(2, done.returncode)
        self.assertIn("no display", done.stderr)
        self.assertIn("--xvfb", done.stderr)
        # A scale that is no factor is refused before anything starts.
        for scale in (["--scale", "big"], ["--scale", "0"], ["--scale"], ["--scale=1e3"]):
            done = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "run"), "--xvfb"] + scale, env=env,
                                  capture_output=True, text=True, timeout=30)
            self.assertEqual(64, done.returncode, scale)
            self.assertIn("--scale takes a factor", done.stderr)

    def signed_in_then_ctrl_c(self, expect_remembered):
        run = Run("--xvfb", "--keep")
        try:
            screen = run.until(r"run: screen (\d+)x(\d+) at scale ([\d.]+)", 90)
            self.assertIsNotNone(screen, run.output())
            self.assertEqual(("1920", "1080"), screen.groups()[:2])
            self.assertEqual(1.0, float(screen.group(3)), "the README's run draws at exactly 1.0")
            page = run.until(r"run: login page ready after [\d.]+ s, account demo (filled in|remembered)", 90)
            self.assertIsNotNone(page, run.output())
            self.assertEqual("remembered" if expect_remembered else "filled in", page.group(1))
            self.assertIsNotNone(run.until(r"run: signed in after", 60), run.output())
            if expect_remembered:
                self.assertNotIn("filled in", run.output(), "the kept profile did not sign in by itself")
            window = run.until(r"run: main window", 30)
            self.assertIsNotNone(window, run.output())
            if "skipped" in window.string:
                print("main window check skipped: %s" % window.string.strip())
            else:
                recent = run.until(r"run: recent sessions", 60)
                self.assertIsNotNone(recent, run.output())
                if "skipped" in recent.string:
                    print("recent sessions check skipped: %s" % recent.string.strip())
            errors = run.until(r"run: error lines in the client's log: (\d+)", 30)
            self.assertIsNotNone(errors, run.output())
            self.assertEqual("0", errors.group(1), run.output())
            printed = [line for line in run.lines if not line.startswith("run: ") and ALARMING.search(line)]
            self.assertEqual([], printed, "the start printed what reads as an error")
            # The client logs to its own file: of the start, the terminal shows the run's lines alone
            # (not the web engine's notes on its sandbox or on the run's debugging port).
            own = [line for line in run.lines if line.strip() and not line.startswith("run: ")]
            self.assertEqual([], own, "the client printed on the terminal")
            self.assertIsNotNone(run.until(r"press Ctrl-C to stop", 30), run.output())

            processes = descendants(run.process.pid)
            ports = listening_ports(processes + [run.process.pid])
            self.assertGreaterEqual(len(ports), 3, "the servers and the client's debugging port")
            os.kill(run.process.pid, signal.SIGINT)
            run.process.wait(30)
            self.assertEqual(130, run.process.returncode)
            self.assertEqual([], run.noise(), "the stop printed the shell's job reports")
            self.assertNotIn(REPLACED, run.output(), "--keep was given")
        finally:
            if run.process.poll() is None:
                os.killpg(run.process.pid, signal.SIGKILL)
                run.process.wait()
        self.assert_all_ended(processes)
        for port in ports:
            with socket.socket() as probe:
                self.assertNotEqual(0, probe.connect_ex(("127.0.0.1", port)), "port %d still listens" % port)
        return run

    def test_2_xvfb_signs_in_writes_screenshots_and_ctrl_c_stops_everything(self):
        run = self.signed_in_then_ctrl_c(expect_remembered=False)
        for name in ("login_page", "signed_in"):
            path = os.path.join(SHOTS, name + ".png")
            self.assertIn("run: screenshot %s" % path, run.output())
            with open(path, "rb") as f:
                self.assertEqual(b"\x89PNG", f.read(4))

    def test_3_keep_signs_in_again_by_itself(self):
        self.signed_in_then_ctrl_c(expect_remembered=True)

    def test_5_scale_draws_the_client_at_the_factor_given(self):
        run = Run("--xvfb", "--no-sign-in", "--scale", "1.5")
        try:
            screen = run.until(r"run: screen (\d+)x(\d+) at scale ([\d.]+)", 120)
            self.assertIsNotNone(screen, run.output())
            self.assertEqual(("1920", "1080"), screen.groups()[:2])
            self.assertEqual(1.5, float(screen.group(3)))
            # The earlier tests kept the profile and its demo enterprise: this run without --keep
            # replaces them, and says so.
            self.assertIn(REPLACED, run.output())
            self.assertIsNotNone(run.until(r"run: login page ready", 60), run.output())
            os.kill(run.process.pid, signal.SIGINT)
            run.process.wait(30)
        finally:
            if run.process.poll() is None:
                os.killpg(run.process.pid, signal.SIGKILL)
                run.process.wait()

    def test_4_a_client_that_restarts_itself_is_followed_and_the_demo_stays(self):
        """As a language change or Switch Account restarts the program: its process ends and the
        same program starts again on its own, detached from the script."""
        run = Run("--xvfb", "--keep")
        restarted = None
        try:
            served = run.until(r"run: demo enterprise on https://127\.0\.0\.1:(\d+)", 120)
            started = run.until(r"run: velmoqt started \(pid (\d+)", 120)
            self.assertIsNotNone(started, run.output())
            self.assertIsNotNone(run.until(r"press Ctrl-C to stop", 120), run.output())
            old = int(started.group(1))
            # SIGUSR1 restarts the demo alone, on the same port; the script and the client go on.
            # Here the demo crashed first (killed from outside), which the shell must not report.
            ready = os.path.join(PROFILE, "server", "ready.json")
            with open(ready) as f:
                qr_port = json.load(f)["qr"]
            demo = [p for p in descendants(run.process.pid) if re.search(r"serve\.py", cmdline(p))]
            self.assertEqual(1, len(demo), [cmdline(p) for p in descendants(run.process.pid)])
            os.kill(demo[0], signal.SIGKILL)
            os.kill(run.process.pid, signal.SIGUSR1)
            again = run.until(r"run: demo enterprise restarted on https://127\.0\.0\.1:(\d+)", 90)
            self.assertIsNotNone(again, run.output())
            self.assertEqual(served.group(1), again.group(1))
            with open(ready) as f:
                self.assertEqual(qr_port, json.load(f)["qr"], "a QR code on show would lose its channel")
            self.assertIsNone(run.process.poll())
            self.assertTrue(alive(old), "the client ended with the demo's restart")
            with open("/proc/%d/environ" % old, "rb") as f:
                env = dict(e.split("=", 1) for e in f.read().decode().split("\0") if "=" in e)
            program = os.readlink("/proc/%d/exe" % old)
            servers = [p for p in descendants(run.process.pid) if p != old and re.search(
                r"serve\.py|https_server|packet_server|Xvfb|openbox|dbus-daemon|gnome-keyring", cmdline(p))]
            self.assertGreaterEqual(len(servers), 5, [cmdline(p) for p in descendants(run.process.pid)])
            ports = listening_ports(servers)
            os.kill(old, signal.SIGKILL)
            restarted = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
            followed = run.until(r"run: velmoqt restarted \(pid (\d+)\)", 30)
            self.assertIsNotNone(followed, run.output())
            self.assertEqual(restarted.pid, int(followed.group(1)))
            # The demo, its bus and keyring stay for the new process.
            self.assertIsNone(run.process.poll())
            self.assertTrue(all(alive(p) for p in servers), "the script stopped the demo")
            for port in ports:
                with socket.socket() as probe:
                    self.assertEqual(0, probe.connect_ex(("127.0.0.1", port)), "port %d closed" % port)
            # The user quits the restarted program: now everything stops.
            restarted.terminate()
            restarted.wait(30)
            self.assertIsNotNone(run.until(r"run: velmoqt ended", 30), run.output())
            run.process.wait(30)
            self.assertEqual([], run.noise(), "the demo's restart or the stop printed the shell's job reports")
        finally:
            if restarted and restarted.poll() is None:
                restarted.kill()
                restarted.wait()
            if run.process.poll() is None:
                os.killpg(run.process.pid, signal.SIGKILL)
                run.process.wait()
        self.assert_all_ended(servers)

    def assert_all_ended(self, processes):
        # The web engine's helpers end after the client, later still on a busy machine.
        deadline = time.time() + 10 * SCALE
        while time.time() < deadline and any(alive(p) for p in processes):
            time.sleep(0.2)
        self.assertEqual([], ["%d %s" % (p, cmdline(p)) for p in processes if alive(p)], "processes left behind")


class RunClientLogTest(unittest.TestCase):
    """The driver reads only this run's lines of a kept profile's log, also once the client has
    archived the file past its size limit and begun it again (the sign-in line then sits in the
    archive, before the new file's start)."""

    def test_a_run_reads_its_lines_across_the_logs_roll_over(self):
        import importlib.util
        import tempfile
        client = importlib.util.module_from_spec(
            importlib.util.spec_from_file_location("run_client", os.path.join(SOURCE, "scripts", "run_client.py")))
        client.__loader__.exec_module(client)
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "Client.log")
            with open(os.path.join(folder, "20261214_Client.log"), "w") as f:
                f.write("an archive of an earlier day\n")
            with open(log, "w") as f:
                f.write("the earlier run\n")
            time.sleep(0.05)
            client.LOG_OFFSET, client.RUN_STARTED = os.path.getsize(log), time.time()
            with open(log, "a") as f:
                f.write("AppModel::_handleLoginSucc\n")
            self.assertEqual("AppModel::_handleLoginSucc\n", client.log_text(log))
            shutil.copy(log, os.path.join(folder, "20261215162000_Client.log"))
            with open(log, "w") as f:
                f.write("GetHistorySessList, time spend 3\n")
            self.assertEqual("AppModel::_handleLoginSucc\nGetHistorySessList, time spend 3\n", client.log_text(log))
            self.assertTrue(client.SIGNED_IN.search(client.log_text(log)))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
