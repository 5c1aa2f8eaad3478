// The history pages' channel, their window and the SMS window, without pages (offscreen).
#include "../web/desktop_handler.h"
#include "history_fixtures.h"
#include "message_box_answer.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/history/history_msg_js_channel.h"
#include "ui/history/sms_wnd.h"
#include "ui/history/web_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>

#include <gtest/gtest.h>

using namespace history_fixtures;

namespace {

// Every script a window runs, in order.
struct Scripts {
    // The observer keeps a pointer to this object, so a Scripts must not be copied or moved once
    // made, and the view must run no script after it is gone.
    explicit Scripts(CWebView& view)
    {
        view.SetScriptObserver([this](const QString& s) { list.append(s); });
    }
    QStringList list;
};

} // namespace

// Runs a table of page events through HandleJsEvent and checks that each raises its signal once
// with the right value, then that names not in the table raise none of them.
TEST(HistoryMsgJsChannel, EachPageEventReachesItsSignal)
{
    HistoryMsgJsChannel channel;
    using C = HistoryMsgJsChannel;
    struct Case {
        const char* event;
        const char* data;
        QSignalSpy* spy;
        // An invalid QVariant marks a signal whose arguments aren't checked; for those only the
        // count matters.
        QVariant expected;
    };
    QSignalSpy ready(&channel, &C::onHistoryPageReady), record(&channel, &C::onOpenMsgRecordWnd),
        image(&channel, &C::onShowImageView), more(&channel, &C::onReqLoadMoreMsg), open(&channel, &C::onOpenLocalFile),
        message(&channel, &C::searchMessage), user(&channel, &C::searchUserByName),
        sender(&channel, &C::searchMsgBySender), senderKeys(&channel, &C::searchMsgBySenderAndKeys),
        file(&channel, &C::searchFile), global(&channel, &C::searchGlobalKeyword),
        download(&channel, &C::onStartDownloadFile), cancel(&channel, &C::onCancelDownload),
        gsDownload(&channel, &C::onStartGSDownloadFile), gsCancel(&channel, &C::onCancelGSDownload),
        find(&channel, &C::findKeyWord), sms(&channel, &C::onOpenSendSMS), rdp(&channel, &C::onConnectRemoteDesktop),
        total(&channel, &C::onShowTotalMsgViewWndState);
    // The ids go beyond 32 bits. "abc" and "12x" both arrive as 0: the signal is still raised, and
    // the leading digits of "12x" are not taken as 12.
    const Case cases[] = {
        {"webPageReady", "", &ready, {}},
        {"openMsgRecordWnd", R"({"msgId":4294967307})", &record, R"({"msgId":4294967307})"},
        {"openImageView", "{}", &image, "{}"},
        {"onReqLoadMoreMsg", "{}", &more, "{}"},
        {"openLocalFile", "/tmp/a b.txt", &open, "/tmp/a b.txt"},
        {"searchMessage", R"({"args":["a"]})", &message, R"({"args":["a"]})"},
        {"searchUserByName", "bo", &user, "bo"},
        {"searchMsgBySender", R"({"gid":1})", &sender, R"({"gid":1})"},
        {"searchMsgBySenderAndKeys", R"({"gid":1,"args":["x"]})", &senderKeys, R"({"gid":1,"args":["x"]})"},
        {"searchFile", "doc", &file, "doc"},
        {"searchGlobalKeyword", "plan", &global, "plan"},
        {"downloadFile", "42949673071234", &download, qlonglong(42949673071234)},
        {"downloadFile", "abc", &download, qlonglong(0)},
        {"cancelDownloadFile", "4294967307", &cancel, qlonglong(4294967307)},
        {"cancelDownloadFile", "12x", &cancel, qlonglong(0)},
        {"gsDownloadFile", R"({"msgId":1})", &gsDownload, R"({"msgId":1})"},
        {"gsCancelDownloadFile", R"({"msgId":1})", &gsCancel, R"({"msgId":1})"},
        {"findKeyWord", "k", &find, "k"},
        {"onOpenSendSMS", "", &sms, {}},
        {"onConnectRemoteDesktop", R"({"id":1})", &rdp, R"({"id":1})"},
        {"showTotalMsgViewWndState", "1", &total, "1"},
    };
    for (const Case& c : cases) {
        // Some events appear twice with different data and share a spy, so each case compares with
        // the count just before it.
        const int before = c.spy->count();
        channel.HandleJsEvent(QLatin1String(c.event), QString::fromUtf8(c.data));
        ASSERT_EQ(c.spy->count(), before + 1) << c.event;
        if (c.expected.isValid()) {
            EXPECT_EQ(c.spy->last().at(0), c.expected) << c.event << " " << c.data;
        }
    }
    // Unknown names, "webReady" among them, and names of another case do nothing.
    int all = 0;
    for (QSignalSpy* spy : {&ready, &record, &image, &more, &open, &message, &user, &sender, &senderKeys, &file,
                            &global, &download, &cancel, &gsDownload, &gsCancel, &find, &sms, &rdp, &total}) {
        all += spy->count();
    }
    // Names are matched exactly: other letter case, an empty name and a trailing blank are all
    // refused.
    for (const char* event : {"webReady", "WebPageReady", "downloadfile", "", "openMsgRecordWnd "}) {
        channel.HandleJsEvent(QLatin1String(event), "1");
    }
    int after = 0;
    for (QSignalSpy* spy : {&ready, &record, &image, &more, &open, &message, &user, &sender, &senderKeys, &file,
                            &global, &download, &cancel, &gsDownload, &gsCancel, &find, &sms, &rdp, &total}) {
        after += spy->count();
    }
    EXPECT_EQ(after, all);
}

