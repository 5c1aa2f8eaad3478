"""The signed-in user's settings, the enterprise's common configuration and permission switches,
the identity token and the account paths (/v3/api/zrinfo/, /v3/api/zrorg/ profile and password).

Fixture keys: "user_settings" ({"version", "cfgs": {field: value}}), "common_cfg" (key ->
{"version", "value"}; "frps_cfg" has no version), "ent_common_cfg" (the "cfg" object),
"ent_common_cfg_single" (key -> {"version", "value"}), "changepwd_switch" (0 or 1).
A request naming the version the server holds gets status 4 ("not changed") without members.

An entry of the two configuration tables may say its value in each language ("by_lang": {"zh-hans",
"zh-hant", "en"}: app names, menu names): a user is served the value of the language they signed in
with, under a version of that language's own (version * 10 + 1, 2 or 3), so a client that signs in
in another language reads it again; without a known language the plain "value". "$SERVER$" in a
served value stands for this server's own address."""
import json
import uuid

import page_look
import push_bridge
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
    with ctx.enterprise.changing():
        settings = _state(ctx, "user_settings", {"version": 0, "cfgs": {}})
        for item in cfgs:
            settings.setdefault("cfgs", {})[str(item.get("field"))] = str(item.get("value"))
        settings["version"] = int(settings.get("version", 0)) + 1
        version = settings["version"]
    ctx.ok(ack={"version": version})


def served_entry(ctx, entry, lang=None):
    """A configuration entry as the caller is served it: in their language when it has one per
    language ("by_lang"), "$SERVER$" made this server's address."""
    entry = dict(entry)
    by_lang = entry.pop("by_lang", None)
    if by_lang:
        lang = lang or page_look.user_language(ctx.config, caller_gid(ctx))
        if lang in by_lang:
            entry["value"] = by_lang[lang]
            entry["version"] = int(entry.get("version", 0)) * 10 + page_look.LANGS.index(lang) + 1
    if isinstance(entry.get("value"), str):
        entry["value"] = ctx.with_server(entry["value"])
    return entry


def app_name(ctx, app_id, lang):
    """An app's name in the enterprise's app list, in the language given ("" when not listed)."""
    listed = ctx.enterprise.get("common_cfg", {}).get("entAppList:%s" % ctx.enterprise.get("enterprise", {}).get("buin"))
    try:
        apps = json.loads(served_entry(ctx, listed, lang)["value"]) if listed else []
    except ValueError:
        apps = []
    return next((a.get("appName", "") for a in apps if a.get("appId") == app_id), "")


def _versioned(ctx, table):
    """A versioned entry by "key": its members, status 4 when the caller holds its version, or
    status 6002 for an unknown key. A scripted reply ("path_replies") wins over "not changed"."""
    if not ctx.authorised():
        return
    req = ctx.request()
    entry = ctx.enterprise.get(table, {}).get(str(req.get("key", "")))
    if entry is None:
        ctx.reply(rest.envelope(6002, "key not found"))
        return
    entry = served_entry(ctx, entry)
    if ctx.scripted() is None and "version" in entry and int(req.get("version", -1) or 0) == int(entry["version"]):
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
    with ent.changing():
        entry = ent.data.setdefault(table, {}).setdefault(key, {"version": 0, "value": ""})
        entry.pop("by_lang", None)  # the administrator's new value is the one in every language
        entry["value"] = text
        entry["version"] = int(entry.get("version", 0)) + 1
        return {"version": entry["version"]}


def common_cfg_set(ctx):
    if not ctx.authorised():
        return
    req = ctx.request()
    key = str(req.get("key", ""))
    with ctx.enterprise.changing():
        entry = _state(ctx, "common_cfg", {}).setdefault(key, {"version": 0, "value": ""})
        entry.pop("by_lang", None)  # a member's new value is the one in every language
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
    entry = served_entry(ctx, ctx.enterprise.get("common_cfg", {}).get(str(req.get("key", "")), {"version": 0}))
    ctx.ok(changed=int(req.get("version", 0) or 0) != int(entry.get("version", 0)), version=entry.get("version", 0))


def ent_cfg(ctx):
    if ctx.authorised():
        ctx.ok(cfg=ctx.enterprise.get("ent_common_cfg", {}))


def caller_gid(ctx):
    """Whose http token the request carries: a second account's ("tokens"), else the signed-in one."""
    tokens = ctx.config("tokens") or {}
    return int(tokens.get(ctx.token(), ctx.config("signed_in_gid")))


def identity_owner(ctx, token):
    """The user an identity token of this server was handed to, or None."""
    with ctx.enterprise.lock:
        return ctx.enterprise.data.get("identity_owners", {}).get(token) if token else None


def identify_gen(ctx):
    """A new identity token per request; the tokens handed out are kept for the tests, each with
    the user it was handed to (the enterprise's pages learn who signed in by it)."""
    if not ctx.authorised():
        return
    token = "ident-" + uuid.uuid4().hex
    with ctx.enterprise.changing():
        _state(ctx, "identity_tokens", []).append(token)
        _state(ctx, "identity_owners", {})[token] = caller_gid(ctx)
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
    with ctx.enterprise.changing():
        for user in ctx.enterprise.data.get("users", []):
            if str(user.get("gid")) == str(req.get("gid")):
                for field in ("mobile", "name", "phone", "gender", "email", "shortCode"):
                    if field in req:
                        user["chsName" if field == "name" else field] = req[field]
    ctx.ok()


PASSWORD_DIGESTS = ("oldStdPwd", "oldVezPwd", "newStdPwd")
WRONG_PASSWORD = 1043


def change_password(config, gid, req):
    """The one password change of this server, for the client's own request and for the password
    page: the three digests ({"oldStdPwd", "oldVezPwd", "newStdPwd"}, 32 lower-case hex digits
    each) of the user gid's password. The packet server, which signs users in, checks the old one
    and keeps the new one; without a packet server only their form is checked. (code, message)."""
    digests = [req.get(name, "") for name in PASSWORD_DIGESTS]
    if not all(isinstance(d, str) and len(d) == 32 and all(c in "0123456789abcdef" for c in d) for d in digests):
        return 5, "password digests are malformed"
    try:
        reply = push_bridge.packet_call(config, {"op": "set_password", "gid": int(gid), "old_std": digests[0],
                                                 "old_vez": digests[1], "new_std": digests[2]})
    except OSError:
        return 5, "the account service is not reachable"
    if reply is not None and reply.get("result"):
        return int(reply["result"]), "Password Error"
    return 0, "ok"


def authinfo_update(ctx):
    """The caller's own password (a request naming another user's gid is refused)."""
    if not ctx.authorised():
        return
    req = ctx.request()
    gid = caller_gid(ctx)
    if str(req.get("gid", gid)) != str(gid):
        ctx.reply(rest.envelope(5, "not the caller's account"))
        return
    code, message = change_password(ctx.config, gid, req)
    if code:
        ctx.reply(rest.envelope(code, message))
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
