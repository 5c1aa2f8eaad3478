"""The meeting-call page the client shows in its call pop-up (GET /velmo_meeting/ring).

Query: "meetingId" and "caller". The page takes the client's web channel object "core", says
"webReady", and answers its two buttons: "Join" asks the client to open the meeting in the outside
program ("openUrlWithPelkin" with {"url": Base64 of <origin>/velmo_meeting/meeting?meetingId=<id>,
"appId": "sysMeeting"}),
"Decline" asks it to close the pop-up ("closePelkin" with {"meetingId": <id>}). A "Details" link
leads to /velmo_meeting/details."""
import html
import json

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Incoming call</title>
<script src="qrc:///qtwebchannel/qwebchannel.js"></script>
<style>body{{margin:0;background:#212121;color:#eee;font-family:sans-serif;text-align:center}}
#caller{{font-size:18px;margin:28px 8px 6px}} .hint{{color:#aaa;font-size:12px}}
button{{border:none;border-radius:16px;width:96px;height:32px;margin:22px 8px 8px;color:#fff;font-size:13px}}
#join{{background:#2db84d}} #decline{{background:#e5483f}} a{{color:#8ab4f8;font-size:12px}}</style>
</head><body><div id="caller">{caller}</div><div class="hint">invites you to a meeting</div>
<button id="join">Join</button><button id="decline">Decline</button><br><a id="details" href="/velmo_meeting/details">Details</a>
<script>var meetingId = {meeting_id}; var core = null;
new QWebChannel(qt.webChannelTransport, function (ch) {{ core = ch.objects.core; core.HandleJsEvent("webReady", "{{}}"); }});
document.getElementById("join").onclick = function () {{
  core.HandleJsEvent("openUrlWithPelkin", JSON.stringify({{url: btoa(location.origin + "/velmo_meeting/meeting?meetingId=" + encodeURIComponent(meetingId)), appId: "sysMeeting"}}));
}};
document.getElementById("decline").onclick = function () {{
  core.HandleJsEvent("closePelkin", JSON.stringify({{meetingId: meetingId}}));
}};</script></body></html>"""


def _ring(ctx):
    meeting_id = ctx.query.get("meetingId", "")
    # A JSON literal inside the script: "</" cannot end the script element.
    literal = json.dumps(meeting_id).replace("</", "<\\/")
    body = PAGE.format(caller=html.escape(ctx.query.get("caller", "")), meeting_id=literal)
    ctx.handler._send(200, body.encode("utf-8"), "text/html; charset=utf-8")


def _details(ctx):
    ctx.handler._send(200, b"<html><body>meeting details</body></html>", "text/html; charset=utf-8")


ROUTES = {"/velmo_meeting/ring": _ring, "/velmo_meeting/details": _details}
