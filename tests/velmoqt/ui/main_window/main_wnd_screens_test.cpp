// The main window with the fake enterprise's panel pages in its three browser windows, and
// pictures of every tab and page at the scale the test runs at.

#include "browser.h"
#include "data/session_info.h"
#include "fake_server.h"
#include "model/session_header_info.h"
#include "ui/shared/avatar_loader.h"
#include "ui/main_window/main_wnd.h"
#include "ui/main_window/main_wnd_form.h"
#include "ui/shared/small_widgets.h"
#include "ui/main_window/tab_buttons.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QLabel>
#include <QTest>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

// The fake server's certificate comes from a test CA the engine does not know: this page takes it
// for the loopback host only.
class LoopbackPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // True tells the engine to load the page in spite of the error. For other hosts the result is
    // false and the load is refused.
    bool certificateError(const QWebEngineCertificateError& error) override
    {
        return error.url().host() == QStringLiteral("127.0.0.1");
    }
};

// The page is replaced first, since it is the page that decides on the certificate, and the spy
// stands before the load so that a quick end is not missed. False means twenty seconds without an
// end, or a load that failed.
bool LoadOn(WebView* view, const QUrl& url)
{
    view->setPage(new LoopbackPage(view));
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    view->load(url);
    return finished.wait(20000) && finished.at(0).at(0).toBool();
}

QString ScreenshotPath(const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR", QDir::currentPath()) +
                        QStringLiteral("/screenshots/main_wnd");
    QDir().mkpath(dir);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    return dir + QStringLiteral("/%1@%2.png").arg(name, scale);
}

// The wait lets layouts and web views paint before the grab. A failed ASSERT here leaves this
// function only, so the test goes on to the next picture.
void Shoot(CMainWnd& wnd, const QString& name)
{
    QApplication::processEvents();
    QTest::qWait(150);
    const QPixmap picture = wnd.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(ScreenshotPath(name)));
}

TEST(MainWndScreens, PanelPagesAndEveryTab)
{
    velmo::test::FakeServer server;
    ASSERT_TRUE(server.Start(QStringLiteral("https_server.py"))) << server.StandardError().toStdString();
    const QString base = QStringLiteral("https://127.0.0.1:%1/panel/").arg(server.Port(QStringLiteral("https")));

    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    wnd.resize(1100, 700);
    wnd.SetMyState(1);
    wnd.SetEntAppsUnreadCount(3);
    wnd._onTotalUnreadCountChange(12);
    wnd.SetSignature(QStringLiteral("Shipping the client"));
    ui->imageLabel->setPixmap(AvatarLoader::GetRoundPixmap(QStringLiteral(":/common_res/200_001.png"), 45));
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));

    // The three browser windows load the fake enterprise's pages.
    ASSERT_TRUE(LoadOn(wnd.DocBrowser()->weView(), QUrl(base + QStringLiteral("doc"))));
    ASSERT_TRUE(LoadOn(wnd.TodoBrowser()->weView(), QUrl(base + QStringLiteral("todo"))));
    wnd.PlaceWorkbench(false);
    WebView* workbench = wnd.WorkbenchBrowser()->weView();
    // Set before anything is loaded, for the certificate again. LoadOn is not used here because
    // the window's own loading is what is being tested.
    workbench->setPage(new LoopbackPage(workbench));
    QSignalSpy loaded(workbench, &QWebEngineView::loadFinished);
    // The workbench loads as its page is shown.
    wnd._setMainCurrentIndex(3);
    wnd.LoadWorkbenchPage(base + QStringLiteral("workbench"));
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(wnd.DocBrowser()->weView()->title(), QStringLiteral("Acme documents"));
    EXPECT_EQ(wnd.TodoBrowser()->weView()->title(), QStringLiteral("Acme todo"));
    // The title may arrive after the load has finished, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd.IsWorkbenchTitleGood(); }, 5000));

    // Loaded again, the handler still runs once per load: "setLanguage" is called once each time.
    loaded.clear();
    wnd.LoadWorkbenchPage(base + QStringLiteral("workbench"));
    ASSERT_TRUE(loaded.wait(20000));
    QVariant calls;
    // The script's answer comes later through the event loop. Until then calls is an invalid
    // QVariant, which the wait below checks. A handler connected once per load would give 2 on
    // this second load instead of 1.
    workbench->page()->runJavaScript(QStringLiteral("setLanguageCalls"), [&](const QVariant& v) { calls = v; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.isValid(); }, 5000));
    EXPECT_EQ(calls.toInt(), 1);

    // A recognised workbench is not loaded again on Workbench.
    loaded.clear();
    QTest::mouseClick(ui->workspaceBtn, Qt::LeftButton);
    // Time for an unwanted load to finish and be counted. Without it a count of 0 would prove
    // nothing.
    QTest::qWait(300);
    EXPECT_EQ(loaded.count(), 0);
    Shoot(wnd, QStringLiteral("workbench"));

    QTest::mouseClick(ui->chatsBtn, Qt::LeftButton);
    wnd.ShowDefaultPage();
    Shoot(wnd, QStringLiteral("chats"));

    // The contact pages below can be shown only while this tab is the current one, so the click
    // comes before them all.
    QTest::mouseClick(ui->contactBtn, Qt::LeftButton);
    wnd.SetDeptName(QStringLiteral("Engineering"));
    wnd.SetDeptUserCount(12);
    Shoot(wnd, QStringLiteral("contacts_department"));

    IMShowInfo info;
    info.title = QStringLiteral("Alice Example");
    info.peerAccount = QStringLiteral("alice");
    wnd.SetUserBasicInfo(info);
    wnd.SetUserState(1);
    wnd.SetUserSendBtn(999999999LL, false);
    wnd.SetUserDetail(QStringLiteral("Shipping the client"),
                      {DisplayUserInfoAttr{QStringLiteral("Mobile:"), QStringLiteral("555 0100"), 0},
                       DisplayUserInfoAttr{QStringLiteral("Email:"), QStringLiteral("alice@acme.example"), 0},
                       DisplayUserInfoAttr{QStringLiteral("Dept.:"), QStringLiteral("Engineering"), 2},
                       DisplayUserInfoAttr{QStringLiteral("Title:"), QStringLiteral("Developer"), 3}});
    wnd.SetUserHeadImg(QStringLiteral(":/common_res/200_001.png"));
    wnd.ShowUserInfoPage();
    Shoot(wnd, QStringLiteral("contacts_user"));

    CSessionInfo session;
    session.title = QStringLiteral("Engineering");
    session.members = {999999999LL, 4294967358LL};
    wnd.SetSessInfo(QStringLiteral("g-engineering"), session);
    wnd.SetSessHeadImg(QStringLiteral(":/common_res/200_025.png"));
    wnd.ShowSessInfoPage();
    Shoot(wnd, QStringLiteral("contacts_session"));

    wnd.SetSysMsgPageTitle(QStringLiteral("sys-1"), QStringLiteral("System notices"));
    wnd.SetSysMsgUnreadCount(3);
    wnd.ShowSysMsgPage();
    Shoot(wnd, QStringLiteral("system_messages"));

    wnd.SetOnlineDocBtnVisible(true);
    wnd.LoadTodoPage(base + QStringLiteral("todo"));
    // The tabs are switched by index and not by click, so the pictures do not depend on the
    // document service being enabled.
    wnd._setMainCurrentIndex(2);
    Shoot(wnd, QStringLiteral("document"));
    wnd._setMainCurrentIndex(4);
    Shoot(wnd, QStringLiteral("todo"));
}

} // namespace
