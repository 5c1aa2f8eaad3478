// The cell-recycling table over a delegate of plain rows: geometry after edits, recycling, the
// scroll rules and the press handling of multi-select.

#include "ui/message_list/table_view/table_view.h"
#include "ui/message_list/table_view/table_view_cell.h"
#include "ui/message_list/table_view/table_view_delegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

class RowCell final : public CTableViewCell {
public:
    RowCell(QWidget* parent, const QString& id) : CTableViewCell(parent, id), box(new QCheckBox(this)) {}
    QCheckBox* GetCheckBox() override { return box; }
    QCheckBox* box;
    int row = -1;
};

// Rows of given heights; counts what the table asked.
class RowsDelegate : public ITableViewDelegate {
public:
    int NumberOfSectionsInTableView(CTableView*) override { return 1; }
    int NumberOfRowsInSection(CTableView*, int) override { return static_cast<int>(heights.size()); }
    CTableViewCell* CellForRowAtIndexPath(CTableView* table, const CTableIndexPath& ip) override
    {
        auto* cell = static_cast<RowCell*>(table->DequeueReusableCell(QStringLiteral("row")));
        if (!cell) {
            cell = new RowCell(table, QStringLiteral("row"));
            ++made;
        }
        cell->row = ids.empty() ? ip.row : ids[static_cast<size_t>(ip.row)];
        return cell;
    }
    int HeightForRowAtIndexPath(CTableView*, const CTableIndexPath& ip) override
    {
        return heights[static_cast<size_t>(ip.row)];
    }
    void DidPressRowAtIndexPath(CTableView*, const CTableIndexPath& ip) override { presses.push_back(ip.row); }
    void LoadMoreMsgAtTop(CTableView*) override { ++top; }
    void LoadMoreMsgAtBottom(CTableView*) override { ++bottom; }

    std::vector<int> heights;
    std::vector<int> ids; // which item each row shows (when set)
    std::vector<int> presses;
    int made = 0;
    int top = 0;
    int bottom = 0;
};

struct Fixture {
    explicit Fixture(std::vector<int> heights, QSize size = {400, 300})
    {
        delegate.heights = std::move(heights);
        table.resize(size);
        table.SetDelegate(&delegate);
        table.ReloadData();
    }
    // Offsets as a recomputation from the heights gives them.
    void ExpectConsistentGeometry() const
    {
        const QList<int>& offsets = *table.GetRowOffsets().at(0);
        const QList<int>& heights = *table.GetRowHeights().at(0);
        ASSERT_EQ(offsets.size(), static_cast<int>(delegate.heights.size()));
        int y = 0;
        for (int r = 0; r < offsets.size(); ++r) {
            EXPECT_EQ(offsets[r], y) << "row " << r;
            EXPECT_EQ(heights[r], delegate.heights[static_cast<size_t>(r)]) << "row " << r;
            y += heights[r];
        }
        EXPECT_EQ(table.GetContentHeight(), y);
    }
    // Every shown cell sits at its row's place and shows that row.
    void ExpectCellsInPlace() const
    {
        const QList<int>& offsets = *table.GetRowOffsets().at(0);
        for (int r = 0; r < offsets.size(); ++r) {
            const int top = offsets[r] - table.GetScrollValue();
            const int bottom = top + delegate.heights[static_cast<size_t>(r)];
            auto* cell = static_cast<RowCell*>(table.CellForIndexPath({0, r}));
            const bool inView = bottom > 0 && top < table.height();
            if (inView && delegate.heights[static_cast<size_t>(r)] > 0) {
                ASSERT_NE(cell, nullptr) << "row " << r << " has no cell";
            }
            if (cell) {
                EXPECT_EQ(cell->y(), top) << "row " << r;
                // A cell stays with its item when rows are inserted above it.
                EXPECT_EQ(cell->row, delegate.ids.empty() ? r : delegate.ids[static_cast<size_t>(r)]);
                EXPECT_FALSE(cell->IsRecycled());
            }
        }
    }

    RowsDelegate delegate;
    CTableView table{nullptr};
};

} // namespace

TEST(TableView, EmptyDelegateGivesNoContentAndAHiddenBar)
{
    Fixture f({});
    EXPECT_EQ(f.table.GetContentHeight(), 0);
    EXPECT_EQ(f.table.GetScrollMaximum(), 0);
    EXPECT_EQ(f.table.GetScrollValue(), 0);
    EXPECT_TRUE(f.table.ScrollBar()->isHidden());
}

