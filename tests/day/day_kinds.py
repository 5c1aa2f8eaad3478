"""The day's look at what the chats draw and list, through the program: every content kind the message
list says it draws, received and sent, read from the cells as they are painted (the probe's "cells");
the changes the server announces reaching the views at once; and, in a variant of its own, a large
enterprise whose older chats all stay reachable. A mixin of day_test.Day: it uses its hands, probe
and server."""
import json
import os
import re
import sys
import time

from day_driver import StepFailed, wait_until

KINDS_SESSION = "g-demo-kinds"
QUOTED = "Shall we move the review to Thursday?"
REPLY_TEXT = "Replying from the day test"
TO_RECALL = "Sent to the wrong group, sorry"
COMBINED_TEXT = "Keeping this for the record"
REPLY_MENU = r"^(Reply|回复|回覆|回復)$"
OBJECT_QUOTE = 4099


def _day():
    """The day's own module (run as the program or imported), for its helpers of the server's requests."""
    return sys.modules.get("day_test") or sys.modules["__main__"]


def _texts(cell):
    """Every text the cell paints: its labels, buttons, text views, and what painted parts say."""
    out = []
    for part in cell["parts"]:
        for key in ("text", "description", "tip"):
            if part.get(key):
                out.append(part[key])
    if cell.get("accessible"):
        out.append(cell["accessible"])
    return out


def _runs(cell):
    return [run for part in cell["parts"] for run in part.get("runs", [])]


def _has(cell, pattern):
    return any(re.search(pattern, t) for t in _texts(cell))


def _words(cell):
    """A text view's words, without the inline objects' stand-in characters."""
    return "".join(part.get("text", "") for part in cell["parts"] if "runs" in part).replace("\ufffc", "").strip()


def _quote_first(cell, ctx):
    runs = _runs(cell)
    first = "".join(r["text"] for r in runs if r["block"] == 0 and r.get("object") == OBJECT_QUOTE)
    if ctx["peer_name"] not in first or QUOTED not in first:
        return "the first line is %r, not the quote of %s with %r" % (first, ctx["peer_name"], QUOTED)
    return None


def _file_card(cell, ctx, folder=False):
    cards = [p for p in cell["parts"] if p["class"] == "CFileWidget"]
    if not cards:
        return "no file card"
    name, size = cards[0].get("text", ""), cards[0].get("description", "")
    if not name or name.startswith(".") or name.lower() == ".zip":
        return "the card names %r" % name
    if not folder and (not size or re.match(r"^0(\.0+)?\s*B$", size)):
        return "the card's size reads %r" % size
    return None


def _voice(cell, ctx):
    said = [t for t in _texts(cell) if re.match(r'^-?\d+"$', t)]
    if not said:
        return "no duration in %s" % _texts(cell)
    seconds = int(said[0][:-1])
    if not 0 <= seconds <= 86400:
        return "a duration of %d seconds" % seconds
    # The bubble grows with the recording up to a minute's length.
    wide = [p["rect"][2] for p in cell["parts"] if p["class"] == "CAudioButton" and p["rect"][2] > 300]
    if wide:
        return "a bubble %d pixels wide" % wide[0]
    return None


def _record(cell, ctx):
    lines = [line for t in _texts(cell) for line in t.split("\n") if line.strip()]
    if not any(ctx["peer_name"] in line for line in lines):
        return "the record's title names nobody: %s" % lines
    nameless = [line for line in lines if line.startswith(":")]
    if nameless:
        return "lines without their sender: %s" % nameless
    return None


def _run_check(predicate, what):
    return lambda cell, ctx: None if any(predicate(r) for r in _runs(cell)) else "no %s among %s" % (
        what, [{k: v for k, v in r.items() if k != "block"} for r in _runs(cell)][:8])


def _text_check(pattern):
    return lambda cell, ctx: None if _has(cell, pattern) else "no %r among %s" % (pattern, _texts(cell))


def _size_check(cell):
    """The demo's net-disk items are 24 KB: a size in bytes is a number read from somewhere else."""
    sizes = [p.get("description", "") for p in cell["parts"] if p["class"] == "CFileWidget"]
    return "the card's size reads %r" % sizes[0] if not sizes or re.match(r"^[0-9.]+\s*B$", sizes[0]) else None


def _words_check(cell, ctx):
    return None if _words(cell) else "an empty bubble"


