"""Sessions, messages, announcements, events, push mode, read receipts and message states
(/v3/api/zrmsg/, /v3/api/zrrca/ session paths, /v3/api/zrinfo/ announce, event and msg.state
paths, /v3/api/zrpush/pushmode/). The state lives in the in-memory enterprise and starts from the
fixture's "sessions", "messages" and "users"; /control/enterprise/reset brings the fixture back.
With a kept state (enterprise.py) nothing a caller was told is lost to a kill: a message with its
session's version and a read mark are journaled before the pushes and the answer, every other
change is written to the state before them (served's "writes").

The caller is told apart by the HTTP token: the scenario's "tokens" maps tokens to gids, and the
plain "token" stands for "signed_in_gid". Sending assigns the server's message id and time, keeps
the message and pushes new_message and session_changed to every member's signed-in devices (the
sender's too) through push_bridge; a send repeated with the same request id answers the first
result again and changes nothing.
"""
import base64
import json
import time
import uuid

import push_bridge
import rest

# Where message ids start: above 2^32, as on a server that has run for years.
MSG_ID_BASE = 1 << 32

MSG = "/v3/api/zrmsg/"
RCA = "/v3/api/zrrca/"
INFO = "/v3/api/zrinfo/"

NO_SESSION, NOT_ADMIN, CANT_REMOVE_OWNER, MEMBER_EMPTY, ILLEGAL = 1007, 1004, 1005, 1003, 1013
NO_MESSAGES = 1002201
UNREAD_STATE = 4


def now_ms():
    return int(time.time() * 1000)


def live(ent):
    """The mutable state, built from the fixture on first use (under ent.lock); a reset of the
    enterprise replaces the data and with it this state."""
    data = ent.data
    if "_live" not in data:
        # Message ids as large as a real server's: the fixture's ids count from this base.
        base = int(data.get("msg_id_base", MSG_ID_BASE))
        sessions = {}
        for s in data.get("sessions", []):
            sid = s["sessionId"]
            msgs = []
            for m in data.get("messages", {}).get(sid, []):
                content = dict(m.get("content", {}))
                content.setdefault("msgType", m.get("msgType", 0))
                msgs.append({"msgId": base + int(m["msgId"]), "sender": m["sender"], "sendTime": m.get("sendTime", 0),
                             "content": base64.b64encode(json.dumps(content).encode()).decode(),
                             "receipt": {str(k): v for k, v in m.get("receipt", {}).items()}})
            sessions[sid] = {"sessionId": sid, "type": s.get("type", 0), "isGroup": s.get("isGroup", False),
                             "title": s.get("title", ""), "members": [int(g) for g in s.get("members", [])],
                             "initiator": int(s.get("initiator", 0)), "admins": s.get("admins", []),
                             "right": s.get("right", 0), "visibility": int(s.get("visibility", 0)), "version": 1,
                             "activeTime": max([m["sendTime"] for m in msgs] or [0]), "msgs": msgs,
                             "topMsgId": max([m["msgId"] for m in msgs] or [0]),
                             "announcement": s.get("announcement"), "noDisturb": s.get("noDisturb", []),
                             "lastRead": {}, "removed": {}, "states": {}, "idBase": base}
        events = {int(u["gid"]): list(u.get("events", [])) for u in data.get("users", [])}
        data["_live"] = {"sessions": sessions, "idBase": base, "events": events, "receipt_version": 0,
                         "receipt_changes": []}
    state = data["_live"]
    journal = data.pop("_journal", None)
    if journal:
        # What an earlier run of a kept enterprise told its clients just before it was killed, unsaved.
        for entry in journal:
            s = state["sessions"].get(entry["sid"])
            if s is None:
                continue  # its ids stay handed out (the floors below)
            if "msg" in entry:
                msg = entry["msg"]
                if msg["msgId"] > s["topMsgId"]:
                    s["msgs"].append(msg)
                    s["topMsgId"] = msg["msgId"]
                s["version"] = max(s["version"], int(entry["version"]))
                s["activeTime"] = max(s["activeTime"], int(entry["active"]))
            elif "read" in entry:
                gid, msg_id = int(entry["read"][0]), int(entry["read"][1])
                s["lastRead"][gid] = max(msg_id, s["lastRead"].get(gid, 0))
    floors = data.pop("_id_floors", None)
    if floors:
        # Ids an earlier run of a kept enterprise handed out just before it was killed, unsaved: the
        # next ones go above them, also in a session that is made again.
        kept = state.setdefault("id_floors", {})
        for sid, top in floors.items():
            if sid in state["sessions"]:
                s = state["sessions"][sid]
                s["idBase"] = max(s["idBase"], int(top))
            else:
                kept[sid] = max(kept.get(sid, 0), int(top))
    return state


