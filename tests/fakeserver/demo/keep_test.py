#!/usr/bin/env python3
"""serve.py across restarts, over loopback: with --keep the enterprise goes on from its folder (a sent
message, a session made in the run, a read mark, an uploaded file's bytes, the same CA), also after
a kill (SIGKILL) at any moment, which loses nothing a client was told (a message answered, a
session's version, a group made and renamed, a read mark, an upload); message ids after a restart
stand above every earlier one, kept or not; a state file cut off by a kill is never read."""
import base64
import json
import os
import random
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
MSG = "/v3/api/zrmsg/"
HEADER = {"token": "test-http-token"}
GROUP = "g-demo-01"


def children(pid):
    with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
        return [int(c) for c in f.read().split()]


def text_content(text):
    return base64.b64encode(json.dumps({"msgType": 0, "text": [{"txt": text}]}).encode()).decode()


class Demo:
    """One serve.py on the folder."""

    def __init__(self, folder, keep):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "serve.py"), "--dir", folder]
                                        + (["--keep"] if keep else []), stdout=subprocess.PIPE, text=True)
        self.ready = json.loads(self.process.stdout.readline() or "{}")
        if not self.ready.get("ready"):
            self.process.kill()
            raise AssertionError("serve.py did not start")
        self.tls = ssl.create_default_context(cafile=self.ready["ca_bundle"])
        with open(self.ready["ca_bundle"]) as f:
            self.ca = f.read()

    def post(self, path, req, raw=None, headers=None):
        data = raw if raw is not None else json.dumps({"req": req, "header": HEADER}).encode()
        request = urllib.request.Request("https://127.0.0.1:%d%s" % (self.ready["https"], path), data=data,
                                         method="POST", headers=headers or {})
        with urllib.request.urlopen(request, context=self.tls, timeout=20) as reply:
            body = reply.read()
        try:
            return json.loads(body)
        except ValueError:
            return body

    def send(self, sid, text):
        return int(self.post(MSG + "client.message.send", {"sessionId": sid, "content": text_content(text)})
                   ["result"]["msgId"])

    def info(self, sid):
        return self.post(MSG + "client.session.get.info", {"sessionId": sid})["sessInfo"]

    def messages(self, sid):
        info = self.info(sid)
        top = info["commSession"]["maxMsgId"]
        listed = self.post(MSG + "client.message.list", {"sessionId": sid, "from": info["firstMsgId"], "to": top})
        return info, {m["msgId"]: m for m in listed.get("msgList", [])}

    def upload(self, data):
        boundary = uuid.uuid4().hex
        fields = {"token": HEADER["token"], "requestId": "r1", "fileId": ""}
        body = b"".join(b"--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n" % (
            boundary.encode(), k.encode(), v.encode()) for k, v in fields.items())
        body += (b"--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"\r\n"
                 b"Content-Type: application/octet-stream\r\n\r\n%s\r\n--%s--\r\n") % (
                     boundary.encode(), data, boundary.encode())
        reply = self.post("/v3/api/zrfile/upload.file", None, raw=body,
                          headers={"Content-Type": "multipart/form-data; boundary=%s" % boundary})
        return reply["fileId"]

    def download(self, file_id):
        return self.post("/v3/api/zrfile/download", {"fileId": file_id})

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(30)
        self.process.stdout.close()

    def kill(self):
        """SIGKILL to the servers and serve.py at once, as a crash or a kill -9 of the whole demo."""
        for pid in children(self.process.pid) + [self.process.pid]:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait(30)
        self.process.stdout.close()
        # The servers are gone once their ports close; serve.py's next start waits for them too.


class KeepTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="velmo-demo-keep-")
        self.demo = None

    def tearDown(self):
        if self.demo is not None and self.demo.process.poll() is None:
            self.demo.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def restart(self, keep, kill=False):
        self.demo.kill() if kill else self.demo.stop()
        self.demo = Demo(self.folder, keep)
        return self.demo

    def test_a_kept_enterprise_goes_on_after_a_restart(self):
        demo = self.demo = Demo(self.folder, keep=True)
        sent = demo.send(GROUP, "kept across the restart")
        peers = [int(g) for g in demo.post(MSG + "client.session.get.info", {"sessionId": GROUP})
                 ["sessInfo"]["commSession"]["member"] if int(g) != demo.ready["gid"]][:2]
        made = demo.post(MSG + "client.session.open.multiple", {"member": peers, "title": "Made today"})
        made = made["sessInfo"]["commSession"]["sessionId"]
        in_made = demo.send(made, "in the new group")
        demo.post(MSG + "client.message.set.has.read", {"sessionId": GROUP, "msgId": sent})
        data = os.urandom(3000)
        file_id = demo.upload(data)
        self.assertEqual(data, demo.download(file_id))
        ca = demo.ca

        demo = self.restart(keep=True)
        self.assertEqual(ca, demo.ca, "a client left running would not trust the restarted demo")
        info, msgs = demo.messages(GROUP)
        self.assertIn("kept across the restart", base64.b64decode(msgs[sent]["content"]).decode())
        self.assertEqual(sent, info["lastReadMsgId"])
        info, msgs = demo.messages(made)
        self.assertEqual("Made today", info["commSession"]["title"])
        self.assertEqual(sorted(peers + [demo.ready["gid"]]), sorted(info["commSession"]["member"]))
        self.assertIn(in_made, msgs)
        self.assertEqual(data, demo.download(file_id))
        # Each session goes on from its own last id.
        self.assertEqual(sent + 1, demo.send(GROUP, "after the restart"))
        self.assertEqual(in_made + 1, demo.send(made, "after the restart"))

    def test_ids_after_a_restart_stand_above_every_earlier_one_kept_or_not(self):
        """Each session numbers its own messages, as the client reads them: a kept one goes on from its
        last id; one started from the seed again numbers even the seed's messages above the last run's."""
        for keep in (False, True):
            with self.subTest(keep=keep):
                demo = self.demo = Demo(self.folder, keep)
                sessions = (GROUP, "sysFileAssistant-%d" % demo.ready["gid"])
                handed = {sid: [demo.send(sid, "before")] + list(demo.messages(sid)[1]) for sid in sessions}
                demo = self.restart(keep)
                for sid in sessions:
                    again = [demo.send(sid, "after")] + ([] if keep else list(demo.messages(sid)[1]))
                    self.assertGreater(min(again), max(handed[sid]), sid)
                    self.assertTrue(all(1 << 32 < i < 1 << 53 for i in handed[sid] + again))
                if not keep:
                    self.assertGreater(min(min(demo.messages(sid)[1]) for sid in sessions),
                                       max(max(ids) for ids in handed.values()))
                demo.stop()
                if not keep:
                    self.assertEqual([], [n for n in os.listdir(self.folder) if n != "relogin-keys.json"],
                                     "a demo that keeps nothing leaves nothing")
                self.demo = None

    def test_a_kill_at_any_moment_leaves_a_whole_state_and_no_id_is_handed_out_again(self):
        demo = self.demo = Demo(self.folder, keep=True)
        made = demo.post(MSG + "client.session.open.single", {"member": [demo.ready["gid"] + 7]})
        single = made["sessInfo"]["commSession"]["sessionId"]
        rng = random.Random(118)
        for round_ in range(3):
            acknowledged, stop = [], threading.Event()

            def sending(demo=demo):
                n = 0
                while not stop.is_set():
                    n += 1
                    sid = single if n % 2 else GROUP
                    try:
                        acknowledged.append((sid, demo.send(sid, "burst %d" % n)))
                    except OSError:
                        return
            sender = threading.Thread(target=sending)
            sender.start()
            time.sleep(0.4 + rng.random())
            demo.kill()
            stop.set()
            sender.join(30)
            self.assertTrue(acknowledged, "nothing was sent before the kill")
            # A state file cut off by the kill: never read.
            with open(os.path.join(self.folder, "enterprise", "state.json.tmp"), "w") as f:
                f.write('{"data": {"users": [')
            demo = self.demo = Demo(self.folder, keep=True)
            group_info, group_msgs = demo.messages(GROUP)
            self.assertTrue(group_msgs, "the kept enterprise lost the group's messages")
            for sid in (single, GROUP):
                earlier = [i for s, i in acknowledged if s == sid]
                kept = demo.messages(sid)[1]
                self.assertEqual([], [i for i in earlier if i not in kept], "messages answered before the kill lost")
                self.assertGreater(demo.send(sid, "after kill %d" % round_), max(earlier or [0]),
                                   "an id of %s handed out before the kill came again" % sid)

    def test_what_a_client_was_told_just_before_a_kill_is_there_after_it(self):
        """The kill comes at once after the last answer, well before the state's next write: the
        journal and the state written before an answer keep all of it, and the next change's
        session version goes on above the versions told."""
        demo = self.demo = Demo(self.folder, keep=True)
        gid = demo.ready["gid"]
        peers = [g for g in demo.info(GROUP)["commSession"]["member"] if g != gid][:2]
        data = os.urandom(2000)
        file_id = demo.upload(data)
        made = demo.post(MSG + "client.session.open.multiple", {"member": peers, "title": "Made"})
        made = made["sessInfo"]["commSession"]["sessionId"]
        demo.post(MSG + "client.session.update.info", {"sessionId": made, "title": "Renamed"})
        sent = demo.send(GROUP, "answered just before the kill")
        demo.post(MSG + "client.message.set.has.read", {"sessionId": GROUP, "msgId": sent})
        told = {sid: demo.info(sid)["commSession"]["version"] for sid in (GROUP, made)}
        demo = self.restart(keep=True, kill=True)
        info, msgs = demo.messages(GROUP)
        self.assertIn("answered just before the kill", base64.b64decode(msgs[sent]["content"]).decode())
        self.assertEqual(sent, info["lastReadMsgId"])
        self.assertEqual("Renamed", demo.info(made)["commSession"]["title"])
        self.assertEqual(data, demo.download(file_id))
        for sid, version in told.items():
            self.assertGreaterEqual(demo.info(sid)["commSession"]["version"], version, sid)
            demo.send(sid, "after the kill")
            self.assertGreater(demo.info(sid)["commSession"]["version"], version, "a version told again in %s" % sid)

    def test_a_state_file_that_does_not_read_starts_from_the_seed_with_ids_above_the_old(self):
        demo = self.demo = Demo(self.folder, keep=True)
        before = demo.send(GROUP, "before")
        demo.stop()
        with open(os.path.join(self.folder, "enterprise", "state.json"), "w") as f:
            f.write("not a state")
        demo = self.demo = Demo(self.folder, keep=True)
        _, msgs = demo.messages(GROUP)
        self.assertNotIn(before, msgs)
        self.assertGreater(min(msgs), before)


if __name__ == "__main__":
    unittest.main()
