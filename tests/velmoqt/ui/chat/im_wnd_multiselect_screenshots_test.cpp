// Pictures of the chat window's multi-select bar, with its standard and custom actions and the page
// switcher, kept in <build>/screenshots/app_shell at the run's scale (QT_SCALE_FACTOR).

#include "ui/chat/im_wnd.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(MultiSelectScreenshots, ActionBarWithCustomActions)
{
    CIMWnd wnd;
    wnd.resize(900, 700);
    CSessionInfo group;
    group.sessionId = QStringLiteral("g1");
    group.type = 1;
    group.title = QStringLiteral("Engineering");
    wnd.SetCurSession(group);
    CustomMenuInfoList menus;
    for (const char* name : {"Archive", "Translate to English", "Report"}) {
        CustomMenuInfo m;
        m.menuName = QString::fromUtf8(name);
        menus.push_back(m);
    }
    wnd.SetMultiSelectMenuList(menus);
    wnd.show();
    wnd._onMultiSelectAction(QPoint(-100, -100));
    QTest::qWait(200);
    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR") + QStringLiteral("/screenshots/app_shell");
    QDir().mkpath(dir);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    EXPECT_TRUE(wnd.grab().save(dir + QStringLiteral("/multi_select_bar_%1.png").arg(scale)));
    wnd.ShowActionPage(true);
    QTest::qWait(50);
    EXPECT_TRUE(wnd.grab().save(dir + QStringLiteral("/multi_select_bar_page2_%1.png").arg(scale)));
}
