// The search popup and tile under a real window manager, and pictures of the list rows, tree
// rows and the popup's three pages written to <build>/screenshots/lists/ as
// "<name>@<scale>.png". ctest runs the program at QT_SCALE_FACTOR 1 and 1.5.

#include "ui/contacts/favorite_sessions_list_view.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/recent_sess_list_view.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/contacts/search/main_search_list_view.h"
#include "ui/contacts/search/main_search_wnd.h"

#include "test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace OrgItemRole;

namespace {

// The value is 2 to the power 32, so the gids in these rows need all 64 bits.
constexpr qint64 kGidBase = 4294967296LL;

QString ShotPath(const QString& name)
{
    const QString dir = velmo::test::BinaryDir() + "/screenshots/lists";
    QDir().mkpath(dir);
    return dir + "/" + name + "@" + qEnvironmentVariable("QT_SCALE_FACTOR", "1") + ".png";
}

// The window that contains the widget is shown, but only the widget itself is grabbed. A failed
// ASSERT leaves just this helper, so the calling test goes on to its next picture.
void Shoot(QWidget* w, const QString& name)
{
    w->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window())) << name.toStdString();
    // Exposed means that the window is on screen, not that all its painting is done. The short
    // wait lets pending layout and paint events run.
    QTest::qWait(50);
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(ShotPath(name))) << ShotPath(name).toStdString();
}

// The avatar follows the type: 0 gets one picture and any other type gets the second.
RecentSessShowInfo Show(const QString& id, int type, const QString& title, const QString& text, int unread)
{
    RecentSessShowInfo info;
    info.sessionId = id;
    info.sessType = type;
    info.title = title;
    info.lastMsgText = text;
    info.unreadCount = unread;
    // The time is one hour before the run, not a constant, so a time label in the picture can
    // differ from run to run.
    info.time = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    info.avatarPath = type == 0 ? QStringLiteral(":/common_res/200_001.png") : QStringLiteral(":/common_res/200_025.png");
    return info;
}

// The item is allocated here without an owner. The caller must hand it to a model or a parent item
// with appendRow, which then deletes it.
QStandardItem* OrgRow(int32_t kind, const QString& name, qint64 gid = 0, int32_t state = -1, int level = 0)
{
    COrgItemData data;
    data.type = kind;
    data.name = name;
    data.gid = gid;
    data.state = state;
    data.level = level;
    data.displayName = name;
    // The middle dot is given by its code, so it does not depend on the encoding of the source.
    data.subText = QStringLiteral("Product") + QChar(0x00B7) + QStringLiteral("Shanghai");
    data.avatarPath = QStringLiteral(":/common_res/200_004.png");
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(data), OrgDataRole);
    return item;
}

// The row carries two records: the one from OrgRow, which holds the kind, and the session record
// under a role of its own. The check values used in this file, 0 and 2, are those of Qt::Unchecked
// and Qt::Checked.
QStandardItem* SessRow(int32_t kind, const QString& title, bool group, int check, int state = 1)
{
    QStandardItem* item = OrgRow(kind, title);
    CSessItemData sess;
    sess.title = title;
    sess.iconFlag = group;
    sess.state = state;
    sess.sessId = group ? QStringLiteral("g-1") : QStringLiteral("sysFileAssistant-1");
    item->setData(QVariant::fromValue(sess), SessDataRole);
    item->setData(check, CheckStateRole);
    item->setData(true, CheckEnabledRole);
    return item;
}

SearchListItemInfo SearchRow(SearchItemType type, const QString& text)
{
    SearchListItemInfo item;
    item.type = static_cast<int32_t>(type);
    item.text = text;
    return item;
}

// The order matters beyond the picture: the focus test clicks row 1 and relies on it being the
// user row below the first title.
void FillSearch(CMainSearchListView* list)
{
    list->AddItem(SearchRow(SearchItemType::Title, QObject::tr("Contacts")));
    // The mark covers "Zhang", and the "<R&D>" in the name is escaped by Make, so it should appear
    // in the picture as written.
    SearchListItemInfo user = SearchRow(SearchItemType::User, SearchRowText::Make("Zhang Wei <R&D>", 0, 5));
    user.avatar = ":/common_res/200_001.png";
    user.detail = "Engineering;Platform";
    user.gid = kGidBase + 1;
    list->AddItem(user);
    SearchListItemInfo more = SearchRow(SearchItemType::MoreUser, QObject::tr("Display all"));
    more.moreIcon = ":/searchwnd/more.png";
    more.count = 12;
    list->AddItem(more);
    list->AddItem(SearchRow(SearchItemType::Title, QObject::tr("Group Chat session")));
    SearchListItemInfo sess = SearchRow(SearchItemType::Session,
                                        SearchRowText::Make("Quarterly planning for the northern region sales team", 11, 8));
    sess.avatar = ":/common_res/200_025.png";
    sess.count = 18;
    sess.containText = "Zhang Wei";
    list->AddItem(sess);
    SearchListItemInfo pick = SearchRow(SearchItemType::SelectUser, SearchRowText::Make("Li Lei", 3, 3));
    pick.state = 1;
    pick.isChecked = true;
    list->AddItem(pick);
    SearchListItemInfo pickSess = SearchRow(SearchItemType::SelectSession, SearchRowText::Make("Design review", 0, 6));
    pickSess.isGroup = true;
    list->AddItem(pickSess);
    list->AddItem(SearchRow(SearchItemType::AdvancedSearch, QString()));
}

