// The chat controller's message menus as entry lists (per message kind, send and file state, role,
// session type, mute and custom items), the custom items' filter, administrator recall and local
// delete on a real chat window, and the picture viewer's steps (offscreen).

#include "ui/chat/controller/im_controller.h"
#include "ui/chat/controller/im_msg_menu.h"

#include "ui/chat/im_wnd.h"
#include "ui/message_list/items/msg_list_record_wnd.h"
#include "ui/message_list/table_view/table_view.h"

#include "../message_box_answer.h"
#include "im_controller_fixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "picvue.h"
#include "client_utils/user_texts.h"

#include <gtest/gtest.h>

namespace {

// The menu tests give a message and a Context to the CMsgMenu builders and compare the whole menu
// as one line of text, so order, separators and disabled entries are all checked. The fixture
// tests then show how the controller fills that Context from its cached session and settings, and
// what running an entry does on a real window. The remaining tests call the controller's answer
// slots for the picture viewer and the record windows directly, with no model behind them, and
// check the JSON and address helpers.
constexpr qint64 kMe = 4294967351LL; // ids above 2^32, as the fixtures use
constexpr qint64 kPeer = 4294967352LL;
constexpr qint64 kAdmin = 4294967353LL;
constexpr double kMsgId = 4294968296.0;

// The defaults make a message that was sent: an id and send state 0. Id 0 with state 1 means it is
// on its way, and id 0 with state 2 that it failed; these three pick different menus.
CMsgInfo Msg(int msgType, qint64 sender, double msgId = kMsgId, int sendState = 0)
{
    CMsgInfo m;
    m.sessionId = QStringLiteral("g1");
    m.msgId = msgId;
    m.sender = sender;
    m.msgType = msgType;
    m.sendState = sendState;
    m.reqId = QStringLiteral("{req}");
    return m;
}

// A plain group chat with nothing switched on; each case changes only what it is about. The file
// check goes by the path's prefix, so "/have/a.txt" exists and "/gone/a.txt" does not, without
// touching the disk.
CMsgMenu::Context Ctx()
{
    CMsgMenu::Context ctx;
    ctx.myGid = kMe;
    ctx.sessType = 1;
    ctx.fileExists = [](const QString& path) { return path.startsWith(QLatin1String("/have/")); };
    return ctx;
}

// In the resulting text "-" is a separator line, "(off)" marks a disabled entry, and brackets hold
// a submenu with its title and items.
QString Join(const CMsgMenu::Entries& menu)
{
    return CMsgMenu::Describe(menu).join(QStringLiteral(" | "));
}

// The kinds are a comma-separated list such as "text,file".
CustomMenuInfo Item(const QString& name, const QString& kinds)
{
    CustomMenuInfo item;
    item.menuName = name;
    item.menuType = kinds;
    return item;
}

struct TextCase {
    const char* what;
    int msgType;
    // Passed apart from msgType because several types share a menu: types 1 and 16 both use menu
    // 1, while type 12 uses 4.
    int menuType;
    qint64 sender;
    double msgId;
    int sendState;
    // Left empty when the base context will do; the loop tests it first, since calling an empty
    // std::function throws.
    std::function<void(CMsgMenu::Context&)> tweak;
    const char* expected;
};

TEST(MsgMenuEntries, TextPictureVoiceAndRecordMenus)
{
    // Recall depends on the sender or on administrator rights, Reply is absent for session type 10
    // and disabled when muted. A failure reason is trimmed, its line break becomes a space and
    // long text ends in an ellipsis. Its "&" is doubled because Qt menus take a single one as the
    // mark of a shortcut key. A reason of blanks alone adds no row.
    const std::vector<TextCase> cases = {
        {"own text", 0, 0, kMe, kMsgId, 0, {}, "Copy | Forward | Reply | Recall | Multi-select | - | Delete | -"},
        {"peer text with to-do", 0, 0, kPeer, kMsgId, 0, [](auto& c) { c.hasTodo = true; },
         "Copy | Forward | Reply | Multi-select | Add-todo | - | Delete | -"},
        {"to-do only for text kinds", 1, 1, kPeer, kMsgId, 0, [](auto& c) { c.hasTodo = true; },
         "Copy | Save as | Forward | Reply | Multi-select | - | Delete | -"},
        {"picture with the drive", 16, 1, kPeer, kMsgId, 0, [](auto& c) { c.netdisk = true; },
         "Copy | Save as | Forward | Reply | Multi-select | - | Delete | Save to Velmo drive | -"},
        {"voice", 5, 5, kPeer, kMsgId, 0, {}, "Reply | Multi-select | - | Delete | -"},
        {"chat record", 12, 4, kPeer, kMsgId, 0, {}, "Forward | Reply | Multi-select | - | Delete | -"},
        {"online document", 30, 0, kPeer, kMsgId, 0, {}, "Copy | Forward | Reply | - | Delete | -"},
        {"interconnected session", 0, 0, kPeer, kMsgId, 0, [](auto& c) { c.sessType = 10; },
         "Copy | Forward | Multi-select | - | Delete | -"},
        {"muted, not exempt", 0, 0, kPeer, kMsgId, 0, [](auto& c) { c.replyMuted = true; },
         "Copy | Forward | Reply(off) | Multi-select | - | Delete | -"},
        {"administrator", 0, 0, kPeer, kMsgId, 0, [](auto& c) { c.adminRecall = true; },
         "Copy | Forward | Reply | Recall | Multi-select | - | Delete | -"},
        {"being sent", 0, 0, kMe, 0, 1, {}, ""},
        {"failed", 0, 0, kMe, 0, 2, {}, "Delete selected message | Resend selected message | Multi-select"},
        // What the server said of it stays on the row, one line, its "&" shown as such.
        {"failed with the server's words", 0, 0, kMe, 0, 2,
         [](auto& c) { c.failReason = QStringLiteral(" Sending is\nnot allowed & closed "); },
         "Not sent: Sending is not allowed && closed(off) | - | Delete selected message | Resend selected message | "
         "Multi-select"},
        {"failed with long words", 0, 0, kMe, 0, 2, [](auto& c) { c.failReason = QString(200, QLatin1Char('w')); },
         "Not sent: wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\u2026(off) | - | "
         "Delete selected message | Resend selected message | Multi-select"},
        {"failed, nothing said", 0, 0, kMe, 0, 2, [](auto& c) { c.failReason = QStringLiteral("  "); },
         "Delete selected message | Resend selected message | Multi-select"},
    };
    for (const TextCase& c : cases) {
        CMsgMenu::Context ctx = Ctx();
        // Every case carries a custom item that takes only files. No expected text names
        // "Archive", so each row also checks that the item's kind is respected.
        ctx.customItems = {Item(QStringLiteral("Archive"), QStringLiteral("file"))};
        if (c.tweak) {
            c.tweak(ctx);
        }
        const CMsgInfo msg = Msg(c.msgType, c.sender, c.msgId, c.sendState);
        EXPECT_EQ(Join(CMsgMenu::TextMenu(msg, c.menuType, ctx)), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST(MsgMenuEntries, FileNetDiskDocumentAndPollMenus)
{
    struct Case {
        const char* what;
        int msgType;
        qint64 sender;
        // The state shown on the card, passed separately from hasDown and the path: a file may
        // count as downloaded while its copy is gone.
        int fileState;
        bool hasDown;
        QString path;
        std::function<void(CMsgMenu::Context&)> tweak;
        const char* expected;
    };
    // Forward on a received file needs the copy on disk, while a net-disk item, type 28, is
    // forwarded without one. Once a downloaded copy has vanished with card state 3, Open and Save
    // as go too. One's own file has no Reply, though one's own text has.
    const std::vector<Case> cases = {
        {"received, never downloaded", 3, kPeer, -1, false, QString(), {},
         "Open | Save as | Reply | Multi-select | - | Delete | -"},
        {"downloaded and present", 3, kPeer, 0, true, QStringLiteral("/have/a.txt"), [](auto& c) { c.netdisk = true; },
         "Open | Save as | Open folder | Copy | Forward | Reply | Multi-select | - | Delete | Save to Velmo drive | -"},
        {"downloaded, copy gone, card state 3", 3, kPeer, 3, true, QStringLiteral("/gone/a.txt"), {},
         "Reply | Multi-select | - | Delete | -"},
        {"own file present", 3, kMe, 0, true, QStringLiteral("/have/a.txt"), {},
         "Open | Save as | Open folder | Copy | Forward | Recall | Multi-select | - | Delete | -"},
        {"net-disk file", 28, kPeer, -1, false, QString(), {}, "Open | Forward | Reply | Multi-select | - | Delete | -"},
        {"online document", 30, kPeer, -1, false, QString(), [](auto& c) { c.sessType = 11; },
         "Open | Save as | Forward | - | Delete | -"},
    };
    for (const Case& c : cases) {
        // A new context for each case, so a change such as sessType = 11 does not reach the next
        // row.
        CMsgMenu::Context ctx = Ctx();
        if (c.tweak) {
            c.tweak(ctx);
        }
        CMsgInfo msg = Msg(c.msgType, c.sender);
        msg.fileInfo.hasDown = c.hasDown;
        msg.fileInfo.filePath = c.path;
        EXPECT_EQ(Join(CMsgMenu::FileMenu(msg, c.fileState, ctx)), QString::fromUtf8(c.expected)) << c.what;
    }

    // Polls: always Multi-select, never Forward; Reply for others' polls even when interconnected.
    CMsgMenu::Context ctx = Ctx();
    ctx.sessType = 10;
    EXPECT_EQ(Join(CMsgMenu::PollMenu(Msg(24, kPeer), ctx)), "Reply | Multi-select | - | Delete | -");
    EXPECT_EQ(Join(CMsgMenu::PollMenu(Msg(24, kMe), ctx)), "Recall | Multi-select | - | Delete | -");
    // Id 0 and state 2: a failed poll gets the same three entries as a failed text, and no Recall,
    // since the server holds nothing to recall.
    EXPECT_EQ(Join(CMsgMenu::PollMenu(Msg(24, kMe, 0, 2), ctx)),
              "Delete selected message | Resend selected message | Multi-select");
    EXPECT_EQ(Join(CMsgMenu::RdpMenu()), "Recall");
}

TEST(MsgMenuEntries, ChatRecordMenus)
{
    // Only the menu type counts here, not a message: type 1 adds Save as.
    EXPECT_EQ(Join(CMsgMenu::RecordTextMenu(0)), "Copy");
    EXPECT_EQ(Join(CMsgMenu::RecordTextMenu(1)), "Copy | Save as");
    CMsgInfo file = Msg(3, kPeer);
    file.fileInfo.hasDown = true;
    file.fileInfo.filePath = QStringLiteral("/gone/a.txt");
    EXPECT_TRUE(CMsgMenu::RecordFileMenu(file, 0, Ctx()).empty()) << "a downloaded file whose copy is gone: no menu";
    file.fileInfo.filePath = QStringLiteral("/have/a.txt");
    EXPECT_EQ(Join(CMsgMenu::RecordFileMenu(file, 0, Ctx())), "Open | Save as | Open folder | Copy");
    // The same message again as type 30 and not downloaded. The path still points to a present
    // file, but Open folder is no longer offered.
    file.msgType = 30;
    file.fileInfo.hasDown = false;
    EXPECT_EQ(Join(CMsgMenu::RecordFileMenu(file, -1, Ctx())), "Open | Save as | Copy");
}

TEST(MsgMenuEntries, CustomItemsThreeInTheMenuTheRestUnderDisplayAll)
{
    CMsgMenu::Context ctx = Ctx();
    for (int i = 1; i <= 5; ++i) {
        ctx.customItems.push_back(Item(QStringLiteral("T%1").arg(i), QStringLiteral("text,file")));
    }
    // An item that refuses texts is put second. It has to be dropped before the first three are
    // counted: otherwise T1, Pic and T2 would fill the menu and T3 would slip into the submenu.
    ctx.customItems.insert(ctx.customItems.begin() + 1, Item(QStringLiteral("Pic"), QStringLiteral("complex")));
    EXPECT_EQ(Join(CMsgMenu::PollMenu(Msg(0, kMe), ctx)),
              "Recall | Multi-select | - | Delete | - | T1 | T2 | T3 | [Display all: T4, T5]");

    ctx.customItems.resize(3); // T1, Pic, T2: only two accept a text
    EXPECT_EQ(Join(CMsgMenu::PollMenu(Msg(0, kMe), ctx)), "Recall | Multi-select | - | Delete | - | T1 | T2");

    // "complex" takes a type-10 message in its own menu, but multi-select drops it without a name.
    ctx.customItems = {Item(QStringLiteral("Pic"), QStringLiteral("complex"))};
    EXPECT_EQ(Join(CMsgMenu::PollMenu(Msg(10, kMe), ctx)), "Recall | Multi-select | - | Delete | - | Pic");
    CMsgInfoList accepted;
    // The refused text is empty although the type 10 message was dropped, so an empty result does
    // not mean that all were accepted; the accepted list has to be looked at too.
    EXPECT_EQ(CMsgMenu::FilterForCustomMenu({Msg(10, kMe), Msg(1, kMe)}, ctx.customItems[0], accepted, ctx.fileExists),
              QString());
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].msgType, 1);
}

// The filter returns the refused names and puts the rest into accepted. Names are joined in order
// of first occurrence, each once: 4, 1, 4, 12 give "Voice/Image/Chat History".
TEST(MsgMenuEntries, MultiSelectFilterNamesTheRefusedKinds)
{
    const auto fileExists = Ctx().fileExists;
    CMsgInfo present = Msg(3, kPeer);
    present.fileInfo.filePath = QStringLiteral("/have/a.txt");
    // No path at all, so the file check fails and it counts as undownloaded.
    const CMsgInfo missing = Msg(29, kPeer);
    struct Case {
        QString kinds;
        CMsgInfoList msgs;
        QString refused;
        size_t accepted;
    };
    // Type 99 has no name: it is left out of accepted and also out of the refused text. In the
    // last row five messages give five names, one of them "Voice/Video Call" with its own slash.
    const std::vector<Case> cases = {
        {QStringLiteral("text"), {Msg(0, kMe), Msg(15, kMe), Msg(0, kPeer), Msg(4, kPeer)}, QStringLiteral("Voice"), 3},
        {QStringLiteral("text"), {Msg(4, kMe), Msg(1, kMe), Msg(4, kMe), Msg(12, kMe)},
         QStringLiteral("Voice/Image/Chat History"), 0},
        {QStringLiteral("file"), {present, missing, Msg(99, kMe)}, QStringLiteral("Undownloaded files"), 1},
        {QStringLiteral("text"), {present, Msg(13, kMe), Msg(23, kMe), Msg(24, kMe), Msg(26, kMe)},
         QStringLiteral("File/Video/Voice/Video Call/Application links/Location"), 0},
    };
    for (const Case& c : cases) {
        CMsgInfoList accepted;
        EXPECT_EQ(CMsgMenu::FilterForCustomMenu(c.msgs, Item(QStringLiteral("X"), c.kinds), accepted, fileExists),
                  c.refused);
        EXPECT_EQ(accepted.size(), c.accepted) << c.refused.toStdString();
    }
}

// In these rows recall needs a role number above the sender's, 2 over 1 or 1 over 0. Equal roles
// are not enough, as 1 against 1 shows, unless the message is one's own.
TEST(MsgMenuEntries, AdministratorRecallByRole)
{
    struct Case {
        int myRole;
        int senderRole;
        bool senderIsMe;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {2, 1, false, true},  // owner recalls an administrator's message
        {2, 0, false, true},  // owner, member
        {1, 0, false, true},  // administrator, member
        {1, 1, false, false}, // administrator, administrator
        {1, 2, false, false}, // administrator, owner
        {1, 1, true, true},   // one's own message
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMsgMenu::AdminMayRecall(c.myRole, c.senderRole, c.senderIsMe), c.allowed)
            << c.myRole << " " << c.senderRole;
    }
}

// Lets the tests set the controller's protected session, user id and to-do address without a login
// or a model.
class MenuController : public CIMController {
public:
    void SetShown(const QString& sessId, qint64 myGid)
    {
        m_curSessId = sessId;
        m_myGid = myGid;
    }
    void Cache(const CSessionInfo& sess) { m_sessInfoCache[sess.sessionId] = sess; }
    void SetTodo(const QString& url) { m_todoUrl = url; }
};

class MsgMenuController : public ::testing::Test {
protected:
    // The group has one of each role: kPeer is its owner, kMe and kAdmin are administrators, and
    // 4294967360 is a plain member. The role checks read the controller's cache and the window
    // needs the same session, so it goes to both.
    void SetUp() override
    {
        WireToWindow(*m_ctrl, m_wnd);
        m_ctrl->SetShown(QStringLiteral("g1"), kMe);
        CSessionInfo group;
        group.sessionId = QStringLiteral("g1");
        group.type = 1;
        group.initiator = kPeer;
        group.adminList = {kMe, kAdmin};
        group.members = {kMe, kPeer, kAdmin, 4294967360LL};
        m_ctrl->Cache(group);
        m_wnd.SetMyGid(kMe);
        m_wnd.SetCurSession(group);
    }
    // Declared before m_ctrl and so destroyed after it, because the controller's hooks refer to
    // this window.
    CIMWnd m_wnd;
    std::shared_ptr<MenuController> m_ctrl = std::make_shared<MenuController>();
};

TEST_F(MsgMenuController, ContextFollowsRoleRecallSettingAndTodo)
{
    // Sent by the plain member, whom kMe as administrator may overrule; what is missing at first
    // is only the setting.
    const CMsgInfo member = Msg(0, 4294967360LL);
    EXPECT_FALSE(m_ctrl->MsgMenuContext(member).adminRecall) << "administrator recall is off until enabled";
    m_ctrl->_onGetAdminRevokeMsgEnableSucc(true);
    EXPECT_TRUE(m_ctrl->MsgMenuContext(member).adminRecall);
    // For a session that is not cached no role can be found, so recall stays off even with the
    // setting on.
    CMsgInfo elsewhere = member;
    elsewhere.sessionId = QStringLiteral("uncached");
    EXPECT_FALSE(m_ctrl->MsgMenuContext(elsewhere).adminRecall);
    EXPECT_FALSE(m_ctrl->MsgMenuContext(member).hasTodo);
    // There is no separate switch for the to-do entry: a stored address is what turns it on.
    m_ctrl->SetTodo(QStringLiteral("https://todo.example/?a=1"));
    EXPECT_TRUE(m_ctrl->MsgMenuContext(member).hasTodo);

    m_ctrl->SetCustomMenuItems({Item(QStringLiteral("Keep"), QStringLiteral("text"))});
    EXPECT_EQ(Join(CMsgMenu::TextMenu(member, 0, m_ctrl->MsgMenuContext(member))),
              "Copy | Forward | Reply | Recall | Multi-select | Add-todo | - | Delete | - | Keep");
}

TEST_F(MsgMenuController, AdministratorRecallOfTheOwnerIsRefusedWithATip)
{
    // I am an administrator; the owner's message is not mine to recall: no question is asked.
    CMsgMenu::Entry recall;
    // The entry is made by hand, so running it shows that the role is checked again at that point
    // and not only when the menu is built.
    recall.act = CMsgMenu::Act::AdminRecall;
    {
        // Would accept a question if one came up, and asked would record it. The scope ends before
        // the next answer is set up.
        MessageBoxAnswer answer(QDialogButtonBox::Yes);
        m_ctrl->RunMsgMenuEntry(recall, Msg(0, kPeer), 0, nullptr, QPoint(), nullptr);
        // Gives a question that came late the time to appear before its absence is checked.
        QTest::qWait(60);
        EXPECT_FALSE(answer.asked);
    }

    // A member's message: confirmed with the sender's name.
    MessageBoxAnswer no(QDialogButtonBox::No);
    CMsgInfo member = Msg(0, 4294967360LL);
    // The question must name the sender, and the name is taken from the message's own senderInfo.
    member.senderInfo.account = QStringLiteral("carol");
    m_ctrl->RunMsgMenuEntry(recall, member, 0, nullptr, QPoint(), nullptr);
    // Checked with no wait: the question is asked and answered within the call. The answer is No,
    // so the recall goes no further.
    EXPECT_TRUE(no.asked);
    EXPECT_TRUE(no.text.contains(QLatin1String("carol"))) << no.text.toStdString();
}

TEST_F(MsgMenuController, DeleteWithNothingCheckedAsksNothing)
{
    MessageBoxAnswer answer(QDialogButtonBox::Yes);
    // Entered first, so that the last check means something: with nothing chosen, delete asks no
    // question but still leaves multi-select mode.
    m_wnd._onChangeToMultiSelect();
    m_ctrl->_onDeleteLocalMsgList(QStringLiteral("g1"), {}, {});
    QTest::qWait(60);
    EXPECT_FALSE(answer.asked);
    EXPECT_FALSE(m_wnd.IsMultiSelectMode());
}

TEST_F(MsgMenuController, MenusStayClosedInMultiSelectMode)
{
    m_wnd._onChangeToMultiSelect();
    // An open menu would hold the call in its own event loop. The timer fires inside that loop,
    // reports the menu and closes it, so the test fails rather than hangs.
    QTimer::singleShot(200, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ADD_FAILURE() << "a menu opened in multi-select mode";
            popup->close();
        }
    });
    m_ctrl->_onUiShowMsgContextMenu(Msg(0, kPeer), 0, nullptr, QPoint());
    m_ctrl->_onUiShowMsgFileWidgetContextMenu(Msg(3, kPeer), 0, nullptr);
    m_ctrl->_onUiShowAppLinkWidgetContextMenu(Msg(24, kPeer), nullptr);
    // Longer than the 200 ms above, so the timer has fired before the test ends.
    QTest::qWait(250);
}

} // namespace

