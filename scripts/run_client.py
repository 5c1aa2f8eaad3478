#!/usr/bin/env python3
"""scripts/run's hand on the client: fills the demo account into the login page and signs in.

    run_client.py --cdp-port P --log <Client.log> --account A --password W --https-port H
                  --pid <client> [--started T] [--screenshots DIR] [--no-sign-in]

Drives the login page over the web engine's remote-debugging port (cdp_page.py of the e2e tests)
and reads the client's log. Prints one line per step, "run: <what> after <seconds> s" counted
from the client's start (--started, a time.time() value), so that tests and the benchmark can
read them: "login page ready", "signed in", "main window", "recent sessions"; and once, the screen
in device pixels and the scale the client draws at, as its login page sees them. A first start
knows no server: the page asks, and gets 127.0.0.1 and the demo's https port. Debian's python3
with python3-websockets.
"""
import argparse
import asyncio
import ctypes
import ctypes.util
import json
import os
import re
import sys
import time
import zlib
import struct
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "velmoqt", "ui", "application"))
import cdp_page  # noqa: E402

import websockets  # noqa: E402

SIGNED_IN = re.compile(r"AppModel::_handleLoginSucc")
# The session data manager has the server's recent-session list (asked for by the recent list).
RECENT = re.compile(r"GetHistorySessList, time spend")
ERROR_LINE = re.compile(r"^(?:ERROR|FATAL) ")
# A first start has none of the files a later one reads, and asks the default cloud discovery host
# before the login page names the demo's server: logged as errors, and expected.
FIRST_START = re.compile(r"file path does not exist|noDisturbSession.store ,no open error|The org.db doesn't exist"
                         r"|host:zrdns\.velmo\.example")
FOLLOW_UP = "The CONNECT response res: 0"  # the failed request's second line
# The favourites' requests of one reply style log a "not changed" answer as an error (their failure
# on the second look at the code, as specified); the recent-session list syncs favourites at sign-in.
NOT_CHANGED = "Query data not changed, errCode: -1, errCode: -1"


def main_window(pid):
    """A visible window of the client as large as a main window (not the login page, tray or popup)."""
    try:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                             text=True, timeout=10).stdout.split()
        for wid in ids:
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True,
                                      text=True, timeout=10).stdout
            size = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            name = subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True,
                                  timeout=10).stdout.strip()
            if int(size.get("WIDTH", 0)) >= 600 and int(size.get("HEIGHT", 0)) >= 400 and "login" not in name.lower():
                return wid
    except (OSError, subprocess.SubprocessError, ValueError):
        pass
    return None


def say(args, what, extra=""):
    print("run: %s after %.2f s%s" % (what, time.time() - args.started, extra), flush=True)


# The screen as a PNG, through Xlib (no screenshot tool is needed on a bare machine).

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def grab_screen(path):
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage = None
    display = x11.XOpenDisplay(None)
    if not display:
        return False
    try:
        width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
        image = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image or image.contents.bits_per_pixel != 32:
            return False
        stride = image.contents.bytes_per_line
        raw = ctypes.string_at(image.contents.data, stride * height)
    finally:
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay(display)
    rows = []
    for y in range(height):
        bgrx = raw[y * stride:y * stride + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
        rows.append(b"\x00" + bytes(rgb))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))
    return True


