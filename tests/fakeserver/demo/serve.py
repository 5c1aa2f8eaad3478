#!/usr/bin/env python3
"""The demo enterprise: the fake server's two scripts on one generated fixture, ready for a client.

    serve.py --dir <folder> [--keep] [--seed N] [--sessions N] [--https-port P] [--packet-port P] [--qr-port P]

Writes the fixture (generate.py) and the CA bundle of both servers into <folder>, starts
packet_server.py and https_server.py --fixture on 127.0.0.1, points discovery at the packet
server (its QR-code channel too), lets the demo accounts sign in, and prints one JSON line when
ready (also written to <folder>/ready.json for the demo's controls, such as scan_qr.py, which tell
a live demo's from one a kill left behind by its "pid"):
{"ready": true, "https": P, "packet": Q, "qr": R, "packet_control": C, "ca_bundle": "<folder>/ca-bundle.crt",
 "account", "password", "second_account", "second_password", "buin", "gid", "fixture_sha256", "pid"}.
Then it plays the enterprise's life: colleagues' presence changes every few seconds, and one
colleague answers the demo account's messages within a second and reads them. SIGTERM or SIGINT
stops both servers and removes what it wrote. With --keep the enterprise outlives it: its state
(enterprise/: the state, the uploads, the journal of ids), its certificates (certs/) and the accounts'
passwords stay in <folder>, and the next start with --keep goes on from them. Message ids never
repeat across starts, kept or not (enterprise.py).
"""
import argparse
import ctypes
import datetime
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request
import ssl
import socket

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import generate  # noqa: E402

SERVER_DIR = os.path.dirname(HERE)
sys.path.insert(0, SERVER_DIR)
import certs  # noqa: E402

COLLEAGUE_TOKEN = "demo-answering-colleague"  # the answering colleague's http token
SECOND_TOKEN = "demo-second-account"  # the second account's http token
# A kept demo's certificates: a client left running trusts them across restarts, for years.
KEPT_CERT_DAYS = 825
# No colour emoji: a machine without an emoji font (Xvfb, a bare desktop) shows them as empty boxes.
ANSWERS = ["Got it, thanks!", "On it, give me a minute.", "好的，马上处理。", "Sounds good!", "收到 [OK]"]


def _die_with_parent():
    # The servers live in their own process group, so that a terminal's Ctrl-C reaches only this
    # script, which stops them once; should this script be killed, the kernel stops them.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Child:
    """A server script with its ready line."""

    def __init__(self, script, args):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(SERVER_DIR, script)] + args,
                                        stdout=subprocess.PIPE, text=True,
                                        start_new_session=True, preexec_fn=_die_with_parent)
        line = self.process.stdout.readline()
        self.ready = json.loads(line) if line.strip() else {}
        if not self.ready.get("ready"):
            raise RuntimeError("%s did not start" % script)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def wait_port_free(port, timeout=20):
    """A server of the last run, killed, may hold the port a moment longer."""
    deadline = time.time() + timeout
    while port and time.time() < deadline:
        with socket.socket() as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                s.bind(("127.0.0.1", port))
                return
            except OSError:
                time.sleep(0.2)


