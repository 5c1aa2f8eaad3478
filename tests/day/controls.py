"""The ledger of controls: every control a user can reach in the client's windows, menus and pages,
where it is reached and what it does that a user can see. Plain data, walked by day_controls.py.

A place is a window, menu or page state: "window" is the top-level window's class (and "title" the
text key of its title where one class serves several windows), "open" the steps that reach it from
the main window showing the chats (day_controls.Walk.do says what each step does). Its rows name
each control the probe finds there:
  name   the control's object name; or
  text   the source text (dictionary key) of its caption, or of a menu entry; or
  tip    the source text of its tool tip; or
  cls    its class alone, for every control of a class (a list's tiles, a message's parts); or
  path   a pattern of its path of classes and names (a standard dialog's unnamed buttons)
  keys   (with kind "shortcut") the key sequence the program binds; press: the keys a user types
  effect what a user sees after activating it, any of:
           window   a top-level window of this class opens (title: its title's text key)
           menu     a menu opens holding these entries (text keys)
           shows / hides   a widget of the probe's tree matching these keys appears / goes
           request  a request to the server whose path matches
           toggles  its checked state flips (a second activation puts it back)
           checked  it is checked afterwards (a page's tab)
           current  the tab becomes the current one
           closes   the place's window closes
           state    the place's window is "maximized", "minimized" or "hidden"
           box      a box or tip shows this text key
           icon     the named control shows another picture
           told     the program launches the address, or shows a box or tip that says why not
           shakes_or_tip   the window shakes, or a tip says why it cannot
           any      a window or menu opens, a request goes out or an address is launched (an
                    enterprise's own entry, whose effect the enterprise decides)
  when   a control hidden or disabled by design: when it shows (a row not found is then passed)
  undo   the steps that put the place back after it ("again": the control once more)
  finding   a control found doing nothing a user can see, reported and left to be mended
            (undo_finding: the way back from the row's window fails so)
  waits  a known fault with its mend under way: its failure is printed, not counted
  last   walked after the others of the place; ends: the walk of the part stops after it
  before steps taken before the control is activated (words typed for a send)
A place says "frame": False where the window's frame buttons are walked at another place of it.
  skip   not activated by the walk, with the reason (still required to exist as a row)
"""

# The frame's own buttons, in every window that has them.
EVERY_WINDOW = [
    {"name": "closeButton", "frame": True, "effect": {"closes": True}, "last": True},
    # After the close: the window comes again by its way in, and a minimized one is left behind.
    {"name": "minimizeButton", "frame": True, "effect": {"state": "minimized"}, "last": True, "order": 1},
    {"name": "maximizeButton", "frame": True, "effect": {"state": "maximized"}},
]

# Buttons that end a mode of the main window (a chat's multi-select): the walk leaves the mode before
# it opens a place.
MODE_EXITS = ["quitMultiSelectBtn"]

# Windows that are Qt's own dialogs: their controls are the toolkit's, not the client's.
TOOLKIT_WINDOWS = {"QFileDialog", "CFileDialog", "QColorDialog", "QFontDialog"}

BACK_TO_CHATS = [("click", "CMainWnd", "chatsBtn")]

