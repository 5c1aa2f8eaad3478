"""The enterprise-app pages the client shows in its browser windows and web windows.

Every page takes the client's channel object ("EntChannelObj"; the web windows also offer the same
object as "JsChannelObj") and calls its one method HandleJsEvent(name, json): a name listed in the
README's table reaches the client's signal of that name, any other name is a window request.
The pages look like the client and speak its language (page_look.py).

GET /v3/api/zrview/appmgr/index.html: the app-manager page. It defines InitChannelObj,
  AppManageInit(json), SetAppUnreadCount(appId, count) and setLanguage(locale), shows one tile per
  app with its badge, and a click on a tile sends "onEntAppMgrJsOpenSess" {"appId"}.
GET /apps/page?title=|app=: an app page that shows what the client's channel gives it: who is
  signed in (it asks for the identity token, "onJSGetIdentifyToken", and asks this server whose it
  is, GET /apps/whoami?token=), the client version ("onUIJSGetClientVersion"), colleagues chosen in
  the client's chooser ("onUIJsOpenUserChooser", answered onUserChooserResult) and a file of the
  enterprise downloaded by the client ("onUIJSStartDownloadFileReq" for the fixture's
  "apps"."page_file", answered onDownloadFileResult; "onUIJSOpenFileReq" shows it). Its title is
  "title", else the name of the app "app" in the page's language, else "App".
GET /apps/groupfiles?sessionId=&lang=: the group file space, in the language the client asks for.
  It names its window ("setPageTitle" {"title": "Group files"}, or "群文件" / "群檔案") and keeps
  onUploadFileResult answers.
GET /apps/changepwd?token=&lang=: the password page ("sysAppPwd"): the current and the new password,
  changed by POST /apps/changepwd {"token", "oldStdPwd", "oldVezPwd", "newStdPwd"} with the digests
  the client's own change sends (settings_service.change_password), for the user the identity token
  was handed to. In the login window (a "JsChannelObj" alone) it offers "goBackToLogin"; in a web
  window of the main window, after a change, signing in again ("onGoBackToLoginTab").
GET /v3/api/zrapp/app.redirect?clientGuid=&fileName=&fileSize=&key=netdisk_translate: the
  save-to-net-disk page. It asks to move the file ("onUIJSNetDiskTranslateReq" {"clientGuid",
  "bucketId": "sysdisk", "state": 0}) and keeps the onUploadFileResult answers; its "Close" button
  sends "onUIJSCloseWindow".
GET /v3/api/zrapp/openurl?redirect=<url>: a 302 redirect to the URL (the "realhost=1" road).
GET /apps/menu/chat?<params>: the page of chat-message and top-button custom menus ("sysChatMsgMenu"):
  keeps setSessId, redirectChatMsgMenuUrl and handleUploadFileProcess calls in window.answers and
  lists what it was handed.
GET /apps/probe: a page that keeps every call the client can make into an app page (the app manager's
  InitChannelObj, AppManageInit, SetAppUnreadCount, setLanguage and every answer function) in
  window.answers, notes in window.channel whether the client's channel reached it ("none" until it
  does), and, once it has it, asks for the token, the client version and the language. The test asks
  the rest with send(name, obj). Served on every port and host name: the enterprise's origin, the same
  host on "other_port" and "localhost" for a foreign host.
GET /apps/referrer?from=: a page of another origin (served on every port and host name, as the probe)
  that tells what it was given of the page before it: its own request is recorded with its Referer
  header, and its script reports its document.referrer as GET /apps/referrer?seen=<from>&referrer=,
  recorded too (answered with an empty text). With delay=<ms> (at most 3000) it answers that late
  (a slow page to move to). A message posted to it is an address it opens with window.open.
POST /apps/menu/userinfo: a user-information custom menu. Its title is "token ok" when the "Token"
  header holds an identity token this server handed out, else "no token"; it lists the form fields.
All pages keep what the client sent in window.answers (a list of [function, argument])."""
import html
import json
import time
import urllib.parse

import page_look
import settings_service
from page_look import literal