class Call:
    """One request: the caller's gid, the request object and the enterprise state."""

    def __init__(self, ctx):
        self.ctx = ctx
        self.gid = None
        self.req = {}
        self.dropped = False  # answer nothing: the connection closes
        self.late_ms = 0      # the answer waits this long after the pushes went out
        self.late_failure = None  # (status, message): the late answer is this failure

    def start(self):
        ctx = self.ctx
        if not ctx.parse():
            return False
        token = ctx.token()
        tokens = ctx.config("tokens") or {}
        if token in tokens:
            self.gid = int(tokens[token])
        elif token == ctx.config("token"):
            self.gid = int(ctx.config("signed_in_gid"))
        else:
            ctx.reply(rest.envelope(ctx.config("token_error_code"), "token is invalid"))
            return False
        self.req = ctx.request()
        ctx.record["gid"] = self.gid
        return True

    def fail(self, code, message):
        self.ctx.reply(rest.envelope(code, message))

    def request_id(self):
        """The client's request id: the first header that carries one."""
        return next((h.get("requestId") for h in self.ctx.headers if isinstance(h, dict) and h.get("requestId")), "")


def session_entry(s, gid):
    return {"firstMsgId": s["msgs"][0]["msgId"] - 1 if s["msgs"] else 0,
            "lastReadMsgId": s["lastRead"].get(gid, s["idBase"]), "remMsgId": s["removed"].get(gid, 0),
            "sessionRight": s["right"], "visibility": s.get("visibility", 0),
            "commSession": {"sessionId": s["sessionId"], "right": s["right"], "type": s["type"],
                            "isGroup": s["isGroup"], "maxMsgId": max_msg_id(s), "activeTime": s["activeTime"],
                            "version": s["version"], "title": s["title"], "initiator": s["initiator"],
                            "member": s["members"], "adminList": s["admins"]}}


def max_msg_id(s):
    return s["topMsgId"]


def append_msg(s, msg):
    """Adds a message whose id is above every earlier one (next_msg_id gives it). The highest id is
    kept, not read from every message: that made each send cost the session's length."""
    s["msgs"].append(msg)
    s["topMsgId"] = max(s["topMsgId"], msg["msgId"])


def journal_msg(ent, s, msg):
    """A new message with the session's version and time that it made, journaled (under the lock,
    once the version moved on) before anyone hears of either: one line, whatever the session's length."""
    ent.note({"sid": s["sessionId"], "msg": msg, "version": s["version"], "active": s["activeTime"]})


def next_msg_id(s):
    """The id a new message of s gets: above every earlier one and above the enterprise's base."""
    return max(max_msg_id(s), s["idBase"]) + 1


def message_object(s, m):
    obj = {"sessionId": s["sessionId"], "msgId": m["msgId"], "sender": m["sender"], "sendTime": m["sendTime"],
           "content": m["content"]}
    if m["receipt"]:
        obj["receipt"] = m["receipt"]
    return obj


def visible(s, gid):
    return [m for m in s["msgs"] if not m.get("revoked")]


def changed(ctx, s, gids=None):
    """A session's version moves on and its members hear of it."""
    s["version"] += 1
    return [{"kind": "session_changed", "payload": {"session_id": s["sessionId"], "session_ver": s["version"]}}], \
        list(gids if gids is not None else s["members"])


def served(handler, writes=True):
    """Runs handler(call, state) under the enterprise lock; it returns None (answered) or
    (reply members, pushes, gids) and the pushes go out after the lock is released. With writes
    (True, or NEW_SESSION: when the handler made a session) a kept state is written before the
    pushes and the answer; a handler that changes nothing or journals its change has False."""
    def route(ctx):
        call = Call(ctx)
        if not call.start():
            return
        with ctx.enterprise.changing() as change:
            state = live(ctx.enterprise)
            count = len(state["sessions"])
            outcome = handler(call, state)
            change["durable"] = writes is True or (writes == NEW_SESSION and len(state["sessions"]) != count)
        if outcome is None:
            return
        members, pushes, gids = outcome
        ctx.record["pushed_to"] = push_bridge.push_to_users(ctx.config, gids, pushes)
        if call.dropped:
            ctx.drop()
            return
        ctx.hold_answer()
        if call.late_ms:
            time.sleep(call.late_ms / 1000.0)
        if call.late_failure:
            call.fail(*call.late_failure)
            return
        ctx.ok(**members)
    return route


def member_session(call, state, sid=None):
    s = state["sessions"].get(sid if sid is not None else call.req.get("sessionId"))
    if s is None or call.gid not in s["members"]:
        call.fail(NO_SESSION, "session does not exist")
        return None
    return s


