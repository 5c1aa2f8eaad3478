// The history pages in their window with their channel (Xvfb): what a user does in them and what
// the client hears, in each page language. Pictures are kept in <build>/screenshots/web.
#include "history_fixtures.h"
#include "login_page_harness.h"
#include "ui/history/history_msg_js_channel.h"
#include "ui/history/web_view.h"

#include "client_utils/time_text.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QMimeData>
#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

using namespace history_fixtures;

namespace {

constexpr int kWaitMs = 20000;

// A page of the history folder in its window, loaded and ready.
class HistoryPage {
public:
    explicit HistoryPage(const QString& page, bool history = false) : driver(view.GetWebView())
    {
        // The name is set before the load, so it is already in place when the page reports
        // webPageReady and the window answers with the session.
        if (history) {
            view.setObjectName(QStringLiteral("HistoryMsgView"));
        }
        view.resize(580, 700);
        view.show();
        // The spy has to exist before load() is called, or an early loadFinished would be lost and
        // the wait would run to its limit.
        QSignalSpy loaded(view.GetWebView()->page(), &QWebEnginePage::loadFinished);
        view.GetWebView()->page()->load(QUrl(QString::fromLatin1(CWebView::kPagesFolder) + page));
        loaded.wait(kWaitMs);
        // After a timeout the count is 0 and ok stays false. A constructor can't use ASSERT_TRUE,
        // so each test asserts ok itself before it goes on.
        ok = loaded.count() == 1 && loaded.at(0).at(0).toBool();
    }

    void Shoot(const QString& name)
    {
        // An animation frame callback runs before its frame is painted. The second, nested
        // callback runs one frame later, so the page's latest changes have had a frame to be drawn
        // before the window is grabbed.
        driver.Eval(QStringLiteral("window.__painted=false;requestAnimationFrame(function(){"
                                   "requestAnimationFrame(function(){window.__painted=true;});})"));
        driver.WaitFor(QStringLiteral("window.__painted === true"));
        // Without VELMO_TEST_BINARY_DIR the pictures go to the temporary folder. The scale factor
        // is part of the file name, so runs at different scales don't overwrite each other.
        const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR", QDir::tempPath()) + "/screenshots/web";
        QDir().mkpath(dir);
        view.grab().save(dir + "/" + name + "@" + qEnvironmentVariable("QT_SCALE_FACTOR", "1") + ".png");
    }

    // Presses a key in the page as a user would.
    void Key(Qt::Key key, const QString& text = QString())
    {
        // QWebEngineView takes its input through a child widget, its focus proxy. The view itself
        // is only the fallback for when there is no proxy.
        QWidget* target = view.GetWebView()->focusProxy();
        QTest::keyClick(target ? target : view.GetWebView(), key, Qt::NoModifier);
        Q_UNUSED(text);
        // The page handles the key in another process, so keyClick returns before the page has
        // acted. This short pause helps, but callers that need a signal still wait for it.
        QTest::qWait(50);
    }

    // Must stay declared before driver: members are built in this order, and driver's initializer
    // calls view.GetWebView().
    CWebView view;
    PageDriver driver;
    bool ok = false;
};

// Reads one argument of the i-th recorded signal as text. The signal must have arrived, so callers
// assert the count first.
QString Arg(const QSignalSpy& spy, int i = 0, int arg = 0)
{
    return spy.at(i).at(arg).toString();
}

} // namespace

