#pragma once

#include "ui/shared/tip_wnd.h"

#include <QModelIndex>
#include <QStyledItemDelegate>

class CParticipantItemModel;
class CParticipantListView;

// Rows of the mention popup: the name only, black, elided.
class AtListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The mention popup under the input cursor: a tool window that never takes the keyboard from the
// input. Its controller fills, places and shows it. Main thread.
class CAtUserWnd final : public CTip {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 32;
    static constexpr int kMaxHeight = 180;

    CAtUserWnd();

    [[nodiscard]] CParticipantListView* GetListView() const { return m_list; }
    [[nodiscard]] CParticipantItemModel* Model() const { return m_model; }
    void SelectNextItem();
    void SelectPrevItem();

signals:
    void onUICloseWnd();
    void onUIItemLButtonDown(QModelIndex index);
    void onUIItemDoubleClicked(QModelIndex index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _select(int row);

    CParticipantListView* m_list = nullptr;
    CParticipantItemModel* m_model = nullptr;
    AtListDelegate* m_delegate = nullptr;
};
