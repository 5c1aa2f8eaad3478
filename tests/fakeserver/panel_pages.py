"""The pages of the main window's three browser panels: workbench, online document and todo.

Fixture key "panel_pages": page name ("workbench", "doc", "todo") -> {"title", "text"}. GET
/panel/<name> answers a small HTML page with that title and text, and a setLanguage(locale)
function that writes the locale into the page (the client calls it after the workbench loads)."""
import html

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>{title}</title>
<style>body{{font-family:sans-serif;background:#f7f9fc;color:#223;margin:24px}}
.tile{{display:inline-block;width:120px;height:80px;margin:8px;border-radius:8px;background:#1e83e9;color:#fff;
padding:8px;box-sizing:border-box}}</style>
<script>var setLanguageCalls = 0;
function setLanguage(locale) {{ setLanguageCalls += 1; document.body.setAttribute("data-lang", locale); }}</script>
</head><body><h2>{title}</h2><p>{text}</p><div class="tile">1</div><div class="tile">2</div><div class="tile">3</div>
</body></html>"""


def _page(name):
    def handler(ctx):
        page = ctx.enterprise.get("panel_pages", {}).get(name)
        if page is None:
            ctx.handler._send(404, b"no such page", "text/plain")
            return
        body = PAGE.format(title=html.escape(page.get("title", "")), text=html.escape(page.get("text", "")))
        ctx.handler._send(200, body.encode("utf-8"), "text/html; charset=utf-8")
    return handler


ROUTES = {f"/panel/{name}": _page(name) for name in ("workbench", "doc", "todo")}