APP_TEXTS = {
    "signedIn": ("当前用户", "目前使用者", "Signed in"),
    "department": ("部门", "部門", "Department"),
    "version": ("客户端版本", "用戶端版本", "Client version"),
    "colleagues": ("同事", "同事", "Colleagues"),
    "choose": ("选择同事", "選擇同事", "Choose colleagues"),
    "noneChosen": ("还没有选择同事。", "還沒有選擇同事。", "No colleagues chosen yet."),
    "files": ("文件", "檔案", "Files"),
    "download": ("下载", "下載", "Download"),
    "open": ("在文件夹中显示", "在資料夾中顯示", "Show in folder"),
    "downloading": ("正在下载 {0}%", "正在下載 {0}%", "Downloading {0}%"),
    "downloaded": ("已下载到 {0}", "已下載到 {0}", "Saved to {0}"),
    "downloadFailed": ("下载失败（{0}）", "下載失敗（{0}）", "Download failed ({0})"),
    "unknown": ("未知", "未知", "Unknown"),
}
APP_TITLE = ("应用", "應用", "App")

APP_BODY = """<h1 id="appTitle">{title}</h1>
<div class="card" id="who">
 <div class="row"><span class="label">[[signedIn]]</span><span id="whoName" class="muted">-</span></div>
 <div class="row"><span class="label">[[department]]</span><span id="whoDept" class="muted">-</span></div>
 <div class="row"><span class="label">[[version]]</span><span id="clientVersion" class="muted">-</span></div>
</div>
<h2>[[colleagues]]</h2>
<div class="card"><div class="row"><button class="btn" id="choose">[[choose]]</button></div>
 <ul class="plain" id="chosen"><li class="muted">[[noneChosen]]</li></ul></div>
{files}"""

APP_FILES = """<h2>[[files]]</h2>
<div class="card" id="fileCard"><div class="row"><span id="fileName">{name}</span>
 <button class="btn plain" id="download">[[download]]</button>
 <button class="btn plain" id="openFile" style="display:none">[[open]]</button></div>
 <div id="downloadState" class="muted"></div></div>"""

APP_SCRIPT = """
var pageFile = %(file)s, chosen = null, savedPath = "";
function whoAmI(token) {
  fetch("/apps/whoami?token=" + encodeURIComponent(token || "")).then(function (r) { return r.json(); })
    .then(function (me) {
      if (!me.name) { return; }
      var who = document.getElementById("whoName"); who.textContent = me.name + " (" + me.account + ")";
      who.className = "";
      var dept = document.getElementById("whoDept"); dept.textContent = (me.departments || []).join(", ") || "-";
      dept.className = "";
    });
}
var onGetVmToken = function (arg) { answers.push(["onGetVmToken", arg]); whoAmI(arg && arg.token); };
var onGetClientVersion = function (v) {
  answers.push(["onGetClientVersion", v]);
  var e = document.getElementById("clientVersion"); e.textContent = v; e.className = "";
};
var onUploadFileResult = keep("onUploadFileResult"), onVMBackClickAndAskNeedPopPc = keep("onVMBackClickAndAskNeedPopPc"),
    onOpenFileResult = keep("onOpenFileResult");
function showChosen() {
  var box = document.getElementById("chosen");
  if (!chosen || !chosen.length) { box.innerHTML = '<li class="muted" data-t="noneChosen">' + escapeHtml(t("noneChosen")) + "</li>"; return; }
  box.innerHTML = chosen.map(function (u) {
    var depts = (u.fromDept || []).map(function (d) { return d.deptName; }).join(", ");
    return "<li>" + escapeHtml(u.chsName) + ' <span class="muted">' + escapeHtml(depts) + "</span></li>";
  }).join("");
}
var onUserChooserResult = function (text) {
  answers.push(["onUserChooserResult", text]);
  try { chosen = JSON.parse(text).users || []; } catch (e) { chosen = []; }
  showChosen();
};
function decodePath(b64) {
  try { return decodeURIComponent(escape(atob(b64))); } catch (e) { return ""; }
}
var downloadState = null;
function showDownload() {
  var e = document.getElementById("downloadState"); if (!e || !downloadState) { return; }
  var s = downloadState;
  e.textContent = s.state === 5 ? t("downloading", s.progress) : s.state === 0 ? t("downloaded", savedPath)
                : t("downloadFailed", s.errCode);
  e.className = s.state === 3 ? "error" : s.state === 0 ? "ok" : "muted";
  document.getElementById("openFile").style.display = s.state === 0 ? "" : "none";
}
var onDownloadFileResult = function (text) {
  answers.push(["onDownloadFileResult", text]);
  try { downloadState = JSON.parse(text); } catch (e) { return; }
  if (downloadState.filePath) { savedPath = decodePath(downloadState.filePath); }
  showDownload();
};
window.onLanguage = function () { if (chosen) { showChosen(); } showDownload(); };
document.getElementById("choose").onclick = function () {
  bind(function () { send("onUIJsOpenUserChooser", {type: 0, users: (chosen || []).map(function (u) { return u.gid; })}); });
};
if (pageFile) {
  document.getElementById("download").onclick = function () {
    bind(function () { send("onUIJSStartDownloadFileReq", {svrType: pageFile.svrType, optType: 0,
                                                              fileId: pageFile.fileId, fileName: pageFile.name}); });
  };
  document.getElementById("openFile").onclick = function () {
    bind(function () { send("onUIJSOpenFileReq", {optType: 1, fileId: pageFile.fileId,
                                                    filePath: downloadState ? downloadState.filePath : ""}); });
  };
}
bind(function () { send("onWebReady"); send("onJSGetIdentifyToken"); send("onUIJSGetClientVersion"); });
"""

