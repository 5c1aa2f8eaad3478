/*
 * Ties a list view to a delegate and an item model through one payload struct, which travels in a
 * QVariant under a single role.
 */
#pragma once

// The members of a read receipt as tiles (round avatar and name) that flow left to right and
// wrap. Main thread.

#include <QListView>
#include <QMetaType>
#include <QStyledItemDelegate>

#include <vector>

class QStandardItemModel;

struct ReceiptItemData {
    qint64 gid = 0;
    QString avatarPath;
    QString name;
};
// Lets a QVariant hold the struct; storing it in an item and reading it back with value() both
// depend on this.
Q_DECLARE_METATYPE(ReceiptItemData)

class ReceiptDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kTileWidth = 195;
    static constexpr int kTileHeight = 50;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CFlowLayoutListView : public QListView {
    Q_OBJECT

public:
    // Writer and readers must use the same role, or the delegate gets a default payload with an
    // empty name and no avatar.
    static constexpr int kDataRole = Qt::UserRole + 1;

    explicit CFlowLayoutListView(QWidget* parent = nullptr);

    void AddUserItem(qint64 gid, const QString& name, const QString& avatarPath);
    void Clear();
    [[nodiscard]] std::vector<qint64> GetUserIdList() const;
    [[nodiscard]] QStandardItemModel* Model() const { return m_model; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Both are created with the view as parent, which deletes them; a caller of Model() does not
    // own the result.
    ReceiptDelegate* m_delegate = nullptr;
    QStandardItemModel* m_model = nullptr;
};