MAIN = {"id": "main", "window": "CMainWnd", "open": [], "rows": [
    {"name": "imageLabel", "effect": {"window": "CInfoDetailWnd"}},
    {"name": "statusBtn", "effect": {"menu": ["Online", "Leave", "Offline"]}},
    {"name": "chatsBtn", "effect": {"checked": True, "shows": {"class": "CRecentSessListView"}}},
    {"name": "docBtn", "effect": {"checked": True, "shows": {"name": "sysDocAssistant"}}, "undo": BACK_TO_CHATS},
    {"name": "contactBtn", "effect": {"checked": True, "shows": {"name": "orgTabBtn"}}, "undo": BACK_TO_CHATS},
    {"name": "workspaceBtn", "effect": {"checked": True, "shows": {"name": "sysWorkbench"}}, "undo": BACK_TO_CHATS},
    {"name": "todoBtn", "effect": {"checked": True}, "undo": BACK_TO_CHATS},
    {"name": "sysBtn", "effect": {"menu": ["Settings", "About Velmo", "Sign out"]}},
    # The magnifier puts the keys in the search box, as a click on the box does.
    {"name": "searchBtn", "effect": {"shows": {"class": "CMainSearchLineEdit", "focus": True}}},
    # The tile under the empty search box that has just taken the keys.
    {"name": "global_search_enter", "when": "the search box has just taken the keys, empty",
     "effect": {"window": "CWebView", "title": "advanced search"}},
    {"name": "clearBtn", "when": "the search box holds text", "effect": {"shows": {"class": "CMainSearchLineEdit",
                                                                                   "text": ""}}},
    {"name": "advSearchBtn", "effect": {"window": "COrgSelectWnd"}},
    # The pen starts the signature's edit.
    {"name": "signImg", "effect": {"shows": {"name": "signLineEdit", "focus": True}}},
    # The desktop-wide keys (settings' defaults): the main window back from the task bar, a screenshot.
    {"kind": "shortcut", "keys": "Alt+1", "press": ("1", "alt"), "before": [("click", "CMainWnd", "minimizeButton"),
                                                                            ("minimized", "CMainWnd")],
     "effect": {"state": "shown"}},
    {"kind": "shortcut", "keys": "Alt+2", "press": ("2", "alt"), "effect": {"window": "screenshot::CaptureOverlay"}},
    # The main window's close hides it to the tray; the walk brings it back from there.
    {"name": "closeButton", "effect": {"state": "hidden"}, "last": True},
]}

MAIN_MENU = {"id": "main-menu", "window": "QMenu", "menu": True, "open": [("click", "CMainWnd", "sysBtn")], "rows": [
    {"text": "SMS Records", "when": "the enterprise allows SMS", "effect": {"window": "CWebView", "title": "SMS records"}},
    {"text": "Settings", "effect": {"window": "CAppSettingWnd"}},
    {"text": "About Velmo", "effect": {"window": "CAboutWnd"}},
    # The walk's program has no feedback address: the tip says so.
    {"text": "feedback", "effect": {"told": True, "tip": "There is no address to open."}},
    {"text": "Switch Account", "effect": {"restarts": True}, "last": True, "ends": True},
    {"text": "Sign out", "skip": "ends the session as Switch Account does, to the login page without the account"},
]}

STATE_MENU = {"id": "state-menu", "window": "QMenu", "menu": True, "open": [("click", "CMainWnd", "statusBtn")],
              "rows": [
    {"text": "Leave", "effect": {"icon": "statusBtn"}},
    {"text": "Offline", "effect": {"icon": "statusBtn"}},
    {"text": "Online", "effect": {"icon": "statusBtn"}},
]}

SELF_CARD = {"id": "self-card", "window": "CInfoDetailWnd", "open": [("click", "CMainWnd", "imageLabel")], "rows": [
    {"name": "editBtn", "effect": {"window": "CAppSettingWnd"}},
    {"name": "sendBtn", "effect": {"shows": {"class": "CSessTitleLineEdit"}}},
]}

CONTACTS = {"id": "contacts", "window": "CMainWnd", "frame": False, "open": [("click", "CMainWnd", "contactBtn")], "rows": [
    {"name": "groundTabBtn", "effect": {"checked": True}},
    {"name": "frequentTabBtn", "effect": {"checked": True}},
    {"name": "orgTabBtn", "effect": {"checked": True, "shows": {"class": "COrgTreeView"}}},
]}

ORG_SELECT = {"id": "org-select", "window": "COrgSelectWnd", "open": [("click", "CMainWnd", "advSearchBtn")], "rows": [
    {"name": "interConnectionBtn", "effect": {"checked": True}},
    {"name": "contactsBtn", "effect": {"checked": True}},
    {"name": "searchBtn", "effect": {"shows": {"class": "CMainSearchLineEdit", "focus": True}}},
    {"name": "clearBtn", "when": "the search box holds text", "effect": {"shows": {"class": "CMainSearchLineEdit",
                                                                                   "text": ""}}},
    {"name": "okBtn", "when": "a member is picked", "effect": {"closes": True}},
    {"name": "cancelBtn", "effect": {"closes": True}, "last": True},
]}

