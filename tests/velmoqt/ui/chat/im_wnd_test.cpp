// The chat window: switching sessions, its signal interface, the send keys and the mention hooks.

#include "chat_test_env.h"
#include "client_utils/gui/rich_text_render.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/chat/sess_title_line_edit.h"
#include "ui/message_list/table_view/table_view.h"

#include <QKeyEvent>
#include <QTemporaryDir>

#include "../message_box_answer.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "ui/chat/widgets/participant_list.h"
#include "ui/shared/remind_banner.h"
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Fields not set here keep the defaults of CSessionInfo. The title is derived from the id, so two
// sessions with different ids also differ in title.
CSessionInfo Session(const QString& id, int type)
{
    CSessionInfo s;
    s.sessionId = id;
    s.type = type;
    s.title = "title of " + id;
    return s;
}

// Finds a descendant at any depth by its object name, so these tests depend on the names given to
// the widgets. A missing or differently typed widget is recorded as a failure and null is
// returned; an ASSERT cannot stand here, because it needs a function that returns void.
template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Delivers a key press straight to the target, so neither focus nor a shown window is needed for
// it to arrive. sendEvent is synchronous and takes no ownership: the event can live on the stack,
// and the handlers have run by the time the caller checks its spies. No release event follows.
void Key(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text = QString())
{
    QKeyEvent event(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &event);
}

// GoogleTest builds a new fixture for each test, so the window starts fresh and no session, draft
// or mode leaks from one test into the next. The helpers look their widgets up on each call
// instead of keeping pointers.
class IMWndTest : public ::testing::Test {
protected:
    CIMWnd m_wnd;
    CInputTextEdit* Input() { return m_wnd.GetInputEdit(); }
    QStackedWidget* Side() { return Child<QStackedWidget>(&m_wnd, "historyStackedWidget"); }
};

