// The settings dialogs on a real X server: a hotkey set in the window fires on a real key press,
// the picker's picture follows the real mouse, and pictures of every settings page and dialog
// for people to look at, written to <build>/screenshots/settings/ as "<name>@<scale>.png".
// ctest runs the program at QT_SCALE_FACTOR 1 and 1.5.

#include "../x11_input.h"
#include "ui/shared/app_translations.h"
#include "ui/dialogs/setting_controller.h"
#include "ui/dialogs/about_wnd.h"
#include "ui/dialogs/app_setting_wnd.h"
#include "ui/dialogs/announcement_detail_wnd.h"
#include "ui/dialogs/check_detail_wnd.h"
#include "ui/dialogs/info_detail_wnd.h"
#include "ui/dialogs/receipt_detail_wnd.h"
#include "ui/shared/remind_banner.h"
#include "ui/dialogs/avatar/avatar_select_wnd.h"
#include "ui/dialogs/avatar/drag_scroll_area.h"
#include "x11_pointer.h"

#include "qhotkey.h"
#include "test_support.h"

#include "data/content_segments.h"
#include "model/setting_model.h"
#include "platform/device_identity.h"

#include <QAbstractButton>
#include <QDir>
#include <QKeySequenceEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "settings_test_util.h"

#include <gtest/gtest.h>

namespace {

QString ShotPath(const QString& name)
{
    const QString dir = velmo::test::BinaryDir() + QStringLiteral("/screenshots/settings");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QLatin1Char('@') + qEnvironmentVariable("QT_SCALE_FACTOR", "1") +
           QStringLiteral(".png");
}

// Returns void because the ASSERT macros need it. A failed one ends this function alone, and the
// caller goes on to its next picture.
void Shoot(QWidget* w, const QString& name)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << name.toStdString();
    // Exposed means that the window is on screen, not that its layout and painting have settled,
    // hence the short wait.
    QTest::qWait(80);
    // grab() renders the widget itself, so other windows lying over it do not get into the
    // picture.
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(ShotPath(name))) << ShotPath(name).toStdString();
}

DisplayUserInfoAttrList ProfileLines()
{
    DisplayUserInfoAttrList lines(3);
    // The values follow the order of the struct's members: label, value, kind, id, editable,
    // visible.
    lines[0] = {QStringLiteral("Title:"), QStringLiteral("Product engineer"), 0, QStringLiteral("4"), false, true};
    lines[1] = {QStringLiteral("Employee No.:"), QStringLiteral("E-4711"), 1, QStringLiteral("7"), true, true};
    lines[2] = {QStringLiteral("Mobile:"), QStringLiteral("+44 20 7946 0018"), 0, QStringLiteral("5"), false, true};
    return lines;
}

// A picture on which a shifted crop can be seen: the hue runs from 0 to 358 across the width (999
// * 359 / 1000), the brightness from 90 at the top to 249 at the bottom.
QPixmap Landscape()
{
    QImage image(1000, 800, QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            image.setPixelColor(x, y, QColor::fromHsv((x * 359) / image.width(), 160, 90 + (y * 160) / 800));
        }
    }
    return QPixmap::fromImage(image);
}

// A real click at a point of the screen, in logical coordinates.
void ClickAt(const QPoint& global, const QWidget* anyWindow)
{
    // The pointer is moved in device pixels. At a ratio of 1.5 the logical point (200, 100)
    // becomes (300, 150); the window passed in serves just to give the ratio.
    framix_test::PointerTo((QPointF(global) * anyWindow->devicePixelRatioF()).toPoint());
    // The waits give the X server and the event loop time to pass on each step; move, press and
    // release would otherwise follow each other without a pause.
    QTest::qWait(50);
    framix_test::PointerButton(true);
    QTest::qWait(30);
    framix_test::PointerButton(false);
    QTest::qWait(150);
}

CInfoDetailWnd* FilledCard()
{
    // The card is a shared instance. It keeps its content from one test to the next, so everything
    // a picture shows is set again here, and callers hide it instead of deleting it.
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    card->SetAvatarSource([](qint64) { return QStringLiteral(":/common_res/200_001.png"); });
    card->SetUser(900000001, false);
    card->SetAvatar(QStringLiteral(":/common_res/200_001.png"));
    card->SetName(QStringLiteral("Grace Hopper"));
    IMShowInfo state;
    state.peerState = 1;
    card->SetState(state);
    card->SetGender(1);
    card->SetAccount(QStringLiteral("grace"));
    DisplayUserInfoAttrList lines(5);
    lines[0] = {QStringLiteral("Cel.:"), QStringLiteral("+44 7700 900123"), 0, QStringLiteral("5"), false, true};
    lines[1] = {QStringLiteral("Email:"), QStringLiteral("grace@example.com"), 0, QStringLiteral("6"), false, true};
    // An attribute without a value, to show how the card deals with one among filled lines.
    lines[2] = {QStringLiteral("Employee No.:"), QString(), 1, QStringLiteral("7"), false, true};
    lines[3] = {QStringLiteral("Dept.:"), QStringLiteral("Research / Compilers"), 2, QStringLiteral("12"), false, true};
    lines[4] = {QStringLiteral("Title:"), QStringLiteral("Rear admiral"), 3, QStringLiteral("12"), false, true};
    card->SetAttrList(QStringLiteral("Ship it."), lines);
    card->SetFavorite(true);
    card->SetOnlineNotify(false);
    return card;
}

