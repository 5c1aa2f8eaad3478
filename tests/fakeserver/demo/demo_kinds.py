"""The demo's group of every kind: one message of each kind the client's message list draws, from a
colleague and from the demo account, so that a reader meets every bubble, card and notice in one
chat. Drawn from a generator of its own, and dated before every other conversation: the rest of the
fixture stays as it was and the group stands low in the recent list."""
import hashlib
import json
import random

KINDS_SESSION = "g-demo-kinds"
KINDS_TITLE = "Every kind 样样都有"
QUOTED = "Shall we move the review to Thursday?"
TO_RECALL = "Sent to the wrong group, sorry"


def contents(rng, demo, n, peer_name, peer, sid, quoted_id, picture_png, b64):
    """The contents of one round (n: 0 from the colleague, 1 from the demo account), by kind."""
    def file_entry(kind, name, data=None, text=None):
        fid = demo.file_id(kind, 700 + 20 * n + len(out))
        if text is not None:
            demo.files[fid] = {"name": name, "text": text, "compress": 0}
            size = len(text.encode())
        else:
            demo.files[fid] = {"name": name, "base64": b64(data), "compress": 2}
            size = len(data)
        return fid, size

    out = []
    out.append(("text_link_emoticon", 0, {"text": [{"txt": "The plan is on https://wiki.velmo.example/plan-%d " % n},
                                                  {"em": "/::)"}]}))
    out.append(("mention", 10, {"atUser": [peer], "text": [{"txt": "@%s please check the figures" % peer_name,
                                                            "atList": ["@" + peer_name]}]}))
    out.append(("quote", 10, {"atUser": [], "text": [{"txt": "Thursday works for me."}],
                              "reference": {"senderName": peer_name, "sender": peer, "time": 0, "msgId": quoted_id,
                                            "sessionId": sid, "text": [{"txt": QUOTED}]}}))
    data = picture_png(rng)
    fid, size = file_entry("picture", "board-%d.png" % n, data=data)
    out.append(("inline_picture", 1, {"text": [{"txt": "The board as it stands:"},
                                               {"img": {"id": fid, "name": "board-%d.png" % n, "width": 160,
                                                        "height": 100, "size": size, "isGif": 0}}]}))
    out.append(("link_run", 0, {"text": [{"txt": "Read "}, {"link": {"title": "The handbook",
                                                                    "url": "https://wiki.velmo.example/handbook",
                                                                    "action": 0}}]}))
    data = picture_png(rng)
    fid, size = file_entry("picture", "photo-kind-%d.png" % n, data=data)
    out.append(("picture", 16, {"img": {"id": fid, "name": "photo-kind-%d.png" % n, "width": 160, "height": 100,
                                        "size": size, "isGif": 0}}))
    data = picture_png(rng)
    fid, size = file_entry("video", "clip-%d.mp4" % n, data=data)
    out.append(("video", 13, {"fileId": fid, "name": "clip-%d.mp4" % n, "size": size, "time": 12, "width": 160,
                              "height": 100}))
    fid = demo.file_id("voice", 760 + n)
    demo.files[fid] = {"name": "voice-kind-%d.amr" % n, "size": 6000, "compress": 2}
    out.append(("voice", 4, {"fileId": fid, "time": 7 + n, "size": 6000}))
    text = "Budget for the quarter\n" * (5 + n)
    fid = "%s-%d" % (hashlib.md5(text.encode()).hexdigest(), len(text.encode()))
    demo.files[fid] = {"name": "budget-%d.txt" % n, "text": text, "compress": 0}
    out.append(("file", 3, {"fileId": fid, "name": "budget-%d.txt" % n, "size": len(text.encode()), "compress": 0}))
    text = "A folder of designs %d\n" % n * 40
    fid = "%s-%d" % (hashlib.md5(text.encode()).hexdigest(), len(text.encode()))
    demo.files[fid] = {"name": "designs-%d.zip" % n, "text": text, "compress": 0}
    out.append(("folder", 3, {"fileId": fid, "name": "designs-%d.zip" % n, "size": len(text.encode()),
                              "isFolder": True, "compress": 0}))
    out.append(("summary", 14, {"fileId": fid, "name": "designs-%d.zip" % n, "size": len(text.encode())}))
    out.append(("chat_record", 12, {"title": peer_name, "list": [
        {"sender": peer, "senderName": peer_name, "sendTime": 0, "sessType": 0,
         "content": b64(json.dumps({"msgType": 0, "text": [{"txt": "Numbers are in."}]}).encode())},
        {"sender": demo.demo_gid, "senderName": demo.names.get(demo.demo_gid, ""), "sendTime": 0, "sessType": 0,
         "content": b64(json.dumps({"msgType": 0, "text": [{"txt": "Thanks, looking now."}]}).encode())}]}))
    out.append(("poll", 22, {"title": "Which room for the offsite? 哪个会议室？", "voteId": 900 + n, "deadLine": 0,
                             "options": ["Blue", "Green"]}))
    out.append(("popup_notice", 6, {"title": "Maintenance tonight 今晚维护",
                                    "text": [{"txt": "The mail service restarts at 22:00."}]}))
    out.append(("operation_notice", 21, {"simplified": [{"txt": "群名称已修改"}], "traditional": [{"txt": "群名稱已修改"}],
                                         "english": [{"txt": "The group was renamed"}]}))
    # Recalled by its sender while the day looks (its notice is the recall's, not the server's record).
    out.append(("recall_notice", 0, {"text": [{"txt": TO_RECALL}]}))
    out.append(("news_card", 17, {"mpnews": [{"title": "Company news 公司新闻", "mediaId": "",
                                              "digest": "The new office opens in May.",
                                              "articleId": "https://news.velmo.example/office"}]}))
    out.append(("link_card", 19, {"exlink": [{"title": "Quarterly report", "url": "https://docs.velmo.example/q3",
                                              "digest": "Figures and plans", "mediaId": ""}]}))
    out.append(("mail_card", 25, {"exlink": [{"title": "Your travel booking", "digest": "Confirmed"}],
                                  "sender": "travel@velmo.example", "timex": 0, "url": "https://mail.velmo.example/1"}))
    out.append(("online_doc_card", 19, {"exlink": [{"title": "Roadmap.xlsx", "url": "https://docs.velmo.example/roadmap",
                                                    "digest": "Shared sheet", "mediaId": "", "linkType": 5}]}))
    out.append(("net_disk", 28, {"text": [{"operationInfo": {"itemId": "disk-%d" % n, "itemName": "Specs-%d.pdf" % n,
                                                             "itemSize": 24576, "itemType": 1}}]}))
    out.append(("online_doc", 30, {"text": [{"operationInfo": {"fileId": "doc-%d" % n, "docUrlName": "Minutes-%d.docx" % n,
                                                               "fileSize": 8192},
                                             "docOwnerName": peer_name, "docOwner": peer}]}))
    out.append(("remote_help", 27, {"accept": peer, "invalid": 1}))
    out.append(("call", 23, {"text": [{"txt": "call"}]}))
    out.append(("location", 26, {"title": "Office, 5th floor 五楼"}))
    return out


