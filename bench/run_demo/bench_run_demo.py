#!/usr/bin/python3
"""The program's start and memory as a user meets them (velmoqt through scripts/run --xvfb), each
beside its floor measured in the same run:

- process start to the login page ready, and to the main window shown after the automatic
  sign-in of a kept profile (the relogin) with 1,000 sessions in the store, against a bare Qt
  window started and painted (bare_window_floor); target: the main window within 1.2 s;
- proportional (PSS, smaps_rollup) and resident (RSS) memory summed over the client and its web
  engine processes at the login page, with the main window at rest, and with the demo's
  enterprise app open in its workbench tab, against a bare QWebEngineView with one page
  (login_wnd_floor); targets, on the proportional sum: at rest under 180 MB, with an app open
  under 350 MB (summed resident sizes count shared libraries once a process, shown beside).
  Proportional sizes share pages with every other process that maps them: while other web engine
  processes run (another program's, a test's), the figure reads low, and its line says it was not
  measured alone and is shown for information only.

The demo enterprise is asked for 1,000 sessions (VELMO_DEMO_SESSIONS); a first run signs in and
is pushed the message of each session the sign-in's list left out, so that the client keeps them
all (not counted). Then --runs=N (5) kept runs; prints the medians and one closing-table line a figure.

    bench_run_demo [--runs=N]
"""
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SOURCE, BUILD = "@CMAKE_SOURCE_DIR@", "@CMAKE_BINARY_DIR@"
BENCH = os.path.join(BUILD, "bench")
PROFILE = os.path.join(BUILD, "bench-run-profile")
# The workbench page loads as its tab is first shown: the app is opened the way a user does, the
# tab's button clicked (found by the whole-day test's probe, pressed through the inputagent) first.
PROBE = os.path.join(BUILD, "tests", "day", "libvelmo_day_probe.so")
PROBE_SOCKET = os.path.join(BUILD, "bench-run-probe.sock")
INPUTAGENT = os.path.join(BUILD, "inputagent", "inputagent")
SESSIONS = 1000
MAIN_WINDOW_TARGET_S = 1.2
REST_TARGET_MB = 180.0
APP_TARGET_MB = 350.0
REST_SETTLE_S = 5.0  # after the recent sessions came: the window at rest
APP_SETTLE_S = 3.0
SLICE = 50  # pushes a control line (the packet server reads lines of up to 64 KiB)
MEMORY_TEXT = "rss %.1f MB pss %.1f MB (%d processes, %d other web engine processes)"

sys.path.insert(0, os.path.join(SOURCE, "tests", "velmoqt", "ui", "application"))

STEPS = {"login page ready": "page", "signed in": "signed_in", "main window": "main_window",
         "recent sessions": "recent"}
STEP_LINE = re.compile(r"^run: (login page ready|signed in|main window|recent sessions) after ([\d.]+) s")
PID_LINE = re.compile(r"^run: velmoqt started \(pid (\d+)")
RECEIVED_EXTRA = re.compile(r"_receiveNewMessage sessionId:g-extra-")


# --- memory of a process and its descendants

def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    out = [pid]
    for p in out:
        out.extend(children.get(p, []))
    return out


