"""The look and the language of the enterprise's own web pages (portal, apps, password, poll).

They look like the client around them: its blue (#1e83e9), its text colour and size and its fonts
(Noto Sans CJK, the Traditional face for Traditional Chinese), never the engine's default serif.

They speak the client's language. The client names it in several forms ("zh-cn", "zh-hk", "en-us"
in the "lang" query item and in setLanguage(locale); "zh_CN", "zh-Hans", "zh-Hant", "en" elsewhere);
language() maps every form to one of three: "zh-hans", "zh-hant" or "en" (a language the pages do
not speak reads as English, as the client's own translations do). A page asked without a language
speaks the one the user signed in with (the "lcid" of the sign-in, which the packet server keeps),
else Simplified Chinese, the enterprise's own.

A page's texts are a table key -> (Simplified, Traditional, English). The server writes them in
the page's language; setLanguage(locale) switches them in place (elements with data-t="key" get
the text, data-tph="key" the placeholder)."""
import html
import json

import push_bridge

LANGS = ("zh-hans", "zh-hant", "en")
DEFAULT_LANG = "zh-hans"
HTML_LANG = {"zh-hans": "zh-Hans", "zh-hant": "zh-Hant", "en": "en"}
# Codes of Traditional Chinese (and what follows them: "zh-hant-tw"); any other Chinese code is
# Simplified, any other language English.
TRADITIONAL = ("zh-hk", "zh-tw", "zh-mo", "zh-hant")


def language(code):
    """One of LANGS for a language code in any of its forms; None for an empty one."""
    c = str(code or "").strip().lower().replace("_", "-")
    if not c:
        return None
    if any(c == t or c.startswith(t + "-") for t in TRADITIONAL):
        return "zh-hant"
    if c == "zh" or c.startswith("zh-"):
        return "zh-hans"
    return "en"


def user_language(config, gid=None):
    """The language the user signed in with (their newest sign-in's "lcid"), or None."""
    gid = gid if gid is not None else config("signed_in_gid")
    try:
        reply = push_bridge.packet_call(config, {"op": "user_lang", "gid": int(gid)})
    except OSError:  # the packet server stopping
        return None
    return language((reply or {}).get("lcid"))


def request_language(ctx, gid=None):
    """The page's language: the "lang" the client asked with, else the user's, else the default."""
    return language(ctx.query.get("lang")) or user_language(ctx.config, gid) or DEFAULT_LANG


def pick(texts, lang):
    """The text of a language: from a (Simplified, Traditional, English) triple, a {lang: text}
    object, or a plain text (the same in every language)."""
    if isinstance(texts, (list, tuple)):
        return texts[LANGS.index(lang)]
    if isinstance(texts, dict):
        return texts.get(lang, texts.get(DEFAULT_LANG, next(iter(texts.values()), "")))
    return texts


def literal(value):
    """A JSON literal inside a script element: "</" cannot end it."""
    return json.dumps(value, ensure_ascii=False).replace("</", "<\\/")


STYLE = """
html, body { margin: 0; background: #fff; color: #333; }
body { font: 13px "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei", "Microsoft YaHei", "PingFang SC",
       "Noto Sans CJK TC", "DejaVu Sans", sans-serif; padding: 20px 24px; }
:lang(zh-Hant) body { font-family: "Noto Sans CJK TC", "Noto Sans CJK HK", "Source Han Sans TC", "Microsoft JhengHei",
                      "PingFang TC", "Noto Sans CJK SC", "DejaVu Sans", sans-serif; }
input, select, button, textarea { font: inherit; color: inherit; }
h1 { font-size: 18px; font-weight: normal; margin: 0 0 6px; color: #222; }
h2 { font-size: 14px; font-weight: normal; margin: 18px 0 8px; color: #222; }
.sub { color: #7f7f7f; margin: 0 0 16px; }
.card { border: 1px solid #e8e8e8; border-radius: 4px; padding: 12px 16px; margin: 0 0 12px; background: #fff; }
.row { display: flex; align-items: center; gap: 10px; margin: 6px 0; }
.label { color: #7f7f7f; min-width: 96px; }
/* A form whose fields start in one column, however long its labels read in a language. */
.aligned { display: grid; grid-template-columns: max-content auto; gap: 12px 10px; align-items: center; }
.aligned .row { display: contents; }
.btn { height: 30px; padding: 0 16px; border: 0; border-radius: 3px; color: #fff; background: #1e83e9; cursor: pointer; }
.btn:hover { background: #3497fb; } .btn:disabled { background: #9cc6f1; cursor: default; }
.btn.plain { color: #1e83e9; background: #fff; border: 1px solid #1e83e9; }
a, .link { color: #1e83e9; cursor: pointer; text-decoration: none; }
input[type=text], input[type=password], input[type=number] { height: 30px; box-sizing: border-box; padding: 0 8px;
       border: 1px solid #d6dce6; border-radius: 3px; outline: none; width: 260px; }
input:focus { border-color: #1e83e9; }
.error { color: #ff3636; min-height: 18px; } .ok { color: #1f9d55; min-height: 18px; } .muted { color: #a0a0a0; }
ul.plain { list-style: none; padding: 0; margin: 0; } ul.plain li { padding: 4px 0; border-bottom: 1px solid #f4f4f4; }
.tiles { display: flex; flex-wrap: wrap; gap: 12px; }
.tile { width: 96px; height: 92px; border-radius: 6px; background: #f5f6f7; cursor: pointer; position: relative;
        display: flex; flex-direction: column; align-items: center; justify-content: center; text-align: center; }
.tile:hover { background: #ebeced; }
.tile .logo { width: 40px; height: 40px; border-radius: 8px; background: #1e83e9; color: #fff; font-size: 20px;
              line-height: 40px; margin-bottom: 8px; }
.tile .name { max-width: 88px; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.badge { position: absolute; right: 8px; top: 6px; background: #ff3636; color: #fff; border-radius: 8px;
         padding: 0 5px; font-size: 11px; line-height: 16px; }
.badge:empty { display: none; }
"""