MANAGER_TEXTS = {"title": ("应用", "應用", "Apps")}

MANAGER_BODY = """<h1>[[title]]</h1><div id="apps" class="tiles"></div>"""

# The app tiles of the manager page and of the workbench's portal.
TILES_SCRIPT = """
var apps = [], LOGO_COLOURS = ["#1e83e9", "#20b67a", "#f29c2b", "#8f63d8", "#00a3c4", "#e5663f"];
function logoColour(appId) {
  var h = 0; for (var i = 0; i < appId.length; i++) { h = (h * 31 + appId.charCodeAt(i)) % 997; }
  return LOGO_COLOURS[h % LOGO_COLOURS.length];
}
function InitChannelObj() { answers.push(["InitChannelObj", ""]); }
function AppManageInit(text) {
  answers.push(["AppManageInit", text]); apps = JSON.parse(text).appList || [];
  var box = document.getElementById("apps"); box.innerHTML = "";
  apps.forEach(function (app) {
    var tile = document.createElement("div"); tile.className = "tile"; tile.id = "app-" + app.appId;
    tile.title = app.intro || app.appName;
    var logo = document.createElement("div"); logo.className = "logo"; logo.textContent = (app.appName || "?").charAt(0);
    logo.style.background = logoColour(app.appId);
    var name = document.createElement("div"); name.className = "name"; name.textContent = app.appName;
    var badge = document.createElement("span"); badge.className = "badge"; badge.textContent = "";
    tile.appendChild(logo); tile.appendChild(name); tile.appendChild(badge);
    tile.onclick = function () { bind(function () { send("onEntAppMgrJsOpenSess", {appId: app.appId}); }); };
    box.appendChild(tile);
  });
}
function SetAppUnreadCount(appId, count) {
  answers.push(["SetAppUnreadCount", appId + ":" + count]);
  var tile = document.getElementById("app-" + appId);
  if (tile) { tile.lastChild.textContent = count > 0 ? String(count) : ""; }
}
"""

GROUP_FILES_TEXTS = {"title": ("群文件", "群檔案", "Group files"),
                     "empty": ("本群还没有文件。", "本群還沒有檔案。", "No files in this group yet.")}

GROUP_FILES_BODY = """<h1>[[title]]</h1><p id="files" class="muted" data-session="{session}">[[empty]]</p>"""

NETDISK_TEXTS = {"title": ("保存到网盘", "儲存到網盤", "Save to drive"),
                 "saving": ("正在保存到网盘：", "正在儲存到網盤：", "Saving to the drive:"),
                 "close": ("关闭", "關閉", "Close")}