TEST(HistoryPages, TheHistoryPageSearchesByKeywordsAndSenderInEachLanguage)
{
    struct Lang {
        const char* code;
        const char* senderWord;
        const char* historyWord;
    };
    // The two words are the label prefixes the page puts before a sender tag and a keyword tag,
    // for example "Sender:Bob" and "Chat history:Budget".
    const Lang langs[] = {{"zh-cn", "发送人", "聊天记录"}, {"zh-hk", "傳送者", "聊天記錄"}, {"en-us", "Sender", "Chat history"}};
    for (const Lang& lang : langs) {
        // A new window for each language, so no tags, keywords or sender carry over from the round
        // before.
        HistoryPage page("index.html", true);
        ASSERT_TRUE(page.ok);
        CSessionInfo group;
        group.sessionId = QStringLiteral("g4294967311");
        // Type 1 makes the session a group, which the page sees as vm.isGroup === true.
        group.type = 1;
        page.view.SetSessionInfo(group);
        ASSERT_TRUE(page.driver.WaitFor("window.vm && vm.isGroup === true", kWaitMs)) << "setSessionInfo after webPageReady";
        page.view.CallPage("setLanguage", {QString::fromLatin1(lang.code)});
        // An answer without files still ends the page's loading state, and the search steps start
        // only after that.
        page.view.getJsonData(QJsonObject{{"files", QJsonArray{}}});
        ASSERT_TRUE(page.driver.WaitFor("!vm.loading"));

        // The spies are made after the page has settled, so signals from loading don't count in
        // the exact counts below.
        QSignalSpy users(&page.view, &CWebView::onSearchUserByKeyWord);
        QSignalSpy bySender(&page.view, &CWebView::onSearchMsgBySender);
        QSignalSpy bySenderKeys(&page.view, &CWebView::onSearchMsgBySenderAndKeys);
        QSignalSpy byKeys(&page.view, &CWebView::onSearchMessageByKeyWords);
        QSignalSpy total(page.view.Channel(), &HistoryMsgJsChannel::onShowTotalMsgViewWndState);

        page.driver.Type("#searchInput", "bo");
        ASSERT_TRUE(QTest::qWaitFor([&] { return users.count() == 1; }, kWaitMs));
        EXPECT_EQ(Arg(users), "bo");
        EXPECT_EQ(Arg(users, 0, 1), group.sessionId);
        // The test plays the client here: it answers the user search with one Bob, whose gid is
        // 2^32 + 6, to show that ids beyond 32 bits come back unchanged.
        page.view.getJsonData(QJsonObject{{"users", QJsonArray{QJsonObject{{"showName", "Bob"}, {"gid", 4294967302.0}}}}});
        ASSERT_TRUE(page.driver.WaitFor("document.querySelectorAll('#suggest .user').length === 1"));
        // Enter does not take the text while sender suggestions stand.
        page.driver.Eval("document.getElementById('searchInput').focus()");
        page.Key(Qt::Key_Return);
        EXPECT_EQ(page.driver.Eval("vm.tags.length").toInt(), 0);

        page.driver.Click("#suggest .user");
        ASSERT_TRUE(QTest::qWaitFor([&] { return bySender.count() == 1; }, kWaitMs));
        // Choosing a suggestion searches by that sender at once, and the signal carries the user
        // as JSON text.
        EXPECT_EQ(LoginPageHarness::Object(Arg(bySender)).value("gid").toDouble(), 4294967302.0);
        EXPECT_EQ(page.driver.Text(".tag"), QString::fromUtf8(lang.senderWord) + ":Bob");

        page.driver.Type("#searchInput", "Budget");
        page.driver.Eval("document.getElementById('searchInput').focus()");
        page.Key(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bySenderKeys.count() == 1; }, kWaitMs));
        // The keyword is sent in lower case, while its tag keeps the text as typed. The tag is at
        // index 1 because the sender tag holds index 0.
        EXPECT_EQ(LoginPageHarness::Object(Arg(bySenderKeys)).value("args").toArray(), (QJsonArray{"budget"}));
        EXPECT_EQ(page.driver.Eval("vm.tags[1].label").toString(), QString::fromUtf8(lang.historyWord) + ":Budget");

        page.driver.Type("#searchInput", "Q3");
        page.driver.Eval("document.getElementById('searchInput').focus()");
        // A comma takes the text as Enter does. The new keyword joins the earlier one, and the box
        // ends up empty, without the comma in it.
        page.Key(Qt::Key_Comma);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bySenderKeys.count() == 2; }, kWaitMs));
        EXPECT_EQ(LoginPageHarness::Object(Arg(bySenderKeys, 1)).value("args").toArray(), (QJsonArray{"budget", "q3"}));
        EXPECT_EQ(page.driver.Eval("document.getElementById('searchInput').value").toString(), "");

        // Backspace on the empty text takes the tags back, last first.
        page.Key(Qt::Key_Backspace);
        // The tags are now sender, Budget, Q3. The first Backspace leaves sender and "budget", the
        // second leaves the sender alone and so repeats the plain sender search, and the third
        // leaves nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bySenderKeys.count() == 3; }, kWaitMs));
        EXPECT_EQ(LoginPageHarness::Object(Arg(bySenderKeys, 2)).value("args").toArray(), (QJsonArray{"budget"}));
        page.Key(Qt::Key_Backspace);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bySender.count() == 2; }, kWaitMs));
        // Cleared so that only signals from the last Backspace count. More than one may come, so
        // the last one is compared.
        total.clear();
        page.Key(Qt::Key_Backspace);
        ASSERT_TRUE(QTest::qWaitFor([&] { return total.count() >= 1; }, kWaitMs));
        EXPECT_EQ(Arg(total, total.count() - 1), "1");
        // The sum is 0 only when the tags, the keywords and the sender are all gone, so one check
        // covers the three.
        EXPECT_EQ(page.driver.Eval("vm.tags.length + vm.keywords.length + (vm.sender ? 1 : 0)").toInt(), 0);

        // A sender chosen right after keywords, then dropped: the keywords search again.
        page.driver.Type("#searchInput", "plan");
        // Typing may bring up suggestions, and these block taking the text. The empty user list
        // makes sure none stand before "plan" is committed.
        page.view.getJsonData(QJsonObject{{"users", QJsonArray{}}});
        page.driver.WaitFor("vm.users.length === 0");
        page.driver.Eval("vm.commit(true)");
        page.view.getJsonData(QJsonObject{{"users", QJsonArray{QJsonObject{{"showName", "Bob"}, {"gid", 4294967302.0}}}}});
        page.driver.Type("#searchInput", "b");
        ASSERT_TRUE(page.driver.WaitFor("document.querySelectorAll('#suggest .user').length === 1"));
        page.driver.Click("#suggest .user");
        // Earlier keyword searches are dropped, so the count of 1 below belongs to the Backspace
        // that removes the sender.
        byKeys.clear();
        page.driver.Eval("document.getElementById('searchInput').focus()");
        page.Key(Qt::Key_Backspace);
        ASSERT_TRUE(QTest::qWaitFor([&] { return byKeys.count() == 1; }, kWaitMs));
        EXPECT_EQ(byKeys.at(0).at(0).toStringList(), QStringList{"plan"});
        if (QString::fromLatin1(lang.code) == "en-us") {
            page.Shoot("history_search");
        }
    }
}