// Every page of the settings window, the server page in both forms and the about window, each
// picture's name ending in suffix.
void ShootSettingsAndAbout(const QString& suffix)
{
    // Set before the window is built and put back to 0 further down, as the flag would otherwise
    // reach the later windows and tests.
    SetCustomServerFlag(1);
    CAppSettingWnd wnd;
    wnd.SetAvatar(QStringLiteral(":/common_res/200_001.png"));
    wnd.SetAvatarModifiable(true);
    wnd.SetName(QStringLiteral("Ada Lovelace"));
    wnd.SetAccount(QStringLiteral("ada"));
    wnd.SetGender(1);
    wnd.SetUserAttrList(ProfileLines());
    wnd.SetRecvFilePath(QDir::homePath() + QStringLiteral("/Documents/Velmo/files"));
    wnd.SetAutoDownFileSize(5);
    wnd.SetAwayTime(5);
    wnd.SetPopupCard(true);
    wnd.SetAllowRecvWinShake(true);
    wnd.SetScreenShotHotKey(QStringLiteral("Alt+2"));
    wnd.SetActiveWndHotKey(QStringLiteral("Alt+1"));
    wnd.ShowServerType(1);
    wnd.SetServerHosts(QStringLiteral("im.example.com"), QStringLiteral("10.0.4.17"));
    wnd.SetServerPort(443);
    wnd.SetPasswordPageHtml(QStringLiteral("<p style='font:13px sans-serif;color:#5f5f5f;padding:20px'>"
                                           "No permission to modify password, please contact your administrator.</p>"));
    // The order must match the page indexes, since the loop uses one number for the page and for
    // its name.
    const char* const pages[] = {"settings-personal", "settings-general", "settings-password", "settings-hotkey",
                                 "settings-server"};
    for (int page = 0; page < 5; ++page) {
        wnd.SwitchToPage(page);
        // The password page is drawn by the web engine, which needs longer than the short wait in
        // Shoot; without this the picture could show an empty page.
        if (page == 2) {
            QTest::qWait(600);
        }
        Shoot(&wnd, QLatin1String(pages[page]) + suffix);
    }
    wnd.close();
    SetCustomServerFlag(0);
    // The other form of the server page, with the number in place of hosts and port, comes from a
    // second window so that nothing of the first one remains in it.
    CAppSettingWnd corp;
    corp.ShowServerType(0);
    corp.SetBuinText(QStringLiteral("600123"));
    corp.SwitchToPage(4);
    Shoot(&corp, QStringLiteral("settings-server-corp-id") + suffix);
    corp.close();

    CAboutWnd about;
    about.SetNewVersionTipVisible(true);
    Shoot(&about, QStringLiteral("about") + suffix);
    about.close();
}

} // namespace

TEST(SettingsGui, CardShowsTheBigAvatarOnItsAvatarAndHidesOnAClickElsewhere)
{
    QWidget elsewhere;
    // Placed to the right of the card, which goes to (100, 100), so that a click in its middle
    // lands outside the card.
    elsewhere.setGeometry(700, 100, 300, 300);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    CInfoDetailWnd* card = FilledCard();
    card->move(100, 100);
    card->show();
    // Called once the card is filled and shown, so the height fits the lines it holds.
    card->AdjustHeight();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
    QTest::qWait(100);
    QWidget* head = Child(card, "headImgLabel");
    ClickAt(head->mapToGlobal(head->rect().center()), card);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->BigAvatar()->isVisible(); }));
    // Opening the big avatar must not count as a click elsewhere, which would hide the card.
    EXPECT_TRUE(card->isVisible());
    // The click goes to another window of the same program; the card and its big avatar have to
    // disappear together.
    ClickAt(elsewhere.mapToGlobal(elsewhere.rect().center()), card);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card->isVisible(); }));
    EXPECT_FALSE(card->BigAvatar()->isVisible());
}

