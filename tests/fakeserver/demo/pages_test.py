#!/usr/bin/env python3
"""The demo's own pages and what they do, over loopback on serve.py: each in the language the client
asks in (every form of it), else in the language the user signed in with; the configuration the
client reads in that language too; the password page changing the password the next sign-in
checks; the poll page showing, counting and starting polls; the groups' announcements."""
import base64
import hashlib
import json
import os
import re
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request
import uuid

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.dirname(HERE)
sys.path.insert(0, SERVER)
import page_look  # noqa: E402
import packet_server  # noqa: E402  (its protocol and framing, to sign in as the client does)

TOKEN = {"token": "test-http-token"}
INFO = "/v3/api/zrinfo/"
USER_LOGIN_REQ, USER_LOGIN_RSP = 0x10002, 0x10003


def md5(data, padded=False):
    if padded and len(data) < 16:
        data += b"\0" * (16 - len(data))
    return hashlib.md5(data).hexdigest()


class DemoPagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="velmo-demo-pages-")
        cls.process = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "serve.py"), "--dir", cls.folder],
                                       stdout=subprocess.PIPE, text=True)
        cls.ready = json.loads(cls.process.stdout.readline() or "{}")
        assert cls.ready.get("ready"), "serve.py did not start"
        cls.tls = ssl.create_default_context(cafile=cls.ready["ca_bundle"])
        with open(os.path.join(cls.folder, "demo-enterprise.json"), encoding="utf-8") as f:
            cls.fixture = json.load(f)
        cls.protos = tempfile.mkdtemp(prefix="velmo-demo-pb-")
        cls.protocol = packet_server.Protocol(os.path.join(SERVER, "..", "..", "zrapi", "proto"), cls.protos)
        cls.connections = []

    @classmethod
    def tearDownClass(cls):
        for conn in cls.connections:
            conn.close()
        cls.process.send_signal(signal.SIGINT)
        cls.process.wait(20)
        cls.process.stdout.close()
        for folder in (cls.folder, cls.protos):
            subprocess.run(["rm", "-rf", folder], check=False)

    # --- the demo over its wires

    def url(self, path):
        return "https://127.0.0.1:%d%s" % (self.ready["https"], path)

    def get(self, path):
        with urllib.request.urlopen(self.url(path), context=self.tls, timeout=20) as reply:
            return reply.read().decode("utf-8")

    def post(self, path, body):
        request = urllib.request.Request(self.url(path), data=json.dumps(body).encode(), method="POST")
        with urllib.request.urlopen(request, context=self.tls, timeout=20) as reply:
            return json.load(reply)

    def rest(self, path, body):
        return self.post(path, dict(body, header=TOKEN))

    def packet_call(self, command):
        with socket.create_connection(("127.0.0.1", self.ready["packet_control"]), timeout=10) as s:
            s.sendall((json.dumps(command) + "\n").encode())
            return json.loads(s.makefile().readline() or "{}")

    def sign_in(self, lcid, password=None):
        """A sign-in of the demo account on the packet channel, as the client makes it, naming its
        language; with a password its aes_pwd form, else a scripted acceptance. The login result."""
        if password is None:
            self.packet_call({"op": "login_config", "login_results": [0]})
        packet_id = "{%s}" % uuid.uuid4()
        request = {"login_type": 0, "buin": self.ready["buin"], "account": "demo", "state": 1,
                   "client_info": {"lcid": lcid, "client_ver": "1.0", "device_type_desc": "qt"}}
        if password is not None:
            key = md5(("velmoqt-login" + packet_id).encode()).encode()
            iv = os.urandom(16)
            padder = padding.PKCS7(128).padder()
            data = padder.update(password.encode()) + padder.finalize()
            encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
            request["aes_pwd"] = base64.b64encode(iv + encryptor.update(data) + encryptor.finalize()).decode()
        raw = socket.create_connection(("127.0.0.1", self.ready["packet"]), timeout=20)
        conn = self.tls.wrap_socket(raw, server_hostname="127.0.0.1")
        self.connections.append(conn)
        conn.sendall(packet_server.frame(self.protocol.build({"cmd": USER_LOGIN_REQ, "packet_id": packet_id,
                                                              "payload": request})))
        while True:
            header = self._read(conn, packet_server.HEADER.size)
            _, length, flag = packet_server.HEADER.unpack(header)
            view = self.protocol.describe(packet_server.unframe(header + self._read(conn, length))[2])
            if view["cmd"] == USER_LOGIN_RSP:
                return view.get("payload", {}).get("result", 0)

    @staticmethod
    def _read(conn, size):
        data = b""
        while len(data) < size:
            chunk = conn.recv(size - len(data))
            if not chunk:
                raise ConnectionError("the packet server closed the connection")
            data += chunk
        return data

    @staticmethod
    def title(page):
        return re.search(r"<title>(.*?)</title>", page).group(1)

    # --- languages

    def test_every_form_of_a_language_names_one_of_three(self):
        cases = {"zh-cn": "zh-hans", "zh_CN": "zh-hans", "zh-Hans": "zh-hans", "zh": "zh-hans", "zh-sg": "zh-hans",
                 "zh-hk": "zh-hant", "zh_HK": "zh-hant", "zh-TW": "zh-hant", "zh-Hant": "zh-hant",
                 "zh-hant-tw": "zh-hant", "en-us": "en", "en": "en", "en_GB": "en", "ja": "en", "": None, None: None}
        for code, lang in cases.items():
            self.assertEqual(lang, page_look.language(code), code)

    def test_the_pages_answer_in_the_language_asked_and_look_like_the_client(self):
        cases = [("/panel/workbench?lang=zh-cn", "工作台主页"), ("/panel/workbench?lang=zh-hk", "工作臺主頁"),
                 ("/panel/workbench?lang=en-us", "Workspace"), ("/panel/workbench?lang=zh_TW", "工作臺主頁"),
                 ("/panel/todo?lang=zh-hans", "待办"), ("/panel/doc?lang=zh-hant", "文件"),
                 ("/apps/page?app=demo-reports&lang=zh-hk", "報表"), ("/apps/page?app=app-expenses&lang=en", "Expenses"),
                 ("/apps/changepwd?token=x&lang=zh-hk", "修改密碼"), ("/apps/changepwd?token=x&lang=en-us", "Change password"),
                 ("/apps/vote?token=x&sessId=g-demo-01&lang=zh-cn", "群投票"),
                 ("/apps/groupfiles?sessionId=g-demo-01&lang=zh-hk", "群檔案"),
                 ("/v3/api/zrview/appmgr/index.html?lang=en-us", "Apps")]
        for path, title in cases:
            page = self.get(path)
            self.assertEqual(title, self.title(page), path)
            self.assertIn('"Noto Sans CJK SC"', page, path)
            self.assertNotIn("serif;", page.replace("sans-serif", ""), path)
        # The page switches when the client calls setLanguage, with the same table.
        self.assertIn('TRADITIONAL = ["zh-hk", "zh-tw", "zh-mo", "zh-hant"]', self.get("/panel/doc?lang=en"))

    def test_configuration_and_pages_follow_the_language_signed_in_with(self):
        self.assertEqual(0, self.sign_in("zh-hk"))
        menu = self.rest(INFO + "get.common.cfg", {"key": "appMenu:vm-notices", "version": 0})
        names = re.findall(r'"name": "([^"]*)"', menu["value"])
        self.assertEqual(["最新通知", "更多", "往期通知", "首頁"], names)
        self.assertIn(self.url("/apps/page?app=vm-notices"), menu["value"])
        apps = json.loads(self.rest(INFO + "get.common.cfg", {"key": "entAppList:10001", "version": 0})["value"])
        self.assertIn("報表", [a["appName"] for a in apps])
        wiki = self.rest(INFO + "get.ent.common.cfg.single", {"key": "chatMsgMenuCfg", "version": 0})
        self.assertEqual(("分享到 Wiki", "menu-logo-wiki"), (json.loads(wiki["value"])[0]["menu_name"],
                                                   json.loads(wiki["value"])[0]["logo"]))
        self.assertEqual("工作臺主頁", self.title(self.get("/panel/workbench")))  # asked without a language
        short = "/v3/api/zrinfo/get.ent.shortname"
        self.assertEqual("維墨演示", self.rest(short, {"buin": 10001})["name"])
        # Signed in again in English: another version of each entry, read again, in English.
        self.assertEqual(0, self.sign_in("en-us"))
        held = self.rest(INFO + "get.common.cfg", {"key": "appMenu:vm-notices", "version": menu["version"]})
        self.assertEqual(0, held["status"]["code"])
        self.assertIn('"name": "Latest"', held["value"])
        # The login page titles the account with it after the client took its spaces out.
        self.assertEqual("Velmo-Demo", self.rest(short, {"buin": 10001})["name"])
        self.assertEqual(4, self.rest(INFO + "get.common.cfg", {"key": "appMenu:vm-notices",
                                                                 "version": held["version"]})["status"]["code"])
        # The menu icons are real pictures, not a dot.
        logo = self.rest("/v3/api/zrfile/download.common.logo", {"logo_id": "menu-logo-wiki", "logo_type": 0})
        picture = base64.b64decode(logo["logo_str"])
        self.assertEqual(b"\x89PNG", picture[:4])
        self.assertEqual((32, 32), (int.from_bytes(picture[16:20], "big"), int.from_bytes(picture[20:24], "big")))

    def test_the_password_page_changes_the_password_the_next_sign_in_checks(self):
        old, new = self.fixture["demo"]["password"], "Newcomer-2026"
        token = self.rest(INFO + "identify.gen", {})["secret"]
        me = json.loads(self.get("/apps/whoami?token=" + token))
        self.assertEqual(("demo", "演示用户"), (me["account"], me["name"]))
        change = {"token": token, "oldStdPwd": md5(b"wrong-pass"), "oldVezPwd": md5(b"wrong-pass", True),
                  "newStdPwd": md5(new.encode())}
        self.assertEqual(1043, self.post("/apps/changepwd", change)["code"])
        self.assertEqual(403, self.post("/apps/changepwd", dict(change, token="ident-never-handed-out"))["code"])
        self.assertEqual(5, self.post("/apps/changepwd", dict(change, newStdPwd="short"))["code"])
        self.assertEqual(0, self.sign_in("zh-cn", old))  # nothing changed yet
        change.update(oldStdPwd=md5(old.encode()), oldVezPwd=md5(old.encode(), True))
        self.assertEqual(0, self.post("/apps/changepwd", change)["code"])
        self.assertEqual(3, self.sign_in("zh-cn", old))
        self.assertEqual(0, self.sign_in("zh-cn", new))
        # The client's own path changes it the same way, and only the caller's own password.
        back = {"gid": self.ready["gid"], "oldStdPwd": md5(new.encode()), "oldVezPwd": md5(new.encode(), True),
                "newStdPwd": md5(old.encode())}
        self.assertEqual(5, self.rest("/v3/api/zrorg/authinfo.update", {"req": dict(back, gid=1)})["status"]["code"])
        self.assertEqual(0, self.rest("/v3/api/zrorg/authinfo.update", {"req": back})["status"]["code"])
        self.assertEqual(0, self.sign_in("zh-cn", old))
        with self.assertRaises(urllib.error.HTTPError) as refused:
            self.get("/apps/whoami?token=ident-never-handed-out")
        self.assertEqual(403, refused.exception.code)

    def test_the_poll_page_shows_counts_and_starts_polls(self):
        polls = [(sid, m) for sid, msgs in self.fixture["messages"].items() for m in msgs if m["kind"] == "vote"]
        self.assertEqual(2, len(polls))
        now = time.time()
        for _, m in polls:
            # Seconds, in the coming days.
            self.assertTrue(now < m["content"]["deadLine"] < now + 7 * 86400, m["content"])
        sid, m = next(p for p in polls if p[0] == "g-demo-01")
        vote_id = m["content"]["voteId"]
        page = self.get("/apps/vote?token=test-http-token&sessId=%s&lang=en-us&voteId=%d" % (sid, vote_id))
        shown = json.loads(re.search(r"polls = (\[.*?\]), names", page).group(1))
        self.assertEqual(vote_id, shown[0]["voteId"])
        before = sum(shown[0]["counts"])
        self.assertGreater(before, 0)  # the colleagues voted before
        voted = self.post("/apps/vote", {"token": "test-http-token", "sessId": sid, "voteId": vote_id, "option": 2})
        self.assertEqual((0, 2, before + 1), (voted["code"], voted["poll"]["mine"], sum(voted["poll"]["counts"])))
        again = self.post("/apps/vote", {"token": "test-http-token", "sessId": sid, "voteId": vote_id, "option": 1})
        self.assertEqual((1, before + 1), (again["poll"]["mine"], sum(again["poll"]["counts"])))
        # Another's token, another's session, the preload: no poll.
        self.assertEqual(403, self.post("/apps/vote", {"token": "nobody", "sessId": sid, "voteId": vote_id,
                                                       "option": 0})["code"])
        self.assertIn('state = "signIn"', self.get("/apps/vote?token=test-http-token&sessId=g-extra-x&lang=en"))
        self.assertIn("polls = []", self.get("/apps/vote?token=test-http-token&sessId=appPreload&lang=en"))
        # A new poll is a message of the chat, closing in the days asked for.
        made = self.post("/apps/vote/new", {"token": "test-http-token", "sessId": sid, "title": "Friday lunch?",
                                            "options": ["Yes", "No"], "days": 2})
        self.assertEqual(0, made["code"])
        self.assertEqual(5, self.post("/apps/vote/new", {"token": "test-http-token", "sessId": sid, "title": "x",
                                                         "options": ["only one"]})["code"])
        history = self.post("/control/enterprise/act", {"as": self.ready["gid"], "op": "history", "sessionId": sid})
        content = history["messages"][-1]["content"]
        self.assertEqual((22, made["voteId"], "Friday lunch?"), (content["msgType"], content["voteId"], content["title"]))
        self.assertAlmostEqual(time.time() + 2 * 86400, content["deadLine"], delta=120)

    def test_a_group_holds_an_announcement_to_confirm_and_another_confirmed(self):
        first = self.rest(INFO + "get.common.cfg", {"key": "announcement:g-demo-01", "version": 0})
        self.assertEqual(0, first["status"]["code"])
        text = json.loads(first["value"])
        self.assertTrue(text["isNeedCheck"] and text["title"] and text["content"])
        self.assertEqual(0, self.rest(INFO + "get.common.cfg", {"key": "announcement:g-demo-03",
                                                                 "version": 0})["status"]["code"])
        todo = self.rest(INFO + "session.announce.todo.list", {"gid": self.ready["gid"]})
        self.assertEqual(["g-demo-01"], todo["sessionIds"])
        modifiers = self.rest(INFO + "get.common.cfg", {"key": "announcementModifiers:g-demo-01", "version": 0})
        self.assertIn(text["gid"], json.loads(modifiers["value"])["gids"])


if __name__ == "__main__":
    unittest.main()
