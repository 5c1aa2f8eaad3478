#!/usr/bin/env python3
"""The enterprise server's HTTPS side, for tests of the client's HTTP requests.

    python3 https_server.py --certs <folder>

Ports (in the ready line): "https" serves TLS with the test server certificate (and answers a
plain-HTTP request on the same port, counting it, so a test can prove that none was sent);
"wrong_host" serves TLS with a certificate of the test CA for another host name.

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
                                    requests per path (control paths not counted)
"""
import argparse
import base64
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


def envelope(code=0, message="ok", prompt="", **extra):
    reply = {"status": {"code": code, "message": message}, "prompt": prompt}
    reply.update(extra)
    return reply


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
        headers = {}
        for line in head.split(b"\r\n"):
            key, _, value = line.decode("utf-8", "replace").partition(":")
            headers[key.strip().lower()] = value.strip()
        disposition = headers.get("content-disposition", "")
        name = re.search(r'\bname="([^"]*)"', disposition)
        filename = re.search(r'\bfilename="([^"]*)"', disposition)
        part = {"name": name.group(1) if name else "",
                "filename": filename.group(1) if filename else None,
                "content_type": headers.get("content-type"),
                "size": len(data), "md5": hashlib.md5(data).hexdigest()}
        if filename is None:
            part["value"] = data.decode("utf-8", "replace")
        if data[:2] == b"\x1f\x8b":
            part["gunzip_md5"] = hashlib.md5(gzip.decompress(data)).hexdigest()
        parts.append(part)
    return parts


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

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
        self._send(status, json.dumps(reply).encode(), "application/json;charset=UTF-8")

    def _dispatch(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        body = self._read_body()
        if url.path.startswith("/control/"):
            if url.path == "/control/reset":
                STATS.reset()
            self._json(envelope(stats=STATS.snapshot()))
            return
        STATS.count_request(url.path)
        route = {
            "/v3/api/echo": self._echo,
            "/v3/api/status": self._status,
            "/v3/api/text": self._text,
            "/v3/api/upload": self._upload,
            "/v3/api/download": self._download,
            "/v3/api/slow": self._slow,
            "/v3/api/fail": self._fail,
        }.get(url.path)
        if route is None:
            self._json(envelope(404, "no such path"), status=404)
            return
        route(url, query, body)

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
    args = parser.parse_args()
    paths = certs.make_certs(args.certs)
    wrong_cert, wrong_key = make_wrong_host_cert(args.certs)

    servers = {"https": Server(("127.0.0.1", 0), tls_context(paths["cert"], paths["key"])),
               "wrong_host": Server(("127.0.0.1", 0), tls_context(wrong_cert, wrong_key))}
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"ready": True, "ca": paths["ca"],
                      "ports": {name: s.server_address[1] for name, s in servers.items()}}), flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