SETTINGS = {"id": "settings", "window": "CAppSettingWnd", "open": [("click", "CMainWnd", "sysBtn"),
                                                                    ("menu", "Settings")], "rows": [
    {"name": "informationBtn", "effect": {"shows": {"name": "genderComboBox"}}},
    {"name": "genderComboBox", "effect": {"window": "QComboBoxPrivateContainer"}},
    {"name": "avatarLabel", "when": "the personal page", "effect": {"window": "AvatarSelectWnd"}},
    {"name": "generalBtn", "effect": {"shows": {"name": "langCombox"}}},
    {"name": "autoStartup", "when": "the general page", "effect": {"toggles": True}},
    {"name": "autoDownloadSpinBox", "when": "the general page", "press": ("up",),
     "effect": {"shows": {"class": "QSpinBox", "name": "autoDownloadSpinBox"}}},
    {"name": "awayTimeSpinBox", "when": "the general page", "press": ("up",),
     "effect": {"shows": {"class": "QSpinBox", "name": "awayTimeSpinBox"}}},
    {"name": "checkbox_isPopupWindow", "when": "the general page", "effect": {"toggles": True}},
    {"name": "checkbox_playTone", "when": "the general page", "effect": {"toggles": True}},
    {"name": "checkbox_isPopupCard", "when": "the general page", "effect": {"toggles": True}},
    {"name": "allowReceiveShakeWnd", "when": "the general page", "effect": {"toggles": True}},
    {"name": "openFilePathBtn", "when": "the general page", "effect": {"told": True}},
    # It first asks whether the history moves with the folder.
    {"name": "changeFilePathBtn", "when": "the general page", "effect": {"window": "CCustomMessageBox"}},
    {"name": "langCombox", "when": "the general page", "effect": {"window": "QComboBoxPrivateContainer"}},
    {"name": "passwdBtn", "effect": {"checked": True}},
    {"name": "shortCutWndBtn", "effect": {"shows": {"name": "sendBtnBox"}}},
    {"name": "sendBtnBox", "when": "the shortcut page", "effect": {"window": "QComboBoxPrivateContainer"}},
    {"name": "restoreBtn", "when": "the shortcut page", "effect": {"shows": {"name": "sendBtnBox"}}},
    {"name": "serverSettingBtn", "effect": {"checked": True}},
]}

SMS_RECORDS = {"id": "sms-records", "window": "CWebView", "title": "SMS records",
               "open": [("click", "CMainWnd", "sysBtn"), ("menu", "SMS Records")], "rows": [
    {"name": "closeButton", "effect": {"closes": True}, "last": True},
    {"kind": "shortcut", "keys": "Esc", "press": ("escape",), "effect": {"closes": True}, "last": True},
]}

AVATAR = {"id": "avatar", "window": "AvatarSelectWnd",
          "open": [("click", "CMainWnd", "sysBtn"), ("menu", "Settings"), ("click", "CAppSettingWnd", "avatarLabel")],
          "rows": [
    {"name": "pushButton_upload", "effect": {"window": "*"}},
    {"name": "pushButton_default", "when": "a picture other than the default one", "effect": {"any": True}},
    {"name": "pushButton_ok", "when": "a picture is chosen", "effect": {"closes": True}, "last": True},
    {"name": "pushButton_cancel", "effect": {"closes": True}, "last": True},
]}

ABOUT = {"id": "about", "window": "CAboutWnd", "open": [("click", "CMainWnd", "sysBtn"), ("menu", "About Velmo")],
         "rows": [
    {"name": "updateBtn", "effect": {"told": True}},
]}

