#!/usr/bin/env python3
"""The enterprise server's HTTPS side, for tests of the client's HTTP requests.

    python3 https_server.py --certs <folder>

Ports (in the ready line): "https" serves TLS with the test server certificate (and answers a
plain-HTTP request on the same port, counting it, so a test can prove that none was sent);
"wrong_host" serves TLS with a certificate of the test CA for another host name; "other_port" serves
everything "https" serves, with its certificate, on another port (another origin of the same host).

Endpoints (GET or POST):
  /v3/api/echo                      JSON envelope; "echo" tells method, path, query, headers in
                                    arrival order and the body (Base64 and length)
  /v3/api/status?code=&message=&prompt=
                                    JSON envelope with that status
  /v3/api/text                      a text/html page (a non-JSON body)
  /v3/api/upload                    multipart form: "parts" lists each part's name, file name,
                                    content type, size, MD5, the text of fields and, for gzip
                                    parts, the MD5 of the inflated content
  /v3/api/download?size=&kind=octet|gzip&chunk=&interval_ms=
                                    application/octet-stream of size deterministic bytes (kind gzip:
                                    their gzip file); "X-Content-Md5" is the MD5 of the bytes before
                                    compression; chunk and interval_ms pace the body
  /v3/api/slow?stall=<seconds>      sends the headers and a few bytes, then nothing for stall
                                    seconds (for the client's low-speed timeout)
  /v3/api/fail?mode=close|500       closes the connection without a reply, or answers HTTP 500
  /control/stats, /control/reset    counters: plain-HTTP requests, TLS handshakes and failures,
                                    requests per path (control paths not counted); reset also
                                    forgets the recorded requests
  /control/requests                 the requests since the last reset (method, host, path, query,
                                    headers in arrival order, body text, multipart parts)
  /control/config                   POST a JSON object to change the scenario (keys of
                                    DEFAULT_CONFIG); GET shows it; /control/config/reset restores it
  /control/hold, /control/release   POST {"path", "match"}: requests of that path (whose body holds
                                    the text "match", when given) wait, recorded, until released
                                    (POST {"path"}, or {} for every path; /control/reset too);
                                    with "answer": true a request of the enterprise's paths is
                                    served (stored, pushed) and only its answer waits

The enterprise side (README: discovery, REST envelope, JWT, file transfer):
  /v3/api/zrdns/dns.list, server.list, dns.redirect, qrcode.srvinfo.query, mobile.account.get
  /v3/api/<kind>/file.upload, feedback.upload, file.download, helper.download
  /v3/api/<kind>/<anything else>    the JSON envelope with its token checked
  /v4/security/jwt.token.get, /v4/jwt/<anything>
"""
import argparse
import base64
import copy
import gzip
import hashlib
import http.server
import json
import os
import re
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import certs  # noqa: E402
import enterprise  # noqa: E402
import file_service  # noqa: E402
import info_service  # noqa: E402
import apps_service  # noqa: E402
import settings_service  # noqa: E402
import workspace_service  # noqa: E402
import panel_pages  # noqa: E402
import call_pages  # noqa: E402
import app_pages  # noqa: E402
import vote_pages  # noqa: E402
import login_codes  # noqa: E402
import org_service  # noqa: E402
import rest  # noqa: E402
import session_service  # noqa: E402
import stopping  # noqa: E402
import transfers  # noqa: E402
from rest import envelope, json_pairs, pairs_to_dict  # noqa: E402

from cryptography.hazmat.primitives import padding  # noqa: E402
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402


class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.plain_requests = 0
            self.tls_connections = 0
            self.handshake_failures = 0
            self.requests = {}

    def add(self, field, amount=1):
        with self.lock:
            setattr(self, field, getattr(self, field) + amount)

    def count_request(self, path):
        with self.lock:
            self.requests[path] = self.requests.get(path, 0) + 1

    def snapshot(self):
        with self.lock:
            return {"plain_requests": self.plain_requests, "tls_connections": self.tls_connections,
                    "handshake_failures": self.handshake_failures, "requests": dict(self.requests)}


STATS = Stats()

