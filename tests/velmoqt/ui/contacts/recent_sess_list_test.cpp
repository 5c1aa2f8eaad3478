// The recent-session rows, their order rules, the list view's operations and the row painter.

#include "list_test_paint.h"
#include "ui/contacts/recent_sess_item_delegate.h"
#include "ui/contacts/recent_sess_item_model.h"
#include "ui/shared/list_row_paint.h"
#include "ui/contacts/recent_sess_list_view.h"

#include "client_utils/time_text.h"
#include "client_utils/user_lookup.h"
#include "data/net/session_service_records.h"
#include "data/revoke_msg_show_info.h"
#include "data/session_info.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace RecentSessRole;
using velmo::list_test::HasColour;
using velmo::list_test::PaintRow;

namespace {

// Only what the order rules compare is set: id, time and pin. Title, counts and flags keep their
// defaults, so a test that needs one sets it on the returned row.
SessionItemInfo Row(const QString& id, qint64 time, bool sticky = false)
{
    SessionItemInfo item(id, time);
    item.isSticky = sticky;
    return item;
}

// The ids come in row order, so comparing this list checks positions as well as which rows are
// present.
QStringList Ids(const CRecentSessItemModel& model)
{
    QStringList ids;
    for (const SessionItemInfo& item : model.Items()) {
        ids.append(item.sessionId);
    }
    return ids;
}

// Rows go in one by one through AppendItem, which drops an empty or repeated id without a word, so
// a case must list distinct ids or its row numbers shift.
void Fill(CRecentSessItemModel& model, const std::vector<SessionItemInfo>& rows)
{
    for (const SessionItemInfo& row : rows) {
        model.AppendItem(row);
    }
}

// The title repeats the id, and what is not passed keeps its default. Pins, presence and message
// ids are set afterwards by the tests that need them.
RecentSessShowInfo Show(const QString& id, int type, qint64 time, int unread = 0)
{
    RecentSessShowInfo info;
    info.sessionId = id;
    info.sessType = type;
    info.time = time;
    info.unreadCount = unread;
    info.title = id;
    return info;
}

} // namespace

// A role's type is part of what the painter and the view rely on: the pin reads as an int, the
// other flags as bool. Writing is refused for the identity fields and the title, and allowed for
// values that change while the row lives.
TEST(RecentSessItemModel, RolesGiveTheirTypesAndRefuseFixedFields)
{
    CRecentSessItemModel model;
    model.SetRowWidth(260);
    SessionItemInfo item = Row("s-1", 1000, true);
    item.isNoDisturb = true;
    item.unreadCount = 3;
    model.AppendItem(item);
    const QModelIndex index = model.index(0);

    EXPECT_EQ(model.data(index, StickyRole).userType(), QMetaType::Int);
    EXPECT_EQ(model.data(index, StickyRole).toInt(), 1);
    for (int role : {int(NoDisturbRole), int(AtMeRole), int(DraftRole), int(SessBadgeRole), int(RcaRole), int(UncheckedAnnoceRole)}) {
        EXPECT_EQ(model.data(index, role).userType(), QMetaType::Bool) << role;
    }
    EXPECT_EQ(model.data(index, Qt::SizeHintRole).toSize(), QSize(260, 64));
    EXPECT_EQ(model.data(index, Qt::TextAlignmentRole).toInt(), static_cast<int>(Qt::AlignVCenter));
    EXPECT_FALSE(model.data(index, Qt::DisplayRole).isValid());
    // With one row, index(5) is an invalid index, and data() has to answer that with an invalid
    // variant instead of reading past the rows.
    EXPECT_FALSE(model.data(model.index(5), SessIdRole).isValid());

    // The spy starts after the append, so it counts nothing but what setData reports: no signal
    // for the five refused roles, then one for each of the two accepted writes.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int role : {int(SessIdRole), int(SessTypeRole), int(ReservedRole), int(TitleRole), int(Qt::DisplayRole)}) {
        EXPECT_FALSE(model.setData(index, QStringLiteral("x"), role)) << role;
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model.ItemAt(0).title, QString());
    EXPECT_TRUE(model.setData(index, 7, UnreadCountRole));
    EXPECT_TRUE(model.setData(index, QStringLiteral("hi"), LastMsgRole));
    EXPECT_EQ(model.ItemAt(0).unreadCount, 7);
    EXPECT_EQ(model.ItemAt(0).lastMsgText, QStringLiteral("hi"));
    EXPECT_EQ(changed.count(), 2);
    // An invalid index is refused even for a role that can be written.
    EXPECT_FALSE(model.setData(QModelIndex(), 1, UnreadCountRole));
}