# --- messages

def send(call, state):
    if "sessionId" not in call.req:
        # The transport tests post bodies without a session: answered as any token-checked path.
        return {}, [], []
    # Every post carries a new envelope request id, a retry too: like a real server, this one
    # stores each send it accepts, so a retry after a lost reply stores the message again.
    failing = failing_try(call, state)
    if failing and not failing["after_store"]:
        if failing["late_ms"]:
            # Refused, but only after a while (outside the lock): the user may have moved on.
            call.late_ms, call.late_failure = failing["late_ms"], (failing["status"], failing["message"])
            return {}, [], []
        call.fail(failing["status"], failing["message"])
        return None
    s = member_session(call, state)
    if s is None:
        return None
    msg = {"msgId": next_msg_id(s), "sender": call.gid, "sendTime": now_ms(),
           "content": str(call.req.get("content", "")), "receipt": dict(call.req.get("receipt") or {})}
    append_msg(s, msg)
    s["activeTime"] = msg["sendTime"]
    result = {"timex": msg["sendTime"], "msgId": msg["msgId"]}
    pushes, gids = changed(call.ctx, s)
    journal_msg(call.ctx.enterprise, s, msg)
    pushes.insert(0, {"kind": "new_message",
                      "payload": {"session_id": s["sessionId"], "session_ver": s["version"], "msg_id": msg["msgId"]}})
    if failing:
        call.ctx.record["stored_then_failed"] = msg["msgId"]
        if failing["drop"]:
            # Kept and pushed, then the connection drops before any reply: the sender sees a
            # network failure only.
            call.dropped = True
            return {}, pushes, gids
        if failing["pushed"]:
            # Kept and pushed, then refused: the sender's own push comes before the refusal.
            call.late_failure = (failing["status"], failing["message"])
            return {}, pushes, gids
        # Kept, but the answer is lost on the way: the client sees only the failure.
        call.fail(failing["status"], failing["message"])
        return None
    plan = call.ctx.config("send_failures") or {}
    if plan.get("late_reply_ms") and (not plan.get("match") or plan["match"] in message_text(call.req.get("content", ""))):
        call.late_ms = int(plan["late_reply_ms"])
    return {"result": result}, pushes, gids


def failing_try(call, state):
    """The scenario's "send_failures" {"tries", "status", "message", "after_store", "drop", "pushed",
    "match", "late_failure_ms"}:
    the first "tries" sends of each account since the scenario was set (only those whose content
    holds the text "match", when given) fail with that status; with
    "after_store" the first of them keeps the message before failing (a reply lost on the way),
    and with "drop" as well that reply is no reply at all: the connection closes, with "pushed" the
    message is pushed before the refusal goes out; "late_failure_ms"
    holds a refusal (without "after_store") back that long. None when this try passes."""
    plan = call.ctx.config("send_failures")
    if not plan:
        return None
    if plan.get("match") and plan["match"] not in message_text(call.req.get("content", "")):
        return None
    tries = state.setdefault("tries", {})
    key = "%d/%s" % (call.gid, json.dumps(plan, sort_keys=True))
    tries[key] = tries.get(key, 0) + 1
    if tries[key] > int(plan.get("tries", 0)):
        return None
    after_store = bool(plan.get("after_store", False)) and tries[key] == 1
    return {"status": int(plan.get("status", 9)), "message": plan.get("message", "server busy"),
            "after_store": after_store, "drop": after_store and bool(plan.get("drop", False)),
            "pushed": after_store and bool(plan.get("pushed", False)),
            "late_ms": int(plan.get("late_failure_ms", 0))}


def message_text(content):
    """The decoded text of a send's Base64 content ("" when it is not Base64)."""
    try:
        return base64.b64decode(str(content)).decode("utf-8", "replace")
    except ValueError:
        return ""


def send_sms(call, state):
    known = {str(u.get("mobile")) for u in call.ctx.enterprise.data.get("users", [])}
    mobiles = [str(m) for m in call.req.get("mobiles", [])]
    return {"result": {"timex": now_ms(), "msgId": int(time.time()), "version": 1, "status": {"code": 0},
                       "success": {"mobiles": [m for m in mobiles if m in known]},
                       "fail": {"mobiles": [m for m in mobiles if m not in known]}}}, [], []