# What each kind's cell must paint; a kind the list draws that has no row here fails the step.
KIND_CHECKS = {
    "text": _words_check,
    "link": _run_check(lambda r: r.get("href", "").startswith("http"), "link"),
    "emoticon": _run_check(lambda r: "sysface" in r.get("image", ""), "emoticon picture"),
    "inline_picture": _run_check(lambda r: "image" in r and "sysface" not in r["image"], "picture"),
    "link_run": _run_check(lambda r: r.get("href", "").startswith("http") and "handbook" in r["text"], "card link"),
    "mention": _run_check(lambda r: r.get("colour") == "#007fff" and "@" in r["text"], "coloured @-name"),
    "quote": _quote_first,
    "picture": lambda cell, ctx: None if any(p.get("picture") or "ImgLabel" in p["class"] for p in cell["parts"])
    else "no picture",
    "video": lambda cell, ctx: None if any(p.get("picture") or "ImgLabel" in p["class"] for p in cell["parts"])
    else "no cover",
    "voice": _voice,
    "file": _file_card,
    "folder": lambda cell, ctx: _file_card(cell, ctx, folder=True),
    "chat_record": _record,
    "poll": _text_check(r"offsite|会议室"),
    "popup_notice": _text_check(r"Maintenance|维护"),
    "operation_notice": _text_check(r"renamed|群名稱|群名称"),
    "recall_notice": _text_check(r"\S"),
    "news_card": _text_check(r"Company news"),
    "link_card": _text_check(r"Quarterly report"),
    "mail_card": _text_check(r"travel booking"),
    "online_doc_card": _text_check(r"Roadmap"),
    "net_disk": lambda cell, ctx: _text_check(r"Specs-")(cell, ctx) or _size_check(cell),
    "online_doc": _text_check(r"Minutes-"),
    "remote_help": _text_check(r"\S"),
    "call": _words_check,
    "location": _text_check(r"Office"),
    "summary": _words_check,
}