// The session id is the row's key: lookups, moves and removals go by it, so a second row with the
// same id or one without an id must not get in by either route.
TEST(RecentSessItemModel, RefusesEmptyAndRepeatedSessionIds)
{
    CRecentSessItemModel model;
    model.AppendItem(Row("a", 1));
    model.AppendItem(Row("", 2));
    model.AppendItem(Row("a", 3));
    model.InsertItem(0, Row("a", 4));
    model.InsertItem(0, Row("", 5));
    model.InsertItem(0, Row("b", 6));
    EXPECT_EQ(Ids(model), (QStringList{"b", "a"}));
    // Time 1 is that of the first "a". The refused rows with times 3 and 4 must not overwrite the
    // row already there.
    EXPECT_EQ(model.ItemAt(1).activeTime, 1);
    // The id has to become free together with its row. If RemoveItem left it behind, the next
    // append would be refused as a repeat and only "b" would remain.
    model.RemoveItem(Row("a", 0));
    model.AppendItem(Row("a", 9));
    EXPECT_EQ(Ids(model), (QStringList{"b", "a"}));
}

// One placement case: fill a model with rows, apply op with item, then compare the ids in order.
// The item finds its row by id and carries the new time and pin.
struct PlaceCase {
    const char* name;
    std::vector<SessionItemInfo> rows;
    int op; // 0 UpdateItem, 1 RelocateItem, 2 StickItem
    SessionItemInfo item;
    QStringList expected;
};

// Pinned rows form a block above the unpinned ones, and an update or relocation takes a row out
// and puts it back by its new time and pin. Sticking ignores the time and goes to the very top.
TEST(RecentSessItemModel, PlacesReplacedRowsByTheOrderRules)
{
    // Two pinned rows and three unpinned ones, each block newest first, so every expected list
    // below can be worked out from these times.
    const std::vector<SessionItemInfo> mixed = {Row("p1", 50, true), Row("p2", 20, true), Row("a", 40),
                                                Row("b", 30), Row("c", 10)};
    // Traced: c updated to 30 passes below a (40) and stops above b (30), as equal times put the
    // replaced row first. p1 unpinned at 35 leaves the pins and lands between a (40) and b (30).
    // p1 still pinned at 1 is older than p2 (20) but stays above a, because the pinned block ends
    // before the times of unpinned rows count.
    const std::vector<PlaceCase> cases = {
        {"equal time goes above the next row", mixed, 0, Row("c", 30), {"p1", "p2", "a", "c", "b"}},
        {"oldest row stays, at the end", mixed, 0, Row("a", 5), {"p1", "p2", "b", "c", "a"}},
        {"newest unpinned row goes below the pins", mixed, 1, Row("c", 99), {"p1", "p2", "c", "a", "b"}},
        {"older pinned row goes right below the pins", mixed, 1, Row("p1", 1, true), {"p2", "p1", "a", "b", "c"}},
        {"newer pinned row goes to the top", mixed, 1, Row("p2", 60, true), {"p2", "p1", "a", "b", "c"}},
        {"unpinned row leaves the pinned block", mixed, 0, Row("p1", 35), {"p2", "a", "p1", "b", "c"}},
        {"stick puts a row on top whatever its time", mixed, 2, Row("c", 1, true), {"c", "p1", "p2", "a", "b"}},
        {"update of an unknown session adds nothing", mixed, 0, Row("zz", 99), {"p1", "p2", "a", "b", "c"}},
        {"relocate of an unknown session adds nothing", mixed, 1, Row("zz", 99), {"p1", "p2", "a", "b", "c"}},
        {"stick of an unknown session adds nothing", mixed, 2, Row("zz", 99, true), {"p1", "p2", "a", "b", "c"}},
        {"single row stays", {Row("a", 1)}, 0, Row("a", 2), {"a"}},
        // The file assistant leads the unpinned rows as the loaded list has it, on both sides of a restart.
        {"a new message goes below the file assistant", {Row("p1", 50, true), Row("sysFileAssistant-1", 5), Row("a", 40)},
         1, Row("a", 99), {"p1", "sysFileAssistant-1", "a"}},
        {"the file assistant stays first when it is old", {Row("p1", 50, true), Row("a", 40), Row("sysFileAssistant-1", 5)},
         0, Row("sysFileAssistant-1", 4), {"p1", "sysFileAssistant-1", "a"}},
    };
    for (const PlaceCase& c : cases) {
        CRecentSessItemModel model;
        Fill(model, c.rows);
        // The tester joins once the rows are in and watches the one operation. In Warning mode it
        // logs broken model signals, and the pass or fail comes from the expectations below.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        switch (c.op) {
        case 0:
            model.UpdateItem(c.item);
            break;
        case 1:
            model.RelocateItem(c.item);
            break;
        default:
            model.StickItem(c.item);
            break;
        }
        EXPECT_EQ(Ids(model), c.expected) << c.name;
        // The zz cases have no row to look at. For the others the position alone is not enough:
        // the row must also hold the new time and pin, since a move that kept the old values would
        // place the next update wrongly.
        const int row = model.IndexOfItem(c.item);
        if (row >= 0) {
            EXPECT_EQ(model.ItemAt(row).activeTime, c.item.activeTime) << c.name;
            EXPECT_EQ(model.ItemAt(row).isSticky, c.item.isSticky) << c.name;
        }
    }
}

