// The chat widgets under a real window manager: the emoticon window's closing on activation, and
// pictures of the settings dialog, the emoticon window, member rows and tips for people to look
// at, written to <build>/screenshots/chat/ as "<name>@<scale>.png". ctest runs the program at
// QT_SCALE_FACTOR 1 and 1.5.

#include "data/datamgr/session_sync_rules.h"
#include "test_support.h"
#include "ui/chat/widgets/face_wnd.h"
#include "ui/chat/widgets/msg_tip_widgets.h"
#include "ui/chat/widgets/participant_list.h"
#include "ui/chat/widgets/session_setting_wnd.h"
#include "ui/chat/widgets/rich_edit.h"
#include "ui/chat/widgets/text_objects.h"
#include "client_utils/gui/rich_text_render.h"
#include "data/content_segments.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Shows chat widgets in real windows and saves their pictures under names that carry the scale
// factor, so runs at different scales do not overwrite each other. Each picture takes the same
// road through Shoot: show, wait until exposed, let painting settle, grab and save. The emoticon
// window's test checks behaviour as well, by moving the activation from one window to another, and
// needs each activation confirmed before the next step. The other tests fill widgets with sample
// data and leave the judging mostly to people.
QString ShotPath(const QString& name)
{
    const QString dir = velmo::test::BinaryDir() + QStringLiteral("/screenshots/chat");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QLatin1Char('@') + qEnvironmentVariable("QT_SCALE_FACTOR", "1")
           + QStringLiteral(".png");
}

// A failed ASSERT leaves only this helper, so the calling test goes on with its next step.
void Shoot(QWidget* w, const QString& name)
{
    // w may be a child: its top-level window is shown and waited for, but only w itself is
    // grabbed.
    w->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window())) << name.toStdString();
    // Exposed only means that the window is on screen. These 50 ms of event loop let delayed
    // layouts and repaints run before the grab.
    QTest::qWait(50);
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(ShotPath(name))) << ShotPath(name).toStdString();
}

// The gids count up from 4294967401, above the 32-bit range. Each call starts there again, so they
// are distinct only within one list.
SessSettingUserRows Rows(const QStringList& names)
{
    SessSettingUserRows rows;
    qint64 gid = 4294967400;
    for (const QString& name : names) {
        SessSettingUserRow row;
        row.gid = ++gid;
        row.name = name;
        row.iconPath = QStringLiteral(":/common_res/200_001c.png");
        rows.push_back(row);
    }
    return rows;
}

TEST(CFaceWndGui, HidesWhenAnotherWindowIsActivated)
{
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("chat"));
    owner.resize(300, 200);
    owner.move(600, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // The chat window has to be active before the emoticon window shows, or there would be no
    // activation to lose later on.
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, 10000)) << "the window manager activates the chat window";

    // Every focus change the window system reports from here on, for a failure's message.
    QStringList focusChanges;
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &owner, [&focusChanges](QWindow* w) {
        // The signal carries null when no window of this application has the focus.
        focusChanges << (w ? w->title() : QStringLiteral("none"));
    });
    CFaceWnd face;
    QSignalSpy chosen(&face, &CFaceWnd::onSysFaceItemClicked);
    // At 425 pixels wide it ends at x 525, clear of the chat window, which starts at x 600.
    face.move(100, 100);
    face.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&face));
    Shoot(&face, QStringLiteral("face_wnd"));
    // Nothing hides it while the chat window keeps the focus, also when the window manager hands
    // the chat window the focus once more after the popup showed (it focuses a new window itself
    // and again when asked; on a busy machine the second comes late).
    owner.activateWindow();
    // Nothing signals that a window stayed open, so the wait is a fixed one. The check after it is
    // an ASSERT because a window already hidden would let the last part of the test pass at once.
    QTest::qWait(300);
    ASSERT_TRUE(face.isVisible()) << "focus changes: " << focusChanges.join(QStringLiteral(", ")).toStdString();

    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(200, 100);
    other.move(600, 400);
    other.show();
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !face.isVisible(); }, 10000)) << "focus window: " << (QGuiApplication::focusWindow() ? qPrintable(QGuiApplication::focusWindow()->title()) : "none");
    // Closing because another window became active must not count as choosing an emoticon.
    EXPECT_EQ(chosen.count(), 0);
}

