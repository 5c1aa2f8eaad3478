"""The organisation (/v3/api/zrorg/ and the connected-enterprise paths of /v3/api/zrrca/), read
from the fixture's "departments" and "users". A department or user with "entId" belongs to a
connected enterprise; that enterprise's top department (pid 0) names it in the rca list. A user's
places are its "depts" ([{"deptId", "sortId", "position", "weight"}]), else its "orgId". A user
with "encrypted": true has its mobile, phone and email sent enciphered under the scenario's
"server_field_key" (the client's setting of the same name), and the reply says "isEncrypted".
"""
import base64
import json

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

import rest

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


def expand(ent_id):
    def route(ctx, req, ent):
        dept_id = int(req.get("deptId", 0))
        depts = [d for d in ent.get("departments", []) if in_enterprise(d, ent_id) and d.get("pid") == dept_id]
        users = [u for u in ent.get("users", []) if in_enterprise(u, ent_id) and not u.get("deleted")
                 and any(p["deptId"] == dept_id for p in places(u))]
        relation = [{"gid": u["gid"], "sortId": p.get("sortId", 0), "position": p.get("position", ""),
                     "weight": p.get("weight", 0)} for u in users for p in places(u) if p["deptId"] == dept_id]
        ctx.ok(deptExpandAck={"dept": [dept_object(d) for d in depts], "relation": relation,
                              "user": [user_object(u) for u in users], "nestUserCount": len(users)})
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
    info["position"] = places(user)[0].get("position", "")
    members = {}
    if user.get("encrypted"):
        key = ctx.config("server_field_key")
        for field in ("mobile", "phone", "email"):
            if field in info:
                info[field] = encipher_field(key, str(info[field]))
        members["isEncrypted"] = True
    detail = {"deleted": bool(user.get("deleted")), "userInfo": info,
              "positions": [{"deptId": p["deptId"], "sortId": p.get("sortId", 0), "position": p.get("position", ""),
                             "weight": p.get("weight", 0)} for p in places(user)]}
    if "leave" in user:
        detail["leave"] = bool(user["leave"])
    ctx.ok(userDetail=detail, **members)


def org_db(ctx, req, ent):
    ctx.ok(fileId="org-db-%d" % int(req.get("version", 0)), wait=False)


ROUTES = {path: authorised(route) for path, route in {
    ORG + "org.db": org_db,
    ORG + "dept.expand": expand(0),
    ORG + "deptinfo.list": dept_list,
    ORG + "userinfo.list": user_list,
    ORG + "user.detail": user_detail,
    RCA + "gidlist": user_list,
    RCA + "rcalist": rca_list,
    RCA + "userdetail": user_detail,
}.items()}
ROUTES[RCA + "deptexpand"] = lambda ctx: ctx.authorised() and expand(int(ctx.request().get("entId", 0)))(
    ctx, ctx.request(), ctx.enterprise)
