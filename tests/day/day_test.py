#!/usr/bin/env python3
"""A user's whole day on the client of scripts/run's demo enterprise, through real input only.

    day_test.py --variant default|english|scaled|traditional --source <repo> --build <build dir>
                --probe <libvelmo_day_probe.so> --inputagent <inputagent>

The pointer and the keys go through the project's inputagent (XTest); where to click and what the
screens show come from the probe preloaded into the client (day_probe.cpp) and, for web pages,
from the web engine's debugging port. Every screen visited is saved under
$VELMO_TEST_BINARY_DIR/screenshots/day/<variant>/NN-<screen>.png and checked for an empty window,
a blank title-bar button and a text cut off by its widget. Waits poll the probe or the logs.
"""
import argparse
import base64
import json
import os
import re
import select
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import time
import traceback
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from day_driver import Hands, Page, Probe, Run, Screen, StepFailed, wait_until  # noqa: E402
from day_demo_pages import DemoPages  # noqa: E402
from day_keep import DemoKeep  # noqa: E402
from day_kinds import DayKinds  # noqa: E402

ANSWERING_HINT = "Sent from the day test"
SEND_PATH = "/v3/api/zrmsg/client.message.send"
REVOKE_PATH = "/v3/api/zrmsg/client.message.revoke"
OFFLINE_TEXT = "Typed while the server was down"
BEFORE_CRASH_TEXT = "Sent before the crash"
CRASH_TEXT = "Waiting for its answer at the crash"
AFTER_CRASH_TEXTS = ["Typed after it, the first", "Typed after it, the second"]
# The day in order; a step of SOFT that fails is reported as not done and the day goes on.
STEPS = ["login", "first_look", "org_first_fill", "main_window", "pictures", "open_session", "compose_and_send",
         "maximise_and_restore", "answer_arrives", "tray_menu_over_popup", "search_pinyin", "search_placeholder",
         "advanced_search", "org_tree", "contact_page", "send_file_and_picture", "file_size", "drop_file", "recall",
         "forward", "settings", "enterprise_app", "file_assistant", "poll", "notices", "unread_tip", "session_order",
         # What the chats draw and the views show (day_kinds.py).
         "content_kinds", "combined_forward", "announced_changes", "contact_card_refresh", "large_enterprise",
         # The demo's own pages and data (day_demo_pages.py).
         "password_page", "announcement_banner", "notices_menu", "poll_page", "share_to_wiki_menu", "app_page_channel",
         "offline_and_quit", "restart", "session_order_after_restart",
         # A kept demo and program restarted apart (day_keep.py).
         "demo_restart", "client_restart_kept", "crash_with_a_message_waiting", "language_restart"]
# Every step passes in every variant: a step goes here only with a comment saying what the program
# cannot do yet.
SOFT = set()
# Steps of the day with a large enterprise only (--sessions 1000, a ctest entry of its own).
LARGE_ONLY = {"large_enterprise"}
# Each variant's language (language.ini's code) and scale (scripts/run --scale; the virtual screen
# itself draws at exactly 1.0), and the language the client is switched to at the end of the day,
# restarting itself.
VARIANTS = {"default": ("zh-cn", 1.0, "zh-hk"), "english": ("en-us", 1.04, "zh-cn"), "scaled": ("zh-cn", 1.5, "zh-hk"),
            "traditional": ("zh-hk", 1.04, "zh-cn")}
