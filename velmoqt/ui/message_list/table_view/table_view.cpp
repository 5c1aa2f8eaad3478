/*
 * Shows a long list of sections and rows with few widgets: rows in view hold cells, and cells of
 * rows scrolled away are used again. Heights and offsets of all rows are kept per section in
 * content pixels, and the scroll bar's value is the content pixel at the view's top. The delegate
 * supplies counts, heights and cells. LayoutCells rebuilds the geometry, the insert and reload
 * calls patch it, and all of them end in _layoutFrom, which measures, places and releases cells.
 * Scrolling takes the same path through the bar's valueChanged signal.
 */
#include "table_view.h"

#include "table_view_cell.h"
#include "table_view_delegate.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/shared/scroll_bars.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QLayout>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

CTableView::CTableView(QWidget* parent, bool headersUnpinned)
    : QWidget(parent), m_scrollBar(new QScrollBar(Qt::Vertical, this)), m_headersUnpinned(headersUnpinned)
{
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setMinimum(0);
    m_scrollBar->setMaximum(0);
    m_scrollBar->setFixedWidth(kScrollBarWidth);
    m_scrollBar->setStyleSheet(ThinScrollBarStyle(kScrollBarWidth));
    m_scrollBar->hide();
    setAcceptDrops(true);
    // This connection drives scrolling: code that moves the bar gets a layout pass from it, unless
    // the bar's signals are blocked as in _measureRows.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &CTableView::onScrollBarValueChanged);
    connect(m_scrollBar, &QScrollBar::sliderPressed, this, [this] { m_sliderPressed = true; });
    connect(m_scrollBar, &QScrollBar::sliderReleased, this, [this] { m_sliderPressed = false; });
}

CTableView::~CTableView()
{
    _clearGeometry();
    // The pools map an identifier to a heap-allocated vector, and this frees the vectors, not the
    // cells listed in them.
    qDeleteAll(m_reusePool);
    qDeleteAll(m_headerPool);
}

void CTableView::SetDelegate(ITableViewDelegate* delegate)
{
    // The view keeps a plain pointer and does not delete the delegate, so the delegate has to live
    // as long as the view may call it.
    m_delegate = delegate;
    if (auto* list = dynamic_cast<MsgListDelegate*>(delegate)) {
        // The unique connection keeps a drop from being delivered twice when the same delegate is
        // set again.
        connect(this, &CTableView::onDropFileUrl, list, &MsgListDelegate::onDropFileUrl, Qt::UniqueConnection);
    }
}

void CTableView::_clearGeometry()
{
    m_headerHeights.clear();
    m_sectionOffsets.clear();
    // The lists are owned through raw pointers, and clear() would only drop the pointers, so they
    // are deleted first.
    qDeleteAll(m_rowHeights);
    qDeleteAll(m_rowOffsets);
    m_rowHeights.clear();
    m_rowOffsets.clear();
    m_estimated.clear();
}

void CTableView::ReloadData()
{
    if (!m_delegate) {
        return;
    }
    // A full reload forgets the selection, as the stored paths may mean other rows afterwards.
    // ReloadVisibleCells leaves it alone.
    m_selectedIndexPaths.clear();
    m_selectedIndexPath = {-1, -1};
    for (auto* cells : qAsConst(m_reusePool)) {
        for (auto* cell : qAsConst(*cells)) {
            cell->SetRecycled(true);
            cell->hide();
            // Deleted later rather than at once, so a reload started from a cell's own signal
            // handler does not destroy the cell under it.
            cell->deleteLater();
        }
    }
    for (auto* headers : qAsConst(m_headerPool)) {
        for (auto* header : qAsConst(*headers)) {
            header->SetRecycled(true);
            header->hide();
            header->deleteLater();
        }
    }
    // Frees the vectors; the cells in them already wait for deletion. The maps of visible cells
    // must be emptied too before LayoutCells, or it would place cells that are about to vanish.
    qDeleteAll(m_reusePool);
    qDeleteAll(m_headerPool);
    m_reusePool.clear();
    m_headerPool.clear();
    m_visibleCells.clear();
    m_visibleHeaders.clear();
    LayoutCells();
    _scheduleWarmUp();
}

void CTableView::_scheduleWarmUp()
{
    // Several reloads in one turn of the event loop lead to a single warm-up.
    if (m_warmUpPending) {
        return;
    }
    m_warmUpPending = true;
    // Runs after the events already waiting. With the view as context object, the call is dropped
    // if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_warmUpPending = false;
        _warmPool();
    });
}