// The main window stand-in: the search box over a body, with the popup laid over both.
struct MainStandIn {
    // The window is shown and activated last, once its children exist. Tests still have to wait
    // for the activation, because the window manager carries it out later.
    MainStandIn()
    {
        window.resize(360, 640);
        auto* layout = new QVBoxLayout(&window);
        box = new CMainSearchLineEdit(&window);
        box->setObjectName("searchLineEdit");
        layout->addWidget(box);
        body = new QLineEdit(&window);
        layout->addWidget(body);
        layout->addStretch();
        // The popup is a child of the window but is not added to the layout. It therefore keeps
        // the position given by move and can lie over the box and the body.
        popup = new CMainSearchWnd(&window);
        popup->move(10, 40);
        popup->InitAdvancedSearchItems();
        FillSearch(popup->GetSearchListView());
        window.show();
        window.activateWindow();
    }

    // The window is held by value and owns the three widgets below as their parent. The pointers
    // only refer to them and must not be deleted.
    QWidget window;
    CMainSearchLineEdit* box = nullptr;
    QLineEdit* body = nullptr;
    CMainSearchWnd* popup = nullptr;
};

} // namespace

// The focus moves from the list to the search box, then from the list to the body field. The popup
// must stay while its own list has the focus and hide in both cases when it leaves.
TEST(SearchPopupGui, StaysWhileTheListHasTheFocusAndHidesWhenItLeaves)
{
    MainStandIn main;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    main.popup->ShowResultPage();
    main.popup->raise();
    ASSERT_TRUE(main.popup->isVisible());

    CMainSearchListView* list = main.popup->GetSearchListView();
    // Item views receive mouse events through their viewport, and visualRect uses the same
    // coordinates. Row 1 is chosen because row 0 is a title.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->GetModel()->index(1)).center());
    // The focus change passes through the event loop, so the test polls for up to three seconds
    // and does not read the state at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 3000));
    EXPECT_TRUE(main.popup->isVisible());

    QTest::mouseClick(main.box, Qt::LeftButton, Qt::NoModifier, QPoint(60, main.box->height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.box->hasFocus(); }, 3000));
    EXPECT_FALSE(main.popup->isVisible());

    // The popup was hidden by the first half and has to be opened again. This time the focus
    // leaves through setFocus, without a click.
    main.popup->ShowResultPage();
    main.popup->GetSearchListView()->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.popup->GetSearchListView()->hasFocus(); }, 3000));
    main.body->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main.popup->isVisible(); }, 3000));
}

// The tile must be deleted, not just hidden, once another window becomes active.
TEST(SearchPopupGui, TileClosesWhenTheActivationChanges)
{
    MainStandIn main;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    // QPointer turns null when the object is destroyed. A raw pointer would dangle after the tile
    // has gone, and the checks below could not be written.
    QPointer<CGlobalSearchEnterWnd> tile = new CGlobalSearchEnterWnd(&main.window);
    tile->move(10, 40);
    tile->show();
    tile->raise();
    // The wait gives the tile time to react to the activation changes caused by its own opening.
    // It must survive those before the real test begins.
    QTest::qWait(100);
    ASSERT_FALSE(tile.isNull());
    Shoot(tile, "search_tile");

    // A second top-level window is needed, because moving the focus within the first one would not
    // change the activation.
    QWidget other;
    other.resize(200, 100);
    other.move(500, 300);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile.isNull(); }, 3000));
}