def kb_of(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def web_engine_processes(excluded):
    """The web engine's processes running now that are not in excluded (pids)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in excluded:
            continue
        try:
            with open("/proc/%s/comm" % entry) as f:
                name = f.read().strip()
        except OSError:
            continue
        # The kernel keeps the first 15 characters of the name.
        if name and "QtWebEngineProcess".startswith(name) and len(name) >= 15:
            found.append(int(entry))
    return found


def memory_mb(pid):
    """(rss MB, pss MB, processes, other web engine processes) of pid and every process below it;
    the last counts the web engine processes of other programs that share pages with it."""
    pids = descendants(pid)
    rss = sum(kb_of("/proc/%d/status" % p, "VmRSS:") for p in pids)
    pss = sum(kb_of("/proc/%d/smaps_rollup" % p, "Pss:") for p in pids)
    return rss / 1024.0, pss / 1024.0, len(pids), len(web_engine_processes(set(pids)))


# --- the floors: small programs on a display of their own

def start_display(size="1600x1000"):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    return xvfb, ":" + number


def run_floor(program, display, home):
    """{ready_ms, rss_mb, pss_mb} of one start of a floor program, or None."""
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home, XDG_CACHE_HOME=home + "/.cache",
               XDG_DATA_HOME=home + "/.local/share", XDG_CONFIG_HOME=home + "/.config",
               QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu",
               VELMO_BENCH_LAUNCH_NS=str(time.clock_gettime_ns(time.CLOCK_MONOTONIC)))
    try:
        out = subprocess.run([os.path.join(BENCH, program)], env=env, capture_output=True, text=True,
                             timeout=60).stdout
    except subprocess.TimeoutExpired:
        return None
    found = re.search(r"ready_ms=([\d.]+) rss_kb=(\d+) pss_kb=(\d+)", out)
    if not found:
        print("bench_run_demo: %s gave no figures:\n%s" % (program, out), flush=True)
        return None
    return {"ready_ms": float(found.group(1)), "rss_mb": int(found.group(2)) / 1024.0,
            "pss_mb": int(found.group(3)) / 1024.0}


# --- the client through scripts/run

class Run:
    """One scripts/run --xvfb [--keep] [--no-sign-in]. Its output is read all along (a full pipe
    would stall the client, which writes to it too)."""

    def __init__(self, *options):
        env = dict(os.environ, VELMO_BUILD_DIR=BUILD, VELMO_RUN_DIR=PROFILE, VELMO_DEMO_SESSIONS=str(SESSIONS),
                   VELMO_RUN_SCREENSHOTS=os.path.join(PROFILE, "..", "bench-run-screenshots"))
        env.pop("QT_QPA_PLATFORM", None)
        if os.path.isfile(PROBE):
            env.update(VELMO_RUN_PRELOAD=PROBE, VELMO_PROBE_SOCKET=PROBE_SOCKET)
        self.process = subprocess.Popen(["bash", os.path.join(SOURCE, "scripts", "run"), "--xvfb"] + list(options),
                                        env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        errors="replace", start_new_session=True)
        self.figures, self.lines, self.pid, self.waiting = {}, [], None, False
        self.text, self.relogin_failed = "", False
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append(line.rstrip())
                found = STEP_LINE.match(line)
                if found:
                    # The first of each: a relogin that fails shows the page a second time, filled in.
                    self.figures.setdefault(STEPS[found.group(1)], float(found.group(2)))
                    if found.group(1) == "login page ready" and "filled in" in line and "remembered" in self.text:
                        self.relogin_failed = True
                self.text += line
                if PID_LINE.match(line):
                    self.pid = int(PID_LINE.match(line).group(1))
                if "press Ctrl-C to stop" in line:
                    self.waiting = True
                self.changed.notify_all()
        with self.changed:
            self.waiting = True
            self.changed.notify_all()

    def read_until(self, step, timeout=180):
        """Waits for the step's line (or the run's end, or its wait for the user); whether it came."""
        with self.changed:
            self.changed.wait_for(lambda: step in self.figures or self.waiting, timeout)
            return step in self.figures

    def environment(self, name):
        try:
            with open("/proc/%d/environ" % self.pid, "rb") as f:
                for item in f.read().split(b"\0"):
                    if item.startswith(name.encode() + b"="):
                        return item.split(b"=", 1)[1].decode()
        except (OSError, TypeError, ValueError):
            pass
        return None

    def cdp_port(self):
        address = self.environment("QTWEBENGINE_REMOTE_DEBUGGING")
        return int(address.rsplit(":", 1)[-1]) if address else None

    def click_widget(self, name):
        """Clicks the shown widget of that object name through the inputagent; whether it was found."""
        sys.path.insert(0, os.path.join(SOURCE, "tests", "day"))
        from day_driver import Hands, Probe
        try:
            tree = Probe(PROBE_SOCKET).ask({"cmd": "tree"})
        except (OSError, ValueError):
            return False
        widget = next((w for window in tree.get("windows", []) for w in window.get("widgets", [])
                       if w.get("name") == name), None)
        if widget is None or not os.access(INPUTAGENT, os.X_OK):
            return False
        x, y, w, h = widget["rect"]
        scale = tree.get("scale", 1.0)
        hands = Hands(INPUTAGENT, self.environment("DISPLAY") or "")
        hands.click((int((x + w / 2) * scale), int((y + h / 2) * scale)))
        hands.stop()
        return True

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        self.stop()

    def stop(self):
        os.kill(self.process.pid, signal.SIGINT)
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.reader.join(10)

    def failed(self, what):
        with self.changed:
            print("bench_run_demo: %s:\n  %s" % (what, "\n  ".join(self.lines[-40:])), flush=True)


def client_log(rolled=False):
    """The client's log; with rolled, the files it rolled over too."""
    folder = os.path.join(PROFILE, "home", "Documents", "velmoqt", "log")
    names = sorted(os.listdir(folder)) if rolled and os.path.isdir(folder) else ["Client.log"]
    text = ""
    for name in names:
        try:
            with open(os.path.join(folder, name), errors="replace") as f:
                text += f.read()
        except OSError:
            pass
    return text


