"""Streamed multipart uploads and file downloads, shared by the file and avatar paths."""
import gzip
import os
import hashlib
import re
import time

import enterprise as ent
import rest

READ_CHUNK = 1 << 20


def part_head(head):
    """Name, file name (None for a field) and content type of a multipart part's header block."""
    headers = {}
    for line in head.split(b"\r\n"):
        key, _, value = line.decode("utf-8", "replace").partition(":")
        headers[key.strip().lower()] = value.strip()
    disposition = headers.get("content-disposition", "")
    name = re.search(r'\bname="([^"]*)"', disposition)
    filename = re.search(r'\bfilename="([^"]*)"', disposition)
    return name.group(1) if name else "", filename.group(1) if filename else None, headers.get("content-type")


class _Part:
    def __init__(self, head, spool_path):
        self.name, self.filename, self.content_type = part_head(head)
        self.md5 = hashlib.md5()
        self.size = 0
        self.head = b""
        self.value = bytearray()
        self.path = spool_path if self.filename is not None else None
        self.out = open(self.path, "wb") if self.path else None

    def write(self, data):
        if not data:
            return
        self.md5.update(data)
        if len(self.head) < 2:
            self.head += data[:2 - len(self.head)]
        self.size += len(data)
        if self.out:
            self.out.write(data)
        elif len(self.value) < 65536:
            self.value += data

    def finish(self):
        if self.out:
            self.out.close()
        info = {"name": self.name, "filename": self.filename, "content_type": self.content_type,
                "size": self.size, "md5": self.md5.hexdigest(), "gzip": self.head == b"\x1f\x8b"}
        if self.filename is None:
            info["value"] = bytes(self.value).decode("utf-8", "replace")
        if self.path:
            info["path"] = self.path
            if info["gzip"] and self.size <= (64 << 20):
                info["gunzip_md5"] = ent.gunzip_md5(self.path)
        return info


def read_multipart(rfile, length, content_type, new_spool_path, chunk=0, interval=0.0):
    """Reads a multipart/form-data body of length bytes in pieces; file parts go to spool files.
    With chunk and interval (seconds) it takes chunk bytes at a time, that long apart: a slow line,
    over which a sender sees its upload move."""
    match = re.search(r'boundary="?([^";]+)"?', content_type or "")
    if not match:
        rfile.read(length)
        return []
    delimiter = b"\r\n--" + match.group(1).encode()
    # A leading CRLF makes the first boundary look like every other one.
    buf = b"\r\n"
    left = length
    parts = []
    part = None
    state = "preamble"

    paced = [False]

    def more():
        nonlocal buf, left
        if left <= 0:
            return False
        if interval and paced[0]:
            time.sleep(interval)
        paced[0] = True
        piece = rfile.read(min(chunk or READ_CHUNK, left))
        if not piece:
            left = 0
            return False
        left -= len(piece)
        buf += piece
        return True

    while True:
        if state in ("preamble", "data"):
            at = buf.find(delimiter)
            if at < 0:
                keep = len(delimiter)
                if part is not None and len(buf) > keep:
                    part.write(buf[:-keep])
                    buf = buf[-keep:]
                if not more():
                    break
                continue
            if part is not None:
                part.write(buf[:at])
                parts.append(part.finish())
                part = None
            buf = buf[at + len(delimiter):]
            state = "after"
        elif state == "after":
            while len(buf) < 2 and more():
                pass
            if buf[:2] == b"--" or len(buf) < 2:
                break
            buf = buf[2:]  # CRLF
            state = "head"
        elif state == "head":
            end = buf.find(b"\r\n\r\n")
            if end < 0:
                if not more():
                    break
                continue
            part = _Part(buf[:end], new_spool_path())
            buf = buf[end + 4:]
            state = "data"
    while left > 0 and more():
        buf = b""
    return parts


def read_upload(ctx, rfile, length):
    """Reads an upload's multipart form into the request's record ("parts") and checks its "token"
    field and its file part: (field name -> text, file parts), or None once a refusal was answered."""
    parts = read_multipart(rfile, length, ctx.handler.headers.get("Content-Type", ""), ctx.enterprise.new_spool_path,
                           int(ctx.config("upload_chunk") or 0), int(ctx.config("upload_interval_ms") or 0) / 1000.0)
    ctx.record["parts"] = [{k: v for k, v in p.items() if k != "path"} for p in parts]
    fields = {p["name"]: p.get("value") for p in parts if p.get("filename") is None}
    files = [p for p in parts if p.get("filename") is not None]
    if not rest.known_token(ctx.config, fields.get("token")):
        ctx.reply(rest.envelope(ctx.config("token_error_code"), "token is invalid"))
        return None
    if not files:
        ctx.reply(rest.envelope(3, "no file part"), http=400)
        return None
    return fields, files


def _transform(data, stored_gzip, want_gzip):
    if stored_gzip == want_gzip:
        return data
    return gzip.compress(data) if want_gzip else gzip.decompress(data)


def send_file(handler, stored, want_gzip):
    """Sends a stored file as application/octet-stream, gzip-compressed when want_gzip, paced by
    the entry's "chunk" and "interval_ms". "X-Content-Md5" is the MD5 of the plain content."""
    chunk = int(stored.get("chunk") or 0)
    interval = int(stored.get("interval_ms") or 0) / 1000.0
    if "size" in stored and "data" not in stored and "spool" not in stored and not want_gzip:
        size = int(stored["size"])
        md5 = stored.get("md5")
        pieces = ent.pattern_chunks(size, chunk or READ_CHUNK)
        _send_pieces(handler, size, md5, pieces, interval)
        return
    if "spool" in stored:
        stored_gzip = bool(stored.get("gzip"))
        if stored_gzip == want_gzip:
            size = os.path.getsize(stored["spool"])
            with open(stored["spool"], "rb") as f:
                pieces = iter(lambda: f.read(chunk or READ_CHUNK), b"")
                _send_pieces(handler, size, None, pieces, interval)
            return
        with open(stored["spool"], "rb") as f:
            data = f.read()
    elif "data" in stored:
        data, stored_gzip = stored["data"], False
    else:
        data, stored_gzip = ent.pattern_bytes(int(stored["size"])), False
    plain = gzip.decompress(data) if stored_gzip else data
    content = _transform(data, stored_gzip, want_gzip)
    step = chunk or len(content) or 1
    _send_pieces(handler, len(content), hashlib.md5(plain).hexdigest(),
                 (content[i:i + step] for i in range(0, len(content), step)), interval)


def _send_pieces(handler, size, md5, pieces, interval):
    handler.send_response(200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Length", str(size))
    if md5:
        handler.send_header("X-Content-Md5", md5)
    handler.end_headers()
    first = True
    for piece in pieces:
        if interval and not first:
            time.sleep(interval)
        first = False
        handler.wfile.write(piece)
        handler.wfile.flush()