TEST_F(IMWndTest, MessageViewIsFixedUntilTheFirstSession)
{
    // Equal minimum and maximum pin the height at 400. The first session must lift both: 0 and
    // QWIDGETSIZE_MAX are Qt's values for no constraint, and leaving either at 400 would keep the
    // layout from shrinking or growing the view.
    EXPECT_EQ(m_wnd.GetMsgListView()->minimumHeight(), 400);
    EXPECT_EQ(m_wnd.GetMsgListView()->maximumHeight(), 400);
    m_wnd.SetCurSession(Session("s-1", 0));
    EXPECT_EQ(m_wnd.GetMsgListView()->minimumHeight(), 0);
    EXPECT_EQ(m_wnd.GetMsgListView()->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(IMWndTest, SessionTypesDecideSidePageAndRemoteButton)
{
    struct Case {
        int type;
        bool allowed;
        const char* page; // expected side page after the switch
        bool vnc;
    };
    // Types 0 and 10 show the remote button when it is allowed, and the third row shows that type
    // 0 loses it when it is not. The other types hide it even though it is allowed. The first and
    // third rows both use the id "s-0", but "s-10" lies between them, so the third is still a
    // switch to another session.
    const std::vector<Case> cases = {
        {0, true, "personInfoPage", true},
        {10, true, "personInfoPage", true},
        {0, false, "personInfoPage", false},
        {1, true, "groundPage", false},
        {11, true, "personInfoPage", false},
        {6, true, "personInfoPage", false},
    };
    auto* vnc = Child<QPushButton>(&m_wnd, "startVncBtn");
    // isVisible() is false for any child of a window that is not shown, so without this the rows
    // expecting a visible button would fail.
    m_wnd.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Starting each row from the person page makes the type 1 row prove a real change to
        // groundPage, and keeps that page from carrying over into the type 11 row that follows it.
        Side()->setCurrentWidget(Child<QWidget>(&m_wnd, "personInfoPage"));
        // The permission is set before the switch, so the row checks what SetCurSession makes of a
        // permission that is already known.
        m_wnd.SetRemoteDesktopBtnAllowed(c.allowed);
        m_wnd.SetCurSession(Session(QString("s-%1").arg(c.type), c.type));
        EXPECT_EQ(Side()->currentWidget()->objectName(), c.page);
        EXPECT_EQ(vnc->isVisible(), c.vnc);
        EXPECT_EQ(m_wnd.GetSessType(), c.type);
    }
}

TEST_F(IMWndTest, SwitchingSessionsClearsTheInputOnlyForAnotherSession)
{
    m_wnd.SetCurSession(Session("s-a", 1));
    // textCursor() returns a copy, but inserting through it edits the shared document, so the text
    // does land in the edit.
    Input()->textCursor().insertText("draft");
    // Selecting the session that is already current must not cost the user the draft; the
    // comparison goes by session id, as the same id with a newly built CSessionInfo shows.
    m_wnd.SetCurSession(Session("s-a", 1));
    EXPECT_EQ(Input()->toPlainText(), "draft");
    m_wnd.SetCurSession(Session("s-b", 1));
    EXPECT_TRUE(Input()->toPlainText().isEmpty());
}

// The window is shown and filled first, so that the empty id, the cleared input and the hidden
// buttons are effects of ResetWnd and not just the state of a window that was never used.
TEST_F(IMWndTest, ResetEmptiesTheWindow)
{
    m_wnd.show();
    m_wnd.SetCurSession(Session("s-a", 1));
    Input()->textCursor().insertText("x");
    m_wnd.ResetWnd();
    EXPECT_TRUE(m_wnd.GetSessionId().isEmpty());
    EXPECT_EQ(m_wnd.GetSessType(), CSessionInfo().type);
    EXPECT_TRUE(Input()->toPlainText().isEmpty());
    EXPECT_EQ(Side()->currentWidget()->objectName(), "emptyPage");
    EXPECT_FALSE(Side()->isVisible());
    for (const char* hidden : {"groupFilesBtn", "startVncBtn", "historyMsgBtn", "voteBtnTool", "shakeBtn", "settingBtn"})
        EXPECT_FALSE(Child<QWidget>(&m_wnd, hidden)->isVisible()) << hidden;
    // The counterpart to the hidden buttons: were the whole window hidden, the checks above would
    // pass for the wrong reason, and this one would fail.
    EXPECT_TRUE(Child<QWidget>(&m_wnd, "sendBtn")->isVisible());
}

// The controller connects to every one of these, emitted or not.
TEST_F(IMWndTest, SignalAndSlotInterface)
{
    // Compared as an ordered list, so adding, removing, renaming or reordering a signal means
    // changing this list too. onInsertFileObjectWnd stands here twice because the meta-object has
    // two entries of that name, as an overload or a default argument produces.
    const QStringList signalNames = {"onUISetSendBtnType", "onUICloseWnd", "onUIRecvFile", "onUIInputRichEditEnterAt",
        "onInputRicheditFontChanged", "onUiCaptureBtnClick", "onUiVoteBtnClick", "onUISendBtnClicked",
        "onUIHistoryMsgShow", "onLoadMoreMsgAtTop", "onLoadMoreMsgAtTopAtTotalViewWnd", "onSessionChanged",
        "onUISearchEditTextChange", "onUiShowUserInfoCustomMenu", "onParticipantListDbClicked",
        "onParticipantMenuClicked", "onAtBtnClick", "onSendSMSPermissionChanged", "onEnterAtInTextEdit",
        "onGetBackDefaultDialog", "onShowSessHistory", "onUIInviteBtnClick", "onUITalkieJoinBtnClick",
        "onUITalkieInitiateBtnClick", "onUITalkieGlobalBarClick", "onUIModifyMultiShowTitle",
        "onUIOutputRichEditScrollChanged", "onIMWndShow", "onParticipantClicked", "onSingleSessPeerTitleClick",
        "onInsertFileObjectWnd", "onInsertFileObjectWnd", "onInsertFolderObjectWnd", "onUIOpenSessionSettingWnd",
        "onUIOpenHistoryMsgWnd", "onUIOpenSingleSettingWnd", "onForwardMsgList", "onMultiSelDeleteLocalMsgList",
        "onShowGroupAnnouncementDetail", "onUIReceiptBtnClicked", "onParticipantMenuRequest",
        "onCurrentMultiSelectMenuItem", "onTopButtonMenuClicked", "onUIReLoadUnreadMsgListAtBottom",
        "onAvatarMenuShow", "onUiShakeBtnClicked", "onUIAppMenuClick", "onUIOpenGroupFilesWnd",
        "onPasteRemoteDesktopMimeData", "onGotConnectionFromClient", "onShutDownDesktopServer",
        "onRemoteDeskopOptMsg", "onUiOpenRemoteDesktop"};
    const QMetaObject* meta = &CIMWnd::staticMetaObject;
    QStringList signalsSeen;
    QStringList slotsSeen;
    // Starting at methodOffset() leaves out what is inherited from the base classes. Signals are
    // all collected, while slots count only when their name begins with an underscore, so a public
    // slot without one does not change the total of 50.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal)
            signalsSeen << QString::fromLatin1(m.name());
        else if (m.methodType() == QMetaMethod::Slot && m.name().startsWith('_'))
            slotsSeen << QString::fromLatin1(m.name());
    }
    EXPECT_EQ(signalsSeen, signalNames);
    EXPECT_EQ(slotsSeen.size(), 50);
    EXPECT_EQ(slotsSeen.first(), "_onExitMultiSelectModel");
    EXPECT_EQ(slotsSeen.last(), "_onUiOpenRemoteDesktop");
}

