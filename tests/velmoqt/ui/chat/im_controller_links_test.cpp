// The chat controller's ways out of a chat (offscreen, no models): online-document cards and
// links, an app session's links and mail, the group files' server check, and the receipt mode.

#include "ui/chat/controller/im_controller.h"

#include "ui/chat/im_wnd.h"

#include "../web/desktop_handler.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Each way out of a chat is replaced by a hook that only records: LinkController keeps app opens,
// mail opens, group-file requests and folder questions in public members, and DesktopHandler
// collects what would go to the desktop. The tests call the controller's slots directly and read
// those records afterwards. URL building and the receipt mode are static functions and are checked
// as tables. The last fixture adds a shown window, needed where a tip or a button's visibility is
// the result.
struct Opened {
    QString appId;
    QString url;
    // Stays -1 for an open through openEntApp, which passes no open way; openAppContent stores the
    // one it was given.
    int openWay = -1;
};

// The hooks capture this and read the members at call time, so a test can change serverVersion,
// agree or window after construction. Hooks that return something answer from these members; the
// others only add to a record.
class LinkController : public CIMController {
public:
    LinkController()
    {
        LinkHooks hooks;
        hooks.openAppContent = [this](const QString& appId, const QString& url, int openWay) {
            opened.push_back({appId, url, openWay});
        };
        hooks.openMailApp = [this] { ++mailOpened; };
        hooks.openGroupFiles = [this](const QString& sessId) { groupFiles.push_back(sessId); };
        hooks.serverVersion = [this] { return serverVersion; };
        // The path is noted before the answer is given, so a refused question can be told from one
        // that was not asked. The answer is no until a test sets agree.
        hooks.askOpenFolder = [this](const QString& path) {
            asked << path;
            return agree;
        };
        SetLinkHooks(hooks);
        Hooks base;
        // The parameters go into the url field, so one list holds both kinds of open in the order
        // they happened.
        base.openEntApp = [this](const QString& appId, const QString& params) {
            opened.push_back({appId, params, -1});
        };
        base.imWnd = [this] { return window; };
        SetHooks(base);
    }
    // Sets the protected button list and preview address directly, as if they had already been
    // received.
    void SetDocButtons(OnlineDocBtnInfoList buttons, const QString& previewUrl)
    {
        m_onlineDocBtnList = std::move(buttons);
        m_docPreviewUrl = previewUrl;
    }

    std::vector<Opened> opened;
    int mailOpened = 0;
    QStringList groupFiles;
    qint32 serverVersion = 0;
    CIMWnd* window = nullptr;
    QStringList asked;
    bool agree = false;
};

// An online-document message: with a file id of its own, or only its content's.
CMsgInfo Doc(const QString& fileId, const QString& contentFileId, int fileState = kFileNone)
{
    CMsgInfo m;
    m.sessionId = QStringLiteral("g1");
    m.msgId = 4294968296.0;
    m.msgType = kMsgTypeOnlineDoc;
    // The content's file id is separate from fileInfo.fileId, so a test can give either, both or
    // neither. The document's own address is the same in every message built here.
    const QJsonObject item{{"docUrl", "https://docs.example.com/d/7"}, {"fileId", contentFileId}, {"operationType", 1}};
    m.content = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"msgType", kMsgTypeOnlineDoc}, {"text", QJsonArray{item}}}).toJson(QJsonDocument::Compact));
    m.fileInfo.fileId = fileId;
    m.fileInfo.fileState = fileState;
    return m;
}

// The first button has the file-id placeholder and open way 2, the second neither placeholder nor
// the same way (1), so a mix-up of the two shows in the address and in openWay.
const OnlineDocBtnInfoList kButtons = {
    {QStringLiteral("https://docs.example.com/edit?f=$VELMO_FILE_ID$"), 2, QStringLiteral("Edit"), QString()},
    {QStringLiteral("https://docs.example.com/plain"), 1, QStringLiteral("View"), QString()},
};