// A reordered row must be announced as a move. Removing and inserting it again would give the same
// order but lose the selection and every persistent index on that row.
TEST(RecentSessItemModel, MovesRowsWithMoveNotificationsSoSelectionsFollow)
{
    CRecentSessItemModel model;
    Fill(model, {Row("a", 40), Row("b", 30), Row("c", 10)});
    // The persistent index sits on "c" at row 2. When "c" gets time 99 it passes 40 and 30, and
    // the index has to follow it to row 0.
    QPersistentModelIndex tracked(model.index(2));
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.UpdateItem(Row("c", 99));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(tracked.row(), 0);
    // The time 0 differs from the stored 30, yet the row goes: removal looks at the id alone.
    model.RemoveItem(Row("b", 0));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(Ids(model), (QStringList{"c", "a"}));
}

// Mixes all the operations that change the rows and checks after each step what must hold whatever
// the order: no empty id, no id twice, and model signals that fit the rows. The tester runs in
// Fatal mode, so a broken signal stops the run at once.
TEST(RecentSessItemModel, StaysConsistentUnderRandomOperations)
{
    CRecentSessItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The fixed seed gives the same sequence on each run, so a failing step number can be
    // reproduced.
    QRandomGenerator random(54);
    for (int step = 0; step < 600; ++step) {
        // Twelve ids, five times and a pin in one of four make repeats, equal times and mixed
        // blocks frequent. As ids are unique, the list never grows past twelve rows.
        const QString id = QStringLiteral("s-%1").arg(random.bounded(12));
        SessionItemInfo item = Row(id, random.bounded(5), random.bounded(4) == 0);
        switch (random.bounded(7)) {
        case 0:
            model.AppendItem(item);
            break;
        case 1:
            // The bound is one above the row count, so that inserting at the end is drawn too and
            // an empty model still has position 0.
            model.InsertItem(random.bounded(model.rowCount() + 1), item);
            break;
        case 2:
            // UpdateItem gets unpinned rows here, which also drives rows out of the pinned block.
            // Pinned rows are placed through the other operations.
            item.isSticky = false;
            model.UpdateItem(item);
            break;
        case 3:
            model.RelocateItem(item);
            break;
        case 4:
            model.StickItem(item);
            break;
        case 5:
            model.RemoveItem(item);
            break;
        default:
            // Clearing comes up in about one step of seventy, since the list has to stay filled
            // for the other operations to meet existing rows.
            if (random.bounded(10) == 0) {
                model.Clear();
            } else {
                // The batch holds the same row twice and one without an id, and its second id may
                // repeat another, so the bulk path must refuse the same rows as AppendItem does.
                model.AppendItems({item, Row(QStringLiteral("s-%1").arg(random.bounded(12)), 1), item, Row("", 2)},
                                  ClientUtils::RecentSessTimeFormat(1));
            }
            break;
        }
        QSet<QString> seen;
        for (const SessionItemInfo& row : model.Items()) {
            ASSERT_FALSE(row.sessionId.isEmpty());
            ASSERT_FALSE(seen.contains(row.sessionId)) << "step " << step;
            seen.insert(row.sessionId);
        }
    }
}

