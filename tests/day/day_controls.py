#!/usr/bin/env python3
"""The ledger of controls (controls.py) walked through the running program.

    day_controls.py --part <part> --variant <variant> --source <repo> --build <build dir>
                    --probe <libvelmo_day_probe.so> --inputagent <inputagent> --drag-source <program>

At each place of the part the walk opens the window the way a user does, asks the probe for every
control a user can act on there and fails on any the ledger has no row for; then it activates each
row's control through real input (inputagent) and checks the row's effect, and puts the place back
the way it found it. A row marked as waiting for a mend is walked too: its failure is printed, not
counted, and its passing is printed so that the mark goes.
"""
import argparse
import json
import os
import re
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import day_test  # noqa: E402
import controls  # noqa: E402
from controls_words import Words  # noqa: E402
from day_driver import Page, Screen, StepFailed, wait_until  # noqa: E402

# A walk's language (language.ini's code) and scale; the name is the ctest entry's suffix.
VARIANTS = {"zh-hans-1.0": ("zh-cn", 1.0), "en-1.5": ("en-us", 1.5), "zh-hant-1.0": ("zh-hk", 1.0),
            "zh-hans-1.5": ("zh-cn", 1.5), "en-1.0": ("en-us", 1.0), "zh-hant-1.5": ("zh-hk", 1.5)}
for _name, (_language, _scale) in VARIANTS.items():
    day_test.VARIANTS["controls-" + _name] = (_language, _scale, _language)


# Every window some place of the ledger walks; menus are told apart by their entries.
PLACED = {p["window"] for places in list(controls.PARTS.values()) + [controls.NOT_WALKED] for p in places} | \
    controls.TOOLKIT_WINDOWS | {
    "QMenu", "QSystemTrayIconSys", "CMainWnd", "QTipLabel", "QComboBoxPrivateContainer"}


def describe(control):
    return "%s %s%s%s" % (control.get("kind"), control.get("path"),
                          " %r" % control["text"] if control.get("text") else "",
                          " (tip %r)" % control["tip"] if control.get("tip") else "")