// Creates spare cells in advance, so that scrolling finds them in the pool. It counts the rows of
// each identifier in the views around the current one, works out how many cells of that kind may
// be in use together, and adds what the pool lacks.
void CTableView::_warmPool()
{
    const int viewHeight = height();
    if (!m_delegate || !isVisible() || viewHeight <= 0) {
        return;
    }
    const int top = m_scrollBar->value() - kWarmViews * viewHeight;
    const int bottom = m_scrollBar->value() + (kWarmViews + 1) * viewHeight;
    constexpr int kSlices = 2 * kWarmViews + 1;
    // Per identifier: its rows in each view-high slice of the range, and one of those rows.
    QHash<QString, QVector<int>> perSlice;
    QHash<QString, CTableIndexPath> rowOf;
    for (int s = 0; s < m_rowOffsets.size(); ++s) {
        const QList<int>& offsets = *m_rowOffsets.at(s);
        // The last row starting at or above the range's top, as that row may reach into the range.
        // The result is -1 when no row starts that early, which the loop raises to 0.
        int r = static_cast<int>(std::upper_bound(offsets.begin(), offsets.end(), top) - offsets.begin()) - 1;
        for (r = qMax(0, r); r < offsets.size() && offsets.at(r) < bottom; ++r) {
            const QString identifier = m_delegate->ReuseIdentifierForRowAtIndexPath(this, {s, r});
            if (identifier.isEmpty()) {
                continue;
            }
            QVector<int>& counts = perSlice[identifier];
            counts.resize(kSlices);
            // A row that starts above the range gives a negative distance, so the slice number is
            // clamped into the array.
            ++counts[qBound(0, (offsets.at(r) - top) / viewHeight, kSlices - 1)];
            rowOf.insert(identifier, {s, r});
        }
    }
    for (auto it = perSlice.cbegin(); it != perSlice.cend(); ++it) {
        // A view's rows and those of the views measured above and below it hold cells at once.
        int needed = 0;
        // Takes the largest sum over a slice and its two neighbours. Counts of 3, 5 and 2 give
        // sums of 8, 10 and 7, so 10 cells are needed.
        for (int i = 0; i < kSlices; ++i) {
            int held = 0;
            for (int j = qMax(0, i - 1); j <= qMin(kSlices - 1, i + 1); ++j) {
                held += it.value().at(j);
            }
            needed = qMax(needed, held);
        }
        const CTableIndexPath row = rowOf.value(it.key());
        const auto* pooled = m_reusePool.value(it.key());
        // The pool lists cells in use as well as free ones, so its size is the full number of
        // cells of this kind.
        for (int kept = pooled ? pooled->size() : 0; kept < needed; ++kept) {
            CTableViewCell* cell = m_delegate->NewCellForRowAtIndexPath(this, row);
            if (!cell) {
                break;
            }
            cell->hide();
            cell->SetRecycled(true);
            // Style, size and layout are settled while the cell is hidden, which spares that work
            // when it is first shown.
            cell->ensurePolished();
            cell->setFixedSize(width(), m_rowHeights.at(row.section)->at(row.row));
            if (QLayout* layout = cell->layout()) {
                layout->activate();
            }
            _addToPool(cell);
        }
    }
}

bool CTableView::IsAtEnd() const
{
    // A list too short to scroll has value and maximum 0 and so counts as being at its end.
    return m_scrollBar->value() >= m_scrollBar->maximum();
}

void CTableView::LayoutCells()
{
    if (!m_delegate) {
        return;
    }
    // Asked before anything changes, because the layout below alters both value and maximum.
    const bool keepEnd = m_keepsEnd && IsAtEnd();
    _clearGeometry();
    const int sections = m_delegate->NumberOfSectionsInTableView(this);
    int sum = 0;
    for (int s = 0; s < sections; ++s) {
        const int hh = m_delegate->HeightForHeaderInSection(s);
        m_headerHeights.append(hh);
        // A section's offset is the top of its header, and its rows follow below. With a header of
        // 20 and rows of 50 and 30, the rows start at 20 and 70 and the next section at 100.
        m_sectionOffsets.append(sum);
        sum += hh;
        auto* heights = new QList<int>;
        auto* offsets = new QList<int>;
        const int rows = m_delegate->NumberOfRowsInSection(this, s);
        QVector<char> estimated(rows, 0);
        heights->reserve(rows);
        offsets->reserve(rows);
        for (int r = 0; r < rows; ++r) {
            const int rh = _initialHeight({s, r}, estimated[r]);
            heights->append(rh);
            offsets->append(sum);
            sum += rh;
        }
        m_rowHeights.append(heights);
        m_rowOffsets.append(offsets);
        m_estimated.append(estimated);
    }
    m_contentHeight = sum;
    _layoutFrom({0, 0});
    // A smaller maximum may pull the value down, and the bar's signal then causes another layout
    // pass at the new position.
    _updateScrollBarGeometry();
    if (keepEnd) {
        ScrollToBottom();
    }
}