class Demo:
    def __init__(self, folder, seed, https_port, sessions=0, packet_port=0, keep=False, qr_port=0):
        self.folder = folder
        self.keep = keep
        self.https_port = https_port
        self.packet_port = packet_port
        self.qr_port = qr_port
        self.fixture_path = os.path.join(folder, "demo-enterprise.json")
        # Dated by today: the conversations end yesterday and the polls close in the coming days.
        self.fixture = generate.generate(seed, sessions, datetime.datetime.now(datetime.timezone.utc).date())
        with open(self.fixture_path, "w", encoding="utf-8") as f:
            f.write(generate.dumps(self.fixture))
        # One CA for both servers; a kept demo's stays, so that a client left running reconnects.
        self.certs = os.path.join(folder, "certs") if keep else tempfile.mkdtemp(prefix="velmo-demo-certs-")
        self.cert_paths = certs.make_certs(self.certs, KEPT_CERT_DAYS if keep else 2)
        self.users_path = os.path.join(folder, "login-users.json")
        self.children = []

    def start(self):
        certs_args = ["--certs", self.certs] + ([] if self.keep else ["--remove-certs"])
        wait_port_free(self.packet_port)
        wait_port_free(self.qr_port)
        self.packets = Child("packet_server.py", certs_args + ["--port", str(self.packet_port),
                                                               "--qr-port", str(self.qr_port)])
        self.children.append(self.packets)
        wait_port_free(self.https_port)
        state = ["--state", os.path.join(self.folder, "enterprise", "state.json")] if self.keep else []
        # Discovery names the packet server from the first request: a client left running asks it
        # as soon as the port opens, and would keep the https port it is told by default.
        ports = self.packets.ready["ports"]
        discovery = {"servers": {"zrmfront": [{"host": "127.0.0.1", "port": ports["packet"], "proto": "https"}],
                                 # The login page's QR code: its WebSocket channel is the packet server's.
                                 "zrqrcode": [{"host": "127.0.0.1", "port": ports["qr"], "proto": "https"}]}}
        self.https = Child("https_server.py", certs_args + ["--fixture", self.fixture_path, "--port",
                                                            str(self.https_port), "--clock-ids",
                                                            "--config", json.dumps(discovery)] + state)
        self.children.append(self.https)
        self.bundle = os.path.join(self.folder, "ca-bundle.crt")
        shutil.copyfile(self.cert_paths["ca"], self.bundle)
        self.tls = ssl.create_default_context(cafile=self.bundle)
        demo = self.fixture["demo"]
        second = demo["second"]
        self.packet_call({"op": "login_config", "users": [self.login_user(demo["gid"], demo["account"], demo["password"]),
                                                          self.login_user(second["gid"], second["account"],
                                                                          second["password"], SECOND_TOKEN)]})
        # A kept demo keeps the passwords changed in its last runs.
        if self.keep and os.path.exists(self.users_path):
            with open(self.users_path) as f:
                self.packet_call({"op": "login_config", "users": json.load(f)})
        # A kept profile signs in again with the relogin key of its last run.
        self.keys_path = os.path.join(self.folder, "relogin-keys.json")
        if os.path.exists(self.keys_path):
            with open(self.keys_path) as f:
                self.packet_call({"op": "login_config", "relogin_keys": json.load(f)})
        self.packet_call({"op": "presence_config", "answer": True})
        # The colleague who answers is online all day.
        self.packet_call({"op": "presence", "states": [{"gid": demo["answering_gid"], "state": 1}]})
        self.control("/control/config", {
            "packet_control": ports["control"],
            "signed_in_gid": demo["gid"],
            "tokens": {COLLEAGUE_TOKEN: demo["answering_gid"], SECOND_TOKEN: second["gid"]}})
        # What the colleague has read of the chat before the demo is ready: the messages of an
        # earlier start are not answered again.
        self.seen = max([m["msgId"] for m in self.answering_chat(0)] or [0])

    def login_user(self, gid, account, password, http_token=None):
        me = next(u for u in self.fixture["users"] if u["gid"] == gid)
        user = {"account": account, "password": password, "gid": str(gid), "buin": self.fixture["demo"]["buin"],
                "mobile": me["mobile"], "email": me["email"], "phone": me.get("phone", ""), "chs_name": me["chsName"],
                "eng_name": me["engName"], "gender": me["gender"], "org_id": me["orgId"]}
        if http_token:
            user["http_token"] = http_token
        return user

    def ready_line(self):
        demo = self.fixture["demo"]
        return {"ready": True, "https": self.https.ready["ports"]["https"],
                "packet": self.packets.ready["ports"]["packet"], "qr": self.packets.ready["ports"]["qr"],
                "packet_control": self.packets.ready["ports"]["control"],
                "ca_bundle": self.bundle, "account": demo["account"], "password": demo["password"],
                "second_account": demo["second"]["account"], "second_password": demo["second"]["password"],
                "buin": demo["buin"], "gid": demo["gid"], "fixture_sha256": generate.fixture_hash(self.fixture),
                "pid": os.getpid()}

    def control(self, path, body=None):
        url = "https://127.0.0.1:%d%s" % (self.https.ready["ports"]["https"], path)
        data = json.dumps(body).encode() if body is not None else b""
        with urllib.request.urlopen(urllib.request.Request(url, data=data, method="POST"), context=self.tls,
                                    timeout=10) as reply:
            return json.load(reply)

    def packet_call(self, command):
        with socket.create_connection(("127.0.0.1", self.packets.ready["ports"]["control"]), timeout=10) as s:
            s.sendall((json.dumps(command) + "\n").encode())
            reply = s.makefile().readline()
        return json.loads(reply or "{}")

    def live(self):
        """Presence changes and the answering colleague, until stopped."""
        demo = self.fixture["demo"]
        step, last_presence, saved_keys, saved_users = 0, 0.0, None, None
        while True:
            time.sleep(0.3)  # a plain sleep: the stop signal's SystemExit may land in it
            try:
                if time.time() - last_presence > 4:
                    states = [s for s in demo["presence"][step % len(demo["presence"])]
                              if s["gid"] != demo["answering_gid"]]
                    self.packet_call({"op": "presence", "states": states})
                    if demo.get("rca_presence"):
                        self.packet_call({"op": "presence", "rca": True,
                                          "states": demo["rca_presence"][step % len(demo["rca_presence"])]})
                    step, last_presence = step + 1, time.time()
                info = self.packet_call({"op": "login_info"})
                keys, users = info.get("relogin_keys"), info.get("users")
                if keys and keys != saved_keys:
                    write_json(self.keys_path, keys)
                    saved_keys = keys
                if self.keep and users and users != saved_users:
                    write_json(self.users_path, users)
                    saved_users = users
                # The chat's new messages, read as the colleague: a count of the server's recorded
                # requests would lose sends once the record drops its oldest.
                for message in self.answering_chat(self.seen):
                    self.seen = max(self.seen, message["msgId"])
                    # The demo account's messages only: the second account may write to the same chat.
                    if message["sender"] == demo["gid"]:
                        time.sleep(0.5)
                        self.seen = max(self.seen, self.answer(demo))
            except (OSError, ValueError, KeyError):
                pass  # a server busy or stopping: the next round tries again

    def answering_chat(self, after):
        """The messages of the answering colleague's chat above the id after, as the colleague reads them."""
        demo = self.fixture["demo"]
        return self.control("/control/enterprise/act", {"as": demo["answering_gid"], "op": "history",
                                                        "sessionId": demo["answering_session"], "after": after})["messages"]

    def answer(self, demo):
        """The colleague reads the demo account's message and answers it."""
        written = self.control("/control/enterprise/messages", {
            "sessionId": demo["answering_session"], "sender": demo["answering_gid"],
            "texts": [ANSWERS[int(time.time()) % len(ANSWERS)]]})
        answer = int(written["msgIds"][0])
        self.control("/v3/api/zrmsg/client.message.set.has.read", {
            "req": {"sessionId": demo["answering_session"], "msgId": answer - 1, "time": int(time.time() * 1000)},
            "header": {"token": COLLEAGUE_TOKEN}})
        return answer

    def stop(self):
        for child in reversed(self.children):
            child.stop()
        if not self.keep:
            shutil.rmtree(self.certs, ignore_errors=True)