// Turning the service's show info into a row: recalled messages come off the unread count, and
// presence is read for the single chat but not for the group.
TEST(RecentSessItemModel, RowFromShowInfoCountsRecalledUnreadAndPresence)
{
    RecentSessShowInfo info = Show("u-1", 10, 1700000000000LL, 2);
    info.int3 = 4;
    // This is 2^32 + 5, above what 32 bits hold. A narrowing on the way to maxMsgId would leave 5.
    info.lastMsgId = 4294967301.0;
    RecallUnreadMap recall;
    // Three recalled messages against two unread give 2 - 3 = -1. The count is not held at zero
    // here, so readers of it have to treat a negative count as nothing unread, as the badge and
    // the unread jump do.
    recall.insert("u-1", {4294967297LL, 4294967298LL, 4294967299LL});
    const SessionItemInfo single = MakeSessionItemInfo(info, recall);
    EXPECT_EQ(single.unreadCount, -1);
    EXPECT_EQ(single.userState, 4);
    EXPECT_TRUE(single.isRcaSess);
    EXPECT_EQ(single.maxMsgId, 4294967301LL);
    EXPECT_FALSE(single.timeText.isEmpty());

    // The same info as a group: int3 is still 4 but no longer gives a user state, and with no
    // recalled messages the count stays 2.
    info.sessType = 1;
    const SessionItemInfo group = MakeSessionItemInfo(info, {});
    EXPECT_EQ(group.unreadCount, 2);
    EXPECT_EQ(group.userState, 0);
    EXPECT_FALSE(group.isRcaSess);
}

// A full load takes the list, the sessions removed meanwhile and the presence by session id. Rows
// are dropped before they reach either the model or the item map, so the two keep the same
// members.
TEST(RecentSessListView, FullReloadFiltersAndKeepsRowsOnEmptyList)
{
    CRecentSessListView view;
    CSessionInfo removed;
    removed.sessionId = "g-gone";
    QMap<QString, int> presence{{"u-1", 1}, {"g-1", 1}};
    // Of the four, t-5 with type 5 and g-gone from the removed list are left out. g-1 has a
    // presence entry too, but as a group it keeps user state 0.
    view.SetRecentSessList({Show("u-1", 0, 30), Show("g-1", 1, 20), Show("t-5", 5, 15), Show("g-gone", 1, 10)},
                           {removed}, presence);
    EXPECT_EQ(Ids(*view.GetModel()), (QStringList{"u-1", "g-1"}));
    EXPECT_EQ(view.GetItem("u-1").userState, 1);
    EXPECT_EQ(view.GetItem("g-1").userState, 0);
    EXPECT_EQ(view.GetItemMap().size(), 2);
    // An unknown id gives a row with an empty sessionId, which is how a caller can tell that
    // nothing was found.
    EXPECT_TRUE(view.GetItem("t-5").sessionId.isEmpty());

    // An empty list does not clear the view: the rows of the last load stay.
    view.SetRecentSessList({}, {}, {});
    EXPECT_EQ(view.GetModel()->rowCount(), 2);
}

// A new message must not wipe out what the user has typed: the row takes the new time and moves,
// but the draft flag and the draft text stay in place of the message text.
TEST(RecentSessListView, KeepsTheDraftWhenARowIsReplaced)
{
    CRecentSessListView view;
    view.SetRecentSessList({Show("a", 1, 30), Show("b", 1, 20)}, {}, {});
    SessionItemInfo draft = view.GetItem("b");
    draft.hasDraft = true;
    draft.lastMsgText = "unsent words";
    view.SetDraft(draft);
    SessionItemInfo fresh = view.GetItem("b");
    fresh.hasDraft = false;
    fresh.lastMsgText = "a new message";
    // Time 99 is newer than the 30 of "a", so "b" has to rise to the top although its visible text
    // does not change.
    fresh.activeTime = 99;
    view.UpdateItemKeepDraft(fresh);
    EXPECT_EQ(Ids(*view.GetModel()), (QStringList{"b", "a"}));
    EXPECT_EQ(view.GetModel()->ItemAt(0).lastMsgText, QStringLiteral("unsent words"));
    EXPECT_TRUE(view.GetModel()->ItemAt(0).hasDraft);
}