def kinds_session(demo, users, picture_png, b64, start_ms, day_ms, demo_gid):
    """The session and its messages, sent one minute apart ten days before the first conversation."""
    rng = random.Random(demo.seed * 7 + 120)
    demo.demo_gid = demo_gid
    colleagues = [u["gid"] for u in users[1:]]
    members = [demo_gid] + rng.sample(colleagues[100:], 4)
    peer = members[1]
    peer_name = demo.names.get(peer, "")
    msgs = []
    time = start_ms - 10 * day_ms + 9 * 3600000
    quoted_id = 1
    msgs.append({"msgId": 1, "sender": peer, "sendTime": time, "msgType": 0, "kind": "quoted",
                 "content": {"text": [{"txt": QUOTED}]}})
    for n, sender in enumerate((peer, demo_gid)):
        for kind, msg_type, content in contents(rng, demo, n, peer_name, peer, KINDS_SESSION, quoted_id,
                                                picture_png, b64):
            time += 60000
            msgs.append({"msgId": len(msgs) + 1, "sender": sender, "sendTime": time, "msgType": msg_type,
                         "kind": kind, "content": content})
    for m in msgs:
        content = m["content"]
        if "reference" in content:
            content["reference"]["time"] = msgs[0]["sendTime"]
        for entry in content.get("list", []) if isinstance(content.get("list"), list) else []:
            entry["sendTime"] = m["sendTime"] - 120000
        if "deadLine" in content:
            content["deadLine"] = (start_ms + 13 * day_ms) // 1000
    demo.messages[KINDS_SESSION] = msgs
    return {"sessionId": KINDS_SESSION, "kind": "group", "type": 1, "isGroup": True, "title": KINDS_TITLE,
            "members": members, "initiator": peer, "admins": [], "avatar": ""}