TEST(HistoryPages, MessagesGroupByDayAndStayTextWhateverTheyHold)
{
    HistoryPage page("index.html", true);
    ASSERT_TRUE(page.ok);
    page.view.CallPage("setLanguage", {"en-us"});
    // All items share the time 10:00:00, so only the day and the id tell them apart.
    auto item = [](double id, const char* day, const QString& text) {
        return QJsonObject{{"msgId", id}, {"sessionId", "s"}, {"sendTime", QString::fromLatin1(day) + "T10:00:00"},
                           {"title", "Ann 10:00"}, {"msgType", 0}, {"contentString", text}};
    };
    // If this were inserted as HTML, the image would fail to load and its handler would set
    // window.pwned, and a bold element would appear.
    const QString hostile = QStringLiteral("<img src=x onerror=\"window.pwned=1\"><b>bold</b>");
    // Holds what could break a script call or a search pattern: both quotes, a backslash, U+2028
    // and a closing script tag. The backslash stands before a "t", so a lost escape would turn the
    // pair into a tab.
    const QString keyword = QStringLiteral("q'u\"o\\te") + QChar(0x2028) + QStringLiteral("</script>");
    // The older day is put first in the array, so showing 2026-12-02 above 2026-12-01 can't come
    // from the order of arrival.
    page.view.getJsonData(QJsonObject{
        {"msgs", QJsonArray{item(kBase + 1, "2026-12-01", "older day"), item(kBase + 3, "2026-12-02", hostile),
                            item(kBase + 2, "2026-12-02", "plan and " + keyword + " again")}},
        {"keywords", QJsonArray{"plan", keyword, QString::fromUtf8("发送人:Ann")}}});
    // lastHighlight is read as the sign that all three messages are drawn and marked; the checks
    // below rely on both.
    ASSERT_TRUE(page.driver.WaitFor("window.lastHighlight && window.lastHighlight.msgs === 3", kWaitMs));
    EXPECT_EQ(page.driver.Eval("Array.prototype.map.call(document.querySelectorAll('.dayhead'), function(e){return e.textContent;}).join(',')").toString(),
              "2026-12-02,2026-12-01");
    // The ids are cast to qint64 so that they print as whole digits, as the data-msgid attribute
    // holds them.
    EXPECT_EQ(page.driver.Eval("Array.prototype.map.call(document.querySelectorAll('.msg'), function(e){return e.getAttribute('data-msgid');}).join(',')").toString(),
              QStringLiteral("%1,%2,%3").arg(qint64(kBase + 3)).arg(qint64(kBase + 2)).arg(qint64(kBase + 1)));
    // An image error would arrive late and there is no event for its absence, so the test leaves
    // it time before looking at window.pwned.
    QTest::qWait(200);
    EXPECT_FALSE(page.driver.Eval("window.pwned === 1").toBool());
    // No element was made from the message text. The next check shows that the markup is there as
    // plain characters.
    EXPECT_EQ(page.driver.Eval("document.querySelectorAll('#msgList img, #msgList b').length").toInt(), 0);
    EXPECT_EQ(page.driver.Eval(QStringLiteral("document.querySelector('[data-msgid=\"%1\"] .body').textContent").arg(qint64(kBase + 3))).toString(), hostile);
    // The keyword arrived as typed and is marked; the sender tag is not.
    EXPECT_EQ(page.driver.Eval("window.lastHighlight.keywords[1]").toString(), keyword);
    // Both marks come from message kBase + 2, the only one that holds "plan" or the odd keyword.
    EXPECT_EQ(page.driver.Eval("Array.prototype.map.call(document.querySelectorAll('mark'), function(e){return e.textContent;}).join('|')").toString(),
              "plan|" + keyword);

    // A click opens the message a moment later.
    QSignalSpy record(&page.view, &CWebView::onOpenMsgRecordWnd);
    page.driver.Eval(QStringLiteral("document.querySelector('[data-msgid=\"%1\"] .title').click()").arg(qint64(kBase + 1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return record.count() == 1; }, kWaitMs));
    EXPECT_EQ(LoginPageHarness::Object(Arg(record)).value("msgId").toDouble(), kBase + 1);

    // Highlights come off and the text is whole again.
    page.driver.Eval("HP.unhighlight()");
    // Marking splits the text into pieces around the marks. Taking it off must give the same
    // characters back and leave no mark element behind.
    EXPECT_EQ(page.driver.Eval(QStringLiteral("document.querySelector('[data-msgid=\"%1\"] .body').textContent").arg(qint64(kBase + 2))).toString(),
              "plan and " + keyword + " again");
    EXPECT_EQ(page.driver.Eval("document.querySelectorAll('mark').length").toInt(), 0);
}