// Formatting a time text for each of hundreds of rows would slow the load, so it waits until a row
// is read. What the row then shows must be the same as if it had been formatted at the load.
TEST(RecentSessListView, AFullLoadFormatsTheTimeTextsOfTheRowsShownOnly)
{
    // Times from a minute to about a year back: today's, yesterday's, this year's and older texts.
    const qint64 now = ClientUtils::GetCurrentMSecsSinceEpoch();
    RecentSessShowInfoList infos;
    // Steps of 23 hours instead of full days let the time of day wander. The last row is 399 * 23
    // = 9177 hours back, about 382 days.
    for (int i = 0; i < 400; ++i) {
        infos.append(Show(QStringLiteral("s-%1").arg(i), 1, now - 60000LL - i * 23LL * 3600000LL));
    }
    CRecentSessListView view;
    // Room for exactly three rows, which sets the bounds of three and four formatted texts further
    // down.
    view.resize(260, 3 * CRecentSessItemModel::kRowHeight);
    view.SetRecentSessList(infos, {}, {});
    CRecentSessItemModel& model = *view.GetModel();
    // Null, as opposed to empty, marks a text not formatted yet. The count looks at the stored
    // rows directly, because asking through the role would format them and spoil the result.
    const auto formatted = [&model] {
        int count = 0;
        for (const SessionItemInfo& item : model.Items()) {
            count += item.timeText.isNull() ? 0 : 1;
        }
        return count;
    };
    EXPECT_EQ(formatted(), 0);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Layout and painting are forced here, as reading the visible rows is what fills in their
    // texts.
    view.doItemsLayout();
    view.viewport()->repaint();
    EXPECT_GE(formatted(), 3);
    EXPECT_LE(formatted(), 4); // a row cut by the bottom edge

    // Shown or not, each row reads what formatting it at the load gives, written back or not.
    SessionItemInfo written = view.GetItem("s-300");
    written.unreadCount = 4;
    view.UpdateItemKeepDraft(written);
    for (int row = 0; row < model.rowCount(); ++row) {
        const SessionItemInfo& item = model.ItemAt(row);
        ASSERT_EQ(model.data(model.index(row), TimeTextRole).toString(),
                  ClientUtils::FormatRecentSessTime(item.activeTime, now))
            << row;
        EXPECT_EQ(model.TimeTextOf(item), ClientUtils::FormatRecentSessTime(item.activeTime, now)) << row;
    }
    EXPECT_EQ(model.ItemAt(model.IndexOfItem(written)).unreadCount, 4);
}

// The search starts one row below the current one, runs round the end and looks at the current row
// last. The call returns the row that was current before the jump, or -1, not the row it went to.
TEST(RecentSessListView, JumpsToTheNextUnreadRowCyclically)
{
    struct Case {
        const char* name;
        std::vector<int> unread;
        int current;
        int expectedCurrent; // -1: none
    };
    // Traced for {4, 0, 1, 0} with row 0 current: row 0 is unread but comes last in turn, row 1
    // has none, row 2 is taken. For {0, 2, 0} with row 1 current, rows 2 and 0 have none, so it
    // ends on row 1 again.
    const std::vector<Case> cases = {
        {"nothing current, nothing unread", {0, 0, 0}, -1, -1},
        {"nothing current goes to the first unread", {0, 0, 5}, -1, 2},
        {"last row current wraps to the first", {3, 0, 0}, 2, 0},
        {"skips to the next unread after current", {4, 0, 1, 0}, 0, 2},
        {"comes back to the current row last", {0, 2, 0}, 1, 1},
        {"negative counts are not unread", {-1, 0, 0}, -1, -1},
    };
    for (const Case& c : cases) {
        CRecentSessListView view;
        view.resize(260, 400);
        RecentSessShowInfoList infos;
        for (size_t i = 0; i < c.unread.size(); ++i) {
            // The times fall by one from row to row, so the rows stand in the order of the unread
            // list and its positions are the row numbers.
            infos.append(Show(QStringLiteral("s-%1").arg(i), 1, 100 - static_cast<int>(i), c.unread[i]));
        }
        view.SetRecentSessList(infos, {}, {});
        if (c.current >= 0) {
            view.setCurrentIndex(view.GetModel()->index(c.current));
        }
        EXPECT_EQ(view.JumpToNextUnread(), c.current) << c.name;
        const int now = view.currentIndex().isValid() ? view.currentIndex().row() : -1;
        EXPECT_EQ(now, c.expectedCurrent) << c.name;
    }
}

// Opening the menu on a row must not switch to that session, so the current row and the selection
// stay on "a" while the click lands on "b".
TEST(RecentSessListView, RightClickAsksForTheMenuWithoutSelecting)
{
    CRecentSessListView view;
    view.resize(260, 300);
    view.SetRecentSessList({Show("a", 1, 30), Show("b", 1, 20)}, {}, {});
    view.setCurrentIndex(view.GetModel()->index(0));
    QSignalSpy menu(&view, &QWidget::customContextMenuRequested);
    // visualRect answers in viewport coordinates, the same ones in which the mouse events are sent
    // and the menu signal reports its point.
    const QPoint onB = view.visualRect(view.GetModel()->index(1)).center();
    QTest::mousePress(view.viewport(), Qt::RightButton, Qt::NoModifier, onB);
    QTest::mouseRelease(view.viewport(), Qt::RightButton, Qt::NoModifier, onB);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPoint(), onB);
    EXPECT_EQ(view.currentIndex().row(), 0);
    // value(0) on an empty selection gives an invalid index with row -1, so a lost selection fails
    // the check instead of reading past the list.
    EXPECT_EQ(view.selectionModel()->selectedIndexes().value(0).row(), 0);
}

