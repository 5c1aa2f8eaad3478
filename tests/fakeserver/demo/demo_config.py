"""What the demo enterprise configures for itself, over the hand-written fixture's configuration:
its apps, menus and panels in the three languages of the client (entries with "by_lang", served in
the language the user signed in with), pages on its own server ("$SERVER$": the poll page, the
apps, the notices), real icons for its custom menus, the file its app page offers, and the groups'
announcements. Standard library only; draws no random numbers, so the generated rest stays as it is."""
import copy
import json

LANGS = ("zh-hans", "zh-hant", "en")

# App id -> (name, intro), each (Simplified, Traditional, English).
APP_TEXTS = {
    "app-expenses": (("报销", "報銷", "Expenses"), ("提交和查看报销单", "提交和查看報銷單", "Claim your expenses")),
    "vm-notices": (("公司通知", "公司通知", "Notices"), ("公司的通知和公告", "公司的通知和公告", "Company notices")),
    "app-retired": (("旧系统", "舊系統", "Retired"), ("", "", "")),
    "demo-reports": (("报表", "報表", "Reports"), ("团队的报表", "團隊的報表", "The team's reports")),
}

# The notices app's menu: (key or url, type, names), the sub-menu under "More".
NOTICE_MENU = {"button": [
    {"type": "click", "key": "latest", "name": ("最新通知", "最新通知", "Latest")},
    {"type": "menu", "name": ("更多", "更多", "More"), "sub_button": [
        {"type": "view", "url": "$SERVER$/apps/page?app=vm-notices", "name": ("往期通知", "往期通知", "Archive")},
        {"type": "home", "name": ("首页", "首頁", "Home")}]}]}

# The short name the login page titles a remembered account with, in the language signed in with.
# The client takes every space out of it, so none of them holds one.
SHORT_NAME = {"zh-hans": "维墨演示", "zh-hant": "維墨演示", "en": "Velmo-Demo"}

# Custom menus of chat messages, the chat's tool bar and the user card: menu id -> names.
MENU_NAMES = {
    "m-1": ("翻译", "翻譯", "Translate"),
    # A space where a caption may wrap: the multi-select bar's buttons are narrow.
    "m-2": ("分享到 Wiki", "分享到 Wiki", "Share to wiki"),
    "t-1": ("投票", "投票", "Poll"),
    "u-1": ("打电话", "打電話", "Call"),
    "u-2": ("发邮件", "發郵件", "Mail"),
}
MENU_LOGOS = {"m-1": "menu-logo-translate", "m-2": "menu-logo-wiki"}
MENU_URLS = {"m-1": "$SERVER$/apps/menu/chat", "m-2": "$SERVER$/apps/menu/chat", "t-1": "$SERVER$/apps/vote",
             "u-1": "$SERVER$/apps/menu/userinfo", "u-2": "$SERVER$/apps/menu/userinfo"}

PANEL_PAGES = {
    # The workbench's titles are the ones the client knows it by.
    "workbench": {"title": {"zh-hans": "工作台主页", "zh-hant": "工作臺主頁", "en": "Workspace"},
                  "text": {"zh-hans": "Velmo Demo 的应用", "zh-hant": "Velmo Demo 的應用", "en": "The apps of Velmo Demo"}},
    "doc": {"title": {"zh-hans": "文档", "zh-hant": "文件", "en": "Documents"},
            "text": {"zh-hans": "Velmo Demo 的共享文档", "zh-hant": "Velmo Demo 的共享文件",
                     "en": "The shared documents of Velmo Demo"}},
    "todo": {"title": {"zh-hans": "待办", "zh-hant": "待辦", "en": "To-dos"},
             "text": {"zh-hans": "你在 Velmo Demo 的待办", "zh-hant": "你在 Velmo Demo 的待辦",
                      "en": "Your to-dos at Velmo Demo"}},
}

# The file the app page offers to download (from the net disk: server type 2). A long id without
# "-": the client unpacks the net disk's gzip download only for such ids.
PAGE_FILE = {"fileId": "demohandbook0000000000001", "name": "velmo-demo-handbook.txt", "svrType": 2}
HANDBOOK = ("Velmo Demo 新人手册\n\n欢迎加入！第一天：登录、找到你的部门、向同事问好。\n\n"
            "Velmo Demo 新人手冊\n\n歡迎加入！第一天：登入、找到你的部門、向同事問好。\n\n"
            "The Velmo Demo handbook\n\nWelcome! Your first day: sign in, find your department, say hello.\n")

# The notices app's three unread notices, oldest first: each its own, so their order shows.
NOTICES = [("Q3 report is out · 第三季度报告已发布", "Figures and plans for the quarter · 本季度的数据和计划"),
           ("Office move on Friday · 周五搬迁办公室", "Pack your desk by Thursday · 请在周四前整理好工位"),
           ("New expense policy · 新报销制度", "Claims now within 30 days · 报销须在 30 天内提交")]

