"""The pages of the main window's three browser panels: workbench, online document and todo.

Fixture key "panel_pages": page name ("workbench", "doc", "todo") -> {"title", "text"}. GET
/panel/<name> answers a small HTML page with that title and text, and a setLanguage(locale)
function that writes the locale into the page (the client calls it after the workbench loads).
The workbench is the enterprise's app portal: it defines InitChannelObj and AppManageInit(json), shows
one tile per listed app (id "app-<appId>") and a click on a tile sends "onEntAppMgrJsOpenSess"
{"appId"} through the client's channel object "EntChannelObj"."""
import html

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>{title}</title>
<style>body{{font-family:sans-serif;background:#f7f9fc;color:#223;margin:24px}}
.tile{{display:inline-block;width:120px;height:80px;margin:8px;border-radius:8px;background:#1e83e9;color:#fff;
padding:8px;box-sizing:border-box}}</style>
<script>var setLanguageCalls = 0;
function setLanguage(locale) {{ setLanguageCalls += 1; document.body.setAttribute("data-lang", locale); }}</script>
</head><body><h2>{title}</h2><p>{text}</p>
{apps}</body></html>"""

PORTAL = """<div id="apps"></div><script src="qrc:///qtwebchannel/qwebchannel.js"></script><script>
var ent = null;
// The client gives the page its channel after the load: bound on its first call.
function bind(then) { if (ent) { then(); return; }
  new QWebChannel(qt.webChannelTransport, function (ch) { ent = ch.objects.EntChannelObj; then(); }); }
function InitChannelObj() { }
function AppManageInit(text) {
  var box = document.getElementById("apps"); box.innerHTML = "";
  (JSON.parse(text).appList || []).forEach(function (app) {
    var tile = document.createElement("div"); tile.className = "tile"; tile.id = "app-" + app.appId;
    tile.textContent = app.appName; tile.style.cursor = "pointer";
    tile.onclick = function () { bind(function () {
      ent.HandleJsEvent("onEntAppMgrJsOpenSess", JSON.stringify({appId: app.appId})); }); };
    box.appendChild(tile);
  });
}
function SetAppUnreadCount(appId, count) { }
</script>"""


def _page(name):
    def handler(ctx):
        page = ctx.enterprise.get("panel_pages", {}).get(name)
        if page is None:
            ctx.handler._send(404, b"no such page", "text/plain")
            return
        body = PAGE.format(title=html.escape(page.get("title", "")), text=html.escape(page.get("text", "")),
                           apps=PORTAL if name == "workbench" else "")
        ctx.handler._send(200, body.encode("utf-8"), "text/html; charset=utf-8")
    return handler


ROUTES = {f"/panel/{name}": _page(name) for name in ("workbench", "doc", "todo")}
