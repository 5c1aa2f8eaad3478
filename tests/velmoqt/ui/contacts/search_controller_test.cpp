// The quick search's controller over the real popup and result list and a real search model whose
// answers the test emits (offscreen); the searches it starts and what it opens are recorded.

#include "ui/contacts/search_controller.h"
#include "ui/contacts/search/main_search_list_view.h"
#include "ui/contacts/search/main_search_wnd.h"
#include "ui/contacts/search/search_list_item_info.h"

#include "model/search_model.h"

#include <QAbstractItemModelTester>
#include <QStackedWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Without a length the match pointer stays null, which is a hit with nothing to mark. Start and
// length count characters of the raw name, before any escaping.
SearchHotUserInfo UserHit(qint64 gid, const QString& name, int start = 0, int length = 0)
{
    SearchHotUserInfo hit;
    hit.gid = gid;
    hit.displayName = name;
    hit.depts = QStringLiteral("Sales");
    if (length > 0) {
        hit.match = std::make_shared<ClientUtils::SearchMatchInfo>();
        hit.match->matchType = 1;
        hit.match->start = start;
        hit.match->length = length;
        hit.match->visible = true;
    }
    return hit;
}

SearchShowSessionInfo SessHit(const QString& id, const QString& title)
{
    SearchShowSessionInfo hit;
    hit.sessionId = id;
    hit.title = title;
    hit.sessionInfo.isGroup = true;
    hit.sessionInfo.members = {1, 2, 3};
    return hit;
}

// The gids run from 5000000100 and the names from user0, so a row's text tells which hit it came
// from.
SearchHotUserInfoList Users(int n)
{
    SearchHotUserInfoList list;
    for (int i = 0; i < n; ++i) {
        list << UserHit(5000000100 + i, QStringLiteral("user%1").arg(i));
    }
    return list;
}

// Drives the controller by hand: Type puts text in the box and reports the change, the search hook
// records the request id and keyword, and Answer emits the model's signals under that recorded
// pair. No answer arrives by itself, so a test can delay, mix up or leave out answers.
class SearchControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        searchModel = std::make_shared<CSearchModel>();
        controller = std::make_shared<CSearchController>();
        CSearchController::Hooks hooks;
        hooks.search = [this](const QString& reqId, const QString& keyword) { searches.append({reqId, keyword}); };
        // The controller reads the box again when an answer comes in, so box has to hold what the
        // user would see at that moment.
        hooks.searchText = [this] { return box; };
        hooks.clearSearchText = [this] {
            box.clear();
            ++clears;
        };
        hooks.userAvatar = [](qint64) { return QString(); };
        hooks.sessAvatar = [](const QString&) { return QString(); };
        hooks.openSingle = [this](const QString& reqId, qint64 gid) {
            // A single chat opened from the search carries a request id with this ending, checked
            // on each such opening.
            EXPECT_TRUE(reqId.endsWith("-search"));
            opened << QStringLiteral("user %1").arg(gid);
        };
        hooks.openSess = [this](const QString&, const QString& id) { opened << "sess " + id; };
        hooks.openEntAppSess = [this](const QString& id, const QString&) { opened << "app " + id; };
        hooks.openEntApp = [this] { opened << "mail"; };
        controller->SetHooks(hooks);
        controller->Init(&window, searchModel, nullptr);
        // The list becomes the tester's parent and deletes it, so it watches the model for the
        // whole test without being kept here.
        new QAbstractItemModelTester(List()->GetModel(), QAbstractItemModelTester::FailureReportingMode::Warning,
                                     List());
    }

    CMainSearchListView* List() const { return controller->ResultList(); }
    void Type(const QString& text)
    {
        // The box changes before the controller hears of it, as with a real edit. The other way
        // round it would find the old text.
        box = text;
        controller->_onUISearchEditTextChange(text);
    }
    // Each row reads as type and text, such as "1:Contacts" for a title, "2:user7" for a user or
    // "3:grp one" for a session.
    QStringList Rows() const
    {
        QStringList rows;
        const auto* model = List()->GetModel();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i);
            rows << QStringLiteral("%1:%2").arg(index.data(SearchListRole::TypeRole).toInt())
                        .arg(index.data(SearchListRole::TextRole).toString());
        }
        return rows;
    }
    int Page() const { return controller->SearchWnd()->StackedWidget()->currentIndex(); }
    // Takes the position of a recorded search, not its id, so an older search can be answered
    // after a newer one. All three signals go out, with empty lists for kinds not given.
    void Answer(int search, const SearchHotUserInfoList& users, const SearchShowSessionInfoList& sessions = {},
                const SearchEntAppInfoList& apps = {})
    {
        const auto& [reqId, keyword] = searches.at(search);
        emit searchModel->onSearchUserSucc(reqId, keyword, users);
        emit searchModel->onSearchSessSucc(reqId, keyword, sessions);
        emit searchModel->onSearchEntAppSucc(reqId, keyword, apps);
    }

    QWidget window;
    std::shared_ptr<CSearchModel> searchModel;
    std::shared_ptr<CSearchController> controller;
    QList<QPair<QString, QString>> searches;
    QString box;
    int clears = 0;
    QStringList opened;
};