namespace {

// Finds a button by its shown text and returns null when there is none. The viewer window must
// already exist, since it is used without a check.
QPushButton* ViewerButton(const QString& text)
{
    for (QPushButton* b : Picvue::window()->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

TEST(ImageBrowsing, FoundPicturesStepAndMissingOnesCloseTheirDirection)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.png"));
    const QString second = dir.filePath(QStringLiteral("b.png"));
    // Real images are written because the viewer's steps depend on whether the file exists.
    for (const QString& path : {first, second}) {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(path));
    }
    Picvue::showPicture(first.toStdString(), kMsgId, "g1", true);
    ASSERT_NE(Picvue::window(), nullptr);
    QPushButton* prev = ViewerButton(QObject::tr("Previous"));
    QPushButton* next = ViewerButton(QObject::tr("Next"));
    ASSERT_TRUE(prev && next);
    // Switched off by hand, so that finding it enabled after the step forward proves the step did
    // it.
    Picvue::setPreBtnEnable(false);

    CIMController ctrl;
    // An answer with an existing file shows it and enables the opposite direction.
    ctrl._onGetNextImageInOneSessDone(QStringLiteral("g1"), second, static_cast<qint64>(kMsgId) + 1);
    EXPECT_EQ(Picvue::currentPath(), second.toStdString());
    EXPECT_TRUE(prev->isEnabled()) << "a step forward opens the way back";

    // An answer whose file is gone keeps the shown picture and disables only the direction that
    // was asked for.
    ctrl._onGetNextImageInOneSessDone(QStringLiteral("g1"), dir.filePath(QStringLiteral("gone.png")), 1);
    EXPECT_EQ(Picvue::currentPath(), second.toStdString()) << "the shown picture stays";
    EXPECT_FALSE(next->isEnabled());

    // Going back works the same way round: the first picture is shown, and Next, disabled a moment
    // ago, opens again.
    ctrl._onGetPreImageInOneSessDone(QStringLiteral("g1"), first, static_cast<qint64>(kMsgId));
    EXPECT_EQ(Picvue::currentPath(), first.toStdString());
    EXPECT_TRUE(next->isEnabled());
    ctrl._onGetPreImageInOneSessFail(QStringLiteral("other"));
    EXPECT_FALSE(prev->isEnabled());
    // The viewer is reached through static functions and does not belong to this test, so it is
    // closed here and not left open for the next one.
    Picvue::window()->close();
}

} // namespace