class DayKinds:
    def cells(self):
        return self.probe.ask({"cmd": "cells"})

    def kinds_context(self):
        fixture = self.fixture()
        session = next(s for s in fixture["sessions"] if s["sessionId"] == KINDS_SESSION)
        peer = session["members"][1]
        name = next(u["chsName"] for u in fixture["users"] if u["gid"] == peer)
        return {"peer_name": name}

    def look_at_cells(self, seen):
        """The cells in view, kept by their message, side and kinds (a later look replaces an earlier
        one); the lists' answers."""
        answer = self.cells()
        for cell in answer["cells"]:
            if cell["kinds"]:
                seen[(cell["msgId"], cell["own"], tuple(cell["kinds"]))] = cell
        return answer["lists"]

    def scroll_chat(self, seen, direction, until=None):
        """Scrolls the chat by the wheel (120 up, -120 down) until until() or its end, looking at
        the cells on the way."""
        lists = self.look_at_cells(seen)
        still = 0
        for _ in range(100):
            if until and until():
                break
            screen = self.screen()
            view = self.chat_view(screen)
            before = len(seen)
            self.hands.move(view.center(screen.scale))
            self.hands.send("scrollMouse 0 %d" % direction)
            time.sleep(0.3)
            lists = self.look_at_cells(seen) or lists
            still = still + 1 if len(seen) == before else 0
            if still >= 6:
                break
        return lists

    def gather_cells(self, seen):
        """The chat from its first message to its newest, each cell looked at."""
        self.scroll_chat(seen, 120)
        self.visit("kinds-top")
        lists = self.scroll_chat(seen, -120)
        self.visit("kinds-foot")
        return lists

    def content_kinds(self):
        """Every kind the message list draws, from a colleague and from the user, in the chat of every
        kind: each cell paints its kind's parts. The user's reply to a message is sent first, and its
        bubble, like the received ones, stands the quote first."""
        ctx = self.kinds_context()
        self.arrive_while_closed()
        self.open_row(KINDS_SESSION)
        seen = {}

        def question(s):
            return next((w for w in s.widgets(window=self.main_wnd(s), class_="CRichEdit", text=QUOTED)
                         if self.on_view(w, self.chat_view(s))), None)
        # The quote through the program: the menu's reply on the colleague's question (the chat's
        # first message), sent.
        # A message of each side recalled by its sender, as the chat is open: the notices stand in.
        fixture = self.fixture()
        members = next(s["members"] for s in fixture["sessions"] if s["sessionId"] == KINDS_SESSION)
        history = self.server_call("/control/enterprise/act", {"as": members[1], "op": "history",
                                                               "sessionId": KINDS_SESSION})["messages"]
        for m in history:
            if TO_RECALL in json.dumps(m["content"]):
                said = self.server_call("/control/enterprise/act", {"as": m["sender"], "op": "revoke",
                                                                    "sessionId": KINDS_SESSION, "msgId": m["msgId"]})
                if said.get("error"):
                    raise StepFailed("the recall of %s: %s" % (m["msgId"], said["error"]))
        # The server tells the client that events wait (the recalls among them).
        self.server_call("/control/enterprise/notice", {"gids": [fixture["demo"]["gid"]], "dataType": 4})
        self.scroll_chat(seen, 120, until=lambda: question(self.screen()))
        screen, bubble = self.wait_screen("the question to answer", question, 10)
        self.hands.click(bubble.center(screen.scale), button="right")
        self.menu_pick(REPLY_MENU)
        self.type_in_chat(REPLY_TEXT)
        self.hands.key("enter")
        self.wait_sent(REPLY_TEXT)
        sent = [b for b in self.sent_texts() if REPLY_TEXT in b]
        if not any(QUOTED in b for b in sent):
            raise StepFailed("the reply went without its quote: %s" % sent[-1:])
        self.wait_screen("the reply's bubble", lambda s: any(
            REPLY_TEXT in (w.get("text") or "") for w in s.widgets(window=self.main_wnd(s), class_="CRichEdit")), 20)
        lists = self.gather_cells(seen)
        self.visit("kinds")
        known = next((l["kinds"] for l in lists if l["name"] == "messageListWidget"), [])
        if not known:
            raise StepFailed("the message list names no content kinds: %s" % lists)
        problems = []
        for kind in known:
            check = KIND_CHECKS.get(kind)
            if check is None:
                problems.append("%s: no row in the kinds table" % kind)
                continue
            for own in (False, True):
                cells = [c for (_, side, kinds), c in seen.items() if side == own and kind in kinds]
                side = "sent" if own else "received"
                if not cells:
                    problems.append("%s %s: no such message in view" % (kind, side))
                    continue
                # Every message of the kind shows its parts, not only one of them.
                faults = [f for f in (check(c, ctx) for c in cells) if f]
                if faults:
                    problems.append("%s %s: %s" % (kind, side, faults[0]))
        # The reply the day sent is one of the sent quotes, drawn as the received ones are.
        replies = [c for c in seen.values() if c["own"] and "quote" in c["kinds"] and REPLY_TEXT in _words(c)]
        if not replies:
            problems.append("quote sent: the day's reply has no quote drawn")
        elif _quote_first(replies[0], ctx):
            problems.append("quote sent: %s" % _quote_first(replies[0], ctx))
        if problems:
            raise StepFailed("content kinds: " + "; ".join(problems))

    def arrive_while_closed(self):
        """Messages that come while their chat is closed, with numbers no recording or clock has: a
        file (its size shown once the chat opens), a voice message of 10^12 seconds (a bounded
        bubble), and a message dated in the year 9999 (its chat does not stay above later ones)."""
        fixture = self.fixture()
        members = next(s["members"] for s in fixture["sessions"] if s["sessionId"] == KINDS_SESSION)
        file_msg = next(m for m in fixture["messages"][KINDS_SESSION] if m.get("kind") == "file")
        content = dict(file_msg["content"], name="late-report.txt", msgType=3)
        self.server_call("/control/enterprise/messages", {"sessionId": KINDS_SESSION, "sender": members[1],
                                                          "contents": [content]})
        voice = next(m for m in fixture["messages"][KINDS_SESSION] if m.get("kind") == "voice")
        self.server_call("/control/enterprise/messages", {"sessionId": KINDS_SESSION, "sender": members[1],
                                                          "contents": [dict(voice["content"], time=10 ** 12,
                                                                            msgType=4)]})
        # A folder last: the chat's row previews it by its name.
        folder = next(m for m in fixture["messages"][KINDS_SESSION] if m.get("kind") == "folder")
        self.server_call("/control/enterprise/messages", {"sessionId": KINDS_SESSION, "sender": members[1],
                                                          "contents": [dict(folder["content"], msgType=3)]})
        name = folder["content"]["name"][:-len(".zip")]
        try:
            self.wait_screen("the folder's name in the chat's row", lambda s: name in (
                self.row_of(KINDS_SESSION, s) or {}).get("data", {}).get("266", ""), 20)
        except StepFailed:
            raise StepFailed("the row previews the folder as %r" % (
                self.row_of(KINDS_SESSION) or {}).get("data", {}).get("266"))
        # Two one-to-one chats no other step writes to (the last two of the demo's).
        singles = [x["sessionId"] for x in fixture["sessions"] if x.get("kind") == "single"]
        future, later = singles[-1], singles[-2]
        # Written here without the client's send: the steps after a restart keep away from them.
        self.pages_wrote = self.pages_wrote | {KINDS_SESSION, future, later}
        peer = {sid: next(g for g in x["members"] if g != fixture["demo"]["gid"])
                for x in fixture["sessions"] for sid in (future, later) if x["sessionId"] == sid}
        self.server_call("/control/enterprise/messages", {"sessionId": future, "sender": peer[future],
                                                          "texts": ["Dated in the year 9999"],
                                                          "sendTime": 253402214400000})
        time.sleep(1)
        self.server_call("/control/enterprise/messages", {"sessionId": later, "sender": peer[later],
                                                          "texts": ["Sent after it"]})

        def order(s):
            rows = {r["data"].get(self.SESS_ID): r["rect"][1] for r in self.session_rows(s)}
            return future in rows and later in rows and rows[later] < rows[future]
        try:
            self.wait_screen("the later chat above the one dated 9999", order, 20)
        except StepFailed:
            raise StepFailed("a message dated in the year 9999 keeps its chat above a later one")

    def combined_forward(self):
        """A message of the user's in a one-to-one chat, combined and forwarded to another chat: the
        record's title names both people and its lines their senders, the user too."""
        fixture = self.fixture()
        demo = fixture["demo"]
        # A chat opened for the first time from the quick search, as a user starts one.
        talked = {g for x in fixture["sessions"] if x.get("kind") == "single" for g in x["members"]}
        who = [u for u in fixture["users"] if re.search("[\u4e00-\u9fff]", u["chsName"]) and u["engName"]
               and u["gid"] not in talked and u.get("account") != "demo"][7]
        self.open_by_search(who, "combine")
        self.type_in_chat(COMBINED_TEXT)
        self.hands.key("enter")
        self.wait_sent(COMBINED_TEXT)
        before = {r.get("id") or json.dumps(r, sort_keys=True) for r in self.sent_records()}
        screen, _ = self.wait_screen("the message's bubble", lambda s: any(
            COMBINED_TEXT in (w.get("text") or "") and self.on_view(w, self.chat_view(s))
            for w in s.widgets(window=self.main_wnd(s), class_="CRichEdit")), 20)
        mine = [w for w in screen.widgets(window=self.main_wnd(screen), class_="CRichEdit")
                if COMBINED_TEXT in (w.get("text") or "") and self.on_view(w, self.chat_view(screen))]
        if not mine:
            raise StepFailed("the reply's bubble is not in view")
        self.hands.click(mine[-1].center(screen.scale), button="right")
        self.menu_pick(self.said()["multi"])
        screen, button = self.wait_screen("the combine button of the multi-select bar", lambda s: s.widget(
            window=self.main_wnd(s), name="Combine and forward"), 10)
        self.click(button)
        screen, view = self.wait_screen("the forward window's sessions", lambda s: next(
            (w for w in s.widgets(class_="COrgTreeView") if len(self.shown_rows(w)) > 3), None), 15)
        x, y, w, h = self.shown_rows(view)[1]["rect"]
        self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)))
        self.wait_screen("a session picked", lambda s: len((s.widget(name="selectedList") or {}).get("rows", [])) == 1,
                         10)
        self.click(self.screen().widget(name="okBtn"))
        record = wait_until("the combined record sent", lambda: next(
            (r for r in self.sent_records() if (r.get("id") or json.dumps(r, sort_keys=True)) not in before), None), 30)
        names = {u["gid"]: u["chsName"] for u in fixture["users"]}
        own_name, peer_name = names[demo["gid"]], who["chsName"]
        lines = [(e.get("senderName", ""), e.get("sender")) for e in record.get("list", [])]
        nameless = [line for line in lines if not line[0]]
        if nameless or not any(own_name == name for name, _ in lines):
            raise StepFailed("the combined record's lines name %s (the user is %s)" % (lines, own_name))
        if own_name not in record.get("title", "") or peer_name not in record.get("title", ""):
            raise StepFailed("the combined record is titled %r, not by %s and %s" % (
                record.get("title"), peer_name, own_name))
        self.wait_screen("the forward window closed", lambda s: s.window(class_="COrgSelectWnd") is None, 10)

    def sent_records(self):
        """The chat records the server received, their contents decoded."""
        records = []
        for request in self.server_call("/control/requests").get("requests", []):
            if request.get("path") != _day().SEND_PATH:
                continue
            for text in _day().strings_of(request.get("body", "")):
                try:
                    value = json.loads(text)
                except ValueError:
                    continue
                if isinstance(value, dict) and isinstance(value.get("list"), list) and "title" in value:
                    records.append(dict(value, id=request.get("id")))
        return records

    def contact_card_refresh(self):
        """A colleague's card, opened from the avatar of a message, keeps its department line with its
        label when the card refreshes itself from the server a moment later."""
        self.open_row(KINDS_SESSION)
        labels = self.translations("COrgModel", "Dept.:")
        screen = self.screen()
        avatars = [w for w in screen.widgets(window=self.main_wnd(screen), name="imgLabel")
                   if self.on_view(w, self.chat_view(screen))]
        cells = {c["id"]: c for c in self.cells()["cells"]}
        theirs = [w for w in avatars if w.get("cell") in cells and not cells[w["cell"]]["own"]]
        if not theirs:
            raise StepFailed("no colleague's message with an avatar in view")
        self.click(theirs[-1])

        def dept_label(s):
            card = s.window(class_="CInfoDetailWnd")
            return card and any(w.get("text") in labels for w in s.widgets(window=card, class_="QLabel"))
        self.wait_screen("the card's department line", dept_label, 10)
        # The card asks the server again 800 ms after it shows, and fills itself anew.
        time.sleep(2.5)
        screen = self.screen()
        # Only its picture: the probe's grab of the card's bare picture buttons reads the translucent
        # window's black behind them as a frame.
        self.shot_number += 1
        self.probe.ask({"cmd": "shot", "path": os.path.join(self.shots, "%02d-contact-card-refreshed.png"
                                                             % self.shot_number)})
        if not dept_label(screen):
            card = screen.window(class_="CInfoDetailWnd")
            raise StepFailed("the refreshed card shows %s" % (
                [w.get("text") for w in screen.widgets(window=card, class_="QLabel")] if card else "no card"))
        self.hands.key("escape")

    # --- what the server announces, shown at once ---------------------------------------------

    def row_of(self, session_id, screen=None):
        screen = screen or self.screen()
        return next((r for r in self.session_rows(screen) if r["data"].get(self.SESS_ID) == session_id), None)

    def search_hits(self, text):
        """The quick search's rows for text, typed into the main window's search box."""
        screen = self.screen()
        self.click(screen.widget(window=self.main_wnd(screen), class_="CMainSearchLineEdit"))
        self.hands.key("a", "control")
        self.hands.key("backspace")
        self.hands.type(text)
        self.wait_screen("%r in the search box" % text, lambda s: (s.widget(class_="CMainSearchLineEdit") or {})
                         .get("text") == text, 10)

        def hits(s):
            return [r for w in s.widgets() if "rows" in w and "Search" in w["class"] for r in w["rows"]]
        return hits

    SEARCH_SESS_ID = "259"  # a session hit's id in the quick search's rows

    def wait_search_hit(self, text, session_id, what, name=None):
        """A hit of the session (or, with name, of the row so named: an app) for text typed."""
        hits = self.search_hits(text)

        def found(row):
            if name is not None:
                return any(re.sub(r"</?mark>", "", str(v)) == name for v in row["data"].values())
            return row["data"].get(self.SEARCH_SESS_ID) == session_id
        try:
            return self.wait_screen(what, lambda s: next((r for r in hits(s) if found(r)), None), 15)[1]
        finally:
            # The box emptied: the popup goes.
            self.hands.key("a", "control")
            self.hands.key("backspace")

    def announced_changes(self):
        """Changes a colleague makes, announced by the server, reach the views at once: a new group
        (a row with its title and picture before any message), its rename (the row, the open chat's
        header and the quick search), a member added (the chat's member count)."""
        demo = self.fixture()["demo"]
        colleagues = [u["gid"] for u in self.fixture()["users"][1:6]]
        sid = "g-day-announced"
        renamed = "Day renamed group"
        problems = []
        self.show_chats()
        # Made as a client makes a group: without a title of its own, named by its members.
        self.server_call("/control/enterprise/act", {"as": colleagues[0], "op": "create", "sessionId": sid,
                                                     "members": [demo["gid"], colleagues[1]], "title": ""})
        names = [u["chsName"] for u in self.fixture()["users"] if u["gid"] in colleagues[:2]]
        try:
            self.wait_screen("the new group's row with its title and picture", lambda s: (
                lambda r: r and any(n in r["data"].get(self.TITLE, "") for n in names) and r["data"].get("263"))(
                    self.row_of(sid, s)), 20)
        except StepFailed:
            problems.append("new group: its row is %s" % (self.row_of(sid) or {}).get("data"))
        self.visit("announced-new-group")
        self.open_row(sid)
        self.server_call("/control/enterprise/act", {"as": colleagues[0], "op": "rename", "sessionId": sid,
                                                     "title": renamed})
        views = {
            "recent list": lambda s: (self.row_of(sid, s) or {}).get("data", {}).get(self.TITLE) == renamed,
            "header": lambda s: s.widget(class_="CSessTitleLineEdit", text=renamed) is not None,
        }
        for view, shown in views.items():
            try:
                self.wait_screen("the rename in the %s" % view, shown, 20)
            except StepFailed:
                problems.append("rename: not in the %s" % view)
        self.visit("announced-rename")
        try:
            self.wait_search_hit("Day renamed", sid, "the renamed group found by the quick search")
        except StepFailed:
            problems.append("rename: the quick search does not find %r" % renamed)
        self.server_call("/control/enterprise/act", {"as": colleagues[0], "op": "members", "sessionId": sid,
                                                     "add": [colleagues[2]]})
        try:
            self.wait_screen("the member count", lambda s: re.match(r"^4\D", (s.widget(
                window=self.main_wnd(s), name="subTitleLabel") or {}).get("text", "")), 20)
        except StepFailed:
            problems.append("members: the chat does not count the added member")
        if problems:
            raise StepFailed("announced changes: " + "; ".join(problems))

    # --- a large enterprise ----------------------------------------------------------------------

    def large_enterprise(self):
        """A fresh profile of an enterprise with a thousand sessions lists them all: the oldest (the
        file assistant, the notices, the demo's own groups, all older than the rest) are rows of the
        recent list and found by the quick search."""
        fixture = self.fixture()
        if len(fixture["sessions"]) < 1000:
            raise StepFailed("the demo serves %d sessions, not a thousand" % len(fixture["sessions"]))
        demo = fixture["demo"]
        wanted = {"sysFileAssistant-%d" % demo["gid"]: "File assistant", "vm-notices-%d" % demo["gid"]: None,
                  KINDS_SESSION: "Every kind", "g-demo-04": "Q3 planning"}

        def listed(s):
            view = s.widget(class_="CRecentSessListView")
            ids = {r["data"].get(self.SESS_ID) for r in (view or {}).get("rows", [])}
            return len(ids) >= 1000 and all(sid in ids for sid in wanted)
        try:
            self.wait_screen("every session in the recent list", listed, 90)
        except StepFailed:
            view = self.screen().widget(class_="CRecentSessListView")
            ids = {r["data"].get(self.SESS_ID) for r in (view or {}).get("rows", [])}
            raise StepFailed("the recent list holds %d sessions, without %s" % (
                len(ids), sorted(sid for sid in wanted if sid not in ids)))
        self.visit("large-enterprise")
        for sid, text in wanted.items():
            if text:
                try:
                    self.wait_search_hit(text, sid, "%s found by the quick search" % sid)
                except StepFailed:
                    raise StepFailed("the quick search for %r does not find %s" % (text, sid))
        # The notices session is an app's: the search finds the app by its name's pinyin initials.
        try:
            self.wait_search_hit("gstz", None, "the notices app found by the quick search", name="公司通知")
        except StepFailed:
            raise StepFailed("the quick search for 'gstz' does not find the notices app")
        self.visit("large-enterprise-search")