# The chat of a group the user belongs to, in the main window.
GROUP_CHAT = {"id": "group-chat", "window": "CMainWnd", "frame": False, "open": [("session", "g-demo-10")], "rows": [
    {"name": "titleLabel", "skip": "a group's title: words, edited in place by those who may rename the group"},
    {"name": "inviteBtn", "effect": {"box": "You do not have permission to add members."}},
    {"name": "groupFilesBtn", "effect": {"window": "CWebViewContainter", "title": "Group files"}},
    {"name": "historyMsgBtn", "effect": {"window": "CWebView"}},
    {"name": "settingBtn", "effect": {"window": "CSessionSettingWnd"}},
    {"name": "faceBtn", "effect": {"window": "CFaceWnd"}},
    {"name": "picBtn", "effect": {"window": "QFileDialog"}},
    {"name": "cutBtn", "effect": {"window": "screenshot::CaptureOverlay"}},
    {"name": "fileBtnTool", "effect": {"menu": ["send file", "send folder"]}},
    {"name": "receiptBtn", "effect": {"tip_of": ("receiptBtn", "Exit Read receipt mode")}, "undo": "again"},
    {"name": "voteBtnTool", "effect": {"window": "CWebViewContainter", "title": "Group poll"}},
    {"name": "appToolBtn", "when": "the enterprise has apps for chats", "effect": {"menu": []}},
    {"name": "sendBtn", "before": [("type", "Sent from the ledger's send button")],
     "effect": {"request": "/zrmsg/client.message.send"}},
    # The input's keys as the settings have them at first: Enter sends, Ctrl+Enter starts a new line.
    {"kind": "shortcut", "keys": "Enter", "press": ("enter",), "before": [("type", "Sent with Enter")],
     "effect": {"request": "/zrmsg/client.message.send"}},
    {"kind": "shortcut", "keys": "Ctrl+Enter", "press": ("enter", "control"), "before": [("type", "Two lines")],
     "effect": {"shows": {"class": "CInputTextEdit", "text_": "^Two lines\n"}}, "undo": [("clear",)]},
    {"name": "atButton", "when": "unread messages above the view", "effect": {"hides": {"name": "atButton"}}},
    {"name": "CAtTip", "when": "unread messages above the view", "effect": {"hides": {"name": "atButton"}}},
    # A message's parts: its avatar opens the sender's card, its text takes a right-click.
    {"name": "imgLabel", "effect": {"window": "CInfoDetailWnd"}},
    {"name": "richedit", "button": "right", "effect": {"menu": ["Copy", "Forward", "Reply"]}},
    {"cls": "CMsgTextItem", "skip": "a message's row: its parts (avatar, text, card) are the controls"},
    {"name": "ignoreBtn", "when": "a file message not yet downloaded", "effect": {"hides": {"name": "ignoreBtn"}}},
    {"name": "fileWidget", "when": "a file message", "effect": {"told": True}},
    {"name": "pictureLabel", "when": "a picture message", "effect": {"window": "QWidget", "title": "Picture"}},
]}

TEXT_MENU = {"id": "text-message-menu", "window": "QMenu", "menu": True,
             "open": [("session", "g-demo-10"), ("widget", "CMainWnd", "CRichEdit", "right")], "rows": [
    {"text": "Copy", "effect": {"hides": {"class": "QMenu"}}},
    {"text": "Forward", "effect": {"window": "COrgSelectWnd"}},
    {"text": "Reply", "effect": {"shows": {"class": "CInputTextEdit", "text_": "\ufffc"}}, "undo": [("clear",)]},
    {"text": "Multi-select", "effect": {"shows": {"name": "quitMultiSelectBtn"}},
     "undo": [("click", "CMainWnd", "quitMultiSelectBtn")]},
    {"text": "Add-todo", "effect": {"window": "CWebViewContainter"}},
    {"text": "Delete", "effect": {"window": "CCustomMessageBox"}},
    {"text": "Recall", "when": "the user's own message, within the time it may be recalled",
     "effect": {"request": "/zrmsg/client.message.revoke"}, "last": True},
]}

