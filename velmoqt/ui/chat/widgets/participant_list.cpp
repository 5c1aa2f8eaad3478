/*
 * Fills and paints the participant lists. Each row is a QStandardItem that carries a whole
 * ParticipantItemInfo under kParticipantInfoRole; the view puts such items into its model, and the
 * delegates read the record back through RowInfo when they paint. The two picker delegates also
 * keep a changing flag under Qt::CheckStateRole: their editorEvent writes it to the model, and the
 * resulting data change repaints the row. SetModel has to come before rows are added, since
 * without a model they are dropped.
 */
#include "participant_list.h"

#include "ui/shared/avatar_loader.h"
#include "ui/shared/view_text.h"

#include "client_utils/gui/widget_helpers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kAvatarSide = 18;

QFont RowFont(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

ParticipantItemInfo RowInfo(const QModelIndex& index)
{
    // An index without a record yields a default ParticipantItemInfo, which paints as a member row
    // with no name and no avatar.
    return index.data(kParticipantInfoRole).value<ParticipantItemInfo>();
}

int RightEdge(const QRect& rect)
{
    // One past the last pixel, unlike QRect::right(): for x 10 and width 18 this is 28, where
    // right() gives 27. The offsets in the paint methods count from this value.
    return rect.x() + rect.width();
}

void DrawAvatar(QPainter* painter, const QRect& rect, const QString& path)
{
    if (!path.isEmpty()) {
        painter->drawPixmap(rect, AvatarLoader::GetRoundPixmap(path, kAvatarSide));
    }
}

// Black text, elided at the right to width, left-aligned and vertically centred.
void DrawElided(QPainter* painter, const QRect& rect, const QString& text, int width)
{
    painter->setPen(Qt::black);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, width)));
}

void FillRowBackground(QPainter* painter, const QStyleOptionViewItem& option)
{
    QColor colour = Qt::white;
    // Hover is tested first, so a selected row under the pointer shows the hover colour.
    if (option.state & QStyle::State_MouseOver) {
        colour = QColor(240, 240, 240);
    } else if (option.state & QStyle::State_Selected) {
        colour = QColor(227, 227, 227);
    }
    painter->fillRect(option.rect, colour);
}

// The key is the pointer itself, not the characters behind it, so callers must pass string
// literals, whose address and content stay the same for the whole run.
const QPixmap& Sprite(const char* path)
{
    // Every row paints these; reading them once is enough.
    static QHash<const char*, QPixmap> sprites;
    auto it = sprites.find(path);
    if (it == sprites.end()) {
        it = sprites.insert(path, QPixmap(QString::fromLatin1(path)));
    }
    return *it;
}

// The new item has no owner until it is inserted; from then on the model deletes it. Callers
// therefore check for a model before they call this.
QStandardItem* NewRowItem(const ParticipantItemInfo& info)
{
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(info), kParticipantInfoRole);
    if (info.isGroup) {
        item->setToolTip(PlainToolTip(info.groupText));
    }
    return item;
}

} // namespace

ParticipantItemInfo MemberParticipantRow(const QString& avatarPath, const QString& name, qint64 gid, int role)
{
    ParticipantItemInfo row;
    row.avatarPath = avatarPath;
    row.name = name;
    row.userId = gid;
    // Any role other than 1 or 2 leaves both marks off, and the two are never set together here.
    row.isOwner = role == 2;
    row.isAdmin = role == 1;
    return row;
}

ParticipantItemInfo HeadingParticipantRow(const QString& text, int count, bool highlighted)
{
    ParticipantItemInfo row;
    row.groupText = text;
    row.count = count;
    row.highlighted = highlighted;
    // This flag sends the delegate into its heading branch, which ignores the name, avatar and
    // role fields.
    row.isGroup = true;
    return row;
}

CParticipantItemModel::CParticipantItemModel(QObject* parent) : QStandardItemModel(parent)
{
    qRegisterMetaType<ParticipantItemInfo>("ParticipantItemInfo");
}

CParticipantListView::CParticipantListView(QWidget* parent) : QListView(parent)
{
    // Turns off in-place editors only. Mouse events still reach the delegates' editorEvent, on
    // which the picker's check circle and remove button depend.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    setStyleSheet(QStringLiteral("QToolTip{border: 0px solid black;background:red;}"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the signal's position is already in viewport coordinates, as indexAt
    // expects. A request over the empty area below the rows gives an invalid index and emits
    // nothing.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = indexAt(pos);
        if (index.isValid()) {
            emit onMenuClicked(index);
        }
    });
}