class Page:
    def __init__(self, socket):
        self.socket = socket
        self.next_id = 0

    async def eval(self, expression):
        self.next_id += 1
        await self.socket.send(json.dumps({"id": self.next_id, "method": "Runtime.evaluate",
                                           "params": {"expression": expression, "returnByValue": True}}))
        while True:
            reply = json.loads(await self.socket.recv())
            if reply.get("id") == self.next_id:
                return reply.get("result", {}).get("result", {}).get("value")

    async def wait_for(self, condition, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if await self.eval(condition):
                return True
            await asyncio.sleep(0.1)
        return False

    async def type(self, selector, text):
        await self.eval("(function(){var e=document.querySelector(%s);e.value=%s;"
                        "e.dispatchEvent(new Event('input'));return 1;})()" % (json.dumps(selector), json.dumps(text)))

    async def choose(self, selector, value):
        await self.eval("(function(){var e=document.querySelector(%s);e.value=%s;"
                        "e.dispatchEvent(new Event('change'));return 1;})()" % (json.dumps(selector), json.dumps(value)))

    async def click(self, selector):
        await self.eval("(function(){var e=document.querySelector(%s);if(e)e.click();return !!e;})()"
                        % json.dumps(selector))


LOG_OFFSET = 0  # a kept profile's log holds the earlier runs: only this run's lines are read
RUN_STARTED = 0.0
FILE_CLOCK_SLACK_S = 0.05


def log_text(path):
    """This run's lines. The client archives its log past 1 MB ("<stamp>_Client.log") and starts the
    file again: the archives made since the run began hold its first lines, the oldest from the
    offset on."""
    folder, name = os.path.split(path)
    try:
        archives = sorted((os.stat(os.path.join(folder, f)).st_ctime, f) for f in os.listdir(folder)
                          if f.endswith("_" + name))
    except OSError:
        archives = []
    # A file's times come from the kernel's coarse clock, up to a tick behind the run's start.
    files = [os.path.join(folder, f) for made, f in archives if made >= RUN_STARTED - FILE_CLOCK_SLACK_S] + [path]
    text, offset = [], LOG_OFFSET
    for part in files:
        try:
            with open(part, "rb") as f:
                if offset > os.fstat(f.fileno()).st_size:
                    offset = 0  # the archive that began this run was pruned
                f.seek(offset)
                text.append(f.read().decode("utf-8", "replace"))
        except OSError:
            pass
        offset = 0
    return "".join(text)


def wait_log(path, pattern, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = pattern.search(log_text(path))
        if found:
            return found
        time.sleep(0.02)  # the benchmark reads the steps' times: a coarse poll would add to them
    return None


async def fill_and_sign_in(args, url):
    try:
        return await _fill_and_sign_in(args, url)
    except websockets.ConnectionClosed:
        # The login window closes once it has signed in, and may be gone before this script has
        # closed its end of the page's socket: what counts is whether the client signed in.
        if wait_log(args.log, SIGNED_IN, 15):
            return None
        return "the login page closed before the client signed in"


async def _fill_and_sign_in(args, url):
    async with websockets.connect(url, max_size=None) as socket:
        page = Page(socket)
        if not await page.wait_for("typeof vm !== 'undefined' && vm !== null && "
                                   "document.querySelector('#account') !== null"):
            return "the login page did not show its account form"
        # The page's pixel ratio is the client's scale; its screen is measured in the client's units.
        width, height, scale = await page.eval("[screen.width, screen.height, window.devicePixelRatio]")
        print("run: screen %dx%d at scale %s" % (round(width * scale), round(height * scale), round(scale, 4)),
              flush=True)
        remembered = await page.eval("(vm.user && vm.user.account) || ''")
        if remembered:
            # A kept profile: the client signs in again by itself (a relogin).
            say(args, "login page ready", ", account %s remembered" % remembered)
            if wait_log(args.log, SIGNED_IN, 15):
                return None
        try:
            await page.type("#account", args.account)
            await page.type("#password", args.password)
        except websockets.ConnectionClosed:
            # A kept profile whose account list reached the page after the check above: the client
            # signed in by itself and closed the login window while the form was being filled.
            say(args, "login page ready", ", account %s remembered" % args.account)
            return None
        say(args, "login page ready", ", account %s filled in" % args.account)
        if args.screenshots:
            await asyncio.sleep(0.5)  # the page draws the typed texts on its next frames
            save(args, "login_page")
        if args.no_sign_in:
            return None
        # Remembered and signed in automatically next time: what --keep shows.
        await page.eval("(function(){vm.setRemember(true);vm.setAutoLogin(true);return 1;})()")
        await page.click("#loginBtn")
        deadline = time.time() + 60
        while time.time() < deadline and not SIGNED_IN.search(log_text(args.log)):
            try:
                asked = await page.eval("document.querySelector('#serverPanel') !== null")
            except websockets.ConnectionClosed:
                break  # the login window closed: signed in
            if asked:
                await page.choose("#serverType", "custom")
                await page.wait_for("document.querySelector('#innerHost') !== null", 10)
                await page.type("#innerHost", "127.0.0.1")
                await page.type("#port", str(args.https_port))
                await page.click("#serverOk")
            await asyncio.sleep(0.2)
    return None


def save(args, name):
    os.makedirs(args.screenshots, exist_ok=True)
    path = os.path.join(args.screenshots, name + ".png")
    if grab_screen(path):
        print("run: screenshot %s" % path, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cdp-port", type=int, required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--account", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--https-port", type=int, required=True)
    parser.add_argument("--pid", type=int, required=True, help="the client's process")
    parser.add_argument("--started", type=float, default=time.time())
    parser.add_argument("--screenshots")
    parser.add_argument("--no-sign-in", action="store_true")
    parser.add_argument("--log-offset", type=int, default=0, help="where this run's lines begin in the log")
    args = parser.parse_args()
    global LOG_OFFSET, RUN_STARTED
    LOG_OFFSET, RUN_STARTED = args.log_offset, args.started

    url = cdp_page.find_page(args.cdp_port, "login")
    if url is None:
        print("run: the client showed no login page", flush=True)
        return 1
    failure = asyncio.run(fill_and_sign_in(args, url))
    if failure:
        print("run: %s" % failure, flush=True)
        return 1
    if args.no_sign_in:
        return 0
    if not wait_log(args.log, SIGNED_IN, 60):
        print("run: the client did not sign in (see %s)" % args.log, flush=True)
        return 1
    say(args, "signed in")
    # The main window and its recent list: checked once the program has them.
    deadline = time.time() + 15
    window = None
    while time.time() < deadline and window is None:
        window = main_window(args.pid)
        time.sleep(0.02)  # the benchmark reads this step's time
    if window is None:
        print("run: main window: skipped, the program has no main window yet (signed in, tray only)", flush=True)
    else:
        say(args, "main window", " (window %s)" % window)
        if "CRecentSessController" not in (re.search(r"controllers made: ([^\n]*)", log_text(args.log)) or [""])[0]:
            print("run: recent sessions: skipped, the program has no recent-session list yet", flush=True)
        elif wait_log(args.log, RECENT, 45):
            say(args, "recent sessions", " in the session model")
        else:
            print("run: the session model received no recent sessions", flush=True)
    time.sleep(1)
    if args.screenshots:
        save(args, "signed_in")
    errors = [line for line in log_text(args.log).splitlines() if ERROR_LINE.search(line)]
    unexpected = [line for i, line in enumerate(errors) if not FIRST_START.search(line) and NOT_CHANGED not in line
                  and not (FOLLOW_UP in line and i > 0 and FIRST_START.search(errors[i - 1]))]
    for line in unexpected:
        print("run: error: %s" % line, flush=True)
    print("run: error lines in the client's log: %d (and %d of a first start's missing files)"
          % (len(unexpected), len(errors) - len(unexpected)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