// Asks the delegate for all cells again but keeps the widgets: they stay in the pool, marked free,
// and the layout that follows may take them at once.
void CTableView::ReloadVisibleCells()
{
    for (auto* cell : qAsConst(m_visibleCells)) {
        _recycle(cell);
    }
    for (auto* header : qAsConst(m_visibleHeaders)) {
        header->SetRecycled(true);
        header->hide();
    }
    m_visibleCells.clear();
    m_visibleHeaders.clear();
    LayoutCells();
}

int CTableView::_sectionEnd(int section) const
{
    const QList<int>& offsets = *m_rowOffsets.at(section);
    if (offsets.isEmpty()) {
        // An empty section still takes up its header's height.
        return m_sectionOffsets.at(section) + m_headerHeights.at(section);
    }
    return offsets.last() + m_rowHeights.at(section)->last();
}

// Moves all that lies below the given row: the later rows of its section and every later section
// with its rows. The row itself stays, so a caller can insert it or change its height first.
void CTableView::_shiftAfter(const CTableIndexPath& indexPath, int delta)
{
    for (int s = indexPath.section + 1; s < m_sectionOffsets.size(); ++s) {
        m_sectionOffsets[s] += delta;
        for (int& offset : *m_rowOffsets[s]) {
            offset += delta;
        }
    }
    QList<int>& offsets = *m_rowOffsets[indexPath.section];
    for (int r = indexPath.row + 1; r < offsets.size(); ++r) {
        offsets[r] += delta;
    }
}

void CTableView::InsertRowAtIndexPath(const CTableIndexPath& indexPath)
{
    if (!m_delegate || indexPath.section < 0 || indexPath.section >= m_rowOffsets.size() || indexPath.row < 0) {
        return;
    }
    const int s = indexPath.section;
    QList<int>& offsets = *m_rowOffsets[s];
    QList<int>& heights = *m_rowHeights[s];
    // A row number beyond the end appends.
    const int row = qMin(indexPath.row, offsets.size());
    // The delegate is asked about the new row, so its data must already hold the row when this is
    // called.
    const int h = m_delegate->HeightForRowAtIndexPath(this, {s, row});
    // The new row takes the place of the one it pushes down, so its top is read before the lists
    // change.
    const int y = row < offsets.size() ? offsets.at(row) : _sectionEnd(s);
    offsets.insert(row, y);
    heights.insert(row, h);
    m_estimated[s].insert(row, 0);
    _shiftAfter({s, row}, h);

    // Cells keep showing the same content, which now has a higher row number, so they are filed
    // under new keys. With rows 2, 3 and 4 visible, an insertion at 3 leaves 2 and turns 3 and 4
    // into 4 and 5.
    QMap<CTableIndexPath, CTableViewCell*> rekeyed;
    for (auto it = m_visibleCells.cbegin(); it != m_visibleCells.cend(); ++it) {
        CTableIndexPath key = it.key();
        if (key.section == s && key.row >= row) {
            ++key.row;
        }
        rekeyed.insert(key, it.value());
    }
    m_visibleCells = rekeyed;

    m_contentHeight += h;
    _layoutFrom({s, row});
    _updateScrollBarGeometry();
}