// The badge widens with the digits and is capped at 99+, while a muted row gets a dot without a
// number. Zero and negative counts give an empty rectangle.
TEST(RecentSessItemDelegate, BadgeRectanglesFollowTheDigitsAndTheMute)
{
    const QRect row(0, 0, 260, 64);
    const QRect summary = CRecentSessItemDelegate::PartRect(CRecentSessItemDelegate::SummaryPart, row);
    struct Case {
        int unread;
        bool muted;
        QRect expected;
        QString text;
    };
    // row.right() is 259, as a QRect's right edge is its last column. One digit runs from 234 to
    // 251 and two digits from 229 to 251, so the badge grows to the left. The 99+ badge covers 219
    // to 248 and the muted dot 243 to 250.
    const std::vector<Case> cases = {
        {0, false, QRect(), ""},
        {-2, false, QRect(), ""},
        {1, false, QRect(row.right() - 25, summary.top() + 1, 18, 16), "1"},
        {9, false, QRect(row.right() - 25, summary.top() + 1, 18, 16), "9"},
        {10, false, QRect(row.right() - 30, summary.top() + 1, 23, 16), "10"},
        {99, false, QRect(row.right() - 30, summary.top() + 1, 23, 16), "99"},
        {100, false, QRect(row.right() - 40, summary.top() + 1, 30, 16), "99+"},
        {100, true, QRect(row.right() - 16, summary.top() + (summary.height() - 8) / 2, 8, 8), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRecentSessItemDelegate::BadgeRect(row, c.unread, c.muted), c.expected) << c.unread;
        if (c.unread > 0 && !c.muted) {
            EXPECT_EQ(CRecentSessItemDelegate::BadgeText(c.unread), c.text);
        }
    }

    // Painted: red in the badge, and for a muted row nothing red outside the small dot.
    CRecentSessItemModel model;
    SessionItemInfo item = Row("g-1", 1);
    item.sessType = 1;
    item.unreadCount = 100;
    model.AppendItem(item);
    CRecentSessItemDelegate delegate;
    const QImage counted = PaintRow(delegate, model.index(0), row.size());
    const QRect wide = CRecentSessItemDelegate::BadgeRect(row, 100, false);
    EXPECT_TRUE(HasColour(counted, wide.adjusted(1, 1, -1, -1), Qt::red, 10));
    EXPECT_TRUE(HasColour(counted, wide, Qt::white, 10));

    model.setData(model.index(0), true, NoDisturbRole);
    const QImage muted = PaintRow(delegate, model.index(0), row.size());
    const QRect dot = CRecentSessItemDelegate::BadgeRect(row, 100, true);
    EXPECT_EQ(muted.pixelColor(dot.center()), QColor(Qt::red));
    // The strip covers columns 219 to 241, where the wide badge was, and stops short of the dot at
    // 243. Red in it would mean that the number badge is still drawn under a muted row.
    EXPECT_FALSE(HasColour(muted, QRect(wide.left(), wide.top(), dot.left() - wide.left() - 1, wide.height()), Qt::red, 10));
}