// An answer counts only if it belongs to the latest search, by request id as well as keyword.
// Otherwise slow answers to "a" would replace the results for "al".
TEST_F(SearchControllerTest, EveryKeystrokeSearchesAndOnlyTheLatestAnswerIsTaken)
{
    Type("a");
    Type("al");
    ASSERT_EQ(searches.size(), 2);
    EXPECT_EQ(searches.at(1).second, QStringLiteral("al"));
    Answer(0, {UserHit(5000000002, "alice")}); // the one-letter answer comes late
    EXPECT_EQ(List()->GetModel()->rowCount(), 0);
    // An answer under the right keyword but an id this controller never asked for.
    emit searchModel->onSearchUserSucc("{other}", "al", {UserHit(5000000002, "alice")});
    EXPECT_EQ(List()->GetModel()->rowCount(), 0);
    Answer(1, {UserHit(5000000002, "alice", 0, 2)});
    EXPECT_EQ(Rows(), (QStringList{"1:Contacts", "2:<mark>al</mark>ice"}));
    // Row 0 is the group title, so the current row starts on the first hit and Return would open
    // that.
    EXPECT_EQ(List()->currentIndex().row(), 1);
}

TEST_F(SearchControllerTest, MarkupInNamesIsEscapedAroundTheMark)
{
    Type("b");
    // Position 3 is the first letter of bob in the raw name. Escaping the whole name first would
    // turn "<" into four characters and put the mark inside "&lt;", so the parts around the match
    // must be escaped separately.
    Answer(0, {UserHit(5000000002, "<b>bob</b>", 3, 1)});
    EXPECT_EQ(Rows().at(1), QStringLiteral("2:&lt;b&gt;<mark>b</mark>ob&lt;/b&gt;"));
}

TEST_F(SearchControllerTest, GroupsOfFiveHaveNoExpanderAndSixGetOneCountingTheWholeGroup)
{
    Type("u");
    Answer(0, Users(5));
    // Five users and their title. With six hits there are seven rows: title, five users and the
    // expander, with the sixth user held back.
    EXPECT_EQ(List()->GetModel()->rowCount(), 6);
    Type("us");
    Answer(1, Users(6));
    ASSERT_EQ(List()->GetModel()->rowCount(), 7);
    const QModelIndex more = List()->GetModel()->index(6);
    EXPECT_EQ(more.data(SearchListRole::TypeRole).toInt(), int(SearchItemType::MoreUser));
    // The expander counts all six, not the one hidden hit.
    EXPECT_EQ(more.data(SearchListRole::CountRole).toInt(), 6);
    EXPECT_TRUE(more.data(SearchListRole::CollapsedRole).toBool());
}

// Eight users give title 0, users 1 to 5 and the expander at 6, followed by the session group.
// Opening puts three users at rows 6 to 8 and pushes the expander to 9, where the second click has
// to find it.
TEST_F(SearchControllerTest, OpeningAGroupInsertsTheRestAboveItsExpanderAndClosingRemovesThem)
{
    Type("u");
    Answer(0, Users(8), {SessHit("g1", "user group")});
    const QStringList before = Rows();
    controller->_onItemClicked(List()->GetModel()->index(6));
    ASSERT_EQ(List()->GetModel()->rowCount(), before.size() + 3);
    EXPECT_EQ(Rows().at(8), QStringLiteral("2:user7"));
    const QModelIndex expander = List()->GetModel()->index(9);
    EXPECT_EQ(expander.data(SearchListRole::TypeRole).toInt(), int(SearchItemType::MoreUser));
    EXPECT_FALSE(expander.data(SearchListRole::CollapsedRole).toBool());
    controller->_onItemClicked(expander);
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(List()->GetModel()->index(6).data(SearchListRole::CollapsedRole).toBool());
    // An expander is a switch within the list: unlike a title or a hit, it neither opens anything
    // nor clears the box.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(clears, 0);
}