void CTableView::InsertSection(int section)
{
    // A section equal to the current count is allowed and appends.
    if (!m_delegate || section < 0 || section > m_sectionOffsets.size()) {
        return;
    }
    const int rows = m_delegate->NumberOfRowsInSection(this, section);
    const int top = section == 0 ? 0 : _sectionEnd(section - 1);
    const int hh = m_delegate->HeightForHeaderInSection(section);
    m_sectionOffsets.insert(section, top);
    m_headerHeights.insert(section, hh);
    int sectionHeight = hh;
    int y = top + hh;
    auto* heights = new QList<int>;
    auto* offsets = new QList<int>;
    QVector<char> estimated(rows, 0);
    for (int r = 0; r < rows; ++r) {
        const int rh = _initialHeight({section, r}, estimated[r]);
        heights->append(rh);
        offsets->append(y);
        y += rh;
        sectionHeight += rh;
    }
    m_rowHeights.insert(section, heights);
    m_rowOffsets.insert(section, offsets);
    m_estimated.insert(section, estimated);
    // The new section is already in the lists, so moving starts behind it, by its header and rows
    // together.
    for (int s = section + 1; s < m_sectionOffsets.size(); ++s) {
        m_sectionOffsets[s] += sectionHeight;
        for (int& offset : *m_rowOffsets[s]) {
            offset += sectionHeight;
        }
    }
    QMap<CTableIndexPath, CTableViewCell*> rekeyed;
    for (auto it = m_visibleCells.cbegin(); it != m_visibleCells.cend(); ++it) {
        CTableIndexPath key = it.key();
        if (key.section >= section) {
            ++key.section;
        }
        rekeyed.insert(key, it.value());
    }
    m_visibleCells = rekeyed;
    m_contentHeight += sectionHeight;
    _layoutFrom({section, 0});
    _updateScrollBarGeometry();
}

void CTableView::ReloadRowAtIndexPath(const CTableIndexPath& indexPath)
{
    if (!m_delegate || indexPath.section < 0 || indexPath.section >= m_rowHeights.size() || indexPath.row < 0 ||
        indexPath.row >= m_rowHeights.at(indexPath.section)->size()) {
        return;
    }
    const int h = m_delegate->HeightForRowAtIndexPath(this, indexPath);
    // The height just asked for is a measured one, so _measureRows need not ask again.
    m_estimated[indexPath.section][indexPath.row] = 0;
    int& stored = (*m_rowHeights[indexPath.section])[indexPath.row];
    const int d = h - stored;
    if (d != 0) {
        stored = h;
        _shiftAfter(indexPath, d);
        m_contentHeight += d;
    }
    // The layout asks the delegate for cells only where a row has none. Taking the cell away is
    // therefore what gets the content refreshed, even when the height has not changed.
    if (auto* cell = m_visibleCells.value(indexPath)) {
        _recycle(cell);
        _addToPool(cell);
        m_visibleCells.remove(indexPath);
    }
    _layoutFrom(indexPath);
    _updateScrollBarGeometry();
}

void CTableView::_recycle(CTableViewCell* cell)
{
    cell->SetRecycled(true);
    cell->hide();
}

// A row scrolled away keeps no focus: the list takes it rather than the next row in tab order.
// The cell stays shown until the layout pass ends (_hideLeft): a row coming into view in the same
// pass takes it as it is, since every widget shown again queues a repaint of its own.
void CTableView::_leave(CTableViewCell* cell)
{
    // Checks for focus in the cell itself or in a widget inside it, such as an input field.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == cell || cell->isAncestorOf(focus))) {
        setFocus(Qt::OtherFocusReason);
    }
    cell->SetRecycled(true);
    m_leftShown.append(cell);
}

void CTableView::_hideLeft()
{
    for (CTableViewCell* cell : qAsConst(m_leftShown)) {
        // A cell that was taken for another row in the same pass has its flag cleared by now and
        // stays shown.
        if (cell->IsRecycled()) {
            cell->hide();
        }
    }
    m_leftShown.clear();
}

void CTableView::_addToPool(CTableViewCell* cell)
{
    auto*& cells = m_reusePool[cell->ReuseIdentifier()];
    if (!cells) {
        cells = new QVector<CTableViewCell*>;
    }
    // Cells taken from the pool come through here again when placed, and a duplicate entry would
    // inflate the count _warmPool relies on.
    if (!cells->contains(cell)) {
        cells->append(cell);
    }
}

void CTableView::_paintSelection(CTableViewCell* cell, const CTableIndexPath& key) const
{
    if (!m_selectionEnabled) {
        return;
    }
    const bool selected = m_multiSelectEnabled ? m_selectedIndexPaths.contains(key) : key == m_selectedIndexPath;
    cell->SetSelected(selected, false);
}

// The height a row gets when the lists are built, with the flag stored beside it. An estimate
// stands until the row comes near the view and _measureRows replaces it; a real height is marked 0
// and not asked for again there.
int CTableView::_initialHeight(const CTableIndexPath& indexPath, char& estimated)
{
    estimated = m_delegate->EstimatesRowHeights() ? 1 : 0;
    return estimated != 0 ? m_delegate->EstimatedHeightForRowAtIndexPath(this, indexPath)
                          : m_delegate->HeightForRowAtIndexPath(this, indexPath);
}