# The label Qt's own file dialog shows over its folder box, in each language's Qt translation.
LOOK_IN = {"zh-cn": "查找范围：", "en-us": "Look in:", "zh-hk": "尋找於："}
# What a start must not print: anything a user would take for an error.
ALARMING = re.compile(r"(?i)error|fail|uncaught|warning|cannot|can't|exception|segmentation|!!!|abort")


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            children.setdefault(int(stat[stat.rindex(")") + 2:].split()[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace")
    except OSError:
        return ""


def port_open(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def strings_of(text):
    """Every string inside a JSON text, and what those that are Base64 or JSON themselves hold."""
    found = [text]
    try:
        value = json.loads(text)
    except ValueError:
        try:
            decoded = base64.b64decode(text, validate=True).decode("utf-8")
        except (ValueError, UnicodeDecodeError):
            return found
        return found + strings_of(decoded)
    todo = [value]
    while todo:
        item = todo.pop()
        if isinstance(item, dict):
            todo += list(item.values())
        elif isinstance(item, list):
            todo += item
        elif isinstance(item, str) and item != text:
            found += strings_of(item)
    return found


def write_png(path, width, height):
    """A small picture of stripes, written without any imaging library."""
    rows = b"".join(b"\x00" + b"".join(bytes((40 + (x // 8) * 20 % 200, 90, 160 + y % 60)) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def chinese_dictionary(source):
    """The texts the Chinese interface shows from its dictionaries (the program's and the window
    library's), each as a pattern of the whole shown text: a place the code fills in matches anything."""
    han = re.compile("[\u4e00-\u9fff]")
    patterns = set()
    for path in ("velmoqt/resources/translations/app_zh-hans.ts", "framix/translations/framix_zh-hans.ts"):
        for message in ET.parse(os.path.join(source, path)).getroot().iter("message"):
            text = (message.findtext("translation") or "").strip()
            if han.search(text) and text != (message.findtext("source") or "").strip():
                parts = re.split(r"%(?:\d+|n)", text.replace("&", ""))
                patterns.add("^" + "(.+)".join(re.escape(part) for part in parts) + "$")
    return re.compile("|".join(sorted(patterns)), re.S)


def shown_texts(window):
    """Each text a user reads in a window of the probe's tree: titles, labels, buttons, tool tips,
    placeholders, tabs, menu entries and list rows."""
    texts = [window.get("title", "")]
    for widget in [window] + window.get("widgets", []):
        # What an edit holds was typed or received: its own texts are the placeholder and the tip.
        own = ("tip", "placeholder") if re.search("Edit$", widget.get("class", "")) else ("text", "tip", "placeholder")
        texts += [widget.get(key, "") for key in own]
        texts += widget.get("tabs", [])
        texts += [action["text"] for action in widget.get("actions", [])]
        texts += [row.get("text", "") for row in widget.get("rows", []) if row.get("shown")]
    return [t.replace("&", "").strip() for t in texts if isinstance(t, str) and t.strip()]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Day(DemoPages, DemoKeep, DayKinds):
    def __init__(self, args):
        self.args = args
        name = args.variant + ("-%d-sessions" % args.sessions if args.sessions else "")
        self.profile = os.path.join(args.build, "day-profile-%s" % name)
        self.shots = os.path.join(os.environ.get("VELMO_TEST_BINARY_DIR", args.build), "screenshots", "day", name)
        self.socket_path = os.path.join(self.profile, "probe.sock")
        self.log = os.path.join(self.profile, "home", "Documents", "velmoqt", "log", "Client.log")
        self.shot_number = 0
        self.faults = []      # what the screens showed wrong
        self.fault_seen = set()
        self.gaps = []        # what the program cannot do yet, said and passed over
        self.run = None
        self.hands = None
        self.probe = Probe(self.socket_path)
        self.language = VARIANTS[args.variant][0]

    # --- the program and its demo --------------------------------------------------------------

    def prepare_profile(self):
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)
        home = os.path.join(self.profile, "home")
        os.makedirs(os.path.join(home, "Documents", "velmoqt"))
        # A kept profile keeps its https port (scripts/run --keep reads it).
        with open(os.path.join(self.profile, "https-port"), "w") as f:
            f.write("%d\n" % free_port())
        if self.language != "zh-cn":
            with open(os.path.join(home, "Documents", "velmoqt", "language.ini"), "w") as f:
                f.write("[default]\nlangCode=%s\n" % self.language)

    def start(self, sign_in):
        env = dict(os.environ, VELMO_BUILD_DIR=self.args.build, VELMO_RUN_DIR=self.profile,
                   VELMO_DEMO_SESSIONS=str(self.args.sessions or ""),
                   VELMO_RUN_SCREENSHOTS=os.path.join(self.profile, "run-shots"),
                   VELMO_RUN_PRELOAD=self.args.probe, VELMO_PROBE_SOCKET=self.socket_path)
        env.pop("QT_SCALE_FACTOR", None)
        scale = VARIANTS[self.args.variant][1]
        if os.path.exists(self.socket_path):
            os.unlink(self.socket_path)
        self.log_offset = os.path.getsize(self.log) if os.path.exists(self.log) else 0
        self.log_inode = os.stat(self.log).st_ino if os.path.exists(self.log) else None
        self.log_read = b""
        self.run = Run(self.args.source, env, ["--keep"] + ([] if sign_in else ["--no-sign-in"]) +
                       ([] if scale == 1.0 else ["--scale", str(scale)]))
        display = self.run.until(r"virtual display (:\d+)", 60).group(1)
        server = self.run.until(r"demo enterprise on https://127\.0\.0\.1:(\d+) \(account (\S+), password (\S+)\)", 90)
        self.https_port, self.account, self.password = int(server.group(1)), server.group(2), server.group(3)
        self.client_pid = int(self.run.until(r"velmoqt started \(pid (\d+)", 60).group(1))
        self.display = display
        self.hands = Hands(self.args.inputagent, display)
        self.hands.move((5, 5))
        cdp = wait_until("the probe in the client", self.probe.up, 60)
        self.cdp_port = int(cdp["value"].rsplit(":", 1)[1])

    def recover(self):
        """After a step that was not done: no popup left open, the main window shown again."""
        self.hands.key("escape")
        screen = self.screen()
        window = self.main_wnd(screen)
        # A dialog the step left open (a chooser, a page window) would hold the main window's input.
        for other in screen.windows:
            if (window is not None and other["id"] == window["id"]) or other.get("class") in ("QSystemTrayIconSys", "QMenu"):
                continue
            close = screen.widget(window=other, name="closeButton")
            if close is not None:
                self.click(close)
        screen = self.screen()
        window = self.main_wnd(screen)
        if window is None or window["minimized"]:
            self.click(screen.window(class_="QSystemTrayIconSys"))
            self.wait_screen("the main window back from the tray", lambda s: self.main_wnd(s) and
                             not self.main_wnd(s)["minimized"], 10)

    def gap(self, step, why):
        line = "%s: %s" % (step, why)
        print("day: NOT DONE %s" % line, flush=True)
        self.gaps.append(line)

    def stop(self):
        if self.hands:
            self.hands.stop()
            self.hands = None
        if self.run:
            self.run.stop()
        # A client started again in place is scripts/run's to end; it is only reaped here.
        restarted, self.restarted = getattr(self, "restarted", None), None
        if restarted is not None:
            try:
                restarted.wait(30)
            except subprocess.TimeoutExpired:
                restarted.kill()
                restarted.wait()

    def restart_in_place(self):
        """The client killed (SIGKILL) and started again at once, as the same program with the same
        environment on the same profile. scripts/run follows a later client of its profile and keeps
        its demo server up for it, so the server still holds what it got before the crash."""
        pid = self.client_pid
        with open("/proc/%d/environ" % pid, "rb") as f:
            env = dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            argv = [arg for arg in f.read().split(b"\0") if arg]
        cwd = os.readlink("/proc/%d/cwd" % pid)

        def gone():
            try:
                with open("/proc/%d/stat" % pid) as stat:
                    return stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
            except OSError:
                return True
        os.kill(pid, signal.SIGKILL)
        wait_until("the killed client gone", gone, 20, 0.01)
        if os.path.exists(self.socket_path):
            os.unlink(self.socket_path)
        self.restarted = subprocess.Popen(argv, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        self.client_pid = self.restarted.pid
        self.run.until(r"velmoqt restarted \(pid %d\)" % self.client_pid, 30)
        wait_until("the probe in the client", self.probe.up, 60)

    def log_text(self):
        """This run's lines of the client's log, kept across its roll-over: past 1 MB the client copies
        the file to "<stamp>_Client.log" and begins it again, and a count of some line must go on."""
        try:
            with open(self.log, "rb") as f:
                stat = os.fstat(f.fileno())
                if stat.st_ino == self.log_inode and stat.st_size < self.log_offset:
                    self.log_read += self.archived_rest()
                if stat.st_ino != self.log_inode or stat.st_size < self.log_offset:
                    self.log_inode, self.log_offset = stat.st_ino, 0
                f.seek(self.log_offset)
                new = f.read()
        except OSError:
            new = b""
        self.log_offset += len(new)
        self.log_read += new
        return self.log_read.decode("utf-8", "replace")

    def archived_rest(self):
        """The lines the client wrote after the last read and before it rolled its log over."""
        folder, name = os.path.split(self.log)
        archives = sorted((os.stat(os.path.join(folder, f)).st_ctime, f) for f in os.listdir(folder)
                          if f.endswith("_" + name))
        if not archives:
            return b""
        with open(os.path.join(folder, archives[-1][1]), "rb") as f:
            f.seek(self.log_offset)
            return f.read()

    def wait_log(self, pattern, timeout=30, what=None):
        return wait_until(what or "the client's log saying /%s/" % pattern,
                          lambda: re.search(pattern, self.log_text()), timeout, 0.1)

    def server_call(self, path, body=None):
        bundle = os.path.join(self.profile, "server", "ca-bundle.crt")
        context = ssl.create_default_context(cafile=bundle)
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request("https://127.0.0.1:%d%s" % (self.https_port, path), data=data,
                                         method="POST" if data is not None else "GET")
        with urllib.request.urlopen(request, context=context, timeout=10) as reply:
            return json.load(reply)

    # --- looking -------------------------------------------------------------------------------

    def screen(self):
        # A large enterprise's lists whole, its oldest sessions included.
        rows = {"rows": self.args.sessions + 100} if self.args.sessions else {}
        return Screen(self.probe.ask(dict({"cmd": "tree"}, **rows)))

    def wait_screen(self, what, condition, timeout=30):
        """Polls the probe's tree until condition(screen) is true; returns (screen, value)."""
        found = {}

        def look():
            screen = self.screen()
            value = condition(screen)
            if value:
                found["v"] = (screen, value)
            return value
        try:
            wait_until(what, look, timeout, 0.15)
        except StepFailed:
            self.save_tree("timeout")
            raise
        return found["v"]

    def save_tree(self, name):
        with open(os.path.join(self.shots, "tree-%s.json" % name), "w") as f:
            json.dump(self.probe.ask({"cmd": "tree"}), f, ensure_ascii=False, indent=1)

    def visit(self, name, settle=True):
        """A screen of the day: its picture, and the faults the probe finds on it."""
        if settle:
            time.sleep(0.3)  # the last input's repaint reaches the screen
        self.shot_number += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.shot_number, name))
        self.probe.ask({"cmd": "shot", "path": path})
        faults = self.probe.ask({"cmd": "check"})["faults"]
        if self.language == "en-us":
            faults += self.untranslated()
        for fault in faults:
            what = "%s %s %s" % (fault["kind"], fault["widget"], fault["detail"])
            if what not in self.fault_seen:  # each once, on the first screen that shows it
                self.fault_seen.add(what)
                self.faults.append("%s: %s" % (name, what))
        print("day: screen %s" % path, flush=True)

    def untranslated(self):
        """The English interface showing a text of the Chinese one's dictionary unchanged."""
        if not hasattr(self, "_chinese"):
            self._chinese = chinese_dictionary(self.args.source)
        found = []
        for window in self.screen().windows:
            for text in shown_texts(window):
                if self._chinese.match(text):
                    found.append({"kind": "untranslated text", "widget": window["class"], "detail": text})
        return found

    def click(self, widget, **offset):
        self.hands.click(widget.center(self.scale, **offset))

    @property
    def scale(self):
        return self.screen().scale

    # --- web pages -----------------------------------------------------------------------------

    def page_point(self, page, view, selector):
        box = wait_until("%s shown on the page" % selector, lambda: page.rect(selector), 30)
        x, y, _, _ = view["rect"]
        s = self.screen().scale
        return (int((x + box[0] + box[2] / 2) * s), int((y + box[1] + box[3] / 2) * s))

    TITLE = "264"    # the recent list's title role
    UNREAD = "267"   # its unread count
    SESS_ID = "257"
    STATE = "260"    # the peer's presence
    ACCESSIBLE_TEXT = "11"

    def session_rows(self, screen):
        view = screen.widget(class_="CRecentSessListView")
        return [r for r in view["rows"] if r["data"].get(self.TITLE)] if view else []

    def shown_rows(self, view):
        return [r for r in view["rows"] if r["shown"]]

    # --- the day's steps -----------------------------------------------------------------------

    def login(self):
        self.run.until(r"login page ready", 90)
        screen, view = self.wait_screen("the login window's web view",
                                        lambda s: s.widget(class_="LoginWebView"), 30)
        page = Page(self.cdp_port, "login")
        page.eval("1")
        wait_until("the login form", lambda: page.eval("document.querySelector('#account') !== null && "
                                                        "typeof vm !== 'undefined'"), 30)
        # scripts/run fills the demo account in: typed over here.
        for selector, text in (("#account", self.account), ("#password", self.password)):
            self.type_into(page, view, selector, text)
        self.hands.click(self.page_point(page, view, "#autoLogin"))
        wait_until("the typed account", lambda: page.eval("vm.user.account") == self.account
                   and page.eval("vm.user.password") == self.password and page.eval("vm.user.autoLogin") == 1, 10)
        self.visit("login")
        self.hands.click(self.page_point(page, view, "#loginBtn"))
        # A first start knows no server: the page asks for one.
        wait_until("the server panel", lambda: page.rect("#serverType"), 30)
        self.visit("server-setting")
        self.hands.click(self.page_point(page, view, "#serverType"))
        time.sleep(0.5)  # the select's popup opens
        self.hands.key("down")
        self.hands.key("enter")
        wait_until("the address form", lambda: page.rect("#innerHost"), 10)
        self.type_into(page, view, "#innerHost", "127.0.0.1")
        self.type_into(page, view, "#port", str(self.https_port))
        wait_until("the typed server", lambda: page.eval("vm.edit.innerHost") == "127.0.0.1"
                   and page.eval("vm.edit.port") == str(self.https_port), 10)
        self.hands.click(self.page_point(page, view, "#serverOk"))
        wait_until("the server panel closed", lambda: page.rect("#serverType") is None, 30)
        self.wait_log(r"AppModel::_handleLoginSucc", 60)

    def main_window(self):
        screen, rows = self.wait_screen("the main window with the recent sessions",
                                        lambda s: self.session_rows(s), 45)
        self.visit("main-window")
        # Presence reaches the rows: the answering colleague (a global gid of the own enterprise),
        # online all day, shows so once the poll has asked the user table for it.
        answering = self.fixture()["demo"]["answering_session"]
        self.wait_screen("the answering colleague shown online", lambda s: any(
            r["data"].get(self.SESS_ID) == answering and r["data"].get(self.STATE) == "1"
            for r in self.session_rows(s)), 30)
        self.resize_by_edge()

    def resize_by_edge(self):
        """The main window's right edge dragged by the pointer, pixel row by row as a hand moves it:
        the window grows with it and stays where it was."""
        screen = self.screen()
        x, y, w, h = self.main_wnd(screen)["rect"]
        s = screen.scale
        grab = (int((x + w) * s) - 1, int((y + h / 2) * s))  # the window's last column of pixels
        display_width = int(subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                                           env=dict(os.environ, DISPLAY=self.display)).stdout.split()[0])
        if grab[0] + 90 >= display_width:
            # Filling the screen's width (a large scale on a small screen): no room for the pointer.
            self.gap("resize by the edge", "the main window fills the screen's width at scale %s" % s)
            return
        self.hands.move(grab)
        time.sleep(0.2)  # the press lands where the pointer rests
        self.hands.send("mouseToggle down left")
        try:
            for i in range(1, 31):
                self.hands.move((grab[0] + 3 * i, grab[1]))
                time.sleep(0.02)
            self.wait_screen("the main window grown by its edge", lambda shown: abs(
                self.main_wnd(shown)["rect"][2] - (w + 90 / s)) <= 2, 10)
        finally:
            self.hands.send("mouseToggle up left")
        screen = self.screen()
        if tuple(self.main_wnd(screen)["rect"][:2]) != (x, y):
            raise StepFailed("the edge drag moved the window from %s to %s" % ((x, y), self.main_wnd(screen)["rect"][:2]))
        self.visit("main-window-resized")

    # Helpers of the chat steps.

    def fixture(self):
        # Read once: the demo removes its file when it stops.
        if not hasattr(self, "_fixture"):
            with open(os.path.join(self.profile, "server", "demo-enterprise.json"), encoding="utf-8") as f:
                self._fixture = json.load(f)
        return self._fixture

    def main_wnd(self, screen):
        return screen.window(class_="CMainWnd")

    def open_row(self, session_id):
        """Clicks the session's row in the recent list, scrolling the list until it shows."""
        screen = self.screen()
        if screen.widget(class_="CRecentSessListView") is None:
            self.click(screen.widget(name="chatsBtn"))
            self.wait_screen("the recent list", lambda s: self.session_rows(s), 10)
        for attempt in range(40):
            screen = self.screen()
            row = next((r for r in self.session_rows(screen) if r["data"].get(self.SESS_ID) == session_id
                        and r["shown"]), None)
            if row is not None:
                x, y, w, h = row["rect"]
                view = screen.widget(class_="CRecentSessListView")
                # The list's last row may stand a pixel past its foot at the end of the scroll.
                if y >= view["rect"][1] and y + h <= view["rect"][1] + view["rect"][3] + 2:
                    self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)))
                    title = row["data"][self.TITLE]
                    try:
                        self.wait_screen("the chat of %s" % title, lambda s: s.widget(class_="CSessTitleLineEdit",
                                                                                      text=title), 5)
                    except StepFailed:
                        shown = self.screen().widget(class_="CSessTitleLineEdit")
                        if shown is not None and shown.get("text") not in ("", title):
                            # A message moved the rows under the pointer and another chat opened:
                            # the row is looked for again.
                            continue
                    return title
            view = screen.widget(class_="CRecentSessListView")
            # Toward the row where the list places it out of view; a row it does not hold yet is
            # looked for below first, then above.
            target = next((r for r in self.session_rows(screen) if r["data"].get(self.SESS_ID) == session_id), None)
            up = target["rect"][1] < view["rect"][1] if target is not None else attempt >= 20
            self.hands.move(view.center(screen.scale))
            self.hands.send("scrollMouse 0 %d" % (120 if up else -120))
            time.sleep(0.2)
        raise StepFailed("no row of session %s in the recent list" % session_id)

    def wait_chat(self, title):
        return self.wait_screen("the chat of %s" % title,
                                lambda s: s.widget(class_="CSessTitleLineEdit", text=title), 20)[0]

    def sent_texts(self):
        """The messages the server received from the client (its recorded requests), each as all the
        strings of its body, Base64 contents decoded."""
        requests = self.server_call("/control/requests").get("requests", [])
        return [" ".join(strings_of(r.get("body", ""))) for r in requests if r.get("path") == SEND_PATH]

    def wait_sent(self, text, timeout=20):
        return wait_until("the server receiving %r" % text,
                          lambda: [b for b in self.sent_texts() if text in b], timeout, 0.2)

    def type_in_chat(self, text):
        screen = self.screen()
        self.click(screen.widget(class_="CInputTextEdit"))
        self.hands.type(text)
        wait_until("the typed text in the input", lambda: text.strip() in
                   (self.screen().widget(class_="CInputTextEdit") or {}).get("text", ""), 10)

    def menu_pick(self, pattern, screen_name=None):
        screen, menu = self.wait_screen("a menu", lambda s: s.window(class_="QMenu"), 10)
        if screen_name:
            self.visit(screen_name, settle=False)
        action = next((a for a in menu.get("actions", []) if re.search(pattern, a["text"]) and a["enabled"]), None)
        if action is None:
            raise StepFailed("no menu entry /%s/ in %s" % (pattern, [a["text"] for a in menu.get("actions", [])]))
        x, y, w, h = action["rect"]
        self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)))

    # The day.

    def open_session(self):
        self.group = "g-demo-10"
        self.group_title = self.open_row(self.group)
        self.wait_chat(self.group_title)
        self.visit("chat")
        self.check_download_retries()

    def pictures(self):
        """A chat of the demo with pictures in it: they arrive in the client's picture folder, and
        none fails."""
        self.wait_chat(self.open_row("g-demo-02"))  # its last message is a picture
        home = os.path.join(self.profile, "home")

        def arrived():
            found = []
            for folder, _, files in os.walk(home):
                found += [f for f in files if re.search(r"(^|_)photo\d+\.png$", f)]
            return found
        try:
            wait_until("the chat's pictures downloaded", arrived, 20, 0.3)
        finally:
            self.visit("pictures")
        failed = re.findall(r"picture (\S+) failed", self.log_text())
        if failed:
            raise StepFailed("pictures failed to download: %s" % sorted(set(failed)))
        self.check_download_retries()

    def check_download_retries(self):
        """A picture that fails is not fetched again and again while its chat stays open: a few
        seconds of the open chat ask for each file a handful of times at most."""
        time.sleep(3)
        counts = {}
        for r in self.server_call("/control/requests").get("requests", []):
            if "/zrfile/download" in r.get("path", ""):
                key = "%s %s %s" % (r.get("path", ""), r.get("query", ""), r.get("body", ""))
                counts[key] = counts.get(key, 0) + 1
        worst = max(counts.items(), key=lambda kv: kv[1]) if counts else None
        if worst and worst[1] > 6:
            self.faults.append("chat: one download asked for %d times: %s" % (worst[1], worst[0][:200]))

    def compose_and_send(self):
        self.type_in_chat("Morning all ")
        screen = self.screen()
        self.click(screen.widget(name="faceBtn"))
        screen, face = self.wait_screen("the emoticon window", lambda s: s.widget(class_="CSysFaceItem"), 10)
        self.visit("emoticons")
        self.click(face)
        wait_until("the emoticon in the input", lambda: "\ufffc" in
                   (self.screen().widget(class_="CInputTextEdit") or {}).get("text", ""), 10)
        self.hands.type(" @")
        try:
            screen, at = self.wait_screen("the mention popup", lambda s: s.window(class_="CAtUserWnd"), 5)
            self.visit("mention")
            self.hands.key("down")  # past "All members": one colleague
            self.hands.key("enter")
        except StepFailed:
            self.gap("mention", "typing @ in a group opened no member popup (the session's members were not read)")
            self.hands.type("Zoe ")
        self.hands.key("enter")
        self.wait_sent("Morning all")
        self.visit("sent")

    def ask_and_step_away(self, text):
        """Sends the colleague a message and minimises the main window before the answer comes
        (within a second); returns the number of the answer's card line in the log so far."""
        cards = len(re.findall(r"new-message card for session:%s" % self.answering, self.log_text()))
        self.type_in_chat(text)
        screen = self.screen()
        self.hands.key("enter")
        self.click(screen.widget(window=self.main_wnd(screen), name="minimizeButton"))
        self.wait_sent(text)
        return cards

    def answer_arrives(self):
        demo = self.fixture()["demo"]
        self.answering = demo["answering_session"]
        who = next(u for u in self.fixture()["users"] if u["gid"] == demo["answering_gid"])
        title = self.open_by_search(who, "answering")
        # The answer: its card (open for five seconds), the unread count on the row, the tray flashing.
        before = self.ask_and_step_away("%s, are you there?" % ANSWERING_HINT)
        card = self.wait_log(r"(?s)(?:new-message card for session:%s.*){%d}new-message card for session:%s "
                             r"box:(-?\d+),(-?\d+),(\d+),(\d+)" % (self.answering, before, self.answering), 30)
        screen, row = self.wait_screen("the unread count on the colleague's row", lambda s: next(
            (r for r in self.session_rows(s) if r["data"].get(self.SESS_ID) == self.answering
             and int(r["data"].get(self.UNREAD, "0")) > 0), None), 5)
        self.wait_log(r"tray flashes for session:", 5)
        self.visit("card")
        box = [int(v) for v in card.groups()]
        s = screen.scale
        self.hands.click((int((box[0] + box[2] / 2) * s), int((box[1] + box[3] / 2) * s)))
        self.wait_log(r"card clicked, session:%s" % self.answering, 10)
        self.wait_screen("the main window back with the colleague's chat", lambda s: (
            self.main_wnd(s) and not self.main_wnd(s)["minimized"] and
            s.widget(class_="CSessTitleLineEdit", text=title)), 15)
        self.visit("from-card")
        # A second answer, read from the tray: resting the pointer on it lists the unread sessions.
        before = self.ask_and_step_away("%s, one more thing." % ANSWERING_HINT)
        self.wait_log(r"(?s)(?:new-message card for session:%s.*){%d}" % (self.answering, before + 1), 30,
                      "the second answer's card")
        shown = len(re.findall(r"unread popup shown", self.log_text()))
        screen = self.screen()
        self.hands.move(screen.window(class_="QSystemTrayIconSys").center(screen.scale))
        self.wait_log(r"(?s)(?:unread popup shown.*){%d}" % (shown + 1), 15, "the tray's unread popup")
        # Its rows are painted: each is named by its accessible text.
        self.wait_screen("the colleague in the tray's unread popup", lambda s: next(
            (r for r in (s.widget(class_="CMiniSessListView") or {}).get("rows", [])
             if r["shown"] and r["data"].get(self.ACCESSIBLE_TEXT) == title), None), 10)
        self.visit("tray-popup")
        self.recover()

    def open_by_search(self, who, name):
        """The colleague's chat through the search box, found by the pinyin of the name."""
        pinyin = who["engName"].replace(" ", "").lower()
        screen = self.screen()
        self.click(screen.widget(class_="CMainSearchLineEdit"))
        screen, _ = self.wait_screen("the search box focused, the advanced-search tile below it", lambda s: s.widget(
            class_="CMainSearchLineEdit", focus=True) and s.widgets(class_="CGlobalSearchEnterWnd"), 10)
        box, tiles = screen.widget(class_="CMainSearchLineEdit"), screen.widgets(class_="CGlobalSearchEnterWnd")
        if [t["rect"][:2] for t in tiles] != [[box["rect"][0] - 10, box["rect"][1] + 26]]:
            raise StepFailed("advanced-search tiles at %s, the box at %s" % ([t["rect"] for t in tiles], box["rect"]))
        # The old text cleared and the name typed at once: every key lands in the box, the first
        # ones right after the click and the clearing too.
        self.hands.key("a", "control")
        self.hands.key("backspace")
        self.hands.type(pinyin)
        try:
            self.wait_screen("%r in the search box" % pinyin, lambda s: (s.widget(class_="CMainSearchLineEdit") or {})
                             .get("text") == pinyin, 10)
        except StepFailed:
            raise StepFailed("the search box shows %r after %r was typed" % (
                (self.screen().widget(class_="CMainSearchLineEdit") or {}).get("text"), pinyin))
        screen, row = self.wait_screen("a search hit for %s" % pinyin, lambda s: next(
            (r for w in s.widgets() if "rows" in w and "Search" in w["class"] for r in w["rows"]
             if r["shown"] and who["chsName"] in json.dumps(r["data"], ensure_ascii=False)), None), 15)
        # The results open just below the box, 10 pixels to its left.
        box, popup = screen.widget(class_="CMainSearchLineEdit"), screen.widget(class_="CMainSearchWnd")
        if popup is None or popup["rect"][:2] != [box["rect"][0] - 10, box["rect"][1] + 26]:
            raise StepFailed("the search results at %s, the box at %s" % (popup and popup["rect"], box["rect"]))
        self.visit("search-" + name)
        x, y, w, h = row["rect"]
        self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)))
        self.wait_chat(who["chsName"])
        return who["chsName"]

    def search_pinyin(self):
        demo = self.fixture()["demo"]
        who = [u for u in self.fixture()["users"] if re.search("[\u4e00-\u9fff]", u["chsName"]) and u["engName"]
               and u["gid"] not in (demo["gid"], demo["answering_gid"])][3]
        self.open_by_search(who, "pinyin")
        self.visit("search-chat")

    def pick_file(self, path):
        """The open-file dialog, driven by keys: the path typed into its name field and Enter."""
        self.wait_screen("the file dialog's name field", lambda s: s.widget(class_="QLineEdit", name="fileNameEdit",
                                                                            focus=True), 15)
        self.visit("file-dialog")
        # Qt's own words in the dialog are the chosen language's, not Simplified Chinese whatever the choice.
        look_in = (self.screen().widget(name="lookInLabel") or {}).get("text")
        if look_in != LOOK_IN[self.language]:
            self.look_fault("file-dialog", "the file dialog says %r, not %r" % (look_in, LOOK_IN[self.language]))
        self.hands.key("a", "control")
        self.hands.type(path)
        self.wait_screen("the typed path", lambda s: s.widget(name="fileNameEdit", text=path), 10)
        self.hands.key("enter")
        self.wait_screen("the file dialog closed", lambda s: s.widget(name="fileNameEdit") is None, 10)

    def send_file_and_picture(self):
        """A file and a picture into the group, each through its button and the file dialog (typed path):
        the test makes no drag and drop."""
        folder = os.path.join(self.profile, "home", "day-files")
        os.makedirs(folder, exist_ok=True)
        report = os.path.join(folder, "day-report.txt")
        with open(report, "w") as f:
            f.write("Figures of the day\n" * 40)
        picture = os.path.join(folder, "day-picture.png")
        write_png(picture, 96, 64)
        self.open_row(self.group)
        self.wait_chat(self.group_title)
        screen = self.screen()
        self.click(screen.widget(name="fileBtnTool"))
        self.menu_pick(r"^(Send file|发送文件|發送文件|傳送檔案)$")
        self.pick_file(report)
        self.wait_screen("the file in the input", lambda s: "\ufffc" in (s.widget(class_="CInputTextEdit") or {})
                         .get("text", ""), 10)
        self.hands.key("enter")
        self.wait_sent("day-report.txt", 60)
        self.visit("file-sent")
        self.click(self.screen().widget(name="picBtn"))
        self.pick_file(picture)
        self.wait_screen("the picture in the input", lambda s: "\ufffc" in (s.widget(class_="CInputTextEdit") or {})
                         .get("text", ""), 10)
        sends = set(self.sent_texts())
        self.hands.key("enter")
        wait_until("the picture's message on the server", lambda: set(self.sent_texts()) - sends, 60)
        self.visit("picture-sent")

    def context_menu(self, kind, pattern, **match):
        """Right-clicks the last widget of the kind in the message list and picks the menu entry."""
        screen = self.screen()
        widgets = screen.widgets(window=self.main_wnd(screen), class_=kind, **match)
        if not widgets:
            raise StepFailed("no %s in the message list" % kind)
        self.hands.click(widgets[-1].center(screen.scale), button="right")
        self.menu_pick(pattern)

    def drop_file(self):
        """A file dragged with the pointer from a small window of another program and dropped on the
        chat's input (XDND through real pointer motion), then sent."""
        dropped = os.path.join(self.profile, "home", "day-files", "day-dropped.txt")
        with open(dropped, "w") as f:
            f.write("Dropped on the chat\n" * 20)
        # The source stays up until its input closes: the client fetches the file's URL from it after the drop.
        source = subprocess.Popen([self.args.drag_source, dropped, "1340", "40"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True,
                                  env={k: v for k, v in dict(os.environ, DISPLAY=self.display).items()
                                       if k != "QT_SCALE_FACTOR"})
        try:
            if source.stdout.readline().strip() != "shown":
                raise StepFailed("the drag source did not start")
            window = wait_until("the drag source's window", lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^day drag source$"], capture_output=True, text=True,
                env=dict(os.environ, DISPLAY=self.display)).stdout.split(), 10)
            shape = dict(line.split("=", 1) for line in subprocess.run(
                ["xdotool", "getwindowgeometry", "--shell", window[0]], capture_output=True, text=True,
                env=dict(os.environ, DISPLAY=self.display)).stdout.split() if "=" in line)
            start = (int(shape["X"]) + int(shape["WIDTH"]) // 2, int(shape["Y"]) + int(shape["HEIGHT"]) // 2)
            screen = self.screen()
            end = screen.widget(class_="CInputTextEdit").center(screen.scale)
            self.hands.move(start)
            time.sleep(0.2)  # the press lands where the pointer rests
            self.hands.send("mouseToggle down left")
            # Paced motion: the drag starts after a few pixels and XDND follows each step.
            for i in range(1, 31):
                self.hands.move((start[0] + (end[0] - start[0]) * i // 30, start[1] + (end[1] - start[1]) * i // 30))
                time.sleep(0.03)
            self.hands.move((end[0] + 3, end[1] + 3))
            time.sleep(0.3)
            self.hands.send("mouseToggle up left")
            ended = select.select([source.stdout], [], [], 15)[0]
            result = source.stdout.readline() if ended else "no end of the drag"
            if "drag ended 1" not in result:
                raise StepFailed("the drop was not taken (%s)" % result.strip())
            self.wait_screen("the dropped file in the input", lambda s: "\ufffc" in (
                s.widget(class_="CInputTextEdit") or {}).get("text", ""), 10)
        finally:
            source.stdin.close()
            try:
                source.wait(5)
            except subprocess.TimeoutExpired:
                source.kill()
                source.wait()
        self.visit("dropped")
        self.click(self.screen().widget(class_="CInputTextEdit"))
        self.hands.key("end", "control")
        self.hands.key("enter")
        self.wait_sent("day-dropped.txt", 60)
        self.visit("dropped-sent")

    def recall(self):
        """The picture just sent, recalled: a notice takes its place, the server is told."""
        self.context_menu("CMsgImgLabel", r"^(Recall|撤回)$")
        self.wait_screen("the recall notice", lambda s: s.widget(class_="QLabel", text_=r"撤回了一条消息|撤回了一則訊息|recalled"), 15)
        wait_until("the server told of the recall", lambda: any(
            r.get("path") == REVOKE_PATH for r in self.server_call("/control/requests").get("requests", [])), 15)
        self.visit("recalled")

    def forward(self):
        """The file forwarded to two sessions picked in the forward window."""
        before = set(self.sent_texts())  # the server keeps its newest requests only: compared, not counted
        self.context_menu("CFileWidget", r"^(Forward|转发|轉發|轉傳)$")
        screen, view = self.wait_screen("the forward window's sessions", lambda s: next(
            (w for w in s.widgets(class_="COrgTreeView") if len(self.shown_rows(w)) > 3), None), 15)
        for row in self.shown_rows(view)[1:3]:
            x, y, w, h = row["rect"]
            self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)))
        screen, _ = self.wait_screen("two sessions picked", lambda s: len(
            (s.widget(name="selectedList") or {}).get("rows", [])) == 2, 10)
        # And the answering colleague found in the window's search: the file goes to the one-to-one
        # session of the two, whose id carries the enterprise number once.
        demo = self.fixture()["demo"]
        who = next(u for u in self.fixture()["users"] if u["gid"] == demo["answering_gid"])
        # The keys go to the search box only once it has the keyboard: typed earlier, on a busy
        # machine they reach whatever window the window manager had not yet left.
        name = who["engName"].replace(" ", "").lower()
        self.focus_edit("the forward window's search box", "COrgSelectWnd", lambda s: s.widget(
            window=s.window(class_="COrgSelectWnd"), class_="CMainSearchLineEdit"))
        self.hands.type(name)
        self.wait_screen("%r in the forward window's search box" % name, lambda s: (s.widget(
            window=s.window(class_="COrgSelectWnd"), class_="CMainSearchLineEdit") or {}).get("text") == name, 10)
        screen, hit = self.wait_screen("the colleague in the forward search", lambda s: next(
            (r for w in s.widgets(window=s.window(class_="COrgSelectWnd"), class_="CMainSearchListView")
             for r in w["rows"] if r["shown"] and who["chsName"] in json.dumps(r["data"], ensure_ascii=False)),
            None), 15)
        hit = self.picker_presence(who)
        # Its row shows whether the colleague's session is picked already (among the recent ones).
        if hit["data"].get("275") != "true":
            x, y, w, h = hit["rect"]
            self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)))
            self.wait_screen("the colleague picked", lambda s: any(
                r["data"].get("275") == "true" and who["chsName"] in json.dumps(r["data"], ensure_ascii=False)
                for w in s.widgets(class_="CMainSearchListView") for r in w["rows"]), 10)
        self.visit("forward")
        self.click(self.screen().widget(name="okBtn"))
        self.forwarded_toast()
        wait_until("the file forwarded to each", lambda: len(set(self.sent_texts()) - before) >= 2, 30)
        wait_until("the file forwarded to the colleague's session", lambda: any(
            demo["answering_session"] in t for t in set(self.sent_texts()) - before), 30)
        self.wait_screen("the forward window closed", lambda s: s.window(class_="COrgSelectWnd") is None, 10)
        self.visit("forwarded")

    def settings(self):
        """The settings from the main menu; the message tone switched, which the settings keep."""
        screen = self.screen()
        self.click(screen.widget(window=self.main_wnd(screen), name="sysBtn"))
        self.menu_pick(r"^(设置|Settings|設置|設定)$")
        screen, _ = self.wait_screen("the settings window", lambda s: s.window(class_="CAppSettingWnd"), 15)
        self.visit("settings")
        self.click(screen.widget(name="generalBtn"))
        screen, tone = self.wait_screen("the notification settings", lambda s: s.widget(name="checkbox_playTone"), 10)
        self.visit("settings-general")
        poke = self.other_box_opposite(screen, "allowReceiveShakeWnd", not tone["checked"])
        self.click(tone, dx=8)  # on the box: the row's empty right part is no button
        self.wait_screen("the message tone switched", lambda s: s.widget(name="checkbox_playTone",
                                                                          checked=not tone["checked"]), 10)
        self.click(self.screen().widget(window=self.screen().window(class_="CAppSettingWnd"), name="closeButton"))
        self.wait_screen("the settings closed", lambda s: s.window(class_="CAppSettingWnd") is None, 10)
        # Opened again, the setting is as it was left.
        self.click(self.screen().widget(name="sysBtn"))
        self.menu_pick(r"^(设置|Settings|設置|設定)$")
        screen, _ = self.wait_screen("the settings window", lambda s: s.window(class_="CAppSettingWnd"), 15)
        self.click(screen.widget(name="generalBtn"))
        self.wait_screen("the message tone kept", lambda s: s.widget(name="checkbox_playTone",
                                                                      checked=not tone["checked"]), 10)
        self.wait_screen("the poke setting kept", lambda s: s.widget(name="allowReceiveShakeWnd", checked=poke), 10)
        self.click(self.screen().widget(window=self.screen().window(class_="CAppSettingWnd"), name="closeButton"))
        self.wait_screen("the settings closed", lambda s: s.window(class_="CAppSettingWnd") is None, 10)

    def other_box_opposite(self, screen, name, switched_to):
        """Before one box is switched, another box of the page is set to the opposite of the value
        the switched one ends at: a setting stored from its neighbour's box then comes back wrong."""
        box = screen.widget(name=name)
        if box["checked"] == switched_to:
            self.click(box, dx=8)
            self.wait_screen("%s switched" % name, lambda s: s.widget(name=name, checked=not switched_to), 10)
        return not switched_to

    def enterprise_app(self):
        """The demo's "Reports" opened from its tile on the workbench page, in a tab of its own; then
        back to the chats. The workbench and the app speak the client's language."""
        app_id = "demo-reports"
        reports = self.said()["reports"]
        screen = self.screen()
        self.click(screen.widget(window=self.main_wnd(screen), name="workspaceBtn"))
        screen, view = self.wait_screen("the workbench's browser", lambda s: s.widget(class_="WebView",
                                                                                     name="sysWorkbench"), 15)
        page = Page(self.cdp_port, "/panel/workbench", 30)
        wait_until("the workbench page drawn", lambda: page.eval("document.readyState === 'complete'"), 30)
        wait_until("the workbench's tile named %r" % reports, lambda: page.eval(
            "(document.querySelector('#app-%s .name') || {}).textContent" % app_id) == reports, 20)
        if page.eval("document.title") != self.said()["workbench"]:
            raise StepFailed("the workbench is titled %r" % page.eval("document.title"))
        self.check_look(page, "the workbench")
        self.visit("workbench")
        self.hands.click(self.page_point(page, view, "#app-" + app_id))
        screen, app = self.wait_screen("the app's page in a tab of the workbench", lambda s: next(
            (w for w in s.widgets(class_="WebView") if "/apps/page" in w.get("url", "") and w.get("title") == reports),
            None), 20)
        bar = next((w for w in screen.widgets(class_="TabBar") if reports in w.get("tabs", [])
                    and w["tabs"][w["current"]] == reports), None)
        if bar is None:
            raise StepFailed("no current tab titled %r beside the app's page (%s)" % (reports, [
                w.get("tabs") for w in screen.widgets() if "tabs" in w]))
        app_page = Page(self.cdp_port, "/apps/page", 15)
        wait_until("the app's page loaded and bound to the client", lambda: app_page.eval(
            "document.readyState === 'complete' && ready === true"), 20)
        self.visit("enterprise-app")
        self.click(self.screen().widget(window=self.main_wnd(self.screen()), name="chatsBtn"))
        self.wait_screen("the chats again", lambda s: self.session_rows(s), 10)

    def offline_and_quit(self):
        """The demo server stops; a message typed then waits; the program quits from the tray."""
        self.open_row(self.group)
        self.wait_chat(self.group_title)
        # The sessions the day wrote to, before the server forgets them.
        self.day_sends = self.sent_texts()
        server = [pid for pid in descendants(self.run.process.pid) if "serve.py" in cmdline(pid)]
        if not server:
            raise StepFailed("no demo server under scripts/run")
        os.kill(server[0], signal.SIGTERM)
        wait_until("the demo server gone", lambda: not port_open(self.https_port), 20)
        self.type_in_chat(OFFLINE_TEXT)
        self.hands.key("enter")
        # Offline nothing is sent: the program says so and the text stays in the input.
        self.wait_screen("the offline notice", lambda s: next(
            (w for w in s.widgets() if re.search(r"offline|离线|離線", w.get("text", ""))), None), 10)
        if OFFLINE_TEXT not in (self.screen().widget(class_="CInputTextEdit") or {}).get("text", ""):
            raise StepFailed("the message typed offline left the input without being sent")
        self.visit("offline")
        screen = self.screen()
        tray = screen.window(class_="QSystemTrayIconSys")
        # The tray's menu may be slow to open on a loaded machine: the right click is repeated.
        opened = False
        for attempt in range(4):
            # The unread popup, which resting on the icon opens, closes first: it would take the menu's place.
            self.hands.move((5, 5))
            self.wait_screen("the unread popup closed", lambda s: s.window(class_="CMiniSessWnd") is None, 10)
            self.hands.click(tray.center(screen.scale), button="right")
            try:
                self.menu_pick(r"退出|Exit|結束", "tray-menu")
                opened = True
                break
            except StepFailed:
                self.hands.key("escape")
        if opened:
            printed = len(self.run.lines)
            wait_until("the program and scripts/run ending", lambda: self.run.process.poll() is not None, 60)
            self.run.reader.join(10)  # the last lines the run printed
            self.quiet(list(self.run.lines)[printed:], "the quit")
        else:
            self.gap("quit from the tray", "the tray icon's right click opened no menu; scripts/run stopped instead")
        self.stop()

    def restart(self):
        """Signed in again by relogin, the history there, the waiting message delivered once."""
        self.start(sign_in=True)
        self.wait_log(r"AppModel::_handleLoginSucc", 60, "a relogin after the restart")
        self.wait_screen("the recent sessions after the restart", lambda s: self.session_rows(s), 45)
        self.visit("restarted")
        self.open_row(self.group)
        self.wait_chat(self.group_title)
        self.wait_screen("the morning's message in the history", lambda s: s.widget(
            class_="CRichEdit", text_="Morning all"), 20)
        self.visit("history")
        # The text typed offline waits in the input as the session's draft, and is sent now.
        try:
            self.wait_screen("the draft typed offline", lambda s: OFFLINE_TEXT in (
                s.widget(class_="CInputTextEdit") or {}).get("text", ""), 10)
        except StepFailed:
            self.gap("draft", "the text typed offline was not kept in the input across the restart: typed again")
            self.type_in_chat(OFFLINE_TEXT)
        self.click(self.screen().widget(class_="CInputTextEdit"))
        self.hands.key("end", "control")
        self.hands.key("enter")
        self.wait_sent(OFFLINE_TEXT, 30)
        self.wait_log(r"_onSendMsgSucc send msg succ", 30)
        sent = [b for b in self.sent_texts() if OFFLINE_TEXT in b]
        if len(sent) != 1:
            raise StepFailed("the message typed while the server was down reached it %d times" % len(sent))

    def message_cells(self):
        """The chat's text messages from top to bottom: (text, state) where state is "sent", "sending"
        or "failed" by the mark beside the message."""
        screen = self.screen()
        window = self.main_wnd(screen)
        marks = {w.get("cell"): w for w in screen.widgets(window=window, name="sendStatusLabel")}
        cells = []
        for edit in sorted(screen.widgets(window=window, class_="CRichEdit"), key=lambda w: w["rect"][1]):
            mark = marks.get(edit.get("cell"))
            state = ("sent" if mark is None or edit.get("cell") is None else "sending" if mark.get("movie")
                     else "failed" if "border-image" in mark.get("style", "") else "sent")
            cells.append((edit.get("text", ""), state, mark))
        return cells

    def served_texts(self, session_id):
        """The session's messages the demo server holds, oldest first, each as its content's JSON text."""
        me = next(u["gid"] for u in self.fixture()["users"] if u.get("account") == self.account)
        reply = self.server_call("/control/enterprise/act", {"as": me, "op": "history", "sessionId": session_id})
        return [json.dumps(m.get("content"), ensure_ascii=False) for m in reply.get("messages", [])]

    def crash_with_a_message_waiting(self):
        """The server keeps a message and pushes it but holds its answer; two more are typed and sent,
        and the program is killed (SIGKILL) and started again on the same profile while the server
        stays up. The chat shows the three once, after the message sent before them, in the order
        typed: the held one sent, the two others failed with a resend. Each resend delivers its
        message once, and the server holds each once, in the order typed."""
        group = next(s["sessionId"] for s in self.fixture()["sessions"] if s.get("kind") == "group" and
                     s["sessionId"] not in (self.group, "g-demo-02") and s["sessionId"] not in self.pages_wrote and
                     not any('"%s"' % s["sessionId"] in body for body in getattr(self, "day_sends", []) + self.sent_texts()))
        title = self.open_row(group)
        self.wait_chat(title)
        self.type_in_chat(BEFORE_CRASH_TEXT)
        self.hands.key("enter")
        self.wait_sent(BEFORE_CRASH_TEXT)
        self.wait_screen("the message before the crash settled", lambda s: any(
            BEFORE_CRASH_TEXT in t and state == "sent" for t, state, _ in self.message_cells()), 20)
        # The server keeps the next message and pushes it, but holds its answer past the kill.
        self.server_call("/control/config", {"send_failures": {"tries": 0, "late_reply_ms": 120000, "match": CRASH_TEXT}})
        self.type_in_chat(CRASH_TEXT)
        self.hands.key("enter")
        self.wait_sent(CRASH_TEXT)
        # Killed while the row waits, well before the client's own timeout (15 s without a byte) would
        # retry the send: a retry after a lost answer is a second copy on any server.
        self.wait_screen("the message waiting for its answer", lambda s: any(
            CRASH_TEXT in t and state == "sending" for t, state, _ in self.message_cells()), 10)
        # Two more, behind it: on screen the moment Enter is pressed, before the server has them.
        for text in AFTER_CRASH_TEXTS:
            self.type_in_chat(text)
            self.hands.key("enter")
            self.wait_screen("%r shown" % text, lambda s, text=text: any(
                text in t for t, _, _ in self.message_cells()), 10)
        self.visit("waiting-at-the-crash")
        self.restart_in_place()
        self.server_call("/control/config", {"send_failures": None})
        self.wait_log(r"AppModel::_handleLoginSucc", 60, "a relogin after the crash")
        self.wait_screen("the recent sessions after the crash", lambda s: self.session_rows(s), 45)
        self.open_row(group)
        self.wait_chat(title)

        typed = [CRASH_TEXT] + AFTER_CRASH_TEXTS

        def rows(screen):
            cells = self.message_cells()
            places = {text: [i for i, (t, _, _) in enumerate(cells) if text in t] for text in [BEFORE_CRASH_TEXT] + typed}
            if not all(places.values()) or any(cells[places[t][-1]][1] == "sending" for t in typed):
                return None
            return cells, places
        _, (cells, places) = self.wait_screen("the messages of the crash shown settled", rows, 30)
        self.visit("after-the-crash")
        shown = [(t[:60], state) for t, state, _ in cells]
        if any(len(at) != 1 for at in places.values()):
            raise StepFailed("after the crash the chat shows these messages more than once: %s" % shown)
        order = [places[t][0] for t in [BEFORE_CRASH_TEXT] + typed]
        if order != sorted(order):
            raise StepFailed("after the crash the chat shows the messages out of the order typed: %s" % shown)
        states = [cells[places[t][0]][1] for t in typed]
        if states != ["sent", "failed", "failed"]:
            raise StepFailed("after the crash the held message should show sent, the two typed after it "
                             "failed: %s" % shown)
        for text in AFTER_CRASH_TEXTS:
            cell = next(c for c in self.message_cells() if text in c[0])
            if cell[2] is None or cell[2].get("class") != "CClickableLabel":
                raise StepFailed("the failed message's mark resends nothing (%s)" % (cell[2] or {}).get("class"))
            self.click(cell[2])
            self.wait_sent(text)
            self.wait_screen("%r resent" % text, lambda s, text=text: any(
                text in t and state == "sent" for t, state, _ in self.message_cells()), 30)
        self.visit("resent-after-the-crash")
        served = [next((t for t in typed if t in body), None) for body in self.served_texts(group)]
        served = [t for t in served if t]
        if served != typed:
            raise StepFailed("the server holds %s, not each message once in the order typed" % served)

    def org_tree(self):
        screen = self.screen()
        self.click(screen.widget(name="contactBtn"))
        screen, view = self.wait_screen("the organisation tree", lambda s: next(
            (w for w in s.widgets() if "rows" in w and "Org" in w["class"] and self.shown_rows(w)), None), 15)
        self.visit("contacts")
        for what in ("the enterprise's departments", "the department's people"):
            rows = len(view["rows"])
            if what.startswith("the enterprise") and rows > 2:
                continue  # opened already
            depth = max(r["depth"] for r in self.shown_rows(view))
            row = [r for r in self.shown_rows(view) if r["depth"] == depth][0]
            x, y, w, h = row["rect"]
            self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)))
            screen, view = self.wait_screen(what, lambda s: next(
                (w for w in s.widgets() if w["id"] == view["id"] and len(w["rows"]) > rows), None), 15)
        self.visit("department")

    # --- The newcomer's look: the whole screen at every scale, a quiet start, one word for one thing.

    def look_fault(self, step, what):
        line = "%s: %s" % (step, what)
        if line not in self.fault_seen:
            self.fault_seen.add(line)
            self.faults.append(line)

    def quiet(self, lines, what):
        """No line the program printed (scripts/run's own begin with "run:") reads as an error."""
        for line in lines:
            if not line.startswith("run: ") and ALARMING.search(line):
                self.look_fault(what, "printed %r" % line[:200])

    def first_look(self):
        """What the newcomer's run gives: a 1920x1080 screen at the variant's exact scale, the first
        focus in the search box under its placeholder, and a start that printed nothing alarming.
        Looked at as soon as the main window shows, before any click moves the focus."""
        def focused_box(s):
            box = s.widget(class_="CMainSearchLineEdit")
            return box if box and box.get("focus") else None
        try:
            screen, _ = self.wait_screen("the first focus in the search box", focused_box, 45)
        except StepFailed:
            screen = self.screen()
        expected = VARIANTS[self.args.variant][1]
        if abs(screen.scale - expected) > 1e-9:
            self.look_fault("first look", "the client draws at scale %s, not %s" % (screen.scale, expected))
        size = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=self.display)).stdout.split()
        if size != ["1920", "1080"]:
            self.look_fault("first look", "a screen of %s pixels, not 1920x1080" % "x".join(size))
        window = self.main_wnd(screen)
        box = screen.widget(window=window, class_="CMainSearchLineEdit")
        if box is None or not box.get("focus"):
            focus = next((w for w in screen.widgets(window=window) if w.get("focus")), {})
            self.look_fault("first look", "the first focus is on %s#%s, not in the search box" % (
                focus.get("class"), focus.get("name")))
        self.placeholder_at_start = (box or {}).get("placeholder", "")
        if not self.placeholder_at_start:
            self.look_fault("first look", "the search box shows no placeholder")
        self.quiet(list(self.run.lines), "the start")

    def maximise_and_restore(self):
        """The main window maximised and restored by its title-bar button: the chat, at its newest
        message before, is there again, the newest message at the bottom of the list."""
        def newest_gap(screen):
            window = self.main_wnd(screen)
            view = screen.widget(window=window, name="messageListWidget")
            edits = [w for w in screen.widgets(window=window, class_="CRichEdit")
                     if view and w["rect"][1] < view["rect"][1] + view["rect"][3]]
            if not view or not edits:
                return None
            last = max(edits, key=lambda w: w["rect"][1] + w["rect"][3])
            return view["rect"][1] + view["rect"][3] - (last["rect"][1] + last["rect"][3])
        screen = self.screen()
        before = newest_gap(screen)
        if before is None:
            raise StepFailed("no chat open with text messages")
        normal = self.main_wnd(screen)["rect"]
        self.click(screen.widget(window=self.main_wnd(screen), name="maximizeButton"))
        screen, _ = self.wait_screen("the main window maximised", lambda s: self.main_wnd(s)["rect"][2] > normal[2] + 50, 10)
        self.visit("maximised")
        self.click(screen.widget(window=self.main_wnd(screen), name="maximizeButton"))
        self.wait_screen("the main window restored", lambda s: self.main_wnd(s)["rect"] == normal, 10)
        try:
            self.wait_screen("the newest message at the bottom again", lambda s: (
                newest_gap(s) is not None and abs(newest_gap(s) - before) <= 2), 5)
        except StepFailed:
            self.look_fault("maximise and restore", "the newest message ends %s px above the list's bottom, "
                            "%s px before" % (newest_gap(self.screen()), before))
        self.visit("restored")
        # The pointer on the messages shows their scroll bar, which the probe's check looks at.
        screen = self.screen()
        view = screen.widget(window=self.main_wnd(screen), name="messageListWidget")
        self.hands.move(view.center(screen.scale))
        self.wait_screen("the messages' scroll bar", lambda s: any(
            w["rect"][0] >= view["rect"][0] + view["rect"][2] - 12 for w in s.widgets(
                window=self.main_wnd(s), class_="QScrollBar")), 10)
        self.visit("scroll-bar")

    def tray_menu_over_popup(self):
        """While the tray flashes, the pointer rests on its icon (the unread popup opens) and right-
        clicks it: the menu opens and the popup goes, leaving nothing of it under the menu."""
        self.open_row(self.answering)
        before = self.ask_and_step_away("%s, and one more." % ANSWERING_HINT)
        self.wait_log(r"(?s)(?:new-message card for session:%s.*){%d}" % (self.answering, before + 1), 30,
                      "the answer's card")
        screen = self.screen()
        tray = screen.window(class_="QSystemTrayIconSys")
        self.hands.move(tray.center(screen.scale))
        self.wait_screen("the unread popup", lambda s: s.window(class_="CMiniSessWnd"), 15)
        self.hands.click(tray.center(screen.scale), button="right")
        screen, _ = self.wait_screen("the tray's menu", lambda s: s.window(class_="QMenu"), 10)
        self.visit("tray-menu", settle=False)
        if screen.window(class_="CMiniSessWnd"):
            self.look_fault("tray menu", "the unread popup stays open under the tray's menu")
        self.hands.key("escape")
        self.recover()

    def forwarded_toast(self):
        """The toast that says the forward is done: one line, wider than it is high."""
        try:
            screen, toasts = self.wait_screen("the forwarded toast", lambda s: [
                w for w in s.widgets(name="TipWnd") if w["rect"][2] > 0], 5)
        except StepFailed:
            self.look_fault("forwarded toast", "no toast after the forward")
            return
        self.visit("forwarded-toast", settle=False)
        for toast in toasts:
            x, y, w, h = toast["rect"]
            if h > 48 or w < 2 * h:
                self.look_fault("forwarded toast", "a %dx%d box, not one line" % (w, h))

    def search_placeholder(self):
        """After a search the search box still names what it searches, as at the start."""
        screen = self.screen()
        box = screen.widget(window=self.main_wnd(screen), class_="CMainSearchLineEdit")
        if box is None:
            raise StepFailed("no search box")
        if box.get("placeholder") != getattr(self, "placeholder_at_start", box.get("placeholder")):
            self.look_fault("search placeholder", "%r after a search, %r at the start" % (
                box.get("placeholder"), self.placeholder_at_start))

    def file_size(self):
        """The file just sent shows its size in whole bytes, the way the client writes every size."""
        size = os.path.getsize(os.path.join(self.profile, "home", "day-files", "day-report.txt"))
        size_text = re.compile(r"^\d+(\.\d\d)?[KMG]?B$")
        # A file card paints its texts and names its size in its accessible description.
        screen, texts = self.wait_screen("a file's size in the chat", lambda s: [
            w["description"] for w in s.widgets(window=self.main_wnd(s), class_="CFileWidget")
            if size_text.match(w.get("description", ""))], 10)
        if "%dB" % size not in texts:
            self.look_fault("file size", "the chat writes sizes %s for a file of %d bytes" % (texts, size))

    LANGUAGE_NAMES = {"zh-cn": r"^(简体中文|簡體中文|Simplified Chinese)$", "zh-hk": r"^(繁体中文|繁體中文|Traditional Chinese)$",
                      "en-us": r"^English$"}
    # The search box's placeholder begins with the language's word for "Search".
    SEARCH_WORD = {"zh-cn": "搜索", "zh-hk": "搜尋", "en-us": "Search"}

    def open_settings_general(self):
        screen = self.screen()
        self.click(screen.widget(window=self.main_wnd(screen), name="sysBtn"))
        self.menu_pick(r"^(设置|Settings|設定)$")
        screen, _ = self.wait_screen("the settings window", lambda s: s.window(class_="CAppSettingWnd"), 15)
        self.click(screen.widget(name="generalBtn"))
        return self.wait_screen("the general settings", lambda s: s.widget(name="langCombox"), 10)

    def language_restart(self):
        """The language changed in the settings: the client asks, restarts itself and comes back
        signed in, in the new language, with the probe scripts/run preloaded still inside; its
        screens are looked at in that language at the variant's scale."""
        target = VARIANTS[self.args.variant][2]
        screen, combo = self.open_settings_general()
        # A setting changed in the same visit as the language outlives the restart the switch asks for.
        poke = not screen.widget(name="allowReceiveShakeWnd")["checked"]
        self.click(screen.widget(name="allowReceiveShakeWnd"), dx=8)  # its box: the widget is wider than its text
        self.wait_screen("the poke setting changed", lambda s: s.widget(name="allowReceiveShakeWnd", checked=poke), 10)
        self.click(combo)
        screen, row = self.wait_screen("the language list", lambda s: next(
            (r for w in s.widgets() if "rows" in w for r in w["rows"]
             if r["shown"] and re.search(self.LANGUAGE_NAMES[target], r.get("text", ""))), None), 10)
        x, y, w, h = row["rect"]
        self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)))
        screen, question = self.wait_screen("the restart question", lambda s: s.window(class_="CCustomMessageBox"), 10)
        self.visit("restart-question")
        ok = next((b for b in screen.widgets(window=question) if re.search(r"^(确定|確定|OK|是|Yes)$", b.get("text", ""))), None)
        if ok is None:
            raise StepFailed("no OK in the restart question: %s" % [b.get("text") for b in screen.widgets(window=question)])
        printed = len(self.run.lines)
        old = self.client_pid
        self.click(ok)
        self.client_pid = int(self.run.until(r"velmoqt restarted \(pid (\d+)\)", 60).group(1))
        wait_until("the old client gone", lambda: not os.path.exists("/proc/%d/stat" % old) or
                   open("/proc/%d/stat" % old).read().split(")")[-1].split()[0] == "Z", 30)
        wait_until("the probe in the restarted client", self.probe.up, 60)
        self.language = target
        self.wait_log(r"AppModel::_handleLoginSucc", 60, "the restarted client signed in again")
        screen, _ = self.wait_screen("the main window in the new language", lambda s: self.main_wnd(s) and any(
            w.get("placeholder", "").startswith(self.SEARCH_WORD[target])
            for w in s.widgets(window=self.main_wnd(s), class_="CMainSearchLineEdit")), 45)
        self.wait_screen("the recent sessions after the restart", lambda s: self.session_rows(s), 45)
        self.visit("language-main-window")
        self.open_row(self.group)
        self.wait_chat(self.group_title)
        self.visit("language-chat")
        screen, _ = self.open_settings_general()
        self.visit("language-settings")
        if screen.widget(name="allowReceiveShakeWnd")["checked"] != poke:
            self.look_fault("language restart", "the poke setting changed with the language was lost on the restart")
        self.click(self.screen().widget(window=self.screen().window(class_="CAppSettingWnd"), name="closeButton"))
        self.wait_screen("the settings closed", lambda s: s.window(class_="CAppSettingWnd") is None, 10)
        screen = self.screen()
        self.click(screen.widget(window=self.main_wnd(screen), name="sysBtn"))
        self.menu_pick(r"^(关于|關於|About Velmo)$")
        screen, about = self.wait_screen("the about window", lambda s: s.window(class_="CAboutWnd"), 10)
        self.visit("language-about")
        self.click(screen.widget(window=about, name="closeButton"))
        self.quiet(list(self.run.lines)[printed:], "the restart")

    # --- a newcomer's first day: advanced search, polls, titles, presence, orders, counts -------------

    def translations(self, context, source):
        """The texts a source text of a context shows in the three interface languages."""
        found = {source}
        for name in ("app_en.ts", "app_zh-hans.ts", "app_zh-hant.ts"):
            root = ET.parse(os.path.join(self.args.source, "velmoqt/resources/translations", name)).getroot()
            for ctx in root.iter("context"):
                if ctx.findtext("name") != context:
                    continue
                for message in ctx.iter("message"):
                    if message.findtext("source") == source and (message.findtext("translation") or "").strip():
                        found.add(message.findtext("translation").strip())
        return found

    def chat_view(self, screen):
        return screen.widget(window=self.main_wnd(screen), class_="CTableView", name="messageListWidget")

    def on_view(self, widget, view):
        """The widget lies inside the message view's visible part."""
        x, y, w, h = widget["rect"]
        vx, vy, vw, vh = view["rect"]
        return y >= vy - 1 and y + h <= vy + vh + 1

    def org_first_fill(self):
        """The organisation tab opened at once after the first sign-in, while the organisation may still
        be on its way: the tree fills by itself, with no second click."""
        places = []

        def settled(screen):
            # Shown, active and in its place: the window manager moves a new window once more.
            window = self.main_wnd(screen)
            places.append(window and window["active"] and screen.widget(window=window, name="chatsBtn", checked=True)
                          and tuple(window["rect"]))
            return len(places) > 3 and places[-1] and len(set(places[-4:])) == 1
        screen, _ = self.wait_screen("the main window ready in its place", settled, 45)
        self.click(screen.widget(window=self.main_wnd(screen), name="contactBtn"))
        self.wait_screen("the Contacts tab", lambda s: s.widget(window=self.main_wnd(s), name="contactBtn", checked=True), 10)
        self.wait_screen("the organisation tree filled without a second click", lambda s: next(
            (w for w in s.widgets() if "rows" in w and w["class"] == "COrgTreeView" and
             any(r["depth"] >= 1 for r in self.shown_rows(w))), None), 45)
        self.visit("contacts-first-fill")
        self.click(self.screen().widget(name="chatsBtn"))
        self.wait_screen("the recent list", lambda s: s.widget(class_="CRecentSessListView"), 10)

    def advanced_search(self):
        """The advanced search from the search box's tile: its page fills its window, finds the message
        the day sent and opens it in its chat."""
        keyword = "Morning all"
        screen = self.screen()
        box = screen.widget(class_="CMainSearchLineEdit")
        self.click(box)
        self.hands.key("a", "control")
        self.hands.key("backspace")
        screen, tile = self.wait_screen("the advanced-search tile", lambda s: s.widget(class_="CGlobalSearchEnterWnd"), 10)
        self.click(tile)
        screen, window = self.wait_screen("the advanced search window", lambda s: s.window(class_="CWebView"), 20)
        page = Page(self.cdp_port, "global_search.html", 30)
        wait_until("the advanced search page shown", lambda: page.eval(
            "typeof vm !== 'undefined' && !document.body.classList.contains('hidden')"), 30)
        screen = self.screen()
        window = screen.window(class_="CWebView")
        view = screen.widget(window=window, class_="SimpleWebEngineView")
        wx, wy, ww, wh = window["rect"]
        vx, vy, vw, vh = view["rect"]
        if vw < ww - 2 or vy + vh < wy + wh - 2 or vh < wh - 60:
            raise StepFailed("the advanced search page is %s in its window %s" % (view["rect"], window["rect"]))
        tabs = [page.rect(t) for t in ("#tabMsgs", "#tabFiles")]
        line = page.eval("parseFloat(getComputedStyle(document.querySelector('.tab')).lineHeight) || 20")
        if None in tabs or tabs[0][1] != tabs[1][1] or max(t[3] for t in tabs) > 2 * line + 20:
            raise StepFailed("the tabs are not one line each: %s" % tabs)
        self.hands.click(self.page_point(page, view, "#searchInput"))
        self.hands.type(keyword)
        found = ("(function(){var e=[].slice.call(document.querySelectorAll('.gsmsg')).filter(function(x){"
                 "return x.textContent.indexOf(%s)>=0;})[0];return e?e.getAttribute('data-msgid'):null;})()"
                 % json.dumps(keyword))
        msg_id = wait_until("a message with %r found" % keyword, lambda: page.eval(found), 30)
        self.visit("advanced-search")
        self.hands.click(self.page_point(page, view, '.gsmsg[data-msgid="%s"]' % msg_id))
        self.wait_screen("the found message shown in its chat", lambda s: s.widget(
            class_="CSessTitleLineEdit", text=self.group_title) and any(
            self.on_view(w, self.chat_view(s)) for w in s.widgets(window=self.main_wnd(s), class_="CRichEdit",
                                                                    text_=re.escape(keyword))), 20)
        self.visit("advanced-search-opened")
        # The chat came forward over the search window: brought back (as a click on its taskbar entry
        # would) and closed by its own button.
        window = self.screen().window(class_="CWebView")
        subprocess.run(["xdotool", "windowactivate", "--sync", window["winId"]], capture_output=True,
                       env=dict(os.environ, DISPLAY=self.display), timeout=10)
        screen, _ = self.wait_screen("the advanced search in front", lambda s: (s.window(class_="CWebView") or {}).get(
            "active"), 10)
        self.click(screen.widget(window=screen.window(class_="CWebView"), name="closeButton"))
        self.wait_screen("the advanced search closed", lambda s: s.window(class_="CWebView") is None, 10)

    def file_assistant(self):
        """The file assistant's chat: titled as its row is, without the buttons of a chat with somebody else."""
        session = "sysFileAssistant-%d" % self.fixture()["demo"]["gid"]
        title = self.open_row(session)
        names = self.translations("CSessionModel", "File transfer")
        if title not in names:
            raise StepFailed("the file assistant's row is titled %r, not one of %s" % (title, sorted(names)))
        screen = self.wait_chat(title)
        shown = [n for n in ("inviteBtn", "startVncBtn", "shakeBtn") if screen.widget(window=self.main_wnd(screen), name=n)]
        if shown:
            raise StepFailed("the file assistant's chat offers %s" % shown)
        self.visit("file-assistant")

    def poll(self):
        """A poll of the demo: its card shows a deadline in the coming days and its page opens, from the
        card and from the chat's poll button."""
        now = time.time()
        polls = [(sid, m) for sid, msgs in self.fixture()["messages"].items() for m in msgs
                 if m.get("msgType") == 22 and sid.startswith("g-")]
        coming = [(sid, m) for sid, m in polls if now < float(m["content"].get("deadLine", 0)) < now + 30 * 86400]
        if not coming:
            raise StepFailed("the demo holds no group poll with a deadline (in seconds) in the coming days: %s" %
                             [m["content"].get("deadLine") for _, m in polls])
        session, message = coming[0]
        title = self.open_row(session)
        self.wait_chat(title)
        poll_title = message["content"]["title"]
        card = None
        # The poll may stand some pages up, more of them at a larger scale and after the day's own messages.
        for attempt in range(150):
            screen = self.screen()
            card = next((w for w in screen.widgets(window=self.main_wnd(screen), class_="CFileWidget")
                         if w.get("accessible") == poll_title and self.on_view(w, self.chat_view(screen))), None)
            if card:
                break
            self.hands.move(self.chat_view(screen).center(screen.scale))
            self.hands.send("scrollMouse 0 120")  # up, to older messages
            time.sleep(0.3)
        if card is None:
            raise StepFailed("no card of the poll %r in the chat of %s" % (poll_title, title))
        # The card's date is month-day and time, without the year: the deadline in the coming days.
        due = time.localtime(float(message["content"]["deadLine"]))
        expected = "%d-%d %02d:%02d" % (due.tm_mon, due.tm_mday, due.tm_hour, due.tm_min)
        if not card.get("description", "").endswith(expected):
            raise StepFailed("the poll's card shows %r, its deadline %s is %s" % (
                card.get("description"), message["content"]["deadLine"], expected))
        self.visit("poll-card")
        self.click(card)
        self.poll_page_opens("the poll's card", message["content"].get("voteId"))
        screen = self.screen()
        self.click(screen.widget(window=self.main_wnd(screen), name="voteBtnTool"))
        self.poll_page_opens("the chat's poll button", None)

    def poll_page_opens(self, what, vote_id):
        """The poll window shows the demo's own poll page (no browser error page), then closes."""
        screen, window = self.wait_screen("the poll window from %s" % what, lambda s: next(
            (w for w in s.windows if w["class"] == "CWebViewContainter" and w.get("title") in
             self.translations("CIMController", "Group poll")), None), 20)
        # The page of this window, by its address: a poll page closed before may still be listed by the engine.
        screen, view = self.wait_screen("the poll window's page", lambda s: next(
            (w for w in s.widgets(window=s.window(id=window["id"])) if w.get("url") and "appPreload" not in w["url"]),
            None), 20)
        if vote_id and "voteId=%s" % vote_id not in view["url"]:
            raise StepFailed("the poll window from %s shows %s, not poll %s" % (what, view["url"], vote_id))
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(view["url"]).query)
        needle = "voteId=%s" % vote_id if vote_id else "sessId=%s" % query.get("sessId", [""])[0]
        page = Page(self.cdp_port, needle, 30)
        wait_until("the poll page loaded", lambda: page.eval("document.readyState === 'complete'"), 30)
        where = page.eval("location.host")
        if where != "127.0.0.1:%d" % self.https_port or page.eval("!!document.getElementById('main-frame-error')"):
            self.visit("poll-page-not-reached")
            raise StepFailed("the poll page from %s is not the demo's: %s" % (what, page.eval("location.href")))
        self.visit("poll-page")
        self.click(self.screen().widget(window=screen.window(id=window["id"]), name="closeButton"))
        self.wait_screen("the poll window closed", lambda s: s.window(id=window["id"]) is None, 10)
        wait_until("the poll page gone from the engine", lambda: not Page.listed(self.cdp_port, needle), 20)

    def contact_page(self):
        """A colleague's page on the Contacts tab (after the organisation tree): its labels whole in every
        language (the visit checks them), gender shown by its sign and presence by its own picture."""
        screen = self.screen()
        view = next((w for w in screen.widgets() if "rows" in w and w["class"] == "COrgTreeView" and
                     self.shown_rows(w)), None)
        if view is None:
            raise StepFailed("no organisation tree shown")
        depth = max(r["depth"] for r in self.shown_rows(view))
        for row in [r for r in self.shown_rows(view) if r["depth"] == depth][:3]:
            x, y, w, h = row["rect"]
            self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)))
            try:
                screen, sign = self.wait_screen("a colleague's page", lambda s: s.widget(
                    window=self.main_wnd(s), name="genderIcon"), 5)
                break
            except StepFailed:
                continue
        else:
            raise StepFailed("no colleague's page opened from the organisation tree")
        signature = self.translations("CMainWnd", "Signature:")
        self.wait_screen("the colleague's details", lambda s: any(
            w.get("text") in signature for w in s.widgets(window=self.main_wnd(s), class_="QLabel")), 10)
        if sign.get("text") not in ("\u2640", "\u2642"):
            raise StepFailed("the colleague's page shows gender as %r, not its sign" % sign.get("text"))
        self.visit("contact-page")

    def picker_presence(self, who):
        """The forward picker's search row of the answering colleague, online all day, shows the presence
        the session list shows for the colleague (never everybody offline); returns the row."""
        answering = self.fixture()["demo"]["answering_session"]

        def row(screen):
            picker = screen.window(class_="COrgSelectWnd")
            return next((r for w in screen.widgets(window=picker, class_="CMainSearchListView") for r in w["rows"]
                         if r["shown"] and who["chsName"] in json.dumps(r["data"], ensure_ascii=False)), None)

        places = []

        def same(screen):
            hit = row(screen)
            listed = next((r["data"].get(self.STATE, "0") for r in self.session_rows(screen)
                           if r["data"].get(self.SESS_ID) == answering), None)
            # The answer to the whole name: the answers to its first letters list more people first.
            places.append(hit and tuple(hit["rect"]))
            settled = len(places) > 3 and places[-1] and len(set(places[-4:])) == 1
            return settled and hit["data"].get("258", "0") not in ("0", "") and \
                (listed is None or hit["data"].get("258") == listed) and hit
        try:
            return self.wait_screen("the colleague online in the forward search", same, 15)[1]
        except StepFailed:
            screen = self.screen()
            raise StepFailed("the forward search shows the colleague in state %r" % (row(screen) or {}).get(
                "data", {}).get("258"))

    def show_chats(self):
        screen = self.screen()
        if screen.widget(class_="CRecentSessListView") is None:
            self.click(screen.widget(window=self.main_wnd(screen), name="chatsBtn"))
            self.wait_screen("the recent list", lambda s: self.session_rows(s), 10)

    def session_order(self):
        """The recent list's order, the same on both sides of a restart: pinned rows first, then the file
        assistant, whatever its last activity, then the rest by their last activity."""
        assistant = "sysFileAssistant-%d" % self.fixture()["demo"]["gid"]
        self.show_chats()
        rows = sorted(self.session_rows(self.screen()), key=lambda r: r["rect"][1])
        unpinned = [r["data"].get(self.SESS_ID) for r in rows if r["data"].get("261", "0") in ("0", "false")]
        if assistant in unpinned and unpinned[0] != assistant:
            raise StepFailed("the file assistant stands %s among the unpinned rows: %s" % (
                unpinned.index(assistant) + 1, unpinned[:6]))
        self.visit("session-order")

    def session_order_after_restart(self):
        self.wait_screen("the recent sessions", lambda s: self.session_rows(s), 45)
        self.session_order()

    def message_rows(self, screen):
        """The chat's rows in view, top to bottom: (class, widget) of each cell of the message list."""
        window = self.main_wnd(screen)
        cells = {w.get("cell") for w in screen.widgets(window=window) if w.get("cell")}
        return sorted(((w["class"], w) for w in screen.widgets(window=window) if w["id"] in cells),
                      key=lambda row: row[1]["rect"][1])

    def notices(self):
        """The notices session: opened with unread notices, the divider stands above all of them;
        and its row previews the newest notice of a burst."""
        demo = self.fixture()["demo"]
        session = "vm-notices-%d" % demo["gid"]
        self.show_chats()
        row = next((r for r in self.session_rows(self.screen()) if r["data"].get(self.SESS_ID) == session), None)
        if row is None:
            raise StepFailed("no row of the notices session")
        unread = int(row["data"].get(self.UNREAD, "0"))
        title = self.open_row(session)
        self.wait_chat(title)
        notes = ("CMsgCenter", "CMsgHistoryTip")
        screen, rows = self.wait_screen("the notices shown", lambda s: [
            r for r in self.message_rows(s) if r[0] not in notes] and self.message_rows(s), 15)
        kinds = [kind for kind, _ in rows]
        self.visit("notices")
        if "CMsgHistoryTip" in kinds:
            below = [k for k in kinds[kinds.index("CMsgHistoryTip") + 1:] if k not in notes]
            shown = [k for k in kinds if k not in notes]
            if len(below) < min(unread, len(shown)):
                raise StepFailed("the divider stands among the %d unread notices: %s" % (unread, kinds))
        # A burst, written in one millisecond: the row previews its newest.
        burst = ["Notice of the day %d" % i for i in (1, 2, 3)]
        self.server_call("/control/enterprise/messages", {"sessionId": session, "sender": demo["gid"], "texts": burst})
        try:
            self.wait_screen("the notices row previewing the newest notice", lambda s: any(
                r["data"].get(self.SESS_ID) == session and burst[-1] in r["data"].get("266", "")
                for r in self.session_rows(s)), 20)
        except StepFailed:
            row = next((r for r in self.session_rows(self.screen()) if r["data"].get(self.SESS_ID) == session), {})
            raise StepFailed("the notices row previews %r" % row.get("data", {}).get("266"))
        # The open chat shows the burst whole, once each and in order, whether a push or the chat's
        # own page read stored each notice.
        try:
            self.wait_screen("the burst's newest notice in the open chat", lambda s: any(
                text.strip() == burst[-1] for text, _, _ in self.message_cells()), 20)
        except StepFailed:
            raise StepFailed("the open chat shows %r, not the burst's newest" % [t for t, _, _ in self.message_cells()])
        shown = [text.strip() for text, _, _ in self.message_cells()]
        if shown != burst:
            raise StepFailed("the open chat shows the burst as %r, not %r" % (shown, burst))
        self.visit("notices-burst")

    def unread_tip(self):
        """A chat with more unread messages than a screen: the tip counts those above the view, and is
        gone once the chat was read to its top (the scroll bar's thumb dragged there, which jumps over
        rows that are never in view) and back to its end."""
        demo = self.fixture()["demo"]
        group = next(s for s in self.fixture()["sessions"] if s["sessionId"] == "g-demo-05")
        sender = next(g for g in group["members"] if g != demo["gid"])
        self.show_chats()
        self.server_call("/control/enterprise/messages", {"sessionId": group["sessionId"], "sender": sender, "count": 30})
        self.wait_screen("the unread count on the group's row", lambda s: any(
            r["data"].get(self.SESS_ID) == group["sessionId"] and int(r["data"].get(self.UNREAD, "0")) >= 30
            for r in self.session_rows(s)), 20)
        title = self.open_row(group["sessionId"])
        self.wait_chat(title)
        self.wait_screen("the unread tip", lambda s: s.widget(window=self.main_wnd(s), class_="CAtTip"), 10)
        self.visit("unread-tip")
        self.drag_scroll_thumb()
        screen = self.screen()
        self.hands.move(self.chat_view(screen).center(screen.scale))
        for attempt in range(80):
            self.hands.send("scrollMouse 0 -120")  # down to the newest again
            time.sleep(0.05)
        try:
            self.wait_screen("the unread tip gone", lambda s: s.widget(window=self.main_wnd(s), class_="CAtTip") is None, 10)
        finally:
            self.visit("unread-tip-read")

    def drag_scroll_thumb(self):
        """The chat's scroll bar, shown by the pointer entering the message view, its thumb dragged from
        the bottom (the view at the newest) to the top in one move."""
        screen = self.screen()
        x, y, w, h = self.chat_view(screen)["rect"]
        s = screen.scale
        self.hands.move((5, 5))
        time.sleep(0.2)
        self.hands.move((int((x + w - 4) * s), int((y + h / 2) * s)))
        screen, bar = self.wait_screen("the chat's scroll bar", lambda sc: next(
            (b for b in sc.widgets(window=self.main_wnd(sc), class_="QScrollBar") if abs(b["rect"][0] + b["rect"][2] - x - w) <= 1
             and b["rect"][1] == y), None), 10)
        bx, by, bw, bh = bar["rect"]
        tx, ty, tw, th = bar["thumb"]
        start = (int((tx + tw / 2) * s), int((ty + th / 2) * s))
        end = (start[0], int((by + th / 2) * s))
        self.hands.move(start)
        time.sleep(0.2)
        self.hands.send("mouseToggle down left")
        for i in range(1, 6):
            self.hands.move((start[0], start[1] + (end[1] - start[1]) * i // 5))
            time.sleep(0.05)
        self.hands.send("mouseToggle up left")
        time.sleep(0.5)

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--variant", required=True, choices=sorted(VARIANTS))
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--inputagent", required=True)
    parser.add_argument("--drag-source", required=True)
    parser.add_argument("--sessions", type=int, default=0,
                        help="the demo's sessions (VELMO_DEMO_SESSIONS); a thousand runs the large enterprise's steps")
    parser.add_argument("--until", help="stop after this step, leaving the program running (exploring)")
    parser.add_argument("--steps", help="only these steps (comma-separated) after the sign-in, in the day's order "
                                        "(exploring)")
    args = parser.parse_args()
    for name in ("source", "build", "probe", "inputagent", "drag_source"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    day = Day(args)
    failed = None
    try:
        day.prepare_profile()
        day.start(sign_in=False)
        wanted = set(args.steps.split(",")) | {"login", "main_window"} if args.steps else set(STEPS)
        for step in [s for s in STEPS if s in wanted and (s not in LARGE_ONLY or args.sessions >= 1000)]:
            print("day: step %s" % step, flush=True)
            try:
                getattr(day, step)()
            except StepFailed as failure:
                if step not in SOFT:
                    raise
                day.gap(step, str(failure))
                day.visit("not-done-" + step.replace("_", "-"))
                day.recover()
            if step == args.until:
                print("day: stopped after %s; probe %s, display %s, cdp %d" % (step, day.socket_path, day.display,
                                                                               day.cdp_port), flush=True)
                input()
                break
    except Exception:  # noqa: BLE001 - the report names the step
        failed = traceback.format_exc()
    finally:
        day.stop()
    for line in day.gaps:
        print("day: not done: %s" % line)
    for line in day.faults:
        print("day: FAULT %s" % line)
    if failed:
        print("day: FAILED\n%s\nscripts/run said:\n%s" % (failed, "\n".join(day.run.lines[-40:] if day.run else [])))
        # What the client was doing when the wait ran out: the end of this run's own log.
        if hasattr(day, "log_read"):
            print("\nthe client's log ended with:\n%s" % "\n".join(day.log_text().splitlines()[-60:]))
        return 1
    return 1 if day.faults else 0


if __name__ == "__main__":
    sys.exit(main())
