"""The poll page: the address the client opens for a chat's polls (the fixture's "apps"."chat_ext"
entrance, "$SERVER$/apps/vote").

GET /apps/vote?token=&sessId=&lang=[&voteId=][&add=1]: the client's form of the address (its http
token, the session, its language; a poll message's id; "add=1" from the chat's poll button). The
page shows the polls of the session (the messages of type 22 there: content "title", "voteId",
"deadLine" in seconds, "options"), the one asked for first, each with its options, the votes cast
and the deadline in the page's language; before the deadline the user votes. With "add=1" it
offers a new poll too. A token that is none of this server's, or a session the user is not a member
of, shows no poll; the client's hidden preload ("sessId=appPreload") shows an empty page.

POST /apps/vote {"token", "sessId", "voteId", "option"}: the user's vote (a second one replaces the
first); {"code": 0, "poll"}, 2 after the deadline, 403 for a token or session the user may not use.
POST /apps/vote/new {"token", "sessId", "title", "options", "days"}: a new poll, written to the
session as the user's message of type 22 (pushed to the members as a send is) and closing that many
days from now (1 to 30); {"code": 0, "voteId"}, 5 for a poll without a title or two options.

Votes live with the enterprise until its reset; the fixture's "polls" (voteId -> {"votes": {gid:
option index}}) are the colleagues' votes cast before."""
import json
import time

import page_look
import session_service
from page_look import literal

POLL_TYPE = 22
PRELOAD = "appPreload"

TEXTS = {
    "title": ("群投票", "群投票", "Group poll"),
    "new": ("发起投票", "發起投票", "New poll"),
    "question": ("投票主题", "投票主題", "Question"),
    "option": ("选项 {0}", "選項 {0}", "Option {0}"),
    "days": ("有效天数", "有效天數", "Open for (days)"),
    "create": ("发起", "發起", "Start the poll"),
    "vote": ("投票", "投票", "Vote"),
    "deadline": ("截止时间：{0}", "截止時間：{0}", "Deadline: {0}"),
    "closed": ("已截止", "已截止", "Closed"),
    "votes": ("{0} 票", "{0} 票", "{0} votes"),
    "voted": ("你已投票", "你已投票", "You voted"),
    "by": ("发起人：{0}", "發起人：{0}", "Started by {0}"),
    "none": ("本会话还没有投票。", "本會話還沒有投票。", "No polls in this chat yet."),
    "signIn": ("无法打开投票，请重新登录后再试。", "無法打開投票，請重新登入後再試。",
               "The poll cannot be opened; sign in again and retry."),
    "incomplete": ("请填写主题和至少两个选项。", "請填寫主題和至少兩個選項。", "Give a question and at least two options."),
    "failed": ("操作失败，请稍后再试。", "操作失敗，請稍後再試。", "That did not work; try again later."),
}

BODY = """<h1>[[title]]</h1>
<div class="card" id="newPoll" style="display:none">
 <h2>[[new]]</h2>
 <div class="row"><span class="label">[[question]]</span><input type="text" id="question" maxlength="80"></div>
 <div id="options"></div>
 <div class="row"><span class="label">[[days]]</span><input type="number" id="days" min="1" max="30" value="3"></div>
 <div class="row"><span class="label"></span><button class="btn" id="create">[[create]]</button>
  <span id="createMessage" class="error"></span></div>
</div>
<div id="polls"></div><p id="nothing" class="muted"></p>"""