TEST(IMControllerLinks, OnlineDocumentButtonsAndLinkTable)
{
    // The text array is empty, so there is no item to take a file id or a document address from.
    CMsgInfo empty = Doc(QString(), QString());
    empty.content = QStringLiteral(R"({"msgType":30,"text":[]})");
    const struct {
        const char* what;
        CMsgInfo msg;
        // Buttons count from 1: with the two in kButtons, 2 is the last that opens and 3 gives an
        // empty address.
        int n;
        const char* url; // "" when nothing opens
    } buttons[] = {
        {"own file id, encoded", Doc(QStringLiteral("sysdisk-12 34"), QStringLiteral("other")), 1,
         "https://docs.example.com/edit?f=sysdisk-12+34"},
        {"the content's file id", Doc(QString(), QStringLiteral("c-9")), 1, "https://docs.example.com/edit?f=c-9"},
        {"no placeholder: as it stands", Doc(QStringLiteral("f1"), QString()), 2, "https://docs.example.com/plain"},
        {"third of two buttons", Doc(QStringLiteral("f1"), QString()), 3, ""},
        {"still being sent", Doc(QStringLiteral("f1"), QString(), kFileSending), 1, ""},
        {"no content and no file id", empty, 1, ""},
    };
    for (const auto& c : buttons) {
        // The message's own file id wins over the content's: "sysdisk-12 34" is used and "other"
        // is not. It is encoded for a query, the space becoming "+". While the file is being sent
        // there is no address at all.
        EXPECT_EQ(CIMController::OnlineDocBtnUrl(c.msg, kButtons, c.n), QString::fromLatin1(c.url)) << c.what;
    }

    const QString preview = QStringLiteral("https://docs.example.com/preview/$VELMO_FILE_ID$");
    EXPECT_EQ(CIMController::OnlineDocLinkUrl(Doc(QStringLiteral("f1"), QString()), preview),
              "https://docs.example.com/preview/f1");
    // Unlike the buttons, the link ignores the content's file id: "c-9" is present here, yet the
    // document's own address is used and not the preview.
    EXPECT_EQ(CIMController::OnlineDocLinkUrl(Doc(QString(), QStringLiteral("c-9")), preview),
              "https://docs.example.com/d/7")
        << "without a file id the document's own address";
    EXPECT_EQ(CIMController::OnlineDocLinkUrl(Doc(QStringLiteral("f1"), QString(), kFileSending), preview), "");
    EXPECT_EQ(CIMController::OnlineDocLinkUrl(empty, preview), "");
}