# The scenario of the enterprise side. Node lists left as None mean "this server itself".
DEFAULT_CONFIG = {
    "token": "test-http-token",          # the account's http token the REST paths accept
    "token_error_code": 2,               # status code of a wrong or missing token (HTTP 200)
    "jwt": "test-jwt-token",             # handed out by jwt.token.get, checked by /v4/jwt/
    "product_word": "velmoqt-zrdns",     # signature and key of the enciphered lists
    "down_hosts": [],                    # Host names that get HTTP 503 on every path
    "dns_result": 0,                     # "result" of dns.list
    "dns_nodes": None,                   # [{"host", "port"}]
    "server_list_result": 0,             # "result" of server.list
    "servers": {},                       # kind -> [{"host", "port", ["proto"]}]
    "redirects": {},                     # name -> {"host", "port", "proto"} or null (no node)
    "qr_keys": {},                       # key -> [{"buin", "name", "addr", "port"}]
    "qr_bad_signature": False,
    "mobiles": {},                       # mobile -> {"result": 0, "buin"} | {"result": 5,
                                         #   "enterprises": [...]} | {"result", "errmsg"}
    "files": {},                         # file id -> {"size", "gzip", "chunk", "interval_ms"}
    "logout_failures": 0,                # how many logout requests fail before one succeeds
    "path_replies": {},                  # service path -> {"status", "message", "http", "members"}
    "upload_stall": 0,                   # seconds a message upload waits, silent, before it answers
    "upload_cuts": 0,                    # how many message uploads end half-way, the connection closed
    "upload_chunk": 0,                   # uploads read this many bytes at a time (0: at once) ...
    "upload_interval_ms": 0,             # ... this long apart
    "menu_upload_stall": 0,              # seconds a custom menu's upload waits, silent, before it answers
    "send_failures": None,               # {"tries", "status", "message", "after_store"}: failing sends
    "space_full": False,                 # file searches answer "exceed"
    "signed_in_gid": 55,                 # whose avatar an own-avatar upload changes
    "changepwd_switch": None,            # 1: every user must change the password at sign-in
                                         #   (None: the enterprise's "changepwd_switch")
    "tokens": {},                        # more http tokens: token -> the gid it signs in
    "packet_control": None,              # the packet server's control port, for pushes of sends
    "server_field_key": "PQRN27MDZEAF4LUC",  # enciphers protected user fields (client's default)
    "hostile_reply": None,               # "deep" or "huge": every JSON reply outside /control/
    "hostile_size": 200000,              #   becomes that many nested "[" or a body of that many bytes;
                                         #   "text_code": a service path's status code is sent as a
                                         #   text ("1007"); discovery and sign-in stay as they are
    **login_codes.DEFAULTS,
    **org_service.DEFAULTS,
}


class Config:
    def __init__(self):
        self.lock = threading.Lock()
        self.values = copy.deepcopy(DEFAULT_CONFIG)

    def get(self, name):
        with self.lock:
            return copy.deepcopy(self.values[name])

    def update(self, changes):
        with self.lock:
            self.values.update(changes)
            return copy.deepcopy(self.values)

    def take_one(self, name):
        """Counts a countdown value down by one: whether one was left."""
        with self.lock:
            left = int(self.values.get(name) or 0)
            if left > 0:
                self.values[name] = left - 1
            return left > 0

    def reset(self):
        with self.lock:
            self.values = copy.deepcopy(DEFAULT_CONFIG)


CONFIG = Config()


class Recorder:
    """The requests since the last reset, for tests that check what the client sent."""
    LIMIT = 500

    def __init__(self):
        self.lock = threading.Lock()
        self.items = []

    def add(self, item):
        with self.lock:
            self.items.append(item)
            del self.items[:-self.LIMIT]

    def reset(self):
        with self.lock:
            self.items = []

    def snapshot(self):
        with self.lock:
            return list(self.items)


RECORDER = Recorder()