TEST(SettingsGui, HotKeySetInTheWindowFiresOnARealKeyPress)
{
    auto model = std::make_shared<CSettingModel>();
    auto controller = std::make_shared<CSettingController>();
    controller->Init({model, nullptr, nullptr, nullptr});
    // Real hotkey objects, handed out by the hooks below, so closing the window can register a
    // sequence with the X server.
    QHotkey screenShot;
    QHotkey active;
    CSettingController::Hooks hooks;
    hooks.runWindow = [](CAppSettingWnd* wnd) { wnd->show(); };
    hooks.screenShotHotKey = [&screenShot] { return &screenShot; };
    hooks.activeWndHotKey = [&active] { return &active; };
    controller->SetHooks(std::move(hooks));
    // Page 3 holds the editors; the editor has to be on the visible page to take the focus.
    controller->ShowSettingWnd(3);
    CAppSettingWnd* wnd = controller->GetSettingWnd();
    ASSERT_NE(wnd, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd));
    auto* editor = Child<QKeySequenceEdit>(wnd, "keySequenceEdit");
    editor->setFocus();
    // This event goes straight to the editor and does not pass through the X server, so it fills
    // in the sequence without firing a hotkey.
    QTest::keyClick(editor, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(wnd->GetScreenShotHotKey(), QStringLiteral("Ctrl+Shift+F9"));
    // The sequence takes effect on closing: it is registered first with the hotkey object and is
    // then found in the model.
    wnd->close();
    EXPECT_TRUE(screenShot.isRegistered());
    EXPECT_EQ(model->GetHotKeyScreenShot(), QStringLiteral("Ctrl+Shift+F9"));
    // The other editor was not touched, so its hotkey is left alone.
    EXPECT_FALSE(active.isRegistered());

    QSignalSpy fired(&screenShot, &QHotkey::activated);
    // Ctrl+Alt+F-keys switch consoles on X; Shift keeps the key an F-key.
    const char* const combo[] = {"Control_L", "Shift_L", "F9"};
    // These presses go through the X server like those of a keyboard, which is what a registered
    // hotkey answers to. The modifiers come first, the key last; 3 is the number of names.
    shell_test::TapCombo(combo, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired.count() > 0; }, 3000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SettingsGui, DraggingWithTheRealMouseMovesTheCrop)
{
    AvatarSelectWnd picker;
    picker.SetAvatarPixmap(Landscape());
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    auto* area = Child<DragScrollArea>(&picker, "scrollArea");
    const int startX = area->horizontalScrollBar()->value();
    // The drag needs room to the left: with a start of 0, pulling the picture to the right could
    // not lower the value.
    ASSERT_EQ(startX, 35);
    // XTest speaks device pixels.
    const qreal ratio = area->devicePixelRatioF();
    const QPoint from = (QPointF(area->mapToGlobal(area->rect().center())) * ratio).toPoint();
    framix_test::PointerTo(from);
    QTest::qWait(50);
    framix_test::PointerButton(true);
    QTest::qWait(50);
    // Five moves of 4 logical pixels each, 20 in all. At a ratio of 1.5 the offsets are 6, 12, 18,
    // 24 and 30 device pixels. Each is counted from the starting point, so rounding does not add
    // up, and the small steps look like a drag instead of a jump.
    for (int step = 1; step <= 5; ++step) {
        framix_test::PointerTo(from + QPoint(qRound(4 * step * ratio), 0));
        QTest::qWait(30);
    }
    framix_test::PointerButton(false);
    // Dragging right shows more of the left of the picture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->horizontalScrollBar()->value() < startX; }));
    EXPECT_GE(area->horizontalScrollBar()->value(), 0);
}