TEST(HistoryPages, FilesDownloadAndShowProgressAndAPageOpensNothingElsewhere)
{
    HistoryPage page("index.html", true);
    ASSERT_TRUE(page.ok);
    page.view.CallPage("setLanguage", {"en-us"});
    // The file has both an id and a msgId, and the steps below use them for different things. The
    // download request carries the msgId, while progress is matched by the id.
    const QJsonObject file{{"id", "f-4294967401-2048"}, {"msgId", kBase + 7}, {"sessionId", "s"}, {"name", "plan.pdf"},
                           {"size", 2048}, {"sender", 4294967302.0}, {"senderName", "Bob"}, {"sendTime", "2026-12-02T10:00:00"},
                           {"fileState", 3}, {"isDownloading", false}, {"progress", 0}, {"speedSize", ""}, {"filePath", ""}};
    page.view.getJsonData(QJsonObject{{"files", QJsonArray{file}}});
    page.driver.Click("#tab2");
    ASSERT_TRUE(page.driver.WaitFor("document.querySelectorAll('#filePane .file').length === 1"));
    QSignalSpy download(&page.view, &CWebView::onDownloadFile);
    page.driver.Click("#filePane .download");
    ASSERT_TRUE(QTest::qWaitFor([&] { return download.count() == 1; }, kWaitMs));
    EXPECT_EQ(download.at(0).at(0).toLongLong(), qint64(kBase + 7));
    // Progress 45 becomes a bar width of 45%, and the speed text is shown as given.
    page.view._onFileProgress("r", "f-4294967401-2048", 45, "1.20MB/s", "", false, 0);
    ASSERT_TRUE(page.driver.WaitFor("document.querySelector('#filePane .progress span') && "
                                    "document.querySelector('#filePane .progress span').textContent === '1.20MB/s'"));
    EXPECT_EQ(page.driver.Eval("document.querySelector('#filePane .bar').style.width").toString(), "45%");
    page.Shoot("history_files");
    // At 100 the page removes the progress display and moves the file from state 3 to state 0.
    page.view._onFileProgress("r", "f-4294967401-2048", 100, "", "", false, 0);
    ASSERT_TRUE(page.driver.WaitFor("!document.querySelector('#filePane .progress')"));
    EXPECT_EQ(page.driver.Eval("vm.files[0].fileState").toInt(), 0);

    // A page script reaches no server and opens no window; the page stays where it is.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied until it returns null.
        while (QTcpSocket* s = server.nextPendingConnection()) {
            ++connections;
            s->close();
        }
    });
    const QString remote = QStringLiteral("http://127.0.0.1:%1/x").arg(server.serverPort());
    // Four ways out are tried in one script: fetch, XMLHttpRequest, an image and a new window. The
    // request is wrapped in try so that an exception from it can't stop the image and the window
    // from being tried.
    page.driver.Eval(QStringLiteral("window.fetchFailed=false; fetch(%1).catch(function(){window.fetchFailed=true;});"
                                    "var x=new XMLHttpRequest(); try{x.open('GET',%1); x.send();}catch(e){}"
                                    "var i=document.createElement('img'); i.src=%1; document.body.appendChild(i);"
                                    "window.opened = window.open(%1);")
                         .arg(PageDriver::Quote(remote)));
    // Waiting for the rejection proves that fetch was really attempted, so zero connections isn't
    // just a script that didn't run.
    EXPECT_TRUE(page.driver.WaitFor("window.fetchFailed === true"));
    EXPECT_TRUE(page.driver.Eval("window.opened === null").toBool());
    page.driver.Eval(QStringLiteral("location.href = %1").arg(PageDriver::Quote(remote)));
    // Leaves time for a late connection to reach the listener, since its absence can't be waited
    // for.
    QTest::qWait(800);
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(page.view.GetWebView()->url(), QUrl("qrc:/historymsg/index.html"));
}