// Replaces estimates with real heights in the view and viewsAround views on either side,
// correcting all offsets in one pass. Rows below a changed one have to move by the sum of changes
// so far, while changes above the view also move the scroll value, so that what the user sees
// stays put. A delegate that does not estimate has nothing to measure.
void CTableView::_measureRows(int viewsAround)
{
    if (!m_delegate || !m_delegate->EstimatesRowHeights()) {
        return;
    }
    const int value = m_scrollBar->value();
    const int viewHeight = height();
    const int bandTop = value - viewsAround * viewHeight;
    const int bandBottom = value + (1 + viewsAround) * viewHeight;
    int total = 0; // the change of every section so far, added to the later ones
    int above = 0; // the part of it above the view
    for (int s = 0; s < m_rowOffsets.size(); ++s) {
        m_sectionOffsets[s] += total;
        QList<int>& offsets = *m_rowOffsets[s];
        QList<int>& heights = *m_rowHeights[s];
        QVector<char>& estimated = m_estimated[s];
        // Offsets here still lack total, so the band's top is lowered by it for the search. With a
        // top of 200 and a total of 30, a row stored at 170 really starts at 200 and is found.
        const int count = offsets.size();
        // The last row starting at or above the band's top (rows end where the next begins).
        int r = static_cast<int>(std::upper_bound(offsets.begin(), offsets.end(), bandTop - total) - offsets.begin());
        r = qMax(0, r - 1);
        // Rows before the band keep their estimates but still move by the changes in earlier
        // sections.
        for (int i = 0; total != 0 && i < r; ++i) {
            offsets[i] += total;
        }
        for (; r < count; ++r) {
            const int top = offsets[r] + total;
            // The scroll value will rise by above at the end, so the lower limit moves along with
            // it.
            if (top >= bandBottom + above) {
                break;
            }
            offsets[r] = top;
            if (estimated[r] == 0) {
                continue;
            }
            estimated[r] = 0;
            const int h = m_delegate->HeightForRowAtIndexPath(this, {s, r});
            const int d = h - heights[r];
            // A row that ends at or above the view's top pushes the view down by its change. With
            // value 500, a row at 400 growing from 50 to 80 makes the value 530. A row crossing
            // the top edge grows downwards instead and leaves the value alone.
            if (top + heights[r] <= value + above) {
                above += d;
            }
            heights[r] = h;
            total += d;
        }
        // Rows below the band are not measured, just moved.
        for (; total != 0 && r < count; ++r) {
            offsets[r] += total;
        }
    }
    if (total == 0) {
        return;
    }
    m_contentHeight += total;
    // The signal is blocked because it would start a layout pass from inside this one. The maximum
    // is set before the value, or a raised value could be clamped to the old maximum.
    const QSignalBlocker quiet(m_scrollBar);
    m_scrollBar->setMaximum(qMax(0, m_contentHeight - viewHeight));
    m_scrollBar->setValue(value + above);
}

