// The settings window by itself: navigation, the attribute lines, the hotkey editors, the
// received-files folder and keys that must not close it.

#include "ui/dialogs/app_setting_wnd.h"

#include "client_utils/gui/last_folder_settings.h"

#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "settings_test_util.h"

#include <gtest/gtest.h>

namespace {

// Fills the fields by name, so the tests do not depend on the order of the struct's members. The
// line is set visible, since the tests have no hidden ones.
DisplayUserInfoAttr Line(const QString& label, const QString& value, int kind, const QString& id, bool editable)
{
    DisplayUserInfoAttr attr;
    attr.label = label;
    attr.value = value;
    attr.kind = kind;
    attr.id = id;
    attr.editable = editable;
    attr.visible = true;
    return attr;
}

// The first three lines belong to fields the window has already; the two of kind 1 need rows of
// their own. The gender's value is the index in its combo box written as text.
DisplayUserInfoAttrList ProfileLines()
{
    return {Line(QStringLiteral("Name:"), QStringLiteral("Ada"), 0, QStringLiteral("13"), true),
            Line(QStringLiteral("Gender:"), QStringLiteral("0"), 0, QStringLiteral("15"), true),
            Line(QStringLiteral("Title:"), QStringLiteral("Engineer"), 0, QStringLiteral("4"), false),
            Line(QStringLiteral("Employee No.:"), QStringLiteral("E-17"), 1, QStringLiteral("7"), true),
            Line(QStringLiteral("Room:"), QStringLiteral("4.12"), 1, QStringLiteral("8"), false)};
}

} // namespace

TEST(CAppSettingWnd, SwitchToPageChecksItsButtonAndPasswordAsksEveryTime)
{
    CAppSettingWnd wnd;
    auto* stack = Child<QStackedWidget>(&wnd, "contentStackWidget");
    EXPECT_EQ(stack->currentIndex(), 1);
    QSignalSpy password(&wnd, &CAppSettingWnd::onUiSwitchSelfPassword);
    wnd.SwitchToPage(0);
    EXPECT_EQ(stack->currentIndex(), 0);
    EXPECT_TRUE(Child<QPushButton>(&wnd, "informationBtn")->isChecked());
    EXPECT_EQ(password.count(), 0);
    // Page 2 is requested twice in a row, and the signal must come both times, although the second
    // call changes no page.
    wnd.SwitchToPage(2);
    wnd.SwitchToPage(2);
    EXPECT_EQ(password.count(), 2);
    EXPECT_TRUE(Child<QPushButton>(&wnd, "passwdBtn")->isChecked());
    // The shadow lies around the content on both sides, so each dimension grows by twice its size:
    // a shadow of 10 would add 20.
    EXPECT_EQ(wnd.size(), QSize(CAppSettingWnd::kWidth, CAppSettingWnd::kHeight) +
                              QSize(2 * wnd.GetShadowSize(), 2 * wnd.GetShadowSize()));
}

TEST(CAppSettingWnd, AttributeLinesAddRowsOnceAndReportChangedValues)
{
    CAppSettingWnd wnd;
    // Name and gender are set to what the lines say. A difference here would be reported as a
    // change before anything was edited.
    wnd.SetName(QStringLiteral("Ada"));
    wnd.SetGender(0);
    wnd.SetUserAttrList(ProfileLines());
    auto* info = Child(&wnd, "infoWidget");
    // Two line edits for the two lines of kind 1. The same list set again must update these rows,
    // not append two more.
    EXPECT_EQ(info->findChildren<QLineEdit*>().size(), 2);
    wnd.SetUserAttrList(ProfileLines());
    EXPECT_EQ(info->findChildren<QLineEdit*>().size(), 2);
    EXPECT_EQ(Child<QLineEdit>(&wnd, "titleLineEdit")->text(), QStringLiteral("Engineer"));
    EXPECT_FALSE(Child(&wnd, "titleLineEdit")->isEnabled());
    EXPECT_TRUE(wnd.GetChangedUserAttrList().empty());

    Child<QComboBox>(&wnd, "genderComboBox")->setCurrentIndex(1);
    // The first row is the employee number, the first line of kind 1 in the list.
    info->findChildren<QLineEdit*>().first()->setText(QStringLiteral("E-18"));
    const DisplayUserInfoAttrList changed = wnd.GetChangedUserAttrList();
    // The changes come in the order of the list, not of the edits, and leave out the untouched
    // lines: id 15 goes from "0" to "1", id 7 from "E-17" to "E-18".
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].id, QStringLiteral("15"));
    EXPECT_EQ(changed[0].value, QStringLiteral("1"));
    EXPECT_EQ(changed[1].id, QStringLiteral("7"));
    EXPECT_EQ(changed[1].value, QStringLiteral("E-18"));
    // Reported once: the stored values follow.
    EXPECT_TRUE(wnd.GetChangedUserAttrList().empty());
}