TEST(HistoryMsgJsChannel, CopyCustomMimeDataPutsTheTokenUnderItsOwnType)
{
    HistoryMsgJsChannel channel;
    // The empty token is a case of its own: the type must still be on the clipboard, with no bytes
    // under it.
    for (const QString token : {QStringLiteral("eyJpZCI6NDI5NDk2NzMwN30="), QString()}) {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        channel.HandleJsEvent(QStringLiteral("onCopyCustomMimeData"), token);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasFormat(QStringLiteral("application/remote-desktop")));
        EXPECT_EQ(data->data(QStringLiteral("application/remote-desktop")), token.toUtf8());
        // The earlier text "before" is gone, so the copy replaces the whole clipboard content and
        // adds no plain text version of the token.
        EXPECT_FALSE(data->hasText());
    }
}

TEST(CWebView, JsonGoesToThePageFunctionItsMembersName)
{
    CWebView view;
    Scripts scripts(view);
    // Each object holds members of two kinds to fix which one decides: imgs before files, files
    // before users, users before msgs. Anything else, even an empty object, goes to updateMsg. No
    // load has finished here, so this data doesn't wait for one.
    view.getJsonData(QJsonObject{{"imgs", QJsonArray{}}, {"files", QJsonArray{}}});
    view.getJsonData(QJsonObject{{"files", QJsonArray{QJsonObject{{"id", "f-10"}, {"name", "a.pdf"}}}},
                                 {"users", QJsonArray{}}});
    view.getJsonData(QJsonObject{{"users", QJsonArray{}}, {"msgs", QJsonArray{}}});
    view.getJsonData(QJsonObject{{"msgs", QJsonArray{}}, {"keywords", QJsonArray{"x"}}});
    view.getJsonData(QJsonObject{});
    ASSERT_EQ(scripts.list.size(), 5);
    EXPECT_TRUE(scripts.list[0].startsWith("onLoadImages({"));
    EXPECT_TRUE(scripts.list[1].startsWith("updateFile({"));
    EXPECT_TRUE(scripts.list[2].startsWith("searchUserList({"));
    EXPECT_TRUE(scripts.list[3].startsWith("updateMsg({"));
    EXPECT_EQ(scripts.list[4], "updateMsg({});");

    // Progress names the file from the last file list; an unknown file gets an empty name.
    scripts.list.clear();
    // The name "a.pdf" comes from the file list passed in above, since the progress call itself
    // carries only the id f-10.
    view._onFileProgress("r1", "f-10", 40, "1.00MB/s", "", false, 0);
    view._onFileProgress("r2", "f-99", 10, "", "", false, 0);
    view.onUpdateFileState(4294967307, 5);
    ASSERT_EQ(scripts.list.size(), 3);
    // Cuts off the function name and its bracket at the front and the closing ");" at the end, so
    // that what remains can be parsed as JSON.
    const QString first = scripts.list[0].mid(QStringLiteral("updateDownloadState(").size());
    const QJsonObject state = QJsonDocument::fromJson(first.left(first.size() - 2).toUtf8()).object();
    EXPECT_EQ(state.value("fileName").toString(), "a.pdf");
    EXPECT_EQ(state.value("progress").toInt(), 40);
    EXPECT_EQ(state.value("state").toInt(), 5);
    EXPECT_EQ(state.value("errCode").toInt(), 0);
    EXPECT_TRUE(scripts.list[1].contains(R"("fileName":"")"));
    EXPECT_EQ(scripts.list[2], "updateFileState(4294967307,5);");
}