NETDISK_BODY = """<h1>[[title]]</h1><p>[[saving]] <b>{name}</b></p><button class="btn" id="close">[[close]]</button>"""

MENU_TEXTS = {"title": ("自定义菜单", "自訂選單", "Custom menu"),
              "session": ("会话", "會話", "Session"),
              "received": ("收到的内容", "收到的內容", "Received"),
              "nothing": ("还没有收到内容。", "還沒有收到內容。", "Nothing received yet.")}

MENU_BODY = """<h1>[[title]]</h1>
<div class="card"><div class="row"><span class="label">[[session]]</span><span id="session" class="muted">-</span></div></div>
<h2>[[received]]</h2><ul class="plain" id="received"><li class="muted">[[nothing]]</li></ul>"""

MENU_SCRIPT = """
function received(what) {
  var box = document.getElementById("received");
  if (box.firstChild && box.firstChild.className === "muted") { box.innerHTML = ""; }
  var li = document.createElement("li"); li.textContent = what; box.appendChild(li);
}
function setSessId(id) { answers.push(["setSessId", id]); document.getElementById("session").textContent = id; }
function redirectChatMsgMenuUrl(url) { answers.push(["redirectChatMsgMenuUrl", url]); received(url); }
function handleUploadFileProcess() {
  var args = [].slice.call(arguments); answers.push(["handleUploadFileProcess", args]); received(args.join(" "));
}
bind(function () {});
"""

PASSWORD_TEXTS = {
    "title": ("修改密码", "修改密碼", "Change password"),
    "old": ("当前密码", "目前密碼", "Current password"),
    "new": ("新密码", "新密碼", "New password"),
    "again": ("确认新密码", "確認新密碼", "Confirm new password"),
    "rule": ("至少 8 位，包含字母和数字。", "至少 8 位，包含字母和數字。", "At least 8 characters, with letters and digits."),
    "save": ("保存", "儲存", "Save"),
    "back": ("返回登录", "返回登入", "Back to sign-in"),
    "signInAgain": ("重新登录", "重新登入", "Sign in again"),
    "empty": ("请填写所有密码。", "請填寫所有密碼。", "Fill in every password."),
    "mismatch": ("两次输入的新密码不一致。", "兩次輸入的新密碼不一致。", "The new passwords do not match."),
    "weak": ("新密码至少 8 位，且包含字母和数字。", "新密碼至少 8 位，且包含字母和數字。",
             "The new password needs at least 8 characters with letters and digits."),
    "same": ("新密码不能与当前密码相同。", "新密碼不能與目前密碼相同。", "The new password must differ from the current one."),
    "wrong": ("当前密码错误。", "目前密碼錯誤。", "The current password is wrong."),
    "expired": ("页面已过期，请重新打开。", "頁面已過期，請重新打開。", "This page has expired; open it again."),
    "failed": ("修改密码失败。", "修改密碼失敗。", "Failed to change the password."),
    "done": ("密码已修改，下次登录请使用新密码。", "密碼已修改，下次登入請使用新密碼。",
             "Password changed. Use the new one the next time you sign in."),
}

PASSWORD_BODY = """<h1>[[title]]</h1>
<form id="form" class="aligned" autocomplete="off" onsubmit="return false">
 <div class="row"><span class="label">[[old]]</span><input type="password" id="oldPwd" maxlength="64"></div>
 <div class="row"><span class="label">[[new]]</span><input type="password" id="newPwd" maxlength="64"></div>
 <div class="row"><span class="label">[[again]]</span><input type="password" id="againPwd" maxlength="64"></div>
 <div class="row"><span class="label"></span><span class="muted">[[rule]]</span></div>
 <div class="row"><span class="label"></span><span id="message" class="error"></span></div>
 <div class="row"><span class="label"></span><span><button class="btn" id="save">[[save]]</button>
  <button class="btn plain" id="back" style="display:none">[[back]]</button>
  <button class="btn plain" id="again" style="display:none">[[signInAgain]]</button></span></div>
</form>"""

