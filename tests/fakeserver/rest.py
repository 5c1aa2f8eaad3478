"""The shared rules of the enterprise's REST paths: the request envelope and the reply envelope.

A request is one JSON object: the caller's members beside "header", or {"req": {...}, "header"};
the core library appends a "header" of its own, so a body may hold two. The last "header" carries
the token that is checked. A reply is {"status": {"code", "message"}, ...members}.

Service modules register handlers in a route table: ROUTES[path] = handler(ctx), where ctx is a
Request (below). A handler returns nothing; it answers through ctx.
"""
import json


def json_pairs(text):
    """Objects as lists of (name, value) pairs: keeps member order and repeated names."""
    return json.loads(text, object_pairs_hook=list)


def pairs_to_dict(pairs):
    if isinstance(pairs, list) and all(isinstance(p, tuple) and len(p) == 2 for p in pairs):
        return {name: pairs_to_dict(value) for name, value in pairs}
    if isinstance(pairs, list):
        return [pairs_to_dict(item) for item in pairs]
    return pairs


def known_token(config, token):
    """The account's http token, or another signed-in account's ("tokens": token -> gid)."""
    return token is not None and (token == config("token") or token in (config("tokens") or {}))


def envelope(code=0, message="ok", prompt="", **extra):
    reply = {"status": {"code": code, "message": message}, "prompt": prompt}
    reply.update(extra)
    return reply


class Request:
    """One REST request as a service handler sees it."""

    def __init__(self, handler, url, query, body, config, enterprise, record, take_one=None):
        self.handler = handler
        self.url = url
        self.path = url.path
        self.query = query
        self.body = body
        self.config = config          # Config.get(name)
        self._take_one = take_one     # Config.take_one(name)
        self.enterprise = enterprise  # the in-memory enterprise (enterprise.py)
        self.record = record          # what /control/requests shows of this request
        self.pairs = None
        self.headers = []
        self.members = {}

    def parse(self):
        """Reads the envelope; False (after answering 400) when the body is not a JSON object."""
        try:
            pairs = json_pairs(self.body.decode("utf-8"))
        except ValueError:
            pairs = None
        if not isinstance(pairs, list) or not all(isinstance(p, tuple) for p in pairs):
            self.reply(envelope(3, "body is not a JSON object"), http=400)
            return False
        self.pairs = pairs
        self.headers = [pairs_to_dict(value) for name, value in pairs if name == "header"]
        self.members = pairs_to_dict([p for p in pairs if p[0] != "header"])
        self.record["envelope"] = {"members": [name for name, _ in pairs], "headers": self.headers}
        return True

    def request(self):
        """The caller's request object: "req" when wrapped, else the top-level members."""
        req = self.members.get("req")
        return req if isinstance(req, dict) else self.members

    def with_server(self, text):
        """The text with "$SERVER$" as this server's own https address, as the request reached it."""
        return text.replace("$SERVER$", "https://" + str(self.handler.headers.get("Host", "")))

    def token(self):
        header = self.headers[-1] if self.headers else {}
        return header.get("token") if isinstance(header, dict) else None

    def authorised(self):
        """Parses the envelope and checks the token; answers the refusal itself."""
        if not self.parse():
            return False
        if known_token(self.config, self.token()):
            return True
        self.reply(envelope(self.config("token_error_code"), "token is invalid"))
        return False

    def take_one(self, name):
        """Whether a countdown of the scenario had one left (and counts it down)."""
        return bool(self._take_one and self._take_one(name))

    def scripted(self):
        """A reply the scenario fixed for this path ("path_replies"), or None."""
        return self.config("path_replies").get(self.path)

    def reply(self, obj, http=200):
        self.handler._json(obj, status=http)

    def hold_answer(self):
        """Waits while the test holds this path's answers (/control/hold with "answer")."""
        self.handler.hold_answer()

    def drop(self):
        """No reply at all: the connection closes, as when a reply is lost on the way."""
        self.handler.drop_connection()

    def ok(self, **members):
        """Status 0 with the members, unless the scenario scripted this path: its "status" and
        "message" replace the status, its "http" the HTTP status, its "members" are merged."""
        script = self.scripted()
        if script is None:
            self.reply(envelope(**members))
            return
        merged = dict(members)
        merged.update(script.get("members", {}))
        self.reply(envelope(script.get("status", 0), script.get("message", "ok"), **merged),
                   http=script.get("http", 200))
