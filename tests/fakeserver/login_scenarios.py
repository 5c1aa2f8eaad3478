"""The sign-in side of the packet channels for tests: logins of every kind and relogins with the
result codes a test asks for, the heartbeat in both directions, kick-outs, the QR-code flow on the
wss channel (ready, scan, confirm, then the QR-code login on the packet channel) and the push soak
that drops the connection at intervals. packet_server.py offers it every packet the client sends on
either channel and the control commands it does not know itself (README.md, "Sign-in, heartbeat,
kick-out and QR-code login").
"""
import asyncio
import base64
import hashlib
import sys

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

USER_RELOGIN_REQ = 0x10001
USER_LOGIN_REQ = 0x10002
USER_LOGIN_RSP = 0x10003
USER_KICK_OUT_EVENT = 0x10009
HELLO_REQ = 0x9000
HELLO_RSP = 0x9001
QRCODE_READY_REQ = 0x10010
QRCODE_SCAN_REQ = 0x10040
QRCODE_SCAN_RSP = 0x10041
QRCODE_CONFIRM_REQ = 0x10042
QRCODE_CONFIRM_RSP = 0x10043

# Results of UserLoginRsp used below.
SUCC, USER_NOT_EXISTS, PASSWORD_ERROR, THRID_AUTH_TYPE = 0, 1, 3, 4
RELOGIN_KEY_INVALID, SMSAUTH_REQUIRED, LOGIN_KEY_INVALID = 10, 11, 13
# The settings' answer to a password change whose old password is wrong ("Password Error").
PASSWORD_ERROR_1043 = 1043

# The texts a refusal carries in "error_message", as the enterprise's server words them for the
# user: in Chinese, which the login page's dictionaries translate.
# The version a signed-in account records: new enough for everything the client gates on it.
SERVER_VER = 23208100
REFUSAL_TEXTS = {USER_NOT_EXISTS: "帐号不存在", PASSWORD_ERROR: "帐号或密码错误"}

DEFAULT_USER = {"account": "alice", "password": "secret-1", "gid": "55", "buin": 10001, "mobile": "13800000000",
                "email": "alice@example.com", "chs_name": "Alice", "eng_name": "Alice A", "phone": "100",
                "gender": 2, "org_id": 7}

DEFAULTS = {
    "users": [DEFAULT_USER],
    "sms_code": "246810",
    "reverse_keys": {"rev-1": "alice"},
    # The word in the key of the aes_pwd form; the client's default.
    "password_word": "velmoqt-login",
    # A login without aes_pwd is answered with THRID_AUTH_TYPE (4) first.
    "require_aes": False,
    # Scripted answers, used up one per request before any check: a result number, or an object
    # of UserLoginRsp fields (protobuf JSON) with at least "result".
    "login_results": [],
    "relogin_results": [],
    "http_token": "test-http-token",
    # Heartbeat answers: on/off, seconds of delay, and the HelloRsp fields (null leaves one out).
    "answer_hello": True,
    "hello_delay": 0,
    "hello_interval": None,
    "hello_server_time": None,
}


def md5_hex(data, padded=False):
    if padded and len(data) < 16:
        data = data + b"\0" * (16 - len(data))
    return hashlib.md5(data).hexdigest()


def decipher(data, key):
    """AES-CBC with the IV in front and PKCS#7 padding, as the client enciphers; None on failure."""
    if len(data) < 32 or len(data) % 16:
        return None
    decryptor = Cipher(algorithms.AES(key), modes.CBC(data[:16])).decryptor()
    try:
        unpadder = padding.PKCS7(128).unpadder()
        return unpadder.update(decryptor.update(data[16:]) + decryptor.finalize()) + unpadder.finalize()
    except ValueError:
        return None


def password_form_matches(form_b64, password, padded):
    """The account manager's stored forms: AES of MD5hex(password) under MD5hex of that text."""
    plain = md5_hex(password.encode(), padded).encode()
    return decipher(base64.b64decode(form_b64 or ""), md5_hex(plain, padded).encode()) == plain


