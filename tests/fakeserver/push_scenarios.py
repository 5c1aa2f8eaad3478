"""The signed-in side of the packet channel for tests: server pushes with the client's
acknowledgements recorded, presence queries, subscriptions and change events, and the statistics
exchange. packet_server.py offers it every packet the client sends on the packet channel and the
control commands it does not know itself (README.md, "Pushes, presence and statistics").
"""
import asyncio
import sys

# kind -> (push command, acknowledgement command or None)
PUSH_KINDS = {
    "new_message": (0x10030, 0x10031),
    "session_changed": (0x10032, 0x10033),
    "transmit": (0x10034, None),
    "msg_read": (0x10038, 0x10039),
    "notice": (0x10052, None),
}
ACK_KIND = {ack: kind for kind, (_, ack) in PUSH_KINDS.items() if ack}

# Presence: the user table and the RCA table are served alike under their own commands.
GET_STATE = {0x10020: ("user", 0x10021), 0x10027: ("rca", 0x10028)}
DEL_STATE = {0x10022: ("user", 0x10023), 0x10029: ("rca", 0x1002A)}
STATE_CHANGE_EVENT = {"user": 0x10026, "rca": 0x1002B}
SET_MY_STATE_REQ = 0x10024
SET_MY_STATE_RSP = 0x10025

CUSTOM_STATIS_REQ = 0x10046
CUSTOM_STATIS_RSP = 0x10047
STATIS_REPORT_RESULT_REQ = 0x10048