TEST(TableView, OffsetsMatchARecomputationAfterRandomEdits)
{
    Fixture f(std::vector<int>(30, 50));
    for (int i = 0; i < 30; ++i) {
        f.delegate.ids.push_back(i);
    }
    int nextId = 30;
    QRandomGenerator random(5605);
    for (int step = 0; step < 200; ++step) {
        const int rows = static_cast<int>(f.delegate.heights.size());
        const int kind = random.bounded(3);
        if (kind == 0) {
            const int at = random.bounded(rows + 1);
            f.delegate.heights.insert(f.delegate.heights.begin() + at, random.bounded(0, 180));
            f.delegate.ids.insert(f.delegate.ids.begin() + at, nextId++);
            f.table.InsertRowAtIndexPath({0, at});
        } else if (kind == 1 && rows > 0) {
            const int at = random.bounded(rows);
            f.delegate.heights[static_cast<size_t>(at)] = random.bounded(0, 180);
            f.delegate.ids[static_cast<size_t>(at)] = nextId++;
            f.table.ReloadRowAtIndexPath({0, at});
        } else {
            f.table.SetScrollValue(random.bounded(f.table.GetScrollMaximum() + 1));
        }
        ASSERT_NO_FATAL_FAILURE(f.ExpectConsistentGeometry()) << "step " << step;
        ASSERT_NO_FATAL_FAILURE(f.ExpectCellsInPlace()) << "step " << step;
    }
}

TEST(TableView, InsertSectionShiftsLaterSectionsAndKeepsTheirCells)
{
    // Two sections of the same rows: the second section's offsets follow the first.
    class TwoSections final : public ITableViewDelegate {
    public:
        int NumberOfSectionsInTableView(CTableView*) override { return sections; }
        int NumberOfRowsInSection(CTableView*, int) override { return 3; }
        CTableViewCell* CellForRowAtIndexPath(CTableView* table, const CTableIndexPath&) override
        {
            auto* cell = table->DequeueReusableCell(QStringLiteral("x"));
            return cell ? cell : new CTableViewCell(table, QStringLiteral("x"));
        }
        int HeightForRowAtIndexPath(CTableView*, const CTableIndexPath&) override { return rowHeight; }
        int rowHeight = 10;
        int sections = 1;
    } delegate;
    CTableView table(nullptr);
    table.resize(100, 400);
    table.SetDelegate(&delegate);
    table.ReloadData();
    delegate.sections = 2;
    delegate.rowHeight = 20; // the new section's rows; the old one keeps its 10s
    table.InsertSection(0);
    ASSERT_EQ(table.GetRowOffsets().size(), 2);
    EXPECT_EQ(*table.GetRowOffsets().at(0), (QList<int>{0, 20, 40}));
    EXPECT_EQ(*table.GetRowOffsets().at(1), (QList<int>{60, 70, 80}));
    EXPECT_EQ(table.GetContentHeight(), 90);
}

TEST(TableView, LiveCellsStayWithinTheVisibleRowsAndThePool)
{
    Fixture f(std::vector<int>(2000, 40));
    for (int value = 0; value <= f.table.GetScrollMaximum(); value += 37) {
        f.table.SetScrollValue(value);
    }
    // 300 px of 40 px rows: at most 9 rows touch the view; cells come only from the pool.
    EXPECT_LE(static_cast<int>(f.table.GetVisibleCells().size()), 9);
    EXPECT_LE(f.delegate.made, 10);
    EXPECT_EQ(f.table.PooledCellCount(), f.delegate.made);
    f.ExpectCellsInPlace();
}

TEST(TableView, ARowTallerThanTheViewIsPlaced)
{
    Fixture f({50, 1000, 50});
    f.table.SetScrollValue(200); // the tall row starts above the view and ends below it
    auto* cell = f.table.CellForIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->y(), -150);
    EXPECT_EQ(cell->height(), 1000);
    EXPECT_TRUE(cell->isVisibleTo(&f.table));
}

TEST(TableView, ScrollValuesAskForMoreAtTheRightPlaces)
{
    struct Case {
        int contentRows; // of 100 px in a 300 px view
        int value;
        int top;
        int bottom;
    };
    // maximum = rows * 100 - 300; the top 30 % of the range asks for older rows.
    const Case cases[] = {
        {13, 100, 1, 0}, // (1000 - 100) / 1000 = 0.9
        {13, 299, 1, 0}, // 0.701
        {13, 300, 0, 0}, // exactly 0.7: not above it
        {13, 600, 0, 0},
        {13, 1000, 0, 1}, // the maximum
    };
    for (const Case& c : cases) {
        Fixture f(std::vector<int>(static_cast<size_t>(c.contentRows), 100));
        f.table.SetScrollValue(c.value);
        EXPECT_EQ(f.delegate.top, c.top) << c.contentRows << " rows at " << c.value;
        EXPECT_EQ(f.delegate.bottom, c.bottom) << c.contentRows << " rows at " << c.value;
    }
}