# Announcements: group -> (who of the members writes it, title, content, the members who confirmed).
ANNOUNCEMENTS = {
    # Unconfirmed by the demo account: its chat shows the banner that asks for a confirmation.
    "g-demo-01": (1, "3.2 版发布安排 · Release 3.2",
                  "周五 18:00 发布 3.2 版，请在周四下班前合入代码并更新发布说明。\n"
                  "Release 3.2 ships on Friday at 18:00: please merge by Thursday evening and update the release notes.",
                  "others"),
    # Confirmed by everyone: the announcement is there, no banner.
    "g-demo-03": (1, "评审规则 · Review rules",
                  "设计稿请在评审前一天发到群里。\nPost the designs here the day before the review.", "all"),
}


def localized(entry, make):
    """The entry with its value in each language: make(lang) gives the value's object."""
    entry = dict(entry)
    entry["by_lang"] = {lang: json.dumps(make(lang), ensure_ascii=False) for lang in LANGS}
    entry["value"] = entry["by_lang"]["en"]
    return entry


def _app_list(apps, lang):
    out = []
    for app in apps:
        app = dict(app)
        texts = APP_TEXTS.get(app.get("appId"))
        if texts:
            app["appName"], app["intro"] = texts[0][LANGS.index(lang)], texts[1][LANGS.index(lang)]
        out.append(app)
    return out


def _menu(node, lang):
    if isinstance(node, list):
        return [_menu(n, lang) for n in node]
    if isinstance(node, dict):
        return {k: (v[LANGS.index(lang)] if k == "name" else _menu(v, lang)) for k, v in node.items()}
    return node


def _custom_menus(value, lang):
    menus = json.loads(value)
    for menu in menus:
        mid = menu.get("menu_id")
        if mid in MENU_NAMES:
            menu["menu_name"] = MENU_NAMES[mid][LANGS.index(lang)]
        menu["logo"] = MENU_LOGOS.get(mid, menu.get("logo", ""))
        menu["menu_url"] = MENU_URLS.get(mid, menu.get("menu_url", ""))
    return menus


def _doc_buttons(value):
    buttons = json.loads(value)
    buttons["previewUrl"] = "$SERVER$/panel/doc"
    for button in buttons.get("btns", []):
        button["url"] = "$SERVER$/panel/doc"
    return json.dumps(buttons, ensure_ascii=False)


def apply(fixture, buin, b64, icon):
    """Sets the demo's configuration on the fixture (its kept keys already copied)."""
    cfg = fixture.setdefault("common_cfg", {})
    listed = "entAppList:%d" % buin
    if listed in cfg:
        apps = json.loads(cfg[listed]["value"])
        cfg[listed] = localized(cfg[listed], lambda lang: _app_list(apps, lang))
    cfg["appMenu:vm-notices"] = localized(cfg.get("appMenu:vm-notices", {"version": 1}),
                                          lambda lang: _menu(NOTICE_MENU, lang))
    single = fixture.setdefault("ent_common_cfg_single", {})
    for key in ("customMenu:msg", "chatMsgMenuCfg", "chatToolbarCfg", "userInfoMenuCfg"):
        if key in single:
            value = single[key]["value"]
            single[key] = localized(single[key], lambda lang, value=value: _custom_menus(value, lang))
    for key in ("onlineDocBtn", "onlineDocBtnCfg"):
        if key in single:
            single[key] = dict(single[key], value=_doc_buttons(single[key]["value"]))
    apps = fixture.setdefault("apps", {})
    urls = apps.setdefault("urls", {})
    urls["app-expenses"] = "$SERVER$/apps/page?app=app-expenses"
    urls["demo-reports"] = "$SERVER$/apps/page?app=demo-reports"
    for notice in apps.get("notices", []):
        if "pop_wind" in notice:
            notice["pop_wind"]["url"] = "$SERVER$/apps/page?app=%s&token=$TOKEN$" % notice["appId"]
    # The poll page of the demo's own server; a new version, so a kept profile reads it again.
    apps["chat_ext"] = {"version": 61, "chatexts": {"ChatExtVote": {"entrance": "$SERVER$/apps/vote"}}}
    apps["custom_menu_logos"] = {"menu-logo-translate": b64(icon("translate")), "menu-logo-wiki": b64(icon("wiki"))}
    apps["page_file"] = dict(PAGE_FILE)
    fixture["panel_pages"] = copy.deepcopy(PANEL_PAGES)


def notices(messages):
    """The notices session's link cards, each with its own title and digest."""
    for message, (title, digest) in zip(messages, NOTICES):
        message["content"]["exlink"][0].update(title=title, digest=digest)


def announce(fixture, sessions, time_ms):
    """The groups' announcements: the text in the common configuration, as the client writes it,
    and who confirmed it on the session."""
    cfg = fixture.setdefault("common_cfg", {})
    by_id = {s["sessionId"]: s for s in sessions}
    for sid, (writer, title, content, confirmed) in ANNOUNCEMENTS.items():
        session = by_id.get(sid)
        if session is None:
            continue
        members = session["members"]
        author = members[writer]
        text = json.dumps({"gid": author, "time": time_ms, "title": title, "content": content, "isNeedCheck": True},
                          ensure_ascii=False, indent=4)
        cfg["announcement:%s" % sid] = {"version": 1, "value": text, "sessionId": sid, "gid": author}
        cfg["announcementModifiers:%s" % sid] = {"version": 1, "sessionId": sid, "gid": author,
                                                 "value": json.dumps({"gids": sorted({author, session["initiator"]})})}
        session["announcement"] = {"confirmed": members[1:] if confirmed == "others" else list(members)}