RECENT_MENU = {"id": "session-menu", "window": "QMenu", "menu": True,
               "open": [("call", "right_click_session", "g-demo-03")], "rows": [
    {"text": "Send message", "effect": {"shows": {"class": "CSessTitleLineEdit"}}},
    {"text": "Send SMS", "when": "the enterprise allows SMS", "effect": {"window": "CSMSWnd"}},
    {"text": "Sticky on Top", "effect": {"request": "/zrinfo/set.common.cfg"}},
    {"text": "Add to Common Group", "effect": {"request": "/zrinfo/favosession.add"}},
    {"text": "Remove from Top", "when": "the session is on top", "effect": {"request": "/zrinfo/set.common.cfg"}},
    {"text": "Remove from Common Group", "when": "a common group", "effect": {"request": "/zrinfo/favosession"}},
    {"text": "Cancel &quot;Mute Notificaitons&quot;", "when": "the session is muted", "effect": {"request": "/zrpush/pushmode/set"}},
    {"text": "Enable &quot;Mute Notificaitons&quot;", "when": "the session is not muted", "effect": {"request": "/zrpush/pushmode/set"}},
    {"text": "Remove from list", "effect": {"hides": {"class": "QMenu"}}, "last": True},
]}

GROUP_FILES = {"id": "group-files", "window": "CWebViewContainter", "title": "Group files",
               "open": [("session", "g-demo-10"), ("click", "CMainWnd", "groupFilesBtn")], "rows": []}
GROUP_POLL = {"id": "group-poll", "window": "CWebViewContainter", "title": "Group poll",
              "open": [("session", "g-demo-10"), ("click", "CMainWnd", "voteBtnTool")], "rows": []}
SCREENSHOT = {"id": "screenshot", "window": "screenshot::CaptureOverlay",
              "open": [("session", "g-demo-10"), ("click", "CMainWnd", "cutBtn")], "rows": [
    {"kind": "shortcut", "keys": "Esc", "press": ("escape",), "effect": {"closes": True}},
]}

MULTI_SELECT = {"id": "multi-select", "window": "CMainWnd", "frame": False,
                "open": [("session", "g-demo-10"), ("widget", "CMainWnd", "CRichEdit", "right"), ("menu", "Multi-select")],
                "rows": [
    {"name": "checkBox", "cls": "QCheckBox", "effect": {"toggles": True}},
    {"name": "Forward one by one", "effect": {"window": "*"}},
    {"name": "Combine and forward", "effect": {"window": "*"}},
    {"name": "Delete", "effect": {"window": "*"}},
    # The enterprise's own entries beside them (the demo's "Share to wiki").
    {"path": "QStackedWidget#menuBtnStackWidget/QWidget#/QToolButton#$", "effect": {"any": True}},
    {"name": "quitMultiSelectBtn", "effect": {"hides": {"name": "quitMultiSelectBtn"}}, "last": True},
    {"name": "prePageBtn", "when": "more tools than the bar holds", "effect": {"shows": {"name": "nextPageBtn"}}},
    {"name": "nextPageBtn", "when": "more tools than the bar holds", "effect": {"shows": {"name": "prePageBtn"}}},
]}

PICTURE_VIEWER = {"id": "picture-viewer", "window": "QWidget", "title": "Picture",
                  "open": [("session", "g-demo-02"), ("widget", "CMainWnd", "CMsgImgLabel")], "rows": [
    {"name": "nextButton", "when": "a picture after the shown one",
     "effect": {"changes": ({"name": "picture"}, "pixmap")}},
    {"name": "previousButton", "when": "a picture before the shown one",
     "effect": {"changes": ({"name": "picture"}, "pixmap")}},
    {"name": "closeButton", "effect": {"closes": True}, "last": True},
    {"kind": "shortcut", "keys": "Esc", "press": ("escape",), "effect": {"closes": True}, "last": True},
]}

SESSION_SETTINGS = {"id": "session-settings", "window": "CSessionSettingWnd",
                    "open": [("session", "g-demo-10"), ("click", "CMainWnd", "settingBtn")], "rows": [
    {"name": "noDisturbBtn", "effect": {"toggles": True}},
    {"name": "favBtn", "effect": {"toggles": True}},
    {"name": "okBtn", "effect": {"closes": True}, "last": True},
    {"name": "cancelBtn", "effect": {"closes": True}, "last": True},
]}