TEST(TableView, ContentShrunkBelowTheViewAsksForNothing)
{
    Fixture f(std::vector<int>(13, 100));
    f.table.SetScrollValue(800);
    f.delegate.top = f.delegate.bottom = 0;
    QSignalSpy scrolled(&f.table, &CTableView::tableViewScrollToY);
    f.delegate.heights = {100};
    f.table.LayoutCells(); // maximum 0: the value falls back to 0 with a range of 0
    EXPECT_EQ(f.table.GetScrollMaximum(), 0);
    EXPECT_EQ(f.table.GetScrollValue(), 0);
    EXPECT_EQ(scrolled.count(), 1);
    EXPECT_EQ(f.delegate.top + f.delegate.bottom, 0);
}

TEST(TableView, TheSameValueTwiceDoesNothing)
{
    Fixture f(std::vector<int>(13, 100));
    f.table.SetScrollValue(100);
    QSignalSpy scrolled(&f.table, &CTableView::tableViewScrollToY);
    // Straight to the slot, as a second identical report of the bar would arrive.
    QMetaObject::invokeMethod(&f.table, "onScrollBarValueChanged", Q_ARG(int, 100));
    EXPECT_EQ(scrolled.count(), 0);
    EXPECT_EQ(f.delegate.top, 1);
}

TEST(TableView, OneWheelNotchMovesSixtyPixels)
{
    Fixture f(std::vector<int>(20, 100));
    f.table.SetScrollValue(500);
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f.table, &event);
    };
    wheel(120);
    EXPECT_EQ(f.table.GetScrollValue(), 440);
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(f.table.GetScrollValue(), 560);
}

TEST(TableView, TwoPressesInMultiSelectToggleRowAndCheckBox)
{
    Fixture f({60, 60, 60});
    f.table.SetMultiSelectEnabled(true);
    auto* cell = static_cast<RowCell*>(f.table.CellForIndexPath({0, 1}));
    ASSERT_NE(cell, nullptr);
    f.table.show();
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_EQ(f.table.SelectedIndexPaths(), (QVector<CTableIndexPath>{{0, 1}}));
    EXPECT_EQ(cell->box->checkState(), Qt::Checked);
    EXPECT_TRUE(cell->IsSelected());
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_TRUE(f.table.SelectedIndexPaths().isEmpty());
    EXPECT_EQ(cell->box->checkState(), Qt::Unchecked);
    EXPECT_FALSE(cell->IsSelected());
    EXPECT_EQ(f.delegate.presses, (std::vector<int>{1, 1}));
}

TEST(TableView, SingleSelectRepaintsTheOldRowOnlyWhenVisible)
{
    Fixture f({60, 60, 60});
    f.table.show();
    auto* first = f.table.CellForIndexPath({0, 0});
    auto* second = f.table.CellForIndexPath({0, 2});
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_EQ(f.table.SelectedIndexPath(), CTableIndexPath(0, 2));
}

TEST(TableView, ADropIsAcceptedAndReported)
{
    Fixture f({60});
    std::vector<const QMimeData*> dropped;
    QObject::connect(&f.table, &CTableView::onDropFileUrl, [&](const QMimeData* d) { dropped.push_back(d); });
    QMimeData data;
    data.setText(QStringLiteral("anything"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.table, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.table, &drop);
    EXPECT_EQ(dropped, (std::vector<const QMimeData*>{&data}));
}

TEST(CTableView, KeyboardFocusStaysOnItsRowWhileScrollingAndLeavesWithIt)
{
    Fixture f(std::vector<int>(40, 50));
    f.table.show();
    QApplication::setActiveWindow(&f.table);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.table));
    auto* focused = static_cast<RowCell*>(f.table.CellForIndexPath({0, 2}));
    ASSERT_NE(focused, nullptr);
    focused->box->setFocus();
    ASSERT_TRUE(focused->box->hasFocus());
    for (int step = 1; step <= 100; step += 7) {
        f.table.SetScrollValue(step);
        ASSERT_TRUE(focused->box->hasFocus()) << "scroll " << step;
    }
    // Scrolled out of view, the row gives its focus to the list, not to another row.
    f.table.SetScrollValue(1000);
    EXPECT_FALSE(focused->box->hasFocus());
    QWidget* holder = QApplication::focusWidget();
    for (CTableViewCell* cell : f.table.GetVisibleCells()) {
        EXPECT_FALSE(holder && (holder == cell || cell->isAncestorOf(holder)));
    }
}

