// The custom-menu controller: window sizing, the plug-in address, the user-information form, retry,
// busy windows and the page's archive upload (Xvfb).

#include "entapp_test_env.h"

#include "ui/apps/custom_menu_opt_controller.h"
#include "model/file_http_callback.h"
#include "model/file_model.h"
#include "ui/apps/web_view_containter.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace entapp_test;
using Menus = CCustomMenuOptController;

// Entries share the menu id m-1 and a pop size of 520 by 410, and tests read both values back. No
// address is filled in, so the retry test sees the controller ask the getAppUrl hook for one.
CustomMenuInfo Entry(int openType, const QString& name = QStringLiteral("Export"))
{
    CustomMenuInfo entry;
    entry.menuId = QStringLiteral("m-1");
    entry.menuName = name;
    entry.openType = openType;
    entry.popWidth = 520;
    entry.popHeight = 410;
    return entry;
}

// Runs the controller without a server: the hooks take the place of the error box, the address
// request, the token request and the archive folder. The lambdas capture this, so they read the
// fixture's fields at the time of the call.
class CustomMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseTestEnterprise({QStringLiteral("http://127.0.0.1:81"), QStringLiteral("http://127.0.0.1:1")});
        menus = std::make_shared<Menus>();
        Menus::Hooks hooks;
        hooks.showError = [this](const QString& title, const QString& text) { errors << title + "|" + text; };
        // Records the app id with its decoded parameters and answers before it returns, so a test
        // can look at asked right after the call. An empty appUrl makes the answer a failure.
        hooks.getAppUrl = [this](const QString& appId, const QString& params, Menus::Answer answer) {
            asked << appId + "|" + QString::fromUtf8(QByteArray::fromBase64(params.toLatin1()));
            answer(!appUrl.isEmpty(), appUrl);
        };
        hooks.getToken = [](Menus::Answer answer) { answer(true, QStringLiteral("tok")); };
        hooks.customMenuDir = [this] { return dir.path(); };
        menus->SetHooks(hooks);
    }
    void TearDown() override
    {
        // Windows still listed are deleted here, before the test enterprise is taken away. A
        // window the controller has already forgotten is not in this list, so its test must delete
        // it itself.
        for (const QString& id : menus->MenuReqIds()) {
            delete menus->MenuWnd(id);
        }
        LeaveTestEnterprise();
    }

    QTemporaryDir dir;
    std::shared_ptr<Menus> menus;
    QStringList errors;
    QStringList asked;
    QString appUrl;
};

TEST_F(CustomMenus, WindowsAreSizedByOpenTypeAndTitledByTheMenuName)
{
    menus->Init(Menus::Models{});
    struct Case {
        int openType;
        QSize size;
        bool maximized;
    };
    // Types 0 and 2 take the entry's 520 by 410, type 1 is maximized and has no size to compare,
    // and type 3 gets 640 by 480 whatever the entry says.
    const Case cases[] = {{0, {520, 410}, false}, {1, {}, true}, {2, {520, 410}, false}, {3, {640, 480}, false}};
    for (const Case& c : cases) {
        const QString reqId = QStringLiteral("{req-%1}").arg(c.openType);
        menus->OpenTopButtonMenuWnd(Entry(c.openType, QStringLiteral("Menu %1").arg(c.openType)), "s", reqId);
        CWebViewContainter* window = menus->MenuWnd(reqId);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Menu %1").arg(c.openType));
        EXPECT_EQ(window->isMaximized() || window->windowState().testFlag(Qt::WindowMaximized), c.maximized);
        if (!c.maximized) {
            EXPECT_EQ(window->size(), c.size) << c.openType;
        }
        EXPECT_EQ(window->GetReqId(), reqId);
        // The window's session id is the menu name, not the "s" passed in as the chat session.
        // GetActiveMenuSessId gives back the same value in the retry test.
        EXPECT_EQ(window->GetSessId(), QStringLiteral("Menu %1").arg(c.openType));
    }
}

