#pragma once

// The group list of the Contacts page: one 35-pixel row per enterprise group session with its
// icon, title and the outlined tag of a department group. Rows are QStandardItems carrying a
// CSessItemData under role 257, filled by the favourites controller. Main thread.

#include "org_item_data.h"

#include <QListView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

class CFavoriteSessionsItemModel final : public QStandardItemModel {
    Q_OBJECT

public:
    using QStandardItemModel::QStandardItemModel;
};

class CFavoriteSessionsItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 35;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    [[nodiscard]] static QRect IconRect(const QRectF& row);
    [[nodiscard]] static QRectF TextRect(const QRectF& row);
    // Where the tag of a row whose title is that wide goes.
    [[nodiscard]] static QRectF TagRect(const QRectF& row, qreal titleWidth);
};

class CFavoriteSessionsListView final : public QListView {
    Q_OBJECT

public:
    explicit CFavoriteSessionsListView(QWidget* parent = nullptr);

    [[nodiscard]] CFavoriteSessionsItemModel* GetModel() const { return m_model; }

private:
    CFavoriteSessionsItemModel* m_model = nullptr;
    CFavoriteSessionsItemDelegate* m_delegate = nullptr;
};