class Walk(day_test.Day):
    def __init__(self, args, part):
        super().__init__(args)
        # A part's own profile and pictures: the parts of one variant may run side by side.
        # (short: the program's own sockets live below it, and a socket's path has 107 bytes at most)
        self.profile = os.path.join(args.build, "ctl-%s-%s" % (args.variant.replace("controls-", ""), part))
        self.shots += "-" + part
        self.socket_path = os.path.join(self.profile, "probe.sock")
        self.log = os.path.join(self.profile, "home", "Documents", "velmoqt", "log", "Client.log")
        self.probe = day_test.Probe(self.socket_path)
        # The desktop's opener, faked: an address the program hands the desktop is written down.
        self.launch_log = os.path.join(args.build, "controls-launched-%s-%s.txt" % (args.variant, part))
        # The parts' own: one rewritten while another part runs it would be busy.
        opener = os.path.join(args.build, "controls-opener-%s-%s" % (args.variant, part))
        os.makedirs(opener, exist_ok=True)
        for name in ("xdg-open", "x-www-browser"):
            with open(os.path.join(opener, name), "w") as f:
                f.write('#!/bin/sh\necho "$@" >> "%s"\n' % self.launch_log)
            os.chmod(os.path.join(opener, name), 0o755)
        os.environ["PATH"] = opener + os.pathsep + os.environ.get("PATH", "")
        if os.path.exists(self.launch_log):
            os.unlink(self.launch_log)
        self.words = Words(args.source, self.language)
        self.failures = []   # rows whose effect did not come, controls without a row
        self.waiting = []    # rows marked as waiting for a mend that still fail
        self.mended = []     # rows so marked that pass now
        self.findings = []   # controls found doing nothing a user can see, left to be mended
        self.walked = 0
        self.said = set()
        self.started = time.time()

    # --- what the probe says -----------------------------------------------------------------

    def controls(self):
        return self.probe.ask({"cmd": "controls"})["windows"]

    def place_windows(self, place, windows=None):
        windows = self.controls() if windows is None else windows
        return [w for w in windows if w["class"] == place["window"] and
                (not place.get("title") or self.words.matches(place["title"], w["title"]))]

    def row_matches(self, row, control):
        if row.get("kind", "button") == "shortcut":
            return control["kind"] == "shortcut" and control["text"] == row["keys"]
        if control["kind"] == "shortcut":
            return False
        if "cls" in row and control["class"] != row["cls"]:
            return False
        if "name" in row:
            return control["name"] == row["name"]
        if "path" in row:
            return re.search(row["path"], control["path"]) is not None
        if "text" in row:
            return self.words.matches(row["text"], control.get("text", ""))
        if "tip" in row:
            return self.words.matches(row["tip"], control.get("tip", ""))
        return "cls" in row

    def rows_of(self, place, walked=False):
        # The frame's buttons are walked where the place says the window's frame is its to walk.
        if place.get("menu") or (walked and place.get("frame") is False):
            return place["rows"]
        named = {r.get("name") for r in place["rows"]}
        return place["rows"] + [r for r in controls.EVERY_WINDOW if r["name"] not in named]

    def known_rows(self, place):
        """Every row of the place's window: the places of one window class share its controls (the
        main window's pages), a menu has its own."""
        if place.get("menu"):
            return place["rows"]
        rows = []
        for places in controls.PARTS.values():
            for other in places:
                if other["window"] == place["window"] and not other.get("menu"):
                    rows += self.rows_of(other)
        return rows

    def unlisted(self, place):
        """The controls of the place's window that no row names, each said once a walk."""
        found = []
        rows = self.known_rows(place)
        for window in self.place_windows(place):
            if window["class"] in controls.TOOLKIT_WINDOWS:
                continue
            for control in window["controls"] + window["shortcuts"]:
                if not any(self.row_matches(r, control) for r in rows):
                    line = describe(control)
                    if (place["id"], line) not in self.said:
                        self.said.add((place["id"], line))
                        found.append(line)
        return found

    def check_unlisted(self, place):
        for line in self.unlisted(place):
            self.failures.append("%s: no row for %s" % (place["id"], line))
            print("controls: FAIL %s: no row for %s" % (place["id"], line), flush=True)

    def check_placed(self, before):
        """A window a row opened that no place of the ledger walks."""
        for window in self.controls():
            if window["id"] not in before["windows"] and window["class"] not in PLACED:
                line = "%s %r" % (window["class"], window["title"])
                if line not in self.said:
                    self.said.add(line)
                    self.failures.append("a window no place of the ledger walks: %s" % line)
                    print("controls: FAIL a window no place of the ledger walks: %s" % line, flush=True)

    def find(self, place, row, windows=None):
        for window in self.place_windows(place, windows):
            for control in window["controls"] + window["shortcuts"]:
                if self.row_matches(row, control):
                    return window, control
        return None, None

    # --- acting --------------------------------------------------------------------------------

    def point(self, rect, control=None):
        s = self.scale
        x, y, w, h = rect
        # A check box takes a click on its box and its words: the rest of its row is no button.
        if control is not None and control["class"] in ("QCheckBox", "QRadioButton", "CCheckBox"):
            return int((x + 8) * s), int((y + h / 2) * s)
        return int((x + w / 2) * s), int((y + h / 2) * s)

    def do(self, step):
        """One step of a place's way in, as a user takes it."""
        kind, args = step[0], step[1:]
        if kind == "click":  # (window class, control's objectName or text key)
            control = self.wait_control(args[0], args[1])
            self.hands.click(self.point(control["rect"]))
        elif kind == "right":
            control = self.wait_control(args[0], args[1])
            self.hands.click(self.point(control["rect"]), button="right")
        elif kind == "menu":  # an entry of the open menu, by its text key
            control = self.wait_control("QMenu", args[0])
            self.hands.click(self.point(control["rect"]))
        elif kind == "key":
            self.hands.key(*args)
        elif kind == "session":
            self.wait_chat(self.open_row(args[0]))
        elif kind == "widget":  # the last widget of a class in a window, by the tree: (window, class, button)
            screen = self.screen()
            widgets = screen.widgets(window=screen.window(class_=args[0]), class_=args[1])
            if not widgets:
                raise StepFailed("no %s in %s" % (args[1], args[0]))
            self.click_widget(widgets[-1], args[2] if len(args) > 2 else "left")
        elif kind == "tray":
            screen = self.screen()
            self.hands.click(screen.window(class_="QSystemTrayIconSys").center(screen.scale), button=args[0])
        elif kind == "minimized":  # the window of the class gone to the task bar
            wait_until("the %s minimized" % args[0], lambda: any(
                w["class"] == args[0] and w["minimized"] for w in self.screen().windows), 10)
        elif kind == "wait":
            wait_until("a %s shown" % args[0], lambda: any(w["class"] == args[0] for w in self.controls()), 15)
        elif kind == "clear":  # the chat's input emptied
            self.click(self.screen().widget(class_="CInputTextEdit"))
            self.hands.key("a", "control")
            self.hands.key("delete")
        elif kind == "type":  # words typed into the chat's input
            self.type_in_chat(args[0])
        elif kind == "call":  # a helper of the walk for a way in the data cannot say
            getattr(self, args[0])(*args[1:])
        else:
            raise ValueError("no such step %r" % (step,))
        time.sleep(0.2)

    def sign_in_from_server_panel(self):
        """The sign-in with the server panel already open (the login window's settings button): the
        server first, then the account."""
        screen, view = self.wait_screen("the login window's web view", lambda s: s.widget(class_="LoginWebView"), 30)
        page = Page(self.cdp_port, "login")
        wait_until("the server panel", lambda: page.rect("#serverType"), 30)
        self.hands.click(self.page_point(page, view, "#serverType"))
        time.sleep(0.5)  # the select's popup opens
        self.hands.key("down")
        self.hands.key("enter")
        wait_until("the address form", lambda: page.rect("#innerHost"), 10)
        self.type_into(page, view, "#innerHost", "127.0.0.1")
        self.type_into(page, view, "#port", str(self.https_port))
        self.hands.click(self.page_point(page, view, "#serverOk"))
        wait_until("the server panel closed", lambda: page.rect("#serverType") is None, 30)
        for selector, text in (("#account", self.account), ("#password", self.password)):
            self.type_into(page, view, selector, text)
        wait_until("the typed account", lambda: page.eval("vm.user.account") == self.account
                   and page.eval("vm.user.password") == self.password, 10)
        self.hands.click(self.page_point(page, view, "#loginBtn"))
        self.wait_log(r"AppModel::_handleLoginSucc", 60)

    def bring_back(self, place, before):
        """A minimized window comes back the way the user opened it; where it does not, the window
        manager brings it back as a task bar would, and the walk says so."""
        try:
            for step in place["open"]:
                self.do(step)
            # Back on the screen, not just listed: a window the server's answer opens comes late.
            wait_until("the minimized %s back" % place["id"], lambda: [
                w for w in self.screen().windows if w["id"] == before["place"] and not w["minimized"]], 15)
            return
        except StepFailed:
            pass
        line = "%s: the way in does not bring the minimized window back" % place["id"]
        if line not in self.said:
            self.said.add(line)
            self.failures.append(line)
            print("controls: FAIL %s" % line, flush=True)

    def open_kind(self, kind):
        """The chat of the demo's first session of a kind."""
        ids = {s["sessionId"] for s in self.fixture()["sessions"] if s.get("kind") == kind}
        listed = [r["data"].get(self.SESS_ID) for r in self.session_rows(self.screen())]
        session_id = next((i for i in listed if i in ids), None) or sorted(ids)[0]
        self.wait_chat(self.open_row(session_id))

    def hover_tray(self):
        """The pointer rests on the tray icon, as a user looking for what is unread."""
        screen = self.screen()
        self.hands.move(screen.window(class_="QSystemTrayIconSys").center(screen.scale))
        wait_until("the unread popup", lambda: any(w["class"] == "CMiniSessWnd" for w in self.controls()), 15)

    def right_click_session(self, session_id):
        self.open_row(session_id)
        # The list may still be scrolling the row into view.
        screen, row = self.wait_screen("session %s's row shown" % session_id, lambda s: next(
            (r for r in self.session_rows(s) if r["data"].get(self.SESS_ID) == session_id and r["shown"]), None), 10)
        x, y, w, h = row["rect"]
        self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)), button="right")

    def view_row(self, place, row):
        """A row of an item view in the place's window, as a control: "pick" says which (the first,
        the deepest of the tree, or one whose data holds these values)."""
        ids = {w["id"] for w in self.place_windows(place)}
        screen = self.screen()
        views = [x for w in screen.windows if w["id"] in ids for x in w["widgets"] if x.get("class") == row["view"]]
        for view in views:
            rows = [r for r in view.get("rows", []) if r["shown"]]
            pick = row.get("pick", "first")
            if pick == "leaf" and rows:
                depth = max(r.get("depth", 0) for r in rows)
                rows = [r for r in rows if r.get("depth", 0) == depth]
            elif isinstance(pick, dict):
                rows = [r for r in rows if all(re.search(v, str(r["data"].get(k, ""))) for k, v in pick.items())]
            if rows:
                return {"rect": rows[0]["rect"], "class": row["view"], "name": view.get("name", ""),
                        "data": rows[0]["data"]}
        return None

    def row_step(self, window_class, view, pick="first", button="left"):
        """A way in through a row of an item view."""
        control = self.view_row({"window": window_class}, {"view": view, "pick": pick})
        if control is None:
            raise StepFailed("no row of a %s in a %s" % (view, window_class))
        self.hands.click(self.point(control["rect"]), button="left" if button == "double" else button,
                         double=button == "double")

    def click_widget(self, widget, button="left"):
        self.hands.click(widget.center(self.scale), button=button)

    def wait_control(self, window_class, key):
        row = {"name": key} if re.match(r"^[a-z][A-Za-z0-9_]*$", key) else {"text": key}
        place = {"window": window_class}
        found = {}

        def look():
            found["c"] = self.find(place, row)[1]
            return found["c"]
        wait_until("%r in a %s" % (key, window_class), look, 15)
        return found["c"]

    def open_place(self, place):
        if not place.get("before_sign_in"):
            self.settle_main()
        for step in place["open"]:
            self.do(step)
        wait_until("the %s" % place["id"], lambda: self.place_windows(place), 15)
        time.sleep(0.3)

    def settle_main(self):
        """Only the main window open, the chats shown."""
        for _ in range(3):
            extra = [w for w in self.controls() if w["class"] not in ("CMainWnd",) and
                     not w["class"].startswith("QSystemTray")]
            if not extra:
                break
            self.close_windows(extra)
        else:
            self.recover()
        for name in controls.MODE_EXITS:
            exit_mode = self.find({"window": "CMainWnd"}, {"name": name})[1]
            if exit_mode is not None:
                self.hands.click(self.point(exit_mode["rect"]))
                time.sleep(0.5)
        chats = self.find({"window": "CMainWnd"}, {"name": "chatsBtn"})[1]
        if chats is not None and not chats.get("checked"):
            self.hands.click(self.point(chats["rect"]))
            wait_until("the chats shown", lambda: self.screen().widget(class_="CRecentSessListView"), 10)

    def close_windows(self, windows, attempt=0):
        for window in windows:
            if window["class"] == "QMenu":
                self.hands.key("escape")
                continue
            close = next((c for c in window["controls"] if c["name"] == "closeButton"), None)
            if close is not None:
                self.hands.click(self.point(close["rect"]))
                if attempt:
                    # A window whose close button left it open: the key a user tries next.
                    time.sleep(0.3)
                    self.hands.key("escape")
            else:
                self.hands.key("escape")
                time.sleep(0.3)
                if any(w["id"] == window["id"] for w in self.controls()):
                    # A card closes when the pointer presses outside it: on the bare desktop.
                    self.hands.click((3, 540))
            time.sleep(0.3)

    def activate(self, row, control):
        if row.get("kind") == "shortcut":
            keys = row["press"]
            self.hands.key(*keys)
        elif row.get("press"):
            self.hands.click(self.point(control["rect"]))
            time.sleep(0.2)
            self.hands.key(*row["press"])
        else:
            button = row.get("button", "left")
            self.hands.click(self.point(control["rect"], control), button="left" if button == "double" else button,
                             double=button == "double")

    # --- effects -------------------------------------------------------------------------------

    def requests(self):
        return self.server_call("/control/requests").get("requests", [])

    def effect_seen(self, place, row, control, before):
        """Waits for the row's effect; None when it came, else what was seen."""
        effect = row["effect"]
        timeout = effect.get("within", 8)

        def window_of(cls, **extra):
            return lambda: [w for w in self.controls() if cls in (w["class"], "*") and
                            (w["id"] not in before["windows"] or extra.get("again")) and
                            (not extra.get("title") or self.words.matches(extra["title"], w["title"]))]
        checks = []
        if "window" in effect:
            checks.append(("a %s opens" % effect["window"], window_of(effect["window"], title=effect.get("title"),
                                                                          again=effect.get("again"))))
        if "menu" in effect:
            keys = effect["menu"]
            checks.append(("a menu with %s" % keys, lambda: [w for w in self.controls() if w["class"] == "QMenu" and all(
                any(self.words.matches(k, c["text"]) for c in w["controls"]) for k in keys)]))
        if "shows" in effect:
            match = effect["shows"]
            checks.append(("%s shown" % match, lambda: self.screen().widget(**match)))
        if "hides" in effect:
            match = effect["hides"]
            checks.append(("%s gone" % match, lambda: self.screen().widget(**match) is None))
        if "request" in effect:
            path = effect["request"]
            checks.append(("a request to %s" % path, lambda: [r for r in self.requests()[before["requests"]:]
                                                                 if re.search(path, r.get("path", ""))]))
        if effect.get("toggles"):
            checks.append(("%s switched" % row, lambda: (self.find(place, row)[1] or {}).get("checked")
                           not in (None, control.get("checked"))))
        if effect.get("current"):
            checks.append(("the tab current", lambda: any(w.get("current") == control["index"] for w in
                                                           self.screen().widgets(name=control["name"])
                                                           if "current" in w) or
                           (self.find(place, row)[1] or {}).get("current")))
        if effect.get("checked"):
            checks.append(("%s checked" % row, lambda: (self.find(place, row)[1] or {}).get("checked")))
        if effect.get("closes"):
            checks.append(("the %s closed" % place["window"], lambda: before["place"] not in
                           [w["id"] for w in self.controls()]))
        if "state" in effect:
            checks.append(("the window %s" % effect["state"], lambda: self.window_state(place, before, effect["state"])))
        if "box" in effect:
            checks.append(("a box saying %r" % effect["box"], lambda: self.box_says(effect["box"])))
        if "tip" in effect:
            checks.append(("a tip saying %r" % effect["tip"], lambda: self.tip_says(effect["tip"])))
        if "icon" in effect:
            old = (self.find(place, {"name": effect["icon"]}, before["controls"])[1] or {}).get("icon")
            checks.append(("%s showing another picture" % effect["icon"], lambda: any(
                c["name"] == effect["icon"] and c.get("icon") != old for w in self.controls() for c in w["controls"])))
        if "tip_of" in effect:
            name, key = effect["tip_of"]
            checks.append(("%s's tip saying %r" % (name, key), lambda: any(
                c["name"] == name and self.words.matches(key, c.get("tip", "")) for w in self.controls()
                for c in w["controls"])))
        if effect.get("shakes_or_tip"):
            checks.append(("the window shaken, or a tip saying why not", lambda: self.screen().widget(name="TipWnd") or
                           (self.screen().window(class_=place["window"]) or {}).get("rect") != before["rect"]))
        if effect.get("any"):
            checks.append(("a window, a menu, a request or a launched address", lambda: self.launched(before) or [
                w for w in self.controls() if w["id"] not in before["windows"]] or
                len(self.requests()) > before["requests"]))
        if effect.get("told"):
            # A word is a window of its own (a box) or a tip over the window where the user asked (a
            # chat's tip, the desktop hand-off's).
            checks.append(("the address launched, or a word to the user", lambda: self.launched(before) or [
                w for w in self.controls() if w["id"] not in before["windows"] and w["class"] != "QMenu"] or
                self.screen().widget(class_="^CTipWnd$") or self.screen().widget(name="handOffTip")))
        if effect.get("restarts"):
            checks.append(("the program started again at its login window", lambda: self.restarted_to_login(before)))
        if "changes" in effect:
            match, key = effect["changes"]
            old = (Screen(before["tree"]).widget(**match) or {}).get(key)
            checks.append(("%s of %s changed" % (key, match), lambda: (self.screen().widget(**match) or {}).get(key)
                           not in (None, old)))
        if "log" in effect:
            checks.append(("the log saying %s" % effect["log"], lambda: re.search(effect["log"], self.log_text()[before["log"]:])))
        if "page_shows" in effect:
            checks.append(("%s shown on the login page" % effect["page_shows"],
                           lambda: Page(self.cdp_port, "login").rect(effect["page_shows"])))
        if "page" in effect:
            checks.append(("a page at %s" % effect["page"], lambda: Page.listed(self.cdp_port, effect["page"])))
        if not checks:
            raise ValueError("row without an effect: %r" % row)
        missing = []
        deadline = time.time() + timeout
        for what, check in checks:
            while not check():
                if time.time() > deadline:
                    if "request" in what:
                        what += " (came: %s)" % sorted({r.get("path") for r in self.requests()[before["requests"]:]})
                    missing.append(what)
                    break
                time.sleep(0.15)
        return "; ".join(missing) or None

    def window_state(self, place, before, state):
        screen = self.screen()
        window = next((w for w in screen.windows if w["id"] == before["place"]), None)
        if state == "minimized":
            return window is None or window["minimized"]
        if state == "hidden":
            return window is None
        if state == "shown":
            # A minimized window lists no controls: the place's window is then known by its class.
            window = window or next((w for w in screen.windows if w["class"] == place["window"]), None)
            return window is not None and not window["minimized"]
        rect = window["rect"] if window else None
        if state == "maximized":
            return rect is not None and rect != before["rect"] and rect[2] >= before["rect"][2]
        if state == "restored":
            return rect is not None and rect != before["rect"]
        return False

    def box_says(self, key):
        for window in self.screen().windows:
            texts = [w.get("text", "") for w in window["widgets"]] + [window.get("title", "")]
            if any(self.words.matches(key, t) for t in texts if t):
                return True
        return False

    def tip_says(self, key):
        return self.box_says(key)

    # --- the walk ------------------------------------------------------------------------------

    def restarted_to_login(self, before):
        found = next((re.search(r"velmoqt restarted \(pid (\d+)\)", line) for line in self.run.lines[before["lines"]:]
                      if re.search(r"velmoqt restarted \(pid (\d+)\)", line)), None)
        if found is None or not self.probe.up():
            return False
        self.client_pid = int(found.group(1))
        return any("Login" in w["class"] for w in self.controls())

    def launched(self, before):
        try:
            with open(self.launch_log) as f:
                return f.read()[before["launched"]:].strip()
        except OSError:
            return ""

    def snapshot(self, place, effect):
        """What the row's effect is read against; the costly parts (the widget tree, the server's
        requests, the log) only where the effect reads them."""
        windows = self.controls()
        mine = self.place_windows(place, windows)
        try:
            launched = os.path.getsize(self.launch_log)
        except OSError:
            launched = 0
        return {"windows": {w["id"] for w in windows}, "controls": windows, "launched": launched,
                "lines": len(self.run.lines),
                "tree": self.probe.ask({"cmd": "tree"}) if "changes" in effect else None,
                "place": mine[0]["id"] if mine else None,
                "rect": mine[0]["rect"] if mine else None,
                "requests": len(self.requests()) if "request" in effect or effect.get("any") else 0,
                "log": len(self.log_text()) if "log" in effect else 0}

    def fail(self, row, what):
        mark = row.get("waits") or row.get("finding")
        line = "%s: %s" % (row["where"], what)
        if row.get("finding"):
            self.findings.append("%s (%s)" % (line, mark))
            print("controls: finding %s (%s)" % (line, mark), flush=True)
        elif mark:
            self.waiting.append("%s (%s)" % (line, mark))
            print("controls: waits %s (%s)" % (line, mark), flush=True)
        else:
            self.failures.append(line)
            print("controls: FAIL %s" % line, flush=True)

    def judge(self, row, missing):
        """The row's verdict: its effect missing, or a marked fault that no longer shows."""
        if missing:
            self.fail(row, "no effect: %s" % missing)
            self.visit("controls-missing-%s" % re.sub(r"\W+", "-", row["where"]))
        elif row.get("waits") or row.get("finding"):
            self.mended.append(row["where"])
            print("controls: mended %s" % row["where"], flush=True)

    def walk_place(self, place):
        print("controls: place %s at %.0f s" % (place["id"], time.time() - self.started), flush=True)
        self.open_place(place)
        self.visit("controls-" + place["id"])
        self.check_unlisted(place)
        rows = sorted(self.rows_of(place, walked=True), key=lambda r: (bool(r.get("last")), r.get("order", 0)))
        for row in rows:
            row = dict(row, where="%s/%s" % (place["id"], row.get("name") or row.get("text") or row.get("tip") or
                                             row.get("keys") or row.get("path")))
            if row.get("skip") or "effect" not in row:
                continue
            if not self.place_windows(place):
                self.open_place(place)
            window, control = self.find(place, row) if "view" not in row else (None, self.view_row(place, row))
            if control is None and not (row.get("when") or row.get("frame") or row.get("press")):
                # An earlier row may have left the place in another state (a mode ended): once more
                # from its way in.
                self.open_place(place)
                window, control = self.find(place, row) if "view" not in row else (None, self.view_row(place, row))
            if control is None:
                if row.get("kind") == "shortcut" and row.get("press"):
                    control = {}
                elif row.get("when") or row.get("frame"):
                    continue  # not shown here by design
                else:
                    self.fail(row, "not found (%s)" % row.get("when", "no control of the row in the window"))
                    continue
            for step in row.get("before", []):
                self.do(step)
            before = self.snapshot(place, row["effect"])
            self.walked += 1
            self.activate(row, control)
            try:
                missing = self.effect_seen(place, row, control, before)
            except StepFailed as failure:
                missing = str(failure)
            self.judge(row, missing)
            # What the row showed in the place is walked too (a page of the settings).
            self.check_unlisted(place)
            self.check_placed(before)
            if row.get("ends"):
                return
            try:
                self.undo(place, row, control, before)
            except StepFailed as failure:
                self.fail(dict(row, waits=None, finding=row.get("undo_finding")),
                          "cannot put the place back: %s" % failure)
                self.visit("controls-not-back-%s" % re.sub(r"\W+", "-", row["where"]))
                self.recover()

    def undo(self, place, row, control, before):
        if isinstance(row.get("undo"), list):
            for step in row["undo"]:
                self.do(step)
        if row["effect"].get("toggles") or row.get("undo") == "again":
            now = self.find(place, row)[1]
            if now is not None:
                self.hands.click(self.point(now["rect"], now))
                time.sleep(0.3)
        # Whatever the row opened goes; the place stays or comes again.
        windows = self.controls()
        extra = [w for w in windows if w["id"] not in before["windows"] and not w["class"].startswith("QSystemTray")]
        for attempt in range(3):
            if not extra:
                break
            self.close_windows(extra, attempt)
            try:
                wait_until("the windows the row opened closed", lambda: not [
                    w for w in self.controls() if w["id"] in {e["id"] for e in extra}], 5)
                break
            except StepFailed:
                if attempt == 2:
                    raise
                ids = {e["id"] for e in extra}
                extra = [w for w in self.controls() if w["id"] in ids]
        if row["effect"].get("state") in ("maximized",):
            now = self.find(place, {"name": "maximizeButton"})[1]
            if now:
                self.hands.click(self.point(now["rect"]))
                time.sleep(0.5)
        if row["effect"].get("state") == "minimized" and place["window"] != "CMainWnd":
            self.bring_back(place, before)
        main = self.screen().window(class_="CMainWnd")
        if row["effect"].get("state") in ("minimized", "hidden") or (
                not place.get("before_sign_in") and (main is None or main["minimized"])):
            self.recover()