TEST(IMControllerLinks, CardsAndAppLinksOpenThroughTheirApp)
{
    LinkController ctrl;
    ctrl.SetDocButtons(kButtons, QStringLiteral("https://docs.example.com/preview/$VELMO_FILE_ID$"));
    // Two calls that must open nothing: a third button when only two exist, and a document still
    // being sent.
    ctrl._onOnlineDocMsgThirdBtnClicked(Doc(QStringLiteral("f1"), QString()));
    ctrl._onOnlineDocMsgFirstBtnClicked(Doc(QStringLiteral("f1"), QString(), kFileSending));
    EXPECT_TRUE(ctrl.opened.empty());
    ctrl._onOnlineDocMsgFirstBtnClicked(Doc(QStringLiteral("f1"), QString()));
    ctrl._onOnlineDocMsgSecondBtnClicked(Doc(QStringLiteral("f1"), QString()));
    ctrl._onOpenOnlineDocLink(Doc(QStringLiteral("f1"), QString()));
    // The three opens are recorded in call order, so the indexes below mean first button, second
    // button, link.
    ASSERT_EQ(ctrl.opened.size(), 3u);
    EXPECT_EQ(ctrl.opened.at(0).appId, "sysDocAssistant");
    EXPECT_EQ(ctrl.opened.at(0).openWay, 2) << "the button's own open way";
    EXPECT_EQ(ctrl.opened.at(1).openWay, 1);
    EXPECT_EQ(ctrl.opened.at(2).url, "https://docs.example.com/preview/f1");
    EXPECT_EQ(ctrl.opened.at(2).openWay, 1);

    // Emptied so that the indexes start again at 0 for the session links.
    ctrl.opened.clear();
    // The session id is cut at its last dash, not its first: "sysCrm-app-4294967351" gives
    // "sysCrm-app", where a cut at the first dash would give "sysCrm".
    ctrl._onUIJumpToAppExtLinkUrl(QStringLiteral("sysCrm-app-4294967351"), QStringLiteral("https://crm/x"));
    ctrl._onUIExlinkClick(QStringLiteral("sysCrm-4294967351"), QStringLiteral("p=1"));
    ctrl._onUIExlinkClick(QStringLiteral("nodash"), QStringLiteral("p=2"));
    ASSERT_EQ(ctrl.opened.size(), 3u);
    EXPECT_EQ(ctrl.opened.at(0).appId, "sysCrm-app") << "the app id ends at the last dash";
    EXPECT_EQ(ctrl.opened.at(0).url, "https://crm/x");
    EXPECT_EQ(ctrl.opened.at(0).openWay, 1);
    EXPECT_EQ(ctrl.opened.at(1).appId, "sysCrm");
    EXPECT_EQ(ctrl.opened.at(1).url, "p=1");
    EXPECT_EQ(ctrl.opened.at(2).appId, "") << "no dash: an empty app id is passed on";

    // Only the mail assistant's session opens mail; another assistant's session with the same
    // number behind it must leave the counter at 0.
    ctrl._onUIJumpToEntMailUrl(QStringLiteral("sysDailyReportAssistant-4294967351"));
    EXPECT_EQ(ctrl.mailOpened, 0);
    ctrl._onUIJumpToEntMailUrl(QStringLiteral("sysExmailAssistant-4294967351"));
    EXPECT_EQ(ctrl.mailOpened, 1);
}