def message_list(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    low, high = int(call.req.get("from", 0)), int(call.req.get("to", 0))
    msgs = [message_object(s, m) for m in visible(s, call.gid) if low <= m["msgId"] <= high]
    if not msgs:
        call.fail(NO_MESSAGES, "no messages")
        return None
    return {"msgList": msgs}, [], []


def message_lasts(call, state):
    msgs, absent = [], []
    for sid in call.req.get("sessions", []):
        s = state["sessions"].get(sid)
        if s is None or call.gid not in s["members"]:
            absent.append(sid)
        elif visible(s, call.gid):
            msgs.append(message_object(s, visible(s, call.gid)[-1]))
    return {"ack": {"msgs": msgs, "Absence": absent}}, [], []


def revoke(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    script = call.ctx.scripted()
    if script and script.get("status"):
        # A scripted refusal (1014, 1015) recalls nothing.
        call.fail(int(script["status"]), script.get("message", "refused"))
        return None
    refusal = recall(state, s, call.gid, int(call.req.get("msgId", 0)))
    if refusal:
        call.fail(ILLEGAL, refusal)
        return None
    return ({},) + changed(call.ctx, s)


def recall(state, s, actor, msg_id):
    """The sender, or the group's owner or an administrator, recalls a message; every member
    (the actor's other devices too) gets a recall event (type 11). A refusal text, or None."""
    msg = find_message(s, msg_id)
    if msg is None:
        return "no such message"
    by_manager = msg["sender"] != actor
    if by_manager and actor != s["initiator"] and actor not in s["admins"]:
        return "not your message"
    msg["revoked"] = True
    for gid in s["members"]:
        queue_event(state, gid, {"eventType": 11,
                                 "content": {"sessionId": s["sessionId"], "msgId": msg_id, "sender": msg["sender"],
                                             "adminRevoke": by_manager}})
    return None


def set_has_read(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    msg_id = int(call.req.get("msgId", 0))
    s["lastRead"][call.gid] = max(msg_id, s["lastRead"].get(call.gid, 0))
    call.ctx.enterprise.note({"sid": s["sessionId"], "read": [call.gid, s["lastRead"][call.gid]]})
    return {}, [{"kind": "msg_read", "payload": {"session_id": s["sessionId"], "msg_id": msg_id,
                                                 "timex": int(call.req.get("time", 0))}}], [call.gid]


# --- sessions

def new_session(state, sid, gid, members, **fields):
    s = {"sessionId": sid, "type": 0, "isGroup": False, "title": "", "members": sorted(set(members)),
         "initiator": gid, "admins": [], "right": 0, "version": 1, "activeTime": now_ms(), "msgs": [], "topMsgId": 0,
         "announcement": None, "noDisturb": [], "lastRead": {}, "removed": {}, "states": {},
         "idBase": max(state["idBase"], state.get("id_floors", {}).pop(sid, 0))}
    s.update(fields)
    state["sessions"][sid] = s
    return s


def open_single(call, state):
    peers = [int(g) for g in call.req.get("member", [])]
    if len(peers) != 1:
        call.fail(MEMBER_EMPTY, "one peer expected")
        return None
    low, high = sorted((call.gid, peers[0]))
    sid = "%d-%d" % (low, high)
    s = state["sessions"].get(sid) or new_session(state, sid, call.gid, [low, high])
    return {"sessInfo": session_entry(s, call.gid)}, [], []


def open_multiple(call, state, rca=False):
    members = [int(g) for g in call.req.get("member", [])]
    if not members:
        call.fail(MEMBER_EMPTY, "member is empty")
        return None
    others = sorted(set(members) - {call.gid})
    if rca and len(others) == 1:
        # An rca chat with one peer is a one-to-one session (type 10) under the pair's id.
        low, high = sorted((call.gid, others[0]))
        sid = "%d-%d" % (low, high)
        s = state["sessions"].get(sid) or new_session(state, sid, call.gid, [low, high], type=10)
        return {"sessInfo": session_entry(s, call.gid)}, [], []
    s = new_session(state, "g-" + uuid.uuid4().hex[:12], call.gid, members + [call.gid], type=11 if rca else 1,
                    isGroup=bool(call.req.get("isGroup", True)), title=str(call.req.get("title", "")))
    pushes, gids = changed(call.ctx, s)
    return {"sessInfo": session_entry(s, call.gid)}, pushes, gids


def open_rca(call, state):
    return open_multiple(call, state, rca=True)


def open_app(call, state):
    sid = "%s-%d" % (call.req.get("appId", ""), call.gid)
    s = state["sessions"].get(sid) or new_session(state, sid, call.gid, [call.gid], type=6)
    return {"sessInfo": session_entry(s, call.gid)}, [], []


def get_info(call, state):
    s = member_session(call, state)
    return None if s is None else ({"sessInfo": session_entry(s, call.gid)}, [], [])


def info_list(call, state):
    entries = [session_entry(state["sessions"][sid], call.gid) for sid in call.req.get("sessionIds", [])
               if sid in state["sessions"] and call.gid in state["sessions"][sid]["members"]]
    return {"sessList": entries}, [], []


def history_snippet(call, state):
    mine = sorted((s for s in state["sessions"].values() if call.gid in s["members"]),
                  key=lambda s: -s["activeTime"])
    start, count = int(call.req.get("from", 0)), int(call.req.get("count", 100))
    entries = []
    for s in mine[start:start + count]:
        full = session_entry(s, call.gid)
        entry = {k: full[k] for k in ("firstMsgId", "lastReadMsgId", "remMsgId", "visibility")}
        entry.update({k: full["commSession"][k] for k in ("sessionId", "activeTime", "maxMsgId", "version")})
        entry["member"] = s["members"]
        entries.append(entry)
    return {"sessList": entries}, [], []


def update_info(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    s["title"] = str(call.req.get("title", s["title"]))
    if "isGroup" in call.req:
        s["isGroup"] = bool(call.req["isGroup"])
    return ({},) + changed(call.ctx, s)


def update_member(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    removed = {int(g) for g in call.req.get("rem", [])}
    if s["initiator"] in removed:
        call.fail(CANT_REMOVE_OWNER, "can not remove the owner")
        return None
    before = list(s["members"])
    s["members"] = sorted((set(s["members"]) | {int(g) for g in call.req.get("add", [])}) - removed)
    pushes, gids = changed(call.ctx, s, set(before) | set(s["members"]))
    c = session_entry(s, call.gid)["commSession"]
    return {"commSession": {k: c[k] for k in ("activeTime", "maxMsgId", "sessionId", "isGroup", "member")}}, \
        pushes, gids


def update_right(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    s["right"] = int(call.req.get("right", 0))
    return ({},) + changed(call.ctx, s)


def rca_update(call, state):
    if "add" in call.req or "rem" in call.req:
        return update_member(call, state)
    if "right" in call.req:
        return update_right(call, state)
    return update_info(call, state)


def update_admin(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    if call.gid != s["initiator"]:
        call.fail(NOT_ADMIN, "not the group's administrator")
        return None
    owner = int(call.req.get("initiator", 0) or 0)
    if owner and owner != s["initiator"]:
        # Handing the group over: the new owner must be a member.
        if owner not in s["members"]:
            call.fail(ILLEGAL, "the new owner is not a member")
            return None
        s["initiator"] = owner
    admins = (set(s["admins"]) | {int(g) for g in call.req.get("addAdminList", [])}) - \
        {int(g) for g in call.req.get("delAdminList", [])}
    s["admins"] = sorted(admins)
    return ({},) + changed(call.ctx, s)


def exit_session(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    gids = list(s["members"])
    s["members"].remove(call.gid)
    return ({},) + changed(call.ctx, s, gids)


def destroy(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    if call.gid != s["initiator"]:
        call.fail(NOT_ADMIN, "not the group's administrator")
        return None
    del state["sessions"][s["sessionId"]]
    return ({},) + changed(call.ctx, s)


def remove_sessions(call, state):
    for item in call.req.get("session", []):
        s = state["sessions"].get(item.get("id"))
        if s is not None and call.gid in s["members"]:
            s["removed"][call.gid] = int(item.get("msgid", 0))
    return {}, [], []


# --- announcements, events, push mode

def announcement(call, state):
    s = state["sessions"].get(call.req.get("sessionId"))
    if s is None or s["announcement"] is None:
        call.fail(NO_SESSION, "no announcement")
        return None
    return s["announcement"].setdefault("confirmed", [])


def announce_status(call, state):
    confirmed = announcement(call, state)
    return None if confirmed is None else ({"isConfirm": int(call.req.get("gid", 0)) in confirmed}, [], [])


def announce_list(call, state):
    confirmed = announcement(call, state)
    return None if confirmed is None else ({"gids": confirmed}, [], [])


def announce_count(call, state):
    confirmed = announcement(call, state)
    return None if confirmed is None else ({"count": len(set(confirmed))}, [], [])


def announce_todo(call, state):
    gid = int(call.req.get("gid", 0))
    todo = [s["sessionId"] for s in state["sessions"].values()
            if s["announcement"] is not None and gid in s["members"]
            and gid not in s["announcement"].get("confirmed", [])]
    return {"sessionIds": todo}, [], []


def announce_confirm(call, state):
    confirmed = announcement(call, state)
    if confirmed is None:
        return None
    confirmed.append(int(call.req.get("gid", 0)))
    return {}, [], []


def event_list(call, state):
    return {"events": state["events"].get(call.gid, [])}, [], []


def event_read(call, state):
    """Marks the caller's events read up to the id: the client names the largest id it fetched."""
    events = state["events"].get(call.gid, [])
    event_id = int(call.req.get("id", 0))
    state["events"][call.gid] = [e for e in events if int(e.get("id", 0)) > event_id]
    return {}, [], []


def queue_event(state, gid, event):
    """Adds an event ({"eventType", "content"}) to the user's waiting events under a new id."""
    state["event_seq"] = state.get("event_seq", 100000) + 1
    queued = dict(event, id=state["event_seq"])
    state["events"].setdefault(int(gid), []).append(queued)
    return queued["id"]


def pushmode_get(call, state):
    return {"ack": {"ssnList": [s["sessionId"] for s in state["sessions"].values()
                                if call.gid in s["noDisturb"]]}}, [], []


def pushmode_set(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    quiet = set(s["noDisturb"]) - {call.gid}
    s["noDisturb"] = sorted(quiet | ({call.gid} if call.req.get("on") else set()))
    return {}, [], []


# --- receipts and message states

def find_message(s, msg_id):
    return next((m for m in s["msgs"] if m["msgId"] == int(msg_id)), None)


def receipt_status(call, state):
    s = member_session(call, state)
    msg = None if s is None else find_message(s, call.req.get("msgId", 0))
    if s is None:
        return None
    if msg is None:
        call.fail(ILLEGAL, "no such message")
        return None
    return {"read": [int(g) for g, read in msg["receipt"].items() if read]}, [], []


def receipt_mset(call, state):
    s = member_session(call, state)
    if s is None:
        return None
    read_receipts(state, s, call.gid, call.req.get("msgIds", []))
    return {}, [], []


def read_receipts(state, s, reader, msg_ids):
    """Reads the receipt messages; the receipt changes made, in order."""
    made = []
    for msg_id in msg_ids:
        msg = find_message(s, msg_id)
        if msg is not None and msg["receipt"].get(str(reader)) is False:
            msg["receipt"][str(reader)] = True
            state["receipt_version"] += 1
            change = {"version": state["receipt_version"], "sender": msg["sender"], "sessionId": s["sessionId"],
                      "msgId": msg["msgId"]}
            state["receipt_changes"].append(change)
            made.append(change)
    return made


def receipt_notice(change, reader):
    """The read-receipt notice (data type 5) that the message's sender gets."""
    content = {"type": 6, "content": {"version": change["version"], "gid": reader, "msgId": change["msgId"],
                                      "sessionId": change["sessionId"]}}
    return notice_push(5, json.dumps(content).encode())


def notice_push(data_type, data):
    return {"kind": "notice", "payload": {"data_type": int(data_type), "content": base64.b64encode(data).decode()}}


def receipt_new(call, state):
    since = int(call.req.get("version", 0))
    latest = {}
    for change in state["receipt_changes"]:
        if change["version"] > since and change["sender"] == call.gid:
            latest[(change["sessionId"], change["msgId"])] = change
    entries = []
    for (sid, msg_id) in sorted(latest):
        msg = find_message(state["sessions"][sid], msg_id) if sid in state["sessions"] else None
        if msg is not None:
            entries.append({"sessionId": sid, "msgId": msg_id,
                            "read": [int(g) for g, read in msg["receipt"].items() if read]})
    return {"version": state["receipt_version"], "list": entries}, [], []


def state_get(call, state):
    ask = call.req.get("msg", {})
    s = member_session(call, state, ask.get("sessionId"))
    if s is None:
        return None
    mine = s["states"].get(str(call.gid), {})
    return {"state": [{"msgId": int(m), "state": mine.get(str(m), UNREAD_STATE)} for m in ask.get("msgId", [])]}, [], []


def state_set(call, state):
    change = call.req.get("msgState", {})
    s = member_session(call, state, change.get("sessionId"))
    if s is None:
        return None
    mine = s["states"].setdefault(str(call.gid), {})
    for msg_id in change.get("msgId", []):
        mine[str(msg_id)] = int(change.get("state", 0))
    return {}, [], []


def control_messages(ent, config, request):
    """/control/enterprise/messages: messages written by any member without a client, as a send
    would keep them. {sessionId, sender, texts: [..]} or {..., count: n} (texts "message <i>") or
    {..., contents: [content objects]}; with "receipt" the other members are asked to confirm them;
    with "push" (default true) the members' devices get one new_message and one session_changed
    push per message, as after a send; "sendTime" (ms) dates them in the past. Replies the new ids
    and the session's version."""
    sid, sender = request.get("sessionId"), int(request.get("sender", 0))
    texts = request.get("texts") or ["message %d" % (i + 1) for i in range(int(request.get("count", 0)))]
    # Whole content objects (a poke, a notice) are kept as they are.
    contents = request.get("contents") or [{"text": [{"txt": text}], "msgType": int(request.get("msgType", 0))}
                                           for text in texts]
    pushes = []
    with ent.lock:
        s = live(ent)["sessions"].get(sid)
        if s is None or sender not in s["members"]:
            return {"error": "no such session or sender"}
        ids = []
        next_id = next_msg_id(s)
        for content in contents:
            msg = {"msgId": next_id, "sender": sender, "sendTime": int(request.get("sendTime") or now_ms()),
                   "content": base64.b64encode(json.dumps(content).encode()).decode(),
                   "receipt": {str(g): False for g in s["members"] if g != sender} if request.get("receipt") else {}}
            append_msg(s, msg)
            next_id += 1
            s["activeTime"] = msg["sendTime"]
            s["version"] += 1
            journal_msg(ent, s, msg)
            ids.append(msg["msgId"])
            pushes.append({"kind": "new_message", "payload": {"session_id": sid, "session_ver": s["version"],
                                                              "msg_id": msg["msgId"]}})
            pushes.append({"kind": "session_changed", "payload": {"session_id": sid, "session_ver": s["version"]}})
        members = list(s["members"])
        version = s["version"]
    delivered = 0
    if request.get("push", True):
        # The packet server reads control lines of up to 64 KiB: the pushes go in slices.
        for start in range(0, len(pushes), 200):
            delivered = max(delivered, push_bridge.push_to_users(config, members, pushes[start:start + 200]))
    return {"msgIds": ids, "version": version, "pushed_to": delivered}

def decoded_content(msg):
    """A kept message's content as the object its sender wrote (its text when it is no JSON)."""
    text = message_text(msg["content"])
    try:
        return json.loads(text)
    except ValueError:
        return text


def control_session(ent, config, request):
    """/control/enterprise/session: a session the server made by itself, such as a broadcast
    ("broadcast-...") or system ("system-...") session. {sessionId, members, type, title,
    isGroup, announcement}; the first member starts it; "announcement" ({"confirmed": [gids]})
    gives it an announcement waiting for the others' confirmation. An existing session is kept.
    Replies {"sessionId"}."""
    sid = request.get("sessionId")
    if not sid:
        return {"error": "no sessionId"}
    with ent.changing():
        state = live(ent)
        if sid not in state["sessions"]:
            members = [int(g) for g in request.get("members", [])]
            new_session(state, sid, members[0] if members else 0, members, type=int(request.get("type", 0)),
                        title=str(request.get("title", "")), isGroup=bool(request.get("isGroup", False)))
            if isinstance(request.get("announcement"), dict):
                state["sessions"][sid]["announcement"] = {
                    "confirmed": [int(g) for g in request["announcement"].get("confirmed", [])]}
    return {"sessionId": sid}


def control_act(ent, config, request):
    """/control/enterprise/act: a member acts without a client. {"as": gid, "op", "sessionId",
    "msgId" | "msgIds"}; op "revoke" recalls a message as the sender or a manager would (recall
    events for every member, session_changed pushes), "read_receipt" reads receipt messages (with
    "notify", each sender's devices get the read-receipt notice), "history" replies the messages
    the member is served (those above "after", when given), {"messages": [{"msgId", "sender",
    "content": the decoded object}]};
    "create" makes the group sessionId with "members" and "title", "rename" gives it "title",
    "members" adds "add" and removes "remove" (each with session_changed pushes to the members,
    before and after). Replies {} or {"error"}."""
    actor, sid = int(request.get("as", 0)), request.get("sessionId")
    op = request.get("op")
    with ent.changing() as change:
        change["durable"] = op != "history"
        state = live(ent)
        if op == "create" and sid not in state["sessions"]:
            # A group a colleague makes with others: no message yet, only the change's push.
            members = sorted({actor} | {int(g) for g in request.get("members", [])})
            new_session(state, sid, actor, members, type=1, isGroup=True, title=str(request.get("title", "")))
        s = state["sessions"].get(sid)
        if s is None or actor not in s["members"]:
            return {"error": "no such session or member"}
        if op == "history":
            after = int(request.get("after", 0))
            return {"messages": [{"msgId": m["msgId"], "sender": m["sender"], "content": decoded_content(m)}
                                 for m in visible(s, actor) if m["msgId"] > after]}
        if op == "revoke":
            refusal = recall(state, s, actor, int(request.get("msgId", 0)))
            if refusal:
                return {"error": refusal}
            pushes, gids = changed(None, s)
        elif op == "create":
            pushes, gids = changed(None, s)
        elif op == "rename":
            s["title"] = str(request.get("title", s["title"]))
            pushes, gids = changed(None, s)
        elif op == "members":
            before = list(s["members"])
            added = [int(g) for g in request.get("add", [])]
            removed = {int(g) for g in request.get("remove", [])}
            s["members"] = sorted((set(s["members"]) | set(added)) - removed)
            pushes, gids = changed(None, s, sorted(set(before) | set(s["members"])))
        elif op == "read_receipt":
            made = read_receipts(state, s, actor, request.get("msgIds", []))
            if not request.get("notify"):
                return {}
        else:
            return {"error": "unknown op"}
    if op == "read_receipt":
        return {"pushed_to": sum(push_bridge.push_to_users(config, [change["sender"]], [receipt_notice(change, actor)])
                                 for change in made)}
    return {"pushed_to": push_bridge.push_to_users(config, gids, pushes)}


def control_notice(ent, config, request):
    """/control/enterprise/notice: queues server events and pushes a notice, as the server does when
    something changed elsewhere. {"gids" (default: signed_in_gid), "events": [{"eventType",
    "content"}], "dataType", "content" (text as it is, or a JSON value sent as its compact text),
    "base64" (the content's bytes in Base64, as type 6 carries them)}. Without "dataType" only the
    events are queued. Replies the new "eventIds" and "pushed_to"."""
    gids = [int(g) for g in request.get("gids") or [config("signed_in_gid")]]
    with ent.changing():
        state = live(ent)
        ids = [queue_event(state, gid, event) for event in request.get("events", []) for gid in gids]
    if "dataType" not in request:
        return {"eventIds": ids, "pushed_to": 0}
    content = request.get("content", "")
    data = (content if isinstance(content, str) else json.dumps(content, separators=(",", ":"))).encode()
    if request.get("base64"):
        data = base64.b64encode(data)
    pushed = push_bridge.push_to_users(config, gids, [notice_push(request["dataType"], data)])
    return {"eventIds": ids, "pushed_to": pushed}


# What each handler writes: nothing (a read), a journaled change, or a session when it makes one.
NEW_SESSION = "new session"
WRITES = {handler: False for handler in (
    send, set_has_read, send_sms, message_list, message_lasts, get_info, info_list, history_snippet,
    announce_status, announce_list, announce_count, announce_todo, event_list, pushmode_get, receipt_status,
    receipt_new, state_get)}
WRITES.update({handler: NEW_SESSION for handler in (open_single, open_multiple, open_rca, open_app)})

ROUTES = {path: served(handler, WRITES.get(handler, True)) for path, handler in {
    MSG + "client.message.send": send,
    MSG + "appsession.send": send,
    RCA + "msgsend": send,
    MSG + "client.message.send.sms": send_sms,
    MSG + "client.message.list": message_list,
    MSG + "client.message.list.lasts": message_lasts,
    MSG + "client.message.revoke": revoke,
    RCA + "msgrevoke": revoke,
    MSG + "client.message.set.has.read": set_has_read,
    MSG + "client.session.open.single": open_single,
    MSG + "client.session.open.multiple": open_multiple,
    RCA + "sessionopen": open_rca,
    MSG + "appsession.open": open_app,
    MSG + "client.session.get.info": get_info,
    MSG + "client.session.info.list": info_list,
    MSG + "client.session.history.snippet": history_snippet,
    MSG + "client.session.update.info": update_info,
    MSG + "client.session.update.member": update_member,
    RCA + "sessionupdate": rca_update,
    MSG + "session.updateadmin": update_admin,
    MSG + "session.updateright": update_right,
    MSG + "session.exit": exit_session,
    RCA + "sessionexit": exit_session,
    MSG + "session.destroy": destroy,
    RCA + "sessiondestroy": destroy,
    MSG + "client.session.remove": remove_sessions,
    INFO + "session.announce.status.get": announce_status,
    INFO + "session.announce.list.get": announce_list,
    INFO + "session.announce.confirm.count": announce_count,
    INFO + "session.announce.todo.list": announce_todo,
    INFO + "session.announce.confirm": announce_confirm,
    INFO + "event.list": event_list,
    INFO + "event.read": event_read,
    "/v3/api/zrpush/pushmode/get": pushmode_get,
    "/v3/api/zrpush/pushmode/set": pushmode_set,
    MSG + "receipt.status": receipt_status,
    MSG + "receipt.mset": receipt_mset,
    MSG + "receipt.new": receipt_new,
    INFO + "msg.state.get.multi": state_get,
    INFO + "msg.state.set": state_set,
}.items()}