TEST(CAppSettingWnd, HotKeyEditorsAndRestore)
{
    CAppSettingWnd wnd;
    // The editor stays disabled until the window has been given a hotkey.
    EXPECT_FALSE(Child(&wnd, "keySequenceEdit")->isEnabled());
    wnd.SetScreenShotHotKey(QStringLiteral("Ctrl+Shift+A"));
    wnd.SetActiveWndHotKey(QStringLiteral("Ctrl+Alt+Z"));
    wnd.SetSendMsgHotKey(1);
    wnd.SetAutoDownFileSize(12);
    EXPECT_TRUE(Child(&wnd, "keySequenceEdit")->isEnabled());
    EXPECT_EQ(wnd.GetScreenShotHotKey(), QStringLiteral("Ctrl+Shift+A"));
    EXPECT_EQ(wnd.GetActiveWndHotKey(), QStringLiteral("Ctrl+Alt+Z"));
    // Restoring covers the page's hotkeys and the send key, which goes back to 0. The download
    // size of 12 belongs to another page and must survive.
    Child<QPushButton>(&wnd, "restoreBtn")->click();
    EXPECT_EQ(wnd.GetScreenShotHotKey(), QStringLiteral("Alt+2"));
    EXPECT_EQ(wnd.GetActiveWndHotKey(), QStringLiteral("Alt+1"));
    EXPECT_EQ(wnd.GetSendMsgHotKey(), 0);
    EXPECT_EQ(wnd.GetAutoDownFileSize(), 12);
    // An emptied editor gives an empty string, not the sequence it had before.
    Child<QKeySequenceEdit>(&wnd, "keySequenceEdit")->clear();
    EXPECT_EQ(wnd.GetScreenShotHotKey(), QString());
}

TEST(CAppSettingWnd, DocumentSendModeAndReceivedFilesFolder)
{
    CAppSettingWnd wnd;
    for (int mode : {2, 1, -1}) {
        wnd.SetDocFileSendMode(mode);
        EXPECT_EQ(wnd.GetDocFileSendMode(), mode);
    }
    // 5 is none of the modes tried above, and the getter must answer -1 for it.
    wnd.SetDocFileSendMode(5);
    EXPECT_EQ(wnd.GetDocFileSendMode(), -1);

    wnd.SetRecvFilePath(QStringLiteral("/srv/files/recv"));
    EXPECT_EQ(wnd.GetRecvFilePath(), QStringLiteral("/srv/files/recv"));
    EXPECT_TRUE(Child<QLineEdit>(&wnd, "filePathLineEdit")->isReadOnly());
    // The save dialogs take it at once, before anything is stored.
    EXPECT_EQ(getDefaultSavePath(), QStringLiteral("/srv/files/recv"));
    // An empty path is ignored, so the folder shown stays usable.
    wnd.SetRecvFilePath(QString());
    EXPECT_EQ(wnd.GetRecvFilePath(), QStringLiteral("/srv/files/recv"));
}

TEST(CAppSettingWnd, ReturnInAFieldDoesNotCloseTheWindow)
{
    CAppSettingWnd wnd;
    QSignalSpy closing(&wnd, &CAppSettingWnd::onUiCloseSettingWnd);
    // The name field is on page 0 and can take the focus only while that page is shown.
    wnd.SwitchToPage(0);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    auto* name = Child<QLineEdit>(&wnd, "nameLineEdit");
    name->setFocus();
    // The main key and the one on the keypad are different key codes. Each is sent to the field
    // and to the window itself, as the window could react in either place.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(name, key);
        QTest::keyClick(&wnd, key);
    }
    // Gives a close that was merely queued the time to happen before the checks.
    QTest::qWait(50);
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(closing.count(), 0);
    wnd.close();
    // A real close is counted, which shows that the 0 above was not due to a signal that does not
    // work.
    EXPECT_EQ(closing.count(), 1);
}
