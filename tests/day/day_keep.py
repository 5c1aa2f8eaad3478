"""The day's restarts of a kept demo (scripts/run --keep): the demo killed (SIGKILL) and started again
on its folder and ports while the program runs, and apart from it the program killed and started
again on its profile. Each time the program signs in to the demo again by itself, an answer the
colleague writes after the restart shows in the open chat, and the old chats open and take a
message: a group of the demo's own and a chat the day made just before the demo's restart. A mixin
of day_test.Day: it uses its hands, probe, logs and server."""
import json
import os
import re
import signal
import socket

from day_driver import StepFailed, wait_until

SIGNED_IN = r"AppModel::_handleLoginSucc"


def demo_pids(server_folder):
    """serve.py of this folder (its --dir) and the servers it started."""
    args, parents = {}, {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args[int(pid)] = [a.decode("utf-8", "replace") for a in f.read().split(b"\0") if a]
            with open("/proc/%s/stat" % pid) as f:
                stat = f.read()
            parents[int(pid)] = int(stat[stat.rindex(")") + 2:].split()[1])
        except OSError:
            continue
    serve = [pid for pid, a in args.items() if any(x.endswith("serve.py") for x in a)
             and server_folder in a and a[a.index(server_folder) - 1] == "--dir"]
    return serve + [pid for pid, parent in parents.items() if parent in serve]


class DemoKeep:
    def demo_restart(self):
        """The demo killed while the program runs, and started again by scripts/run (SIGUSR1)."""
        demo = self.fixture()["demo"]
        # A chat made now, on the demo that is about to be killed.
        made_with = [u for u in self.fixture()["users"] if re.search("[\u4e00-\u9fff]", u["chsName"]) and
                     u["engName"] and not u.get("entId") and u["gid"] not in (demo["gid"], demo["answering_gid"])
                     and not any(s["kind"] == "single" and u["gid"] in s["members"] for s in self.fixture()["sessions"])][-3]
        self.kept_title = self.open_by_search(made_with, "before-the-demo-restart")
        self.kept_session = "%d-%d" % tuple(sorted((demo["gid"], made_with["gid"])))
        self.send_and_see_sent("Made just before the demo's restart")
        # The colleague's chat stays open across the restart.
        self.answering_title = self.open_by_search(next(u for u in self.fixture()["users"]
                                                        if u["gid"] == demo["answering_gid"]), "answering-kept")
        signed_in = len(re.findall(SIGNED_IN, self.log_text()))
        restarts = len([line for line in self.run.lines if "demo enterprise restarted" in line])
        server = os.path.join(self.profile, "server")
        pids = demo_pids(server)
        if len(pids) != 3:
            raise StepFailed("the demo's processes are not serve.py and its two servers: %s" % pids)
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        wait_until("the killed demo's port closed", lambda: not self.https_port_open(), 20)
        os.kill(self.run.process.pid, signal.SIGUSR1)
        wait_until("scripts/run restarting the demo", lambda: len(
            [line for line in self.run.lines if "demo enterprise restarted" in line]) > restarts, 90)
        self.kept_after_restart(signed_in, "demo-restart")
        # The program is on the new demo's packet server, not only somewhere.
        with open(os.path.join(server, "ready.json")) as f:
            control = json.load(f)["packet_control"]
        if not self.packet_call(control, {"op": "login_info"}).get("signed_in"):
            raise StepFailed("the restarted demo has no signed-in connection")

    def client_restart_kept(self):
        """The program killed and started again on its kept profile; the kept demo stays."""
        signed_in = len(re.findall(SIGNED_IN, self.log_text()))
        self.restart_in_place()
        self.kept_after_restart(signed_in, "client-restart")

    # Helpers.

    def https_port_open(self):
        with socket.socket() as s:
            return s.connect_ex(("127.0.0.1", self.https_port)) == 0

    @staticmethod
    def packet_call(port, command):
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall((json.dumps(command) + "\n").encode())
            return json.loads(s.makefile().readline() or "{}")

    def kept_after_restart(self, signed_in, name):
        self.wait_log(r"(?s)(?:%s.*){%d}" % (SIGNED_IN, signed_in + 1), 90, "the program signed in again")
        self.wait_screen("the recent sessions", lambda s: self.session_rows(s), 45)
        self.visit(name)
        # The colleague answers a message typed now: the answer shows below it (an answer numbered as a
        # message the program holds would be dropped). A restarted program opens the chat again.
        demo = self.fixture()["demo"]
        if self.screen().widget(class_="CSessTitleLineEdit", text=self.answering_title) is None:
            self.open_row(demo["answering_session"])
        asked = "Are you there after the %s?" % name.replace("-", " ")
        self.send_and_see_sent(asked)
        answer = wait_until("the colleague's answer on the server", lambda: self.answer_to(asked), 30)
        self.wait_screen("the answer below %r" % asked, lambda s: self.shown_below(asked, answer), 30)
        self.visit(name + "-answer")
        # The old chats open, their last words shown, and take a message: the demo's group and the
        # chat made before.
        for session in (self.group, self.kept_session):
            old = self.newest_text(session)
            self.open_row(session)
            self.wait_screen("%r in the chat's history" % old, lambda s, old=old: any(
                old in text for text, _, _ in self.message_cells()), 20)
            self.send_and_see_sent("Kept after the %s, %s" % (name.replace("-", " "), session))
        self.visit(name + "-old-chats")

    def send_and_see_sent(self, text):
        self.type_in_chat(text)
        self.hands.key("enter")
        self.wait_sent(text)

        def settled(screen):
            if screen.window(class_="CCustomMessageBox"):
                raise StepFailed("sending %r asked: %s" % (text, [w.get("text") for w in screen.widgets(
                    window=screen.window(class_="CCustomMessageBox")) if w.get("text")]))
            return any(text in t and state == "sent" for t, state, _ in self.message_cells())
        self.wait_screen("%r sent" % text, settled, 30)

    def served(self, session):
        demo = self.fixture()["demo"]
        return self.server_call("/control/enterprise/act", {"as": demo["gid"], "op": "history",
                                                            "sessionId": session})["messages"]

    def newest_text(self, session):
        """The text of the session's newest text message the demo holds."""
        texts = [m["content"]["text"][0].get("txt", "").strip() for m in self.served(session)
                 if isinstance(m["content"], dict) and m["content"].get("text")]
        texts = [t for t in texts if t]
        if not texts:
            raise StepFailed("the demo holds no text message in %s" % session)
        return texts[-1]

    def answer_to(self, asked):
        """The text of the answering colleague's message that follows the one asked, once the server has it."""
        demo = self.fixture()["demo"]
        history = self.served(demo["answering_session"])
        mine = [m["msgId"] for m in history if asked in json.dumps(m["content"], ensure_ascii=False)]
        answers = [m for m in history if mine and m["msgId"] > mine[-1] and m["sender"] == demo["answering_gid"]]
        return answers[0]["content"]["text"][0]["txt"] if answers else None

    def shown_below(self, asked, answer):
        cells = [text for text, _, _ in self.message_cells()]
        asked_at = [i for i, text in enumerate(cells) if asked in text]
        return asked_at and any(answer in text for text in cells[asked_at[-1] + 1:])
