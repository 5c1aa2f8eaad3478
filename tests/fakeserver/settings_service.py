"""The signed-in user's settings, the enterprise's common configuration and permission switches,
the identity token and the account paths (/v3/api/zrinfo/, /v3/api/zrorg/ profile and password).

Fixture keys: "user_settings" ({"version", "cfgs": {field: value}}), "common_cfg" (key ->
{"version", "value"}; "frps_cfg" has no version), "ent_common_cfg" (the "cfg" object),
"ent_common_cfg_single" (key -> {"version", "value"}), "changepwd_switch" (0 or 1).
A request naming the version the server holds gets status 4 ("not changed") without members."""
import json
import uuid

import rest

ZRINFO = "/v3/api/zrinfo/"
ZRORG = "/v3/api/zrorg/"
NOT_CHANGED = 4


def _state(ctx, name, default):
    """The enterprise's live entry (changed in place under ctx.enterprise.lock)."""
    return ctx.enterprise.data.setdefault(name, default)


def user_cfg_get(ctx):
    if not ctx.authorised():
        return
    settings = ctx.enterprise.get("user_settings", {"version": 0, "cfgs": {}})
    cfgs = [{"field": field, "value": value} for field, value in settings.get("cfgs", {}).items()]
    ctx.ok(ack={"version": settings.get("version", 0), "cfgs": cfgs})


def user_cfg_set(ctx):
    if not ctx.authorised():
        return
    cfgs = ctx.request().get("cfgs")
    if not isinstance(cfgs, list):
        ctx.reply(rest.envelope(3, "cfgs is not a list"))
        return
    with ctx.enterprise.lock:
        settings = _state(ctx, "user_settings", {"version": 0, "cfgs": {}})
        for item in cfgs:
            settings.setdefault("cfgs", {})[str(item.get("field"))] = str(item.get("value"))
        settings["version"] = int(settings.get("version", 0)) + 1
        version = settings["version"]
    ctx.ok(ack={"version": version})


def _versioned(ctx, table):
    """A versioned entry by "key": its members, status 4 when the caller holds its version, or
    status 6002 for an unknown key. A scripted reply ("path_replies") wins over "not changed"."""
    if not ctx.authorised():
        return
    req = ctx.request()
    entry = ctx.enterprise.get(table, {}).get(str(req.get("key", "")))
    if entry is None:
        ctx.reply(rest.envelope(6002, "key not found"))
    elif ctx.scripted() is None and "version" in entry and int(req.get("version", -1) or 0) == int(entry["version"]):
        ctx.reply(rest.envelope(NOT_CHANGED, "not changed"))
    else:
        ctx.ok(**entry)


def common_cfg_get(ctx):
    _versioned(ctx, "common_cfg")


def ent_cfg_single(ctx):
    _versioned(ctx, "ent_common_cfg_single")


def control_ent_cfg(ent, request):
    """/control/enterprise/cfg: the enterprise changes one entry of its single configuration
    ("ent_common_cfg_single") elsewhere, or with "table": "common_cfg" one of the common
    configuration (a group's mute record, its announcement: written by another member, its
    confirmations kept). {"key", "value": text, or a JSON value kept as its compact text}; the
    entry's version moves on. Replies {"version"}."""
    key = str(request.get("key", ""))
    table = str(request.get("table", "ent_common_cfg_single"))
    if not key or table not in ("ent_common_cfg_single", "common_cfg"):
        return {"error": "no key or no such table"}
    value = request.get("value", "")
    text = value if isinstance(value, str) else json.dumps(value, separators=(",", ":"))
    with ent.lock:
        entry = ent.data.setdefault(table, {}).setdefault(key, {"version": 0, "value": ""})
        entry["value"] = text
        entry["version"] = int(entry.get("version", 0)) + 1
        return {"version": entry["version"]}