TEST(CWebView, KeywordsAndCodesArriveAsJsonLiteralsAndWaitForTheLoad)
{
    CWebView view;
    Scripts scripts(view);
    const QString hostile = QStringLiteral("a'b\\c\"d\nx") + QChar(0x2028) + QStringLiteral("</script>');alert(1)//");
    view.SetGlobalSearchKeyword(QStringLiteral("first"));
    // Only the latest keyword is kept while the page loads, so a single script runs afterwards and
    // "first" is not sent.
    view.SetGlobalSearchKeyword(hostile);
    EXPECT_TRUE(scripts.list.isEmpty());
    emit view.GetWebView()->page()->loadFinished(false); // a failed load counts as loaded
    ASSERT_EQ(scripts.list.size(), 1);
    const QString call = scripts.list[0];
    ASSERT_TRUE(call.startsWith("setGlobalSearchKeyword(\"") && call.endsWith("\");")) << call.toStdString();
    // U+2028 must be written as an escape, because older JavaScript engines treat the raw
    // character as a line end inside a string literal.
    EXPECT_FALSE(call.contains(QChar(0x2028)));
    const QString literal = call.mid(QStringLiteral("setGlobalSearchKeyword(").size()).chopped(2);
    // The literal is wrapped in an array because QJsonDocument parses only an array or an object
    // at the top level. The value read back must equal the keyword.
    EXPECT_EQ(QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array().at(0).toString(),
              QString(hostile).replace(QChar(0x2028), QChar(0x2028)));
    EXPECT_TRUE(view.IsPageLoaded());
    // Blanks only send nothing; later keywords go at once.
    view.SetGlobalSearchKeyword(QStringLiteral("   "));
    view.SetGlobalSearchKeyword(QStringLiteral("plan"));
    ASSERT_EQ(scripts.list.size(), 2);
    EXPECT_EQ(scripts.list[1], "setGlobalSearchKeyword(\"plan\");");
    // A global-search answer that is not JSON never reaches the page.
    view.UpdateGlobalResults(QStringLiteral("{}); alert(1); ({"));
    EXPECT_EQ(scripts.list.size(), 2);
    view.UpdateGlobalResults(QStringLiteral(R"({"keyword":"k","msgs":[]})"));
    EXPECT_EQ(scripts.list.last(), R"(updateGlobalResults({"keyword":"k","msgs":[]});)");
}

TEST(CWebView, SessionChangesResetALoadedPageAndReadyGetsTheSession)
{
    CWebView view;
    // The webPageReady answer with the session is tested under this object name, the one the
    // history page's window has.
    view.setObjectName("HistoryMsgView");
    Scripts scripts(view);
    CSessionInfo group;
    group.sessionId = QStringLiteral("g4294967311");
    group.type = 1;
    view.SetSessionInfo(group);
    EXPECT_TRUE(scripts.list.isEmpty()); // not loaded yet
    emit view.GetWebView()->page()->loadFinished(true);
    // The session set before the load was only stored. It goes out when the page says it is ready,
    // not when the load finishes.
    view.Channel()->HandleJsEvent("webPageReady", "");
    ASSERT_EQ(scripts.list.size(), 1);
    // QJsonObject keeps its keys sorted, so isGroup comes before sessionId and the text can be
    // compared exactly.
    EXPECT_EQ(scripts.list[0], R"(setSessionInfo({"isGroup":true,"sessionId":"g4294967311"});)");
    // Setting the same session again runs no script, so the page keeps what it shows.
    view.SetSessionInfo(group);
    EXPECT_EQ(scripts.list.size(), 1);
    CSessionInfo single;
    single.sessionId = QStringLiteral("4294967301-4294967302");
    // Another session on a loaded page only resets the page. The new session follows when the page
    // reports ready again, which the test does by hand.
    view.SetSessionInfo(single);
    ASSERT_EQ(scripts.list.size(), 2);
    EXPECT_EQ(scripts.list[1], "resetPage();");
    view.Channel()->HandleJsEvent("webPageReady", "");
    EXPECT_EQ(scripts.list.last(), R"(setSessionInfo({"isGroup":false,"sessionId":"4294967301-4294967302"});)");

    // Page searches carry the session; an empty global keyword is dropped.
    QSignalSpy keys(&view, &CWebView::onSearchMessageByKeyWords);
    QSignalSpy global(&view, &CWebView::onSearchGlobalKeyword);
    view.Channel()->HandleJsEvent("searchMessage", R"({"args":["plan","b c"]})");
    view.Channel()->HandleJsEvent("searchGlobalKeyword", "");
    ASSERT_EQ(keys.count(), 1);
    // The args array becomes a string list, and "b c" stays one keyword despite its blank.
    EXPECT_EQ(keys.at(0).at(0).toStringList(), (QStringList{"plan", "b c"}));
    EXPECT_EQ(keys.at(0).at(1).toString(), single.sessionId);
    EXPECT_EQ(global.count(), 0);
}

