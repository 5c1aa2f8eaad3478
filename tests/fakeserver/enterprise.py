"""The in-memory enterprise that the REST paths read and change.

Loaded at start from a JSON fixture (enterprise.json beside this file unless --fixture names
another): "enterprise" (buin, name), "departments", "users" (with "avatar", a file id),
"sessions" (with "members" and "avatar"), "messages" (per session id), "files" (file id ->
{"name", "text" | "base64" | "size" (deterministic bytes), "compress", "chunk", "interval_ms"}), "netdisk"
(item id -> {"exist", "canDownload", "dirId"}), "server_info", "qrcode" and "version_check".
Uploads are kept in a spool folder and can be downloaded again by their file id.
"""
import base64
import copy
import gzip
import hashlib
import json
import os
import shutil
import tempfile
import threading
import uuid

PATTERN = bytes((i * 7 + i // 251) % 256 for i in range(65521))


def pattern_bytes(size):
    return (PATTERN * (size // len(PATTERN) + 1))[:size]


def pattern_chunks(size, chunk=1 << 20):
    """The deterministic bytes of pattern_bytes(size) in pieces, for large files."""
    sent = 0
    while sent < size:
        start = sent % len(PATTERN)
        piece = (PATTERN[start:] + PATTERN * (chunk // len(PATTERN) + 1))[:min(chunk, size - sent)]
        yield piece
        sent += len(piece)


class Enterprise:
    def __init__(self, fixture_path):
        self.lock = threading.Lock()
        self.fixture_path = fixture_path
        self.spool = tempfile.mkdtemp(prefix="fake-enterprise-")
        self.reset()

    def close(self):
        shutil.rmtree(self.spool, ignore_errors=True)

    def reset(self):
        with open(self.fixture_path, encoding="utf-8") as f:
            data = json.load(f)
        with self.lock:
            self.data = data
            self.uploads = {}  # file id -> {"path", "name", "size", "md5", "gzip", "guid"}
            for name in os.listdir(self.spool):
                os.unlink(os.path.join(self.spool, name))

    def get(self, name, default=None):
        with self.lock:
            return copy.deepcopy(self.data.get(name, default))

    def user(self, gid):
        return next((u for u in self.get("users", []) if str(u.get("gid")) == str(gid)), None)

    def session(self, session_id):
        return next((s for s in self.get("sessions", []) if s.get("sessionId") == session_id), None)

    def set_avatar(self, kind, key, file_id):
        """Points a user's ("users", gid) or a session's ("sessions", id) avatar at file_id."""
        field = "gid" if kind == "users" else "sessionId"
        with self.lock:
            for item in self.data.get(kind, []):
                if str(item.get(field)) == str(key):
                    item["avatar"] = file_id

    # Files.

    def file(self, file_id):
        """What a download of file_id sends: {"data" | "spool" | "size", "gzip", pacing}, or None."""
        with self.lock:
            upload = self.uploads.get(file_id)
            if upload is not None:
                return {"spool": upload["path"], "gzip": upload["gzip"], "compress": 2 if upload["gzip"] else 0}
            stored = copy.deepcopy(self.data.get("files", {}).get(file_id))
        if stored is None:
            return None
        if "text" in stored:
            stored["data"] = stored.pop("text").encode("utf-8")
        elif "base64" in stored:  # generated pictures (demo/generate.py)
            stored["data"] = base64.b64decode(stored.pop("base64"))
        return stored

    def new_spool_path(self):
        return os.path.join(self.spool, uuid.uuid4().hex)

    def add_upload(self, file_id, name, path, size, md5, is_gzip):
        guid = str(uuid.uuid4())
        with self.lock:
            self.uploads[file_id] = {"path": path, "name": name, "size": size, "md5": md5, "gzip": is_gzip,
                                     "guid": guid}
        return guid

    def upload_info(self, file_id):
        with self.lock:
            return copy.deepcopy(self.uploads.get(file_id))

    def exists(self, file_id):
        with self.lock:
            return file_id in self.uploads or file_id in self.data.get("files", {})


def gunzip_md5(path):
    """MD5 of the inflated content of a gzip file, or None when it is not one."""
    digest = hashlib.md5()
    try:
        with gzip.open(path, "rb") as f:
            for piece in iter(lambda: f.read(1 << 20), b""):
                digest.update(piece)
    except (OSError, EOFError):
        return None
    return digest.hexdigest()