// Each kind of hit is answered separately, so an empty user answer may show the no-result page too
// early. Later sessions must turn it back, and an empty application answer after them must not
// hide them again.
TEST_F(SearchControllerTest, TheNoResultPageFlipsToResultsWhenSessionsArrive)
{
    Type("grp");
    const auto& [reqId, keyword] = searches.at(0);
    emit searchModel->onSearchUserSucc(reqId, keyword, {});
    const int noResult = Page();
    emit searchModel->onSearchSessSucc(reqId, keyword, {SessHit("g1", "grp one")});
    const int results = Page();
    EXPECT_NE(results, noResult);
    EXPECT_EQ(Rows(), (QStringList{"1:Group Chat session", "3:grp one"}));
    emit searchModel->onSearchEntAppSucc(reqId, keyword, {});
    EXPECT_EQ(Page(), results);
    EXPECT_EQ(List()->currentIndex().row(), 1);
}

// Three titles stand at rows 0, 2 and 4, so the hits are at 1, 3, 5 and 6. The mail application
// goes through its own hook instead of the one for application sessions.
TEST_F(SearchControllerTest, ClickingOpensByKindAndATitleOnlyClearsAndHides)
{
    Type("x");
    SearchEntAppInfo app;
    app.appId = "app-expenses";
    app.appName = "Expenses";
    SearchEntAppInfo mail;
    mail.appId = "sysExmailAssistant";
    mail.appName = "Mail";
    Answer(0, {UserHit(5000000002, "xavier")}, {SessHit("g1", "x group")}, {app, mail});
    controller->SearchWnd()->show();
    controller->_onItemClicked(List()->GetModel()->index(0)); // the title
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(controller->SearchWnd()->isVisible());
    // The clear hook empties box without reporting a text change, so the result rows are still
    // there for these clicks.
    for (int row : {1, 3, 5, 6}) {
        controller->_onItemClicked(List()->GetModel()->index(row));
    }
    EXPECT_EQ(opened, (QStringList{"user 5000000002", "sess g1", "app app-expenses", "mail"}));
}

// Before the first search there is no current row, and Return must cope with that.
TEST_F(SearchControllerTest, ReturnWithoutACurrentRowOpensNothingAndAnEmptyBoxHidesThePopup)
{
    controller->_onLineEditKeyPress(2);
    EXPECT_TRUE(opened.isEmpty());
    Type("q");
    controller->SearchWnd()->show();
    // Only the box changes here and the controller is not told. The answer has the right id and
    // keyword, yet it is dropped because the box is empty when it arrives.
    box.clear();
    Answer(0, {UserHit(5000000002, "quinn")}); // the box emptied meanwhile: dropped
    EXPECT_EQ(List()->GetModel()->rowCount(), 0);
    Type("");
    EXPECT_FALSE(controller->SearchWnd()->isVisible());
    // Emptying the box hides the popup and starts no search, so the one for "q" stays the only
    // one.
    EXPECT_EQ(searches.size(), 1);
}

// The box asks for the tile on every focus by the mouse and every emptying: each request puts
// one tile where it says, in place of the one shown.
TEST_F(SearchControllerTest, EachTileRequestLeavesOneTileAtItsPlace)
{
    // A child widget counts as visible only while its window is shown, so without this the lists
    // below would be empty in any case.
    window.show();
    // Looks through all descendants of the window and keeps the visible tiles, so an older tile
    // left showing would appear as a second place.
    const auto shown = [this] {
        QList<QPoint> places;
        for (auto* tile : window.findChildren<CGlobalSearchEnterWnd*>()) {
            if (tile->isVisible()) {
                places << tile->pos();
            }
        }
        return places;
    };
    controller->ShowGlobalSearchEnter(QPoint(10, 40), true);
    controller->ShowGlobalSearchEnter(QPoint(12, 42), true);
    EXPECT_EQ(shown(), (QList<QPoint>{QPoint(12, 42)}));
    controller->ShowGlobalSearchEnter(QPoint(12, 42), false);
    EXPECT_TRUE(shown().isEmpty());
}

} // namespace
