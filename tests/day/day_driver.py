"""The day test's hands and eyes: scripts/run's demo with the probe preloaded into the client, the
project's inputagent for the pointer and keys (XTest), the probe's socket for where things are and
what the screens show, and the web engine's debugging port for where a page's elements are.
Nothing here changes the program other than through real input.
"""
import asyncio
import json
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))

SHIFTED = {'~': '`', '!': '1', '@': '2', '#': '3', '$': '4', '%': '5', '^': '6', '&': '7', '*': '8', '(': '9',
           ')': '0', '_': '-', '+': '=', '{': '[', '}': ']', '|': '\\', ':': ';', '"': "'", '<': ',', '>': '.',
           '?': '/'}
NAMED = {' ': 'space', '\n': 'enter', '\t': 'tab'}


class StepFailed(AssertionError):
    pass


def wait_until(what, condition, timeout=30.0, interval=0.1):
    """Polls until condition() gives a true value, which is returned; fails with `what` otherwise."""
    # The deadline bounds a failure only; scripts/test stretches it for slow or busy machines.
    deadline = time.time() + timeout * max(1.0, float(os.environ.get("VELMO_TEST_DEADLINE_SCALE", "1")))
    while True:
        value = condition()
        if value:
            return value
        if time.time() > deadline:
            raise StepFailed("timed out: %s" % what)
        time.sleep(interval)


class Run:
    """scripts/run --xvfb as a child, its lines collected by a thread."""

    def __init__(self, source, env, options):
        self.process = subprocess.Popen(["bash", os.path.join(source, "scripts", "run"), "--xvfb"] + options, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        start_new_session=True)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))

    def find(self, pattern):
        for line in list(self.lines):
            found = re.search(pattern, line)
            if found:
                return found
        return None

    def until(self, pattern, timeout):
        return wait_until("scripts/run saying /%s/; it said:\n%s" % (pattern, "\n".join(self.lines[-30:])),
                          lambda: self.find(pattern) or (self.process.poll() is not None and self.find(pattern)),
                          timeout)

    def stop(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGINT)
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


class Probe:
    def __init__(self, path):
        self.path = path

    def ask(self, request):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(20)
            s.connect(self.path)
            s.sendall((json.dumps(request) + "\n").encode())
            data = b""
            while not data.endswith(b"\n"):
                chunk = s.recv(1 << 20)
                if not chunk:
                    break
                data += chunk
        return json.loads(data)

    def up(self):
        try:
            return self.ask({"cmd": "env", "name": "QTWEBENGINE_REMOTE_DEBUGGING"})
        except OSError:
            return None


class Widget(dict):
    """A widget of the probe's tree; `rect` in logical pixels, `center()` in the screen's pixels."""

    def center(self, scale, dx=None, dy=None):
        x, y, w, h = self["rect"]
        return (int((x + (w / 2 if dx is None else dx)) * scale), int((y + (h / 2 if dy is None else dy)) * scale))


class Screen:
    """One answer of the probe's tree."""

    def __init__(self, answer):
        self.scale = answer["scale"]
        self.windows = answer["windows"]

    def window(self, **match):
        return next((Widget(w) for w in self.windows if _matches(w, match)), None)

    def widgets(self, window=None, **match):
        found = []
        for w in self.windows:
            if window is not None and w["id"] != window["id"]:
                continue
            found += [Widget(x) for x in w["widgets"] if _matches(x, match)]
        return found

    def widget(self, window=None, **match):
        found = self.widgets(window, **match)
        return found[0] if found else None


def _matches(widget, match):
    for key, wanted in match.items():
        value = widget.get(key.rstrip("_"))
        if key.endswith("_"):  # a regular expression
            if value is None or not re.search(wanted, str(value)):
                return False
        elif value != wanted:
            return False
    return True


class Hands:
    """The project's inputagent: pointer and keys through XTest."""

    def __init__(self, program, display):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, text=True,
                                        env=dict(os.environ, DISPLAY=display))

    def send(self, *lines):
        for line in lines:
            self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def click(self, point, button="left", double=False):
        self.send("moveMouse %d %d" % point)
        time.sleep(0.05)  # the motion reaches the window before the press
        self.send("mouseClick %s%s" % (button, " true" if double else ""))

    def move(self, point):
        self.send("moveMouse %d %d" % point)

    def key(self, name, *modifiers):
        self.send(" ".join(("keyTap", name) + modifiers))

    def type(self, text):
        for ch in text:
            if ch in NAMED:
                self.key(NAMED[ch])
            elif ch in SHIFTED:
                self.key(SHIFTED[ch], "shift")
            elif ch.isupper():
                self.key(ch.lower(), "shift")
            else:
                self.key(ch)

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(10)


class Page:
    """A page of the client's web engine, over its debugging port."""

    def __init__(self, port, needle, timeout=60):
        self.port = port
        self.url = wait_until("a page with %r in its address" % needle, lambda: self._find(needle), timeout, 0.2)

    def _find(self, needle):
        return Page.listed(self.port, needle)

    @staticmethod
    def listed(port, needle):
        """The debugging address of a page of the engine with the needle in its address, or None."""
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=2) as reply:
                for target in json.load(reply):
                    if target.get("type") == "page" and needle in target.get("url", ""):
                        return target["webSocketDebuggerUrl"]
        except (OSError, ValueError):
            pass
        return None

    def eval(self, expression):
        import websockets  # Debian's python3-websockets

        async def run():
            async with websockets.connect(self.url, max_size=None) as ws:
                await ws.send(json.dumps({"id": 1, "method": "Runtime.evaluate",
                                          "params": {"expression": expression, "returnByValue": True}}))
                while True:
                    reply = json.loads(await ws.recv())
                    if reply.get("id") == 1:
                        return reply.get("result", {}).get("result", {}).get("value")
        return asyncio.run(run())

    def rect(self, selector):
        """The element's box in CSS pixels of the page, or None while it is not shown."""
        return self.eval("(function(){var e=document.querySelector(%s);if(!e)return null;var r=e.getBoundingClientRect();"
                         "if(!r.width||!r.height)return null;return [r.left,r.top,r.width,r.height];})()"
                         % json.dumps(selector))