# What every page runs first: the answers it keeps, its texts and language, and the client's channel.
BASE_SCRIPT = """
var answers = []; var ent = null; var ready = false; var setLanguageCalls = 0;
var LANGS = %(langs)s, HTML_LANG = %(html_lang)s, TRADITIONAL = %(traditional)s;
var TEXTS = %(texts)s; var lang = %(lang)s;
function pageLanguage(code) {
  var c = String(code || "").trim().toLowerCase().replace(/_/g, "-");
  if (!c) { return null; }
  for (var i = 0; i < TRADITIONAL.length; i++) {
    if (c === TRADITIONAL[i] || c.indexOf(TRADITIONAL[i] + "-") === 0) { return "zh-hant"; }
  }
  return c === "zh" || c.indexOf("zh-") === 0 ? "zh-hans" : "en";
}
function t(key) {
  var v = TEXTS[key], s = v ? v[LANGS.indexOf(lang)] : key;
  for (var i = 1; i < arguments.length; i++) { s = s.split("{" + (i - 1) + "}").join(String(arguments[i])); }
  return s;
}
function applyTexts() {
  document.documentElement.lang = HTML_LANG[lang];
  document.querySelectorAll("[data-t]").forEach(function (e) { e.textContent = t(e.getAttribute("data-t")); });
  document.querySelectorAll("[data-tph]").forEach(function (e) { e.placeholder = t(e.getAttribute("data-tph")); });
  if (TEXTS.title) { document.title = t("title"); }
  if (window.onLanguage) { window.onLanguage(); }
}
function keep(name) { return function (arg) { answers.push([name, arg]); }; }
function setLanguage(locale) {
  answers.push(["setLanguage", locale]); setLanguageCalls += 1;
  document.body.setAttribute("data-lang", locale);
  var l = pageLanguage(locale);
  if (l && l !== lang) { lang = l; applyTexts(); }
}
function send(name, obj) { ent.HandleJsEvent(name, JSON.stringify(obj || {})); }
// The client gives some pages their channel only after the load: bound on the first call too.
function bind(then) {
  if (ent) { then(); return; }
  if (typeof QWebChannel === "undefined" || typeof qt === "undefined") { return; }
  new QWebChannel(qt.webChannelTransport, function (ch) {
    ent = ch.objects.EntChannelObj || ch.objects.JsChannelObj; ready = true; then(ch.objects);
  });
}
function escapeHtml(s) {
  return String(s).replace(/[&<>"']/g, function (c) {
    return {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;"}[c];
  });
}
"""


def fill(body, texts, lang):
    """Writes [[key]] as a span holding the key's text in lang (setLanguage changes it later)."""
    for key, value in texts.items():
        body = body.replace("[[%s]]" % key, '<span data-t="%s">%s</span>' % (key, html.escape(pick(value, lang))))
    return body


def page(lang, texts, body, script="", title=None):
    """A whole page: texts (key -> anything pick() reads; "title" names the page unless title gives
    a text of its own), the body with [[key]] places, and the page's own script after the shared one."""
    own_title = title if title is not None else pick(texts.get("title", ""), lang)
    # Every text as its three languages (a plain text is the same in each).
    texts = {k: [pick(v, each) for each in LANGS] for k, v in texts.items() if title is None or k != "title"}
    base = BASE_SCRIPT % {"langs": literal(LANGS), "html_lang": literal(HTML_LANG),
                          "traditional": literal(TRADITIONAL), "texts": literal(texts), "lang": literal(lang)}
    return ('<!DOCTYPE html><html lang="%s"><head><meta charset="utf-8"><title>%s</title>'
            '<script src="qrc:///qtwebchannel/qwebchannel.js"></script><style>%s</style><script>%s</script>'
            '</head><body>%s<script>applyTexts();%s</script></body></html>'
            % (HTML_LANG[lang], html.escape(own_title), STYLE, base, fill(body, texts, lang), script))


def send_page(ctx, text):
    ctx.handler._send(200, text.encode("utf-8"), "text/html; charset=utf-8")
