/*
 * Stores, paints and steps through search results that callers insert. The view is the parent of
 * both the model and the delegate; inserting a user row first caches in the delegate whether that
 * user has left, then changes the rows inside a model reset, so indexes and the current row do not
 * outlive a change of the rows. The delegate chooses a painter by row type and reads the row
 * through the model's roles. A left press travels from editorEvent through _onItemClicked to the
 * view's own itemClicked signal, which the Return key reaches through DoKeyPress.
 */
#include "main_search_list_view.h"

#include "ui/shared/avatar_loader.h"
#include "ui/shared/list_row_paint.h"
#include "ui/shared/view_text.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>

using namespace SearchListRole;
using ListRowPaint::PixelFont;

namespace {

const QColor kGrey(127, 127, 127);
const QColor kBlue(0, 127, 255);
const char* const kDocStyle = "body { color: black; } mark { color: #007fff; }";

// An invalid index gives an empty variant and so type 0; the result means something only once the
// index is known to be valid.
SearchItemType TypeOf(const QModelIndex& index)
{
    return static_cast<SearchItemType>(index.data(TypeRole).toInt());
}

// The style sheet has to be set before setHtml, since it applies only to HTML loaded afterwards.
// The text goes in as HTML, so plain text must be escaped by the caller, as _paintAdvanced does.
void PrepareDocument(QTextDocument& doc, const QString& html)
{
    doc.setDefaultFont(PixelFont(13));
    doc.setDefaultStyleSheet(QString::fromLatin1(kDocStyle));
    doc.setDocumentMargin(4);
    doc.setHtml(QStringLiteral("<body>") + html + QStringLiteral("</body>"));
}

// Draws the document with its origin at origin, clipped to the row's size.
void DrawDocument(QPainter* painter, QTextDocument& doc, const QPoint& origin, const QRect& row)
{
    painter->save();
    // drawContents paints from the document's own 0,0, so the painter is moved instead. The clip
    // is set after the move and therefore counts from origin; restore undoes both before the
    // caller draws its next line.
    painter->translate(origin);
    painter->setClipRect(QRect(0, 0, row.width(), row.height()));
    doc.drawContents(painter);
    painter->restore();
}

void DrawRoundIcon(QPainter* painter, const QRect& target, const QString& path)
{
    const QPixmap icon = AvatarLoader::GetRoundPixmap(path, target.width());
    if (!icon.isNull()) {
        painter->drawPixmap(target, icon);
    }
}

// The picker's document gets no style sheet, so the highlight colour has to be written into the
// text itself: mark tags become font tags with the same blue that kDocStyle uses.
QString PickerHtml(QString text)
{
    text.replace(QStringLiteral("<mark>"), QStringLiteral("<font color=\"#007fff\">"));
    text.replace(QStringLiteral("</mark>"), QStringLiteral("</font >"));
    return text;
}

} // namespace

// ---- model

SearchListModel::~SearchListModel() = default;

// These heights belong with the offsets in the delegate: 48 leaves 8 pixels above and below the 32
// pixel avatar, and 30 leaves 6 above and below the 18 pixel picker icon. Change them together.
int SearchListModel::RowHeight(int32_t type)
{
    switch (static_cast<SearchItemType>(type)) {
    case SearchItemType::Title:
    case SearchItemType::MoreUser:
    case SearchItemType::MoreSession:
    case SearchItemType::MoreEntApp:
        return 28;
    case SearchItemType::SelectUser:
    case SearchItemType::SelectSession:
        return 30;
    default:
        return 48;
    }
}

int SearchListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children: a view asking below a row must find none.
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant SearchListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size()) {
        return QVariant();
    }
    const SearchListItemInfo& row = m_rows.at(index.row());
    switch (role) {
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignVCenter);
    case Qt::SizeHintRole:
        return QSize(m_width, RowHeight(row.type));
    case GidRole:
        return row.gid;
    case StateRole:
        return static_cast<qint64>(row.state);
    case ItemIdRole:
        return row.itemId;
    case ReservedIntRole:
        return row.reservedInt;
    case AvatarRole:
        return row.avatar;
    case TextRole:
        return row.text;
    case ReservedText1Role:
        return row.reservedText1;
    case ReservedText2Role:
        return row.reservedText2;
    case TypeRole:
        return row.type;
    case ReservedIdRole:
        return row.reservedId;
    case MoreIconRole:
        return row.moreIcon;
    case ReservedText3Role:
        return row.reservedText3;
    case CollapsedRole:
        return row.isCollapsed;
    case DetailRole:
        return row.detail;
    case CountRole:
        return row.count;
    case ContainTextRole:
        return row.containText;
    case IsGroupRole:
        return row.isGroup;
    case CheckedRole:
        return row.isChecked;
    default:
        return QVariant();
    }
}

// Accepts three roles and refuses the rest with false, so the other fields change only through
// Reset or Rows.
bool SearchListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size()) {
        return false;
    }
    SearchListItemInfo& row = m_rows[index.row()];
    if (role == CollapsedRole) {
        // The value must really hold a bool; an int 1 is refused rather than converted.
        if (value.userType() != QMetaType::Bool) {
            return false;
        }
        row.isCollapsed = value.toBool();
        // The label follows the flag, true giving "Display all" and false "Hide". The row's type
        // is not checked, so on a row that is no expander this would overwrite its text.
        row.text = row.isCollapsed ? tr("Display all") : tr("Hide");
    } else if (role == CheckedRole) {
        row.isChecked = value.toBool();
    } else if (role == StateRole) {
        row.state = value.toInt();
    } else {
        return false;
    }
    // An empty role list means that any role may have changed, which covers the label replaced
    // along with the collapsed flag.
    emit dataChanged(index, index, {});
    return true;
}

// The callback runs between the begin and end calls, so it may add, remove or reorder rows freely.
// Attached views drop their current row and selection afterwards, and a caller that needs them
// must set them again.
void SearchListModel::Reset(const std::function<void(QVector<SearchListItemInfo>&)>& change)
{
    beginResetModel();
    change(m_rows);
    endResetModel();
}

// ---- delegate

SearchListItemDelegate::~SearchListItemDelegate() = default;

// For a row at 0,100 sized 300 by 48, the avatar is 32 by 32 at 12,108. Area 5 then starts at 43 +
// 10 = 53,108 and is 300 - 54 = 246 wide and 16 high; area 6 is the same strip 16 pixels lower, at
// 53,124. Numbers without a case, such as 2, give the whole row.
QRect SearchListItemDelegate::AreaRect(int area, const QRect& row)
{
    QRect avatar(0, 0, 32, 32);
    avatar.moveCenter(QRect(row.x() + 12, row.y(), 32, row.height()).center());
    switch (area) {
    case 0:
        return row.adjusted(12, 0, 0, 0);
    case 1:
    case 7:
        return avatar;
    case 3: {
        QRect icon(0, 0, 14, 12);
        icon.moveCenter(QRect(row.x() + 12, row.y(), 14, row.height()).center());
        return icon;
    }
    case 4:
        return row.adjusted(31, 0, 0, 0);
    case 5:
        return QRect(avatar.right() + 10, avatar.y(), row.width() - 54, 16);
    case 6:
        return QRect(avatar.right() + 10, avatar.y() + avatar.height() / 2, row.width() - 54, 16);
    default:
        return row;
    }
}

// paintSearchUser draws its info icon from this same corner, so the two positions must move
// together.
QRect SearchListItemDelegate::InfoSpotRect(const QRect& row)
{
    return QRect(row.width() - 40, row.y() + 8, 14, 14);
}

void SearchListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QRect& row = option.rect;
    const SearchItemType type = TypeOf(index);
    const bool lit = option.state.testFlag(QStyle::State_MouseOver) || option.state.testFlag(QStyle::State_Selected);
    // The opaque fill covers whatever the base class painted, so it has to come after that call
    // and before the row's own content. Titles stay white even under the mouse or when selected.
    painter->fillRect(row, type != SearchItemType::Title && lit ? QColor(227, 227, 227) : QColor(255, 255, 255));

    painter->save();
    switch (type) {
    case SearchItemType::Title:
        painter->setFont(PixelFont(12));
        painter->setPen(kGrey);
        painter->drawText(AreaRect(0, row), Qt::AlignLeft | Qt::AlignVCenter, index.data(TextRole).toString());
        break;
    case SearchItemType::User:
        paintSearchUser(painter, option, index);
        break;
    case SearchItemType::Session:
        _paintSession(painter, option, index);
        break;
    case SearchItemType::SelectUser:
    case SearchItemType::SelectSession:
        _paintSelect(painter, option, index);
        break;
    case SearchItemType::EntApp:
        _paintEntApp(painter, option, index);
        break;
    case SearchItemType::MoreUser:
    case SearchItemType::MoreSession:
    case SearchItemType::MoreEntApp:
        _paintMore(painter, option, index);
        break;
    case SearchItemType::AdvancedSearch:
        _paintAdvanced(painter, option);
        break;
    }
    painter->restore();
}

void SearchListItemDelegate::paintSearchUser(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    const QRect& row = option.rect;
    DrawRoundIcon(painter, AreaRect(1, row), index.data(AvatarRole).toString());
    QTextDocument doc;
    PrepareDocument(doc, index.data(TextRole).toString());
    const QRect line = AreaRect(5, row);
    // The shift of 5 pixels takes back the document's inner margin of 4, so the name lines up with
    // the second line to within a pixel.
    DrawDocument(painter, doc, QPoint(line.x() - 5, row.top()), row);

    const QRect second = AreaRect(6, row);
    painter->setFont(PixelFont(12));
    painter->setPen(kGrey);
    const qint64 gid = index.data(GidRole).toLongLong();
    const QString detail = index.data(DetailRole).toString();
    // The badge takes the place of the detail text. The answer comes from the cache filled at
    // insertion, and a user missing there counts as still present.
    if (m_dimission.value(gid, false)) {
        painter->fillRect(QRect(second.topLeft(), QSize(43, 16)), QColor(237, 237, 237));
        painter->drawText(QRect(second.x() + 3, second.y() + 2, 43, 12), Qt::AlignLeft | Qt::AlignVCenter,
                          tr("Dimission"));
    } else {
        painter->drawText(second, Qt::AlignLeft | Qt::AlignBottom, detail);
    }

    if (option.state.testFlag(QStyle::State_MouseOver)) {
        painter->drawPixmap(QRect(row.width() - 40, row.y() + 8, 18, 14), QPixmap(QStringLiteral(":/searchwnd/17000_035.png")));
        // The tooltip is raised while painting a hovered row, for at most 5 seconds. It carries
        // the detail even when the badge has replaced it on the second line.
        if (option.widget && !detail.isEmpty()) {
            QPalette palette = QToolTip::palette();
            palette.setColor(QPalette::Base, Qt::white);
            QToolTip::setPalette(palette);
            const QPoint spot(row.width() - 40, row.y() + 28);
            QToolTip::showText(option.widget->mapToGlobal(spot), PlainToolTip(detail), const_cast<QWidget*>(option.widget),
                               QRect(spot, QSize(200, 20)), 5000);
        }
    }
}

void SearchListItemDelegate::_paintSession(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    const QRect& row = option.rect;
    DrawRoundIcon(painter, AreaRect(1, row), index.data(AvatarRole).toString());
    const QRect line = AreaRect(5, row);
    // A rich text document does not elide by itself, so the title is shortened first. The
    // measuring font must stay the one PrepareDocument sets, or the cut would not match the drawn
    // width.
    const QString title =
        SearchRowText::ElideMarked(index.data(TextRole).toString(), QFontMetrics(PixelFont(13)), line.width());
    QTextDocument doc;
    PrepareDocument(doc, title);
    DrawDocument(painter, doc, QPoint(line.x() - 5, row.top()), row);

    const int count = index.data(CountRole).toInt();
    // Without a positive count the second line stays blank. With 12 members and a match on Li the
    // untranslated text is Total12members(contain:Li).
    if (count > 0) {
        QString text = tr("Total") + QString::number(count) + tr("members");
        const QString contain = index.data(ContainTextRole).toString();
        if (!contain.isEmpty()) {
            text += QStringLiteral("(") + tr("contain:") + contain + QStringLiteral(")");
        }
        painter->setFont(PixelFont(12));
        painter->setPen(kGrey);
        painter->drawText(AreaRect(6, row), Qt::AlignLeft | Qt::AlignBottom, text);
    }
}