TEST(IMControllerLinks, AMessagesLinkOpensWebAtOnceAndAFolderOnlyWhenTheUserAgrees)
{
    // Created before the first link is opened, so that the opens are counted in its list.
    DesktopHandler desktop;
    LinkController ctrl;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ctrl._onOpenExternalUrl(QUrl(QStringLiteral("https://example.com/a?b=1")));
    ctrl._onOpenExternalUrl(QUrl(QStringLiteral("mailto:a@example.com")));
    EXPECT_EQ(desktop.opened.size(), 1) << "only web addresses leave the client";
    EXPECT_TRUE(ctrl.asked.isEmpty()) << "a web link opens at once, a mail link is refused without a question";

    // The folder exists on disk. The first try is asked about and refused because agree is still
    // false; the second is asked again and opened, which shows that an answer is not remembered.
    const QUrl folder = QUrl::fromLocalFile(dir.path());
    ctrl._onOpenExternalUrl(folder);
    EXPECT_EQ(ctrl.asked.size(), 1);
    EXPECT_EQ(desktop.opened.size(), 1) << "refused";
    ctrl.agree = true;
    ctrl._onOpenExternalUrl(folder);
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened.last(), folder);

    // The file is really created, so it is turned down for being a file and not for being absent.
    QFile script(dir.filePath(QStringLiteral("run.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    ctrl._onOpenExternalUrl(QUrl::fromLocalFile(script.fileName()));
    ctrl._onOpenExternalUrl(QUrl(QStringLiteral("smb://host/share")));
    EXPECT_EQ(desktop.opened.size(), 2) << "a file or another scheme is not opened";
    // Still the two questions about the folder: the script and the smb address were refused
    // without asking.
    EXPECT_EQ(ctrl.asked.size(), 2);
}

// The controller over a shown chat window.
class LinkControllerWnd : public ::testing::Test {
protected:
    // The window is shown because isVisible() on a child is true only when its parents are visible
    // too. Until the pointer is set here, the controller's imWnd hook returns null.
    void SetUp() override
    {
        wnd.resize(900, 700);
        wnd.show();
        ctrl.window = &wnd;
    }

    // Declared before ctrl and so destroyed after it, since ctrl keeps a plain pointer to this
    // window.
    CIMWnd wnd;
    LinkController ctrl;
};

TEST_F(LinkControllerWnd, GroupFilesNeedAServerFrom302000)
{
    // Searches the window anew on each call, because a tip may be created only after the lambda is
    // made. It collects the plain text of every text field inside widgets named TipWnd.
    const auto tipTexts = [this] {
        QStringList texts;
        for (auto* tip : wnd.findChildren<QWidget*>(QStringLiteral("TipWnd"))) {
            for (auto* text : tip->findChildren<QTextEdit*>()) {
                texts << text->toPlainText();
            }
        }
        return texts;
    };
    // One below the limit gives the tip and no request; exactly 302000 is the first version let
    // through.
    ctrl.serverVersion = 301999;
    ctrl._onUiGroupFilesBtnClicked(QStringLiteral("g1"));
    EXPECT_TRUE(ctrl.groupFiles.isEmpty());
    EXPECT_TRUE(tipTexts().contains("Low server version, please upgrade")) << tipTexts().join('|').toStdString();
    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR");
    // The picture is saved only when the variable names a directory; without it the checks run
    // alone.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir + QStringLiteral("/screenshots/im_controller"));
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        // Lets the tip be laid out and painted before the window is grabbed.
        QTest::qWait(50);
        // The scale is part of the name, so runs at different scale factors do not overwrite each
        // other's picture.
        EXPECT_TRUE(wnd.grab().save(dir + QStringLiteral("/screenshots/im_controller/group_files_tip_%1.png").arg(scale)));
    }
    ctrl.serverVersion = 302000;
    ctrl._onUiGroupFilesBtnClicked(QStringLiteral("g1"));
    EXPECT_EQ(ctrl.groupFiles, QStringList{"g1"});
}

TEST_F(LinkControllerWnd, TheRemoteDesktopSwitchShowsTheButtonOfOneToOneChats)
{
    auto* button = wnd.findChild<QWidget*>(QStringLiteral("startVncBtn"));
    // The button exists from the start and is only shown or hidden, so it can be looked up before
    // a session is set.
    ASSERT_NE(button, nullptr);
    CSessionInfo chat;
    chat.sessionId = QStringLiteral("4294967351-4294967352");
    // Type 0, a one-to-one chat. It is made the current session before the switch arrives, so the
    // switch acts on a chat that may show the button.
    chat.type = 0;
    wnd.SetCurSession(chat);
    ctrl._onGetRemoteAssistanceOnOff(true);
    EXPECT_TRUE(button->isVisible());
    ctrl._onGetRemoteAssistanceOnOff(false);
    EXPECT_FALSE(button->isVisible());
}

// With ent set the mode is 0 whatever the list says. Otherwise it is 2 when the session is in the
// semicolon-separated list and 1 when it is not. "12-3;" and "2-34;" both contain the text "2-3"
// and must still give 1, and the empty pieces of ";;" must not match an empty session id.
TEST(IMControllerEntCfg, ReceiptModeComparesWholeSessionKeys)
{
    const struct {
        bool ent;
        const char* list;
        const char* sess;
        int mode;
    } cases[] = {
        {true, "", "2-3", 0},
        {true, "2-3;", "2-3", 0},
        {false, "2-3;", "2-3", 2},
        {false, "1-5;2-3;", "2-3", 2},
        {false, "12-3;", "2-3", 1},
        {false, "2-34;", "2-3", 1},
        {false, "", "2-3", 1},
        {false, ";;", "", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CIMController::ReceiptModeFor(c.ent, QString::fromLatin1(c.list), QString::fromLatin1(c.sess)), c.mode)
            << c.ent << " " << c.list << " " << c.sess;
    }
}

} // namespace