// The peer's gid leaves the title click whole, also above 2^31 (a narrowed one opens another card).
TEST_F(IMWndTest, ThePeerTitleClickCarriesTheWholeGid)
{
    // Both ids lie above 2^32: the peer's is 2^32 + 56, so cutting it to 32 bits would leave 56
    // and the final comparison would fail. The two differ by one, which also exposes a mix-up of
    // the user and the peer.
    constexpr qint64 kMe = 4294967351LL;
    constexpr qint64 kPeer = 4294967352LL;
    // The session id joins both gids with a hyphen, and the window's own gid tells which half is
    // the peer. It is therefore set before the session is chosen.
    m_wnd.SetMyGid(kMe);
    m_wnd.SetCurSession(Session(QStringLiteral("4294967351-4294967352"), 0));
    QSignalSpy clicked(&m_wnd, &CIMWnd::onSingleSessPeerTitleClick);
    auto* title = m_wnd.findChild<CSessTitleLineEdit*>();
    ASSERT_NE(title, nullptr);
    // Emitting the title's signal directly stands in for a mouse click, so the test covers the
    // path from that signal to the window's own one and needs no geometry or visible window.
    emit title->onSessTitleClicked();
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].value<qint64>(), kPeer);
}

TEST_F(IMWndTest, CloseReportsTheSessionFirst)
{
    m_wnd.SetCurSession(Session("s-close", 1));
    QSignalSpy closed(&m_wnd, &CIMWnd::onUICloseWnd);
    // Calling the slot by name goes through the meta-object, which works whatever the slot's
    // access. The window lives in the calling thread, so the call runs at once and the spy is
    // filled when it returns. If the slot were renamed, nothing would run and the count would stay
    // 0.
    QMetaObject::invokeMethod(&m_wnd, "_onWindowCloseClicked");
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().first().toString(), "s-close");
}

TEST_F(IMWndTest, SendKeysPerMode)
{
    m_wnd.SetCurSession(Session("s-keys", 1));
    QSignalSpy send(&m_wnd, &CIMWnd::onUISendBtnClicked);
    struct Case {
        int mode;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        bool sends;
    };
    // Plain Return sends in Enter mode and breaks the line in Ctrl+Enter mode, and Ctrl+Return
    // does the reverse. Shift+Return follows plain Return's opposite as well: a new line in the
    // first mode, a send in the second. Alt+S sends in both.
    const std::vector<Case> cases = {
        {CIMWnd::kSendByEnter, Qt::Key_Return, Qt::NoModifier, "\r", true},
        {CIMWnd::kSendByEnter, Qt::Key_Return, Qt::ControlModifier, "", false},
        {CIMWnd::kSendByEnter, Qt::Key_Return, Qt::ShiftModifier, "\r", false},
        {CIMWnd::kSendByCtrlEnter, Qt::Key_Return, Qt::NoModifier, "\r", false},
        {CIMWnd::kSendByCtrlEnter, Qt::Key_Return, Qt::ControlModifier, "", true},
        {CIMWnd::kSendByCtrlEnter, Qt::Key_Return, Qt::ShiftModifier, "\r", true},
        {CIMWnd::kSendByEnter, Qt::Key_S, Qt::AltModifier, "s", true},
        {CIMWnd::kSendByCtrlEnter, Qt::Key_S, Qt::AltModifier, "s", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("mode %1 key %2 mods %3").arg(c.mode).arg(c.key).arg(int(c.mods)).toStdString());
        m_wnd.SetSendKeyMode(c.mode);
        Input()->clear();
        // The input is refilled for each row, so every key meets the same single line of text and
        // the block count afterwards shows whether a line break was added: 1 without, 2 with.
        Input()->textCursor().insertText("x");
        // The spy outlives the rows, so its record is emptied before the key; otherwise a send
        // from an earlier row would be counted again.
        send.clear();
        Key(Input(), c.key, c.mods, c.text);
        EXPECT_EQ(send.count(), c.sends ? 1 : 0);
        // Without sending, the key is a new line.
        EXPECT_EQ(Input()->document()->blockCount(), (c.sends || c.key == Qt::Key_S) ? 1 : 2);
    }
}

TEST_F(IMWndTest, AtSignOpensThePopupOnlyInGroups)
{
    // Type 11 is in the list on purpose: it is a group type too, yet the at sign does not emit the
    // signal there. The spy is created inside the loop after the switch, so it starts at zero for
    // each type.
    for (const int type : {1, 0, 11, 6}) {
        SCOPED_TRACE(type);
        m_wnd.SetCurSession(Session(QString("s-at-%1").arg(type), type));
        QSignalSpy at(&m_wnd, &CIMWnd::onUIInputRichEditEnterAt);
        Key(Input(), Qt::Key_At, Qt::ShiftModifier, "@");
        EXPECT_EQ(at.count(), type == 1 ? 1 : 0);
        if (type == 1)
            EXPECT_EQ(at.first().first().toString(), "s-at-1");
    }
}