def common_cfg_set(ctx):
    if not ctx.authorised():
        return
    req = ctx.request()
    key = str(req.get("key", ""))
    with ctx.enterprise.lock:
        entry = _state(ctx, "common_cfg", {}).setdefault(key, {"version": 0, "value": ""})
        entry["value"] = str(req.get("value", ""))
        entry["version"] = int(entry.get("version", 0)) + 1
        if "sessionId" in req:
            entry["sessionId"], entry["gid"] = req["sessionId"], req.get("gid")
        if key.startswith("announcement:"):
            _announcement_written(ctx, key[len("announcement:"):], entry["value"])
        version = entry["version"]
    ctx.ok(version=version)


def _announcement_written(ctx, session_id, value):
    """A group's announcement written through set.common.cfg: a new one starts its confirmations
    afresh (a reissue is signed for again); a deleted one ("deleteFlag") has none."""
    import session_service  # the live sessions; imported here, as that module needs none of these
    session = session_service.live(ctx.enterprise)["sessions"].get(session_id)
    if session is None:
        return
    try:
        deleted = bool(json.loads(value).get("deleteFlag"))
    except (ValueError, AttributeError):
        deleted = False
    session["announcement"] = None if deleted else {"confirmed": []}


def cfg_changed(ctx):
    if not ctx.authorised():
        return
    req = ctx.request()
    entry = ctx.enterprise.get("common_cfg", {}).get(str(req.get("key", "")), {"version": 0})
    ctx.ok(changed=int(req.get("version", 0) or 0) != int(entry.get("version", 0)), version=entry.get("version", 0))


def ent_cfg(ctx):
    if ctx.authorised():
        ctx.ok(cfg=ctx.enterprise.get("ent_common_cfg", {}))


def identify_gen(ctx):
    """A new identity token per request; the tokens handed out are kept for the tests."""
    if not ctx.authorised():
        return
    token = "ident-" + uuid.uuid4().hex
    with ctx.enterprise.lock:
        _state(ctx, "identity_tokens", []).append(token)
    ctx.record["identity_token"] = token
    ctx.ok(secret=token)


def changepwd_switch(ctx):
    if ctx.authorised():
        forced = ctx.config("changepwd_switch")
        ctx.ok(value=forced if forced is not None else ctx.enterprise.get("changepwd_switch", 0))


def userinfo_update(ctx):
    """Profile changes of the signed-in user are applied to the user's entry."""
    if not ctx.authorised():
        return
    req = ctx.request()
    with ctx.enterprise.lock:
        for user in ctx.enterprise.data.get("users", []):
            if str(user.get("gid")) == str(req.get("gid")):
                for field in ("mobile", "name", "phone", "gender", "email", "shortCode"):
                    if field in req:
                        user["chsName" if field == "name" else field] = req[field]
    ctx.ok()


def authinfo_update(ctx):
    """Only the three digests are checked for their form (32 lower-case hex digits)."""
    if not ctx.authorised():
        return
    req = ctx.request()
    digests = [req.get(name, "") for name in ("oldStdPwd", "oldVezPwd", "newStdPwd")]
    if not all(isinstance(d, str) and len(d) == 32 and d == d.lower() for d in digests):
        ctx.reply(rest.envelope(5, "password digests are malformed"))
        return
    ctx.ok()


ROUTES = {
    ZRINFO + "usercfg.get": user_cfg_get,
    ZRINFO + "usercfg.set": user_cfg_set,
    ZRINFO + "get.common.cfg": common_cfg_get,
    ZRINFO + "set.common.cfg": common_cfg_set,
    ZRINFO + "cfg.changed": cfg_changed,
    ZRINFO + "ent.common.cfg.get": ent_cfg,
    ZRINFO + "get.ent.common.cfg.single": ent_cfg_single,
    ZRINFO + "identify.gen": identify_gen,
    ZRINFO + "get.changepwd.switch": changepwd_switch,
    ZRORG + "userinfo.update": userinfo_update,
    ZRORG + "authinfo.update": authinfo_update,
}