PASSWORD_SCRIPT = """
var token = %(token)s, objects = null, message = "";
// MD5 of a byte array (RFC 1321): the digests the client's own password change sends.
function md5(bytes) {
  var K = [], S = [7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21];
  for (var i = 0; i < 64; i++) { K[i] = Math.floor(Math.abs(Math.sin(i + 1)) * 4294967296) | 0; }
  var n = bytes.length, words = new Array(((n + 8) >> 6) * 16 + 16).fill(0);
  for (i = 0; i < n; i++) { words[i >> 2] |= bytes[i] << ((i %% 4) * 8); }
  words[n >> 2] |= 0x80 << ((n %% 4) * 8);
  var blocks = ((n + 8) >> 6) + 1; words[blocks * 16 - 2] = n * 8;
  var a0 = 0x67452301, b0 = 0xefcdab89 | 0, c0 = 0x98badcfe | 0, d0 = 0x10325476;
  for (var off = 0; off < blocks * 16; off += 16) {
    var a = a0, b = b0, c = c0, d = d0;
    for (i = 0; i < 64; i++) {
      var f, g, r = i >> 4;
      if (r === 0) { f = (b & c) | (~b & d); g = i; }
      else if (r === 1) { f = (d & b) | (~d & c); g = (5 * i + 1) %% 16; }
      else if (r === 2) { f = b ^ c ^ d; g = (3 * i + 5) %% 16; }
      else { f = c ^ (b | ~d); g = (7 * i) %% 16; }
      var x = (a + f + K[i] + words[off + g]) | 0, s = S[r * 4 + (i %% 4)];
      a = d; d = c; c = b; b = (b + ((x << s) | (x >>> (32 - s)))) | 0;
    }
    a0 = (a0 + a) | 0; b0 = (b0 + b) | 0; c0 = (c0 + c) | 0; d0 = (d0 + d) | 0;
  }
  return [a0, b0, c0, d0].map(function (w) {
    var h = ""; for (var k = 0; k < 4; k++) { h += ("0" + ((w >>> (8 * k)) & 255).toString(16)).slice(-2); } return h;
  }).join("");
}
function bytesOf(text) { return Array.from(new TextEncoder().encode(text)); }
function padded(bytes) { while (bytes.length < 16) { bytes.push(0); } return bytes; }
function say(key, ok) {
  message = key; var e = document.getElementById("message");
  e.textContent = key ? t(key) : ""; e.className = ok ? "ok" : "error";
}
window.onLanguage = function () { if (message) { say(message, message === "done"); } };
function strong(p) { return p.length >= 8 && /[A-Za-z]/.test(p) && /[0-9]/.test(p); }
document.getElementById("save").onclick = function () {
  var oldPwd = document.getElementById("oldPwd").value, newPwd = document.getElementById("newPwd").value,
      again = document.getElementById("againPwd").value;
  if (!oldPwd || !newPwd || !again) { say("empty"); return; }
  if (newPwd !== again) { say("mismatch"); return; }
  if (!strong(newPwd)) { say("weak"); return; }
  if (newPwd === oldPwd) { say("same"); return; }
  var body = {token: token, oldStdPwd: md5(bytesOf(oldPwd)), oldVezPwd: md5(padded(bytesOf(oldPwd))),
              newStdPwd: md5(bytesOf(newPwd))};
  document.getElementById("save").disabled = true;
  fetch("/apps/changepwd", {method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(body)})
    .then(function (r) { return r.json(); })
    .then(function (reply) {
      answers.push(["changed", reply.code]);
      document.getElementById("save").disabled = false;
      if (reply.code === 0) {
        ["oldPwd", "newPwd", "againPwd"].forEach(function (id) { document.getElementById(id).value = ""; });
        say("done", true);
        if (objects && objects.EntChannelObj && objects.EntChannelObj.onGoBackToLoginTab) {
          document.getElementById("again").style.display = "";
        }
      } else {
        say(reply.code === 1043 ? "wrong" : reply.code === 403 ? "expired" : "failed");
      }
    }, function () { document.getElementById("save").disabled = false; say("failed"); });
};
document.getElementById("back").onclick = function () { bind(function () { send("goBackToLogin"); }); };
document.getElementById("again").onclick = function () { bind(function () { send("onGoBackToLoginTab"); }); };
bind(function (found) {
  objects = found || objects;
  // The login window offers its own channel alone: there the page leads back to the sign-in.
  if (objects && objects.JsChannelObj && !objects.EntChannelObj) { document.getElementById("back").style.display = ""; }
});
"""