TEST_F(IMWndTest, FilterTextAndMentionInsertion)
{
    m_wnd.SetCurSession(Session("s-f", 1));
    Input()->textCursor().insertText("hi @Li");
    // The filter is the text between the at sign and the cursor, here "Li". IsAtBeforeCursor is
    // false at the same moment because the character right before the cursor is "i", not the at
    // sign.
    EXPECT_EQ(m_wnd.GetAtFilterText(), "Li");
    EXPECT_FALSE(m_wnd.IsAtBeforeCursor());
    // The typed "@Li" is replaced and not added to: "hi " stays, then come one mention object and
    // a space. Were the filter text left in place, "@Li" would show up among the fragments.
    m_wnd.InsertAtObject("@Li Na", 4294967302, "Li");
    QStringList kinds;
    // Walks the fragments of the first block. Qt starts a new fragment where the character format
    // changes, so the mention object stands apart from the plain text on both sides and is
    // recognised by its object type.
    for (auto it = Input()->document()->begin().begin(); !it.atEnd(); ++it) {
        const auto fmt = it.fragment().charFormat();
        kinds << (fmt.objectType() == ClientUtils::kAtTextObject ? QString("@") : it.fragment().text());
    }
    EXPECT_EQ(kinds, (QStringList{"hi ", "@", " "}));

    // A full-width at sign counts too; with the cursor before it the filter is all after it.
    Input()->clear();
    Input()->textCursor().insertText(QString("a") + QChar(0xFF20));
    EXPECT_TRUE(m_wnd.IsAtBeforeCursor());
    Input()->textCursor().insertText("Wu");
    // This is a copy, so moving it does not move the edit's own cursor until setTextCursor hands
    // it back. After "z" is inserted the text is "za", the full-width at sign and "Wu", with the
    // cursor at position 1 and no at sign before it.
    QTextCursor cursor = Input()->textCursor();
    cursor.setPosition(0);
    Input()->setTextCursor(cursor);
    Input()->textCursor().insertText("z");
    EXPECT_EQ(m_wnd.GetAtFilterText(), "Wu");

    // An at sign after the cursor is left alone.
    Input()->clear();
    Input()->textCursor().insertText("x@y");
    cursor = Input()->textCursor();
    cursor.setPosition(0);
    Input()->setTextCursor(cursor);
    m_wnd.InsertAtObject("@Bo", 4294967303, "");
    EXPECT_TRUE(Input()->toPlainText().endsWith("x@y"));
}

// A group renamed to a longer title: the header shows it whole when there is room, else cut with an
// ellipsis, never clipped at the edit's edge.
TEST_F(IMWndTest, ARenamedGroupsTitleShowsWholeOrElidedNeverClipped)
{
    m_wnd.resize(900, 600);
    m_wnd.SetCurSession(Session("s-rename", 1));
    m_wnd.show();
    auto* title = Child<CSessTitleLineEdit>(&m_wnd, "titleLabel");
    // The titles grow from one short word to 120 wide characters, so both outcomes can occur. The
    // window keeps its size and session throughout, as in a rename while the chat is open.
    for (const QString& renamed : {QStringLiteral("Weekly"), QStringLiteral("Quarterly planning and budget"),
                                   QStringLiteral("Quarterly planning and budget review committee of the year"),
                                   QString(120, QChar(0x6587))}) {
        m_wnd.SetMainTitle(renamed);
        // Lets pending layout and resize events run first, because the width read below decides
        // whether the title counts as fitting.
        QApplication::processEvents();
        const QString shown = title->text();
        const QMargins margins = title->textMargins();
        // The width left for text: the contents rectangle without the text margins and 4 further
        // pixels. Comparing the shown text with this catches clipping, which text() alone would
        // not reveal.
        const int room = title->contentsRect().width() - margins.left() - margins.right() - 4;
        EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), room) << shown.toStdString();
        EXPECT_TRUE(shown == renamed || shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // A title whose width plus 12 pixels stays within kMaxWidth must appear whole, so eliding
        // everything would not pass. Wider titles may end in an ellipsis.
        if (title->fontMetrics().horizontalAdvance(renamed) + 12 <= CSessTitleLineEdit::kMaxWidth) {
            EXPECT_EQ(shown, renamed) << "room is made for a title that fits the header";
        }
    }
}