TEST(CWebView, APageOpensOnlyFilesItWasGivenAndAsksBeforeAProgram)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath("report.pdf");
    const QString tool = dir.filePath("setup.sh");
    const QString other = dir.filePath("secret.txt");
    // All three files exist, so secret.txt is refused for not being in the page's list and not
    // because it is missing.
    for (const QString& path : {doc, tool, other}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Takes the place of the desktop's opener and records the addresses in opened, so no program
    // is started by the test.
    DesktopHandler desktop;
    CWebView view;
    // This list is what allows a file to be opened: only report.pdf and setup.sh are in it.
    view.getJsonData(QJsonObject{{"files", QJsonArray{QJsonObject{{"id", "f-1"}, {"filePath", doc}},
                                                      QJsonObject{{"id", "f-2"}, {"filePath", tool}}}}});
    view.Channel()->HandleJsEvent("openLocalFile", other);
    view.Channel()->HandleJsEvent("openLocalFile", "/etc/passwd");
    view.Channel()->HandleJsEvent("openLocalFile", dir.filePath("missing.pdf"));
    EXPECT_TRUE(desktop.opened.isEmpty());
    view.Channel()->HandleJsEvent("openLocalFile", doc);
    // The document opens at once. The script below counts as a program and needs a yes first.
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(doc)});
    {
        // The answer has to be in place before the event, because the question is asked while
        // HandleJsEvent is still running.
        MessageBoxAnswer no(QDialogButtonBox::No);
        view.Channel()->HandleJsEvent("openLocalFile", tool);
        EXPECT_TRUE(no.asked);
        // The count is still 1 from the document, so No opened nothing.
        EXPECT_EQ(desktop.opened.size(), 1);
    }
    {
        MessageBoxAnswer yes(QDialogButtonBox::Yes);
        view.Channel()->HandleJsEvent("openLocalFile", tool);
        EXPECT_TRUE(yes.asked);
        EXPECT_EQ(desktop.opened.size(), 2);
    }
}

TEST(CSMSWnd, NumbersAreElevenDigitsBeginningWithOneAndNamesStandForTheirMobiles)
{
    // With 2 as the last argument the recipient is shown as just "Ann"; where it is left out, as
    // in a later test, the account follows the name. Ann's stored mobile has a country prefix,
    // which is removed before sending.
    CSMSWnd wnd(SmsSession(), {User(4294967301, "Ann", "(+86)13800000001")}, nullptr, 2);
    EXPECT_EQ(wnd.RecipientsEdit()->text(), "Ann");
    struct Case {
        const char* line;
        bool ok;
        QStringList numbers;
        const char* invalid;
    };
    // A typed number gets no such help: with the prefix or with dashes it is refused. 11111111111
    // is refused as well, so eleven digits with a leading 1 are not enough. A line of separators
    // alone is accepted with no numbers, so the sender has to check for an empty set.
    const Case cases[] = {
        {"13912345678;13912345678", true, {"13912345678"}, ""},
        {" 13912345678 ; 15000000000;", true, {"13912345678", "15000000000"}, ""},
        {"11111111111", false, {}, "11111111111"},
        {"1391234567", false, {}, "1391234567"},
        {"1391234567a", false, {}, "1391234567a"},
        {"139-1234-567", false, {}, "139-1234-567"},
        {"(+86)13912345678", false, {}, "(+86)13912345678"},
        {"23912345678", false, {}, "23912345678"},
        {"Ann;13912345678", true, {"13800000001", "13912345678"}, ""},
        {";;;", true, {}, ""},
    };
    for (const Case& c : cases) {
        wnd.RecipientsEdit()->setText(QString::fromUtf8(c.line));
        QSet<QString> numbers;
        QString invalid;
        EXPECT_EQ(wnd.CollectNumbers(&numbers, &invalid), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(numbers, QSet<QString>(c.numbers.begin(), c.numbers.end())) << c.line;
        } else {
            // On failure the entry that was refused is returned as typed, for use in the message
            // to the user.
            EXPECT_EQ(invalid, QString::fromUtf8(c.invalid)) << c.line;
        }
    }
}

