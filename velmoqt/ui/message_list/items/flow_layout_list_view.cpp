/*
 * Keeps one model row per member and lets the delegate paint each row as a fixed-size tile.
 * AddUserItem packs id, avatar path and name into a single variant under kDataRole; paint and
 * GetUserIdList unpack it from the same role. The view itself handles only the wrapping and the
 * cursor shape.
 */
#include "flow_layout_list_view.h"

#include "ui/shared/avatar_loader.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>

namespace {
// Registered during static initialisation; the constructor mentions the constant so that it counts
// as used.
const int kReceiptItemDataType = qRegisterMetaType<ReceiptItemData>("ReceiptItemData");
} // namespace

void ReceiptDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) {
        return;
    }
    painter->save();
    QStyleOptionViewItem opt = option;
    opt.state &= ~QStyle::State_HasFocus;
    const QRect r = opt.rect;
    painter->setRenderHint(QPainter::Antialiasing);
    if (opt.state & QStyle::State_MouseOver) {
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        painter->fillPath(path, QColor(204, 232, 255));
    }
    const auto data = index.data(CFlowLayoutListView::kDataRole).value<ReceiptItemData>();
    // Centred vertically: a 50-pixel tile leaves (50 - 32) / 2 = 9 pixels above the avatar.
    const QRect avatar(r.left() + 20, r.top() + (r.height() - 32) / 2, 32, 32);
    if (!data.avatarPath.isEmpty()) {
        painter->drawPixmap(avatar, AvatarLoader::GetRoundPixmap(data.avatarPath, 32));
    }
    // In a tile at left 0 the avatar's right() is 51, so 195 - 51 - 8 leaves 136 pixels, and a
    // longer name is elided to that.
    const QRect name(r.left() + 60, r.top() + (r.height() - 20) / 2, r.left() + r.width() - avatar.right() - 8, 20);
    QFont font = QApplication::font();
    font.setPixelSize(14);
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(data.name, Qt::ElideRight, name.width()));
    painter->restore();
}

QSize ReceiptDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    return {kTileWidth, kTileHeight};
}

CFlowLayoutListView::CFlowLayoutListView(QWidget* parent)
    : QListView(parent), m_delegate(new ReceiptDelegate(this)), m_model(new QStandardItemModel(this))
{
    (void)kReceiptItemDataType;
    setModel(m_model);
    setItemDelegate(m_delegate);
    setResizeMode(QListView::Adjust);
    setViewMode(QListView::IconMode);
    setDragEnabled(false);
    setSpacing(0);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // on hover.
    setMouseTracking(true);
}

void CFlowLayoutListView::AddUserItem(qint64 gid, const QString& name, const QString& avatarPath)
{
    auto* item = new QStandardItem;
    item->setEditable(false);
    item->setData(QVariant::fromValue(ReceiptItemData{gid, avatarPath, name}), kDataRole);
    m_model->appendRow(item);
}

void CFlowLayoutListView::Clear()
{
    // Removes the rows but keeps the model attached, so tiles can be added again at once.
    m_model->clear();
}

std::vector<qint64> CFlowLayoutListView::GetUserIdList() const
{
    std::vector<qint64> ids;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QVariant value = m_model->index(row, 0).data(kDataRole);
        // A row without the payload yields 0 rather than being skipped, so positions in the result
        // match the rows.
        ids.push_back(value.canConvert<ReceiptItemData>() ? value.value<ReceiptItemData>().gid : 0);
    }
    return ids;
}

void CFlowLayoutListView::mouseMoveEvent(QMouseEvent* event)
{
    if (model()) {
        setCursor(indexAt(event->pos()).isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QListView::mouseMoveEvent(event);
}