TEST_F(IMWndTest, TitleRules)
{
    auto* title = Child<CSessTitleLineEdit>(&m_wnd, "titleLabel");
    const QString sixty(60, QChar('t'));
    const QString long80(80, QChar('u'));
    // SetTitle takes 80 characters although an edited title of 61 is refused below: the length
    // rule applies to what the user types. GetFullTitle keeps the whole string even when the
    // visible text is shortened.
    title->SetTitle(long80); // from the server: shown, elided
    EXPECT_FALSE(title->text().isEmpty());
    EXPECT_EQ(title->GetFullTitle(), long80);

    m_wnd.SetCurSession(Session("s-t", 1));
    QSignalSpy changed(&m_wnd, &CIMWnd::onUIModifyMultiShowTitle);
    title->SetEditable(true);
    m_wnd.show();
    struct Case {
        QString typed;
        bool accepted;
        QString stored;
    };
    // The order matters, since the later rows expect the title stored by the first. That one types
    // 64 characters and is accepted because trimming leaves 60. The second has 61 and is refused,
    // and the third is empty once trimmed; both leave the 60 characters in place and emit nothing.
    const std::vector<Case> cases = {
        {"  " + sixty + "  ", true, sixty},
        {sixty + "x", false, sixty},
        {"   ", false, sixty},
    };
    for (const auto& c : cases) {
        changed.clear();
        // Editing is framed by focus events: the text is set between FocusIn and FocusOut, and the
        // outcome is checked after FocusOut. Sending them directly avoids depending on the
        // platform to activate the window.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(title, &in);
        title->setText(c.typed);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(title, &out);
        EXPECT_EQ(changed.count(), c.accepted ? 1 : 0);
        EXPECT_EQ(title->GetFullTitle(), c.stored);
    }
}

TEST_F(IMWndTest, LanguageChangeRetranslatesInPlace)
{
    auto* send = Child<QPushButton>(&m_wnd, "sendBtn");
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&m_wnd, &change);
    // The same pointer before and after shows that the button was kept and not rebuilt, so
    // connections and pointers held elsewhere stay valid across a language change.
    EXPECT_EQ(send, Child<QPushButton>(&m_wnd, "sendBtn"));
    EXPECT_EQ(send->text(), "Send");
}

} // namespace

