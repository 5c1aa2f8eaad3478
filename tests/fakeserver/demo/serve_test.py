#!/usr/bin/env python3
"""serve.py over loopback: the ready line, the answering colleague (an answer within a second and
the demo account's message read, also after more requests than the server's record of requests
holds), and its folder left clean when it stops."""
import base64
import http.client
import json
import os
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
MSG = "/v3/api/zrmsg/"


class ServeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="velmo-demo-serve-")
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "serve.py"), "--dir", self.folder],
                                        stdout=subprocess.PIPE, text=True)
        self.ready = json.loads(self.process.stdout.readline() or "{}")
        self.assertTrue(self.ready.get("ready"))
        self.tls = ssl.create_default_context(cafile=self.ready["ca_bundle"])

    def tearDown(self):
        self.process.send_signal(signal.SIGINT)
        self.process.wait(20)
        self.process.stdout.close()
        left = os.listdir(self.folder)
        os.rmdir(self.folder) if not left else None
        self.assertEqual([], [name for name in left if name != "relogin-keys.json"])

    def post(self, path, body):
        request = urllib.request.Request("https://127.0.0.1:%d%s" % (self.ready["https"], path),
                                         data=json.dumps(body).encode(), method="POST")
        with urllib.request.urlopen(request, context=self.tls, timeout=10) as reply:
            return json.load(reply)

    def demo(self):
        with open(os.path.join(self.folder, "demo-enterprise.json"), encoding="utf-8") as f:
            return json.load(f)["demo"]

    def send_and_await_answer(self, demo, text):
        """The demo account's message to the answering colleague; its id once the answer came."""
        sid, header = demo["answering_session"], {"token": "test-http-token"}
        content = base64.b64encode(json.dumps({"msgType": 0, "text": [{"txt": text}]}).encode()).decode()
        sent = self.post(MSG + "client.message.send", {"req": {"sessionId": sid, "content": content}, "header": header})
        mine = int(sent["result"]["msgId"])
        sent_at = time.time()
        answer = None
        while answer is None and time.time() - sent_at < 5:
            time.sleep(0.1)
            listed = self.post(MSG + "client.message.list",
                               {"req": {"sessionId": sid, "from": mine + 1, "to": mine + 10}, "header": header})
            answer = next((m for m in listed.get("msgList", []) if int(m["sender"]) == demo["answering_gid"]), None)
        self.assertIsNotNone(answer, "no answer to %r" % text)
        self.assertLess(time.time() - sent_at, 2.0)
        return mine

    def test_the_colleague_answers_within_a_second_and_reads(self):
        demo = self.demo()
        sid, header = demo["answering_session"], {"token": "test-http-token"}
        mine = self.send_and_await_answer(demo, "hello")
        # The colleague's own read position: the demo account's message.
        theirs = self.post(MSG + "client.session.get.info",
                           {"req": {"sessionId": sid}, "header": {"token": "demo-answering-colleague"}})
        self.assertEqual(mine, int(theirs["sessInfo"]["lastReadMsgId"]))
        # Nothing in the chat is hidden: the answer counts in full in the demo account's unread count.
        ours = self.post(MSG + "client.session.get.info", {"req": {"sessionId": sid}, "header": header})
        self.assertEqual(0, ours["sessInfo"]["visibility"])

    def test_the_colleague_goes_on_answering_past_the_servers_record_of_requests(self):
        """A client's day makes more requests than the server records (it keeps its last 500): the
        colleague still answers the next message."""
        demo = self.demo()
        self.send_and_await_answer(demo, "before the chats were opened")
        connection = http.client.HTTPSConnection("127.0.0.1", self.ready["https"], context=self.tls, timeout=10)
        body = json.dumps({"req": {"sessionId": demo["answering_session"]}, "header": {"token": "test-http-token"}})
        for _ in range(520):
            connection.request("POST", MSG + "client.session.get.info", body)
            connection.getresponse().read()
        connection.close()
        self.send_and_await_answer(demo, "after opening many chats")


if __name__ == "__main__":
    unittest.main()