namespace {

class RecordController : public CIMController {
public:
    using CIMController::_onTotalViewPage;
};

// The items share one message id and differ by subMsgId and text. ParseContent comes last because
// it works on the content set just above.
CMsgInfo RecordItem(int position)
{
    CMsgInfo m = Msg(0, kPeer);
    m.subMsgId = position;
    m.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"item %1\"}]}").arg(position);
    m.ParseContent();
    return m;
}

TEST(RecordWindows, OneWindowPerRecordKeyAndNoneForAnEmptyRecord)
{
    RecordController ctrl;
    CMsgInfo record = Msg(12, kPeer);
    const QString key = CIMController::RecordKey(record);
    EXPECT_EQ(key, "g14294968296") << "session id and the id as a whole number, as the model forms it";
    CMsgInfo other = record;
    // The next id in the same session, so only the number part of the key can make the difference.
    other.msgId = kMsgId + 1;
    EXPECT_NE(CIMController::RecordKey(other), key);

    ctrl._onPrepareRecordMsgListDone(QStringLiteral("Bob's chats record"), {}, key);
    EXPECT_EQ(ctrl.RecordWnd(key), nullptr) << "an empty record opens nothing";

    // The same key as the empty answer before it: that one must not have left anything behind that
    // keeps the window from opening.
    ctrl._onPrepareRecordMsgListDone(QStringLiteral("Bob's chats record"), {RecordItem(1), RecordItem(2)}, key);
    // A QPointer turns null when its widget is deleted, which is how the deletion is seen further
    // down.
    QPointer<CMsgListRecordWnd> wnd = ctrl.RecordWnd(key);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->Key(), key);
    // One item where there were two, but the same key: the key decides which window is used, not
    // the content.
    ctrl._onPrepareRecordMsgListDone(QStringLiteral("Bob's chats record"), {RecordItem(1)}, key);
    EXPECT_EQ(ctrl.RecordWnd(key), wnd.data()) << "the same record again is the same window";
    // Asked again from a card, the open window answers without the model (there is none here).
    ctrl._onPrepareRecordMsgList(record);
    EXPECT_EQ(ctrl.RecordWnd(key), wnd.data());

    ctrl._onPrepareRecordMsgListDone(QStringLiteral("other"), {RecordItem(1)}, CIMController::RecordKey(other));
    EXPECT_NE(ctrl.RecordWnd(CIMController::RecordKey(other)), wnd.data());

    wnd->close();
    // The deletion happens in the event loop after the close, so it needs a moment to run.
    QTest::qWait(20);
    EXPECT_EQ(ctrl.RecordWnd(key), nullptr);
    EXPECT_TRUE(wnd.isNull()) << "a closed record window is deleted";
    // The second record's window is still open; it is closed here so that it does not outlive the
    // test.
    if (CMsgListRecordWnd* left = ctrl.RecordWnd(CIMController::RecordKey(other))) {
        left->close();
    }
}

