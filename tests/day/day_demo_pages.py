"""The day's visits to the demo enterprise's own pages and data, through the program as a user
meets them: the password page of the settings, an app page and what the client's channel gives it,
the poll page of a chat, a group's announcement, the notices app's menu and the message menu's
custom entry. Each page is checked for the client's language and look. A mixin of day_test.Day:
it uses its hands, probe, pages and server."""
import json
import os
import re
import time

from day_driver import Page, StepFailed, wait_until

# What the pages say, by the client's language ("zh-hans", "zh-hant" or "en").
SAID = {
    "zh-hans": {"password": "修改密码", "changed": "密码已修改", "poll": "群投票", "deadline": "截止时间：",
                "menu": ["最新通知", "更多"], "wiki": "分享到 Wiki", "multi": r"^多选$", "workbench": "工作台主页", "reports": "报表",
                "saved": "已下载到", "settings": r"^(设置|設置)$", "password_button": r"^(密码|密碼)$"},
    "zh-hant": {"password": "修改密碼", "changed": "密碼已修改", "poll": "群投票", "deadline": "截止時間：",
                "menu": ["最新通知", "更多"], "wiki": "分享到 Wiki", "multi": r"^多選$", "workbench": "工作臺主頁", "reports": "報表",
                "saved": "已下載到", "settings": r"^(設定|設置)$", "password_button": r"^(密碼|密码)$"},
    "en": {"password": "Change password", "changed": "Password changed", "poll": "Group poll",
           "deadline": "Deadline: ", "menu": ["Latest", "More"], "wiki": "Share to wiki", "multi": r"^Multi-select$", "workbench": "Workspace",
           "reports": "Reports", "saved": "Saved to", "settings": r"^Settings$", "password_button": r"^Password$"},
}
# The pages' language for the client's language code (language.ini's).
PAGE_LANG = {"zh-cn": "zh-hans", "zh-hk": "zh-hant", "en-us": "en"}
HTML_LANG = {"zh-hans": "zh-Hans", "zh-hant": "zh-Hant", "en": "en"}
NEW_PASSWORD = "Newcomer2026day"
POLL_QUESTION = "Day poll"


