#!/usr/bin/env python3
"""The demo generator: one seed, one fixture; every kind the demo promises; a fixture the fake
server serves (its pictures real PNGs, every file a message names downloadable)."""
import json
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import generate  # noqa: E402
import demo_kinds  # noqa: E402
import enterprise  # noqa: E402

PNG = b"\x89PNG\r\n\x1a\n"


class GeneratorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixture = generate.generate()

    def test_same_seed_same_fixture_other_seed_other_fixture(self):
        self.assertEqual(generate.fixture_hash(self.fixture), generate.fixture_hash(generate.generate()))
        self.assertNotEqual(generate.fixture_hash(self.fixture), generate.fixture_hash(generate.generate(62)))

    def test_every_message_and_session_kind_is_present(self):
        kinds = {m["kind"] for sid, msgs in self.fixture["messages"].items() for m in msgs
                 if sid != demo_kinds.KINDS_SESSION}
        self.assertEqual(set(generate.MESSAGE_KINDS), kinds)
        self.assertEqual(set(generate.SESSION_KINDS), {s["kind"] for s in self.fixture["sessions"]})
        self.assertEqual(31, len(self.fixture["sessions"]))
        total = sum(len(m) for m in self.fixture["messages"].values())
        self.assertTrue(200 <= total <= 1000, total)
        self.assertTrue(any("receipt" in m for msgs in self.fixture["messages"].values() for m in msgs))
        self.assertTrue(any(s.get("announcement") for s in self.fixture["sessions"]))

    def test_an_app_opens_in_a_workbench_tab_on_the_servers_page(self):
        apps = {a["appId"]: a for a in json.loads(self.fixture["common_cfg"]["entAppList:%d" % generate.BUIN]["value"])}
        self.assertEqual(11, apps["demo-reports"]["appType"])
        self.assertIn("app-expenses", apps)  # the hand-written fixture's apps stay
        # The page is titled with the app's own name, and the panels with the demo enterprise's.
        self.assertEqual("$SERVER$/apps/page?app=demo-reports", self.fixture["apps"]["urls"]["demo-reports"])
        pages = json.dumps(self.fixture["panel_pages"])
        self.assertNotIn("Acme", pages)
        self.assertIn("Velmo Demo", pages)

    def test_the_demos_pages_and_texts_are_its_own_in_three_languages(self):
        """Every address the client opens is the demo's own server; every text of its apps, menus and
        panels is there in Simplified and Traditional Chinese and in English."""
        import re
        apps = dict(self.fixture["apps"], urls={k: v for k, v in self.fixture["apps"]["urls"].items()
                                                 if k != "sysExmailAssistant"})  # opened outside the client
        served = json.dumps([apps, self.fixture["common_cfg"], self.fixture["ent_common_cfg_single"]])
        self.assertEqual([], re.findall(r"https?://[^$\"]+", served.replace("\\", "")))
        self.assertEqual("$SERVER$/apps/vote", self.fixture["apps"]["chat_ext"]["chatexts"]["ChatExtVote"]["entrance"])
        localized = [e for table in ("common_cfg", "ent_common_cfg_single") for e in self.fixture[table].values()
                     if "by_lang" in e]
        self.assertGreaterEqual(len(localized), 5)
        for entry in localized:
            self.assertEqual({"zh-hans", "zh-hant", "en"}, set(entry["by_lang"]))
            said = entry["by_lang"]
            self.assertNotIn(said["en"], (said["zh-hans"], said["zh-hant"]), entry["value"][:80])
        for page in self.fixture["panel_pages"].values():
            self.assertEqual({"zh-hans", "zh-hant", "en"}, set(page["title"]))

    def test_dated_by_a_day_the_enterprise_ends_yesterday_and_its_polls_close_in_the_coming_days(self):
        import datetime
        for today in (datetime.date(2026, 12, 16), datetime.date(2031, 3, 1)):
            dated = generate.generate(today=today)
            self.assertEqual(dated, generate.generate(today=today))
            times = [m["sendTime"] for msgs in dated["messages"].values() for m in msgs]
            newest = datetime.datetime.fromtimestamp(max(times) / 1000, datetime.timezone.utc).date()
            self.assertEqual(today - datetime.timedelta(days=1), newest)
            start = datetime.datetime(today.year, today.month, today.day, tzinfo=datetime.timezone.utc).timestamp()
            polls = [m["content"] for msgs in dated["messages"].values() for m in msgs if m["kind"] == "vote"]
            self.assertTrue(polls)
            for poll in polls:
                # Seconds, not milliseconds, in the days after today.
                self.assertTrue(start + 86400 <= poll["deadLine"] <= start + 7 * 86400, poll)
            # The order of everything stays; the announcement moved with it.
            self.assertEqual([m["msgId"] for m in dated["messages"]["g-demo-01"]],
                             [m["msgId"] for m in sorted(dated["messages"]["g-demo-01"], key=lambda m: m["sendTime"])])
            said = json.loads(dated["common_cfg"]["announcement:g-demo-01"]["value"])
            self.assertLess(said["time"], max(times))
            self.assertGreater(said["time"], min(times))

    def test_the_kinds_group_holds_each_kind_from_both_sides(self):
        msgs = self.fixture["messages"][demo_kinds.KINDS_SESSION]
        sides = {}
        for m in msgs:
            sides.setdefault(m["kind"], set()).add(m["sender"] == generate.DEMO_GID)
        self.assertTrue(all(v == {True, False} for k, v in sides.items() if k != "quoted"), sides)
        # Dated before every other conversation: it stands low in the recent list.
        others = [m["sendTime"] for sid, ms in self.fixture["messages"].items() if sid != demo_kinds.KINDS_SESSION
                  for m in ms]
        self.assertLess(max(m["sendTime"] for m in msgs), min(others))

    def test_a_long_session_list_keeps_the_rest_of_the_fixture(self):
        long = generate.generate(sessions_total=1000)
        self.assertEqual(1000, len(long["sessions"]))
        self.assertEqual(1000, len({s["sessionId"] for s in long["sessions"]}))
        self.assertEqual(self.fixture["sessions"], long["sessions"][:31])
        self.assertEqual(self.fixture["demo"], long["demo"])
        for s in long["sessions"][31:]:
            msgs = long["messages"][s["sessionId"]]
            self.assertEqual(2, len(msgs))
            self.assertTrue(all(m["sender"] in s["members"] for m in msgs))
            self.assertIn(generate.DEMO_GID, s["members"])

    def test_people_departments_and_ids(self):
        users = self.fixture["users"]
        own = [u for u in users if not u.get("entId")]
        self.assertEqual(201, len(own))  # the demo account and 200 colleagues
        self.assertEqual(3, len(users) - len(own))  # and the people of one connected enterprise
        # The enterprise and 12 departments, and the connected enterprise's top department.
        self.assertEqual(14, len(self.fixture["departments"]))
        self.assertTrue(all(u["gid"] > 1 << 32 for u in users))
        # Each user id carries its enterprise's number, as the client reads global ids.
        self.assertTrue(all(u["gid"] // 10 ** 9 == u.get("entId", generate.BUIN) for u in users))
        self.assertEqual(len(users), len({u["gid"] for u in users}))
        self.assertEqual(len(users), len({u["account"] for u in users}))
        chinese = [u for u in users if any("\u4e00" <= c <= "\u9fff" for c in u["chsName"])]
        self.assertTrue(80 <= len(chinese) <= 121, len(chinese))
        gids = {u["gid"] for u in users}
        for s in self.fixture["sessions"]:
            self.assertTrue(set(s["members"]) <= gids, s["sessionId"])
            ids = [m["msgId"] for m in self.fixture["messages"].get(s["sessionId"], [])]
            self.assertEqual(sorted(set(ids)), ids, s["sessionId"])
            self.assertTrue(all(m["sender"] in s["members"] for m in self.fixture["messages"].get(s["sessionId"], [])))
        demo = self.fixture["demo"]
        self.assertIn(demo["answering_session"], {s["sessionId"] for s in self.fixture["sessions"]})

    def test_genders_are_the_directorys_codes_and_follow_the_given_names(self):
        """0 male, 1 female, as the client reads them: both there, nothing else; both among the
        Chinese names as among the Latin ones (never one gender per script), as the names suggest."""
        self.assertEqual({0, 1}, {u["gender"] for u in self.fixture["users"]})
        chinese = [u for u in self.fixture["users"] if any("\u4e00" <= c <= "\u9fff" for c in u["chsName"])]
        latin = [u for u in self.fixture["users"] if u not in chinese]
        for script, users in (("Chinese", chinese), ("Latin", latin)):
            women = sum(u["gender"] for u in users)
            self.assertTrue(0.25 < women / len(users) < 0.75, "%s names: %d of %d female" % (script, women, len(users)))
        named = {u["engName"]: u["gender"] for u in self.fixture["users"]}
        self.assertEqual([0, 1], [named[next(n for n in named if n.startswith(first))] for first in ("Felix ", "Anna ")])

    def test_each_kind_carries_what_the_client_shows(self):
        """Content in the keys the client reads: a file's size in its id, a voice's length under
        "time", a notice's text per language, named senders in a chat record, emoticons as codes."""
        import re
        with open(os.path.join(HERE, "..", "..", "..", "velmoqt", "data", "sys_face_table.cpp"), encoding="utf-8") as f:
            codes = set(re.findall(r'"[^"]+\.(?:png|gif)", "([^"]+)"', f.read()))
        self.assertIn("/::)", codes)
        users = {u["gid"] for u in self.fixture["users"]}
        seen = set()
        for msgs in self.fixture["messages"].values():
            for m in msgs:
                c, kind = m["content"], m["kind"]
                seen.add(kind)
                if kind == "file":
                    md5, size = c["fileId"].split("-")
                    self.assertEqual((32, c["size"]), (len(md5), int(size)), c)
                elif kind == "voice":
                    self.assertNotIn("duration", c)
                    self.assertGreater(c["time"], 0)
                elif kind == "system":
                    for key in ("simplified", "traditional", "english"):
                        self.assertTrue(c[key][0]["txt"], key)
                elif kind == "chat_record":
                    self.assertTrue(c["title"])
                    self.assertNotIn("Chat record", c["title"])
                    for e in c["list"]:
                        self.assertIn(e["sender"], users)
                        self.assertTrue(e["senderName"], e)
                elif kind == "emoticon":
                    self.assertTrue(all(r["em"] in codes for r in c["text"] if "em" in r), c)
                    self.assertFalse(any("[" in r.get("txt", "") for r in c["text"]), c)
        self.assertTrue({"file", "voice", "system", "chat_record", "emoticon"} <= seen)

    def test_the_fake_server_serves_its_files(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8", delete=False) as f:
            f.write(generate.dumps(self.fixture))
        ent = enterprise.Enterprise(f.name)
        try:
            for user in ent.get("users"):
                self.assertTrue(ent.file(user["avatar"])["data"].startswith(PNG), user["account"])
            for msgs in self.fixture["messages"].values():
                for m in msgs:
                    fid = m["content"].get("fileId") or m["content"].get("img", {}).get("id")
                    if fid:
                        self.assertIsNotNone(ent.file(fid), fid)
                        self.assertGreater(len(fid), 20)
                    # The client unpacks a picture or a voice whose message names no "compress":
                    # the server sends it compressed, or it never loads.
                    if "img" in m["content"] or "time" in m["content"]:
                        if "compress" not in m["content"] and "compress" not in m["content"].get("img", {}):
                            self.assertGreater(int(ent.file(fid).get("compress", 0)), 0, fid)
        finally:
            ent.close()
            os.unlink(f.name)


if __name__ == "__main__":
    unittest.main()
