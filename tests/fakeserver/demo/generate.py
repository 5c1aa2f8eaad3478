#!/usr/bin/env python3
"""The demo enterprise, generated from one seed: the same seed gives the same fixture, byte for byte.

    generate.py [--seed N] [--sessions N] [--out fixture.json]     prints the fixture's SHA-256

The fixture has the layout of enterprise.json (whose configuration keys it keeps: apps, menus,
settings, server info; one app is added that opens in a workbench tab): 200 colleagues in 12 departments with Chinese and Latin names, an avatar
each (a symmetric pattern drawn here as a PNG), 30 sessions of every kind with a few hundred
messages of every kind the message list shows, receipts, an announcement, and the "demo" key that
serve.py reads: the demo account, its password, the colleague who answers and the presence
changes. Standard library only.
"""
import argparse
import base64
import copy
import datetime
import hashlib
import json
import os
import random
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import demo_config  # noqa: E402
import demo_kinds  # noqa: E402

BASE_FIXTURE = os.path.join(HERE, "..", "enterprise.json")

DEFAULT_SEED = 61
BUIN = 10001
# User ids above 2^32 that carry the enterprise number as gid / 10^9, the form the client reads
# its own enterprise's global ids in (below 10^8 an id is local; any other quotient is a connected one).
GID_BASE = BUIN * 10 ** 9
DEMO_GID = GID_BASE + 1000
COLLEAGUES = 200
START_MS = 1767225600000  # the first message's time; every later time follows from the seed
DAY_MS = 86400000
# The polls close after the generated conversations (which span about nine days): at 18:00 on
# the twelfth and thirteenth day. Seconds, as the client reads a poll's "deadLine".
POLL_DEADLINES_S = [(START_MS + 12 * DAY_MS + 18 * 3600000) // 1000, (START_MS + 13 * DAY_MS + 18 * 3600000) // 1000]

# Configuration keys of the hand-written fixture that the demo shows as they are.
KEPT_KEYS = ("server_info", "qrcode", "version_check", "user_settings", "common_cfg", "ent_common_cfg",
             "ent_common_cfg_single", "changepwd_switch", "apps", "avatar_switch", "netdisk", "panel_pages")

SURNAMES = [("王", "wang"), ("李", "li"), ("张", "zhang"), ("刘", "liu"), ("陈", "chen"), ("杨", "yang"),
            ("黄", "huang"), ("赵", "zhao"), ("吴", "wu"), ("周", "zhou"), ("徐", "xu"), ("孙", "sun"),
            ("马", "ma"), ("朱", "zhu"), ("胡", "hu"), ("郭", "guo"), ("何", "he"), ("高", "gao")]
GIVEN = [("伟", "wei"), ("芳", "fang"), ("娜", "na"), ("敏", "min"), ("静", "jing"), ("丽", "li"),
         ("强", "qiang"), ("磊", "lei"), ("军", "jun"), ("洋", "yang"), ("勇", "yong"), ("艳", "yan"),
         ("杰", "jie"), ("涛", "tao"), ("明", "ming"), ("超", "chao"), ("秀英", "xiuying"), ("欣怡", "xinyi"),
         ("子轩", "zixuan"), ("浩然", "haoran"), ("雨桐", "yutong"), ("梓涵", "zihan")]
# The syllables of the two-character given names, for the pinyin search keys.
SYLLABLES = {"xiuying": "xiu ying", "xinyi": "xin yi", "zixuan": "zi xuan", "haoran": "hao ran", "yutong": "yu tong",
             "zihan": "zi han"}
FIRST = ["Anna", "Ben", "Chloe", "David", "Emma", "Felix", "Grace", "Henry", "Iris", "Jack", "Kate",
         "Liam", "Maya", "Noah", "Olivia", "Paul", "Quinn", "Rosa", "Sam", "Tara", "Uma", "Victor", "Wendy",
         "Xavier", "Yara", "Zoe"]
# The directory's codes, 0 male and 1 female, that the given names suggest; the others are drawn.
NAME_GENDERS = {**dict.fromkeys(["伟", "强", "磊", "军", "勇", "杰", "涛", "超", "子轩", "浩然", "Ben", "David", "Felix",
                                 "Henry", "Jack", "Liam", "Noah", "Paul", "Victor", "Xavier", "Jonas"], 0),
                **dict.fromkeys(["芳", "娜", "静", "丽", "艳", "秀英", "欣怡", "雨桐", "梓涵", "Anna", "Chloe", "Emma",
                                 "Grace", "Iris", "Kate", "Maya", "Olivia", "Rosa", "Tara", "Uma", "Wendy", "Yara",
                                 "Zoe", "Mira"], 1)}
LAST = ["Adams", "Baker", "Clark", "Dubois", "Evans", "Fischer", "Garcia", "Hansen", "Ivanova", "Jensen",
        "Keller", "Lopez", "Moreau", "Nakamura", "Olsen", "Petrov", "Rossi", "Schmidt", "Tanaka", "Weber"]
DEPARTMENTS = [("研发部", "Engineering"), ("产品部", "Product"), ("设计部", "Design"), ("测试部", "Quality"),
               ("销售部", "Sales"), ("市场部", "Marketing"), ("客服部", "Support"), ("财务部", "Finance"),
               ("人事部", "People"), ("法务部", "Legal"), ("运维部", "Operations"), ("采购部", "Purchasing")]
POSITIONS = ["Engineer", "Senior engineer", "Manager", "Analyst", "Designer", "Lead", "Assistant", "Director"]
TEXTS = ["Morning! Coffee at ten?", "The build is green again.", "早上好，今天的会议改到下午三点。",
         "Can you review my change before lunch?", "收到，谢谢！", "I pushed the fix, please have a look.",
         "Who owns the release notes this time?", "这个需求下周再排期吧。", "Thanks, that did it.",
         "Let's sync tomorrow at 10.", "周五团建，记得报名。", "The customer confirmed the order.",
         "Updated the figures in the shared sheet.", "请把合同发我一份。", "Nice work on the demo!"]
LINKS = ["https://wiki.velmo.example/handbook", "https://status.velmo.example", "https://docs.velmo.example/q3-plan"]
# Emoticons travel as codes in runs of their own ({"em": code}); the client shows their pictures.
EMOTICONS = ["/::)", "/::>", "/:strong", "/:share", "/:ok"]

# Every kind of message the demo holds, with its msgType.
MESSAGE_KINDS = {"text": 0, "link": 0, "emoticon": 0, "mention": 10, "picture": 16, "file": 3, "voice": 4,
                 "vote": 22, "chat_record": 12, "system": 21, "link_card": 19}
SESSION_KINDS = ("single", "group", "department", "app", "file_assistant")


# Pictures.

def png(width, height, rows):
    """A PNG file of 8-bit RGB rows (each a bytes object of width * 3)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def avatar_png(rng, size=64, cells=5):
    """A symmetric 5x5 pattern in one colour on a light ground, as avatars without a photo look."""
    colour = bytes(rng.randrange(40, 200) for _ in range(3))
    ground = b"\xf2\xf2\xf2"
    half = [[rng.random() < 0.5 for _ in range((cells + 1) // 2)] for _ in range(cells)]
    grid = [row + row[-2::-1] for row in half]
    cell = size // cells
    rows = []
    for y in range(size):
        gy = min(y // cell, cells - 1)
        rows.append(b"".join(colour if grid[gy][min(x // cell, cells - 1)] else ground for x in range(size)))
    return png(size, size, rows)


def picture_png(rng, width=160, height=100):
    """A gradient picture for picture messages."""
    a = [rng.randrange(256) for _ in range(3)]
    b = [rng.randrange(256) for _ in range(3)]
    rows = []
    for y in range(height):
        t = y / (height - 1)
        rows.append(bytes(int(a[i] + (b[i] - a[i]) * t) for i in range(3)) * width)
    return png(width, height, rows)


def icon_png(kind, size=32):
    """A menu icon: a white glyph on a rounded square of the client's blue ("wiki": a page with
    lines, "translate": a speech bubble with lines)."""
    blue, white = b"\x1e\x83\xe9", b"\xff\xff\xff"
    radius = 6

    def inside(x, y):
        cx = min(max(x, radius), size - 1 - radius)
        cy = min(max(y, radius), size - 1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2

    def glyph(x, y):
        if kind == "wiki":
            page = 9 <= x <= 22 and 6 <= y <= 25
            line = 12 <= x <= 19 and y in (10, 11, 14, 15, 18, 19)
            return page and not line
        bubble = 6 <= x <= 25 and 8 <= y <= 21
        tail = 9 <= x <= 13 and 21 < y <= 21 + (13 - x)
        line = 10 <= x <= 21 and y in (12, 13, 16, 17)
        return (bubble or tail) and not line
    rows = [b"".join((white if glyph(x, y) else blue) if inside(x, y) else white for x in range(size))
            for y in range(size)]
    return png(size, size, rows)


def b64(data):
    return base64.b64encode(data).decode("ascii")


# The enterprise.

class Demo:
    def __init__(self, seed):
        self.seed = seed
        self.rng = random.Random(seed)
        self.files = {}
        self.messages = {}
        self.names = {}  # gid -> display name, for the chat records' senders
        self.titles = {}  # session id -> group name, for the chat records' titles
        self.polls = {}  # voteId -> {"votes": {gid: option}}, the votes cast before
        self.time = START_MS

    def file_id(self, kind, n):
        # Ids longer than 20 characters: the core library unpacks only long ids.
        return "demo-%s-%012d" % (kind, n)

    def departments(self):
        depts = [{"id": 1, "pid": 0, "name": "Velmo Demo 演示公司", "sortId": 1}]
        for i, (chs, eng) in enumerate(DEPARTMENTS):
            depts.append({"id": 2 + i, "pid": 1, "name": "%s %s" % (eng, chs), "sortId": i + 1})
        return depts

    def person(self, n, gid, dept):
        rng = self.rng
        if n % 2 == 0:
            (s, sp), (g, gp) = rng.choice(SURNAMES), rng.choice(GIVEN)
            chs, eng = s + g, sp.capitalize() + " " + gp.capitalize()
            account = "%s.%s%d" % (sp, gp, n)
            code = gender(self.seed, n, g)
        else:
            first, last = rng.choice(FIRST), rng.choice(LAST)
            chs = eng = "%s %s" % (first, last)
            account = "%s.%s%d" % (first.lower(), last.lower(), n)
            code = gender(self.seed, n, first)
        avatar = self.file_id("avatar", n)
        self.files[avatar] = {"name": "%s.png" % account, "base64": b64(avatar_png(rng))}
        # What the enterprise's server indexes for a Chinese name: its full pinyin and its initials.
        keys = {}
        if n % 2 == 0:
            syllables = [sp] + SYLLABLES.get(gp, gp).split()
            keys = {"searchKeys": ["".join(syllables), "".join(x[0] for x in syllables)]}
        return {**keys, "gid": gid, "account": account, "chsName": chs, "engName": eng, "gender": code,
                "orgId": dept, "mobile": "139%08d" % (n * 7919 % 100000000), "email": "%s@velmo.example" % account,
                "avatar": avatar,
                "depts": [{"deptId": dept, "sortId": n, "position": rng.choice(POSITIONS), "weight": n % 5}]}

    def users(self):
        users = [{"gid": DEMO_GID, "account": "demo", "chsName": "演示用户", "engName": "Demo User", "gender": 0,
                  "orgId": 2, "mobile": "13900000000", "email": "demo@velmo.example",
                  "avatar": self.file_id("avatar", 0),
                  "depts": [{"deptId": 2, "sortId": 0, "position": "Newcomer", "weight": 0}]}]
        self.files[users[0]["avatar"]] = {"name": "demo.png", "base64": b64(avatar_png(self.rng))}
        for n in range(1, COLLEAGUES + 1):
            users.append(self.person(n, DEMO_GID + n, 2 + (n - 1) % len(DEPARTMENTS)))
        self.names.update((u["gid"], u["chsName"]) for u in users)
        return users

    def tick(self):
        self.time += self.rng.randrange(20, 3600) * 1000
        return self.time

    def message(self, sid, sender, kind, members):
        rng = self.rng
        n = len(self.files)
        if kind == "text":
            content = {"text": [{"txt": rng.choice(TEXTS)}]}
        elif kind == "link":
            content = {"text": [{"txt": "See %s for the details." % rng.choice(LINKS)}]}
        elif kind == "emoticon":
            content = {"text": [{"txt": "%s " % rng.choice(TEXTS)}, {"em": rng.choice(EMOTICONS)}]}
        elif kind == "mention":
            target = rng.choice([g for g in members if g != sender])
            content = {"atUser": [target], "text": [{"txt": "@someone please check this", "atList": [target]}]}
        elif kind == "picture":
            fid = self.file_id("picture", n)
            data = picture_png(rng)
            # Sent compressed, as the client expects of a picture whose message names no "compress".
            self.files[fid] = {"name": "photo%d.png" % n, "base64": b64(data), "compress": 2}
            content = {"img": {"id": fid, "name": "photo%d.png" % n, "width": 160, "height": 100, "size": len(data),
                               "isGif": 0}}
        elif kind == "file":
            text = "Minutes of the weekly meeting\n" * rng.randrange(3, 30)
            # As the server names an uploaded file: its MD5 and its size, which the client shows.
            fid = "%s-%d" % (hashlib.md5(text.encode()).hexdigest(), len(text.encode()))
            self.files[fid] = {"name": "minutes-%d.txt" % n, "text": text, "compress": 0}
            content = {"fileId": fid, "name": "minutes-%d.txt" % n, "size": len(text.encode()), "compress": 0}
        elif kind == "voice":
            fid = self.file_id("voice", n)
            self.files[fid] = {"name": "voice-%d.amr" % n, "size": 4000 + rng.randrange(6000), "compress": 2}
            content = {"fileId": fid, "time": rng.randrange(2, 40), "size": self.files[fid]["size"]}
        elif kind == "vote":
            vote_id = 100 + n
            deadline = POLL_DEADLINES_S[len(self.polls) % len(POLL_DEADLINES_S)]
            content = {"title": "Where shall we go for the team lunch? 团建午饭去哪儿？", "voteId": vote_id,
                       "deadLine": deadline, "options": ["Noodles 面条", "Dumplings 饺子", "Pizza 披萨"]}
            # The colleagues who voted before the newcomer came (drawn apart: the rest stays as it was).
            voters = [g for g in members if g not in (DEMO_GID, sender)]
            votes = random.Random(self.seed * 1000 + vote_id)
            self.polls[str(vote_id)] = {"votes": {str(g): votes.randrange(3) for g in voters[:votes.randrange(1, 8)]}}
        elif kind == "chat_record":
            entries = [{"sender": g, "senderName": self.names.get(g, ""), "sendTime": self.time - 60000 * i,
                        "sessType": 1,
                        "content": b64(json.dumps({"msgType": 0, "text": [{"txt": rng.choice(TEXTS)}]}).encode())}
                       for i, g in enumerate(members[:3])]
            # Titled as the client titles a forwarded record: the group's name (shown with "'s chats record").
            title = self.titles.get(sid) or " and ".join(self.names.get(g, "") for g in members[:2])
            content = {"title": title, "list": entries}
        elif kind == "system":
            # A notice's text per interface language, under the client's language keys.
            content = {"simplified": [{"txt": "群公告已更新"}], "traditional": [{"txt": "群公告已更新"}],
                       "english": [{"txt": "The group's announcement was updated"}]}
        else:  # link_card
            content = {"exlink": [{"title": "Quarterly report", "url": rng.choice(LINKS), "digest": "Figures and plans",
                                   "mediaId": ""}]}
        return {"sender": sender, "sendTime": self.tick(), "msgType": MESSAGE_KINDS[kind], "kind": kind,
                "content": content}

    def conversation(self, sid, members, count, kinds):
        msgs = []
        for i in range(count):
            kind = kinds[i] if i < len(kinds) else self.rng.choice(["text"] * 6 + ["link", "emoticon", "picture"])
            m = self.message(sid, self.rng.choice(members), kind, members)
            m["msgId"] = i + 1
            if m["sender"] == DEMO_GID and len(members) > 2 and i % 4 == 0:
                m["receipt"] = {str(g): self.rng.random() < 0.5 for g in members if g != DEMO_GID}
            msgs.append(m)
        self.messages[sid] = msgs

    def sessions(self, users):
        rng = self.rng
        colleagues = [u["gid"] for u in users[1:]]
        sessions = []
        # The colleague who answers: the first one-to-one session's peer.
        peers = rng.sample(colleagues, 16)
        for i, peer in enumerate(peers):
            sid = "%d-%d" % (min(DEMO_GID, peer), max(DEMO_GID, peer))
            sessions.append({"sessionId": sid, "kind": "single", "type": 0, "isGroup": False, "title": "",
                             "members": [DEMO_GID, peer], "avatar": ""})
            kinds = list(MESSAGE_KINDS) if i == 1 else []
            self.conversation(sid, [DEMO_GID, peer], rng.randrange(4, 16) + len(kinds), kinds)
        for i in range(10):
            members = [DEMO_GID] + rng.sample(colleagues, rng.randrange(3, 12))
            sid = "g-demo-%02d" % (i + 1)
            session = {"sessionId": sid, "kind": "group", "type": 1, "isGroup": True,
                       "title": ["Release train", "午餐小分队", "Design review", "Q3 planning", "周报群",
                                 "Support rota", "Hackathon", "新人答疑", "Office move", "Book club"][i],
                       "members": members, "initiator": members[1], "admins": [members[1]], "avatar": ""}
            if i == 0:
                session["announcement"] = {"confirmed": members[1:3]}
                session["initiator"] = DEMO_GID
            sessions.append(session)
            self.titles[sid] = session["title"]
            kinds = list(MESSAGE_KINDS) if i == 0 else []
            self.conversation(sid, members, rng.randrange(8, 24) + len(kinds), kinds)
        dept_members = [DEMO_GID] + [u["gid"] for u in users[1:] if u["orgId"] == 2]
        sessions.append({"sessionId": "g-dept-2", "kind": "department", "type": 1, "isGroup": True, "deptId": 2,
                         "title": "Engineering 研发部", "members": dept_members, "initiator": dept_members[1],
                         "avatar": ""})
        self.conversation("g-dept-2", dept_members, 12, ["system"])
        app_sid = "vm-notices-%d" % DEMO_GID
        sessions.append({"sessionId": app_sid, "kind": "app", "type": 6, "isGroup": False, "appId": "vm-notices",
                         "title": "Notices", "members": [DEMO_GID], "avatar": ""})
        self.conversation(app_sid, [DEMO_GID], 0, [])
        self.messages[app_sid] = [dict(self.message(app_sid, DEMO_GID, "link_card", [DEMO_GID, DEMO_GID]),
                                       msgId=i + 1) for i in range(3)]
        demo_config.notices(self.messages[app_sid])
        assistant = "sysFileAssistant-%d" % DEMO_GID
        sessions.append({"sessionId": assistant, "kind": "file_assistant", "type": 0, "isGroup": False,
                         "title": "File assistant", "members": [DEMO_GID], "avatar": ""})
        self.messages[assistant] = [dict(self.message(assistant, DEMO_GID, "file", [DEMO_GID]), msgId=i + 1)
                                    for i in range(2)]
        sessions.append({"sessionId": "g-demo-11", "kind": "group", "type": 1, "isGroup": True,
                         "title": "All hands 全员", "members": [DEMO_GID] + colleagues[:60], "initiator": colleagues[0],
                         "avatar": "", "noDisturb": [DEMO_GID]})
        self.conversation("g-demo-11", [DEMO_GID] + colleagues[:60], 20, [])
        return sessions, peers[0]

    def extra_sessions(self, users, count):
        """Small groups of two messages each, for a client with a long session list (the benchmark's
        1,000 sessions); two, as the client lists only sessions whose first and highest ids differ.
        Drawn after everything else, so the rest of the fixture stays the same."""
        colleagues = [u["gid"] for u in users[1:]]
        sessions = []
        for i in range(count):
            members = [DEMO_GID] + self.rng.sample(colleagues, 2)
            sid = "g-extra-%04d" % (i + 1)
            sessions.append({"sessionId": sid, "kind": "group", "type": 1, "isGroup": True,
                             "title": "Group %d" % (i + 1), "members": members, "initiator": members[1],
                             "avatar": ""})
            self.conversation(sid, members, 2, ["text", "text"])
        return sessions

    def presence(self, colleagues):
        """Presence changes serve.py plays in a loop: a list of steps, each a list of {gid, state}."""
        return [[{"gid": g, "state": self.rng.choice([0, 1, 1, 2, 3])} for g in self.rng.sample(colleagues, 12)]
                for _ in range(20)]


# An enterprise app that opens in a tab of the workbench (type 11), on the server's own app page.
TAB_APP = {"isSso": False, "enable": True, "edit": False, "isSysApp": False, "sortId": 4, "appType": 11,
           "appName": "Reports", "logoId": "", "appId": "demo-reports", "intro": "The team's reports", "param": ""}


def add_tab_app(fixture):
    listed = fixture.get("common_cfg", {}).get("entAppList:%d" % BUIN)
    if listed is None:
        return
    apps = json.loads(listed["value"])
    apps.append(TAB_APP)
    listed["value"] = json.dumps(apps)
    fixture.setdefault("apps", {}).setdefault("urls", {})[TAB_APP["appId"]] = "$SERVER$/apps/page?title=%s" % TAB_APP[
        "appName"]


# A connected enterprise with a few people: the client learns its own enterprise number from the
# list of connected ones, and reads every other user id by it.
PARTNER_BUIN = 20002
PARTNER = [("林晓", "Lin Xiao"), ("Jonas Berg", "Jonas Berg"), ("Mira Sato", "Mira Sato")]


def gender(seed, n, given):
    """The directory's code of person n, whose given name is given: the one the name suggests, else
    drawn by a generator of its own (the rest of the enterprise stays the same byte for byte)."""
    code = NAME_GENDERS.get(given)
    return random.Random("%d/gender/%d" % (seed, n)).randrange(2) if code is None else code


def partner(demo, seed):
    rng = random.Random(seed + PARTNER_BUIN)
    dept = {"id": 900, "pid": 0, "name": "Partner Works 合作伙伴", "sortId": 99, "entId": PARTNER_BUIN}
    users = []
    for n, (chs, eng) in enumerate(PARTNER, 1):
        account = "partner%d" % n
        avatar = demo.file_id("avatar", 900 + n)
        demo.files[avatar] = {"name": "%s.png" % account, "base64": b64(avatar_png(rng))}
        users.append({"gid": PARTNER_BUIN * 10 ** 9 + n, "account": account, "chsName": chs, "engName": eng,
                      "gender": gender(seed, 900 + n, eng.split()[0]), "orgId": 900, "entId": PARTNER_BUIN, "mobile": "",
                      "email": "%s@partner.example" % account, "avatar": avatar,
                      "depts": [{"deptId": 900, "sortId": n, "position": "Partner", "weight": 0}]})
    # Their presence lives in the server's connected-enterprise (rca) table, apart from the colleagues'.
    presence = [[{"gid": u["gid"], "state": rng.choice([0, 1, 1, 2])} for u in users] for _ in range(20)]
    return dept, users, presence


def second_account(users, sessions, answering):
    """A second account that signs in, for Switch Account: the colleague of the one-to-one session
    that holds every kind of message (not the one who answers), under a login name of its own."""
    peer = next(s["members"][1] for s in sessions if s["kind"] == "single" and s["members"][1] != answering)
    user = next(u for u in users if u["gid"] == peer)
    user["account"] = "demo2"
    return {"account": "demo2", "password": "demo-pass-2", "gid": peer}


def generate(seed=DEFAULT_SEED, sessions_total=0, today=None):
    """sessions_total, when above the demo's 30 sessions, adds small groups up to that many; today
    (a date) dates the enterprise by it (date())."""
    with open(BASE_FIXTURE, encoding="utf-8") as f:
        base = json.load(f)
    demo = Demo(seed)
    users = demo.users()
    sessions, answering = demo.sessions(users)
    second = second_account(users, sessions, answering)
    presence = demo.presence([u["gid"] for u in users[1:]])
    sessions.append(demo_kinds.kinds_session(demo, users, picture_png, b64, START_MS, DAY_MS, DEMO_GID))
    sessions += demo.extra_sessions(users, max(0, sessions_total - len(sessions)))
    partner_dept, partner_users, partner_presence = partner(demo, seed)
    fixture = {key: copy.deepcopy(base[key]) for key in KEPT_KEYS if key in base}
    add_tab_app(fixture)
    demo_config.apply(fixture, BUIN, b64, icon_png)
    demo.files[demo_config.PAGE_FILE["fileId"]] = {"name": demo_config.PAGE_FILE["name"],
                                                   "text": demo_config.HANDBOOK, "compress": 0}
    demo_config.announce(fixture, sessions, START_MS + 2 * DAY_MS + 9 * 3600000)
    fixture.update({
        "enterprise": {"buin": BUIN, "name": "Velmo Demo", "short_name": demo_config.SHORT_NAME},
        "departments": demo.departments() + [partner_dept],
        "users": users + partner_users,
        "sessions": sessions,
        "messages": demo.messages,
        "files": demo.files,
        "signed_in_gid": DEMO_GID,
        "workspace": {"freqdept": {"version": 1, "items": [2]},
                      "favosession": {"version": 1, "items": ["g-demo-01"]},
                      "freqsession": {"version": 1, "items": ["g-demo-01"]},
                      "freqcontact": {"version": 1, "items": [answering]},
                      "watch": {"version": 1, "items": [answering]}},
        "signatures": {str(answering): {"version": 1, "value": "I answer within a second"}},
        "polls": demo.polls,
        "demo": {"seed": seed, "account": "demo", "password": "demo-pass-1", "gid": DEMO_GID, "buin": BUIN,
                 "answering_gid": answering,
                 "answering_session": "%d-%d" % (min(DEMO_GID, answering), max(DEMO_GID, answering)),
                 "presence": presence, "rca_presence": partner_presence, "second": second},
    })
    if today is not None:
        date(fixture, today)
    return fixture


def date(fixture, today):
    """Moves the enterprise's times by whole days, so that its last conversation was yesterday (UTC)
    and its polls close in the coming days: a demo served today looks lived in, and the same all day.
    Times of day stay as generated."""
    newest = max((m["sendTime"] for msgs in fixture["messages"].values() for m in msgs), default=START_MS)
    days = (today - datetime.datetime.fromtimestamp(newest / 1000, datetime.timezone.utc).date()).days - 1
    shift = days * DAY_MS
    for msgs in fixture["messages"].values():
        for m in msgs:
            m["sendTime"] += shift
            content = m["content"]
            if "deadLine" in content:
                content["deadLine"] += shift // 1000
            for entry in content.get("list", []) if isinstance(content.get("list"), list) else []:
                entry["sendTime"] += shift
    for key, entry in fixture.get("common_cfg", {}).items():
        if key.startswith("announcement:"):
            text = json.loads(entry["value"])
            text["time"] += shift
            entry["value"] = json.dumps(text, ensure_ascii=False, indent=4)
    return fixture


def dumps(fixture):
    return json.dumps(fixture, ensure_ascii=False, sort_keys=True, separators=(",", ":"))


def fixture_hash(fixture):
    return hashlib.sha256(dumps(fixture).encode("utf-8")).hexdigest()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--sessions", type=int, default=0, help="at least this many sessions (small groups added)")
    parser.add_argument("--out")
    args = parser.parse_args()
    fixture = generate(args.seed, args.sessions)
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(dumps(fixture))
    print(fixture_hash(fixture))
    return 0


if __name__ == "__main__":
    sys.exit(main())