TEST(RecordWindows, MemberSearchAnswerKeepsSixtyFourBitIds)
{
    SearchHotUserInfo user;
    user.gid = 4294967360LL; // above 2^32
    user.account = QStringLiteral("carol");
    user.chsName = QStringLiteral("卡罗尔");
    const QJsonObject json = CIMController::MemberSearchJson(QStringLiteral("g1"), {user}, 0);
    EXPECT_EQ(json.value("sessionId").toString(), "g1");
    const QJsonObject first = json.value("users").toArray().at(0).toObject();
    // Read as a 64-bit value: 4294967360 does not fit an int, so a check with toInt could not see
    // whether the id came through whole.
    EXPECT_EQ(first.value("gid").toVariant().toLongLong(), 4294967360LL);
    // The expected name comes from the same formatting helper, so the test holds whatever order
    // that helper gives to the account and the Chinese name.
    EXPECT_EQ(first.value("showName").toString(), ClientUtils::FormatUserName(0, "carol", "卡罗尔"));
}

TEST(TodoPage, AddressCarriesTheRedirectInItsQueryOrRoute)
{
    // An address with a query gets the parameter after "&". The token's %26 must stay encoded:
    // decoded, "a&b" would be split into two parameters.
    EXPECT_EQ(CIMController::TodoPageUrl(QStringLiteral("https://todo.example/app?token=a%26b")).toString(),
              "https://todo.example/app?token=a%26b&routeRedirect=clientPage");
    // Without a query the parameter starts one with "?".
    EXPECT_EQ(CIMController::TodoPageUrl(QStringLiteral("https://todo.example/app")).toString(),
              "https://todo.example/app?routeRedirect=clientPage");
    // When the route stands behind "#", the parameter joins the route's own query there and not
    // the part before the "#".
    EXPECT_EQ(CIMController::TodoPageUrl(QStringLiteral("https://todo.example/#/add?id=1")).toString(),
              "https://todo.example/#/add?id=1&routeRedirect=clientPage");
}

} // namespace
