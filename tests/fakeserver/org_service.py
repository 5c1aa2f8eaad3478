"""The organisation (/v3/api/zrorg/ and the connected-enterprise paths of /v3/api/zrrca/), read
from the fixture's "departments" and "users". A department or user with "entId" belongs to a
connected enterprise; that enterprise's top department (pid 0) names it in the rca list. A user's
places are its "depts" ([{"deptId", "sortId", "position", "weight"}]), else its "orgId". A user
with "encrypted": true has its mobile, phone and email sent enciphered under the scenario's
"server_field_key" (the client's setting of the same name), and the reply says "isEncrypted".

The whole organisation is also published as one plain SQLite file (the client keys it itself):
zrorg/org.db names it by a digest of its content, zrfile/download.org sends it gzip-compressed.
Scenario keys (DEFAULTS): "org_db_wait" answers the wait flag; "org_revision" adds the users
"newcomer1".."newcomer<n>" (gid 900001...) to the top department, so the file id changes;
"org_generated" {"users", "depts"} publishes a generated organisation of that size instead;
"org_root_users" [gids] also places those users directly under the root (department 0).
"""
import base64
import gzip
import hashlib
import json
import os
import shutil
import sqlite3
import tempfile
import threading

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

import rest
import transfers

ORG = "/v3/api/zrorg/"
RCA = "/v3/api/zrrca/"
USER_FIELDS = ("gid", "account", "chsName", "engName", "gender", "orgId", "mobile", "phone", "shortCode", "email",
               "sortId")
USER_NOT_EXISTS = 1024


def encipher_field(key, plain):
    """Base64 of AES-128-CBC (key = IV) with its last four characters moved to the front."""
    padder = padding.PKCS7(128).padder()
    data = padder.update(plain.encode()) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key.encode()), modes.CBC(key.encode())).encryptor()
    text = base64.b64encode(encryptor.update(data) + encryptor.finalize()).decode()
    return text[-4:] + text[:-4]


def places(user):
    return user.get("depts") or [{"deptId": user.get("orgId", 0), "sortId": user.get("sortId", 0),
                                  "position": user.get("position", ""), "weight": 0}]


def places_in(ctx, user):
    """The user's places, with the root department (0) added for the gids of "org_root_users"."""
    found = places(user)
    if not user.get("entId") and int(user["gid"]) in (ctx.config("org_root_users") or []):
        found = found + [{"deptId": 0, "sortId": 0, "position": "", "weight": 0}]
    return found


def user_object(user):
    obj = {k: user[k] for k in USER_FIELDS if k in user}
    if "customAttr" in user:
        obj["customAttr"] = base64.b64encode(json.dumps(user["customAttr"]).encode()).decode()
    return obj


def dept_object(dept):
    return {k: dept[k] for k in ("id", "pid", "name", "sortId") if k in dept}


def authorised(route):
    def checked(ctx):
        if ctx.authorised():
            route(ctx, ctx.request(), ctx.enterprise)
    return checked


def in_enterprise(item, ent_id):
    return item.get("entId", 0) == ent_id


def below(dept_id, parents):
    """dept_id and every department under it, from (id, pid) pairs."""
    found, todo = {dept_id}, [dept_id]
    while todo:
        parent = todo.pop()
        for d, p in parents:
            if p == parent and d not in found:
                found.add(d)
                todo.append(d)
    return found


def expand_generated(ctx, ent, dept_id):
    """dept.expand over the generated organisation ("org_generated"), as its published file holds it."""
    gen_depts, gen_users = organisation(ctx, ent)
    depts = [{"id": d[0], "name": d[1], "pid": d[2], "sortId": d[3]} for d in gen_depts if d[2] == dept_id]
    rows = [(u, place) for u in gen_users for place in u[8] if place[0] == dept_id]
    users = [{"gid": u[0], "account": u[1], "chsName": u[2], "engName": u[3], "gender": u[4], "mobile": u[5],
              "phone": u[6], "email": u[7]} for u, _ in rows]
    relation = [{"gid": u[0], "sortId": place[3], "position": place[1], "weight": place[2]} for u, place in rows]
    inside = below(dept_id, [(d[0], d[2]) for d in gen_depts])
    nested = sum(1 for u in gen_users if any(place[0] in inside for place in u[8]))
    ctx.ok(deptExpandAck={"dept": depts, "relation": relation, "user": users, "nestUserCount": nested})


def expand(ent_id):
    def route(ctx, req, ent):
        dept_id = int(req.get("deptId", 0))
        if ent_id == 0 and ctx.config("org_generated"):
            expand_generated(ctx, ent, dept_id)
            return
        depts = [d for d in ent.get("departments", []) if in_enterprise(d, ent_id) and d.get("pid") == dept_id]
        users = [u for u in ent.get("users", []) if in_enterprise(u, ent_id) and not u.get("deleted")
                 and any(p["deptId"] == dept_id for p in places_in(ctx, u))]
        relation = [{"gid": u["gid"], "sortId": p.get("sortId", 0), "position": p.get("position", ""),
                     "weight": p.get("weight", 0)} for u in users for p in places_in(ctx, u) if p["deptId"] == dept_id]
        # The users of the department and of every department below it, each once.
        inside = below(dept_id, [(d["id"], d.get("pid", 0)) for d in ent.get("departments", [])
                                 if in_enterprise(d, ent_id)])
        nested = sum(1 for u in ent.get("users", []) if in_enterprise(u, ent_id) and not u.get("deleted")
                     and any(p["deptId"] in inside for p in places_in(ctx, u)))
        ctx.ok(deptExpandAck={"dept": [dept_object(d) for d in depts], "relation": relation,
                              "user": [user_object(u) for u in users], "nestUserCount": nested})
    return route