class LoginScenarios:
    OPS = ("login_config", "login_info", "kick", "server_hello", "qr_scan", "qr_confirm", "wait_qr_packets",
           "wait_logins", "soak", "soak_status", "user_lang", "set_password")

    def __init__(self, protocol, frame, pushes):
        self.protocol = protocol
        self.frame = frame
        self.pushes = pushes
        self.reset()

    def reset(self):
        if getattr(self, "soak_task", None):
            self.soak_task.cancel()
        self.config = {name: (list(value) if isinstance(value, list) else value) for name, value in DEFAULTS.items()}
        self.logins = []       # every login and relogin request with the answer it got
        self.sessions = {}     # connection -> account, once a login on it was accepted
        self.languages = {}    # connection -> the "lcid" its accepted login named
        self.relogin_keys = {}
        self.qr_codes = {}     # uuid -> {"account", "login_key", "allowed"}
        self.qr_ready = []     # uuids the client announced, in order
        self.qr_received = {}  # command -> count, on the qr channel
        self.hellos = 0        # HelloReq from the client
        self.hello_answers = 0  # HelloRsp from the client (to the server's HelloReq)
        self.sequence = 0
        self.soak_task = None
        self.soak = {"sent": 0, "drops": 0, "done": False, "error": None}
        self.changed = asyncio.Condition()

    def _next(self, prefix):
        self.sequence += 1
        return "%s-%d" % (prefix, self.sequence)

    async def _notify(self):
        async with self.changed:
            self.changed.notify_all()

    async def _wait(self, condition, timeout):
        async with self.changed:
            await asyncio.wait_for(self.changed.wait_for(condition), timeout)

    async def _send(self, conn, cmd, packet_id, payload):
        await conn.write(self.frame(self.protocol.build({"cmd": cmd, "packet_id": packet_id, "payload": payload})),
                         None)

    def _user(self, **match):
        for user in self.config["users"]:
            if all(user.get(name) == value for name, value in match.items() if value):
                return user
        return None

    # --- the packet channel

    async def on_packet(self, conn, view):
        cmd = view.get("cmd")
        try:
            if cmd == USER_LOGIN_REQ:
                await self._answer_login(conn, view, self._login_result(view))
            elif cmd == USER_RELOGIN_REQ:
                await self._answer_login(conn, view, self._relogin_result(view))
            elif cmd == HELLO_REQ:
                self.hellos += 1
                if self.config["answer_hello"]:
                    asyncio.ensure_future(self._answer_hello(conn, view["packet_id"]))
            elif cmd == HELLO_RSP:
                self.hello_answers += 1
        except (KeyError, ValueError, TypeError) as error:
            print("login_scenarios: packet", cmd, "not served:", error, file=sys.stderr, flush=True)
        await self._notify()

    def _login_result(self, view):
        """(result, user) for a UserLoginReq."""
        if self.config["login_results"]:
            return self.config["login_results"].pop(0), self._user(account=view.get("payload", {}).get("account"))
        request = view.get("payload", {})
        login_type = request.get("login_type")
        if login_type is None:
            return self._qr_login_result(request)
        if login_type == 5:
            account = self.config["reverse_keys"].get(request.get("reverse_key"))
            user = self._user(account=account) if account else None
            return (SUCC, user) if user else (LOGIN_KEY_INVALID, None)
        if login_type in (1, 7):
            field = "email" if login_type == 7 else "mobile"
            user = self._user(**{field: request.get("mobile")})
            if user is None:
                return USER_NOT_EXISTS, None
            return (SUCC, user) if request.get("sms_code") == self.config["sms_code"] else (SMSAUTH_REQUIRED, user)
        user = self._user(account=request.get("account"))
        if user is None:
            return USER_NOT_EXISTS, None
        if login_type in (2, 3) and request.get("sms_code") != self.config["sms_code"]:
            return SMSAUTH_REQUIRED, user
        return self._password_result(view, request, user), user

    def _password_result(self, view, request, user):
        if "aes_pwd" in request:
            key = md5_hex((self.config["password_word"] + view["packet_id"]).encode()).encode()
            plain = decipher(base64.b64decode(request["aes_pwd"]), key)
            if "password_md5" in user:
                return SUCC if plain is not None and md5_hex(plain) == user["password_md5"] else PASSWORD_ERROR
            return SUCC if plain == user["password"].encode() else PASSWORD_ERROR
        if self.config["require_aes"]:
            return THRID_AUTH_TYPE
        if "password_md5" in user:
            # A password changed in a web page: the server holds its MD5 only, so only the form
            # made of that digest can be checked.
            plain = user["password_md5"].encode()
            form = decipher(base64.b64decode(request.get("std_md5_pwd") or ""), md5_hex(plain).encode())
            return SUCC if form == plain else PASSWORD_ERROR
        forms_match = (password_form_matches(request.get("std_md5_pwd"), user["password"], False)
                       and password_form_matches(request.get("vez_md5_pwd"), user["password"], True))
        return SUCC if forms_match else PASSWORD_ERROR

    def _set_password(self, request):
        """A password change the HTTPS side took (the settings' password page, the client's own
        request): the digests of the old password must be the account's; the new one is kept as its
        MD5. {"gid", "old_std", "old_vez", "new_std"} -> {"result": 0 | 1043, "changed"}."""
        user = next((u for u in self.config["users"] if str(u.get("gid")) == str(request.get("gid"))), None)
        if user is None:
            return {"result": SUCC, "changed": False}  # no account of this server's to check
        if "password_md5" in user:
            old_ok = request.get("old_std") == user["password_md5"]
        else:
            secret = user["password"].encode()
            old_ok = request.get("old_std") == md5_hex(secret) and request.get("old_vez") == md5_hex(secret, True)
        if not old_ok:
            return {"result": PASSWORD_ERROR_1043, "changed": False}
        user.pop("password", None)
        user["password_md5"] = str(request.get("new_std"))
        return {"result": SUCC, "changed": True}

    def _qr_login_result(self, request):
        code = self.qr_codes.get(request.get("uuid"))
        if not code or not code["allowed"] or request.get("qrcode_login_key") != code["login_key"]:
            return LOGIN_KEY_INVALID, None
        return SUCC, self._user(account=code["account"])

    def _relogin_result(self, view):
        account = self.relogin_keys.get(view.get("payload", {}).get("relogin_key"))
        if self.config["relogin_results"]:
            return self.config["relogin_results"].pop(0), self._user(account=account)
        return (SUCC, self._user(account=account)) if account else (RELOGIN_KEY_INVALID, None)

    async def _answer_login(self, conn, view, outcome):
        result, user = outcome
        answer = dict(result) if isinstance(result, dict) else {"result": result}
        if answer["result"] in REFUSAL_TEXTS:
            answer.setdefault("error_message", REFUSAL_TEXTS[answer["result"]])
        if answer["result"] == SUCC:
            user = user or DEFAULT_USER
            relogin_key = self._next("relogin-key")
            self.relogin_keys[relogin_key] = user["account"]
            answer.setdefault("gid", user["gid"])
            answer.setdefault("buin", user["buin"])
            answer.setdefault("reloginKey", relogin_key)
            # A user of its own token (a second account) is told apart by the HTTPS side's "tokens".
            answer.setdefault("httpToken", user.get("http_token") or self.config["http_token"])
            answer.setdefault("identifyToken", self._next("identify"))
            answer.setdefault("user_info", {name: user[name] for name in (
                "gid", "account", "mobile", "chs_name", "eng_name", "phone", "email", "gender", "org_id")})
            answer.setdefault("server_info", {"server_ver": SERVER_VER, "server_type": "test"})
            self.sessions[conn] = user["account"]
            self.languages[conn] = view.get("payload", {}).get("client_info", {}).get("lcid", "")
        self.logins.append({"cmd": view["cmd"], "packet_id": view["packet_id"], "payload": view.get("payload", {}),
                            "extensions": view.get("extensions", []), "result": answer["result"],
                            "connection": self._connection_number(conn)})
        await self._send(conn, USER_LOGIN_RSP, view["packet_id"], answer)

    def _connection_number(self, conn):
        if not hasattr(conn, "number"):
            self.sequence += 1
            conn.number = self.sequence
        return conn.number

    async def _answer_hello(self, conn, packet_id):
        if self.config["hello_delay"]:
            await asyncio.sleep(self.config["hello_delay"])
        answer = {}
        if self.config["hello_interval"] is not None:
            answer["interval"] = self.config["hello_interval"]
        if self.config["hello_server_time"] is not None:
            answer["server_time"] = self.config["hello_server_time"]
        if not conn.closed:
            await self._send(conn, HELLO_RSP, packet_id, answer)

    # --- the qr channel

    async def on_qr_packet(self, conn, view):
        cmd = view.get("cmd")
        if cmd == QRCODE_READY_REQ:
            self.qr_ready.append(view.get("payload", {}).get("uuid"))
        self.qr_received[cmd] = self.qr_received.get(cmd, 0) + 1
        await self._notify()

    # --- the push soak

    async def _logged_in_connection(self, channel, timeout):
        def live():
            return [c for c in channel.connections if not c.closed and c in self.sessions]
        await self._wait(lambda: live(), timeout)
        return live()[-1]

    async def _run_soak(self, channel, count, drop_every, batch):
        """Pushes count new messages; after every drop_every of them, once all were acknowledged,
        the connection is reset and the pushes go on over the client's next signed-in one."""
        try:
            while self.soak["sent"] < count:
                conn = await self._logged_in_connection(channel, 30)
                round_end = min(count, self.soak["sent"] + drop_every)
                while self.soak["sent"] < round_end:
                    items = []
                    for _ in range(min(batch, round_end - self.soak["sent"])):
                        self.soak["sent"] += 1
                        items.append({"kind": "new_message", "payload": {
                            "session_id": "soak", "session_ver": 1, "msg_id": str(self.soak["sent"])}})
                    await self.pushes.send_pushes(conn, items)
                await self.pushes.wait_acknowledged(self.soak["sent"], 30)
                if self.soak["sent"] < count:
                    self.soak["drops"] += 1
                    self.sessions.pop(conn, None)
                    await conn.close("abort")
            self.soak["done"] = True
        except Exception as error:  # reported to the test through soak_status
            self.soak["error"] = f"{type(error).__name__}: {error}"
        await self._notify()

    # --- control

    async def command(self, channels, request):
        op = request["op"]
        timeout = request.get("timeout", 10)
        if op == "login_config":
            for name, value in request.items():
                if name == "relogin_keys":  # keys handed out by an earlier run (the demo's kept profile)
                    self.relogin_keys.update(value)
                    # New keys are numbered past them: an old key never comes back for another account.
                    numbers = [int(k.rsplit("-", 1)[1]) for k in value if k.rsplit("-", 1)[-1].isdigit()]
                    self.sequence = max([self.sequence] + numbers)
                elif name in DEFAULTS:
                    self.config[name] = value
                elif name != "op":
                    raise ValueError(f"unknown login setting {name!r}")
            return {}
        if op == "login_info":
            return {"logins": self.logins, "hellos": self.hellos, "hello_answers": self.hello_answers,
                    "qr_ready": self.qr_ready, "qr_received": {str(k): v for k, v in self.qr_received.items()},
                    "signed_in": sum(1 for c in self.sessions if not c.closed),
                    "relogin_keys": self.relogin_keys, "users": self.config["users"]}
        if op == "wait_logins":
            want = request.get("count", 1)
            await self._wait(lambda: len(self.logins) >= want, timeout)
            return {"logins": len(self.logins)}
        if op == "kick":
            payload = {name: request[name] for name in ("reason", "message") if name in request}
            await self._send(channels["packet"].current(), USER_KICK_OUT_EVENT, self._next("{kick") + "}", payload)
            return {}
        if op == "server_hello":
            packet_id = self._next("{hello") + "}"
            await self._send(channels["packet"].current(), HELLO_REQ, packet_id, {"client_time": 1})
            return {"packet_id": packet_id}
        if op == "qr_scan":
            payload = {name: request[name] for name in ("gid", "buin", "name", "gender") if name in request}
            payload["uuid"] = request.get("uuid", self.qr_ready[-1] if self.qr_ready else "")
            await self._send(channels["qr"].current(), QRCODE_SCAN_REQ, self._next("{scan") + "}", payload)
            return {}
        if op == "qr_confirm":
            uuid = request.get("uuid", self.qr_ready[-1] if self.qr_ready else "")
            action = request.get("action", 1)
            login_key = request.get("login_key", self._next("qr-login-key"))
            account = request.get("account", DEFAULT_USER["account"])
            self.qr_codes[uuid] = {"account": account, "login_key": login_key, "allowed": action == 1}
            payload = {"uuid": uuid, "action": action, "buin": request.get("buin", DEFAULT_USER["buin"]),
                       "account": account, "login_key": login_key}
            await self._send(channels["qr"].current(), QRCODE_CONFIRM_REQ, self._next("{confirm") + "}", payload)
            return {"login_key": login_key}
        if op == "wait_qr_packets":
            cmd, want = request["cmd"], request.get("count", 1)
            await self._wait(lambda: self.qr_received.get(cmd, 0) >= want, timeout)
            return {"received": self.qr_received.get(cmd, 0)}
        if op == "soak":
            self.soak = {"sent": 0, "drops": 0, "done": False, "error": None}
            self.soak_task = asyncio.ensure_future(self._run_soak(
                channels["packet"], request.get("count", 10000), request.get("drop_every", 500),
                request.get("batch", 50)))
            return {}
        if op == "user_lang":
            # The language of the user's newest open sign-in (its "lcid"), for the HTTPS side's pages.
            lcid = ""
            for conn, account in self.sessions.items():
                user = self._user(account=account)
                if not conn.closed and user is not None and str(user["gid"]) == str(request.get("gid")):
                    lcid = self.languages.get(conn, "") or lcid
            return {"lcid": lcid}
        if op == "set_password":
            return self._set_password(request)
        if op == "soak_status":
            pushed = [p for p in self.pushes.pushes.values() if p["kind"] == "new_message"]
            return {**self.soak, "acknowledged": sum(p["acks"] > 0 for p in pushed),
                    "acknowledged_twice": sum(p["acks"] > 1 for p in pushed), "stray": len(self.pushes.stray_acks)}
        raise ValueError(f"unknown op {op!r}")
