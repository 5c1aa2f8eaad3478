"""The enterprise-app pages the client shows in its browser windows and web windows.

Every page takes the client's channel object ("EntChannelObj"; the web windows also offer the same
object as "JsChannelObj") and calls its one method HandleJsEvent(name, json): a name listed in the
README's table reaches the client's signal of that name, any other name is a window request.

GET /v3/api/zrview/appmgr/index.html: the app-manager page. It defines InitChannelObj,
  AppManageInit(json), SetAppUnreadCount(appId, count) and setLanguage(locale), shows one tile per
  app with its badge, and a click on a tile sends "onEntAppMgrJsOpenSess" {"appId"}.
GET /apps/page: an app page. It asks for the identity token ("onJSGetIdentifyToken") and the client
  version ("onUIJSGetClientVersion") and keeps the answers (onGetVmToken, onGetClientVersion) in
  window.answers.
GET /apps/groupfiles?sessionId=&lang=: the group file space, in the language the client asks for
  (lang "en-us", "zh-hk" or else Simplified Chinese, as the enterprise's page is). It names its
  window ("setPageTitle" {"title": "Group files"}, or "群文件" / "群檔案") and keeps
  onUploadFileResult answers.
GET /v3/api/zrapp/app.redirect?clientGuid=&fileName=&fileSize=&key=netdisk_translate: the
  save-to-net-disk page. It asks to move the file ("onUIJSNetDiskTranslateReq" {"clientGuid",
  "bucketId": "sysdisk", "state": 0}) and keeps the onUploadFileResult answers; its "Close" button
  sends "onUIJSCloseWindow".
GET /v3/api/zrapp/openurl?redirect=<url>: a 302 redirect to the URL (the "realhost=1" road).
GET /apps/menu/chat?<params>: the page of chat-message and top-button custom menus ("sysChatMsgMenu"):
  keeps setSessId, redirectChatMsgMenuUrl and handleUploadFileProcess calls in window.answers.
GET /apps/probe: a page that keeps every call the client can make into an app page (the app manager's
  InitChannelObj, AppManageInit, SetAppUnreadCount, setLanguage and every answer function) in
  window.answers, notes in window.channel whether the client's channel reached it ("none" until it
  does), and, once it has it, asks for the token, the client version and the language. The test asks
  the rest with send(name, obj). Served on every port and host name: the enterprise's origin, the same
  host on "other_port" and "localhost" for a foreign host.
POST /apps/menu/userinfo: a user-information custom menu. Its title is "token ok" when the "Token"
  header holds an identity token this server handed out, else "no token"; it lists the form fields.
All pages keep what the client sent in window.answers (a list of [function, argument])."""
import html
import json
import urllib.parse