class Holds:
    """Requests held back on a path until the test lets them go: a page or an answer that arrives
    once the client has moved on. A held request is recorded (with "held") before it waits."""
    LIMIT_S = 120

    def __init__(self):
        self.lock = threading.Lock()
        self.held = {}  # path -> (match, threading.Event)

    def hold(self, path, match, answer=False):
        with self.lock:
            self.held[path] = (match or "", threading.Event(), bool(answer))

    def release(self, path=None):
        with self.lock:
            paths = [path] if path else list(self.held)
            for name in paths:
                entry = self.held.pop(name, None)
                if entry:
                    entry[1].set()

    def wait(self, path, record, answer=False):
        """Before a request is served, or (answer) after it was, before its answer goes out."""
        with self.lock:
            entry = self.held.get(path)
        if entry and entry[2] == answer and (not entry[0] or entry[0] in record.get("body", "")):
            record["answer_held" if answer else "held"] = True
            entry[1].wait(self.LIMIT_S)


HOLDS = Holds()

# The in-memory enterprise of the service paths (set in main from --fixture).
ENTERPRISE = None

# Service paths: one module per service family, each with a route table (rest.py).
SERVICE_ROUTES = {}
for _module in (file_service, info_service, session_service, org_service):
    SERVICE_ROUTES.update(_module.ROUTES)
for _module in (settings_service, apps_service, workspace_service, panel_pages):
    SERVICE_ROUTES.update(_module.ROUTES)
SERVICE_ROUTES.update(call_pages.ROUTES)
SERVICE_ROUTES.update(app_pages.ROUTES)
SERVICE_ROUTES.update(vote_pages.ROUTES)
STREAMED_ROUTES = set(file_service.STREAMED)


def sign(strings):
    return hashlib.sha1("".join(sorted(strings)).encode()).hexdigest()


def encipher(word, value, timestamp, plain):
    """Base64 of IV + AES-CBC (PKCS#7) under MD5(word + value + timestamp)."""
    key = hashlib.md5((word + value + timestamp).encode()).digest()
    iv = os.urandom(16)
    padder = padding.PKCS7(128).padder()
    data = padder.update(plain) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return base64.b64encode(iv + encryptor.update(data) + encryptor.finalize()).decode()


