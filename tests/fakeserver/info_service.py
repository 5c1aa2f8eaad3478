"""QR-code data before sign-in and the server's type and version; the version-check chain and the
maker's version-check endpoint (played by this server at /maker/version.check)."""
import base64
import uuid

import page_look
import rest
from settings_service import caller_gid

QRCODE = "/v3/api/zrinfo/qrcode.get"
MAKER = "/maker/version.check"


def qrcode(ctx):
    """No token: asked before anybody signed in. "img"."uuid" is the Base64 of the code's uuid."""
    if not ctx.parse():
        return
    code = str(uuid.uuid4())
    ctx.record["qr_uuid"] = code
    data = ctx.enterprise.get("qrcode", {}).get("data", "")
    ctx.ok(img={"uuid": base64.b64encode(code.encode()).decode(), "data": data})


def server_info(ctx):
    """Asked before sign-in too (the login page's forgot-password check): a request without a token
    is answered; one with a token must carry the right one."""
    if not ctx.parse():
        return
    if ctx.token() is None or ctx.authorised():
        ctx.ok(ack=ctx.enterprise.get("server_info", {}))


def ent_short_name(ctx):
    """The enterprise's short name ("short_name" of the fixture's enterprise, else its name); one
    given per language answers in the language the caller signed in with."""
    if ctx.authorised():
        ent = ctx.enterprise.get("enterprise", {})
        name = ent.get("short_name", ent.get("name", ""))
        if isinstance(name, dict):
            lang = page_look.user_language(ctx.config, caller_gid(ctx)) or page_look.DEFAULT_LANG
            name = page_look.pick(name, lang)
        ctx.ok(name=name)


def version_content(ctx):
    if ctx.authorised():
        ctx.ok(content=ctx.enterprise.get("version_check", {}).get("content", ""))


def version_permission(ctx):
    if ctx.authorised():
        ctx.ok(default=ctx.enterprise.get("version_check", {}).get("allowed", True))


def version_confirm(ctx):
    if ctx.authorised():
        ctx.ok()


def custom_statistics(ctx):
    if ctx.authorised():
        ctx.ok()


def maker(ctx):
    """The maker's endpoint takes the report text as it is; HTTP 200 means relayed."""
    ctx.record["relayed"] = ctx.body.decode("utf-8", "replace")
    script = ctx.scripted()
    ctx.reply(rest.envelope(), http=script.get("http", 200) if script else 200)


ROUTES = {
    QRCODE: qrcode,
    "/v3/api/zrinfo/serverinfo": server_info,
    "/v3/api/zrinfo/get.ent.shortname": ent_short_name,
    "/v3/api/zrstatisc/version.check.3": version_content,
    "/v3/api/zrstatisc/version.check.1": version_permission,
    "/v3/api/zrstatisc/version.check.4": version_confirm,
    "/v3/api/zrstatisc/version.check": custom_statistics,
    MAKER: maker,
}