// Brings the cells in line with the geometry: cells whose rows are still in view are moved, the
// others released, and rows without a cell get one. Start limits the search for rows lacking a
// cell; the cells already placed are all checked wherever they are.
void CTableView::_layoutFrom(const CTableIndexPath& start)
{
    _measureRows(0);
    // Read after measuring, which may have moved the value.
    const int value = m_scrollBar->value();
    const int viewHeight = height();
    QVector<CTableIndexPath> placed;
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        const CTableIndexPath key = it.key();
        CTableViewCell* cell = it.value();
        // The geometry may have been rebuilt with fewer rows, in which case the cell's key points
        // at nothing and the cell is released.
        const bool known = key.section < m_rowOffsets.size() && key.row < m_rowOffsets.at(key.section)->size();
        const int y = known ? m_rowOffsets.at(key.section)->at(key.row) - value : -1;
        const int h = known ? m_rowHeights.at(key.section)->at(key.row) : 0;
        // Touching an edge is enough to stay, which is slightly wider than the test for a new cell
        // at the bottom edge.
        if (known && y <= viewHeight && y + h >= 0) {
            // A cell that stays is only moved: hiding it would hand its keyboard focus to another row.
            placed.append(key);
            _paintSelection(cell, key);
            cell->setFixedSize(width(), h);
            cell->move(0, y);
            cell->SetRecycled(false);
            cell->show();
            ++it;
        } else {
            _leave(cell);
            it = m_visibleCells.erase(it);
        }
    }
    for (int s = qMax(0, start.section); s < m_rowOffsets.size(); ++s) {
        const QList<int>& offsets = *m_rowOffsets.at(s);
        const QList<int>& heights = *m_rowHeights.at(s);
        // Only the rows in the view are walked: the first is found by a search (the row before the
        // first one starting at or below the view's top), the walk ends below the view.
        const int firstInView =
            static_cast<int>(std::lower_bound(offsets.begin(), offsets.end(), value) - offsets.begin()) - 1;
        // Later sections start at their first row.
        const int firstRow = qMax(firstInView, s == start.section ? qMax(0, start.row) : 0);
        // With rows starting at 0, 50 and 100 and a value of 70, the search yields the row at 50,
        // which the view's top cuts through. The walk can stop at the first row below the view
        // because offsets only grow.
        for (int r = firstRow; r < offsets.size(); ++r) {
            const int top = offsets.at(r) - value;
            if (top >= viewHeight) {
                break;
            }
            const int bottom = top + heights.at(r);
            const bool wanted = (top >= 0 && top < viewHeight) || (bottom >= 0 && bottom < viewHeight) ||
                                (top <= 0 && bottom >= viewHeight);
            if (!wanted || placed.contains({s, r})) {
                continue;
            }
            CTableViewCell* cell = m_delegate ? m_delegate->CellForRowAtIndexPath(this, {s, r}) : nullptr;
            if (!cell) {
                // The row stays without a cell, and the next layout pass asks for it again.
                continue;
            }
            _addToPool(cell);
            _paintSelection(cell, {s, r});
            m_visibleCells.insert({s, r}, cell);
            cell->setFixedSize(width(), heights.at(r));
            cell->move(0, top);
            // Takes the cell out of what DequeueReusableCell may hand out. This has to happen
            // before the next row asks for a cell, or two rows would share one.
            cell->SetRecycled(false);
            cell->show();
            // A cell taken while still shown is laid out for its new row as showing it would.
            if (QLayout* layout = cell->layout()) {
                layout->activate();
            }
        }
    }
    // One view above and one below are measured too, as what the next scroll step shows. After
    // the placing: a cell that just left the view can then be the one a row is measured on.
    _measureRows(1);
    _hideLeft();
    // Stored after the last measuring, which may shift the value silently, so that
    // onScrollBarValueChanged can tell a position already laid out from a new one.
    m_lastLayoutValue = m_scrollBar->value();
}

void CTableView::_updateScrollBarGeometry()
{
    m_scrollBar->move(width() - m_scrollBar->width(), 0);
    m_scrollBar->resize(m_scrollBar->width(), height());
    m_scrollBar->setPageStep(height());
    if (height() < m_contentHeight) {
        m_scrollBar->setMaximum(m_contentHeight - height());
        // The bar is not shown here even when the content overflows; the mouse entering the view
        // or UpdateScrollBar does that.
        m_scrollBar->raise();
    } else {
        m_scrollBar->setMaximum(0);
        m_scrollBar->setValue(0);
        m_scrollBar->hide();
    }
}

// Finds a free cell of the given kind without removing it from the pool; the recycled flag alone
// tells free from used. Null means that none is free and the caller has to create one.
CTableViewCell* CTableView::DequeueReusableCell(const QString& reuseIdentifier) const
{
    const auto* cells = m_reusePool.value(reuseIdentifier);
    if (!cells) {
        return nullptr;
    }
    // A cell still shown (left in this layout pass) first: it needs no showing again.
    CTableViewCell* hidden = nullptr;
    for (auto* cell : *cells) {
        if (!cell->IsRecycled()) {
            continue;
        }
        // isHidden() tells whether the cell itself was hidden, so the answer does not depend on
        // whether the view is on screen.
        if (!cell->isHidden()) {
            return cell;
        }
        hidden = hidden ? hidden : cell;
    }
    return hidden;
}

CTableViewCell* CTableView::CellForIndexPath(const CTableIndexPath& indexPath) const
{
    return m_visibleCells.value(indexPath);
}

QVector<CTableViewCell*> CTableView::GetVisibleCells() const
{
    return m_visibleCells.values().toVector();
}