// Each page keeps to itself: the global search cannot take itself, with the channel its window gave
// it, to another page of the folder; only its owner loads another page into the window.
TEST(HistoryPages, EachPageIsLockedToItself)
{
    HistoryPage page("global_search.html");
    ASSERT_TRUE(page.ok);
    const QUrl own("qrc:/historymsg/global_search.html");
    // Relative addresses, resolved against qrc:/historymsg/. The one with a query names the same
    // file and is still refused, so the lock compares more than the file name.
    for (const char* other : {"index.html", "smslist.html", "global_search.html?x=1", "remote_desktop.html"}) {
        page.driver.Eval(QStringLiteral("location.href = %1").arg(PageDriver::Quote(QString::fromLatin1(other))));
        QTest::qWait(500); // a refused navigation has nothing to wait for
        EXPECT_EQ(page.view.GetWebView()->url(), own) << other;
    }
    // Renamed in place and reloaded: the reload would load the other page, and is refused.
    page.driver.Eval(QStringLiteral("window.marker = 7; history.pushState({}, '', 'index.html'); location.reload()"));
    QTest::qWait(500);
    EXPECT_EQ(page.driver.Eval(QStringLiteral("window.marker")).toInt(), 7);
    // Puts the page's own address back; the steps below need to start from it to count as the
    // page's own hash change and reload.
    page.driver.Eval(QStringLiteral("history.replaceState({}, '', 'global_search.html')"));
    // A change inside the page and its own reload stay allowed.
    page.driver.Eval(QStringLiteral("location.hash = 'top'"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.view.GetWebView()->url().fragment() == QLatin1String("top"); }, kWaitMs));
    // Made after the hash change and before the reload, so the first recorded signal is the
    // reload's.
    QSignalSpy reloaded(page.view.GetWebView()->page(), &QWebEnginePage::loadFinished);
    page.view.GetWebView()->page()->triggerAction(QWebEnginePage::Reload);
    ASSERT_TRUE(reloaded.wait(kWaitMs));
    EXPECT_TRUE(reloaded.at(0).at(0).toBool());
    // The owner loads another page: the window keeps to that one from then on.
    QSignalSpy loaded(page.view.GetWebView()->page(), &QWebEnginePage::loadFinished);
    // Called from C++ on the page object, which is how an owner changes pages, unlike the script
    // navigations above.
    page.view.GetWebView()->page()->load(QUrl("qrc:/historymsg/smslist.html"));
    ASSERT_TRUE(loaded.wait(kWaitMs));
    // The lock has moved with the load: the page that was at home before is now the refused one.
    page.driver.Eval(QStringLiteral("location.href = 'global_search.html'"));
    QTest::qWait(500);
    EXPECT_EQ(page.view.GetWebView()->url(), QUrl("qrc:/historymsg/smslist.html"));
}