# The client's own pages: what a user can act on there, by the web engine's debugging port. Fields one
# types into are not controls; the rest are, when shown and enabled.
PAGE_CONTROLS = """(function(){
  var found = [];
  document.querySelectorAll('a, button, select, input[type=checkbox], input[type=radio], [data-control]')
    .forEach(function(e){
      var r = e.getBoundingClientRect();
      if (!r.width || !r.height || e.disabled) return;
      var path = [], up = e;
      while (up && up !== document.body) { path.unshift(up.tagName.toLowerCase() + (up.id ? '#' + up.id : '')); up = up.parentElement; }
      found.push({id: e.id, tag: e.tagName.toLowerCase(), text: (e.textContent || '').trim(), path: path.join('/'),
                  rect: [r.left, r.top, r.width, r.height]});
    });
  return found;
})()"""


class PageWalk:
    """The rows of a client's page (a place with "page"): elements by CSS selector, effects read on
    the page or in the program's windows."""

    def __init__(self, walk, place):
        self.walk, self.place = walk, place
        self.page = Page(walk.cdp_port, place["page"])
        wait_until("the page drawn", lambda: self.page.eval("document.readyState === 'complete'"), 30)

    def view(self):
        screen = self.walk.screen()
        return screen.widget(class_=self.place["view"])

    def elements(self):
        return self.page.eval(PAGE_CONTROLS) or []

    def selected(self, selector, element):
        return self.page.eval("(function(){var s=document.querySelectorAll(%s);for(var i=0;i<s.length;i++){"
                              "var r=s[i].getBoundingClientRect();if(r.left===%s&&r.top===%s)return true;}return false;})()"
                              % (json.dumps(selector), element["rect"][0], element["rect"][1]))

    def walk_rows(self):
        walk = self.walk
        for element in self.elements():
            if not any(self.selected(r["selector"], element) for r in self.place["rows"]):
                line = "%s %r" % (element["path"], element["text"][:40])
                walk.failures.append("%s: no row for %s" % (self.place["id"], line))
                print("controls: FAIL %s: no row for %s" % (self.place["id"], line), flush=True)
        for row in self.place["rows"]:
            row = dict(row, where="%s/%s" % (self.place["id"], row["selector"]))
            if row.get("skip"):
                continue
            for step in row.get("before", []):
                self.click(step)
            if not self.page.rect(row["selector"]):
                if not row.get("when"):
                    walk.fail(row, "not shown on the page")
                continue
            walk.walked += 1
            effect = row["effect"]
            old = self.page.eval(effect["value"]) if "value" in effect else None
            windows = {w["id"] for w in walk.controls()}
            self.click(row["selector"])
            missing = None
            try:
                if "value" in effect:
                    wait_until("%s changed" % effect["value"], lambda: self.page.eval(effect["value"]) != old, 8)
                if "page" in effect:
                    wait_until("%s shown" % effect["page"], lambda: self.page.rect(effect["page"]), 8)
                if "window" in effect:
                    wait_until("a %s opens" % effect["window"], lambda: any(
                        w["class"] == effect["window"] for w in walk.controls()), 8)
                if "box" in effect:
                    wait_until("a box saying %r" % effect["box"], lambda: walk.box_says(effect["box"]), 8)
            except StepFailed as failure:
                missing = str(failure)
            walk.judge(row, missing)
            # What the row opened goes; then its own way back.
            extra = [w for w in walk.controls() if w["id"] not in windows and not w["class"].startswith("QSystemTray")]
            if extra:
                walk.close_windows(extra)
            try:
                for step in row.get("undo", []):
                    self.click(row["selector"] if step == "again" else step)
            except StepFailed as failure:
                walk.fail(dict(row, waits=None), "cannot put the page back: %s" % failure)

    def click(self, selector):
        self.walk.hands.click(self.walk.page_point(self.page, self.view(), selector))
        time.sleep(0.3)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--part", required=True, choices=sorted(controls.PARTS) + ["explore"])
    parser.add_argument("--variant", required=True, choices=sorted(VARIANTS))
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--inputagent", required=True)
    parser.add_argument("--drag-source", required=True)
    parser.add_argument("--places", help="only these places of the part (comma-separated; exploring)")
    parser.set_defaults(sessions=0)  # the demo's own sessions, not the large enterprise's
    args = parser.parse_args()
    for name in ("source", "build", "probe", "inputagent", "drag_source"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    part = args.part
    args.variant = "controls-" + args.variant
    walk = Walk(args, part)
    failed = None
    started = time.time()
    try:
        walk.prepare_profile()
        walk.start(sign_in=False)
        if part == "login":
            walk.run.until(r"login page ready", 90)
            for place in controls.LOGIN_PAGES:
                print("controls: place %s at %.0f s" % (place["id"], time.time() - walk.started), flush=True)
                walk.wait_screen("the login window", lambda s: s.widget(class_=place["view"]), 30)
                walk.visit("controls-" + place["id"])
                PageWalk(walk, place).walk_rows()
            walk.walk_place(controls.LOGIN_WINDOW)
            walk.sign_in_from_server_panel()
        else:
            walk.login()
        walk.wait_screen("the main window with the recent sessions", lambda s: walk.session_rows(s), 45)
        if part == "explore":
            with open("/tmp/cl/explore.json", "w") as f:
                json.dump({"socket": walk.socket_path, "display": walk.display, "cdp": walk.cdp_port,
                           "https": walk.https_port, "profile": walk.profile}, f)
            print("explore: ready", flush=True)
            input()
        else:
            wanted = set(args.places.split(",")) if args.places else None
            for place in controls.PARTS[part]:
                if (wanted is None or place["id"] in wanted) and not place.get("before_sign_in"):
                    try:
                        walk.walk_place(place)
                    except StepFailed as failure:
                        walk.failures.append("%s: cannot open: %s" % (place["id"], failure))
                        print("controls: FAIL %s: cannot open: %s" % (place["id"], failure), flush=True)
                        walk.visit("controls-cannot-open-%s" % place["id"])
                        walk.recover()
    except Exception:  # noqa: BLE001 - the report names the place
        failed = traceback.format_exc()
    finally:
        walk.stop()
    for line in walk.waiting:
        print("controls: waits for a mend: %s" % line)
    for line in walk.findings:
        print("controls: finding: %s" % line)
    for line in walk.mended:
        print("controls: passes now, its mark can go: %s" % line)
    for line in walk.failures:
        print("controls: FAILED ROW %s" % line)
    for line in walk.faults:
        print("controls: FAULT %s" % line)
    print("controls: %d rows walked in %.0f s" % (walk.walked, time.time() - started))
    if failed:
        print("controls: FAILED\n%s\nscripts/run said:\n%s" % (failed, "\n".join(walk.run.lines[-40:] if walk.run else [])))
        return 1
    return 1 if walk.failures else 0


if __name__ == "__main__":
    sys.exit(main())