def dept_list(ctx, req, ent):
    wanted = [int(d) for d in req.get("deptIds", [])]
    depts = {d["id"]: d for d in ent.get("departments", []) if not d.get("entId")}
    ctx.ok(deptInfoList=[dept_object(depts[d]) for d in wanted if d in depts])


def user_list(ctx, req, ent):
    known = {int(u["gid"]): u for u in ent.get("users", [])}
    gids = [int(g) for g in req.get("gids", [])]
    ctx.ok(userInfoListAck={
        "user": [user_object(known[g]) for g in gids if g in known and not known[g].get("deleted")],
        "deleteList": [user_object(known[g]) for g in gids if g in known and known[g].get("deleted")],
        "absence": [g for g in gids if g not in known]})


def rca_list(ctx, req, ent):
    tops = [d for d in ent.get("departments", []) if d.get("entId") and d.get("pid") == 0]
    ctx.ok(myId=ent.get("enterprise", {}).get("buin", 0),
           lst=[{"entId": d["entId"], "sortId": d.get("sortId", 0), "name": d.get("name", ""), "show": True}
                for d in tops])


def user_detail(ctx, req, ent):
    user = ent.user(req.get("gid"))
    if user is None:
        ctx.reply(rest.envelope(USER_NOT_EXISTS, "user does not exist"))
        return
    info = user_object(user)
    info["position"] = places_in(ctx, user)[0].get("position", "")
    members = {}
    if user.get("encrypted"):
        key = ctx.config("server_field_key")
        for field in ("mobile", "phone", "email"):
            if field in info:
                info[field] = encipher_field(key, str(info[field]))
        members["isEncrypted"] = True
    detail = {"deleted": bool(user.get("deleted")), "userInfo": info,
              "positions": [{"deptId": p["deptId"], "sortId": p.get("sortId", 0), "position": p.get("position", ""),
                             "weight": p.get("weight", 0)} for p in places_in(ctx, user)]}
    if "leave" in user:
        detail["leave"] = bool(user["leave"])
    ctx.ok(userDetail=detail, **members)


DEFAULTS = {"org_db_damage": None, "org_db_wait": False, "org_revision": 0, "org_generated": None, "org_root_users": []}
ORG_DB_SCHEMA = (
    "CREATE TABLE t_dept(deptId INTEGER NOT NULL PRIMARY KEY,deptName TEXT NOT NULL,parentId INTEGER NOT NULL,"
    "sortId INTEGER NOT NULL)",
    "CREATE TABLE t_deptuser(deptId INTEGER NOT NULL,gid INTEGER NOT NULL,position TEXT NOT NULL,"
    "posWeight INTEGER NOT NULL,sortId INTEGER NOT NULL,PRIMARY KEY (deptId, gid))",
    "CREATE TABLE t_user(gid INTEGER NOT NULL PRIMARY KEY, account TEXT NOT NULL,chsName TEXT NOT NULL,"
    "engName TEXT NOT NULL, gender INTEGER NOT NULL,mobile TEXT NOT NULL,phone TEXT NOT NULL,email TEXT NOT NULL)",
    "CREATE TABLE t_search(gid INTEGER NOT NULL,stype INTEGER NOT NULL,value TEXT NOT NULL,PRIMARY KEY (gid,stype))",
    "CREATE INDEX tdeptuser_gid_1 ON t_deptuser(gid)",
    "CREATE INDEX tsearch_value_1 ON t_search(value)",
)
_published = {}  # file id -> path of its gzip file
_generated_ids = {}  # "org_generated" settings -> file id: a large organisation is built once
_publish_lock = threading.Lock()