// A file's size reads in the history pages as in the chat.
TEST(HistoryPages, FileSizesReadAsInTheChat)
{
    HistoryPage page("index.html", true);
    ASSERT_TRUE(page.ok);
    // The values sit on both sides of the unit changes, 1023 and 1024, 1048575 and 1048576, and go
    // past 32 bits. The casts come before the shifts so that 3 << 30 and 5 << 40 are computed in
    // 64 bits.
    for (const qint64 bytes : {qint64(0), qint64(660), qint64(1023), qint64(1024), qint64(2000), qint64(1048575),
                               qint64(1048576), qint64(3) << 30, qint64(5) << 40}) {
        // The page's script and the client's C++ function are compared with each other, not with
        // fixed texts, so a change to one needs the same change in the other.
        EXPECT_EQ(page.driver.Eval(QStringLiteral("HP.formatSize(%1)").arg(bytes)).toString(),
                  ClientUtils::FormatFileSize(bytes))
            << bytes;
    }
}

TEST(HistoryPages, GlobalSearchShowsOnlyOnceTranslatedAndCountsHits)
{
    HistoryPage page("global_search.html");
    ASSERT_TRUE(page.ok);
    // The body stays hidden until setLanguage has run, so untranslated text isn't seen.
    EXPECT_TRUE(page.driver.Eval("document.body.classList.contains('hidden')").toBool());
    QSignalSpy search(&page.view, &CWebView::onSearchGlobalKeyword);
    // Blanks at both ends are to be cut off, while the quotes, the backslash, U+2028 and the
    // closing script tag in between have to come back unchanged.
    const QString keyword = QStringLiteral(" it's \\ \"x\"") + QChar(0x2028) + QStringLiteral("</script> ");
    page.view.SetGlobalSearchKeyword(keyword);
    // The page starts the search even while it is still hidden; the language is only sent
    // afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.count() == 1; }, kWaitMs));
    EXPECT_EQ(Arg(search), keyword.trimmed());
    page.view.CallPage("setLanguage", {"en-us"});
    ASSERT_TRUE(page.driver.WaitFor("!document.body.classList.contains('hidden')"));

    // Makes n hits, each one millisecond older than the one before, so the first entry is the
    // newest and gives the session its time.
    auto lists = [](int n, qint64 time) {
        QJsonArray a;
        for (int i = 0; i < n; ++i) {
            a.append(QJsonObject{{"msgId", kBase + i}, {"sender", 4294967302.0}, {"sendTime", double(time - i)},
                                 {"text", QJsonArray{QJsonObject{{"txt", QStringLiteral("hit %1 plan").arg(i)}}}}});
        }
        return a;
    };
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The picture and the line break come before the real text. The summary of a session with one
    // hit has to pass over both and read "the plan itself".
    const QJsonArray imageFirst{QJsonObject{{"img", QJsonObject{}}}, QJsonObject{{"txt", "\n"}},
                                QJsonObject{{"txt", "the plan itself"}}};
    const QJsonObject single{{"msgId", kBase}, {"sender", 4294967302.0}, {"sendTime", double(now - 1000)},
                             {"text", imageFirst}};
    QJsonArray sessions;
    // The sessions are added oldest first: 3, 2 and 1 seconds ago. The expected order Bob, Nines,
    // Thousand is the reverse, so the page must sort them by time.
    sessions.append(QJsonObject{{"sessionId", "g1"}, {"type", 1}, {"title", "Thousand"}, {"lists", lists(1000, now - 3000)}});
    // 999 is the last count written out; the 1000 hits of the session above become "999+ related
    // messages".
    sessions.append(QJsonObject{{"sessionId", "g2"}, {"type", 1}, {"title", "Nines"}, {"lists", lists(999, now - 2000)}});
    // The title is empty, so the name shown has to come from the users map, where 4294967302 is
    // Bob.
    sessions.append(QJsonObject{{"sessionId", "4294967301-4294967302"}, {"type", 0}, {"title", ""},
                                {"lists", QJsonArray{single}}});
    QJsonObject result;
    result["keyword"] = "plan";
    result["ourGid"] = 4294967301.0;
    // No picture can load from this folder, which forces the fallback checked at the end. Bob's
    // gender 1 leads to female.png.
    result["avatarPath"] = "/nonexistent";
    result["users"] = QJsonObject{{"4294967302", QJsonObject{{"name", "Bob"}, {"account", "bob"}, {"gender", 1}}}};
    result["files"] = QJsonArray{};
    result["msgs"] = sessions;
    page.view.UpdateGlobalResults(QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)));
    // On failure the page's state is printed. The script catches its own errors, so a page without
    // vm still gives a readable message.
    ASSERT_TRUE(page.driver.WaitFor("document.querySelectorAll('.session').length === 3 && !!window.lastHighlight", kWaitMs))
        << page.driver.Eval("(function(){try{return JSON.stringify({s: vm.sessions.length, h: window.lastHighlight, d: document.querySelectorAll('.session').length});}catch(e){return String(e);}})()").toString().toStdString();
    const QString summaries = page.driver.Eval("Array.prototype.map.call(document.querySelectorAll('.session'), function(e){"
                                               "return e.querySelector('.sname').textContent + '=' + e.querySelector('.summary').textContent;}).join('|')")
                                  .toString();
    EXPECT_EQ(summaries, "Bob=the plan itself|Nines=999 related message|Thousand=999+ related messages");
    // The newest session is chosen, its first 20 messages shown; scrolling shows more.
    ASSERT_TRUE(page.driver.WaitFor("vm.current && vm.current.sessionId === '4294967301-4294967302'"));
    page.driver.Click(".session[data-sid='g2']");
    // 999 hits match, but only the first 20 are drawn. Reaching the bottom adds another 20.
    ASSERT_TRUE(page.driver.WaitFor("document.querySelectorAll('.gsmsg').length === 20"));
    EXPECT_EQ(page.driver.Text(".gsheader"), "999 found for \"plan\" in chats");
    // The scroll event is sent by hand as well, so the test doesn't depend on when the browser
    // reports the new position.
    page.driver.Eval("var m=document.querySelector('.gsmsgs'); m.scrollTop = m.scrollHeight; m.dispatchEvent(new Event('scroll'));");
    ASSERT_TRUE(page.driver.WaitFor("document.querySelectorAll('.gsmsg').length === 40"));
    // An unknown avatar falls back to the built-in picture of the user's gender.
    ASSERT_TRUE(page.driver.WaitFor("document.querySelector('.gsmsg img').getAttribute('src') === 'img/female.png'"));
    page.Shoot("global_search");
}