class DemoPages:
    # Sessions the pages wrote messages to without the client's send: a server started afresh numbers
    # them again, so the steps after a restart keep away from them.
    pages_wrote = frozenset()

    def said(self):
        # The language the client shows now: a step after the language's restart reads the new one.
        return SAID[PAGE_LANG[self.language]]

    def check_look(self, page, what):
        """The page in the client's language and fonts: never the engine's serif."""
        looks = page.eval("({lang: document.documentElement.lang, font: getComputedStyle(document.body).fontFamily,"
                          " input: (function(){var i=document.querySelector('input,button');"
                          "return i?getComputedStyle(i).fontFamily:'';})()})")
        wanted = HTML_LANG[PAGE_LANG[self.language]]
        if looks["lang"] != wanted or "Noto Sans CJK" not in looks["font"] or \
                (looks["input"] and "Noto Sans CJK" not in looks["input"]):
            raise StepFailed("%s is not in the client's language and look: %s" % (what, looks))

    def type_into(self, page, view, selector, text):
        # The keys go to the field once it has the keyboard, clicked again while it has not (a page
        # just changed may miss the first click); typed earlier, they reach whatever had it.
        focused = "document.hasFocus() && document.activeElement === document.querySelector(%s)" % json.dumps(selector)
        for _ in range(4):
            self.hands.click(self.page_point(page, view, selector))
            try:
                wait_until("%s focused" % selector, lambda: page.eval(focused), 3)
                break
            except StepFailed:
                continue
        else:
            raise StepFailed("%s never took the keyboard; the page's focus: %s" % (selector, page.eval(
                "JSON.stringify([document.hasFocus(), document.activeElement && (document.activeElement.id || "
                "document.activeElement.tagName)])")))
        self.hands.key("a", "control")
        self.hands.type(text)
        wait_until("%r typed into %s" % (text, selector),
                   lambda: page.eval("document.querySelector(%s).value" % json.dumps(selector)) == text, 10)

    def focus_edit(self, what, window_class, find):
        """Clicks the edit until its window is active and it has the keyboard (a window just shown
        may miss the first click)."""
        for _ in range(4):
            self.click(find(self.screen()))
            try:
                self.wait_screen("%s focused" % what, lambda s: (s.window(class_=window_class) or {}).get("active")
                                 and (find(s) or {}).get("focus"), 3)
                return
            except StepFailed:
                continue
        raise StepFailed("%s never took the keyboard" % what)

    def click_until(self, page, view, selector, what, done):
        """Clicks the page's element until the page says done (a click on a window that was not
        active yet may only activate it)."""
        for _ in range(3):
            self.hands.click(self.page_point(page, view, selector))
            try:
                wait_until(what, lambda: page.eval(done), 5)
                return
            except StepFailed:
                continue
        raise StepFailed("timed out: %s" % what)

    def type_in_window(self, what, window_class, find, text):
        """Types into an edit of a window just shown, again should the keys have gone elsewhere (the
        window may lose the keyboard to the one that opened it)."""
        for _ in range(3):
            self.focus_edit(what, window_class, find)
            self.hands.key("a", "control")
            self.hands.type(text)
            try:
                self.wait_screen("%r in %s" % (text, what), lambda s: (find(s) or {}).get("text") == text, 5)
                return
            except StepFailed:
                continue
        raise StepFailed("%r never reached %s" % (text, what))

    def open_settings(self):
        screen = self.screen()
        self.click(screen.widget(window=self.main_wnd(screen), name="sysBtn"))
        self.menu_pick(self.said()["settings"])
        return self.wait_screen("the settings window", lambda s: s.window(class_="CAppSettingWnd"), 15)

    def close_settings(self):
        screen = self.screen()
        self.click(screen.widget(window=screen.window(class_="CAppSettingWnd"), name="closeButton"))
        self.wait_screen("the settings closed", lambda s: s.window(class_="CAppSettingWnd") is None, 10)

    # --- the steps

    def password_page(self):
        """Settings -> Password: the enterprise's password page, in the client's language and look,
        changes the password through its server; the next sign-in would need the new one."""
        said = self.said()
        screen, window = self.open_settings()
        self.click(screen.widget(window=window, name="passwdBtn"))
        screen, view = self.wait_screen("the password page", lambda s: s.widget(
            class_="QWebEngineView", name="changePasswdPage", url_="/apps/changepwd"), 20)
        page = Page(self.cdp_port, "/apps/changepwd", 30)
        wait_until("the password page drawn", lambda: page.eval("document.readyState === 'complete'"), 30)
        if page.eval("document.title") != said["password"]:
            raise StepFailed("the password page is titled %r" % page.eval("document.title"))
        self.check_look(page, "the password page")
        if page.eval("document.getElementById('back').offsetHeight") != 0:
            raise StepFailed("the password page in the settings offers a way back to the sign-in")
        self.type_into(page, view, "#oldPwd", self.password)
        self.type_into(page, view, "#newPwd", NEW_PASSWORD)
        self.type_into(page, view, "#againPwd", NEW_PASSWORD)
        self.hands.click(self.page_point(page, view, "#save"))
        wait_until("the page saying the password changed", lambda: said["changed"] in (
            page.eval("document.getElementById('message').textContent") or ""), 20)
        gid = self.fixture()["demo"]["gid"]
        if not any(r.get("path") == "/apps/changepwd" and r.get("password_changed_for") == gid
                   for r in self.server_call("/control/requests").get("requests", [])):
            raise StepFailed("the server did not change the demo account's password")
        self.visit("settings-password")
        self.close_settings()

    def app_page_channel(self):
        """The Reports app in its workbench tab shows what the client's channel gives it: who is
        signed in, the client version, colleagues chosen in the client's chooser and a file the
        client downloads."""
        said = self.said()
        me = next(u for u in self.fixture()["users"] if u["gid"] == self.fixture()["demo"]["gid"])
        screen = self.screen()
        self.click(screen.widget(window=self.main_wnd(screen), name="workspaceBtn"))
        def app_tab(s):
            return next((w for w in s.widgets(class_="TabBar") if said["reports"] in w.get("tabs", [])), None)
        screen, _ = self.wait_screen("the workbench", lambda s: app_tab(s) or s.widget(class_="WebView",
                                                                                        name="sysWorkbench"), 15)
        bar = app_tab(screen)
        if bar is None:
            # Not opened yet today: from its tile on the workbench.
            workbench = Page(self.cdp_port, "/panel/workbench", 30)
            wait_until("the workbench's tiles", lambda: workbench.rect("#app-demo-reports"), 20)
            self.hands.click(self.page_point(workbench, screen.widget(class_="WebView", name="sysWorkbench"),
                                             "#app-demo-reports"))
            screen, bar = self.wait_screen("the app's tab", app_tab, 20)
        if bar["tabs"][bar["current"]] != said["reports"]:
            x, y, w, h = bar["rect"]
            index = bar["tabs"].index(said["reports"])
            self.hands.click((int((x + w * (index + 0.5) / len(bar["tabs"])) * screen.scale),
                              int((y + h / 2) * screen.scale)))
        screen, view = self.wait_screen("the app's page", lambda s: next(
            (w for w in s.widgets(class_="WebView") if "/apps/page" in w.get("url", "")), None), 15)
        page = Page(self.cdp_port, "/apps/page", 15)
        wait_until("the app's page bound to the client", lambda: page.eval(
            "document.readyState === 'complete' && ready === true"), 20)
        self.check_look(page, "the app page")
        wait_until("the page knowing who signed in", lambda: me["chsName"] in (
            page.eval("document.getElementById('whoName').textContent") or ""), 20)
        wait_until("the page knowing the client's version", lambda: page.eval(
            "document.getElementById('clientVersion').textContent") not in ("", "-"), 10)
        # A colleague chosen in the client's own chooser.
        colleague = [u for u in self.fixture()["users"] if re.search("[\u4e00-\u9fff]", u["chsName"])
                     and u["gid"] != me["gid"] and not u.get("entId")][5]
        self.hands.click(self.page_point(page, view, "#choose"))
        screen, picker = self.wait_screen("the colleague chooser", lambda s: s.window(class_="COrgSelectWnd"), 15)
        query = colleague["engName"].replace(" ", "").lower()
        search = lambda s: s.widget(window=s.window(class_="COrgSelectWnd"), class_="CMainSearchLineEdit")  # noqa: E731
        self.type_in_window("the chooser's search box", "COrgSelectWnd", search, query)
        # The chooser's hits are drawn rows without texts of their own: the first one is taken, again
        # should the search have redrawn them under the pointer (it follows the last key).
        for attempt in range(3):
            screen, hit = self.wait_screen("a colleague in the chooser's search", lambda s: next(
                (r for r in (s.widget(window=s.window(class_="COrgSelectWnd"), name="orgSearchListview") or {})
                 .get("rows", []) if r["shown"]), None), 15)
            if attempt == 0:
                self.visit("app-chooser", settle=False)
            x, y, w, h = hit["rect"]
            self.hands.click((int((x + w / 2) * screen.scale), int((y + h / 2) * screen.scale)))
            try:
                self.wait_screen("the colleague picked", lambda s: len(
                    (s.widget(name="selectedList") or {}).get("rows", [])) >= 1, 5)
                break
            except StepFailed:
                if attempt == 2:
                    raise
        self.click(self.screen().widget(window=self.screen().window(class_="COrgSelectWnd"), name="okBtn"))
        names = {u["chsName"] for u in self.fixture()["users"] if u["gid"] != me["gid"]}
        chosen = wait_until("the chosen colleague on the page", lambda: page.eval(
            "chosen && chosen.length ? chosen.map(function (u) { return u.chsName; }) : null"), 20)
        if len(chosen) != 1 or chosen[0] not in names:
            raise StepFailed("the page lists %s as chosen" % chosen)
        # The enterprise's handbook, downloaded by the client into its folder.
        self.hands.click(self.page_point(page, view, "#download"))
        wait_until("the page saying where the file went", lambda: (page.eval(
            "document.getElementById('downloadState').textContent") or "").startswith(said["saved"]), 30)
        saved = page.eval("savedPath")
        if not saved or not os.path.isfile(saved) or "Velmo Demo" not in open(saved, encoding="utf-8").read():
            raise StepFailed("the downloaded handbook is not at %r" % saved)
        self.visit("app-page")
        self.click(self.screen().widget(window=self.main_wnd(self.screen()), name="chatsBtn"))
        self.wait_screen("the chats again", lambda s: self.session_rows(s), 10)

    def announcement_banner(self):
        """A group whose announcement the demo account has not confirmed: the server answers the
        announcement, and the chat shows the banner asking for the confirmation."""
        title = self.open_row("g-demo-01")
        self.wait_chat(title)
        self.wait_screen("the unconfirmed announcement's banner", lambda s: s.widget(
            window=self.main_wnd(s), class_="CRemindBanner"), 20)
        if re.search(r"GetAnnouncement failed, sessId:g-demo-01", self.log_text()):
            raise StepFailed("the group's announcement was not answered")
        self.visit("announcement-banner")

    def notices_menu(self):
        """The notices app's session: its menu in the client's language."""
        said = self.said()
        sid = "vm-notices-%d" % self.fixture()["demo"]["gid"]
        self.wait_chat(self.open_row(sid))

        def menu(screen):
            bar = screen.widget(window=self.main_wnd(screen), name="appMenuWidget")
            if bar is None:
                return None
            x, y, w, h = bar["rect"]
            return [b["text"] for b in screen.widgets(window=self.main_wnd(screen), class_="QPushButton")
                    if x <= b["rect"][0] < x + w and y <= b["rect"][1] < y + h and b.get("text")]
        screen, shown = self.wait_screen("the notices menu", menu, 20)
        if shown != said["menu"]:
            raise StepFailed("the notices menu reads %s" % shown)
        self.visit("notices-menu")

    def poll_page(self):
        """The chat's poll button opens the enterprise's poll page in the client's language: the
        group's poll with a deadline in the coming days, a vote counted, a new poll started that
        reaches the chat."""
        said = self.said()
        title = self.open_row("g-demo-01")
        self.wait_chat(title)
        self.click(self.screen().widget(window=self.main_wnd(self.screen()), name="voteBtnTool"))
        screen, view = self.wait_screen("the poll window", lambda s: next(
            (w for w in s.widgets() if "/apps/vote" in w.get("url", "") and "appPreload" not in w.get("url", "")),
            None), 20)
        page = Page(self.cdp_port, "sessId=g-demo-01", 20)
        wait_until("the poll page drawn", lambda: page.eval("document.readyState === 'complete'"), 20)
        if page.eval("document.title") != said["poll"]:
            raise StepFailed("the poll page is titled %r" % page.eval("document.title"))
        self.check_look(page, "the poll page")
        poll = next(m["content"] for m in self.fixture()["messages"]["g-demo-01"] if m["kind"] == "vote")
        deadline = page.eval("document.querySelector('#poll-%d .deadline').textContent" % poll["voteId"]) or ""
        if not deadline.startswith(said["deadline"]) or not time.time() < poll["deadLine"] < time.time() + 7 * 86400:
            raise StepFailed("the group's poll shows %r (closing %s)" % (deadline, poll["deadLine"]))
        # A vote, counted.
        before = page.eval("polls[0].counts.reduce(function(a,b){return a+b;},0)")
        card = "#poll-%d" % poll["voteId"]
        self.click_until(page, view, card + " input[value='1']", "the second option chosen",
                         "document.querySelector(%s).checked" % json.dumps(card + " input[value='1']"))
        # Once: a second click would vote again while the first one's answer is on its way. The window
        # is active already (the option's click made it so).
        self.hands.click(self.page_point(page, view, card + " .vote"))
        wait_until("the vote counted", lambda: page.eval(
            "polls[0].mine === 1 && polls[0].counts.reduce(function(a,b){return a+b;},0) === %d" % (before + 1)), 20)
        self.visit("poll-page")
        # A new poll from the page's form, which the chat receives.
        self.type_into(page, view, "#question", POLL_QUESTION)
        for i, option in enumerate(("Tea", "Coffee")):
            self.type_into(page, view, "#options .row:nth-child(%d) input" % (i + 1), option)
        self.pages_wrote = self.pages_wrote | {"g-demo-01"}
        self.hands.click(self.page_point(page, view, "#create"))
        wait_until("the new poll on the server", lambda: any(
            m["content"].get("title") == POLL_QUESTION for m in self.server_call(
                "/control/enterprise/act", {"as": self.fixture()["demo"]["gid"], "op": "history",
                                            "sessionId": "g-demo-01"}).get("messages", [])
            if isinstance(m.get("content"), dict)), 20)
        # Closed by Escape, else by its close button.
        self.hands.key("escape")

        def closed(s):
            return s.window(class_="CWebViewContainter") is None
        try:
            self.wait_screen("the poll window closed by Escape", closed, 3)
        except StepFailed:
            screen = self.screen()
            window = screen.window(class_="CWebViewContainter")
            button = screen.widget(window=window, name="closeButton") if window else None
            if button is not None:
                self.click(button)
            self.wait_screen("the poll window closed", closed, 10)

    def share_to_wiki_menu(self):
        """The message menu's multi-select bar offers the enterprise's custom entry in the client's
        language, with its own picture (no fallback, no dot)."""
        said = self.said()
        title = self.open_row("g-demo-01")
        self.wait_chat(title)
        # The list may still move (a poll just arrived): the right click is repeated on a text
        # wholly inside it until its menu opens.
        for _ in range(3):
            screen = self.screen()
            window = self.main_wnd(screen)
            lx, ly, lw, lh = screen.widget(window=window, name="messageListWidget")["rect"]
            texts = [t for t in screen.widgets(window=window, class_="CRichEdit")
                     if ly <= t["rect"][1] and t["rect"][1] + t["rect"][3] <= ly + lh]
            if not texts:
                raise StepFailed("no text message in the group")
            self.hands.click(texts[-1].center(screen.scale), button="right")
            try:
                self.wait_screen("the message's menu", lambda s: s.window(class_="QMenu"), 4)
                break
            except StepFailed:
                continue
        self.menu_pick(said["multi"])
        screen, button = self.wait_screen("the custom entry in the multi-select bar", lambda s: next(
            (b for b in s.widgets(window=self.main_wnd(s), class_="QToolButton") if b.get("tip") == said["wiki"]),
            None), 15)
        self.visit("multi-select-bar")
        if not button.get("icon"):
            raise StepFailed("the %r button has no picture" % said["wiki"])
        # The picture the enterprise gave, as the client keeps it: a 32-pixel PNG.
        found = [os.path.join(folder, name) for folder, _, names in os.walk(os.path.join(self.profile, "home"))
                 for name in names if name == "menu-logo-wiki"]
        with open(found[0], "rb") if found else open(os.devnull, "rb") as f:
            head = f.read(24)
        if head[:4] != b"\x89PNG" or int.from_bytes(head[16:20], "big") < 16:
            raise StepFailed("the %r picture kept is %r" % (said["wiki"], head))
        cancel = next((b for b in self.screen().widgets(window=self.main_wnd(self.screen()), class_="QPushButton")
                       if b.get("text") in ("取消", "Cancel")), None)
        if cancel is not None:
            self.click(cancel)