def fill_sessions(run):
    """Tells the client of the message each of the demo's extra sessions holds (the server's own
    pushes, as when a colleague wrote), so that it keeps every session; then waits until the
    client's requests for them have stopped. The messages stay on the server: the next runs' server
    agrees with the store."""
    import socket
    sys.path.insert(0, os.path.join(SOURCE, "tests", "fakeserver"))
    import session_service
    with open(os.path.join(PROFILE, "server", "demo-enterprise.json"), encoding="utf-8") as f:
        fixture = json.load(f)
    with open(os.path.join(PROFILE, "server", "ready")) as f:
        packet_control = json.loads(f.readline())["packet_control"]
    base = int(fixture.get("msg_id_base", session_service.MSG_ID_BASE))
    pushes = []
    for s in fixture["sessions"]:
        if s["sessionId"].startswith("g-extra-"):
            msg_id = base + fixture["messages"][s["sessionId"]][-1]["msgId"]
            pushes.append({"kind": "new_message",
                           "payload": {"session_id": s["sessionId"], "session_ver": 1, "msg_id": msg_id}})
    delivered = 0
    for start in range(0, len(pushes), SLICE):
        with socket.create_connection(("127.0.0.1", int(packet_control)), timeout=30) as conn:
            conn.sendall(json.dumps({"op": "push_to_users", "gids": [fixture["demo"]["gid"]],
                                     "pushes": pushes[start:start + SLICE]}).encode() + b"\n")
            reply = json.loads(conn.makefile("rb").readline() or b"{}")
        delivered += len(pushes[start:start + SLICE]) if reply.get("delivered") else 0
        time.sleep(0.2)
    # The client takes them one by one, each with its fetch: done when it has taken them all (or has
    # stopped taking them for a while).
    last, progress_at, deadline = -1, time.time(), time.time() + 600
    while time.time() < deadline and time.time() - progress_at < 20:
        taken = len(RECEIVED_EXTRA.findall(client_log(rolled=True)))
        if taken >= len(pushes):
            break
        if taken != last:
            last, progress_at = taken, time.time()
        time.sleep(1)
    received = len(RECEIVED_EXTRA.findall(client_log(rolled=True)))
    return delivered, received, len(pushes)