FACES = {"id": "faces", "window": "CFaceWnd", "open": [("session", "g-demo-10"), ("click", "CMainWnd", "faceBtn")],
         "rows": [
    {"name": "sysfaceItem", "effect": {"closes": True}, "last": True},
    {"path": "QTabBar#qt_tabwidget_tabbar$", "effect": {"current": True}},
]}

FILE_MENU = {"id": "file-menu", "window": "QMenu", "menu": True,
             "open": [("session", "g-demo-10"), ("click", "CMainWnd", "fileBtnTool")], "rows": [
    {"text": "send file", "effect": {"window": "QFileDialog"}},
    {"text": "send folder", "effect": {"window": "QFileDialog"}},
]}

MESSAGE_BOX = {"id": "message-box", "window": "CCustomMessageBox",
               "open": [("session", "g-demo-10"), ("click", "CMainWnd", "inviteBtn")], "rows": [
    {"path": "QDialogButtonBox#/QPushButton#$", "effect": {"closes": True}, "last": True},
]}

SMS_SEND = {"id": "sms-send", "window": "CSMSWnd", "open": [("call", "right_click_session", "g-demo-10"),
                                                           ("menu", "Send SMS")], "rows": [
    {"name": "addRecipientBtn", "effect": {"window": "COrgSelectWnd"}},
    {"name": "sendSMSBtn", "when": "a recipient and a text are given", "effect": {"request": "sms"}},
    {"name": "closeSMSBtn", "effect": {"closes": True}, "last": True},
]}

TRAY_MENU = {"id": "tray-menu", "window": "QMenu", "menu": True, "open": [("tray", "right")], "rows": [
    {"text": "&Open", "effect": {"shows": {"class": "CRecentSessListView"}}},
    {"text": "&Unread messages", "when": "the icon flashes where the popup cannot be reached",
     "effect": {"window": "CMiniSessWnd"}},
    {"text": "&Exit", "skip": "ends the program: the day test's quit step walks it"},
]}

# The unread popup: the pointer resting on the tray icon while it flashes opens it. The walk cannot yet
# make the icon flash on cue (a message must arrive while the window is away), so the popup is known
# here and opened by the whole-day test's tray step; a walk that meets it by chance does not fail.
UNREAD_POPUP = {"id": "unread-popup", "window": "CMiniSessWnd",
                "open": [("click", "CMainWnd", "closeButton"), ("call", "hover_tray")], "rows": [
    {"name": "stopFlashBtn", "effect": {"closes": True}, "last": True},
]}

# The login window before the sign-in: its frame, then its page (the client's own, read through the
# web engine's debugging port: rows by CSS selector; effects: "page" an element shown, "value" a
# page expression that changes, "window" a window of the program opens).
LOGIN_WINDOW = {"id": "login-window", "window": "WebLoginWnd", "before_sign_in": True, "open": [], "rows": [
    {"name": "closeButton", "skip": "ends the program before any sign-in"},
    {"name": "settingButton", "effect": {"page_shows": "#serverPanel"}, "last": True, "ends": True},
]}

