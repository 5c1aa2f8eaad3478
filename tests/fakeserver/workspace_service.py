"""The signed-in user's workspace: favourite departments, sessions, group sessions and users with
their versions, the online-notify watch list, signatures, and the remote-assistance signalling
server's relay data (/v3/api/zrinfo/, /v3/api/rasignal/).

Fixture keys: "workspace" (list name -> {"version", "items"} for "freqdept", "favosession",
"freqsession", "freqcontact" and "watch"), "signatures" (gid -> {"version", "value"}) and
"rasignal" ({"key": 32 characters, "relay": {turnServerAddr, stunServerAddr, turnAccount,
turnPassword}}). A list request naming the version the server holds gets status 304; every
change raises the list's version by one. The relay data are AES-256-CBC under the key (IV: its
first 16 bytes), Base64 with the last 4 characters moved to the front, as is the key's "id"."""
import base64
import json

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

import rest

ZRINFO = "/v3/api/zrinfo/"
RASIGNAL = "/v3/api/rasignal/"
NOT_MODIFIED = 304

# path -> (list, request member, reply member)
LISTS = {
    "freqdept.list": ("freqdept", None, "depts"),
    "favosession.list": ("favosession", None, "ssnes"),
    "freqsession.list": ("freqsession", None, "ssnes"),
    "freqcontact.list": ("freqcontact", None, "gids"),
}
CHANGES = {
    "freqdept.add": ("freqdept", "add"), "freqdept.rem": ("freqdept", "rem"),
    "favosession.add": ("favosession", "add"), "favosession.rem": ("favosession", "rem"),
    "freqcontact.add": ("freqcontact", "add"), "freqcontact.rem": ("freqcontact", "rem"),
    "watch.user.add": ("watch", "add"), "watch.user.rem": ("watch", "rem"),
}


def rotated(text):
    return text[-4:] + text[:-4]


def _change(ctx, name, items, adding):
    with ctx.enterprise.changing():
        entry = ctx.enterprise.data.setdefault("workspace", {}).setdefault(name, {"version": 0, "items": []})
        for item in items:
            if adding and item not in entry["items"]:
                entry["items"].append(item)
            elif not adding and item in entry["items"]:
                entry["items"].remove(item)
        entry["version"] = int(entry["version"]) + 1
        return entry["version"]


def change(ctx):
    if not ctx.authorised():
        return
    name, verb = CHANGES[ctx.path.rsplit("/", 1)[1]]
    req = ctx.request()
    items = req.get("gids") if name == "watch" else req.get(verb)
    if not isinstance(items, list):
        ctx.reply(rest.envelope(3, "no list to change"))
        return
    version = _change(ctx, name, items, verb == "add")
    if name == "watch":
        ctx.ok(rsp={"version": version})
    else:
        ctx.ok(version=version)


def list_items(ctx):
    if not ctx.authorised():
        return
    name, _, member = LISTS[ctx.path.rsplit("/", 1)[1]]
    entry = ctx.enterprise.get("workspace", {}).get(name, {"version": 0, "items": []})
    if int(ctx.request().get("version", -1) or 0) == int(entry["version"]):
        ctx.reply(rest.envelope(NOT_MODIFIED, "not modified"))
        return
    ctx.ok(version=entry["version"], **{member: entry["items"]})


def watch_get(ctx):
    if ctx.authorised():
        entry = ctx.enterprise.get("workspace", {}).get("watch", {"version": 0, "items": []})
        ctx.ok(rsp={"version": entry["version"], "gids": entry["items"]})


def sign_list(ctx):
    """The signatures newer than the versions the caller holds."""
    if not ctx.authorised():
        return
    signatures = ctx.enterprise.get("signatures", {})
    items = []
    for held in ctx.request().get("gidList", []):
        stored = signatures.get(str(held.get("gid")))
        if stored is not None and int(stored["version"]) > int(held.get("version", 0)):
            items.append({"gid": held.get("gid"), "value": stored["value"], "version": stored["version"]})
    ctx.ok(itemList=items)


def sign(ctx):
    if not ctx.authorised():
        return
    gid = str(ctx.config("signed_in_gid"))
    with ctx.enterprise.changing():
        entry = ctx.enterprise.data.setdefault("signatures", {}).setdefault(gid, {"version": 0, "value": ""})
        entry["value"] = str(ctx.request().get("sign", ""))
        entry["version"] = int(entry["version"]) + 1
        version = entry["version"]
    ctx.ok(version=version)


def _key(ctx):
    return ctx.enterprise.get("rasignal", {}).get("key", "").encode("latin-1")


def dec_key(ctx):
    if ctx.authorised():
        ctx.ok(id=rotated(base64.b64encode(_key(ctx)).decode()))


def server_info(ctx):
    if not ctx.authorised():
        return
    key = _key(ctx)
    if ctx.request().get("id") != rotated(base64.b64encode(key).decode()):
        ctx.reply(rest.envelope(5, "unknown key id"))
        return
    plain = json.dumps(ctx.enterprise.get("rasignal", {}).get("relay", {})).encode()
    padder = padding.PKCS7(128).padder()
    data = padder.update(plain) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.CBC(key[:16])).encryptor()
    cipher = encryptor.update(data) + encryptor.finalize()
    ctx.ok(data=rotated(base64.b64encode(cipher).decode()))


ROUTES = {ZRINFO + path: change for path in CHANGES}
ROUTES.update({ZRINFO + path: list_items for path in LISTS})
ROUTES.update({
    ZRINFO + "watch.user.get": watch_get,
    ZRINFO + "sign.list": sign_list,
    ZRINFO + "sign": sign,
    RASIGNAL + "dec.key": dec_key,
    RASIGNAL + "server.info": server_info,
})
