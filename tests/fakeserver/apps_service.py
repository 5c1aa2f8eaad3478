"""The enterprise apps: their URLs, logos, notices, menu messages, the poll extension and the
custom-menu logos and the custom-menu upload (/v3/api/zrapp/, /v3/api/zrfile/download.common.logo).
The app list and the menus themselves are common-configuration entries (settings_service.py).

Fixture key "apps": "urls" (app id -> URL; "$SERVER$" stands for this server's own https address,
as the request reached it), "logos" (logo id -> a file entry as in "files", or
{"name", "base64"} for a real image; sent gzip-compressed, the client unpacks them), "notices"
(the "notices" array), "chat_ext" (the "extInfo" object), "custom_menu_logos" (logo id -> Base64
of an image), "page_file" (the file an app page offers to download, app_pages.py). "$SERVER$" in an
app's URL, a notice or the poll entrance stands for this server's own address."""
import base64
import gzip
import io
import json
import os
import time
import zipfile

import rest
import transfers

ZRAPP = "/v3/api/zrapp/"


def _apps(ctx):
    return ctx.enterprise.get("apps", {})


def app_url(ctx):
    if not ctx.authorised():
        return
    req = ctx.request()
    url = _apps(ctx).get("urls", {}).get(str(req.get("appId", "")))
    if url is None:
        ctx.reply(rest.envelope(1004, "no such app"))
        return
    url = ctx.with_server(url)
    params = req.get("params")
    ctx.ok(url=url + ("?" + params if params else ""))


def app_open(ctx):
    if ctx.authorised():
        ctx.ok()


def menu_msg(ctx):
    if ctx.authorised():
        ctx.ok()


def notices(ctx):
    if ctx.authorised():
        ctx.ok(notices=json.loads(ctx.with_server(json.dumps(_apps(ctx).get("notices", [])))))


def chat_ext(ctx):
    if not ctx.authorised():
        return
    ext = _apps(ctx).get("chat_ext", {})
    if int(ctx.request().get("version", -1) or 0) == int(ext.get("version", 0)):
        ctx.reply(rest.envelope(4, "not changed"))
        return
    ctx.ok(extInfo=json.loads(ctx.with_server(json.dumps(ext))))


def app_logo(ctx):
    """A download: the logo's bytes, or the JSON refusal of an unknown id."""
    if not ctx.authorised():
        return
    stored = _apps(ctx).get("logos", {}).get(str(ctx.request().get("fileId", "")))
    if stored is None:
        ctx.reply(rest.envelope(1000, "file is not exist"))
        return
    if "text" in stored:
        stored["data"] = stored.pop("text").encode("utf-8")
    elif "base64" in stored:
        stored["data"] = base64.b64decode(stored.pop("base64"))
    transfers.send_file(ctx.handler, stored, True)


def custom_menu_logo(ctx):
    if not ctx.authorised():
        return
    logo = _apps(ctx).get("custom_menu_logos", {}).get(str(ctx.request().get("logo_id", "")))
    if logo is None:
        ctx.reply(rest.envelope(1000, "logo is not exist"))
        return
    ctx.ok(logo_str=logo)


def custom_menu_upload(ctx):
    """A custom menu's messages: a multipart form whose file part is the client's zip of "chat.json"
    and a "file" folder, gzip-compressed once more by the transfer layer. Answers what it found."""
    form = transfers.read_upload(ctx, io.BytesIO(ctx.body), len(ctx.body))
    if form is None:
        return
    if ctx.config("menu_upload_stall"):
        # The bytes are in; the answer takes its time (a transfer the client can still cancel).
        time.sleep(float(ctx.config("menu_upload_stall")))
    files = form[1]
    with open(files[0]["path"], "rb") as f:
        data = f.read()
    for part in files:
        os.remove(part["path"])
    try:
        if files[0]["gzip"]:
            data = gzip.decompress(data)
        archive = zipfile.ZipFile(io.BytesIO(data))
        names = archive.namelist()
        chat_names = [n for n in names if n == "chat.json" or n.endswith("/chat.json")]
        chat = json.loads(archive.read(chat_names[0])) if chat_names else None
    except (OSError, EOFError, zipfile.BadZipFile, ValueError):
        ctx.reply(rest.envelope(5, "not a zip"))
        return
    ctx.record["zip_entries"] = names
    ctx.record["chat"] = chat
    if chat is None:
        ctx.reply(rest.envelope(5, "no chat.json in the zip"))
        return
    ctx.ok(result={"received": len(chat),
                   "files": sorted(n.rsplit("/", 1)[1] for n in names if "/file/" in "/" + n and not n.endswith("/"))})


ROUTES = {
    ZRAPP + "app.url.get": app_url,
    ZRAPP + "ent.app.open": app_open,
    ZRAPP + "ent.app.menumsg.get": menu_msg,
    ZRAPP + "ent.app.notice": notices,
    ZRAPP + "chatext/get": chat_ext,
    ZRAPP + "get.logo": app_logo,
    ZRAPP + "export/upload.complex.zip": custom_menu_upload,
    "/v3/api/zrfile/download.common.logo": custom_menu_logo,
}