def organisation(ctx, ent):
    """(departments, users) rows of the published file: (id, name, pid, sortId) and
    (gid, account, chsName, engName, gender, mobile, phone, email, [(deptId, position, weight, sortId)],
    [search keys])."""
    generated = ctx.config("org_generated")
    if generated:
        n_users, n_depts = int(generated["users"]), int(generated["depts"])
        depts = [(1, "Generated", 0, 1)] + [(d, "Dept %d" % d, 1 + (d - 2) // 40, d) for d in range(2, n_depts + 1)]
        users = [(g, "user%d" % g, "User %d" % g, "User%d" % g, g % 3, "138%08d" % g, "", "user%d@example.com" % g,
                  [(2 + g % max(1, n_depts - 1), "Staff", 0, g)]) for g in range(1000, 1000 + n_users)]
        return depts, users
    depts = [(d["id"], d.get("name", ""), d.get("pid", 0), d.get("sortId", 0))
             for d in ent.get("departments", []) if not d.get("entId")]
    users = [(int(u["gid"]), u.get("account", ""), u.get("chsName", ""), u.get("engName", ""), u.get("gender", 0),
              u.get("mobile", ""), u.get("phone", ""), u.get("email", ""),
              [(p["deptId"], p.get("position", ""), p.get("weight", 0), p.get("sortId", 0)) for p in places_in(ctx, u)],
              list(u.get("searchKeys", [])))
             for u in ent.get("users", []) if not u.get("entId") and not u.get("deleted")]
    top = min((d[0] for d in depts if d[2] == 0), default=0)
    for n in range(1, int(ctx.config("org_revision")) + 1):
        users.append((900000 + n, "newcomer%d" % n, "Newcomer %d" % n, "", 0, "", "", "", [(top, "", 0, n)]))
    return depts, users


def org_file_id(depts, users):
    digest = hashlib.sha1(json.dumps([depts, users], ensure_ascii=False).encode()).hexdigest()
    return "orgdb" + digest  # no "-": the client unpacks only long ids without one


def publish(ctx, ent):
    """The file id of the current organisation, its gzip file written once per id."""
    generated = ctx.config("org_generated")
    key = json.dumps(generated, sort_keys=True) if generated else None
    with _publish_lock:
        if key in _generated_ids and os.path.exists(_published.get(_generated_ids[key], "")):
            return _generated_ids[key]
    depts, users = organisation(ctx, ent)
    file_id = org_file_id(depts, users)
    with _publish_lock:
        if file_id in _published and os.path.exists(_published[file_id]):
            return file_id
        folder = tempfile.mkdtemp(prefix="fake-org-")
        plain = os.path.join(folder, "org.db")
        db = sqlite3.connect(plain)
        for statement in ORG_DB_SCHEMA:
            db.execute(statement)
        db.executemany("INSERT INTO t_dept VALUES (?,?,?,?)", depts)
        db.executemany("INSERT INTO t_user VALUES (?,?,?,?,?,?,?,?)", [u[:8] for u in users])
        db.executemany("INSERT OR REPLACE INTO t_deptuser VALUES (?,?,?,?,?)",
                       [(p[0], u[0], p[1], p[2], p[3]) for u in users for p in u[8]])
        # Kinds 1 and 2 the account and the name; 3 on the user's "searchKeys" (pinyin and initials).
        db.executemany("INSERT INTO t_search VALUES (?,?,?)",
                       [(u[0], stype, value) for u in users
                        for stype, value in [(1, u[1].lower()), (2, u[2].lower())]
                        + [(3 + i, key.lower()) for i, key in enumerate(u[9] if len(u) > 9 else [])] if value])
        db.commit()
        db.close()
        packed = plain + ".gz"
        with open(plain, "rb") as src, gzip.open(packed, "wb", compresslevel=1) as dst:
            dst.write(src.read())
        os.unlink(plain)
        _published[file_id] = packed
        if key:
            _generated_ids[key] = file_id
    return file_id


def close():
    """Removes the published organisation files; the server calls it as it stops."""
    with _publish_lock:
        for packed in _published.values():
            shutil.rmtree(os.path.dirname(packed), ignore_errors=True)
        _published.clear()
        _generated_ids.clear()


def org_db(ctx, req, ent):
    ctx.ok(fileId=publish(ctx, ent), wait=bool(ctx.config("org_db_wait")))


def download_org(ctx, req, ent):
    if ctx.scripted() is not None:
        ctx.ok()
        return
    file_id = str(req.get("fileId", ""))
    with _publish_lock:
        packed = _published.get(file_id)
    if packed is None:
        publish(ctx, ent)
        with _publish_lock:
            packed = _published.get(file_id)
    if packed is None:
        ctx.reply(rest.envelope(1000, "file is not exist"))
        return
    damage = ctx.config("org_db_damage")
    if damage:
        transfers.send_file(ctx.handler, {"data": damaged(packed, damage)}, False)
        return
    transfers.send_file(ctx.handler, {"spool": packed, "gzip": True}, True)


def damaged(packed, how):
    """A download that cannot be installed: "random" bytes, the gzip file "truncated" to half, or a
    well-formed gzip of bytes that are "not_sqlite"."""
    if how == "truncated":
        with open(packed, "rb") as f:
            data = f.read()
        return data[:len(data) // 2]
    noise = os.urandom(65536)
    return gzip.compress(noise) if how == "not_sqlite" else noise


ROUTES = {path: authorised(route) for path, route in {
    ORG + "org.db": org_db,
    ORG + "dept.expand": expand(0),
    ORG + "deptinfo.list": dept_list,
    ORG + "userinfo.list": user_list,
    ORG + "user.detail": user_detail,
    RCA + "gidlist": user_list,
    RCA + "rcalist": rca_list,
    RCA + "userdetail": user_detail,
    "/v3/api/zrfile/download.org": download_org,
}.items()}
ROUTES[RCA + "deptexpand"] = lambda ctx: ctx.authorised() and expand(int(ctx.request().get("entId", 0)))(
    ctx, ctx.request(), ctx.enterprise)