def _app(ctx):
    """An app page; its title is "title", else the name of the app "app" in the page's language."""
    lang = page_look.request_language(ctx)
    title = ctx.query.get("title", "")
    if not title and ctx.query.get("app"):
        title = settings_service.app_name(ctx, ctx.query["app"], lang)
    title = title or page_look.pick(APP_TITLE, lang)
    page_file = (ctx.enterprise.get("apps", {}) or {}).get("page_file")
    files = APP_FILES.format(name=html.escape(page_file["name"])) if page_file else ""
    body = APP_BODY.format(title=html.escape(title), files=files)
    script = APP_SCRIPT % {"file": literal(page_file)}
    page_look.send_page(ctx, page_look.page(lang, APP_TEXTS, body, script, title=title))


def _whoami(ctx):
    """Who an identity token of this server belongs to: what an app page learns of its user."""
    gid = settings_service.identity_owner(ctx, ctx.query.get("token", ""))
    users = {int(u["gid"]): u for u in ctx.enterprise.get("users", [])}
    user = users.get(int(gid)) if gid is not None else None
    if user is None:
        ctx.handler._json({"error": "unknown token"}, status=403)
        return
    depts = {int(d["id"]): d["name"] for d in ctx.enterprise.get("departments", [])}
    names = [depts[int(d["deptId"])] for d in user.get("depts", []) if int(d["deptId"]) in depts]
    ctx.handler._json({"gid": str(user["gid"]), "name": user.get("chsName", ""), "account": user.get("account", ""),
                       "departments": names})


def _manager(ctx):
    lang = page_look.request_language(ctx)
    script = TILES_SCRIPT + 'bind(function () { send("onWebReady"); });'
    page_look.send_page(ctx, page_look.page(lang, MANAGER_TEXTS, MANAGER_BODY, script))


def _group_files(ctx):
    # Without a language asked for: Simplified Chinese, as the enterprise's page is.
    lang = page_look.language(ctx.query.get("lang")) or page_look.DEFAULT_LANG
    body = GROUP_FILES_BODY.format(session=html.escape(ctx.query.get("sessionId", ""), quote=True))
    title = page_look.pick(GROUP_FILES_TEXTS["title"], lang)
    script = "var onUploadFileResult = keep('onUploadFileResult');\nbind(function () { send('setPageTitle', {title: %s}); });" % (
        literal(title))
    page_look.send_page(ctx, page_look.page(lang, GROUP_FILES_TEXTS, body, script))


def _netdisk(ctx):
    lang = page_look.request_language(ctx)
    body = NETDISK_BODY.format(name=html.escape(ctx.query.get("fileName", "")))
    script = """var clientGuid = %s; var onUploadFileResult = keep("onUploadFileResult");
document.getElementById("close").onclick = function () { send("onUIJSCloseWindow", {}); };
bind(function () { send("onUIJSNetDiskTranslateReq", {clientGuid: clientGuid, bucketId: "sysdisk", state: 0}); });
""" % literal(ctx.query.get("clientGuid", ""))
    page_look.send_page(ctx, page_look.page(lang, NETDISK_TEXTS, body, script))


def _open_url(ctx):
    target = ctx.query.get("redirect", "")
    ctx.handler._send(302, b"", "text/plain", extra_headers=[("Location", target)])


PROBE_SCRIPT = """
var onGetVmToken = keep("onGetVmToken"), onGetClientVersion = keep("onGetClientVersion"),
    onUploadFileResult = keep("onUploadFileResult"), onVMBackClickAndAskNeedPopPc = keep("onVMBackClickAndAskNeedPopPc");
document.getElementById("origin").textContent = location.origin;
var channel = (typeof qt != "undefined" && qt.webChannelTransport) ? "transport" : "none";
["InitChannelObj", "AppManageInit", "SetAppUnreadCount", "onUserChooserResult", "onGetUserAvatarResult",
 "getPermissionList", "onDownloadFileResult", "onGetFileDownloadStateResult", "onOpenFileResult",
 "onChooseAttachtedResult", "onSelectedUploadFolderResult", "onGetHeadImg", "redirectChatMsgMenuUrl",
 "setSessId", "handleUploadFileProcess"].forEach(function (name) {
  window[name] = function () { answers.push([name, [].slice.call(arguments)]); };
});
if (channel != "none") {
  bind(function () { channel = "bound"; send("onWebReady"); send("onJSGetIdentifyToken"); send("onUIJSGetClientVersion"); });
}
"""