int CTableView::PooledCellCount() const
{
    int count = 0;
    for (const auto* cells : m_reusePool) {
        count += cells->size();
    }
    return count;
}

CTableIndexPath CTableView::IndexPathAtPoint(const QPoint& pos) const
{
    // Rows without a cell cannot be hit, so a point outside the visible cells answers (-1, -1).
    for (auto it = m_visibleCells.cbegin(); it != m_visibleCells.cend(); ++it) {
        if (it.value()->geometry().contains(pos)) {
            return it.key();
        }
    }
    return {-1, -1};
}

CTableIndexPath CTableView::_keyOf(const CTableViewCell* cell) const
{
    for (auto it = m_visibleCells.cbegin(); it != m_visibleCells.cend(); ++it) {
        if (it.value() == cell) {
            return it.key();
        }
    }
    return {-1, -1};
}

int CTableView::GetScrollValue() const
{
    return m_scrollBar->value();
}

int CTableView::GetScrollMaximum() const
{
    return m_scrollBar->maximum();
}

void CTableView::SetScrollValue(int value)
{
    m_scrollBar->setValue(value);
}

void CTableView::ScrollToBottom()
{
    m_scrollBar->setValue(m_scrollBar->maximum());
    // Rows measured on the way in may move the bottom; a few rounds reach the real one.
    for (int round = 0; round < 4 && m_scrollBar->value() != m_scrollBar->maximum(); ++round) {
        m_scrollBar->setValue(m_scrollBar->maximum());
    }
}

void CTableView::UpdateScrollBar()
{
    if (height() < m_contentHeight) {
        m_scrollBar->setMaximum(m_contentHeight - height());
        m_scrollBar->show();
        m_scrollBar->raise();
    }
}

void CTableView::SetMultiSelectEnabled(bool on)
{
    m_multiSelectEnabled = on;
    // Multiple selection implies selection; switching it off again leaves single selection
    // enabled.
    if (on) {
        m_selectionEnabled = true;
    }
}

// The selection is kept by path, not by cell, so a row out of view can be selected too.
// _paintSelection applies it once the row gets a cell.
void CTableView::SelectRow(const CTableIndexPath& indexPath, bool marked)
{
    if (!m_selectionEnabled) {
        return;
    }
    if (m_multiSelectEnabled) {
        if (!m_selectedIndexPaths.contains(indexPath)) {
            m_selectedIndexPaths.append(indexPath);
        }
    } else {
        m_selectedIndexPath = indexPath;
    }
    if (auto* cell = m_visibleCells.value(indexPath)) {
        cell->SetSelected(true, marked);
    }
}

void CTableView::DeselectRow(const CTableIndexPath& indexPath)
{
    if (!m_selectionEnabled) {
        return;
    }
    if (m_multiSelectEnabled) {
        m_selectedIndexPaths.removeAll(indexPath);
    } else if (m_selectedIndexPath == indexPath) {
        m_selectedIndexPath = {-1, -1};
    }
    if (auto* cell = m_visibleCells.value(indexPath)) {
        cell->SetSelected(false, false);
    }
}