TEST_F(CustomMenus, ThePluginAddressCarriesItsQueryInOrderAndTheTokenOnlyForTheEnterprise)
{
    const QString files = QStringLiteral(R"([{"name":"a b+c.txt"}])");
    const QUrl mine = Menus::PluginUrl("http://127.0.0.1:81/plugin?x=1", "{id-1}", files, "t+k/=");
    const QList<QPair<QString, QString>> items = QUrlQuery(mine).queryItems(QUrl::FullyDecoded);
    QStringList keys;
    for (const auto& item : items) {
        keys << item.first;
    }
    // The address's own x=1 stays in front and the new items follow in a fixed order. The file
    // list travels as base64 of its JSON text, while the id and the token come back unchanged
    // after percent decoding.
    EXPECT_EQ(keys, QStringList({"x", "id", "paramsStr", "token", "devtype"}));
    EXPECT_EQ(items.at(1).second, QStringLiteral("{id-1}"));
    EXPECT_EQ(QByteArray::fromBase64(items.at(2).second.toLatin1()), files.toUtf8());
    EXPECT_EQ(items.at(3).second, QStringLiteral("t+k/="));
    EXPECT_EQ(items.at(4).second, QStringLiteral("pc"));

    // Same port and path, but the host is written localhost: the token is left out, while the rest
    // of the query is still added.
    const QUrl foreign = Menus::PluginUrl("http://localhost:81/plugin", "{id-1}", files, "tok");
    EXPECT_FALSE(QUrlQuery(foreign).hasQueryItem("token"));
    EXPECT_TRUE(QUrlQuery(foreign).hasQueryItem("devtype"));
}

TEST_F(CustomMenus, TheUserInformationFormLetsTheAttributeReplaceAField)
{
    CustomMenuInfo entry = Entry(0);
    for (const QString& name : {QStringLiteral("buin"), QStringLiteral("userId"), QStringLiteral("menu_id")}) {
        DisplayUserInfoAttr attr;
        attr.label = name;
        attr.value = QStringLiteral("from-attr");
        const auto fields = Menus::UserInfoFields(entry, 4294967301LL, "alice", attr);
        // The form has four fields: buin, userId, menu_id and menu_name. A label equal to one of
        // them replaces its value, so the count stays 4 instead of growing to 5.
        EXPECT_EQ(fields.size(), 4);
        EXPECT_EQ(fields.value(name), QStringLiteral("from-attr"));
    }
    DisplayUserInfoAttr phone;
    phone.label = QStringLiteral("Phone");
    phone.value = QStringLiteral("123");
    const auto fields = Menus::UserInfoFields(entry, 4294967301LL, "alice", phone);
    // 4294967301 is 2^32 + 5, so a trip through a 32-bit integer would show up here as "5".
    EXPECT_EQ(fields.value("buin"), QStringLiteral("4294967301"));
    EXPECT_EQ(fields.value("userId"), QStringLiteral("alice"));
    EXPECT_EQ(fields.value("menu_name"), QStringLiteral("Export"));
    EXPECT_EQ(fields.value("Phone"), QStringLiteral("123"));
}