HEAD = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>{title}</title>
<script src="qrc:///qtwebchannel/qwebchannel.js"></script>
<style>body{{font-family:sans-serif;background:#f7f9fc;color:#223;margin:16px}}
.tile{{display:inline-block;width:96px;height:72px;margin:6px;border-radius:8px;background:#1e83e9;color:#fff;
padding:6px;box-sizing:border-box;cursor:pointer;position:relative}}
.badge{{position:absolute;right:4px;top:4px;background:#e5483f;border-radius:8px;padding:0 5px;font-size:11px}}</style>
<script>var answers = []; var ent = null; var ready = false;
function keep(name) {{ return function (arg) {{ answers.push([name, arg]); }}; }}
var onGetVmToken = keep("onGetVmToken"), onGetClientVersion = keep("onGetClientVersion"),
    onUploadFileResult = keep("onUploadFileResult"), onVMBackClickAndAskNeedPopPc = keep("onVMBackClickAndAskNeedPopPc");
function setLanguage(locale) {{ answers.push(["setLanguage", locale]); document.body.setAttribute("data-lang", locale); }}
function send(name, obj) {{ ent.HandleJsEvent(name, JSON.stringify(obj || {{}})); }}
function bind(then) {{ new QWebChannel(qt.webChannelTransport, function (ch) {{
  ent = ch.objects.EntChannelObj; ready = true; then(); }}); }}
</script></head><body><h3>{title}</h3>"""

MANAGER = HEAD + """<div id="apps"></div><script>
var apps = [];
function InitChannelObj() {{ answers.push(["InitChannelObj", ""]); }}
function AppManageInit(text) {{
  answers.push(["AppManageInit", text]); apps = JSON.parse(text).appList || [];
  var box = document.getElementById("apps"); box.innerHTML = "";
  apps.forEach(function (app) {{
    var tile = document.createElement("div"); tile.className = "tile"; tile.id = "app-" + app.appId;
    tile.textContent = app.appName;
    var badge = document.createElement("span"); badge.className = "badge"; badge.textContent = "";
    tile.appendChild(badge);
    tile.onclick = function () {{ send("onEntAppMgrJsOpenSess", {{appId: app.appId}}); }};
    box.appendChild(tile);
  }});
}}
function SetAppUnreadCount(appId, count) {{
  answers.push(["SetAppUnreadCount", appId + ":" + count]);
  var tile = document.getElementById("app-" + appId);
  if (tile) {{ tile.lastChild.textContent = count > 0 ? String(count) : ""; }}
}}
bind(function () {{ send("onWebReady"); }});
</script></body></html>"""

APP = HEAD + """<p>app page</p><script>
bind(function () {{ send("onWebReady"); send("onJSGetIdentifyToken"); send("onUIJSGetClientVersion"); }});
</script></body></html>"""

GROUP_FILES = HEAD + """<p id="files" data-session="{session}">{empty}</p><script>
bind(function () {{ send("setPageTitle", {{title: {title_literal}}}); }});
</script></body></html>"""

NETDISK = HEAD + """<p>{name}</p><button id="close">Close</button><script>
var clientGuid = {guid};
document.getElementById("close").onclick = function () {{ send("onUIJSCloseWindow", {{}}); }};
bind(function () {{ send("onUIJSNetDiskTranslateReq", {{clientGuid: clientGuid, bucketId: "sysdisk", state: 0}}); }});
</script></body></html>"""


def _literal(text):
    # A JSON literal inside the script: "</" cannot end the script element.
    return json.dumps(text).replace("</", "<\\/")


def _html(ctx, body):
    ctx.handler._send(200, body.encode("utf-8"), "text/html; charset=utf-8")


def _manager(ctx):
    _html(ctx, MANAGER.format(title="Apps"))


def _app(ctx):
    # The app's own name where its address gives one ("?title=Reports").
    _html(ctx, APP.format(title=html.escape(ctx.query.get("title", "") or "App")))


# The group file space's texts by the client's language: title, and what an empty space says.
GROUP_FILES_TEXTS = {"en-us": ("Group files", "No files in this group yet."),
                     "zh-hk": ("群檔案", "本群還沒有檔案。"),
                     "zh-cn": ("群文件", "本群还没有文件。")}


def _group_files(ctx):
    title, empty = GROUP_FILES_TEXTS.get(ctx.query.get("lang", "").lower(), GROUP_FILES_TEXTS["zh-cn"])
    _html(ctx, GROUP_FILES.format(title=title, title_literal=_literal(title), empty=empty,
                                  session=html.escape(ctx.query.get("sessionId", ""), quote=True)))


def _netdisk(ctx):
    _html(ctx, NETDISK.format(title="Save to drive", name=html.escape(ctx.query.get("fileName", "")),
                              guid=_literal(ctx.query.get("clientGuid", ""))))


def _open_url(ctx):
    target = ctx.query.get("redirect", "")
    ctx.handler._send(302, b"", "text/plain", extra_headers=[("Location", target)])


MENU_CHAT = HEAD + """<p>Custom menu</p><script>
var setSessId = keep("setSessId"), redirectChatMsgMenuUrl = keep("redirectChatMsgMenuUrl");
function handleUploadFileProcess() {{ answers.push(["handleUploadFileProcess", [].slice.call(arguments)]); }}
bind(function () {{}});
</script></body></html>"""


PROBE = HEAD + """<p id="origin"></p><script>
document.getElementById("origin").textContent = location.origin;
var channel = (typeof qt != "undefined" && qt.webChannelTransport) ? "transport" : "none";
["InitChannelObj", "AppManageInit", "SetAppUnreadCount", "onUserChooserResult", "onGetUserAvatarResult",
 "getPermissionList", "onDownloadFileResult", "onGetFileDownloadStateResult", "onOpenFileResult",
 "onChooseAttachtedResult", "onSelectedUploadFolderResult", "onGetHeadImg", "redirectChatMsgMenuUrl",
 "setSessId", "handleUploadFileProcess"].forEach(function (name) {{
  window[name] = function () {{ answers.push([name, [].slice.call(arguments)]); }};
}});
if (channel != "none") {{
  bind(function () {{ channel = "bound"; send("onWebReady"); send("onJSGetIdentifyToken"); send("onUIJSGetClientVersion"); }});
}}
</script></body></html>"""


def _probe(ctx):
    _html(ctx, PROBE.format(title="Probe"))


def _menu_chat(ctx):
    _html(ctx, MENU_CHAT.format(title="Custom menu"))


def _userinfo_menu(ctx):
    token = ctx.handler.headers.get("Token", "")
    with ctx.enterprise.lock:
        known = bool(token) and token in ctx.enterprise.data.get("identity_tokens", [])
    fields = urllib.parse.parse_qsl(ctx.body.decode("utf-8", "replace"), keep_blank_values=True)
    items = "".join("<li>{}={}</li>".format(html.escape(k), html.escape(v)) for k, v in fields)
    _html(ctx, "<!DOCTYPE html><html><head><title>{}</title></head><body><ul>{}</ul></body></html>".format(
        "token ok" if known else "no token", items))


ROUTES = {"/v3/api/zrview/appmgr/index.html": _manager, "/apps/menu/userinfo": _userinfo_menu,
          "/apps/menu/chat": _menu_chat, "/apps/page": _app, "/apps/probe": _probe, "/apps/groupfiles": _group_files,
          "/v3/api/zrapp/app.redirect": _netdisk, "/v3/api/zrapp/openurl": _open_url}