void CTableView::HighlightRow(const CTableIndexPath& indexPath)
{
    // A row out of view has no cell and is not highlighted, so a caller should scroll to it first.
    auto* cell = m_visibleCells.value(indexPath);
    if (!cell) {
        return;
    }
    cell->setAutoFillBackground(true);
    // Parented to the cell, so a cell deleted mid-fade takes its animation along.
    auto* animation = new QPropertyAnimation(cell, "color", cell);
    animation->setDuration(kHighlightMs);
    animation->setStartValue(QColor(QStringLiteral("#a6d3ff")));
    animation->setEndValue(QColor(QStringLiteral("#F5F6F7")));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CTableView::onTableViewCellPressed(CTableViewCell* cell)
{
    const CTableIndexPath key = _keyOf(cell);
    if (key.IsValid() && m_selectionEnabled) {
        if (m_multiSelectEnabled) {
            if (m_selectedIndexPaths.contains(key)) {
                m_selectedIndexPaths.removeAll(key);
                cell->SetSelected(false, false);
            } else {
                m_selectedIndexPaths.append(key);
                cell->SetSelected(true, false);
            }
        } else {
            // With nothing selected the stored path is (-1, -1), which has no cell, so there is
            // nothing to unmark.
            if (auto* old = m_visibleCells.value(m_selectedIndexPath)) {
                old->SetSelected(false, false);
            }
            cell->SetSelected(true, false);
            m_selectedIndexPath = key;
        }
        if (m_delegate) {
            m_delegate->DidPressRowAtIndexPath(this, key);
        }
    }
    // Outside the selection test, so a press switches the box even when selection is off. A partly
    // checked box becomes unchecked.
    if (QCheckBox* box = cell->GetCheckBox()) {
        box->setCheckState(box->checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    }
}

void CTableView::CellReleased(CTableViewCell* cell)
{
    onSelectTableViewCell(cell);
}

void CTableView::CellDoubleClicked(CTableViewCell* cell)
{
    onTabbleViewDoubleClickCell(cell);
}

void CTableView::onSelectTableViewCell(CTableViewCell* cell)
{
    const CTableIndexPath key = _keyOf(cell);
    if (!key.IsValid() || !m_selectionEnabled || !m_delegate) {
        return;
    }
    if (m_multiSelectEnabled && m_selectedIndexPaths.contains(key)) {
        m_delegate->DidDeselectRowAtIndexPath(this, key);
    } else {
        m_delegate->DidSelectRowAtIndexPath(this, key);
    }
}

void CTableView::onTabbleViewDoubleClickCell(CTableViewCell* cell)
{
    const CTableIndexPath key = _keyOf(cell);
    if (key.IsValid() && m_delegate) {
        m_delegate->DidDoubleClickRowAtIndexPath(this, key);
    }
}

void CTableView::onSelectTableViewHeader(CTableViewHeader* header)
{
    const int section = m_visibleHeaders.key(header, -1);
    if (section >= 0 && m_delegate) {
        m_delegate->DidSelectHeaderInSection(this, section);
    }
}

void CTableView::onScrollBarValueChanged(int value)
{
    // Read before the layout, which may change it, so that the share below is computed from a
    // value and maximum that belong together.
    const int maximum = m_scrollBar->maximum();
    if (value == m_lastLayoutValue || value > maximum || value < 0) {
        return;
    }
    _layoutFrom({0, 0});
    m_scrollBar->raise();
    emit tableViewScrollToY(value);
    if (!m_delegate || maximum <= 0) {
        return;
    }
    // The share of the scroll range still below the view: with a maximum of 1000, a value of 100
    // gives 0.9 and the very top gives 1. More is loaded at the top as soon as the share passes
    // the threshold, at the bottom only when the end is reached exactly.
    const auto share = static_cast<float>(static_cast<double>(maximum - value) / maximum);
    if (share > kLoadAtTopShare) {
        m_delegate->LoadMoreMsgAtTop(this);
    } else if (value == maximum) {
        m_delegate->LoadMoreMsgAtBottom(this);
    }
}

void CTableView::enterEvent(QEvent* event)
{
    if (height() < m_contentHeight) {
        m_scrollBar->setMaximum(m_contentHeight - height());
        m_scrollBar->show();
        m_scrollBar->raise();
    }
    QWidget::enterEvent(event);
}

void CTableView::leaveEvent(QEvent* event)
{
    // While the slider is dragged the pointer may leave the view, and the bar must not vanish
    // under it.
    if (!m_sliderPressed) {
        m_scrollBar->hide();
    }
    QWidget::leaveEvent(event);
}

void CTableView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // One notch of a usual wheel is 120, so it scrolls 60 pixels: from 300, turning it away from
    // the user leads to 240. The bar keeps the result within its range.
    m_scrollBar->setValue(static_cast<int>(m_scrollBar->value() - delta * 0.5));
    QWidget::wheelEvent(event);
}

void CTableView::resizeEvent(QResizeEvent* event)
{
    // Rows are as tall as their width makes them: a new height only places them again.
    if (event->oldSize().width() == event->size().width() && m_delegate && !m_rowOffsets.isEmpty()) {
        // Asked before the bar adapts. With content of 1000, a view shrinking from 300 to 200
        // raises the maximum from 700 to 800, and a list resting at 700 would no longer count as
        // being at its end.
        const bool keepEnd = m_keepsEnd && IsAtEnd();
        _updateScrollBarGeometry();
        _layoutFrom({0, 0});
        if (keepEnd) {
            ScrollToBottom();
        }
    } else {
        // A new width may change how rows wrap, so all heights are fetched again.
        LayoutCells();
    }
    QWidget::resizeEvent(event);
}

void CTableView::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void CTableView::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    // The data belongs to the drag, so a receiver has to read it while the signal is being
    // handled.
    emit onDropFileUrl(event->mimeData());
}