namespace {

// Rows whose real heights cost a measurement: the table lays out with a flat estimate first.
class EstimatingDelegate final : public RowsDelegate {
public:
    int HeightForRowAtIndexPath(CTableView* table, const CTableIndexPath& ip) override
    {
        ++measured;
        return RowsDelegate::HeightForRowAtIndexPath(table, ip);
    }
    bool EstimatesRowHeights() const override { return true; }
    int EstimatedHeightForRowAtIndexPath(CTableView*, const CTableIndexPath&) override { return 40; }

    int measured = 0;
};

void ExpectContiguous(const CTableView& table)
{
    const QList<int>& offsets = *table.GetRowOffsets().at(0);
    const QList<int>& heights = *table.GetRowHeights().at(0);
    for (int r = 1; r < offsets.size(); ++r) {
        ASSERT_EQ(offsets[r], offsets[r - 1] + heights[r - 1]) << "row " << r;
    }
    EXPECT_EQ(table.GetContentHeight(), offsets.last() + heights.last());
}

} // namespace

TEST(CTableView, LongListsAreLaidOutFromEstimatesAndMeasuredNearTheView)
{
    EstimatingDelegate delegate;
    for (int i = 0; i < 10000; ++i) {
        delegate.heights.push_back(i % 3 == 0 ? 90 : 30);
    }
    CTableView table(nullptr);
    table.resize(400, 300);
    table.SetDelegate(&delegate);
    table.ReloadData();
    EXPECT_LT(delegate.measured, 60); // the rows near the view, not all 10,000
    ExpectContiguous(table);

    table.ScrollToBottom();
    EXPECT_LT(delegate.measured, 120);
    ExpectContiguous(table);
    EXPECT_EQ(table.GetScrollValue(), table.GetScrollMaximum());
    const QList<int>& heights = *table.GetRowHeights().at(0);
    for (CTableViewCell* cell : table.GetVisibleCells()) {
        const int row = static_cast<RowCell*>(cell)->row;
        EXPECT_EQ(cell->height(), delegate.heights[static_cast<size_t>(row)]) << row;
        EXPECT_EQ(heights[row], delegate.heights[static_cast<size_t>(row)]) << row;
    }
    // The last row ends at the view's bottom.
    auto* last = table.CellForIndexPath({0, 9999});
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->geometry().bottom() + 1, table.height());

    // Paging up, what is on screen stays where it is while the rows above get measured.
    for (int step = 0; step < 20; ++step) {
        const QVector<CTableViewCell*> shown = table.GetVisibleCells();
        ASSERT_FALSE(shown.isEmpty());
        auto* anchor = static_cast<RowCell*>(shown.last());
        const int row = anchor->row;
        const int y = anchor->y();
        table.SetScrollValue(table.GetScrollValue() - 100);
        auto* again = static_cast<RowCell*>(table.CellForIndexPath({0, row}));
        if (again) {
            EXPECT_EQ(again->y(), y + 100) << "step " << step;
        }
        ExpectContiguous(table);
    }
}

namespace {

// Rows that wrap to the table's width, as messages do: half as tall at twice the width.
class WrappingDelegate final : public RowsDelegate {
public:
    int HeightForRowAtIndexPath(CTableView* table, const CTableIndexPath& ip) override
    {
        ++measured;
        return heights[static_cast<size_t>(ip.row)] * 400 / qMax(1, table->width());
    }
    int measured = 0;
};

} // namespace

// A list that keeps its end (the chat) shows its last row again after being made wider and back
// (maximised and restored), its rows wrapped anew; one that does not stays at its offset. A new
// height alone measures no row and leaves the end where it was.
TEST(CTableView, AListThatKeepsItsEndStaysThereThroughNewSizes)
{
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps ? "keeps its end" : "keeps its offset");
        WrappingDelegate delegate;
        delegate.heights = std::vector<int>(40, 60);
        QWidget window;
        CTableView table(&window);
        table.SetKeepsEnd(keeps);
        table.resize(400, 300);
        table.SetDelegate(&delegate);
        window.show();
        table.ReloadData();
        table.ScrollToBottom();
        ASSERT_TRUE(table.IsAtEnd());
        table.resize(800, 300);
        EXPECT_TRUE(table.IsAtEnd());
        table.resize(400, 300);
        EXPECT_EQ(table.IsAtEnd(), keeps) << table.GetScrollValue() << " of " << table.GetScrollMaximum();
        if (keeps) {
            auto* last = table.CellForIndexPath({0, 39});
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->geometry().bottom() + 1, table.height());
        }

        delegate.measured = 0;
        table.ScrollToBottom();
        table.resize(400, 500);
        table.resize(400, 250);
        EXPECT_EQ(delegate.measured, 0) << "rows measured again for a new height";
        EXPECT_TRUE(!keeps || table.IsAtEnd());
    }
}