LOGIN_PAGES = [{"id": "login-page", "page": "login", "view": "LoginWebView", "rows": [
    {"selector": "#autoLogin", "effect": {"value": "vm.user.autoLogin"}, "undo": ["again"]},
    {"selector": "#rememberPassword", "effect": {"value": "vm.user.rememberPassword"}, "undo": ["again"]},
    # Before any server is known the program cannot ask whether the feature is on: it says so in a box.
    {"selector": "#forgotPwd", "effect": {"window": "CCustomMessageBox",
                                          "box": "No server is set yet. Please set the server address first."}},
    {"selector": "#screenForgot a, #screenForgot button", "when": "the forgotten-password screen",
     "effect": {"page": "#screenAccount"}},
    {"selector": "#otherLogin", "effect": {"page": "#typeMenu"}, "undo": ["#otherLogin"]},
    {"selector": "#typeMenu *", "when": "the menu of other ways to sign in", "effect": {"page": "#app"}},
    {"selector": "#menuMobile", "before": ["#otherLogin"], "effect": {"page": "#screenMobile"},
     "undo": ["#otherLogin", "#menuAccount"]},
    {"selector": "#menuQr", "before": ["#otherLogin"], "effect": {"page": "#screenQr"},
     "undo": ["#otherLogin", "#menuAccount"]},
    {"selector": "#screenMobile a, #screenMobile button, #screenMobile input, #screenQr a, #screenQr button, "
                 "#screenQr input", "when": "another way of signing in is chosen", "effect": {"page": "#app"}},
    {"selector": "#loginBtn", "skip": "the sign-in that follows the walk presses it: the server panel, then the "
                                      "main window"},
    {"selector": ".acclist *", "when": "accounts signed in before", "effect": {"page": "#account"}},
]}]

# The other kinds of chat: one-to-one, the notices app, the file assistant.
SINGLE_CHAT = {"id": "single-chat", "window": "CMainWnd", "frame": False, "open": [("call", "open_kind", "single")],
               "rows": [
    {"name": "titleLabel", "cls": "CSessTitleLineEdit", "effect": {"window": "CInfoDetailWnd"}},
    # The demo enterprise has no remote-assistance server: the tip says so.
    {"name": "startVncBtn", "effect": {"told": True, "tip": "Remote desktop is not available: your enterprise has no "
                                                            "remote-assistance server"}},
    # A poke shakes both windows, or a tip says why it cannot (the peer away from a desktop).
    {"name": "shakeBtn", "effect": {"shakes_or_tip": True}},
]}

NOTICES_CHAT = {"id": "notices-chat", "window": "CMainWnd", "frame": False, "open": [("call", "open_kind", "app")],
                "rows": [
    # The app's own menu, as the enterprise set it: an entry opens its page, its menu, or reports.
    {"path": "QWidget#appMenuWidget/QPushButton#$", "effect": {"any": True}},
    {"name": "viewWidget", "cls": "QWidget", "effect": {"told": True}},
    {"name": "appToolBtn2", "effect": {"shows": {"class": "CInputTextEdit"}},
     "undo": [("click", "CMainWnd", "appToolBtn")]},
]}

# A colleague's card, from the title of a one-to-one chat: the favourite and online-notice marks ask
# the server and flip back on a second click.
OTHER_CARD = {"id": "other-card", "window": "CInfoDetailWnd",
              "open": [("call", "open_kind", "single"), ("click", "CMainWnd", "titleLabel")], "rows": [
    {"name": "favBtn", "effect": {"any": True}, "undo": "again"},
    {"name": "onlineBtn", "effect": {"any": True}, "undo": "again"},
]}

FILE_ASSISTANT = {"id": "file-assistant", "window": "CMainWnd", "frame": False,
                  "open": [("call", "open_kind", "file_assistant")], "rows": []}

# Places known to the ledger but not walked by a part (the reason stands at each).
NOT_WALKED = [UNREAD_POPUP]

PARTS = {
    "main": [MAIN, STATE_MENU, SELF_CARD, CONTACTS, ORG_SELECT, SETTINGS, AVATAR, ABOUT, SMS_RECORDS, RECENT_MENU, SMS_SEND],
    "chats": [SINGLE_CHAT, OTHER_CARD, NOTICES_CHAT, FILE_ASSISTANT],
    # The login window's own page, the tray, and the main menu ending with a switch of account back
    # to the login window.
    "login": [LOGIN_WINDOW, TRAY_MENU, MAIN_MENU],
    "chat": [GROUP_CHAT, TEXT_MENU, SESSION_SETTINGS, FACES, FILE_MENU, MESSAGE_BOX, GROUP_FILES, GROUP_POLL,
             SCREENSHOT, MULTI_SELECT, PICTURE_VIEWER],
}