TEST_F(CustomMenus, ARetryGivesANewWindowAndBusyWindowsAreFoundInOrder)
{
    menus->Init(Menus::Models{});
    EXPECT_EQ(menus->GetActiveMenuWnd(), nullptr);
    EXPECT_TRUE(menus->GetActiveMenuSessId().isEmpty());

    appUrl.clear(); // the old protocol cannot get its address: the window stays busy
    // The window is opened first and handled second, under the same request id. The failed address
    // request leaves it busy, which is what GetActiveMenuWnd looks for.
    menus->OpenCustomMenuWebWnd(Entry(3, "Chat"), {}, "{b}");
    menus->HandleCustomMenu("{b}", {}, Entry(3, "Chat"));
    EXPECT_EQ(asked, QStringList({R"(sysChatMsgMenu|{"menu_id":"m-1"})"}));
    QPointer<CWebViewContainter> old = menus->MenuWnd("{b}");
    menus->OpenTopButtonMenuWnd(Entry(3, "Top"), "s", "{a}");
    // Marking {a} as done takes it out of the search for a busy window, so {b} is found although
    // {a} is open too.
    menus->MenuWnd("{a}")->SetOperDone(true);
    EXPECT_EQ(menus->GetActiveMenuWnd(), old.data());
    EXPECT_EQ(menus->GetActiveMenuSessId(), QStringLiteral("Chat"));

    emit old->onJSUICustomMenuOptRetry();
    // A window closed through deleteLater goes away when its deferred delete event is delivered.
    // No event loop runs here, so the event is sent by hand before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
    const QStringList ids = menus->MenuReqIds();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_TRUE(ids.contains("{a}"));
    EXPECT_FALSE(ids.contains("{b}"));
    // The second address request shows that the retry ran the menu again, under a new id, and did
    // not just reopen an empty window.
    EXPECT_EQ(asked.size(), 2);

    // A top-button retry only closes; a closed window is forgotten.
    QPointer<CWebViewContainter> top = menus->MenuWnd("{a}");
    emit top->onJSUICustomMenuOptRetry();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(top);
    ASSERT_EQ(menus->MenuReqIds().size(), 1);
    CWebViewContainter* last = menus->MenuWnd(menus->MenuReqIds().at(0));
    // The signal drops the window from the list at once, so TearDown would not find it any more;
    // the test deletes it below.
    emit last->onUiWebWndCloseOptAbort(last->GetReqId());
    EXPECT_TRUE(menus->MenuReqIds().isEmpty());
    EXPECT_EQ(menus->GetActiveMenuWnd(), nullptr);
    delete last;
}