SCRIPT = """
var token = %(token)s, sessId = %(sess)s, wanted = %(wanted)s, polls = %(polls)s, names = %(names)s,
    state = %(state)s, adding = %(adding)s, note = "";
var MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
function two(n) { return ("0" + n).slice(-2); }
function when(seconds) {
  var d = new Date(seconds * 1000), hm = two(d.getHours()) + ":" + two(d.getMinutes());
  return lang === "en" ? MONTHS[d.getMonth()] + " " + d.getDate() + ", " + d.getFullYear() + " " + hm
                       : d.getFullYear() + "年" + (d.getMonth() + 1) + "月" + d.getDate() + "日 " + hm;
}
function render() {
  var box = document.getElementById("polls"); box.innerHTML = "";
  var now = Date.now() / 1000;
  polls.forEach(function (p) {
    var card = document.createElement("div"); card.className = "card"; card.id = "poll-" + p.voteId;
    var open = p.deadLine > now, total = p.counts.reduce(function (a, b) { return a + b; }, 0);
    var html = "<h2>" + escapeHtml(p.title) + "</h2>" +
      '<div class="muted">' + escapeHtml(t("by", names[p.creator] || p.creator)) + " · " +
      '<span class="deadline">' + escapeHtml(open ? t("deadline", when(p.deadLine)) : t("closed")) + "</span></div>";
    p.options.forEach(function (o, i) {
      var mine = p.mine === i, share = total ? Math.round(100 * p.counts[i] / total) : 0;
      html += '<div class="row"><label style="flex:1"><input type="radio" name="v' + p.voteId + '" value="' + i + '"' +
        (mine ? " checked" : "") + (open ? "" : " disabled") + "> " + escapeHtml(o) + "</label>" +
        '<span class="muted">' + escapeHtml(t("votes", p.counts[i])) + " · " + share + "%%</span></div>";
    });
    html += '<div class="row">' + (open ? '<button class="btn vote">' + escapeHtml(t("vote")) + "</button>" : "") +
      (p.mine !== null ? ' <span class="ok">' + escapeHtml(t("voted")) + "</span>" : "") + "</div>";
    card.innerHTML = html;
    var button = card.querySelector(".vote");
    if (button) {
      button.onclick = function () {
        var chosen = card.querySelector("input:checked"); if (!chosen) { return; }
        post("/apps/vote", {voteId: p.voteId, option: Number(chosen.value)}, function (reply) {
          if (reply.poll) { polls[polls.indexOf(p)] = reply.poll; }
          note = reply.code === 0 ? "" : "failed"; render();
        });
      };
    }
    box.appendChild(card);
  });
  var nothing = document.getElementById("nothing");
  nothing.textContent = state ? t(state) : note ? t(note) : polls.length ? "" : t("none");
  nothing.className = state || note ? "error" : "muted";
  document.getElementById("newPoll").style.display = adding && !state ? "" : "none";
  var rows = document.getElementById("options");
  if (!rows.childNodes.length) {
    for (var i = 1; i <= 4; i++) {
      rows.insertAdjacentHTML("beforeend", '<div class="row"><span class="label option" data-n="' + i + '"></span>' +
                              '<input type="text" class="optionText" maxlength="40"></div>');
    }
  }
  rows.querySelectorAll(".option").forEach(function (e) { e.textContent = t("option", e.getAttribute("data-n")); });
}
function post(path, body, then) {
  body.token = token; body.sessId = sessId;
  fetch(path, {method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(body)})
    .then(function (r) { return r.json(); }).then(then, function () { then({code: -1}); });
}
document.getElementById("create").onclick = function () {
  var title = document.getElementById("question").value.trim();
  var options = Array.from(document.querySelectorAll(".optionText")).map(function (e) { return e.value.trim(); })
    .filter(function (v) { return v; });
  var message = document.getElementById("createMessage");
  if (!title || options.length < 2) { message.textContent = t("incomplete"); return; }
  post("/apps/vote/new", {title: title, options: options, days: Number(document.getElementById("days").value) || 3},
       function (reply) {
         if (reply.code !== 0) { message.textContent = t("failed"); return; }
         location.replace(location.pathname + "?token=" + encodeURIComponent(token) + "&sessId=" +
                          encodeURIComponent(sessId) + "&lang=" + lang + "&voteId=" + reply.voteId);
       });
};
window.onLanguage = render;
render();
"""


def poll_of(msg, votes, gid):
    """A poll message as the page shows it, with its counts and the user's own vote."""
    content = session_service.decoded_content(msg)
    if not isinstance(content, dict) or int(content.get("msgType", -1)) != POLL_TYPE or not content.get("voteId"):
        return None
    vote_id = int(content["voteId"])
    options = [str(o) for o in content.get("options", [])]
    cast = votes.get(str(vote_id), {})
    counts = [sum(1 for choice in cast.values() if int(choice) == i) for i in range(len(options))]
    mine = cast.get(str(gid))
    return {"voteId": vote_id, "title": str(content.get("title", "")), "options": options, "counts": counts,
            "deadLine": int(content.get("deadLine", 0)), "creator": str(msg["sender"]),
            "mine": None if mine is None else int(mine), "msgId": msg["msgId"]}


def _votes(ent):
    """The votes cast (voteId -> {gid: option}), the fixture's first; under ent.lock."""
    data = ent.data
    if "_poll_votes" not in data:
        data["_poll_votes"] = {str(k): {str(g): int(v) for g, v in p.get("votes", {}).items()}
                               for k, p in data.get("polls", {}).items()}
    return data["_poll_votes"]


