// The organisation tree: row heights and children per kind, context menus, the presence cycle,
// presence texts, badges and the pickers' check boxes.

#include "list_test_paint.h"
#include "ui/contacts/org_tree_view.h"

#include "client_utils/user_texts.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace OrgItemRole;
using velmo::list_test::HasColour;
using velmo::list_test::PaintRow;

namespace {

// A gid cut to 32 bits loses this base: kGidBase + 7 would arrive as 7 and fail the comparison.
constexpr qint64 kGidBase = 4294967296LL; // ids above 2^32

// Builds a detached row that the caller owns until appendRow hands it to a parent or model. The
// same data layout serves every kind, so kind alone decides how the view treats it.
QStandardItem* Item(int32_t kind, qint64 gid = 0, int32_t state = -1)
{
    COrgItemData data;
    data.type = kind;
    data.gid = gid;
    data.state = state;
    data.name = QStringLiteral("row %1").arg(kind);
    data.displayName = QStringLiteral("user %1").arg(gid);
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(data), OrgDataRole);
    return item;
}

COrgItemData DataOf(const QModelIndex& index)
{
    return index.data(OrgDataRole).value<COrgItemData>();
}

// A tree the owner lends a presence source that counts its requests and answers from a table.
struct Harness {
    // The callbacks capture this and answer before they return, so a test sees the rows already
    // updated after the call that asked.
    Harness()
    {
        COrgTreeView::StateSource source;
        source.queryStates = [this](const std::set<qint64>& gids, std::function<void(std::vector<zr_gen::UserState>)> done) {
            requests.push_back(gids);
            std::vector<zr_gen::UserState> states;
            for (qint64 gid : gids) {
                // A gid without an entry is left out of the reply instead of being given a default
                // state, so a test can leave users unanswered.
                const auto found = answers.find(gid);
                if (found != answers.end()) {
                    states.push_back({gid, found->second});
                }
            }
            done(states);
        };
        source.sortRule = [this](std::function<void(int)> done) { done(rule); };
        source.isLoggedIn = [this] { return loggedIn; };
        view.SetStateSource(source);
        view.resize(300, 500);
    }

    COrgTreeView view;
    std::vector<std::set<qint64>> requests;
    std::map<qint64, int32_t> answers;
    // The rule handed out on each tick. A first answer of -1 is announced as a change, while a
    // first answer of 0 is not.
    int rule = -1;
    bool loggedIn = true;
};

} // namespace