namespace {

TEST_F(IMWndTest, ReceiptModes)
{
    auto* receipt = Child<QPushButton>(&m_wnd, "receiptBtn");
    m_wnd.show();
    struct Case {
        int sessType;
        int mode;
        bool visible, enabled, checked, property;
        bool getChecked;
    };
    // Mode 0 shows a checked button that cannot be changed, mode 1 an unchecked and mode 2 a
    // checked one that can, and mode 3 hides it. The last three values of the mode 3 row are not
    // compared, because those checks run only up to mode 2.
    const std::vector<Case> cases = {
        {1, 0, true, false, true, true, true},
        {1, 1, true, true, false, false, false},
        {1, 2, true, true, true, true, true},
        {1, 3, false, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_wnd.SetCurSession(Session("s-r", c.sessType));
        m_wnd.SetReceiptMode(c.mode);
        EXPECT_EQ(receipt->isVisible(), c.visible);
        EXPECT_EQ(receipt->isEnabled(), c.enabled);
        if (c.mode <= 2) {
            EXPECT_EQ(receipt->isChecked(), c.checked);
            EXPECT_EQ(receipt->property("isCheckedProperty").toBool(), c.property);
            EXPECT_EQ(m_wnd.GetReceiptChecked(), c.getChecked);
        }
    }
    // An interconnected group only disables the button, which then counts as checked.
    m_wnd.SetCurSession(Session("s-rca", 11));
    // Mode 1 is the telling one here: in a type 1 session it gives an enabled button that counts
    // as unchecked, so both results below come from the session type.
    m_wnd.SetReceiptMode(1);
    EXPECT_FALSE(receipt->isEnabled());
    EXPECT_TRUE(m_wnd.GetReceiptChecked());
}

TEST_F(IMWndTest, InvalidSendKeyModeChangesNothing)
{
    auto* hint = Child<QLabel>(&m_wnd, "label");
    // Setting a known mode first lets the checks show that the old value survives. The hint's text
    // is read back instead of spelled out, so the test does not depend on its wording.
    m_wnd.SetSendKeyMode(CIMWnd::kSendByCtrlEnter);
    const QString text = hint->text();
    m_wnd.SetSendKeyMode(2);
    EXPECT_EQ(m_wnd.GetSendKeyMode(), CIMWnd::kSendByCtrlEnter);
    EXPECT_EQ(hint->text(), text);
}

TEST_F(IMWndTest, ForbiddenInputKeepsTheReceiptButton)
{
    m_wnd.SetCurSession(Session("s-ban", 1));
    auto* receipt = Child<QPushButton>(&m_wnd, "receiptBtn");
    // Mode 1 leaves the receipt button enabled, so a ban that disabled it along with the send and
    // face buttons would be noticed.
    m_wnd.SetReceiptMode(1);
    m_wnd.SetInputForbidden(true);
    EXPECT_TRUE(m_wnd.IsInputDisabled());
    EXPECT_FALSE(Child<QPushButton>(&m_wnd, "sendBtn")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(&m_wnd, "faceBtn")->isEnabled());
    EXPECT_TRUE(receipt->isEnabled());
    m_wnd.SetInputForbidden(false);
    EXPECT_FALSE(m_wnd.IsInputDisabled());
    EXPECT_TRUE(Child<QPushButton>(&m_wnd, "faceBtn")->isEnabled());
}

TEST_F(IMWndTest, EscapeGoesBackToTheDefaultPage)
{
    QSignalSpy back(&m_wnd, &CIMWnd::onGetBackDefaultDialog);
    Key(Input(), Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(back.count(), 1);
}

} // namespace

namespace {

TEST_F(IMWndTest, GroupTitleIsEditableForOwnersAndRenameRights)
{
    auto* title = Child<CSessTitleLineEdit>(&m_wnd, "titleLabel");
    struct Case {
        bool owner;
        int right;
        bool editable;
    };
    // Ownership suffices with right 0, and right 1 suffices without ownership. Right 2 does not,
    // so the value is not read as "anything but zero". IsEditable is checked after SetMainTitle,
    // so setting a title must not undo the rights.
    for (const Case& c : {Case{true, 0, true}, Case{false, 1, true}, Case{false, 2, false}, Case{false, 0, false}}) {
        SCOPED_TRACE(c.right);
        m_wnd.SetSessRight(c.owner, true, c.right);
        m_wnd.SetMainTitle("Release planning");
        EXPECT_EQ(title->IsEditable(), c.editable);
    }
    // The last row left neither ownership nor right 1, and passing true here does not make the
    // title editable.
    m_wnd.SetTitleEditable("Li Na", true);
    EXPECT_FALSE(title->IsEditable());
}

TEST_F(IMWndTest, PersonCard)
{
    m_wnd.SetCurSession(Session("s-4294967301", 0));
    IMShowInfo info;
    info.title = "Li Na";
    info.peerAccount = "lina";
    info.peerDeptText = "R&D <b>core</b>";
    info.peerPhone = "";
    info.peerEmail = "lina@example.com";
    info.peerDeleted = true; // deleted but not left: still the department
    m_wnd.SetPersonInfo(info);
    auto* sub = Child<QLabel>(&m_wnd, "subTitleLabel");
    EXPECT_EQ(sub->text(), "R&D <b>core</b>");
    // The department is shown as plain text, so its tags appear literally and need no escaping.
    // The check on the company name further down differs: there the label's text itself must hold
    // the escaped form.
    EXPECT_EQ(sub->textFormat(), Qt::PlainText);
    auto* phone = Child<QLineEdit>(&m_wnd, "userTelText");
    EXPECT_EQ(phone->text(), "Not Filled");
    // "Not Filled" is display text only. The attribute stored with the field stays empty, so code
    // reading it cannot take the placeholder for a phone number.
    EXPECT_TRUE(phone->property("attr").value<DisplayUserInfoAttr>().value.isEmpty());
    EXPECT_EQ(Child<QLineEdit>(&m_wnd, "userEmailText")->property("attr").value<DisplayUserInfoAttr>().value,
        "lina@example.com");

    // The same info object is changed step by step, so peerDeleted is still true here. With both
    // flags set, having left wins over the department.
    info.peerLeft = true;
    m_wnd.SetPersonInfo(info);
    EXPECT_EQ(sub->text(), "Dimission");

    info.peerLeft = false;
    info.peerDeleted = false;
    info.peerOtherEnt = true;
    info.peerEntName = "<img src=x>Acme";
    m_wnd.SetPersonInfo(info);
    EXPECT_TRUE(sub->text().contains("&lt;img src=x&gt;Acme"));
    EXPECT_FALSE(sub->text().contains("<img src=x>"));

    m_wnd.SetUserSign(QString());
    EXPECT_EQ(Child<QPlainTextEdit>(&m_wnd, "worknoteTextEdit")->toPlainText(), "Not Filled");

    // The peer's name in the tool tip is shown as it stands, never as markup.
    info.title = "<img src=\"file:///etc/hostname\">Li";
    m_wnd.SetPersonInfo(info);
    // Qt tool tips detect rich text by themselves, so a name that looks like markup would be
    // rendered as such unless it is escaped first.
    const QString tip = Child<QWidget>(&m_wnd, "userNameText")->toolTip();
    EXPECT_TRUE(tip.contains("&lt;img")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<img")) << tip.toStdString();
}

TEST_F(IMWndTest, AnnouncementBannerAndMembers)
{
    m_wnd.show();
    m_wnd.SetCurSession(Session("s-rca", 11));
    // Permission alone is not enough: a type 11 session keeps the button hidden. It is granted
    // again after the switch to type 1, where the same call shows the button.
    m_wnd.SetAnnounceEditable(true);
    EXPECT_FALSE(Child<QPushButton>(&m_wnd, "announceEditableBtn")->isVisible());
    m_wnd.SetCurSession(Session("s-g", 1));
    m_wnd.SetAnnounceEditable(true);
    EXPECT_TRUE(Child<QPushButton>(&m_wnd, "announceEditableBtn")->isVisible());

    GroupAnnouncementInfo note;
    note.title = "Freeze";
    note.content = "No merges after Friday";
    m_wnd.SetAnnouncement("Announcement", note);
    // The title another user wrote is plain text.
    EXPECT_EQ(Child<QLabel>(&m_wnd, "announcementTitle")->textFormat(), Qt::PlainText);
    EXPECT_EQ(Child<QStackedWidget>(&m_wnd, "noticeContentStackedWidget")->currentWidget()->objectName(),
        "noticeContentPage");
    auto* banner = m_wnd.findChild<CRemindBanner*>();
    ASSERT_NE(banner, nullptr);
    // The banner is addressed by session id, so a late call for a session that is no longer
    // current must not show it in this one.
    m_wnd.SetRemindBannerVisible("s-other", true);
    EXPECT_FALSE(banner->isVisible());
    m_wnd.SetRemindBannerVisible("s-g", true);
    EXPECT_TRUE(banner->isVisible());

    auto* members = m_wnd.GetParticipantListView();
    // The rows carry their record under role 257 only: without the member painter they show blank.
    EXPECT_NE(qobject_cast<SessParticipantListDelegate*>(members->itemDelegate()), nullptr);
    EXPECT_NE(qobject_cast<SessParticipantListDelegate*>(m_wnd.GetParticipantSearchListView()->itemDelegate()),
              nullptr);
    // The view is the model's parent and deletes it with itself, so the test frees nothing. The
    // model must be set before rows are added.
    members->SetModel(new CParticipantItemModel(members));
    m_wnd.AddParticipantGroupItem("Acme", 2, false, -1);
    m_wnd.AddParticipantItem(QString(), "Li Na", 4294967301, -1, 2);
    // The fourth argument is the row: -1 appends, 1 inserts there. The list becomes Acme, Wu Bo,
    // Li Na, which is why the double click on row 1 below reports 4294967302 and not the member
    // added first.
    m_wnd.AddParticipantItem(QString(), "Wu Bo", 4294967302, 1, 0); // inserted under the heading
    ASSERT_EQ(members->RowCount(), 3);
    QSignalSpy clicked(&m_wnd, &CIMWnd::onParticipantClicked);
    QSignalSpy dbl(&m_wnd, &CIMWnd::onParticipantListDbClicked);
    // A heading is a row like the others to the view, so the window has to filter it out; passing
    // it on would report a participant that does not exist.
    emit members->clicked(members->model()->index(0, 0)); // the heading
    emit members->doubleClicked(members->model()->index(0, 0));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(dbl.count(), 0);
    emit members->doubleClicked(members->model()->index(1, 0));
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.first().first().toLongLong(), 4294967302);
    m_wnd.ClearParticipantList();
    EXPECT_EQ(members->RowCount(), 0);
}

} // namespace

namespace {

TEST_F(IMWndTest, MultiSelectBarShowsItsButtonsWhole)
{
    m_wnd.resize(900, 700);
    m_wnd.show();
    // invokeMethod returns false when no slot of that name exists, so a renamed slot stops the
    // test here and not at a confusing page check later.
    ASSERT_TRUE(QMetaObject::invokeMethod(&m_wnd, "_onChangeToMultiSelect"));
    auto* bottom = Child<QStackedWidget>(&m_wnd, "bottomStackedWidget");
    auto* bar = Child<QWidget>(&m_wnd, "multiSelectFixPage");
    ASSERT_EQ(bottom->currentWidget(), Child<QWidget>(&m_wnd, "multiSelectedPage"));
    QApplication::processEvents();
    EXPECT_GE(bar->height(), bar->minimumSizeHint().height());
    QList<QToolButton*> buttons;
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        // The bar also may hold buttons that are hidden in this state; those have no meaningful
        // geometry, so the count of 3 and the checks below concern the visible ones.
        if (button->isVisible()) {
            buttons << button;
        }
    }
    ASSERT_EQ(buttons.size(), 3);
    for (QToolButton* button : buttons) {
        // The whole button lies inside the bottom area: nothing cut at its foot.
        const QRect inBottom(button->mapTo(bottom, QPoint(0, 0)), button->size());
        EXPECT_TRUE(bottom->rect().contains(inBottom)) << button->objectName().toStdString();
        // A label may span several lines. Each is measured alone, because the width of the joined
        // string would add the lines up and fail a button that fits.
        for (const QString& line : button->text().split(QLatin1Char('\n'))) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(line), button->width()) << line.toStdString();
        }
    }
}