def _caller(ctx, token):
    """The user an http token signs in (the client puts its own in the address), or None."""
    tokens = ctx.config("tokens") or {}
    if token in tokens:
        return int(tokens[token])
    return int(ctx.config("signed_in_gid")) if token and token == ctx.config("token") else None


def _polls(ctx, gid, sess_id):
    """(the session's polls, newest first, or None when the user may not see them)."""
    with ctx.enterprise.lock:
        state = session_service.live(ctx.enterprise)
        s = state["sessions"].get(sess_id)
        if s is None or gid not in s["members"]:
            return None
        votes = _votes(ctx.enterprise)
        polls = [poll_of(m, votes, gid) for m in session_service.visible(s, gid)]
    return sorted((p for p in polls if p), key=lambda p: -p["msgId"])


def _page(ctx):
    lang = page_look.request_language(ctx)
    token, sess_id = ctx.query.get("token", ""), ctx.query.get("sessId", "")
    gid = _caller(ctx, token)
    polls, problem = [], None
    if sess_id != PRELOAD:
        found = _polls(ctx, gid, sess_id) if gid is not None else None
        if found is None:
            problem = "signIn"
        else:
            polls = found
    wanted = int(ctx.query["voteId"]) if ctx.query.get("voteId", "").isdigit() else None
    # The poll asked for first; a poll id of another session shows the session's polls.
    polls.sort(key=lambda p: p["voteId"] != wanted)
    names = {str(u["gid"]): u.get("chsName", "") for u in ctx.enterprise.get("users", [])
             if str(u["gid"]) in {p["creator"] for p in polls}}
    script = SCRIPT % {"token": literal(token), "sess": literal(sess_id), "wanted": literal(wanted),
                       "polls": literal(polls), "names": literal(names), "state": literal(problem),
                       "adding": literal(ctx.query.get("add") == "1")}
    page_look.send_page(ctx, page_look.page(lang, TEXTS, BODY, script))


def _request(ctx):
    try:
        req = json.loads(ctx.body.decode("utf-8") or "{}")
    except ValueError:
        req = None
    if not isinstance(req, dict):
        return None, None, None
    return req, _caller(ctx, str(req.get("token", ""))), str(req.get("sessId", ""))


def _vote(ctx):
    req, gid, sess_id = _request(ctx)
    if req is None or gid is None:
        ctx.handler._json({"code": 403})
        return
    try:
        vote_id, option = int(req.get("voteId")), int(req.get("option"))
    except (TypeError, ValueError):
        ctx.handler._json({"code": 5})
        return
    polls = {p["voteId"]: p for p in (_polls(ctx, gid, sess_id) or [])}
    poll = polls.get(vote_id)
    if poll is None:
        ctx.handler._json({"code": 403})
    elif poll["deadLine"] <= time.time():
        ctx.handler._json({"code": 2, "poll": poll})
    elif not 0 <= option < len(poll["options"]):
        ctx.handler._json({"code": 5})
    else:
        with ctx.enterprise.changing():
            _votes(ctx.enterprise).setdefault(str(vote_id), {})[str(gid)] = option
        ctx.handler._json({"code": 0, "poll": {p["voteId"]: p for p in _polls(ctx, gid, sess_id)}[vote_id]})


def _new(ctx):
    req, gid, sess_id = _request(ctx)
    if req is None or gid is None or _polls(ctx, gid, sess_id) is None:
        ctx.handler._json({"code": 403})
        return
    title = str(req.get("title", "")).strip()[:80]
    options = [str(o).strip()[:40] for o in req.get("options", []) if str(o).strip()][:10]
    try:
        days = min(30, max(1, int(req.get("days", 3))))
    except (TypeError, ValueError):
        days = 3
    if not title or len(options) < 2:
        ctx.handler._json({"code": 5})
        return
    with ctx.enterprise.lock:
        state = session_service.live(ctx.enterprise)
        known = [p["voteId"] for s in state["sessions"].values() for m in s["msgs"]
                 for p in [poll_of(m, {}, gid)] if p]
    vote_id = max(known + [1000]) + 1
    content = {"msgType": POLL_TYPE, "title": title, "voteId": vote_id, "options": options,
               "deadLine": (int(time.time()) // 60 + days * 1440) * 60}
    written = session_service.control_messages(ctx.enterprise, ctx.config,
                                               {"sessionId": sess_id, "sender": gid, "contents": [content]})
    ctx.handler._json({"code": 0 if "msgIds" in written else 5, "voteId": vote_id})


ROUTES = {"/apps/vote": lambda ctx: _vote(ctx) if ctx.handler.command == "POST" else _page(ctx),
          "/apps/vote/new": _new}