TEST(CSessionSettingWndGui, Screenshots)
{
    {
        CSessionSettingWnd single;
        single.SetSessType(0, false);
        single.SetOwnerState(true, 0);
        single.SetAvatarWidgetVisible(false);
        single.SetNoDisturb(true);
        single.SetFav(false);
        Shoot(&single, QStringLiteral("setting_single"));
        // Read after Shoot has shown the dialog, so this is the height it has on screen.
        EXPECT_EQ(single.height(), 230);
    }
    // Fills both group dialogs with the same data, so that their pictures differ only by the role:
    // 2 passes true for the upload, mute and editor rights, 0 passes false.
    auto group = [](CSessionSettingWnd& wnd, int role) {
        wnd.SetSessId(QStringLiteral("g-100"));
        wnd.SetSessType(1, true);
        wnd.SetOwnerState(true, role);
        wnd.AddOwnerComboItem(QStringLiteral("Alice Zhang"), 4294967401);
        wnd.AddOwnerComboItem(QStringLiteral("Bob Li"), 4294967402);
        // Names its owner by gid, one of the two just added to the combo box.
        wnd.SetCurrentOwner(4294967401);
        wnd.SetAllowInvite(true);
        wnd.SetAllowQuit(true);
        wnd.SetAllowModifyName(false);
        wnd.SetUploadPermission(role != 0, false);
        wnd.SetGroupAvatar(QStringLiteral(":/common_res/200_025.png"));
        SessMuteInfo mute;
        mute.mute = true;
        wnd.SetMuteSetting(role != 0, mute, Rows({QStringLiteral("Carol Wang"), QStringLiteral("Dan Zhao")}));
        wnd.SetAnnounceEditorList(role != 0, Rows({QStringLiteral("Erin Sun")}));
    };
    CSessionSettingWnd owner;
    group(owner, 2);
    Shoot(&owner, QStringLiteral("setting_group_owner"));
    CSessionSettingWnd member;
    group(member, 0);
    Shoot(&member, QStringLiteral("setting_group_member"));
}

TEST(ChatWidgetsGui, MemberRowsTipsAndBubble)
{
    // On the stack and the ancestor of every widget below, so leaving the test deletes them all.
    QWidget panel;
    panel.setStyleSheet(QStringLiteral("background: white;"));
    auto* layout = new QVBoxLayout(&panel);
    auto* list = new CParticipantListView(&panel);
    // Model and delegate get the list as their parent and are deleted with it.
    auto* model = new CParticipantItemModel(list);
    list->SetModel(model);
    list->SetDelegate(new SessParticipantListDelegate(list));
    list->setFixedSize(240, 160);
    list->setStyleSheet(QStringLiteral("QListView::item { height: 28px; }")); // as the side panel styles it
    ParticipantItemInfo heading;
    heading.isGroup = true;
    heading.count = 3;
    // Longer than a 240 pixel row can hold, like the third member's name, so the picture shows how
    // both are cut.
    heading.groupText = QStringLiteral("Acme International Trading Company Limited");
    list->AddItem(heading);
    const char* names[] = {"Alice Zhang", "Bob Li", "Carol Wang with a rather long display name"};
    for (int i = 0; i < 3; ++i) {
        ParticipantItemInfo member;
        member.name = QString::fromLatin1(names[i]);
        member.avatarPath = QStringLiteral(":/common_res/200_001c.png");
        // The first row is the owner, the second an admin and the third neither, so each kind of
        // row is in the picture.
        member.isOwner = i == 0;
        member.isAdmin = i == 1;
        list->AddItem(member);
    }
    layout->addWidget(list);

    auto* pill = new CAtBtn(&panel);
    pill->SetText(QStringLiteral("12"));
    pill->setFixedSize(32, 40);
    layout->addWidget(pill);
    auto* tip = new CNewMsgTipTextWidget(&panel);
    tip->setFixedSize(196, 34);
    // The tags should appear as typed characters, and true puts the mention notice before the
    // text.
    tip->SetTipText(QStringLiteral("Please look at the <b>draft</b> before the meeting this afternoon"), true);
    layout->addWidget(tip);

    auto* bubble = new CRichEdit(&panel);
    // Custom objects are drawn by handlers registered for their type, so this comes before the
    // quote and the emoticons are inserted.
    RegisterTextObjects(bubble);
    bubble->setFixedSize(360, 150);
    QTextCharFormat quote;
    quote.setObjectType(ClientUtils::kReplyTextObject);
    quote.setProperty(ClientUtils::kRichTextProperty1, QStringLiteral("Bob Li: where are the slides?"));
    // One replacement character stands for the whole quote; its words travel in the format's
    // property.
    bubble->textCursor().insertText(QString(QChar::ObjectReplacementCharacter), quote);
    bubble->textCursor().insertText(QStringLiteral("\nIn the shared folder "));
    auto face = std::make_shared<UISysFaceSegment>();
    face->code = QStringLiteral("/::)");
    bubble->InsertSysFace(face);
    face->code = QStringLiteral("/::+");
    bubble->InsertSysFace(face);
    // Marking text as an anchor gives it no look of its own, so colour and underline are set
    // beside the address.
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://docs.example.com/slides"));
    link.setForeground(QColor(QStringLiteral("#007fff")));
    link.setFontUnderline(true);
    bubble->textCursor().insertText(QStringLiteral(" https://docs.example.com/slides"), link);
    layout->addWidget(bubble);
    Shoot(&panel, QStringLiteral("member_rows_tips_bubble"));
}

} // namespace