// Several flags can be set at once and one alone decides the second line, in the order mention,
// announcement, draft, mute, plain text.
TEST(RecentSessItemDelegate, SecondLineTakesTheFirstCaseThatApplies)
{
    struct Case {
        const char* name;
        bool atMe, announce, draft, muted;
        QColor prefixColour; // invalid: no red prefix
        bool muteIcon;
    };
    const QColor red("#ff3636");
    // The upper cases also carry flags of lower ones, so each shows which one wins. A muted row
    // with a mention, for instance, shows the red prefix and no mute mark.
    const std::vector<Case> cases = {
        {"mention", true, false, true, true, red, false},
        {"announcement", false, true, true, true, red, false},
        {"draft", false, false, true, true, red, false},
        {"mute", false, false, false, true, QColor(), true},
        {"text", false, false, false, false, QColor(), false},
    };
    const QRect row(0, 0, 300, 64);
    const QRect avatar = CRecentSessItemDelegate::PartRect(CRecentSessItemDelegate::AvatarPart, row);
    const QRect title = CRecentSessItemDelegate::PartRect(CRecentSessItemDelegate::TitlePart, row);
    const QRect icon = CRecentSessItemDelegate::PartRect(CRecentSessItemDelegate::MuteIconPart, row);
    // The same 12 pixel font as the second line is needed, as the width of the prefix decides how
    // far the test looks for red.
    const QFontMetrics metrics([] {
        QFont font = QApplication::font();
        font.setPixelSize(12);
        return font;
    }());
    for (const Case& c : cases) {
        CRecentSessItemModel model;
        SessionItemInfo item = Row("g-1", 1);
        item.sessType = 1;
        item.isAtMe = c.atMe;
        item.isUncheckedAnnoce = c.announce;
        item.hasDraft = c.draft;
        item.isNoDisturb = c.muted;
        item.lastMsgText.clear(); // nothing but the prefix or the mark where they go
        model.AppendItem(item);
        CRecentSessItemDelegate delegate;
        const QImage image = PaintRow(delegate, model.index(0), row.size());
        // An announcement shares the prefix of a mention. For the mute and text cases the draft's
        // width only marks out the place where no red may appear.
        const QString prefix = c.atMe || c.announce ? QObject::tr("[You're mentioned]") : QObject::tr("[Draft]");
        const QRect prefixRect(avatar.right() + 10, title.bottom(), metrics.horizontalAdvance(prefix), 20);
        EXPECT_EQ(HasColour(image, prefixRect, red, 40), c.prefixColour.isValid()) << c.name;
        EXPECT_EQ(HasColour(image, icon, QColor(153, 153, 153), 30), c.muteIcon) << c.name;
    }
}

// Long text has to be cut by the room that the badge or dot leaves, also when a draft prefix
// already takes part of the line.
TEST(RecentSessItemDelegate, TheSecondLineStopsBeforeTheBadgeOrDot)
{
    struct Case {
        const char* name;
        bool muted;
        int unread;
        bool draft;
    };
    const Case cases[] = {
        {"muted dot", true, 3, false},
        {"unread badge", false, 120, false},
        {"draft and badge", false, 120, true},
    };
    for (int width : {250, 300}) {
        const QRect row(0, 0, width, 64);
        for (const Case& c : cases) {
            CRecentSessItemModel model;
            SessionItemInfo item = Row("g-1", 1);
            item.sessType = 1;
            item.isNoDisturb = c.muted;
            item.unreadCount = c.unread;
            item.hasDraft = c.draft;
            // Eighty wide letters are far broader than either row, so the text would run under the
            // badge if it were not cut.
            item.lastMsgText = QString(80, QLatin1Char('W'));
            model.AppendItem(item);
            CRecentSessItemDelegate delegate;
            const QImage image = PaintRow(delegate, model.index(0), row.size());
            const QRect badge = CRecentSessItemDelegate::BadgeRect(row, c.unread, c.muted);
            ASSERT_FALSE(badge.isEmpty()) << c.name;
            // No grey or black text from two pixels before the badge to the row's end.
            const QRect tail(badge.left() - 2, badge.top(), row.right() - badge.left() + 2, badge.height());
            EXPECT_FALSE(HasColour(image, tail, QColor("#8C8C8C"), 20)) << c.name << " " << width;
            EXPECT_FALSE(HasColour(image, tail, QColor(Qt::black), 60)) << c.name << " " << width;
        }
    }
}

// The pixel at (2, 2) lies in the row's corner, clear of avatar and text, so it shows the
// background alone. Selection replaces the pin's colour, even with the mouse over the row.
TEST(RecentSessItemDelegate, PinnedHoveredAndSelectedBackgrounds)
{
    CRecentSessItemModel model;
    model.AppendItem(Row("p", 1, true));
    model.AppendItem(Row("n", 1));
    CRecentSessItemDelegate delegate;
    const QSize size(260, 64);
    EXPECT_EQ(PaintRow(delegate, model.index(0), size).pixelColor(2, 2), QColor("#DCDDDE"));
    EXPECT_EQ(PaintRow(delegate, model.index(1), size).pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(PaintRow(delegate, model.index(0), size, QStyle::State_Selected | QStyle::State_MouseOver).pixelColor(2, 2),
              QColor("#CFD0D1"));
    EXPECT_EQ(PaintRow(delegate, model.index(1), size, QStyle::State_MouseOver).pixelColor(2, 2), QColor("#D9DADB"));
}

// The result must equal that of Qt's own eliding, which serves as the reference here, for short,
// very long and empty texts and text without spaces, down to a width of zero.
TEST(ListRowPaint, ElidingALongTextShowsWhatTheWholeWouldShow)
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString words = QStringLiteral("The quarterly figures are in the shared folder, please have a look before Friday. ");
    for (const QString& text : {words, words.repeated(20), QString(QStringLiteral("\u4e2d\u6587")).repeated(300), QString()}) {
        for (int width : {0, 40, 180, 600}) {
            EXPECT_EQ(ListRowPaint::ElideRight(metrics, text, width), metrics.elidedText(text, Qt::ElideRight, width))
                << text.size() << " " << width;
        }
    }
}

