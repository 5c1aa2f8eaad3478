#!/usr/bin/env python3
"""A user's whole day on the client of scripts/run's demo enterprise, through real input only.

    day_test.py --variant default|english|scaled --source <repo> --build <build dir>
                --probe <libvelmo_day_probe.so> --inputagent <inputagent>

The pointer and the keys go through the project's inputagent (XTest); where to click and what the
screens show come from the probe preloaded into the client (day_probe.cpp) and, for web pages,
from the web engine's debugging port. Every screen visited is saved under
$VELMO_TEST_BINARY_DIR/screenshots/day/<variant>/NN-<screen>.png and checked for an empty window,
a blank title-bar button and a text cut off by its widget. Waits poll the probe or the logs.
"""
import argparse
import json
import os
import re
import shutil
import socket
import ssl
import sys
import time
import traceback
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from day_driver import Hands, Page, Probe, Run, Screen, StepFailed, wait_until  # noqa: E402

ANSWERING_HINT = "Sent from the day test"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Day:
    def __init__(self, args):
        self.args = args
        self.profile = os.path.join(args.build, "day-profile-%s" % args.variant)
        self.shots = os.path.join(os.environ.get("VELMO_TEST_BINARY_DIR", args.build), "screenshots", "day",
                                  args.variant)
        self.socket_path = os.path.join(self.profile, "probe.sock")
        self.log = os.path.join(self.profile, "home", "Documents", "velmoqt", "log", "Client.log")
        self.shot_number = 0
        self.faults = []      # what the screens showed wrong
        self.skipped = []     # steps the program cannot do yet
        self.run = None
        self.hands = None
        self.probe = Probe(self.socket_path)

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
        if self.args.variant == "english":
            with open(os.path.join(home, "Documents", "velmoqt", "language.ini"), "w") as f:
                f.write("[default]\nlangCode=en-us\n")

    def start(self, sign_in):
        env = dict(os.environ, VELMO_BUILD_DIR=self.args.build, VELMO_RUN_DIR=self.profile,
                   VELMO_RUN_SCREENSHOTS=os.path.join(self.profile, "run-shots"),
                   VELMO_RUN_PRELOAD=self.args.probe, VELMO_PROBE_SOCKET=self.socket_path)
        env.pop("QT_SCALE_FACTOR", None)
        if self.args.variant == "scaled":
            env["QT_SCALE_FACTOR"] = "1.5"
        if os.path.exists(self.socket_path):
            os.unlink(self.socket_path)
        self.log_offset = os.path.getsize(self.log) if os.path.exists(self.log) else 0
        self.run = Run(self.args.source, env, ["--keep"] + ([] if sign_in else ["--no-sign-in"]))
        display = self.run.until(r"virtual display (:\d+)", 60).group(1)
        server = self.run.until(r"demo enterprise on https://127\.0\.0\.1:(\d+) \(account (\S+), password (\S+)\)", 90)
        self.https_port, self.account, self.password = int(server.group(1)), server.group(2), server.group(3)
        self.client_pid = int(self.run.until(r"velmoqt started \(pid (\d+)", 60).group(1))
        self.display = display
        self.hands = Hands(self.args.inputagent, display)
        self.hands.move((5, 5))
        cdp = wait_until("the probe in the client", self.probe.up, 60)
        self.cdp_port = int(cdp["value"].rsplit(":", 1)[1])

    def stop(self):
        if self.hands:
            self.hands.stop()
            self.hands = None
        if self.run:
            self.run.stop()

    def log_text(self):
        try:
            with open(self.log, "rb") as f:
                f.seek(self.log_offset)
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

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
        return Screen(self.probe.ask({"cmd": "tree"}))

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

    def visit(self, name):
        """A screen of the day: its picture, and the faults the probe finds on it."""
        time.sleep(0.3)  # the last input's repaint reaches the screen
        self.shot_number += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.shot_number, name))
        self.probe.ask({"cmd": "shot", "path": path})
        for fault in self.probe.ask({"cmd": "check"})["faults"]:
            line = "%s: %s %s %s" % (name, fault["kind"], fault["widget"], fault["detail"])
            if line not in self.faults:
                self.faults.append(line)
        print("day: screen %s" % path, flush=True)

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
            self.hands.click(self.page_point(page, view, selector))
            self.hands.key("a", "control")
            self.hands.type(text)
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
        self.hands.click(self.page_point(page, view, "#innerHost"))
        self.hands.type("127.0.0.1")
        self.hands.click(self.page_point(page, view, "#port"))
        self.hands.key("a", "control")
        self.hands.type(str(self.https_port))
        wait_until("the typed server", lambda: page.eval("vm.edit.port") == str(self.https_port), 10)
        self.hands.click(self.page_point(page, view, "#serverOk"))
        self.wait_log(r"AppModel::_handleLoginSucc", 60)

    def main_window(self):
        screen, window = self.wait_screen("the main window with the recent sessions",
                                          lambda s: s.window(class_="CMainWnd"), 30)
        self.save_tree("main")
        self.visit("main-window")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--variant", required=True, choices=["default", "english", "scaled"])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--inputagent", required=True)
    parser.add_argument("--until", help="stop after this step, leaving the program running (exploring)")
    args = parser.parse_args()
    for name in ("source", "build", "probe", "inputagent"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    day = Day(args)
    steps = ["login", "main_window"]
    failed = None
    try:
        day.prepare_profile()
        day.start(sign_in=False)
        for step in steps:
            print("day: step %s" % step, flush=True)
            getattr(day, step)()
            if step == args.until:
                print("day: stopped after %s; probe %s, display %s, cdp %d" % (step, day.socket_path, day.display,
                                                                               day.cdp_port), flush=True)
                input()
                break
    except Exception:  # noqa: BLE001 - the report names the step
        failed = traceback.format_exc()
    finally:
        day.stop()
    for line in day.skipped:
        print("day: skipped: %s" % line)
    for line in day.faults:
        print("day: FAULT %s" % line)
    if failed:
        print("day: FAILED\n%s\nscripts/run said:\n%s" % (failed, "\n".join(day.run.lines[-40:] if day.run else [])))
        return 1
    return 1 if day.faults else 0


if __name__ == "__main__":
    sys.exit(main())