TEST(HistoryPages, GlobalSearchTimesFollowTheLocalZone)
{
    HistoryPage page("global_search.html");
    ASSERT_TRUE(page.ok);
    page.view.CallPage("setLanguage", {"en-us"});
    ASSERT_TRUE(page.driver.WaitFor("!document.body.classList.contains('hidden')"));
    const QDateTime now = QDateTime::currentDateTime();
    auto shown = [&](const QDateTime& t) {
        return page.driver.Eval(QStringLiteral("vm.formatTime(%1)").arg(t.toMSecsSinceEpoch())).toString();
    };
    // 00:30 on the first of a month at least two days back in this year (else the last year's).
    QDate first(now.date().year(), now.date().month(), 1);
    // On the 1st or 2nd, the first of this month would be today or yesterday and have another
    // format. On 2 March the test uses 1 February; on 2 January it uses 1 December of last year,
    // and the expected text then includes the year.
    if (now.date().day() < 3) {
        first = first.addMonths(-1);
    }
    // Half past midnight shows a mix-up of zones: at UTC+8 it is 16:30 UTC of the day before,
    // which would give another day and month.
    const QDateTime halfPast(first, QTime(0, 30));
    // Month and day are written without leading zeros, hours and minutes with them. The year
    // appears only when it isn't the current one.
    const QString expectedFirst = halfPast.date().year() == now.date().year()
                                      ? QStringLiteral("%1-1 00:30").arg(first.month())
                                      : QStringLiteral("%1-%2-1 00:30").arg(first.year()).arg(first.month());
    EXPECT_EQ(shown(halfPast), expectedFirst) << qPrintable(qEnvironmentVariable("TZ"));
    const QDateTime old(QDate(now.date().year() - 1, 3, 5), QTime(9, 7));
    EXPECT_EQ(shown(old), QStringLiteral("%1-3-5 09:07").arg(now.date().year() - 1));
    // Days are calendar days of the local zone, not spans of 24 hours.
    const QDate day(now.date().year(), 6, 18);
    const QDateTime morning(day, QTime(9, 0));
    auto shownAt = [&](const QDateTime& t, const QDateTime& at) {
        return page.driver.Eval(QStringLiteral("vm.formatTime(%1, %2)").arg(t.toMSecsSinceEpoch())
                                    .arg(at.toMSecsSinceEpoch())).toString();
    };
    // The cases cross midnight in both directions. 00:00 of the day before is 33 hours before
    // 09:00 and is still "Yesterday", and 23:00 seen from 00:30 is only 90 minutes back and is
    // "Yesterday" too.
    const struct {
        QDateTime message;
        QDateTime at;
        QString expected;
    } cases[] = {
        {QDateTime(day, QTime(0, 1)), morning, QStringLiteral("00:01")},
        {QDateTime(day.addDays(-1), QTime(23, 59)), morning, QStringLiteral("Yesterday  23:59")},
        {QDateTime(day.addDays(-1), QTime(0, 0)), morning, QStringLiteral("Yesterday  00:00")},
        // 37 hours before, two days back.
        {QDateTime(day.addDays(-2), QTime(20, 0)), morning, QStringLiteral("6-16 20:00")},
        {QDateTime(day.addDays(-1), QTime(23, 0)), QDateTime(day, QTime(0, 30)), QStringLiteral("Yesterday  23:00")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownAt(c.message, c.at), c.expected) << qPrintable(c.message.toString(Qt::ISODate));
    }
}