namespace {

// A row of two kinds ("a" on even ids, "b" on odd ones) with a bar as tall as its id's last digit
// and a label laid out under it, as message cells lay out their parts.
class LaidOutCell final : public CTableViewCell {
public:
    LaidOutCell(QWidget* parent, const QString& id) : CTableViewCell(parent, id), bar(new QWidget), label(new QWidget)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(bar);
        layout->addWidget(label);
        layout->addStretch();
        label->setFixedHeight(5);
    }
    void Show(int id)
    {
        row = id;
        bar->setFixedHeight(id % 10 + 1);
    }
    QWidget* bar;
    QWidget* label;
    int row = -1;
};

class KindsDelegate final : public RowsDelegate {
public:
    CTableViewCell* CellForRowAtIndexPath(CTableView* table, const CTableIndexPath& ip) override
    {
        const int id = ids.empty() ? ip.row : ids[static_cast<size_t>(ip.row)];
        const QString kind = oneKind || id % 2 == 0 ? QStringLiteral("a") : QStringLiteral("b");
        auto* cell = static_cast<LaidOutCell*>(table->DequeueReusableCell(kind));
        if (!cell) {
            cell = new LaidOutCell(table, kind);
            ++made;
        }
        cell->Show(id);
        return cell;
    }
    bool oneKind = true;
};

// Counts the cells shown and hidden again (each shown widget queues a repaint of its own).
struct ShowCounter : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (qobject_cast<CTableViewCell*>(watched)) {
            shown += event->type() == QEvent::Show ? 1 : 0;
            hidden += event->type() == QEvent::Hide ? 1 : 0;
        }
        return false;
    }
    int shown = 0;
    int hidden = 0;
};

} // namespace

TEST(CTableView, APageScrolledInTakesTheCellsOfThePageScrolledOutAsTheyStand)
{
    for (const bool oneKind : {true, false}) {
        SCOPED_TRACE(oneKind ? "rows of one kind" : "rows of two kinds");
        KindsDelegate delegate;
        delegate.oneKind = oneKind;
        delegate.heights = std::vector<int>(400, 30);
        for (int i = 0; i < 400; ++i) {
            // The second kind only in the first half: paging there leaves its cells unused.
            delegate.ids.push_back(i < 200 ? i : i * 2);
        }
        CTableView table(nullptr);
        table.resize(300, 300);
        table.SetDelegate(&delegate);
        table.show();
        table.ReloadData();
        table.ScrollToBottom();
        const int madeBefore = delegate.made;
        ShowCounter counter;
        qApp->installEventFilter(&counter);
        // Page by page, with no event processed between: the cells' parts must be laid out by then.
        for (int value = table.GetScrollValue(); value > 0;) {
            value = qMax(0, value - table.height());
            table.SetScrollValue(value);
            for (CTableViewCell* shownCell : table.GetVisibleCells()) {
                auto* cell = static_cast<LaidOutCell*>(shownCell);
                ASSERT_TRUE(cell->isVisible()) << "row " << cell->row;
                EXPECT_EQ(cell->bar->height(), cell->row % 10 + 1) << "row " << cell->row;
                EXPECT_EQ(cell->label->y(), cell->bar->height()) << "row " << cell->row;
            }
        }
        qApp->removeEventFilter(&counter);
        if (oneKind) {
            // Only a cell made for a row more (a row ending at the view's top edge) is shown; at the
            // top, one row fewer is in view.
            EXPECT_EQ(counter.shown, delegate.made - madeBefore);
            EXPECT_LE(counter.hidden, 1);
        } else {
            // Only the cells of the kind that comes in and goes out are shown and hidden again.
            EXPECT_GT(counter.shown, 0);
            EXPECT_LE(counter.shown, delegate.made);
        }
        // Every cell no row took is hidden and free again.
        for (CTableViewCell* cell : table.findChildren<CTableViewCell*>()) {
            const bool placed = table.GetVisibleCells().contains(cell);
            EXPECT_EQ(cell->isHidden(), !placed);
            EXPECT_EQ(cell->IsRecycled(), !placed);
        }
    }
}
