#!/usr/bin/env python3
"""The phone of a demo account: scans the QR code the login page shows and confirms the sign-in.

    scan_qr.py --dir <serve.py's folder> [--account demo|demo2] [--reject] [--timeout S]

Waits until the demo (serve.py --dir <folder>) runs and the login page of a client of it shows a QR
code, scans it as the account (the page shows who scanned) and, a second later, confirms it (or
refuses it with --reject: the page fetches a new code). Once confirmed, the client signs in as that
account. With scripts/run the folder is <profile>/server (build/demo-profile/server by default).
"""
import argparse
import json
import os
import socket
import sys
import time


def packet_call(port, command):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall((json.dumps(command) + "\n").encode())
        reply = json.loads(s.makefile().readline() or "{}")
    if not reply.get("ok"):
        raise RuntimeError("the demo refused %s: %s" % (command["op"], reply.get("error")))
    return reply


def shown_code(port):
    """The uuid of the code on show: the last one a client announced on an open QR channel."""
    ready = packet_call(port, {"op": "login_info"}).get("qr_ready") or []
    open_channels = packet_call(port, {"op": "stats"})["stats"]["qr"]["open"]
    return ready[-1] if ready and open_channels else None


def live_demo(folder):
    """The ready line of the demo that runs in folder, or None: a line that a killed demo left
    behind names a process that is gone, or another program now."""
    try:
        with open(os.path.join(folder, "ready.json")) as f:
            ready = json.load(f)
        with open("/proc/%d/cmdline" % int(ready["pid"]), "rb") as f:
            running = f.read().split(b"\0")
    except (OSError, ValueError, KeyError, TypeError):
        return None
    return ready if any(arg.endswith(b"serve.py") for arg in running) else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dir", required=True, help="the demo's folder (serve.py --dir)")
    parser.add_argument("--account", default="demo", help="the account that scans (default demo)")
    parser.add_argument("--reject", action="store_true", help="refuse the sign-in on the phone")
    parser.add_argument("--timeout", type=float, default=120, help="seconds to wait for the demo and a code on show")
    args = parser.parse_args()
    deadline = time.time() + args.timeout
    ready = live_demo(args.dir)
    if ready is None:
        print("scan_qr.py: waiting for the demo in %s (serve.py writes ready.json there)" % args.dir, flush=True)
    while ready is None:
        if time.time() > deadline:
            sys.exit("scan_qr.py: no demo runs in %s after %g s" % (args.dir, args.timeout))
        time.sleep(0.5)
        ready = live_demo(args.dir)
    try:
        with open(os.path.join(args.dir, "demo-enterprise.json"), encoding="utf-8") as f:
            fixture = json.load(f)
    except OSError:
        sys.exit("scan_qr.py: the demo in %s has no demo-enterprise.json" % args.dir)
    user = next((u for u in fixture["users"] if u["account"] == args.account and not u.get("entId")), None)
    if user is None:
        sys.exit("scan_qr.py: the demo has no account %r" % args.account)
    port, buin = ready["packet_control"], ready["buin"]
    uuid = shown_code(port)
    if uuid is None:
        print("scan_qr.py: waiting for the login page's QR code", flush=True)
    while uuid is None:
        if time.time() > deadline:
            sys.exit("scan_qr.py: no QR code on show after %g s" % args.timeout)
        time.sleep(0.5)
        uuid = shown_code(port)
    packet_call(port, {"op": "qr_scan", "uuid": uuid, "gid": str(user["gid"]), "buin": buin, "name": user["chsName"],
                       "gender": user["gender"]})
    print("scan_qr.py: scanned code %s as %s" % (uuid, args.account), flush=True)
    time.sleep(1)  # the page shows who scanned before the answer comes
    packet_call(port, {"op": "qr_confirm", "uuid": uuid, "account": args.account, "buin": buin,
                       "action": 2 if args.reject else 1})
    print("scan_qr.py: %s the sign-in" % ("refused" if args.reject else "confirmed"), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
