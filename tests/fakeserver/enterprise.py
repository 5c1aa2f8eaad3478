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
new file renamed over the old, so that a kill at any moment leaves the last whole state. What a
client has been told is never lost to a kill: a message (with its session's version), a read mark
and an upload are noted in a journal beside the state before anyone hears of them, and the next
start takes them up again; any other change (changing()) is written to the state before its
answer goes out. With clock_ids the fixture's message ids count from a base taken from the clock
(clock_id_floor), so that a server started afresh never numbers a message as an earlier one did.
"""
import base64
import contextlib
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
        floors, sessions, uploads = self._read_journal()
        if not self._load(uploads):
            self.reset()
            # The seed's sessions again: of the journal only the ids stay, which are never given again.
            sessions = []
        with self.lock:
            # Applied to the live sessions when they are next read (session_service.live).
            pending = self.data.setdefault("_id_floors", {})
            for sid, top in floors.items():
                pending[sid] = max(pending.get(sid, 0), top)
            self.data.setdefault("_journal", []).extend(sessions)
        self.save()
        # The fresh state holds all the journal told: it starts again.
        self._journal = open(self._journal_path(), "w", encoding="utf-8")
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
        if self._journal is not None:
            # The seed's enterprise is written before the journal of the last one goes.
            self.save()
            with self.lock.raw:
                self._journal.seek(0)
                self._journal.truncate()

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

    def _load(self, journal_uploads=()):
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
        for file_id, upload in journal_uploads:
            uploads.setdefault(file_id, upload)
        for upload in uploads.values():
            upload["path"] = os.path.join(self.spool, os.path.basename(upload["path"]))
        # An upload cut off by a kill never made it into the list.
        kept = {os.path.basename(u["path"]) for u in uploads.values()}
        for name in set(os.listdir(self.spool)) - kept:
            os.unlink(os.path.join(self.spool, name))
        with self.lock:
            self.data, self.uploads = data, uploads
        return True

    def _journal_path(self):
        return self.state_path + ".ids"

    def _read_journal(self):
        """What the journal told, in order: session id -> the highest message id it names, the
        sessions' entries ({"sid", "msg", "version", "active"} or {"sid", "read"}) and the uploads
        ([file id, entry]). A line cut off by a kill was never answered: it is skipped."""
        floors, sessions, uploads = {}, [], []
        try:
            with open(self._journal_path(), encoding="utf-8") as f:
                lines = f.readlines()
        except FileNotFoundError:
            return floors, sessions, uploads
        for line in lines:
            try:
                entry = json.loads(line)
                if isinstance(entry, list):  # [session id, message id] of earlier runs
                    entry = {"sid": entry[0], "msg": {"msgId": int(entry[1])}}
                if "upload" in entry:
                    uploads.append((entry["upload"], entry["entry"]))
                    continue
                sid = str(entry["sid"])
                if "msg" in entry:
                    msg_id = int(entry["msg"]["msgId"])
                    floors[sid] = max(floors.get(sid, 0), msg_id)
                    if "content" not in entry["msg"]:
                        continue
                sessions.append(entry)
            except (ValueError, TypeError, KeyError, IndexError, AttributeError):
                continue
        return floors, sessions, uploads

    def note(self, entry):
        """A change told to a client (under the lock), written before anyone hears of it: a kill
        of the server keeps the kernel's copy; the disk's is for a machine that stops."""
        if self._journal is not None:
            self._journal.write(json.dumps(entry, ensure_ascii=False) + "\n")
            self._journal.flush()
            os.fdatasync(self._journal.fileno())

    @contextlib.contextmanager
    def changing(self):
        """The lock, for a change that is not journaled: the state is written once the lock is let
        go, before the caller answers. Setting the yielded {"durable"} False skips the write (the
        change turned out to be none)."""
        change = {"durable": True}
        with self.lock:
            yield change
        if self.state_path and change["durable"]:
            self.save()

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
        with self.changing():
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
        entry = {"path": path, "name": name, "size": size, "md5": md5, "gzip": is_gzip, "guid": guid}
        with self.lock:
            self.uploads[file_id] = entry
            self.note({"upload": file_id, "entry": dict(entry, path=os.path.basename(path))})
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