// The pictures are written for viewing and are not compared with stored ones. The test fails only
// if a window does not appear or activate, or if an image cannot be grabbed or saved.
TEST(SessionListsScreenshots, RowsTreesAndThePopupPages)
{
    CRecentSessListView recent;
    recent.resize(280, 420);
    // The keys are the session ids of the rows below, which is how a presence value is tied to its
    // person. The group rows have no entry.
    QMap<QString, int> presence{{"u-1", 1}, {"u-2", 0}, {"u-3", 4}};
    RecentSessShowInfoList infos = {
        Show("u-1", 0, "Zhang Wei", "See you at three", 2),
        Show("g-1", 1, "Product design review", "The slides for Friday are in the shared folder now", 12),
        Show("g-2", 1, "All staff", "Holiday schedule", 120),
        Show("u-2", 0, "Li Lei", "ok", 0),
        Show("u-3", 0, "Wang Fang", "Draft text", 0),
        Show("g-3", 11, "Partner channel", "Welcome", 3),
    };
    infos[1].atMe = true;
    infos[2].groupType = 2;
    infos[2].noDisturb = true;
    infos[0].isSticky = true;
    recent.SetRecentSessList(infos, {}, presence);
    // The draft goes through the list's own calls: the row is fetched by its id, changed as a
    // local object and handed back with SetDraft.
    SessionItemInfo draft = recent.GetItem("u-3");
    draft.hasDraft = true;
    draft.lastMsgText = "unsent words";
    recent.SetDraft(draft);
    recent.setCurrentIndex(recent.GetModel()->index(3));
    Shoot(&recent, "recent_list");

    COrgTreeView tree;
    tree.resize(300, 420);
    QStandardItem* header = OrgRow(0, "Velmo Enterprise");
    QStandardItem* dept = OrgRow(1, "Engineering");
    dept->appendRow(OrgRow(2, "Zhang Wei (zhangwei)", kGidBase + 1, 1));
    dept->appendRow(OrgRow(2, "Li Lei (lilei)", kGidBase + 2, 0));
    dept->appendRow(OrgRow(2, "Wang Fang (wangfang)", kGidBase + 3, 7));
    header->appendRow(dept);
    header->appendRow(OrgRow(1, "Sales"));
    tree.GetModel()->appendRow(header);
    QStandardItem* company = OrgRow(0, "Partner Co.");
    // value() returns a copy of the stored record, so changing it alone has no effect on the item.
    // It has to be written back with setData.
    COrgItemData rca = company->data(OrgDataRole).value<COrgItemData>();
    rca.isRca = true;
    company->setData(QVariant::fromValue(rca), OrgDataRole);
    tree.GetModel()->appendRow(company);
    // expandAll acts on the rows that exist when it is called, so it comes after the whole tree
    // has been built.
    tree.expandAll();
    Shoot(&tree, "org_tree");

    COrgTreeView frequent;
    frequent.resize(300, 300);
    QStandardItem* groups = OrgRow(3, "Common groups");
    groups->appendRow(SessRow(4, "Product design review", true, 0));
    groups->appendRow(SessRow(5, "Zhang Wei", false, 0, 1));
    frequent.GetModel()->appendRow(groups);
    QStandardItem* users = OrgRow(3, "Department users");
    users->appendRow(OrgRow(7, "Li Lei", kGidBase + 2, 4, 1));
    frequent.GetModel()->appendRow(users);
    frequent.GetModel()->appendRow(SessRow(-10, "Design review", true, 2));
    frequent.GetModel()->appendRow(SessRow(-10, "File Transfer", false, 0));
    frequent.GetModel()->appendRow(SessRow(-8, "Wang Fang", false, 2, 1));
    frequent.expandAll();
    Shoot(&frequent, "frequent_tree");

    CFavoriteSessionsListView groupsList;
    groupsList.resize(280, 160);
    // Kinds 2 and 3 are drawn with a tag and kind 0 without, so one picture shows both forms.
    for (const auto& entry : std::vector<std::pair<QString, int>>{{"All staff", 2}, {"Engineering", 3}, {"Lunch club", 0}}) {
        CSessItemData data;
        data.chsName = entry.first;
        data.deptGroupKind = entry.second;
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(data), OrgDataRole);
        groupsList.GetModel()->appendRow(item);
    }
    Shoot(&groupsList, "group_list");

    MainStandIn main;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    main.popup->ResetSearchWnd();
    // ResetSearchWnd leaves the popup hidden, so it has to be shown explicitly for the first
    // picture.
    main.popup->show();
    main.popup->raise();
    // The whole window is taken, not the popup alone, so the picture shows how it lies over the
    // box and the body.
    Shoot(&main.window, "search_popup_default");
    main.popup->ShowResultPage();
    main.popup->raise();
    Shoot(&main.window, "search_popup_results");
    // This call does not show the popup by itself. It is on screen here because ShowResultPage
    // made it visible before, so the order of the pages matters.
    main.popup->ShowNoResultPage();
    main.popup->raise();
    Shoot(&main.window, "search_popup_no_result");
}