def _probe(ctx):
    page_look.send_page(ctx, page_look.page("en", {}, '<p id="origin"></p>', PROBE_SCRIPT, title="Probe"))


REFERRER_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Referrer</title></head><body>
<p id="seen"></p>
<script>
var from = new URLSearchParams(location.search).get("from") || "";
window.addEventListener("message", function (e) { window.open(String(e.data)); });
document.getElementById("seen").textContent = document.referrer;
fetch("/apps/referrer?seen=" + encodeURIComponent(from) + "&referrer=" + encodeURIComponent(document.referrer));
</script></body></html>"""


def _referrer(ctx):
    if "seen" in ctx.query:
        ctx.handler._send(200, b"", "text/plain")
        return
    try:
        delay = min(max(int(ctx.query.get("delay", "0")), 0), 3000)
    except ValueError:
        delay = 0
    time.sleep(delay / 1000)
    ctx.handler._send(200, REFERRER_PAGE.encode("utf-8"), "text/html; charset=utf-8")


def _menu_chat(ctx):
    lang = page_look.request_language(ctx)
    page_look.send_page(ctx, page_look.page(lang, MENU_TEXTS, MENU_BODY, MENU_SCRIPT))


def _userinfo_menu(ctx):
    token = ctx.handler.headers.get("Token", "")
    with ctx.enterprise.lock:
        known = bool(token) and token in ctx.enterprise.data.get("identity_tokens", [])
    fields = urllib.parse.parse_qsl(ctx.body.decode("utf-8", "replace"), keep_blank_values=True)
    items = "".join("<li>{}={}</li>".format(html.escape(k), html.escape(v)) for k, v in fields)
    lang = page_look.request_language(ctx)
    page_look.send_page(ctx, page_look.page(lang, {}, '<ul class="plain">%s</ul>' % items,
                                            title="token ok" if known else "no token"))


def _change_pwd(ctx):
    if ctx.handler.command == "POST":
        _change_pwd_post(ctx)
        return
    lang = page_look.request_language(ctx)
    script = PASSWORD_SCRIPT % {"token": literal(ctx.query.get("token", ""))}
    page_look.send_page(ctx, page_look.page(lang, PASSWORD_TEXTS, PASSWORD_BODY, script))


def _change_pwd_post(ctx):
    """The page's change: {"token", "oldStdPwd", "oldVezPwd", "newStdPwd"} -> {"code"} (0 changed,
    1043 the current password is wrong, 5 malformed, 403 an identity token this server never handed out)."""
    try:
        req = json.loads(ctx.body.decode("utf-8") or "{}")
    except ValueError:
        req = None
    if not isinstance(req, dict):
        ctx.handler._json({"code": 5})
        return
    gid = settings_service.identity_owner(ctx, str(req.get("token", "")))
    if gid is None:
        ctx.handler._json({"code": 403})
        return
    code, _ = settings_service.change_password(ctx.config, gid, req)
    ctx.record["password_changed_for"] = gid if code == 0 else None
    ctx.handler._json({"code": code})


ROUTES = {"/v3/api/zrview/appmgr/index.html": _manager, "/apps/menu/userinfo": _userinfo_menu,
          "/apps/menu/chat": _menu_chat, "/apps/page": _app, "/apps/whoami": _whoami, "/apps/probe": _probe,
          "/apps/referrer": _referrer,
          "/apps/groupfiles": _group_files, "/apps/changepwd": _change_pwd,
          "/v3/api/zrapp/app.redirect": _netdisk, "/v3/api/zrapp/openurl": _open_url}
