"""The in-memory enterprise that the REST paths read and change.

Loaded at start from a JSON fixture (enterprise.json beside this file unless --fixture names
another): "enterprise" (buin, name), "departments", "users" (with "avatar", a file id),
"sessions" (with "members" and "avatar"), "messages" (per session id), "files" (file id ->
{"name", "text" | "base64" | "size" (deterministic bytes), "compress", "chunk", "interval_ms"}), "netdisk"
(item id -> {"exist", "canDownload", "dirId"}), "server_info", "qrcode" and "version_check".
Uploads are kept in a spool folder and can be downloaded again by their file id.

With a state file (https_server.py --state) the enterprise outlives its server: it starts from the
file when there is one, and writes everything it holds (the fixture's data as changed, the live
sessions, the uploads' list; the spool folder beside it) there a moment after each change, into a
new file renamed over the old, so that a kill at any moment leaves the last whole state. Message
ids handed out are noted at once in a journal beside it, so that ids sent out in the moment before
a kill are never handed out again. With clock_ids the fixture's message ids count from a base taken
from the clock (clock_id_floor), so that a server started afresh never numbers a message as an
earlier one did.
"""
import base64
import copy
import fcntl
import gzip
import hashlib
import json
import os
import shutil
import sys
import tempfile
import threading
import time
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


MSG_ID_BASE = 1 << 32
CLOCK_EPOCH_S = 1577836800  # 2020-01-01 UTC
SAVE_EVERY_S = 0.3
LOCK_WAIT_S = 30
INT_KEYS = "\u0000int-keys"  # marks a saved dict whose keys are numbers (gids)


def clock_id_floor(now=None):
    """2^32 plus the microseconds since 2020: above every id an earlier start handed out, as no run
    hands out a million ids of one session in a second; below 2^53, which a double holds exactly."""
    return MSG_ID_BASE + int(((time.time() if now is None else now) - CLOCK_EPOCH_S) * 1000000)


def _encode(value):
    if isinstance(value, dict):
        if all(isinstance(k, str) for k in value):
            return {k: _encode(v) for k, v in value.items()}
        return {INT_KEYS: [[k, _encode(v)] for k, v in value.items()]}
    if isinstance(value, (list, tuple)):
        return [_encode(v) for v in value]
    return value


def _decode(obj):
    return dict(obj[INT_KEYS]) if len(obj) == 1 and INT_KEYS in obj else obj


class _MarkingLock:
    """The enterprise's lock, which notes that the state may have changed each time it is let go."""

    def __init__(self, changed):
        self.raw = threading.Lock()
        self._changed = changed

    def __enter__(self):
        self.raw.acquire()
        return self

    def __exit__(self, *_exc):
        self.raw.release()
        self._changed.set()