TEST(OrgTreeView, HeightsAndChildrenPerKind)
{
    COrgTreeView view;
    QAbstractItemModelTester tester(view.GetModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    const std::vector<std::pair<int32_t, int>> kinds = {{0, 30}, {1, 35}, {2, 45}, {3, 30}, {4, 30},
                                                        {5, 30}, {7, 30}, {-10, 30}, {-8, 30}};
    for (const auto& kind : kinds) {
        view.GetModel()->appendRow(Item(kind.first, kGidBase));
    }
    for (int i = 0; i < static_cast<int>(kinds.size()); ++i) {
        const QModelIndex index = view.GetModel()->index(i, 0);
        // The width stays 0 until the view has been laid out; only the height depends on the kind.
        EXPECT_EQ(index.data(Qt::SizeHintRole).toSize(), QSize(0, kinds[i].second)) << kinds[i].first;
        // People and favourites are leaves: no expander.
        const bool leaf = kinds[i].first == 2 || kinds[i].first == 4 || kinds[i].first == 5 || kinds[i].first == 7;
        // None of these rows has a child item, yet the other kinds must report children so that
        // they can be expanded before their content is loaded.
        EXPECT_EQ(view.GetModel()->hasChildren(index), !leaf) << kinds[i].first;
    }
    view.resize(280, 400);
    view.show();
    // Once the view is shown at 280 pixels the hint takes over its width, and the height for kind
    // 0 remains 30.
    EXPECT_EQ(view.GetModel()->index(0, 0).data(Qt::SizeHintRole).toSize(), QSize(280, 30));
}

TEST(OrgTreeView, ContextMenuDispatchesByKind)
{
    struct Case {
        int32_t kind;
        const char* signal; // nullptr: none
    };
    const std::vector<Case> cases = {{0, nullptr}, {1, "dept"}, {2, "user"}, {3, nullptr}, {4, "favSess"},
                                     {5, "favUser"}, {7, "user"}, {-10, nullptr}, {-8, nullptr}};
    for (const Case& c : cases) {
        COrgTreeView view;
        view.resize(300, 300);
        QStandardItem* item = Item(c.kind, kGidBase + 7);
        // Every kind gets the same department id, gid and session data with different values (42,
        // +7, +9), so a signal that reads the wrong field is caught by its argument.
        COrgItemData data = item->data(OrgDataRole).value<COrgItemData>();
        data.deptId = 42;
        data.isRca = true;
        item->setData(QVariant::fromValue(data), OrgDataRole);
        CSessItemData sess;
        sess.sessId = "g-9";
        sess.gid = kGidBase + 9;
        item->setData(QVariant::fromValue(sess), SessDataRole);
        view.GetModel()->appendRow(item);
        QSignalSpy dept(&view, &COrgTreeView::onUiShowDeptMenu);
        QSignalSpy user(&view, &COrgTreeView::onUiShowUserMenu);
        QSignalSpy favSess(&view, &COrgTreeView::onUiShowFavSessMenu);
        QSignalSpy favUser(&view, &COrgTreeView::onUiShowFavUserMenu);
        const QPoint pos = view.visualRect(view.GetModel()->index(0, 0)).center();
        emit view.customContextMenuRequested(pos);
        // Below the single row, which is at most 45 pixels high. If this request were dispatched
        // too, a count would be 2 instead of 1.
        emit view.customContextMenuRequested(QPoint(5, 280)); // empty space
        const QString name = c.signal ? c.signal : "";
        EXPECT_EQ(dept.count(), name == "dept" ? 1 : 0) << c.kind;
        EXPECT_EQ(user.count(), name == "user" ? 1 : 0) << c.kind;
        EXPECT_EQ(favSess.count(), name == "favSess" ? 1 : 0) << c.kind;
        EXPECT_EQ(favUser.count(), name == "favUser" ? 1 : 0) << c.kind;
        if (dept.count()) {
            EXPECT_EQ(dept.at(0).at(0).toInt(), 42);
            EXPECT_TRUE(dept.at(0).at(1).toBool());
            // The signal carries screen coordinates, which a popup menu needs, while the request
            // came in viewport coordinates.
            EXPECT_EQ(dept.at(0).at(2).toPoint(), view.viewport()->mapToGlobal(pos));
        }
        if (user.count()) {
            EXPECT_EQ(user.at(0).at(0).toLongLong(), kGidBase + 7);
        }
        if (favSess.count()) {
            EXPECT_EQ(favSess.at(0).at(0).toString(), QStringLiteral("g-9"));
        }
        if (favUser.count()) {
            EXPECT_EQ(favUser.at(0).at(0).toLongLong(), kGidBase + 9);
        }
    }
}

TEST(OrgTreeView, PushesLeadToOneRequestPerTickAndOnlyForQueriedUsers)
{
    Harness h;
    QStandardItem* header = Item(0);
    header->appendRow(Item(2, kGidBase + 1));
    header->appendRow(Item(7, kGidBase + 2));
    header->appendRow(Item(1));
    h.view.GetModel()->appendRow(header);

    // A push for someone who is not in the tree must not cause a request at the next tick.
    h.view._onUserStateChanged({kGidBase + 99});
    EXPECT_FALSE(h.view.IsDirty());
    // Both user kinds, 2 and 7, are queried; the department row adds nothing.
    EXPECT_EQ(h.view.QueryGids(), (std::set<qint64>{kGidBase + 1, kGidBase + 2}));

    // Five pushes only set the flag. The request goes out with the next tick, so a burst costs one
    // request instead of five.
    for (int i = 0; i < 5; ++i) {
        h.view._onUserStateChanged({kGidBase + 1});
    }
    EXPECT_TRUE(h.view.IsDirty());
    EXPECT_TRUE(h.requests.empty());
    // Runs the slot by name and at once, so the test does not have to wait for the real timer.
    QMetaObject::invokeMethod(&h.view, "_onTimer");
    EXPECT_EQ(h.requests.size(), 1u);
    EXPECT_FALSE(h.view.IsDirty());
    // The first tick cleared the flag, so a second one without a new push stays silent.
    QMetaObject::invokeMethod(&h.view, "_onTimer");
    EXPECT_EQ(h.requests.size(), 1u);

    h.loggedIn = false;
    h.view._onUserStateChanged({kGidBase + 2});
    QMetaObject::invokeMethod(&h.view, "_onTimer");
    EXPECT_EQ(h.requests.size(), 1u);
    // While logged out, the tick sends nothing but keeps the flag, so the change is not lost and a
    // later tick can still ask for it.
    EXPECT_TRUE(h.view.IsDirty());
}

TEST(OrgTreeView, SortRuleChangeIsAnnouncedOnTheFirstTickAndOnChanges)
{
    Harness h;
    QSignalSpy resort(&h.view, &COrgTreeView::onUiShowUpdateSortExpanded);
    h.view.StartStateRefresh();
    ASSERT_NE(h.view.Timer(), nullptr);
    EXPECT_EQ(h.view.Timer()->interval(), 1000);
    QMetaObject::invokeMethod(&h.view, "_onTimer");
    QMetaObject::invokeMethod(&h.view, "_onTimer");
    // Two ticks with the same rule give one announcement: only the first sees a difference.
    EXPECT_EQ(resort.count(), 1);
    h.rule = 3;
    QMetaObject::invokeMethod(&h.view, "_onTimer");
    QMetaObject::invokeMethod(&h.view, "_onTimer");
    // Changing the rule to 3 adds exactly one more, again on the first of the two ticks.
    EXPECT_EQ(resort.count(), 2);

    // A separate tree, since the first one has already remembered a rule. Here the first answer is
    // 0, which must not trigger a re-sort.
    Harness zero;
    zero.rule = 0;
    QSignalSpy none(&zero.view, &COrgTreeView::onUiShowUpdateSortExpanded);
    QMetaObject::invokeMethod(&zero.view, "_onTimer");
    EXPECT_EQ(none.count(), 0);
}

TEST(OrgTreeView, StatesReachDirectChildrenOnlyAndRewriteThePresenceSegment)
{
    Harness h;
    const QString online = ClientUtils::GetStateText(1);
    const QString offline = ClientUtils::GetStateText(0);
    QStandardItem* header = Item(0);
    QStandardItem* direct = Item(2, kGidBase + 1, 1);
    COrgItemData data = direct->data(OrgDataRole).value<COrgItemData>();
    // The presence word stands at both ends, as part of the name and as the segment after the dot.
    // Only the segment may change.
    data.displayName = online + QStringLiteral(" Li") + QChar(0x00B7) + online;
    data.subText = online;
    direct->setData(QVariant::fromValue(data), OrgDataRole);
    header->appendRow(direct);
    QStandardItem* dept = Item(1);
    dept->appendRow(Item(2, kGidBase + 2, 1)); // two levels below the current row
    header->appendRow(dept);
    h.view.GetModel()->appendRow(header);

    h.answers = {{kGidBase + 1, 0}, {kGidBase + 2, 0}};
    // Makes the deeper user part of the request although its row is outside the scan, which
    // separates what is cached from what is written to rows.
    h.view.AddQueryGid(kGidBase + 2);
    h.view.RefreshVisibleStates();
    const COrgItemData after = DataOf(h.view.GetModel()->index(0, 0, h.view.GetModel()->index(0, 0)));
    EXPECT_EQ(after.state, 0);
    EXPECT_EQ(after.displayName, online + QStringLiteral(" Li") + QChar(0x00B7) + offline);
    EXPECT_EQ(after.subText, offline);
    const QModelIndex deep = h.view.GetModel()->index(0, 0, h.view.GetModel()->index(1, 0, h.view.GetModel()->index(0, 0)));
    // The answer 0 reached the cache, but the row keeps its old state 1 because it is not a direct
    // child of the scanned row.
    EXPECT_EQ(DataOf(deep).state, 1);
    EXPECT_EQ(h.view.GetCachedState(kGidBase + 2), 0);
    // A gid that was never answered reads as 0, so this result alone does not tell unknown from a
    // cached 0.
    EXPECT_EQ(h.view.GetCachedState(kGidBase + 404), 0);

    // Selecting the department brings its users into the scan.
    h.view.setCurrentIndex(h.view.GetModel()->index(1, 0, h.view.GetModel()->index(0, 0)));
    h.answers[kGidBase + 2] = 9;
    h.view.RefreshVisibleStates();
    // The plain index is still usable because only item data has changed since it was taken; no
    // row was added or removed.
    EXPECT_EQ(DataOf(deep).state, 9);
}

TEST(OrgTreeView, PresenceSegmentReplacementKeepsNames)
{
    const QChar dot(0x00B7);
    EXPECT_EQ(OrgTreeText::ReplacePresenceSegment(QStringLiteral("Online Li"), "Online", "Offline", true),
              QStringLiteral("Online Li"));
    // With the last argument true, text before the first dot counts as a name and is kept, even if
    // it equals the presence word entirely.
    EXPECT_EQ(OrgTreeText::ReplacePresenceSegment(QStringLiteral("Online"), "Online", "Offline", true),
              QStringLiteral("Online"));
    EXPECT_EQ(OrgTreeText::ReplacePresenceSegment(QString("Li") + dot + "Online", "Online", "Offline", true),
              QString("Li") + dot + "Offline");
    // Brackets and full stops are taken literally; read as a pattern, "(x)" would match only the x
    // and leave the brackets behind.
    EXPECT_EQ(OrgTreeText::ReplacePresenceSegment(QString("a.b") + dot + "(x)", "(x)", "y", false),
              QString("a.b") + dot + "y");
    // An empty old text must leave the string alone, as it would otherwise match everywhere.
    EXPECT_EQ(OrgTreeText::ReplacePresenceSegment("Online", "", "Offline", false), QStringLiteral("Online"));
}

TEST(OrgItemDelegate, UserAvatarBadgeAndDarkeningPerState)
{
    COrgTreeView view;
    COrgItemDelegate delegate;
    struct Case {
        int32_t state;
        bool badge;
        bool dark;
    };
    const std::vector<Case> cases = {{0, false, true}, {1, false, false}, {2, true, false}, {5, true, false},
                                     {7, true, false}, {10, true, false}, {6, false, false}, {-1, false, false}};
    const QRect row(0, 0, 300, 45);
    const QRect avatar = COrgItemDelegate::UserAvatarRect(row);
    // Starts 10 pixels inside the avatar's bottom right corner and is 15 wide, so it reaches 4
    // pixels past the avatar's edge.
    const QRect badge(avatar.right() - 10, avatar.bottom() - 10, 15, 15);
    const auto paint = [&](int32_t state) {
        // Clearing first keeps the row under test at index 0 for each state.
        view.GetModel()->clear();
        QStandardItem* item = Item(2, kGidBase, state);
        COrgItemData data = item->data(OrgDataRole).value<COrgItemData>();
        data.avatarPath = QStringLiteral(":/common_res/200_001.png");
        item->setData(QVariant::fromValue(data), OrgDataRole);
        view.GetModel()->appendRow(item);
        return PaintRow(delegate, view.GetModel()->index(0, 0), row.size());
    };
    // State 1 has neither badge nor darkening and so serves as the reference. The point lies 8
    // pixels below the centre and is the same for every state.
    const QColor bright = paint(1).pixelColor(avatar.center() + QPoint(0, 8));
    for (const Case& c : cases) {
        const QImage image = paint(c.state);
        const QColor centre = image.pixelColor(avatar.center() + QPoint(0, 8));
        // The margin of 10 keeps small rendering differences from counting as darkening.
        EXPECT_EQ(centre.lightness() < bright.lightness() - 10, c.dark) << c.state;
        // The badge's corner lies outside the round avatar: anything painted there is the badge.
        const QColor corner = image.pixelColor(badge.right() - 2, badge.bottom() - 7);
        EXPECT_EQ(corner != QColor(Qt::white), c.badge) << c.state;
    }
}

TEST(OrgItemDelegate, CheckBoxCellsForStatesAndTheEnabledFlag)
{
    EXPECT_EQ(COrgItemDelegate::CheckBoxCell(0, true), QRect(0, 0, 16, 16));
    EXPECT_EQ(COrgItemDelegate::CheckBoxCell(2, true), QRect(0, 48, 16, 16));
    EXPECT_EQ(COrgItemDelegate::CheckBoxCell(2, false), QRect(0, 64, 16, 16));
    // State 1 has no cell in the strip, and a null rectangle means that no box is painted.
    EXPECT_TRUE(COrgItemDelegate::CheckBoxCell(1, true).isNull());

    COrgTreeView view;
    COrgItemDelegate delegate;
    const QSize size(300, 30);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    const QRect box = COrgItemDelegate::CheckBoxRect(option);
    const QPixmap strip(QStringLiteral(":/orgselectwnd/20000_016.png"));
    // Without the image there would be no reference pixels, so the test stops here instead of
    // comparing against nothing.
    ASSERT_FALSE(strip.isNull());
    for (int state : {0, 1, 2}) {
        for (bool enabled : {true, false}) {
            view.GetModel()->clear();
            QStandardItem* item = Item(-8, kGidBase);
            item->setData(state, CheckStateRole);
            item->setData(enabled, CheckEnabledRole);
            view.GetModel()->appendRow(item);
            const QImage image = PaintRow(delegate, view.GetModel()->index(0, 0), size);
            const QRect cell = COrgItemDelegate::CheckBoxCell(state, enabled);
            // The centre of the 16 by 16 box. For state 2 disabled, the cell starts at y 64, so
            // this pixel must equal the strip's pixel at (8, 72).
            const QPoint probe = box.topLeft() + QPoint(8, 8);
            if (cell.isNull()) {
                EXPECT_EQ(image.pixelColor(probe), QColor(Qt::white)) << state;
            } else {
                EXPECT_EQ(image.pixelColor(probe), strip.toImage().pixelColor(cell.topLeft() + QPoint(8, 8)))
                    << state << enabled;
            }
        }
    }
}

TEST(OrgTreeView, ExpandingARowAsksForThePresenceOfTheShownUsers)
{
    Harness h;
    QStandardItem* header = Item(0);
    header->appendRow(Item(2, kGidBase + 1, -1));
    QStandardItem* dept = Item(1);
    dept->appendRow(Item(2, kGidBase + 2, -1));
    header->appendRow(dept);
    h.view.GetModel()->appendRow(header);
    h.answers = {{kGidBase + 1, 2}};
    // Expanding asks at once, without a push or a timer tick.
    h.view.expand(h.view.GetModel()->index(0, 0));
    ASSERT_EQ(h.requests.size(), 1u);
    // The second user sits under a department that is still collapsed, so it is not shown and not
    // asked for.
    EXPECT_EQ(h.requests[0], (std::set<qint64>{kGidBase + 1}));
    EXPECT_EQ(DataOf(h.view.GetModel()->index(0, 0, h.view.GetModel()->index(0, 0))).state, 2);
    // The one answer goes both to the row and to the cache.
    EXPECT_EQ(h.view.GetCachedState(kGidBase + 1), 2);
}