def open_app(run):
    """Opens the demo's enterprise app "demo-reports" (a workbench tab) as the app manager's tile does,
    through the app channel the workbench page carries; True once the app's page is listed."""
    import cdp_page  # Debian's python3-websockets
    import asyncio
    import websockets
    port = run.cdp_port()
    if port is None:
        return False
    url = cdp_page.find_page(port, "/panel/workbench", 1)
    if url is None and run.click_widget("workspaceBtn"):
        url = cdp_page.find_page(port, "/panel/workbench", 20)
    if url is None:
        return False

    script = ("new Promise(function (done) { var s = document.createElement('script');"
              "s.src = 'qrc:///qtwebchannel/qwebchannel.js'; s.onload = function () {"
              "new QWebChannel(qt.webChannelTransport, function (ch) {"
              "ch.objects.EntChannelObj.HandleJsEvent('onEntAppMgrJsOpenSess', JSON.stringify({appId: 'demo-reports'}));"
              "done(true); }); }; s.onerror = function () { done(false); }; document.head.appendChild(s); })")

    async def evaluate(expression):
        async with websockets.connect(url, max_size=None) as socket:
            await socket.send(json.dumps({"id": 1, "method": "Runtime.evaluate",
                                          "params": {"expression": expression, "awaitPromise": True,
                                                     "returnByValue": True}}))
            while True:
                reply = json.loads(await socket.recv())
                if reply.get("id") == 1:
                    return reply.get("result", {}).get("result", {}).get("value")
    try:
        # A page just shown may still hold the empty document it is listed with before it loads.
        deadline = time.time() + 20
        loaded = "location.pathname === '/panel/workbench' && document.readyState === 'complete'"
        while not asyncio.run(asyncio.wait_for(evaluate(loaded), 20)):
            if time.time() > deadline:
                return False
            time.sleep(0.2)
        if not asyncio.run(asyncio.wait_for(evaluate(script), 20)):
            return False
    except Exception as error:  # noqa: BLE001 - any failure of the page's side is reported the same way
        print("bench_run_demo: the workbench page did not open the app: %r" % error, flush=True)
        return False
    return cdp_page.find_page(port, "/apps/page", 20) is not None


def median(values):
    return statistics.median(values) if values else float("nan")


def result(name, figure, floor, unit, target=None):
    """One closing-table line: with target the figure itself is held to it, else information."""
    ratio = figure / floor if floor else float("nan")
    if target is not None:
        met, target_text = figure <= target, "<= %.3g %s" % (target, unit)
    else:
        met, target_text = None, "-"
    verdict = "info" if met is None else ("met" if met else "MISSED")
    print("VELMO-RESULT\t%s\t%.3g %s\t%s\t%s\t%s\t%s" % (
        name, figure, unit, "%.3g %s" % (floor, unit) if floor else "-",
        "%.2f" % ratio if floor else "-", target_text, verdict), flush=True)
    return met is not False


def missed(name, why):
    print("VELMO-RESULT\t%s\t(%s)\t-\t-\t-\tMISSED" % (name, why), flush=True)