TEST_F(IMWndTest, MemberSearchIsAFramedFieldWithItsWholePlaceholder)
{
    m_wnd.resize(900, 700);
    m_wnd.show();
    m_wnd.ShowParticipantSearchPage(false);
    auto* search = Child<QLineEdit>(&m_wnd, "searchLineEdit");
    // Applies the style sheet now, so that the grabbed image and the font metrics reflect the
    // final look.
    search->ensurePolished();
    // A white box with a frame on the panel's grey, tall enough for its text.
    const QImage image = search->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::white));
    bool framed = false;
    // Scans the middle column from the top edge down to half the height. One pixel of the frame
    // colour is enough, so the frame's thickness and exact row are left open.
    for (int y = 0; y < image.height() / 2; ++y) {
        framed = framed || image.pixelColor(image.width() / 2, y) == QColor(0xD6, 0xDC, 0xE6);
    }
    EXPECT_TRUE(framed);
    EXPECT_GE(search->height(), search->fontMetrics().height() + 8);
    EXPECT_LE(search->fontMetrics().horizontalAdvance(search->placeholderText()), search->width() - 16);
}

TEST_F(IMWndTest, MemberSearchKeys)
{
    auto* members = m_wnd.GetParticipantListView();
    members->SetModel(new CParticipantItemModel(members));
    for (const char* name : {"A", "B", "C"})
        m_wnd.AddParticipantItem(QString(), name, 4294967301, -1, 0);
    m_wnd.ShowParticipantSearchPage(false);
    auto* search = Child<QLineEdit>(&m_wnd, "searchLineEdit");
    // The keys go to the search field, yet it is the member list's current row that moves, so the
    // user can pick a member without leaving the field. Four presses on three rows run past the
    // end, which must neither wrap round nor clear the current row.
    Key(search, Qt::Key_Down, Qt::NoModifier);
    Key(search, Qt::Key_Down, Qt::NoModifier);
    Key(search, Qt::Key_Down, Qt::NoModifier);
    Key(search, Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(members->currentIndex().row(), 2); // the last row stays current
    Key(search, Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(members->currentIndex().row(), 1);
    Key(search, Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(members->currentIndex().row(), 0);
    QSignalSpy dbl(&m_wnd, &CIMWnd::onParticipantListDbClicked);
    // Return in the search field acts like a double click on the current member and emits the same
    // signal once.
    Key(search, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(dbl.count(), 1);
}

} // namespace

namespace {

TEST_F(IMWndTest, ChosenFilesAgainstTheUploadLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // resize() gives the file its length without writing the data. The QFile closes when the
    // lambda ends, so the file is complete before its path reaches InsertChosenFile.
    auto write = [&dir](const char* name, qint64 size) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return file.fileName();
    };
    // 3145733 bytes, five more than 3 MB. The limit is inclusive, so a file of exactly this size
    // is inserted while one byte more is refused, and the message rounds the limit down to 3 MB.
    constexpr qint64 kLimit = 3 * 1048576 + 5;
    m_wnd.SetUploadLimitSource([] { return kLimit; });
    m_wnd.InsertChosenFile(write("exact.bin", kLimit));
    // An embedded object appears in plain text as the single object replacement character, so this
    // shows that exactly one object and no other text was inserted.
    EXPECT_EQ(Input()->toPlainText(), QString(QChar::ObjectReplacementCharacter));

    struct Case {
        const char* name;
        qint64 size;
        qint64 limit;
        QString text;
    };
    // An empty file is refused even though it is under the limit, and a limit of -1 means that
    // none is known, which refuses the file instead of letting any size through.
    const std::vector<Case> cases = {
        {"over.bin", kLimit + 1, kLimit, "File size too large, server limit are 3 MB"},
        {"empty.bin", 0, kLimit, "Can not send zero size of file"},
        {"nolimit.bin", 10, -1, "Server size not have upload limit settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input()->clear();
        const qint64 limit = c.limit;
        // The window keeps this function beyond the statement, so the limit is captured by value.
        m_wnd.SetUploadLimitSource([limit] { return limit; });
        // Created before the call, since the message box comes up during InsertChosenFile. A new
        // one per row means asked and text cannot stem from the row before.
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        m_wnd.InsertChosenFile(write(c.name, c.size));
        EXPECT_TRUE(answer.asked);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_TRUE(Input()->toPlainText().isEmpty());
    }
}

} // namespace