TEST(CSMSWnd, SendBuildsTheRecordAndRefusesALineWithoutNumbers)
{
    CSMSWnd wnd(SmsSession(), {});
    EXPECT_TRUE(wnd.styleSheet().contains("#sendSMSBtn"));
    QSignalSpy sent(&wnd, &CSMSWnd::onSendSMS);
    EXPECT_FALSE(wnd.SendButton()->isEnabled());
    wnd.ContentsEdit()->setPlainText(QStringLiteral("Meeting at 3"));
    // Text alone doesn't enable the button; the recipient line must have something in it too.
    EXPECT_FALSE(wnd.SendButton()->isEnabled());
    // "Meeting at 3" is 12 characters with its blanks, so the label counts characters.
    EXPECT_EQ(wnd.CountLabel()->text(), "count 12 words");
    // A lone separator is enough to enable the button. That it holds no number is found only on
    // the click, which shows a message and sends nothing.
    wnd.RecipientsEdit()->setText(";");
    EXPECT_TRUE(wnd.SendButton()->isEnabled());
    {
        MessageBoxAnswer ok(QDialogButtonBox::Ok);
        wnd.SendButton()->click();
        EXPECT_TRUE(ok.asked);
    }
    EXPECT_EQ(sent.count(), 0);
    {
        MessageBoxAnswer ok(QDialogButtonBox::Ok);
        // One bad entry stops the whole send, although the first number is valid.
        wnd.RecipientsEdit()->setText("13912345678;abc");
        wnd.SendButton()->click();
        EXPECT_EQ(ok.text, "abc phone number is invaild");
    }
    EXPECT_EQ(sent.count(), 0);
    // The record keeps the recipient line as typed, with the number twice, while the set passed
    // beside it holds the number once.
    wnd.RecipientsEdit()->setText("13912345678;13912345678");
    wnd.SendButton()->click();
    ASSERT_EQ(sent.count(), 1);
    const CMsgInfo msg = sent.at(0).at(0).value<CMsgInfo>();
    EXPECT_EQ(msg.msgType, 7);
    EXPECT_EQ(msg.sessionId, SmsSession().sessionId);
    EXPECT_EQ(msg.text, "Meeting at 3");
    EXPECT_EQ(msg.content,
              R"({"displayReceivers":"13912345678;13912345678","msgType":7,"text":[{"txt":"Meeting at 3"}]})");
    EXPECT_EQ(sent.at(0).at(1).value<QSet<QString>>(), QSet<QString>{"13912345678"});
}

TEST(CSMSWnd, RecipientsWithoutMobilesAreCountedAndThePickerAddsUsersOnce)
{
    // A plain pointer, because the window must be built inside the block where the message box
    // answer lives and must outlast that block.
    CSMSWnd* wnd = nullptr;
    {
        MessageBoxAnswer ok(QDialogButtonBox::Ok);
        // The constructor itself reports users without a mobile. Bob and Cy have none, hence the
        // 2, and only Ann gets into the line.
        wnd = new CSMSWnd(SmsSession(), {User(4294967301, "Ann", "13800000001"), User(4294967302, "Bob", ""),
                                         User(4294967303, "Cy", "")});
        EXPECT_EQ(ok.text, "You selected 2 phone number is invaild");
    }
    std::unique_ptr<CSMSWnd> owner(wnd);
    EXPECT_EQ(wnd->RecipientsEdit()->text(), "Ann (u4294967301)");
    int asked = 0;
    // The picker returns Dee twice. She is added once, after the recipients already in the line,
    // and Ann stays.
    wnd->SetRecipientPicker([&](const CSessionInfo& session) {
        ++asked;
        EXPECT_EQ(session.sessionId, SmsSession().sessionId);
        return QVector<CUserInfo>{User(4294967304, "Dee", "13800000004"), User(4294967304, "Dee", "13800000004"),
                                  User(4294967305, "Eve", "13800000005")};
    });
    wnd->AddButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(wnd->RecipientsEdit()->text(), "Ann (u4294967301);Dee (u4294967304);Eve (u4294967305)");
    QSet<QString> numbers;
    QString invalid;
    // The names in the line are turned back into the mobiles of the users they stand for,
    // including those the picker added.
    ASSERT_TRUE(wnd->CollectNumbers(&numbers, &invalid));
    EXPECT_EQ(numbers, (QSet<QString>{"13800000001", "13800000004", "13800000005"}));

    // A new session starts from its own users.
    wnd->ContentsEdit()->setPlainText("x");
    // Replaces the recipients instead of adding to them, and clears the text written for the
    // session before.
    wnd->ResetWindow(SmsSession(), {User(4294967305, "Eve", "13800000005")});
    EXPECT_EQ(wnd->RecipientsEdit()->text(), "Eve (u4294967305)");
    EXPECT_TRUE(wnd->ContentsEdit()->toPlainText().isEmpty());
}