class Enterprise:
    def __init__(self, fixture_path, state_path=None, clock_ids=False):
        self.fixture_path = fixture_path
        self.state_path = state_path
        self.clock_ids = clock_ids
        self._journal = None
        if not state_path:
            self.lock = threading.Lock()
            self.spool = tempfile.mkdtemp(prefix="fake-enterprise-")
            self.reset()
            return
        self._changed = threading.Event()
        self._stopping = threading.Event()
        self._save_lock = threading.Lock()
        self._saved = None
        self.lock = _MarkingLock(self._changed)
        os.makedirs(os.path.dirname(os.path.abspath(state_path)), exist_ok=True)
        self._hold_state(state_path + ".lock")
        self.spool = state_path + ".spool"
        os.makedirs(self.spool, exist_ok=True)
        floors = self._read_journal()
        if not self._load():
            self.reset()
        with self.lock:
            # Applied to the live sessions when they are next read (session_service.live).
            pending = self.data.setdefault("_id_floors", {})
            for sid, top in floors.items():
                pending[sid] = max(pending.get(sid, 0), top)
        self.save()
        # The fresh state holds every id of the journal: it starts again.
        self._journal = open(state_path + ".ids", "w", encoding="utf-8")
        self._saver = threading.Thread(target=self._save_loop, daemon=True)
        self._saver.start()

    def close(self):
        if not self.state_path:
            shutil.rmtree(self.spool, ignore_errors=True)
            return
        self._stopping.set()
        self._saver.join(10)
        self.save()
        self._journal.close()

    def reset(self):
        with open(self.fixture_path, encoding="utf-8") as f:
            data = json.load(f)
        if self.clock_ids:
            data["msg_id_base"] = max(int(data.get("msg_id_base", MSG_ID_BASE)), clock_id_floor())
        with self.lock:
            self.data = data
            self.uploads = {}  # file id -> {"path", "name", "size", "md5", "gzip", "guid"}
            for name in os.listdir(self.spool):
                os.unlink(os.path.join(self.spool, name))

    # The state file.

    def _hold_state(self, path):
        """One server at a time on a state: a server started again waits until the last one let go
        of it (its last save done), also when that one was killed."""
        self._state_lock = open(path, "w")
        deadline = time.time() + LOCK_WAIT_S
        while True:
            try:
                fcntl.flock(self._state_lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return
            except BlockingIOError:
                if time.time() > deadline:
                    raise RuntimeError("another server holds %s" % self.state_path)
                time.sleep(0.1)

    def _load(self):
        try:
            with open(self.state_path, encoding="utf-8") as f:
                state = json.load(f, object_hook=_decode)
            data, uploads = state["data"], state["uploads"]
        except FileNotFoundError:
            return False
        except (OSError, ValueError, KeyError, TypeError) as error:
            print("enterprise: %s not read, starting from the fixture: %s" % (self.state_path, error),
                  file=sys.stderr, flush=True)
            return False
        for upload in uploads.values():
            upload["path"] = os.path.join(self.spool, os.path.basename(upload["path"]))
        # An upload cut off by a kill never made it into the list.
        kept = {os.path.basename(u["path"]) for u in uploads.values()}
        for name in set(os.listdir(self.spool)) - kept:
            os.unlink(os.path.join(self.spool, name))
        with self.lock:
            self.data, self.uploads = data, uploads
        return True

    def _read_journal(self):
        """Session id -> the highest message id the journal names (a line cut off by a kill is skipped)."""
        floors = {}
        try:
            with open(self.state_path + ".ids", encoding="utf-8") as f:
                for line in f:
                    try:
                        sid, msg_id = json.loads(line)
                        floors[str(sid)] = max(floors.get(str(sid), 0), int(msg_id))
                    except (ValueError, TypeError):
                        continue
        except FileNotFoundError:
            pass
        return floors

    def note_msg_id(self, session_id, msg_id):
        """A message id handed out (under the lock): written before anyone hears of it."""
        if self._journal is not None:
            self._journal.write(json.dumps([session_id, msg_id]) + "\n")
            self._journal.flush()

    def save(self):
        """Writes the state when it changed since the last write: a new file, then renamed over the old."""
        with self._save_lock:
            with self.lock.raw:
                uploads = {fid: dict(u, path=os.path.basename(u["path"])) for fid, u in self.uploads.items()}
                text = json.dumps(_encode({"data": self.data, "uploads": uploads}), ensure_ascii=False)
            if text == self._saved:
                return
            fresh = self.state_path + ".tmp"
            with open(fresh, "w", encoding="utf-8") as f:
                f.write(text)
                f.flush()
                os.fsync(f.fileno())
            os.replace(fresh, self.state_path)
            self._saved = text

    def _save_loop(self):
        while not self._stopping.wait(SAVE_EVERY_S):
            if self._changed.is_set():
                self._changed.clear()
                try:
                    self.save()
                except (OSError, TypeError, ValueError) as error:
                    print("enterprise: state not saved: %s" % error, file=sys.stderr, flush=True)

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