void SearchListItemDelegate::_paintSelect(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const QRect& row = option.rect;
    ClientUtils::DrawCheckBox(painter, option, index);
    // Everything to the right hangs on the check box: the icon starts at its right edge, and the
    // text follows the icon after 10 pixels for a user or 6 for a session.
    const QRect box = ClientUtils::GetCheckBoxRect(option).translated(8, 0);
    const QRect icon(box.right(), row.top() + 6, 18, 18);
    int textGap = 10;
    QString iconPath;
    if (TypeOf(index) == SearchItemType::SelectUser) {
        iconPath = ClientUtils::GetStateIconPath(true, static_cast<int>(index.data(StateRole).toLongLong()));
    } else {
        iconPath = index.data(IsGroupRole).toBool() ? QStringLiteral(":/common_res/22000_042.png")
                                                    : QStringLiteral(":/common_res/22000_043.png");
        textGap = 6;
    }
    const QPixmap picture(iconPath);
    if (!picture.isNull()) {
        // The source rectangle takes only the upper left 18 by 18 pixels of the picture, so a
        // larger picture is cropped, not scaled.
        painter->drawPixmap(icon, picture, QRect(0, 0, 18, 18));
    }
    const QRect text(icon.right() + textGap, row.top(), 200, 30);
    QTextDocument doc;
    doc.setDefaultFont(PixelFont(13));
    doc.setDocumentMargin(4);
    doc.setHtml(PickerHtml(index.data(TextRole).toString()));
    DrawDocument(painter, doc, QPoint(text.x() - 5, row.top() + 4), row);
}

void SearchListItemDelegate::_paintEntApp(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const QRect& row = option.rect;
    DrawRoundIcon(painter, AreaRect(1, row), index.data(AvatarRole).toString());
    QTextDocument doc;
    PrepareDocument(doc, index.data(TextRole).toString());
    const QRect line = AreaRect(5, row);
    // There is no second line here, so the name is centred by its document height: in a 48 pixel
    // row a document 26 high starts 24 - 13 = 11 pixels below the top.
    const int top = row.top() + row.height() / 2 - static_cast<int>(doc.size().height()) / 2;
    DrawDocument(painter, doc, QPoint(line.x() - 5, top), row);
}

void SearchListItemDelegate::_paintMore(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const QRect& row = option.rect;
    const QPixmap sprite(index.data(MoreIconRole).toString());
    // A row whose icon cannot be loaded shows neither arrow nor label.
    if (sprite.isNull()) {
        return;
    }
    const bool collapsed = index.data(CollapsedRole).toBool();
    // The picture holds two 14 by 12 states one above the other: the upper for a collapsed group,
    // the lower for an open one.
    painter->drawPixmap(AreaRect(3, row), sprite, QRect(0, collapsed ? 0 : 12, 14, 12));
    const QFont font = PixelFont(12);
    painter->setFont(font);
    painter->setPen(kBlue);
    QRect textRect = AreaRect(4, row);
    const QString text = index.data(TextRole).toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    if (collapsed) {
        // The count follows directly after the label and shows only while collapsed. With a label
        // 66 pixels wide in a row at x 0, it starts at 31 + 66 = 97. The width must be measured
        // with the font being drawn.
        textRect.setLeft(textRect.left() + QFontMetrics(font).horizontalAdvance(text));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("(%1)").arg(index.data(CountRole).toInt()));
    }
}

// Both lines are fixed texts, so nothing is read from the model and the row's own text and avatar
// are ignored.
void SearchListItemDelegate::_paintAdvanced(QPainter* painter, const QStyleOptionViewItem& option) const
{
    const QRect& row = option.rect;
    DrawRoundIcon(painter, AreaRect(1, row), QStringLiteral(":/im_wnd/20000_034.png"));
    QTextDocument doc;
    PrepareDocument(doc, tr("Go to Advanced Search").toHtmlEscaped());
    DrawDocument(painter, doc, QPoint(AreaRect(5, row).x() - 5, row.top()), row);
    painter->setFont(PixelFont(12));
    painter->setPen(kGrey);
    painter->drawText(AreaRect(6, row), Qt::AlignLeft | Qt::AlignBottom, tr("Find the chat log,file"));
}