def main():
    runs = 5
    for arg in sys.argv[1:]:
        if arg.startswith("--runs="):
            runs = int(arg.split("=", 1)[1])

    # The floors, on a display of their own.
    xvfb, display = start_display()
    home = tempfile.mkdtemp(prefix="velmo-bench-floor-")
    try:
        # The first start of each is a warm-up, not counted.
        bare = [f for f in (run_floor("bare_window_floor", display, home) for _ in range(runs + 1)) if f][1:]
        view = [f for f in (run_floor("login_wnd_floor", display, home) for _ in range(runs + 1)) if f][1:]
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)
    if not bare or not view:
        print("bench_run_demo: a floor program gave no figures")
        return 1
    bare_ms = median([f["ready_ms"] for f in bare]) / 1000.0
    view_rss, view_pss = median([f["rss_mb"] for f in view]), median([f["pss_mb"] for f in view])
    print("floor: bare Qt window started and painted: median %.3f s; bare web view with one page: rss %.1f MB,"
          " pss %.1f MB" % (bare_ms, view_rss, view_pss), flush=True)

    shutil.rmtree(PROFILE, ignore_errors=True)
    login_memory, rest, app, kept = [], [], [], []
    stored = relogin_failed = 0
    try:
        # The login page, in a profile that knows no account.
        with Run("--no-sign-in") as run:
            if run.read_until("page"):
                time.sleep(2)
                login_memory.append(memory_mb(run.pid))
            else:
                run.failed("the login page did not come")
        shutil.rmtree(PROFILE, ignore_errors=True)

        # The first kept run signs in and fills the store.
        with Run("--keep") as run:
            if not run.read_until("recent"):
                run.failed("the first run did not sign in")
                return 1
            told, received, extra = fill_sessions(run)
            stored = SESSIONS - extra + received
            print("of %d extra sessions the client was told of %d and took %d" % (extra, told, received), flush=True)

        for i in range(runs):
            with Run("--keep") as run:
                if run.read_until("recent"):
                    time.sleep(REST_SETTLE_S)
                    rest.append(memory_mb(run.pid))
                    if open_app(run):
                        time.sleep(APP_SETTLE_S)
                        app.append(memory_mb(run.pid))
                    else:
                        print("bench_run_demo: kept run %d: the app did not open" % (i + 1), flush=True)
                else:
                    run.failed("kept run %d did not show its recent sessions" % (i + 1))
                local = re.findall(r"GetRecentSessListFromLocal size (\d+)", client_log())
                run.figures["local_list"] = int(local[-1]) if local else 0
                if run.relogin_failed:
                    relogin_failed += 1
                    print("bench_run_demo: kept run %d did not sign in by itself (signed in with the form)" % (i + 1),
                          flush=True)
                else:
                    kept.append(run.figures)
            print("kept run %d: %s; at rest %s; app open %s" % (
                i + 1, " ".join("%s %.3g" % kv for kv in sorted(run.figures.items())),
                MEMORY_TEXT % rest[-1] if len(rest) == i + 1 else "-",
                MEMORY_TEXT % app[-1] if len(app) == i + 1 else "-"), flush=True)
    finally:
        shutil.rmtree(PROFILE, ignore_errors=True)

    ok = True
    page = [f["page"] for f in kept if "page" in f]
    shown = [f["main_window"] for f in kept if "main_window" in f]
    print("\nprocess start to login page ready:   median %.3f s (%s)" % (median(page), " ".join("%.3f" % v for v in page)))
    print("process start to main window (relogin, %d sessions in the store): median %.3f s (%s); the start's"
          " list from the store: %s rows" % (stored, median(shown), " ".join("%.3f" % v for v in shown),
                                             " ".join(str(f.get("local_list")) for f in kept)))
    if page:
        ok &= result("velmoqt start to login page ready", median(page), bare_ms, "s")
    else:
        ok = False
        missed("velmoqt start to login page ready", "no run reached it")
    # A kept profile signs in by itself; a run that fell back to the form is counted out above.
    ok &= result("kept runs not signed in by themselves", relogin_failed, 0, "runs", target=0)
    name = "velmoqt start to main window (relogin, %d sessions)" % stored
    if shown and len(shown) == len(kept) and stored >= SESSIONS:
        ok &= result(name, median(shown), bare_ms, "s", target=MAIN_WINDOW_TARGET_S)
    elif shown and len(shown) == len(kept):
        ok = False
        result(name, median(shown), bare_ms, "s")
        missed("store of %d sessions" % SESSIONS, "the client kept %d" % stored)
    else:
        ok = False
        missed(name, "%d of %d runs showed it" % (len(shown), len(kept)))
    # The targets hold the proportional sum: resident sizes summed count the web engine's shared
    # libraries once a process (the bare web view alone sums to over 300 MB); they are shown beside it.
    for label, samples, target in (("login page", login_memory, None), ("main window at rest", rest, REST_TARGET_MB),
                                   ("one enterprise app open", app, APP_TARGET_MB)):
        if not samples:
            ok = False
            missed("velmoqt memory, %s" % label, "not measured")
            continue
        rss, pss = median([s[0] for s in samples]), median([s[1] for s in samples])
        others = max(s[3] for s in samples)
        print("memory, %s: rss %.1f MB, pss %.1f MB, %d processes" % (label, rss, pss, samples[0][2]))
        alone = ""
        if others:
            # Pages shared with another program's web engine are counted partly to it: the figure
            # reads low and cannot meet a target.
            alone = " (not alone: %d other web engine processes)" % others
            print("memory, %s: not measured alone, up to %d web engine processes of other programs ran beside"
                  " it; a quiet machine measures it" % (label, others), flush=True)
            target = None
        ok &= result("velmoqt pss, %s%s" % (label, alone), pss, view_pss, "MB", target=target)
        result("velmoqt rss, %s%s" % (label, alone), rss, view_rss, "MB")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
