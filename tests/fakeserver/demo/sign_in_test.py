#!/usr/bin/env python3
"""Signing in to serve.py over loopback as the client does: both demo accounts by password on the
packet channel (the second one then acts as itself on the HTTPS side), by QR code (the code
fetched, its channel found through discovery, scanned and confirmed by scan_qr.py, and the QR-code
login accepted as the account that scanned; scan_qr.py started while only a killed demo's ready line
is there waits for the next demo), and by a relogin key of an earlier start, which no later sign-in
is handed again."""
import asyncio
import base64
import json
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER_DIR = os.path.dirname(HERE)
sys.path.insert(0, SERVER_DIR)
import login_scenarios  # noqa: E402
import packet_server  # noqa: E402

import websockets  # noqa: E402

RELOGIN_REQ, LOGIN_REQ, LOGIN_RSP = 0x10001, 0x10002, 0x10003
QR_READY_REQ, QR_READY_RSP, QR_SCAN_REQ, QR_CONFIRM_REQ = 0x10010, 0x10011, 0x10040, 0x10042


def children(pid):
    with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
        return [int(c) for c in f.read().split()]


def aes_password(password, packet_id):
    """The aes_pwd form: AES-CBC (IV in front, PKCS#7) under MD5hex(the login word + packet id)."""
    key = login_scenarios.md5_hex((login_scenarios.DEFAULTS["password_word"] + packet_id).encode()).encode()
    padder = padding.PKCS7(128).padder()
    iv = os.urandom(16)
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    data = padder.update(password.encode()) + padder.finalize()
    return base64.b64encode(iv + encryptor.update(data) + encryptor.finalize()).decode()


class SignInTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="velmo-demo-sign-in-")
        cls.modules = tempfile.mkdtemp(prefix="velmo-demo-pb-")
        cls.protocol = packet_server.Protocol(os.path.join(SERVER_DIR, "..", "..", "zrapi", "proto"), cls.modules)
        cls.serve()
        with open(os.path.join(cls.folder, "demo-enterprise.json"), encoding="utf-8") as f:
            cls.fixture = json.load(f)

    @classmethod
    def serve(cls):
        cls.process = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "serve.py"), "--dir", cls.folder],
                                       stdout=subprocess.PIPE, text=True)
        cls.ready = json.loads(cls.process.stdout.readline() or "{}")
        assert cls.ready.get("ready"), "serve.py did not start"
        cls.tls = ssl.create_default_context(cafile=cls.ready["ca_bundle"])

    @classmethod
    def stop(cls):
        cls.process.send_signal(signal.SIGTERM)
        cls.process.wait(30)
        cls.process.stdout.close()

    @classmethod
    def tearDownClass(cls):
        cls.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)
        shutil.rmtree(cls.modules, ignore_errors=True)

    def https(self, path, body=None):
        request = urllib.request.Request("https://127.0.0.1:%d%s" % (self.ready["https"], path),
                                         data=json.dumps(body).encode() if body is not None else None)
        with urllib.request.urlopen(request, context=self.tls, timeout=10) as reply:
            return json.load(reply)

    def login(self, payload, packet_id="{login-1}", cmd=LOGIN_REQ):
        """One UserLoginReq (or UserReLoginReq) on a new packet connection; the UserLoginRsp's fields."""
        packet = self.protocol.build({"cmd": cmd, "packet_id": packet_id, "payload": payload})
        with socket.create_connection(("127.0.0.1", self.ready["packet"]), timeout=10) as raw:
            with self.tls.wrap_socket(raw, server_hostname="127.0.0.1") as s:
                s.sendall(packet_server.frame(packet))
                reader = s.makefile("rb")
                header = reader.read(packet_server.HEADER.size)
                body = reader.read(packet_server.HEADER.unpack(header)[1])
        view = self.protocol.describe(packet_server.unframe(header + body)[2])
        self.assertEqual((LOGIN_RSP, packet_id), (view["cmd"], view["packet_id"]))
        return view.get("payload", {})

    @staticmethod
    def read(path):
        try:
            with open(path) as f:
                return f.read()
        except OSError:
            return ""

    def user(self, account):
        return next(u for u in self.fixture["users"] if u["account"] == account)

    def test_both_accounts_sign_in_with_their_passwords_and_the_second_acts_as_itself(self):
        ready = self.ready
        cases = [(ready["account"], ready["password"], 0), (ready["second_account"], ready["second_password"], 0),
                 (ready["second_account"], ready["password"], login_scenarios.PASSWORD_ERROR),
                 ("nobody", "x", login_scenarios.USER_NOT_EXISTS)]
        tokens = {}
        for account, password, result in cases:
            with self.subTest(account=account, password=password):
                answer = self.login({"buin": ready["buin"], "account": account, "login_type": 0,
                                     "aes_pwd": aes_password(password, "{login-1}")})
                self.assertEqual(result, answer.get("result", 0))
                if result == 0:
                    self.assertEqual(self.user(account)["gid"], int(answer["gid"]))
                    tokens[account] = answer["httpToken"]
        self.assertNotEqual(tokens[ready["account"]], tokens[ready["second_account"]])
        # The second account's token: a message it sends is its own, and its other paths answer.
        second = self.user(ready["second_account"])
        sid = "%d-%d" % tuple(sorted((ready["gid"], second["gid"])))
        content = base64.b64encode(json.dumps({"msgType": 0, "text": [{"txt": "from demo2"}]}).encode()).decode()
        header = {"token": tokens[ready["second_account"]]}
        sent = self.https("/v3/api/zrmsg/client.message.send", {"req": {"sessionId": sid, "content": content},
                                                                "header": header})
        history = self.https("/control/enterprise/act", {"as": ready["gid"], "op": "history", "sessionId": sid})
        mine = next(m for m in history["messages"] if m["msgId"] == sent["result"]["msgId"])
        self.assertEqual(second["gid"], mine["sender"])
        self.assertEqual(0, self.https("/v3/api/zrinfo/get.avatar.switch", {"header": header})["status"]["code"])

    def scan_qr(self, account, timeout=20):
        return subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "scan_qr.py"), "--dir", self.folder,
                                 "--account", account, "--timeout", str(timeout)], stdout=subprocess.PIPE, text=True)

    def qr_sign_in(self, scanner, control=None):
        """The login page's part: a code fetched and announced on its channel, found through discovery;
        scan_qr.py (started once the code is on show, unless control runs already) scans and confirms
        it, and the QR-code login is accepted as the scanner."""
        code = self.https("/v3/api/zrinfo/qrcode.get", {"header": {"requestId": "q1", "timestamp": 1},
                                                        "clientType": 2})
        uuid = base64.b64decode(code["img"]["uuid"]).decode()
        node = self.https("/v3/api/zrdns/server.list?buin=%d&server=zrqrcode" % self.ready["buin"])["nodes"][0]
        self.assertEqual(self.ready["qr"], node["port"])

        async def page_side():
            async with websockets.connect("wss://%s:%d%s" % (node["host"], node["port"], packet_server.QR_PATH),
                                          ssl=self.tls) as page:
                await page.send(packet_server.frame(self.protocol.build(
                    {"cmd": QR_READY_REQ, "packet_id": "{ready}", "payload": {"uuid": uuid}})))
                seen = []
                while len(seen) < 3:
                    seen.append(self.protocol.describe(packet_server.unframe(await asyncio.wait_for(page.recv(), 30))[2]))
                return seen
        control = control or self.scan_qr(scanner["account"])
        try:
            ready, scan, confirm = asyncio.run(page_side())
        finally:
            said = control.communicate(timeout=30)[0]
        self.assertEqual(0, control.returncode, said)
        self.assertEqual([QR_READY_RSP, QR_SCAN_REQ, QR_CONFIRM_REQ], [ready["cmd"], scan["cmd"], confirm["cmd"]])
        self.assertEqual((str(scanner["gid"]), scanner["chsName"], uuid),
                         (scan["payload"]["gid"], scan["payload"]["name"], scan["payload"]["uuid"]))
        self.assertEqual((1, scanner["account"]), (confirm["payload"]["action"], confirm["payload"]["account"]))
        answer = self.login({"uuid": uuid, "qrcode_login_key": confirm["payload"]["login_key"]})
        self.assertEqual(0, answer.get("result", 0))
        self.assertEqual(scanner["gid"], int(answer["gid"]))

    def test_a_qr_code_scanned_and_confirmed_by_the_control_signs_the_scanner_in(self):
        self.qr_sign_in(self.user(self.ready["second_account"]))

    def test_scan_qr_waits_past_a_killed_demos_line_for_the_next_demo(self):
        """A killed demo leaves its ready.json behind; the phone started then does not take it (its
        control port is gone) but waits, and scans the code of the demo started next."""
        for pid in children(self.process.pid) + [self.process.pid]:
            os.kill(pid, signal.SIGKILL)
        self.process.wait(30)
        self.process.stdout.close()
        self.assertTrue(os.path.exists(os.path.join(self.folder, "ready.json")), "the kill left no line to mistake")
        control = self.scan_qr(self.ready["account"], timeout=60)
        time.sleep(2)
        self.assertIsNone(control.poll(), "scan_qr.py took the killed demo's line")
        type(self).serve()
        self.qr_sign_in(self.user(self.ready["account"]), control)

    def test_a_relogin_key_of_an_earlier_start_signs_its_own_account_in(self):
        """Keys come back from relogin-keys.json; a sign-in after the restart gets a key of its own."""
        ready = self.ready
        first = self.login({"buin": ready["buin"], "account": ready["account"], "login_type": 0,
                            "aes_pwd": aes_password(ready["password"], "{login-1}")})["reloginKey"]
        keys = os.path.join(self.folder, "relogin-keys.json")
        deadline = time.time() + 10
        while time.time() < deadline and first not in self.read(keys):
            time.sleep(0.2)
        type(self).stop()
        type(self).serve()
        second = self.login({"buin": ready["buin"], "account": ready["second_account"], "login_type": 0,
                             "aes_pwd": aes_password(ready["second_password"], "{login-1}")})["reloginKey"]
        self.assertNotEqual(first, second)
        again = self.login({"relogin_key": first}, cmd=RELOGIN_REQ)
        self.assertEqual((0, ready["gid"]), (again.get("result", 0), int(again["gid"])))


if __name__ == "__main__":
    unittest.main()