class PushScenarios:
    OPS = ("push", "acks", "wait_acks", "presence", "presence_config", "presence_info", "statis_request",
           "statis", "wait_packets")

    def __init__(self, protocol, frame):
        self.protocol = protocol
        self.frame = frame
        self.gid_of = lambda conn: None  # the signed-in gid of a connection, set by the packet server
        self.reset()

    def reset(self):
        self.pushes = {}  # packet id -> what was pushed and how often it was acknowledged
        self.stray_acks = []
        self.acknowledged = 0  # pushes acknowledged at least once
        self.sequence = 0
        self.states = {"user": {}, "rca": {}}
        self.subscriptions = {}  # connection -> {"user": set of gids, "rca": set of gids}
        self.my_states = []
        self.my_state_result = 0
        # Off by default, so that tests of the bare transport see no answers they did not ask for.
        self.answer_presence = False
        self.statis_requests = []
        self.statis_answers = []
        self.statis_reports = []
        self.received = {}  # command -> how many the client sent
        self.changed = asyncio.Condition()

    def _next_id(self, prefix):
        self.sequence += 1
        return "{%s-%d}" % (prefix, self.sequence)

    async def _send(self, conn, cmd, packet_id, payload):
        await conn.write(self.frame(self.protocol.build({"cmd": cmd, "packet_id": packet_id, "payload": payload})),
                         None)

    async def _wait(self, condition, timeout):
        async with self.changed:
            await asyncio.wait_for(self.changed.wait_for(condition), timeout)

    # --- packets from the client

    async def on_packet(self, conn, view):
        cmd = view.get("cmd")
        try:
            await self._serve(conn, view)
        except (KeyError, ValueError, TypeError) as error:  # a malformed request: tell the test's log
            print("push_scenarios: packet", cmd, "not served:", error, file=sys.stderr, flush=True)
        self.received[cmd] = self.received.get(cmd, 0) + 1
        async with self.changed:
            self.changed.notify_all()

    async def _serve(self, conn, view):
        cmd, payload = view["cmd"], view.get("payload", {})
        if cmd in ACK_KIND:
            self._record_ack(cmd, view)
        elif not self.answer_presence and (cmd in GET_STATE or cmd in DEL_STATE or cmd == SET_MY_STATE_REQ):
            return
        elif cmd in GET_STATE:
            table, answer = GET_STATE[cmd]
            gids = list(dict.fromkeys(int(g) for g in payload.get("gid", [])))
            self._subscribed(conn)[table].update(gids)
            states = [{"gid": str(g), "state": self.states[table].get(g, 0)} for g in gids]
            await self._send(conn, answer, view["packet_id"], {"user_state": states})
        elif cmd in DEL_STATE:
            table, answer = DEL_STATE[cmd]
            self._subscribed(conn)[table].difference_update(int(g) for g in payload.get("gid", []))
            await self._send(conn, answer, view["packet_id"], {})
        elif cmd == SET_MY_STATE_REQ:
            self.my_states.append(payload.get("state"))
            # One's own state is what the user table then answers for one's gid.
            gid = self.gid_of(conn)
            if gid is not None and payload.get("state") is not None:
                self.states["user"][int(gid)] = int(payload["state"])
            await self._send(conn, SET_MY_STATE_RSP, view["packet_id"], {"result": self.my_state_result})
        elif cmd == CUSTOM_STATIS_RSP:
            self.statis_answers.append({"packet_id": view["packet_id"],
                                        "answers_request": view["packet_id"] in self.statis_requests,
                                        "extensions": view["extensions"]})
        elif cmd == STATIS_REPORT_RESULT_REQ:
            self.statis_reports.append({"succ": payload.get("succ")})

    def _record_ack(self, cmd, view):
        push = self.pushes.get(view["packet_id"])
        if push is None or PUSH_KINDS[push["kind"]][1] != cmd:
            self.stray_acks.append({"cmd": cmd, "packet_id": view["packet_id"]})
            return
        push["acks"] += 1
        if push["acks"] == 1:
            self.acknowledged += 1
        # An acknowledgement carries its answer message, which has no fields.
        push["ack_well_formed"] = view["extensions"] == [cmd] and view.get("payload") == {}

    def _subscribed(self, conn):
        return self.subscriptions.setdefault(conn, {"user": set(), "rca": set()})

    # --- used by the control commands here and by the login scenarios' soak

    async def send_pushes(self, conn, items):
        """Writes the pushes ({"kind", "payload", ["packet_id"]}) at once; their packet ids."""
        sent, data = [], b""
        for item in items:
            kind = item["kind"]
            packet_id = item.get("packet_id") or self._next_id("push")
            cmd = PUSH_KINDS[kind][0]
            self.pushes[packet_id] = {"packet_id": packet_id, "kind": kind, "acks": 0}
            data += self.frame(self.protocol.build({"cmd": cmd, "packet_id": packet_id,
                                                    "payload": item.get("payload", {})}))
            sent.append(packet_id)
        await conn.write(data, None)
        return sent

    async def wait_acknowledged(self, want, timeout):
        """Waits until that many pushes were acknowledged at least once; how many were."""
        await self._wait(lambda: self.acknowledged >= want, timeout)
        return self.acknowledged

    # --- control

    async def command(self, channel, request):
        op = request["op"]
        timeout = request.get("timeout", 10)
        if op == "push":
            return {"packet_ids": await self.send_pushes(channel.current(), request.get("pushes", [request]))}
        if op == "acks":
            return {"pushes": list(self.pushes.values()), "stray": self.stray_acks}
        if op == "wait_acks":
            return {"acknowledged": await self.wait_acknowledged(request.get("count", 1), timeout)}
        if op == "presence":
            return {"notified": await self._change_states(channel, request)}
        if op == "presence_config":
            self.answer_presence = bool(request.get("answer", self.answer_presence))
            self.my_state_result = request.get("set_my_state_result", self.my_state_result)
            return {}
        if op == "presence_info":
            subscribed = self._subscribed(channel.current())
            return {"my_states": self.my_states,
                    "subscriptions": {table: sorted(gids) for table, gids in subscribed.items()}}
        if op == "statis_request":
            packet_id = request.get("packet_id") or self._next_id("statis")
            self.statis_requests.append(packet_id)
            payload = {"data": request["data"]} if "data" in request else {}
            await self._send(channel.current(), CUSTOM_STATIS_REQ, packet_id, payload)
            return {"packet_id": packet_id}
        if op == "statis":
            return {"requests": self.statis_requests, "answers": self.statis_answers,
                    "reports": self.statis_reports}
        if op == "wait_packets":
            cmd, want = request["cmd"], request.get("count", 1)
            await self._wait(lambda: self.received.get(cmd, 0) >= want, timeout)
            return {"received": self.received.get(cmd, 0)}
        raise ValueError(f"unknown op {op!r}")

    async def _change_states(self, channel, request):
        """Updates the table and sends each open connection the changes it subscribed to."""
        table = "rca" if request.get("rca") else "user"
        changes = [(int(s["gid"]), int(s["state"])) for s in request.get("states", [])]
        self.states[table].update(changes)
        notified = 0
        for conn in channel.connections:
            subscribed = self.subscriptions.get(conn, {}).get(table, set())
            wanted = [{"gid": str(gid), "state": state} for gid, state in changes if gid in subscribed]
            if conn.closed or not wanted:
                continue
            await self._send(conn, STATE_CHANGE_EVENT[table], self._next_id("state"), {"user_state": wanted})
            notified += 1
        return notified