def write_json(path, value):
    """A new file renamed over the old: a kill leaves the last whole one."""
    with open(path + ".tmp", "w") as f:
        json.dump(value, f)
    os.replace(path + ".tmp", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dir", required=True, help="where the fixture and the CA bundle are written")
    parser.add_argument("--seed", type=int, default=generate.DEFAULT_SEED)
    # scripts/run passes its environment on: the benchmark asks for a long session list this way.
    parser.add_argument("--sessions", type=int, default=int(os.environ.get("VELMO_DEMO_SESSIONS") or 0),
                        help="at least this many sessions (small groups added; VELMO_DEMO_SESSIONS)")
    parser.add_argument("--packet-port", type=int, default=0,
                        help="the packet port: a kept profile's client remembers the one it signed in to")
    parser.add_argument("--https-port", type=int, default=0,
                        help="the discovery and REST port: a kept profile names it in its server setting")
    parser.add_argument("--qr-port", type=int, default=0,
                        help="the QR-code channel's port: the same after a restart, as the other two")
    parser.add_argument("--keep", action="store_true",
                        help="go on from the enterprise kept in the folder, and keep it there")
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    # A demo killed before left its line behind: the controls wait for this start's.
    try:
        os.unlink(os.path.join(args.dir, "ready.json"))
    except FileNotFoundError:
        pass
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda n, _f: sys.exit(128 + n))
    demo = Demo(args.dir, args.seed, args.https_port, args.sessions, args.packet_port, args.keep, args.qr_port)
    try:
        demo.start()
        ready = demo.ready_line()
        write_json(os.path.join(args.dir, "ready.json"), ready)
        print(json.dumps(ready), flush=True)
        demo.live()
    finally:
        demo.stop()
        for name in ("demo-enterprise.json", "ca-bundle.crt", "ready.json"):
            try:
                os.unlink(os.path.join(args.dir, name))
            except OSError:
                pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