TEST_F(CustomMenus, OnlyTheWindowsOwnArchiveGoesToAnEnterpriseAddressWithOneProgressConnection)
{
    auto file = std::make_shared<CFileModel>();
    menus->Init(Menus::Models{nullptr, file, nullptr});
    menus->OpenTopButtonMenuWnd(Entry(3), "s", "{own}");
    CWebViewContainter* window = menus->MenuWnd("{own}");
    QStringList scripts;
    QObject::connect(window, &CWebViewContainter::scriptRun, [&](const QString& s) { scripts << s; });

    // The first request names another window's archive, the second its own archive but a foreign
    // host. Both end in an error box and neither sets up a progress connection.
    emit window->onUIJSStartUploadFileToUrlReq(R"({"id":"{other}","upload_url":"http://127.0.0.1:1/up"})");
    emit window->onUIJSStartUploadFileToUrlReq(R"({"id":"{own}","upload_url":"http://localhost:1/up"})");
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(menus->ProgressConnectionCount(), 0);

    errors.clear();
    const QString ok = R"({"id":"{own}","upload_url":"http://127.0.0.1:1/up"})";
    // Sent twice on purpose of the count below: the second request must reuse the progress
    // connection, or the page would get the same progress twice.
    emit window->onUIJSStartUploadFileToUrlReq(ok);
    emit window->onUIJSStartUploadFileToUrlReq(ok);
    EXPECT_EQ(menus->ProgressConnectionCount(), 1);
    emit file->GetHttpCallback()->onProgress("{own}", "md5-9", 42, "1KB/s", "00:00:01", true, 0);
    // Another transfer's progress is not the page's business.
    emit file->GetHttpCallback()->onProgress("{other}", "md5-8", 7, "1KB/s", "00:00:09", true, 0);
    EXPECT_EQ(scripts.filter("handleUploadFileProcess(").size(), 1);
    EXPECT_EQ(scripts.filter("handleUploadFileProcess(").value(0),
              QStringLiteral(R"(handleUploadFileProcess("{own}","md5-9",42,"1KB/s","00:00:01"))"));
    // The file model refuses (no enterprise context here): the box, and the connection goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus->ProgressConnectionCount() == 0 && !errors.isEmpty(); }, 5000));
    EXPECT_EQ(errors.value(0), QStringLiteral("Velmo tip|Upload failed"));
}

TEST_F(CustomMenus, AnswersOfAPostReachThePageAsTheyStandAndTheArchiveGoes)
{
    menus->Init(Menus::Models{});
    menus->OpenCustomMenuWebWnd(Entry(3), {}, "{p}");
    CWebViewContainter* window = menus->MenuWnd("{p}");
    QStringList scripts;
    QObject::connect(window, &CWebViewContainter::scriptRun, [&](const QString& s) { scripts << s; });
    // An empty upload.zip in the folder named by the customMenuDir hook plays the archive; both
    // the success and the failure path have to remove it.
    QFile zip(dir.path() + "/upload.zip");
    zip.open(QIODevice::WriteOnly);
    zip.close();
    LoopbackPages pages;
    window->LoadUrl(QUrl(pages.EnterpriseUrl(QStringLiteral("/menu"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->GetWebView()->url() == QUrl(pages.EnterpriseUrl(QStringLiteral("/menu"))); },
                                kWaitMs));
    const QByteArray answer = R"({"url":"https://x/it's","token":"t"})";
    menus->_onPostCustomMenuSuccAndLoadResponse("{p}", Entry(3), answer, QString());
    ASSERT_EQ(scripts.size(), 1);
    // The answer becomes one quoted script argument: its double quotes are escaped, while the
    // apostrophe and the slashes stay as they are.
    EXPECT_EQ(scripts.at(0), QStringLiteral(R"(redirectChatMsgMenuUrl("{\"url\":\"https://x/it's\",\"token\":\"t\"}");)"));
    EXPECT_TRUE(window->IsOperDone());
    EXPECT_FALSE(zip.exists());

    zip.open(QIODevice::WriteOnly);
    zip.close();
    // No window has the id {gone}, yet the archive must go: the cleanup does not depend on finding
    // a window.
    menus->_onPostCustomMenuFailed("{gone}", -2, "Failed to get access token!");
    EXPECT_FALSE(zip.exists());
}

// The answer of a post carries the token approved for the menu's address: a window that has moved to
// another page since gets nothing, while the menu's own page gets it.
TEST_F(CustomMenus, APostAnswerGoesOnlyToTheMenusOwnPage)
{
    LoopbackPages pages;
    menus->Init(Menus::Models{});
    menus->OpenCustomMenuWebWnd(Entry(3), {}, "{m}");
    CWebViewContainter* window = menus->MenuWnd("{m}");
    QStringList scripts;
    QObject::connect(window, &CWebViewContainter::scriptRun, [&](const QString& s) { scripts << s; });
    const QString menuUrl = pages.EnterpriseUrl(QStringLiteral("/menu"));
    // Waits until the view really reports the new address, since the answer is judged by the page
    // shown at the moment it arrives.
    const auto show = [&](const QString& url) {
        window->LoadUrl(QUrl(url));
        return QTest::qWaitFor([&] { return window->GetWebView()->url() == QUrl(url); }, kWaitMs);
    };
    const QByteArray answer = R"({"token":"t"})";
    for (const QString& elsewhere : {pages.OtherUrl(QStringLiteral("/menu")), QStringLiteral("about:blank")}) {
        ASSERT_TRUE(show(elsewhere)) << elsewhere.toStdString();
        menus->_onPostCustomMenuSuccAndLoadResponse("{m}", Entry(3), answer, menuUrl);
        EXPECT_TRUE(scripts.isEmpty()) << elsewhere.toStdString();
    }
    ASSERT_TRUE(show(menuUrl));
    menus->_onPostCustomMenuSuccAndLoadResponse("{m}", Entry(3), answer, menuUrl);
    EXPECT_EQ(scripts.size(), 1);
}

} // namespace