void CParticipantListView::SetModel(CParticipantItemModel* model)
{
    // Rows are added, counted and cleared through m_model, so a model set with plain setModel()
    // would be shown but not reached by those methods. The view does not take ownership of it.
    m_model = model;
    setModel(model);
}

void CParticipantListView::SetDelegate(QAbstractItemDelegate* delegate)
{
    m_delegate = delegate;
    setItemDelegate(delegate);
}

void CParticipantListView::Clear()
{
    if (m_model) {
        m_model->clear();
    }
}

void CParticipantListView::AddItem(const ParticipantItemInfo& info)
{
    InsertItem(info, RowCount());
}

void CParticipantListView::InsertItem(const ParticipantItemInfo& info, int row)
{
    if (!m_model) {
        return;
    }
    // Out-of-range rows are clamped: with 5 rows, 9 appends at 5 and -1 inserts at 0.
    m_model->insertRow(qBound(0, row, m_model->rowCount()), NewRowItem(info));
}

void CParticipantListView::AddItems(const std::vector<ParticipantItemInfo>& rows)
{
    if (!m_model || rows.empty()) {
        return;
    }
    QList<QStandardItem*> items;
    items.reserve(static_cast<int>(rows.size()));
    for (const ParticipantItemInfo& info : rows) {
        items.append(NewRowItem(info));
    }
    // One call for the whole list gives a single insertion signal, and the model takes over the
    // items here.
    m_model->invisibleRootItem()->appendRows(items);
}

int CParticipantListView::RowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

void SessParticipantListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) {
        return;
    }
    painter->save();
    QStyleOptionViewItem background(option);
    // Without the focus flag the style draws no focus rectangle around the row.
    background.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, background, index);

    const ParticipantItemInfo info = RowInfo(index);
    const QRect& row = option.rect;
    painter->setFont(RowFont(12));
    if (info.isGroup) {
        painter->setPen(QColor(info.highlighted ? QStringLiteral("#0066CC") : QStringLiteral("#7F7F7F")));
        const QFontMetrics metrics = painter->fontMetrics();
        const QString count = QStringLiteral("(%1)").arg(info.count);
        const int countWidth = metrics.horizontalAdvance(count);
        // Keeps 10 px free on each side. In a 200 px row with a 30 px count, 150 px remain: a 180
        // px heading is elided to fit them, and the count follows at x 160 and ends at 190.
        // Cutting only the heading keeps the number readable.
        const int available = row.width() - countWidth - 20;
        const int flags = Qt::AlignLeft | Qt::AlignVCenter;
        if (available < metrics.horizontalAdvance(info.groupText)) {
            painter->drawText(QRect(row.left() + 10, row.top(), qMax(0, available), row.height()), flags,
                metrics.elidedText(info.groupText, Qt::ElideRight, qMax(0, available)));
            painter->drawText(QRect(row.left() + available + 10, row.top(), countWidth, row.height()), flags, count);
        } else {
            painter->drawText(QRect(row.left() + 10, row.top(), row.width(), row.height()), flags, info.groupText + count);
        }
        painter->restore();
        return;
    }
    const QRect avatar(row.left() + 10, row.top() + (row.height() - kAvatarSide) / 2, kAvatarSide, kAvatarSide);
    const QRect badge(RightEdge(row) - 25, row.top() + (row.height() - 14) / 2, 14, 14);
    const QRect name(RightEdge(avatar) + 7, row.top() + 5, row.width() - RightEdge(avatar) + 10, 20);
    DrawAvatar(painter, avatar, info.avatarPath);
    const bool badged = info.isOwner || info.isAdmin;
    // The elision width, not the wider name rectangle, keeps the text inside the row. With a 200
    // px row starting at 0, the name begins at 35 and may take 165 px; with a badge it gets 137,
    // ending at 172, just before the badge at 175.
    DrawElided(painter, name, info.name, row.width() - (badged ? 63 : 35));
    if (info.isOwner) {
        painter->drawPixmap(badge, Sprite(":/common_res/17000_023.png"));
    } else if (info.isAdmin) {
        painter->drawPixmap(badge, Sprite(":/common_res/17000_080.png"));
    }
    painter->restore();
}

void OrgUserSearchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) {
        return;
    }
    painter->save();
    QStyledItemDelegate::paint(painter, QStyleOptionViewItem(option), index);
    // Covers the full row rectangle, so the check circle, avatar and name have to be drawn after
    // it.
    FillRowBackground(painter, option);
    drawCheck(painter, option, index);
    const ParticipantItemInfo info = RowInfo(index);
    const QRect& row = option.rect;
    // The same 5 px shift as in drawCheck; change both together or the avatar no longer lines up
    // with the circle.
    const QRect check = ClientUtils::GetCheckBoxRect(option).translated(5, 0);
    const QRect avatar(RightEdge(check) + 10, row.top() + row.height() / 2 - 9, kAvatarSide, kAvatarSide);
    DrawAvatar(painter, avatar, info.avatarPath);
    painter->setFont(RowFont(13));
    DrawElided(painter, QRect(RightEdge(avatar) + 5, row.top(), row.width() - RightEdge(avatar) + 10, row.height()),
        info.name, row.width() - 30);
    painter->restore();
}

void OrgUserSearchDelegate::drawCheck(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    int top = 0;
    // Picks a 16 px slice of the sprite: 0 for unchecked, 48 for checked, 64 for checked but
    // locked. A locked row that is unchecked looks like any unchecked one.
    if (index.data(Qt::CheckStateRole).toBool()) {
        top = index.data(kParticipantChangeableRole).toBool() ? 48 : 64;
    }
    painter->drawPixmap(ClientUtils::GetCheckBoxRect(option).translated(5, 0), Sprite(":/orgselectwnd/20000_016.png"),
        QRect(0, top, 16, 16));
}

bool OrgUserSearchDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
    const QModelIndex& index)
{
    // A release anywhere in the row toggles it, not just one on the circle. The base class would
    // toggle too for items flagged Qt::ItemIsUserCheckable, but NewRowItem does not set that flag,
    // so a click flips the state once.
    if (event->type() == QEvent::MouseButtonRelease && index.data(kParticipantChangeableRole).toBool()
        && option.rect.contains(static_cast<QMouseEvent*>(event)->pos())) {
        model->setData(index, !index.data(Qt::CheckStateRole).toBool(), Qt::CheckStateRole);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void OrgUserSelectedDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) {
        return;
    }
    painter->save();
    FillRowBackground(painter, option);
    const ParticipantItemInfo info = RowInfo(index);
    drawName(painter, option, info);
    drawRemoveIcon(painter, option, index);
    painter->restore();
}

void OrgUserSelectedDelegate::drawName(QPainter* painter, const QStyleOptionViewItem& option, const ParticipantItemInfo& info) const
{
    const QRect& row = option.rect;
    const QRect avatar(row.left() + 15, row.top() + row.height() / 2 - 9, kAvatarSide, kAvatarSide);
    DrawAvatar(painter, avatar, info.avatarPath);
    painter->setFont(RowFont(13));
    DrawElided(painter, QRect(RightEdge(avatar) + 5, row.top(), row.width() - RightEdge(avatar) + 10, row.height()),
        info.name, 200);
}

void OrgUserSelectedDelegate::drawRemoveIcon(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect& row = option.rect;
    const bool active = option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
    // The flag is written only by mouse events on this row and can stay set after the pointer has
    // left, so the second slice of the sprite also requires a hovered or selected row.
    const int top = index.data(Qt::CheckStateRole).toBool() && active ? 16 : 0;
    painter->drawPixmap(QRect(RightEdge(row) - 33, row.top() + (row.height() - 16) / 2, 16, 16),
        Sprite(":/orgselectwnd/20000_001.png"), QRect(0, top, 16, 16));
}

// For a row ending at x 200 this covers pixels 175 to 192, while the icon is drawn from 167 to
// 182.
QRect OrgUserSelectedDelegate::RemoveHotRect(const QRect& row)
{
    return QRect(RightEdge(row) - 25, row.top() + row.height() / 2 - 9, 18, 18);
}

bool OrgUserSelectedDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
    const QModelIndex& index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const bool over = RemoveHotRect(option.rect).contains(static_cast<QMouseEvent*>(event)->pos());
        // Written on moves as well, which makes the icon follow the pointer. Without mouse
        // tracking on the viewport, moves arrive only while a button is held.
        model->setData(index, over, Qt::CheckStateRole);
        if (over && event->type() == QEvent::MouseButtonRelease) {
            // The index is a plain QModelIndex, so a receiver has to read what it needs from it
            // before changing the model.
            emit removeSelectedItem(index);
        }
        break;
    }
    default:
        break;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