TEST(SettingsGui, Screenshots)
{
    // With an empty suffix the pictures get their plain names.
    ShootSettingsAndAbout(QString());

    AvatarSelectWnd picker;
    picker.SetAvatarPixmap(Landscape());
    Shoot(&picker, QStringLiteral("photo-picker"));
    picker.close();

    CInfoDetailWnd* card = FilledCard();
    card->move(50, 50);
    card->show();
    card->AdjustHeight();
    Shoot(card, QStringLiteral("user-card"));
    // The same card for the user's own account, the second argument being true; the rest of the
    // content stays as it was.
    card->SetUser(900000003, true);
    Shoot(card, QStringLiteral("user-card-own"));
    card->hide();

    ReceiptMemberTabs::NameMap names;
    QMap<qint64, bool> states;
    const QStringList people{QStringLiteral("Ada Lovelace"), QStringLiteral("Grace Hopper"),
                             QStringLiteral("Alan Turing"), QStringLiteral("Edsger Dijkstra"),
                             QStringLiteral("Barbara Liskov")};
    for (int i = 0; i < people.size(); ++i) {
        // The ids start at 4294967301, which is 2^32 + 5, so they do not fit into 32 bits and
        // would come out as 5 and up if cut short.
        const qint64 gid = 4294967301 + i;
        names[gid] = {people[i], QStringLiteral(":/common_res/200_001.png")};
        // Indexes 0, 2 and 4 are true, so both lists have entries on each side: three people have
        // read or confirmed, two have not.
        states[gid] = i % 2 == 0;
    }
    CReceiptDetailWnd receipts(QStringLiteral("group-77"), 4294968000);
    CMsgInfo msg;
    auto segment = std::make_shared<UITxtSegment>();
    segment->text = QStringLiteral("The quarterly review moves to Thursday, 10:00, room 4.12. Please bring your notes.");
    msg.segments.push_back(segment);
    receipts.SetMsgSendStr(QStringLiteral("Ada Lovelace 2026/12/14 09:30:00"));
    receipts.SetMsgContent(msg);
    // States and names come in two maps with the same ids, and Refresh is called once both are
    // set.
    receipts.SetReadMap(states);
    receipts.SetNameImgMap(names);
    receipts.Refresh();
    receipts.resize(410, 560);
    Shoot(&receipts, QStringLiteral("read-receipts"));
    receipts.close();

    CCheckDetailWnd confirmations(QStringLiteral("group-77"));
    confirmations.SetCheckMap(states);
    confirmations.SetNameImgMap(names);
    confirmations.Refresh();
    confirmations.resize(410, 560);
    Shoot(&confirmations, QStringLiteral("announcement-confirmations"));
    confirmations.close();

    CAnnouncementDetailWnd announcement;
    // Differs from the sender's id set below, so the announcement is somebody else's.
    announcement.SetSelfGid(4294967300);
    GroupAnnouncementInfo info;
    info.sessionId = QStringLiteral("group-77");
    info.gid = 4294967301;
    info.time = 1765700000000;
    info.title = QStringLiteral("Quarterly review");
    info.content = QStringLiteral("The quarterly review moves to Thursday, 10:00, room 4.12.\nPlease confirm.");
    info.senderStr = QStringLiteral("Ada Lovelace");
    info.isNeedCheck = true;
    announcement.SetAnnouncement(info);
    announcement.SetEditBtnVisible(true);
    announcement.SetDeleteBtnVisible(true);
    announcement.SetCheckState(false);
    // Matches the three confirmations in the list above, so the pictures agree with each other.
    announcement.SetCheckedNum(3);
    announcement.ShowViewPage();
    announcement.setFixedSize(CAnnouncementDetailWnd::kWidth, CAnnouncementDetailWnd::kHeight);
    Shoot(&announcement, QStringLiteral("announcement"));
    announcement.SetNeedCheckBoxVisible(true);
    // The slot is called directly to switch the same window from viewing to editing, so the second
    // picture shows the same announcement in the editor.
    announcement._onToEditAnnouncement();
    Shoot(&announcement, QStringLiteral("announcement-edit"));
    announcement.hide();
    // Runs the deletions still pending, so nothing of these windows is left over for the next
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The settings and about windows in both Chinese interfaces, for a look at texts their widgets
// might cut off.
TEST(SettingsGui, ScreenshotsInChinese)
{
    // One button text of each window per language. A wrong or missing translation fails here, and
    // not just in the eye of whoever looks at the pictures.
    const struct {
        const char* language;
        const char* server;
        const char* update;
    } cases[] = {{"zh-cn", "服务器", "检查更新"}, {"zh-hk", "伺服器", "檢查更新"}};
    for (const auto& c : cases) {
        // Two translators have to be installed for each language; with fewer, part of the texts
        // would stay untranslated in the pictures.
        ASSERT_EQ(AppTranslations::Install(QLatin1String(c.language)).size(), 2) << c.language;
        {
            // The windows are built after the language is installed, since they take their texts
            // while being built. The inner block removes them before the pictures are taken.
            CAppSettingWnd wnd;
            EXPECT_EQ(Child<QAbstractButton>(&wnd, "serverSettingBtn")->text(), QString::fromUtf8(c.server));
            CAboutWnd about;
            EXPECT_EQ(Child<QAbstractButton>(&about, "updateBtn")->text(), QString::fromUtf8(c.update));
        }
        // The language goes into the name after a hyphen, which keeps these pictures apart from
        // the plain ones and from each other.
        ShootSettingsAndAbout(QLatin1Char('-') + AppTranslations::Suffix(QLatin1String(c.language)));
    }
    // The translators apply to the whole program, so without this call the tests that follow would
    // see the last Chinese texts.
    AppTranslations::Install(QString());
}