def content_bytes(size):
    pattern = bytes((i * 7 + i // 251) % 256 for i in range(65521))
    return (pattern * (size // len(pattern) + 1))[:size]


def parse_multipart(body, content_type):
    match = re.search(r'boundary="?([^";]+)"?', content_type)
    if not match:
        return []
    delimiter = b"--" + match.group(1).encode()
    parts = []
    for chunk in body.split(delimiter)[1:]:
        if chunk.startswith(b"--"):
            break
        if chunk.startswith(b"\r\n"):
            chunk = chunk[2:]
        head, _, data = chunk.partition(b"\r\n\r\n")
        if data.endswith(b"\r\n"):
            data = data[:-2]
        name, filename, content_type = transfers.part_head(head)
        part = {"name": name, "filename": filename, "content_type": content_type,
                "size": len(data), "md5": hashlib.md5(data).hexdigest()}
        if filename is None:
            part["value"] = data.decode("utf-8", "replace")
        if data[:2] == b"\x1f\x8b":
            part["gunzip_md5"] = hashlib.md5(gzip.decompress(data)).hexdigest()
        parts.append(part)
    return parts


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # As real web servers do: without it, a body written in pieces over a kept-alive connection
    # waits at each piece's last short segment for the client's delayed acknowledgement.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass  # standard error is a pipe nobody drains during a test

    def do_GET(self):
        self._dispatch()

    def do_POST(self):
        self._dispatch()

    def _read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _send(self, status, body, content_type, extra_headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def _json(self, reply, status=200):
        body = json.dumps(reply).encode()
        hostile = CONFIG.get("hostile_reply")
        if hostile == "text_code" and urllib.parse.urlsplit(self.path).path in SERVICE_ROUTES:
            head = reply.get("status") if isinstance(reply, dict) else None
            if isinstance(head, dict) and isinstance(head.get("code"), int):
                body = json.dumps(dict(reply, status=dict(head, code=str(head["code"])))).encode()
        elif hostile and not self.path.startswith("/control/"):
            size = CONFIG.get("hostile_size")
            body = b"[" * size if hostile == "deep" else b'{"status": {"code": 0}, "pad": "' + b"x" * size + b'"}'
        self._send(status, body, "application/json;charset=UTF-8")

    def _dispatch(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        # Uploads of the service paths are read by their handler, in pieces.
        body = b"" if url.path in STREAMED_ROUTES else self._read_body()
        if url.path.startswith("/control/"):
            self._control(url, body)
            return
        STATS.count_request(url.path)
        self._record = {"method": self.command, "host": self._host(), "path": url.path, "query": query,
                        "headers": [[name, value] for name, value in self.headers.items()],
                        "body": body[:65536].decode("utf-8", "replace")}
        RECORDER.add(self._record)
        if self._host() in CONFIG.get("down_hosts"):
            self._json(envelope(503, "host is down"), status=503)
            return
        HOLDS.wait(url.path, self._record)
        service = SERVICE_ROUTES.get(url.path)
        if service is not None:
            service(rest.Request(self, url, query, body, CONFIG.get, ENTERPRISE, self._record, CONFIG.take_one))
            return
        route = {
            "/v3/api/echo": self._echo,
            "/v3/api/status": self._status,
            "/v3/api/text": self._text,
            "/v3/api/upload": self._upload,
            "/v3/api/download": self._download,
            "/v3/api/slow": self._slow,
            "/v3/api/fail": self._fail,
            "/v3/api/zrdns/dns.list": self._dns_list,
            "/v3/api/zrdns/server.list": self._server_list,
            "/v3/api/zrdns/dns.redirect": self._dns_redirect,
            "/v3/api/zrdns/qrcode.srvinfo.query": self._qr_server_info,
            "/v3/api/zrdns/mobile.account.get": self._mobile_accounts,
            "/v4/security/jwt.token.get": self._jwt_token,
            "/v3/api/zrinfo/logout": self._logout,
            "/v3/api/zrview/crash/upload": self._crash_upload,
        }.get(url.path)
        if route is None and url.path in login_codes.ROUTES:
            route = lambda *args: login_codes.ROUTES[url.path](self, *args, CONFIG.get)  # noqa: E731
        if route is None and url.path.startswith("/v4/jwt/"):
            route = self._jwt_protected
        if route is None and re.match(r"^/v3/api/[^/]+/.+", url.path):
            route = {
                "file.upload": self._file_upload,
                "feedback.upload": self._feedback_upload,
                "file.download": self._file_download,
                "helper.download": self._file_download,
            }.get(url.path.rsplit("/", 1)[1], self._rest)
        if route is None:
            self._json(envelope(404, "no such path"), status=404)
            return
        route(url, query, body)

    def _host(self):
        host = self.headers.get("Host", "")
        return host[1:host.index("]")] if host.startswith("[") else host.rsplit(":", 1)[0]

    def _own_node(self, proto=True):
        node = {"host": "127.0.0.1", "port": self.server.server_address[1]}
        if proto:
            node["proto"] = "https"
        return node

    def _control(self, url, body):
        if url.path == "/control/reset":
            STATS.reset()
            RECORDER.reset()
            HOLDS.release()
        elif url.path in ("/control/hold", "/control/release"):
            request = json.loads(body) if body else {}
            if url.path == "/control/hold":
                HOLDS.hold(request.get("path", ""), request.get("match"), request.get("answer", False))
            else:
                HOLDS.release(request.get("path"))
        elif url.path == "/control/requests":
            self._json(envelope(requests=RECORDER.snapshot()))
            return
        elif url.path == "/control/config/reset":
            CONFIG.reset()
        elif url.path == "/control/enterprise/reset":
            ENTERPRISE.reset()
        elif url.path == "/control/enterprise/messages":
            self._json(envelope(**session_service.control_messages(ENTERPRISE, CONFIG.get, json.loads(body or "{}"))))
            return
        elif url.path == "/control/enterprise/session":
            self._json(envelope(**session_service.control_session(ENTERPRISE, CONFIG.get, json.loads(body or "{}"))))
            return
        elif url.path == "/control/enterprise/act":
            self._json(envelope(**session_service.control_act(ENTERPRISE, CONFIG.get, json.loads(body or "{}"))))
            return
        elif url.path == "/control/enterprise/cfg":
            self._json(envelope(**settings_service.control_ent_cfg(ENTERPRISE, json.loads(body or "{}"))))
            return
        elif url.path == "/control/enterprise/notice":
            self._json(envelope(**session_service.control_notice(ENTERPRISE, CONFIG.get, json.loads(body or "{}"))))
            return
        elif url.path == "/control/config":
            changes = json.loads(body) if body else {}
            self._json(envelope(config=CONFIG.update(changes)))
            return
        self._json(envelope(stats=STATS.snapshot()))

    # Discovery.

    def _dns_list(self, url, query, body):
        nodes = CONFIG.get("dns_nodes")
        self._json({"result": CONFIG.get("dns_result"),
                    "nodes": nodes if nodes is not None else [self._own_node(proto=False)]})

    def _server_list(self, url, query, body):
        nodes = CONFIG.get("servers").get(query.get("server", ""))
        self._json({"result": CONFIG.get("server_list_result"),
                    "nodes": nodes if nodes is not None else [self._own_node()]})

    def _dns_redirect(self, url, query, body):
        redirects = CONFIG.get("redirects")
        name = query.get("server", "")
        if name in redirects and redirects[name] is None:
            self._json({"result": 0})
            return
        self._json({"result": 0, "node": redirects.get(name) or self._own_node()})

    def _qr_server_info(self, url, query, body):
        servers = CONFIG.get("qr_keys").get(query.get("key", ""))
        if servers is None:
            self._json({"result": 3, "errmsg": "unknown key"})
            return
        word, nonce, timestamp = CONFIG.get("product_word"), query.get("nonce", ""), str(int(time.time()))
        srvinfo = encipher(word, nonce, timestamp, json.dumps(servers).encode())
        signature = sign([word, nonce, srvinfo, timestamp])
        if CONFIG.get("qr_bad_signature"):
            signature = sign([word, nonce, srvinfo, timestamp, "x"])
        self._json({"result": 0, "errmsg": "", "srvinfo": srvinfo, "timestamp": timestamp,
                    "signature": signature})

    def _mobile_accounts(self, url, query, body):
        mobile = query.get("mobile", "")
        reply = CONFIG.get("mobiles").get(mobile, {"result": 7, "errmsg": "no account for the mobile"})
        if reply.get("result") == 5 and "enterprises" in reply:
            word, timestamp = CONFIG.get("product_word"), str(int(time.time()))
            account = encipher(word, mobile, timestamp, json.dumps(reply.pop("enterprises")).encode())
            reply.update({"timestamp": timestamp, "account": account,
                          "signature": sign([word, mobile, timestamp, account])})
            reply.setdefault("errmsg", "")
        self._json(reply)

    # REST with the account's token.

    def _envelope_of(self, body):
        """The top-level members in order and the last "header" (the core library's)."""
        try:
            pairs = json_pairs(body.decode("utf-8"))
        except ValueError:
            return None, None
        if not isinstance(pairs, list) or not all(isinstance(p, tuple) for p in pairs):
            return None, None
        headers = [pairs_to_dict(value) for name, value in pairs if name == "header"]
        self._record["envelope"] = {"members": [name for name, _ in pairs], "headers": headers}
        return pairs, (headers[-1] if headers else {})

    def _token_refused(self, token):
        if rest.known_token(CONFIG.get, token):
            return False
        self._json(envelope(CONFIG.get("token_error_code"), "token is invalid"))
        return True

    def _rest(self, url, query, body):
        pairs, header = self._envelope_of(body)
        if pairs is None:
            self._json(envelope(3, "body is not a JSON object"), status=400)
            return
        if self._token_refused(header.get("token") if isinstance(header, dict) else None):
            return
        status = int(query.get("force_status", "200"))
        self._json(envelope(0 if status < 400 else status, "ok",
                            received={"members": [name for name, _ in pairs],
                                      "headers": self._record["envelope"]["headers"]}), status=status)

    def _logout(self, url, query, body):
        """Carries the relogin key, no token; fails with status 5 while failures are left."""
        pairs, _ = self._envelope_of(body)
        if pairs is None:
            self._json(envelope(3, "body is not a JSON object"), status=400)
            return
        left = CONFIG.get("logout_failures")
        if left > 0:
            CONFIG.update({"logout_failures": left - 1})
            self._json(envelope(5, "logout failed"))
            return
        self._json(envelope(0, "ok"))

    def _jwt_token(self, url, query, body):
        pairs, header = self._envelope_of(body)
        if pairs is None or self._token_refused(header.get("token")):
            return
        self._json(envelope(jwtToken=CONFIG.get("jwt")))

    def _jwt_protected(self, url, query, body):
        if self.headers.get("Authorization") != CONFIG.get("jwt"):
            self._json(envelope(CONFIG.get("token_error_code"), "jwt is invalid"))
            return
        self._json(envelope(received={"body": body.decode("utf-8", "replace")}))

    def _file_upload(self, url, query, body):
        parts = parse_multipart(body, self.headers.get("Content-Type", ""))
        self._record["parts"] = parts
        token = next((p.get("value") for p in parts if p["name"] == "token"), None)
        if self._token_refused(token):
            return
        self._json(envelope(parts=parts, headers=[[n, v] for n, v in self.headers.items()]))

    def _feedback_upload(self, url, query, body):
        parts = parse_multipart(body, self.headers.get("Content-Type", ""))
        self._record["parts"] = parts
        self._json(envelope(parts=parts, headers=[[n, v] for n, v in self.headers.items()]))

    def _crash_upload(self, url, query, body):
        """A crash dump as a multipart form (prod, ver, upload_file_minidump); no token. A scripted
        reply ("path_replies") with "http" answers with that HTTP status instead."""
        parts = parse_multipart(body, self.headers.get("Content-Type", ""))
        self._record["parts"] = parts
        scripted = CONFIG.get("path_replies").get(url.path)
        if scripted and int(scripted.get("http", 200)) >= 400:
            self._json(envelope(int(scripted.get("status", 500)), scripted.get("message", "refused")),
                       status=int(scripted["http"]))
            return
        self._json(envelope(parts=parts))

    def _file_download(self, url, query, body):
        pairs, header = self._envelope_of(body)
        if pairs is None or self._token_refused(header.get("token")):
            return
        members = pairs_to_dict([p for p in pairs if p[0] != "header"])
        file_id = members.get("fileId") or (members.get("req") or {}).get("fileId", "")
        stored = CONFIG.get("files").get(file_id)
        if stored is None:
            self._json(envelope(1001, "file not found"))
            return
        query = {"size": str(stored.get("size", 1000)), "kind": "gzip" if stored.get("gzip") else "octet",
                 "chunk": str(stored.get("chunk", 0)), "interval_ms": str(stored.get("interval_ms", 0))}
        self._download(url, query, body)

    def _echo(self, url, query, body):
        self._json(envelope(echo={
            "method": self.command, "path": url.path, "query": query,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body_b64": base64.b64encode(body).decode(), "body_len": len(body)}))

    def _status(self, url, query, body):
        self._json(envelope(int(query.get("code", "0")), query.get("message", "ok"),
                            query.get("prompt", "")))

    def _text(self, url, query, body):
        self._send(200, b"<html><body>plain page</body></html>", "text/html; charset=utf-8")

    def _upload(self, url, query, body):
        parts = parse_multipart(body, self.headers.get("Content-Type", ""))
        self._json(envelope(parts=parts))

    def _download(self, url, query, body):
        content = content_bytes(int(query.get("size", "1000")))
        md5 = hashlib.md5(content).hexdigest()
        if query.get("kind") == "gzip":
            content = gzip.compress(content)
        chunk = int(query.get("chunk", "0")) or len(content) or 1
        interval = int(query.get("interval_ms", "0")) / 1000.0
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(content)))
        self.send_header("X-Content-Md5", md5)
        self.end_headers()
        for start in range(0, len(content), chunk):
            self.wfile.write(content[start:start + chunk])
            self.wfile.flush()
            if interval and start + chunk < len(content):
                time.sleep(interval)

    def _slow(self, url, query, body):
        stall = float(query.get("stall", "30"))
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", "1000")
        self.end_headers()
        self.wfile.write(b"x")
        self.wfile.flush()
        time.sleep(stall)
        self.wfile.write(b"x" * 999)

    def _fail(self, url, query, body):
        if query.get("mode") == "500":
            self._json(envelope(500, "internal error"), status=500)
            return
        self.drop_connection()

    def hold_answer(self):
        """A served request's answer waits here while a hold with "answer" is on its path."""
        HOLDS.wait(self._record["path"], self._record, answer=True)

    def drop_connection(self):
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, context):
        super().__init__(address, Handler)
        self.context = context

    def finish_request(self, request, client_address):
        # TLS starts with a handshake record (0x16); anything else is a plain-HTTP request.
        request.settimeout(30)
        try:
            first = request.recv(1, socket.MSG_PEEK)
        except OSError:
            return
        if not first:
            return
        if first[0] == 0x16:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                STATS.add("handshake_failures")
                return
            STATS.add("tls_connections")
        else:
            STATS.add("plain_requests")
        try:
            Handler(request, client_address, self)
        except OSError:
            pass
        finally:
            request.close()


def make_wrong_host_cert(folder):
    """A certificate of the test CA for a name the client never asks for."""
    cert, key = os.path.join(folder, "wronghost.crt"), os.path.join(folder, "wronghost.key")
    if os.path.exists(cert) and os.path.exists(key):
        return cert, key
    with open(os.path.join(folder, "wronghost.ext"), "w") as f:
        f.write("subjectAltName=DNS:wrong.example\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    certs._openssl("req", "-newkey", "rsa:2048", "-nodes", "-sha256", "-subj", "/CN=wrong.example",
                   "-keyout", "wronghost.key", "-out", "wronghost.csr", cwd=folder)
    certs._openssl("x509", "-req", "-in", "wronghost.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                   "-CAcreateserial", "-days", "2", "-sha256", "-extfile", "wronghost.ext",
                   "-out", "wronghost.crt", cwd=folder)
    return cert, key


def tls_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--certs", required=True)
    parser.add_argument("--fixture", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                          "enterprise.json"),
                        help="the enterprise's JSON fixture")
    parser.add_argument("--port", type=int, default=0, help="the https port (default: any free one)")
    parser.add_argument("--state", help="the enterprise's state file: read at start when there is one, kept up "
                                        "to date (enterprise.py)")
    parser.add_argument("--clock-ids", action="store_true",
                        help="the fixture's message ids count from a base taken from the clock")
    parser.add_argument("--config", help="a JSON object of scenario keys set before the first request (a client "
                                         "that asks discovery at once is never told the defaults)")
    stopping.add_arguments(parser)
    args = parser.parse_args()
    stopping.leave_on_stop_signals()
    if args.config:
        CONFIG.update(json.loads(args.config))
    global ENTERPRISE
    ENTERPRISE = enterprise.Enterprise(args.fixture, args.state, args.clock_ids)
    try:
        paths = certs.make_certs(args.certs)
        wrong_cert, wrong_key = make_wrong_host_cert(args.certs)

        servers = {"https": Server(("127.0.0.1", args.port), tls_context(paths["cert"], paths["key"])),
                   "wrong_host": Server(("127.0.0.1", 0), tls_context(wrong_cert, wrong_key)),
                   # The enterprise's host on another port: the same pages, another origin.
                   "other_port": Server(("127.0.0.1", 0), tls_context(paths["cert"], paths["key"]))}
        for server in servers.values():
            threading.Thread(target=server.serve_forever, daemon=True).start()
        print(json.dumps({"ready": True, "ca": paths["ca"],
                          "ports": {name: s.server_address[1] for name, s in servers.items()}}), flush=True)
        threading.Event().wait()
    finally:
        org_service.close()
        ENTERPRISE.close()
        stopping.remove_certs(args)


if __name__ == "__main__":
    main()