TEST(HistoryPages, SmsRecordsListAndOpenAndAskForANewMessage)
{
    HistoryPage page("smslist.html");
    ASSERT_TRUE(page.ok);
    QSignalSpy open(&page.view, &CWebView::onOpenSendSMS);
    page.view.CallPage("setLanguage", {"en-us"});
    // The text holds markup on purpose: the detail view has to show the tags as characters.
    page.view.CallPage("updateSmsList", {QJsonObject{{"hasPerm", true},
                                                     {"list", QJsonArray{QJsonObject{{"displayReceivers", "Ann;13900000001"},
                                                                                     {"sendTime", "2026-12-01 09:30"},
                                                                                     {"text", "<b>Meeting</b> moved"},
                                                                                     {"status", 1}}}}}});
    ASSERT_TRUE(page.driver.WaitFor("document.querySelectorAll('.sms').length === 1"));
    EXPECT_EQ(page.driver.Text("#sendSms"), "Send a text message");
    page.driver.Click(".sms");
    // The detail takes the place of the list, so the list is waited for again after going back.
    ASSERT_TRUE(page.driver.WaitFor("!!document.getElementById('detail')"));
    EXPECT_EQ(page.driver.Text("#detailText"), "<b>Meeting</b> moved");
    EXPECT_EQ(page.driver.Text("#detail h3"), "SMS details");
    page.driver.Click("#back");
    ASSERT_TRUE(page.driver.WaitFor("document.querySelectorAll('.sms').length === 1"));
    page.driver.Click("#sendSms");
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.count() == 1; }, kWaitMs));
    // Without the permission the button is removed from the page, not just disabled.
    page.view.CallPage("updateSmsList", {QJsonObject{{"hasPerm", false}, {"list", QJsonArray{}}}});
    ASSERT_TRUE(page.driver.WaitFor("!document.getElementById('sendSms')"));
}

TEST(HistoryPages, TheInvitationIsCopiedUnderItsOwnTypeByTheClient)
{
    HistoryPage page("remote_desktop.html");
    ASSERT_TRUE(page.ok);
    page.view.CallPage("setLanguage", {"en-us"});
    page.view.CallPage("setSelfInfo", {QJsonObject{{"id", 4294967311.0}, {"sk", "k1"}}});
    // The token is made in the page from the data of setSelfInfo, so the test reads it back
    // instead of expecting a fixed value.
    ASSERT_TRUE(page.driver.WaitFor("vm.token.length > 0"));
    const QString token = page.driver.Eval("vm.token").toString();
    // The page shows the token in Base64 of its UTF-8 bytes, but the clipboard check below expects
    // the token itself.
    EXPECT_EQ(page.driver.Text("#token"), QString::fromLatin1(token.toUtf8().toBase64()));
    // Known content is put in first, so a token left over from an earlier copy can't make the test
    // pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    page.view.GetWebView()->setFocus();
    QWidget* target = page.view.GetWebView()->focusProxy() ? page.view.GetWebView()->focusProxy() : page.view.GetWebView();
    // Works out the middle of the button in page coordinates: left 100 and width 80 would give x =
    // 140. The same numbers are then used as widget coordinates for a real mouse click.
    const QVariantList r = page.driver.Eval("(function(){var b=document.getElementById('copy').getBoundingClientRect();"
                                            "return [b.left + b.width / 2, b.top + b.height / 2];})()").toList();
    ASSERT_EQ(r.size(), 2);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(int(r[0].toDouble()), int(r[1].toDouble())));
    // The copy goes from the page through the channel to the clipboard and takes a moment.
    // mimeData() may be null meanwhile, so it is checked before use.
    ASSERT_TRUE(QTest::qWaitFor([] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasFormat(QStringLiteral("application/remote-desktop"));
    }, kWaitMs));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("application/remote-desktop")), token.toUtf8());
    EXPECT_EQ(page.driver.Text("#copyState"), "Copy successfully");
}