// A run of line breaks becomes one space, not one for each: "a\r\n\r\nb" gives "a b". A space
// already before the break is not doubled, and a break at the start leaves nothing.
TEST(ListRowPaint, APreviewJoinsTheLinesOfAMessageWithASpace)
{
    const std::pair<const char*, const char*> cases[] = {
        {"send key test\nsecond line", "send key test second line"},
        {"Quarterly report\nFigures", "Quarterly report Figures"},
        {"a\r\n\r\nb", "a b"},
        {"ends with a space \nnext", "ends with a space next"},
        {"\nleading", "leading"},
        {"\u7b2c\u4e00\u884c\n\u7b2c\u4e8c\u884c", "\u7b2c\u4e00\u884c \u7b2c\u4e8c\u884c"},
        {"one line", "one line"},
    };
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(ListRowPaint::OneLine(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
        // 1000 pixels hold each sample whole, so what is checked is that ElideRight joins the
        // lines itself and callers need not call OneLine first.
        EXPECT_EQ(ListRowPaint::ElideRight(metrics, QString::fromUtf8(text), 1000), QString::fromUtf8(shown)) << text;
    }
}

// The view holds rows twice, in the model and in the item map behind GetItem. A recall changes the
// model row alone, while a time and unread update of a group reaches both.
TEST(RecentSessListView, RecallPinsAndCountsChangeTheRightRows)
{
    CRecentSessListView view;
    RecentSessShowInfoList infos = {Show("p-1", 1, 50, 0), Show("p-2", 1, 40, 0), Show("a", 1, 30, 4),
                                    Show("sys", 3, 20, 2)};
    infos[0].isSticky = true;
    infos[1].isSticky = true;
    view.SetRecentSessList(infos, {}, {});
    EXPECT_EQ(view.GetStickySessIds(), (QStringList{"p-1", "p-2"}));

    EventInfo recall;
    recall.eventType = 11;
    recall.sessionId = "a";
    RevokeMsgShowInfo who;
    who.isSelf = true;
    view.RevokeItem(recall, who, true);
    // GetItem supplies the id for the lookup and nothing more: the values checked come from the
    // model row, whose count went from 4 to 3.
    const SessionItemInfo row = view.GetModel()->ItemAt(view.GetModel()->IndexOfItem(view.GetItem("a")));
    EXPECT_EQ(row.unreadCount, 3);
    EXPECT_EQ(row.lastMsgText, ClientUtils::GetRecallTipText(who));
    EXPECT_EQ(view.GetItem("a").unreadCount, 4); // the kept copy stays as it was
    recall.sessionId = "unknown";
    // A recall for a session without a row is ignored, so the four rows stay.
    view.RevokeItem(recall, who, true);
    EXPECT_EQ(view.GetModel()->rowCount(), 4);

    // System and broadcast rows keep their count when only the time moves.
    SessionItemInfo system = view.GetItem("sys");
    // The 9 must not arrive: the row of type 3 keeps its 2 and takes only the new time text, while
    // the group row below takes its 7.
    system.unreadCount = 9;
    system.timeText = "09:00";
    view.UpdateTimeAndUnread(system);
    SessionItemInfo group = view.GetItem("a");
    group.unreadCount = 7;
    view.UpdateTimeAndUnread(group);
    const CRecentSessItemModel& model = *view.GetModel();
    EXPECT_EQ(model.ItemAt(model.IndexOfItem(system)).unreadCount, 2);
    EXPECT_EQ(model.ItemAt(model.IndexOfItem(system)).timeText, QStringLiteral("09:00"));
    EXPECT_EQ(model.ItemAt(model.IndexOfItem(group)).unreadCount, 7);
    EXPECT_EQ(view.GetItem("a").unreadCount, 7);
}