// Rows react to the press, not the release. On a user row a press in the info spot asks for the
// card and returns at once, so itemClicked is not sent for it as well.
bool SearchListItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    if (index.isValid() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (TypeOf(index) == SearchItemType::User && InfoSpotRect(option.rect).contains(mouse->pos())) {
                emit onShowUserInfoCard(index.data(GidRole).toLongLong(), QCursor::pos());
                return true;
            }
            emit itemClicked(index);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- view

CMainSearchListView::CMainSearchListView(QWidget* parent) : QListView(parent)
{
    m_delegate = new SearchListItemDelegate(this);
    m_model = new SearchListModel(this);
    setModel(m_model);
    setMouseTracking(true);
    setItemDelegate(m_delegate);
    setAutoScroll(true);
    // Only itemClicked is passed on. A caller that wants onShowUserInfoCard has to connect to the
    // delegate from GetDelegate.
    connect(m_delegate, &SearchListItemDelegate::itemClicked, this, &CMainSearchListView::_onItemClicked);
    verticalScrollBar()->setStyleSheet(QString());
}

CMainSearchListView::~CMainSearchListView() = default;

void CMainSearchListView::_cacheDimission(const SearchListItemInfo& item)
{
    // Each user is looked up once, so that painting never has to ask. Other row types show no
    // badge and are skipped. Without a lookup nothing is stored, so it must be set before the rows
    // are inserted.
    if (static_cast<SearchItemType>(item.type) != SearchItemType::User || !m_lookup ||
        m_delegate->HasDimission(item.gid)) {
        return;
    }
    bool dimission = false;
    if (!m_lookup(item.gid, dimission)) {
        ZLOG_ERROR << "get user info failed, gid:" << item.gid;
        // A failed lookup is stored as not having left, and so is not tried again until ClearItems
        // empties the cache.
        dimission = false;
    }
    m_delegate->SetDimission(item.gid, dimission);
}

void CMainSearchListView::AddItem(const SearchListItemInfo& item)
{
    _cacheDimission(item);
    m_model->Reset([&item](QVector<SearchListItemInfo>& rows) { rows.append(item); });
}

void CMainSearchListView::InsertItem(const SearchListItemInfo& item, int row)
{
    if (row < 0) {
        return;
    }
    _cacheDimission(item);
    // A position past the end appends: row 10 in a list of 3 becomes row 3. A negative one was
    // ignored above, before anything was cached.
    m_model->Reset([&item, row](QVector<SearchListItemInfo>& rows) { rows.insert(qMin(row, rows.size()), item); });
}

void CMainSearchListView::ClearItems()
{
    // Dropping the cache with the rows makes the next fill read each user afresh. RemoveItem
    // leaves the entry, because another row may show the same user.
    m_delegate->ClearDimission();
    m_model->Reset([](QVector<SearchListItemInfo>& rows) { rows.clear(); });
}

int CMainSearchListView::GetItemCount() const
{
    return m_model->rowCount();
}

void CMainSearchListView::RemoveItem(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    m_model->Reset([row](QVector<SearchListItemInfo>& rows) { rows.remove(row); });
}

void CMainSearchListView::SetCurrentRow(int row)
{
    // A row out of range gives an invalid index, which leaves the list without a current row.
    setCurrentIndex(m_model->index(row));
}

void CMainSearchListView::SetItemData(int row, bool value, int role)
{
    m_model->setData(m_model->index(row), value, role);
}

void CMainSearchListView::SetItemChecked(const SearchListItemInfo& item, bool checked)
{
    const QVector<SearchListItemInfo>& rows = m_model->Rows();
    for (int i = 0; i < rows.size(); ++i) {
        // The item id decides when the caller gives one, otherwise the gid. Only the first
        // matching row is changed.
        const bool match = item.itemId.isEmpty() ? rows.at(i).gid == item.gid : rows.at(i).itemId == item.itemId;
        if (match) {
            m_model->setData(m_model->index(i), checked, CheckedRole);
            return;
        }
    }
}

void CMainSearchListView::SetUserState(qint64 gid, int32_t state)
{
    const QVector<SearchListItemInfo>& rows = m_model->Rows();
    for (int i = 0; i < rows.size(); ++i) {
        const auto type = static_cast<SearchItemType>(rows.at(i).type);
        // One colleague can have several rows, so the search goes on after a match. The type is
        // tested because rows of other kinds carry a gid too, and an equal state is skipped to
        // spare a repaint.
        if ((type == SearchItemType::User || type == SearchItemType::SelectUser) && rows.at(i).gid == gid &&
            rows.at(i).state != state) {
            m_model->setData(m_model->index(i), state, StateRole);
        }
    }
}

// Rows out of range count as no title, so DoKeyPress can ask about -1 or the end without a check
// of its own.
bool CMainSearchListView::_isTitle(int row) const
{
    return row >= 0 && row < m_model->rowCount() &&
           static_cast<SearchItemType>(m_model->Rows().at(row).type) == SearchItemType::Title;
}

// Steps over titles, assuming that two never stand together. With titles at 0 and 3 and results at
// 1, 2 and 4, Up from 4 goes to 2, Up from 1 stays at 1, and Down from 2 goes to 4. With no
// current row, Down counts from -1, finds the title at 0 and lands on 1.
void CMainSearchListView::DoKeyPress(int type)
{
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    if (type == 0) {
        const int previous = current - 1;
        if (_isTitle(previous) && previous == 0) {
            SetCurrentRow(1);
        } else if (_isTitle(previous)) {
            SetCurrentRow(current - 2);
        } else {
            SetCurrentRow(current - 1);
        }
    } else if (type == 1) {
        const int next = current + 1;
        if (next >= m_model->rowCount()) {
            // Down on the last row wraps to row 1, row 0 being taken for a title. Scrolling to 0
            // first brings that title into sight, which selecting row 1 alone might not do.
            scrollTo(m_model->index(0), QAbstractItemView::PositionAtTop);
            SetCurrentRow(1);
        } else if (_isTitle(next)) {
            SetCurrentRow(current + 2);
        } else {
            SetCurrentRow(next);
        }
    } else if (type == 2) {
        // Without a current row the index sent is invalid, so receivers must test it.
        emit itemClicked(currentIndex());
    }
}

void CMainSearchListView::_onItemClicked(const QModelIndex& index)
{
    if (index.isValid()) {
        emit itemClicked(index);
    }
}

void CMainSearchListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    // The index is looked up after the base class has handled the event, so it fits the rows as
    // they are then. Titles, expanders, check rows and the advanced entry send no double click.
    const QModelIndex index = indexAt(event->pos());
    const SearchItemType type = TypeOf(index);
    if (index.isValid() &&
        (type == SearchItemType::User || type == SearchItemType::Session || type == SearchItemType::EntApp)) {
        emit itemDbClicked(index);
    }
}

void CMainSearchListView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
}

void CMainSearchListView::keyPressEvent(QKeyEvent* event)
{
    // These keys are kept from QListView, whose own stepping would stop on titles. The codes are
    // those of the search box's onLineEditKeyPress, so its signal can drive DoKeyPress directly.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        DoKeyPress(2);
        break;
    case Qt::Key_Up:
        DoKeyPress(0);
        break;
    case Qt::Key_Down:
        DoKeyPress(1);
        break;
    default:
        QListView::keyPressEvent(event);
        break;
    }
}

void CMainSearchListView::leaveEvent(QEvent* event)
{
    // Repaints the whole list so that no row keeps its hover look once the mouse is gone.
    viewport()->update();
    QListView::leaveEvent(event);
}

void CMainSearchListView::showEvent(QShowEvent* event)
{
    // Size hints use the width stored here, which is 0 until the first show unless a caller sets
    // it; a later resize does not update it from this class.
    m_model->SetWidth(width());
    QListView::showEvent(event);
}
