"""The pages of the main window's three browser panels: workbench, online document and todo.

Fixture key "panel_pages": page name ("workbench", "doc", "todo") -> {"title", "text"}, each a text
or {"zh-hans", "zh-hant", "en"} (the page's language as page_look.py picks it). GET /panel/<name>
answers a page with that title and text, in the client's look, and a setLanguage(locale) function
that switches the texts and counts its calls in setLanguageCalls (the client calls it after the
workbench loads). The workbench is the enterprise's app portal: it defines InitChannelObj and
AppManageInit(json), shows one tile per listed app (id "app-<appId>") and a click on a tile sends
"onEntAppMgrJsOpenSess" {"appId"} through the client's channel object "EntChannelObj"."""
import app_pages
import page_look

BODY = """<h1>[[title]]</h1><p class="sub">[[text]]</p>{apps}"""


def _page(name):
    def handler(ctx):
        page = ctx.enterprise.get("panel_pages", {}).get(name)
        if page is None:
            ctx.handler._send(404, b"no such page", "text/plain")
            return
        texts = {"title": page.get("title", ""), "text": page.get("text", "")}
        portal = name == "workbench"
        body = BODY.format(apps='<div id="apps" class="tiles"></div>' if portal else "")
        script = app_pages.TILES_SCRIPT if portal else ""
        page_look.send_page(ctx, page_look.page(page_look.request_language(ctx), texts, body, script))
    return handler


ROUTES = {f"/panel/{name}": _page(name) for name in ("workbench", "doc", "todo")}
