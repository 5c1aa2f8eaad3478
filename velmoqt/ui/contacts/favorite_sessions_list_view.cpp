/*
 * Lists the favourite sessions as rows with an icon, a name and, for some groups, a tag. The view
 * creates its model and delegate and connects them; the delegate paints each row itself from the
 * CSessItemData that the model returns for OrgDataRole. The static rectangle helpers build on one
 * another, from icon to text to tag, so moving the icon moves the rest.
 */
#include "favorite_sessions_list_view.h"

#include "ui/shared/list_row_paint.h"

#include <QPainter>

QRect CFavoriteSessionsItemDelegate::IconRect(const QRectF& row)
{
    return QRect(static_cast<int>(row.left() + 12), static_cast<int>(row.top() + 10), 18, 18);
}

QRectF CFavoriteSessionsItemDelegate::TextRect(const QRectF& row)
{
    // Adding 17 gives the icon's last pixel column, not the edge after it. For a row at 0 that is
    // 200 wide, the icon covers 12 to 29, and the text starts at 39 with a width of 161, ending at
    // the row's edge.
    const int iconRight = IconRect(row).left() + 17;
    return QRectF(iconRight + 10, row.top(), (row.left() + row.width()) - iconRight - 10, row.height());
}

// The tag follows the name: with text at 39 and a name 50 wide, it starts at 94.
QRectF CFavoriteSessionsItemDelegate::TagRect(const QRectF& row, qreal titleWidth)
{
    const QRectF text = TextRect(row);
    return QRectF(text.left() + titleWidth + 5, text.top() + 10, 28, 14);
}

QSize CFavoriteSessionsItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kRowHeight);
    return size;
}

void CFavoriteSessionsItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (!index.isValid()) {
        return;
    }
    painter->save();
    const QRectF row(option.rect);
    const QRect icon = IconRect(row);
    const QRectF text = TextRect(row);
    QVariant value = index.data(OrgItemRole::OrgDataRole);
    CSessItemData data;
    // If the value is neither this type nor convertible to it, data keeps its defaults and the row
    // is still painted.
    if (value.userType() == qMetaTypeId<CSessItemData>() || value.convert(qMetaTypeId<CSessItemData>())) {
        data = value.value<CSessItemData>();
    }
    // Selection wins over hovering when a row has both states.
    if (option.state.testFlag(QStyle::State_Selected)) {
        painter->fillRect(row, QColor(QStringLiteral("#CFD0D1")));
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        painter->fillRect(row, QColor(QStringLiteral("#D9DADB")));
    }
    const QFont font = ListRowPaint::PixelFont(13);
    painter->setFont(font);
    painter->drawPixmap(icon, QPixmap(QStringLiteral(":/common_res/22000_042.png")), QRect(0, 0, 18, 18));
    painter->setPen(Qt::black);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, data.chsName);
    if (data.deptGroupKind > 0 || data.interconnected) {
        // Must be measured with the font the name was drawn in, or the tag would overlap the name
        // or drift away from it.
        const qreal titleWidth = QFontMetrics(font).boundingRect(data.chsName).width();
        ListRowPaint::PaintGroupTag(
            painter, TagRect(row, titleWidth).topLeft().toPoint(),
            ListRowPaint::GroupTagText("CFavoriteSessionsItemDelegate", data.interconnected, data.deptGroupKind));
    }
    painter->restore();
}

CFavoriteSessionsListView::CFavoriteSessionsListView(QWidget* parent) : QListView(parent)
{
    RegisterOrgItemMetaTypes();
    // The view takes ownership of neither the model nor the delegate it is given, so both receive
    // the view at construction.
    m_model = new CFavoriteSessionsItemModel(this);
    m_delegate = new CFavoriteSessionsItemDelegate(this);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setMouseTracking(true);
}
