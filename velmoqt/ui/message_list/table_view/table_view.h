#pragma once

// The cell-recycling list of chat messages: a plain widget that keeps every row's geometry in
// integer lists, makes widgets only for the rows inside the viewport and hands cells that
// scrolled out back to its delegate through a pool keyed by reuse identifier. Everything shown
// comes from the ITableViewDelegate, which must outlive the table's use of it. Main thread.

#include "table_index_path.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QVector>
#include <QWidget>

class CTableViewCell;
class CTableViewHeader;
class ITableViewDelegate;
#include <QMimeData>
class QScrollBar;

class CTableView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kScrollBarWidth = 8;
    // The handle in the top part of this share of its range asks for older rows.
    static constexpr double kLoadAtTopShare = 0.7;
    static constexpr int kHighlightMs = 1000;
    static constexpr int kWarmViews = 4;

    explicit CTableView(QWidget* parent, bool headersUnpinned = false);
    ~CTableView() override;

    void SetDelegate(ITableViewDelegate* delegate);
    [[nodiscard]] ITableViewDelegate* GetDelegate() const { return m_delegate; }

    void ReloadData();
    void LayoutCells();
    void ReloadVisibleCells();
    void InsertSection(int section);
    // The delegate already holds the new row at indexPath.
    void InsertRowAtIndexPath(const CTableIndexPath& indexPath);
    void ReloadRowAtIndexPath(const CTableIndexPath& indexPath);

    [[nodiscard]] CTableViewCell* DequeueReusableCell(const QString& reuseIdentifier) const;
    // A cell the delegate made before its row asked for one joins the cells the table keeps.
    void AdoptCell(CTableViewCell* cell) { _addToPool(cell); }
    [[nodiscard]] CTableViewCell* CellForIndexPath(const CTableIndexPath& indexPath) const;
    [[nodiscard]] QVector<CTableViewCell*> GetVisibleCells() const;
    [[nodiscard]] CTableIndexPath IndexPathAtPoint(const QPoint& pos) const;
    // Inner lists stay owned by the table.
    [[nodiscard]] QList<QList<int>*> GetRowHeights() const { return m_rowHeights; }
    [[nodiscard]] QList<QList<int>*> GetRowOffsets() const { return m_rowOffsets; }
    [[nodiscard]] int GetContentHeight() const { return m_contentHeight; }
    // Every cell the table was ever handed and still keeps (placed and pooled).
    [[nodiscard]] int PooledCellCount() const;

    [[nodiscard]] int GetScrollValue() const;
    [[nodiscard]] int GetScrollMaximum() const;
    void SetScrollValue(int value);
    void ScrollToBottom();
    void UpdateScrollBar();
    [[nodiscard]] QScrollBar* ScrollBar() const { return m_scrollBar; }

    // A list that keeps its end: shown at its last row, it stays there through every new layout
    // (a new size, rows measured again), as a chat follows its newest message.
    void SetKeepsEnd(bool keep) { m_keepsEnd = keep; }
    [[nodiscard]] bool IsAtEnd() const;

    void SetSelectionEnabled(bool enabled) { m_selectionEnabled = enabled; }
    void SetMultiSelectEnabled(bool on);
    [[nodiscard]] bool IsMultiSelectEnabled() const { return m_multiSelectEnabled; }
    [[nodiscard]] bool IsSelectionEnabled() const { return m_selectionEnabled; }
    void SelectRow(const CTableIndexPath& indexPath, bool marked);
    void DeselectRow(const CTableIndexPath& indexPath);
    void HighlightRow(const CTableIndexPath& indexPath);
    [[nodiscard]] QVector<CTableIndexPath> SelectedIndexPaths() const { return m_selectedIndexPaths; }
    [[nodiscard]] CTableIndexPath SelectedIndexPath() const { return m_selectedIndexPath; }

    // Called by a cell's own press and release handlers.
    void onTableViewCellPressed(CTableViewCell* cell);
    void CellReleased(CTableViewCell* cell);
    void CellDoubleClicked(CTableViewCell* cell);

signals:
    void tableViewScrollToY(int y);
    void onDropFileUrl(const QMimeData* mimeData);

private slots:
    void onScrollBarValueChanged(int value);
    void onSelectTableViewHeader(CTableViewHeader* header);
    void onSelectTableViewCell(CTableViewCell* cell);
    void onTabbleViewDoubleClickCell(CTableViewCell* cell);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _clearGeometry();
    void _layoutFrom(const CTableIndexPath& start);
    void _placeHeaders(const CTableIndexPath& start, int value);
    void _updateScrollBarGeometry();
    void _paintSelection(CTableViewCell* cell, const CTableIndexPath& key) const;
    void _addToPool(CTableViewCell* cell);
    void _recycle(CTableViewCell* cell);
    void _leave(CTableViewCell* cell);
    // Hides the cells that left the view in this layout pass and no row took again.
    void _hideLeft();
    // The section's end in content coordinates.
    [[nodiscard]] int _sectionEnd(int section) const;
    [[nodiscard]] CTableIndexPath _keyOf(const CTableViewCell* cell) const;
    void _shiftAfter(const CTableIndexPath& indexPath, int delta);
    // A new row's height: an estimate when the delegate gives them (flagged in m_estimated).
    int _initialHeight(const CTableIndexPath& indexPath, char& estimated);
    // The rows of the view and of as many views above it and below it get their real heights; rows
    // above it move the scroll value along, so that what is shown stays where it is.
    void _measureRows(int viewsAround);
    // Once the event loop is idle after a reload, the cells that the view and kWarmViews views
    // each way need are made ahead (empty, hidden, polished and laid out): the first scrolls
    // through a chat just opened make no widgets.
    void _scheduleWarmUp();
    void _warmPool();

    QScrollBar* m_scrollBar = nullptr;
    QMap<QString, QVector<CTableViewCell*>*> m_reusePool;
    QMap<QString, QVector<CTableViewHeader*>*> m_headerPool;
    ITableViewDelegate* m_delegate = nullptr;
    QMap<CTableIndexPath, CTableViewCell*> m_visibleCells;
    // Cells that left the view in the running layout pass, still shown.
    QVector<CTableViewCell*> m_leftShown;
    QMap<int, CTableViewHeader*> m_visibleHeaders;
    QList<int> m_headerHeights;
    QList<int> m_sectionOffsets;
    QList<QList<int>*> m_rowHeights;
    QList<QList<int>*> m_rowOffsets;
    // Per section and row: 1 while the height is the delegate's estimate.
    QList<QVector<char>> m_estimated;
    QVector<CTableIndexPath> m_selectedIndexPaths;
    bool m_headersUnpinned = false;
    CTableIndexPath m_selectedIndexPath{-1, -1};
    int m_lastLayoutValue = 0;
    int m_contentHeight = 0;
    bool m_selectionEnabled = true;
    bool m_multiSelectEnabled = false;
    bool m_sliderPressed = false;
    bool m_keepsEnd = false;
    bool m_warmUpPending = false;
};
