/*
 * Lays out and paints organisation-style rows from the records on their items, and keeps user
 * presence in those records current. The row kind drives everything: the model derives height and
 * expandability from it, the delegate picks its drawing, the view picks a menu signal. Presence
 * runs as a loop: a push only sets m_dirty, the next tick sends the collected m_queryGids to the
 * StateSource, and the answer is written back into the records, which repaints the rows. Ticks do
 * nothing until the view has both a state source and a started timer.
 */
#include "org_tree_view.h"

#include "ui/shared/avatar_loader.h"
#include "ui/shared/scroll_bars.h"
#include "client_utils/gui/image_helpers.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "ui/shared/list_row_paint.h"

#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <map>

using namespace OrgItemRole;
using ListRowPaint::PixelFont;

void RegisterOrgItemMetaTypes()
{
    static const int orgId = qRegisterMetaType<COrgItemData>("COrgItemData");
    static const int sessId = qRegisterMetaType<CSessItemData>("CSessItemData");
    static const int int32Id = qRegisterMetaType<int32_t>("int32_t");
    (void)orgId;
    (void)sessId;
    (void)int32Id;
}

namespace {

// A row without a record yields a default one, whose type 0 equals EntHeader.
COrgItemData OrgData(const QModelIndex& index)
{
    return index.data(OrgDataRole).value<COrgItemData>();
}

// The row kind without copying the record: layout asks it of every row.
int32_t KindOf(const QVariant& value)
{
    // constData() is cast without any check, so the stored type has to be compared first. Anything
    // else counts as kind 0.
    if (value.userType() != qMetaTypeId<COrgItemData>()) {
        return 0;
    }
    return static_cast<const COrgItemData*>(value.constData())->type;
}

CSessItemData SessData(const QModelIndex& index)
{
    return index.data(SessDataRole).value<CSessItemData>();
}

// Draws the picture scaled into target from its own top-left corner of the target's size.
void DrawIcon(QPainter* painter, const QRect& target, const QPixmap& picture)
{
    // Source and target have the same size, so a picture larger than the target shows just its
    // top-left part: an 18 x 18 target takes the first 18 x 18 pixels.
    if (!picture.isNull()) {
        painter->drawPixmap(target, picture, QRect(QPoint(0, 0), target.size()));
    }
}

// A path that fails to load gives a null pixmap, and nothing is drawn.
void DrawIcon(QPainter* painter, const QRect& target, const QString& path)
{
    DrawIcon(painter, target, QPixmap(path));
}

QString ArrowPath(bool expanded)
{
    return expanded ? QStringLiteral(":/main_wnd/90.png") : QStringLiteral(":/main_wnd/0.png");
}

// Centres vertically only. Callers pass a rect 30 high, so in a department row of 35 the text sits
// slightly above the middle. The font stays set on the painter afterwards.
void DrawCentred(QPainter* painter, const QRect& rect, int pixelSize, const QString& text)
{
    painter->setFont(PixelFont(pixelSize));
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace

namespace OrgTreeText {

// The presence part of a row's text is a whole "·"-separated segment; a display name's first
// segment is the name itself and is never touched, so a colleague named "Online Li" keeps it.
QString ReplacePresenceSegment(const QString& text, const QString& oldState, const QString& newState,
                               bool keepFirst)
{
    // An empty old state would match empty segments, so "A··B" would gain a state text in its
    // middle.
    if (oldState.isEmpty() || text.isEmpty()) {
        return text;
    }
    const QChar separator(0x00B7);
    QStringList segments = text.split(separator);
    // Segments must match exactly, blanks included. Replacing "Online" by "Busy" in
    // "Online·Online·Sales" gives "Online·Busy·Sales" with keepFirst and "Busy·Busy·Sales"
    // without.
    for (int i = keepFirst ? 1 : 0; i < segments.size(); ++i) {
        if (segments.at(i) == oldState) {
            segments[i] = newState;
        }
    }
    return segments.join(separator);
}

} // namespace OrgTreeText

// ---- model

int COrgItemModel::RowHeight(int32_t kind)
{
    switch (kind) {
    case OrgItemKind::Dept:
        return 35;
    case OrgItemKind::User:
        return 45;
    default:
        return 30;
    }
}

bool COrgItemModel::hasChildren(const QModelIndex& parent) const
{
    // An invalid parent is the root, which carries no record, so the real row count answers.
    if (!parent.isValid()) {
        return QStandardItemModel::hasChildren(parent);
    }
    // People and favourites are leaves; departments and headers fill their rows when opened.
    const int32_t kind = KindOf(QStandardItemModel::data(parent, OrgDataRole));
    // The other kinds answer true without looking at their rows; otherwise a department not filled
    // yet could not be opened by the user.
    return kind != OrgItemKind::User && kind != OrgItemKind::FavSess && kind != OrgItemKind::FavUser &&
           kind != OrgItemKind::FreqDeptUser;
}

QVariant COrgItemModel::data(const QModelIndex& index, int role) const
{
    // The size is computed on each request, so a hint stored on an item is ignored. The width is 0
    // until SetRowWidth is called, which the view does when shown.
    if (role == Qt::SizeHintRole) {
        if (!index.isValid()) {
            return QVariant();
        }
        return QSize(m_rowWidth, RowHeight(KindOf(QStandardItemModel::data(index, OrgDataRole))));
    }
    return QStandardItemModel::data(index, role);
}

// ---- delegate

QRect COrgItemDelegate::CheckBoxRect(const QStyleOptionViewItem& option)
{
    return ClientUtils::GetCheckBoxRect(option).translated(8, 0);
}

QRect COrgItemDelegate::CheckBoxCell(int state, bool enabled)
{
    // An unchecked box uses the top cell whether enabled or not; a checked one uses the cell at y
    // 48, or 64 when disabled. Other values, such as 1, give a null rect, and paint then draws no
    // box.
    if (state == 0) {
        return QRect(0, 0, 16, 16);
    }
    if (state == 2) {
        return QRect(0, enabled ? 48 : 64, 16, 16);
    }
    return QRect();
}

QRect COrgItemDelegate::UserAvatarRect(const QRect& row)
{
    // In a 45 high row the offset is 13 / 2 = 6, leaving 6 pixels above the avatar and 7 below.
    return QRect(row.left(), row.top() + (row.height() - 32) / 2, 32, 32);
}

void COrgItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) {
        return;
    }
    // Each case has to leave the switch by break so that restore() runs; a return would leak this
    // row's font and pen into the next one.
    painter->save();
    painter->setFont(PixelFont(10));
    painter->setPen(Qt::black);
    const COrgItemData data = OrgData(index);

    QStyleOptionViewItem base(option);
    // Only the copy handed to the base class loses the focus flag, so no focus frame is drawn. The
    // base class paints the background first and the row's content goes over it.
    base.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, base, index);

    const QRect& row = option.rect;
    const int left = row.left();
    const int top = row.top();
    // If the widget is not a tree view, the row is drawn as collapsed.
    const auto* tree = qobject_cast<const QTreeView*>(option.widget);
    const bool expanded = tree && tree->isExpanded(index);

    switch (data.type) {
    case OrgItemKind::EntHeader: {
        // Hover is tested first, so a selected header under the mouse shows the hover colour.
        if (option.state.testFlag(QStyle::State_MouseOver)) {
            painter->fillRect(row, QColor(QStringLiteral("#D9DADB")));
        } else if (option.state.testFlag(QStyle::State_Selected)) {
            painter->fillRect(row, QColor(QStringLiteral("#CFD0D1")));
        }
        int textLeft = left + 12;
        // QRect::right() is left + width - 1, so with the logo the name starts at left + 25 + 7 =
        // 32 instead of 12.
        if (data.isRca) {
            const QRect logo(left + 12, top + 8, 14, 14);
            DrawIcon(painter, logo, QStringLiteral(":/main_wnd/20000b_059.png"));
            textLeft = logo.right() + 7;
        }
        QFont font = PixelFont(14);
        font.setWeight(75);
        painter->setFont(font);
        painter->drawText(QRect(textLeft, top, row.right() - textLeft, row.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, data.name);
        break;
    }
    case OrgItemKind::Dept: {
        const QRect arrow(left, top + 7, 14, 14);
        DrawIcon(painter, arrow, ArrowPath(expanded));
        const QRect folder(arrow.right() + 5, top + 8, 16, 16);
        DrawIcon(painter, folder, QStringLiteral(":/main_wnd/10000_004.png"));
        DrawCentred(painter, QRect(folder.right() + 10, top, 200, 30), 13, data.name);
        break;
    }
    case OrgItemKind::User: {
        const QRect avatarRect = UserAvatarRect(row);
        const QPixmap avatar = AvatarLoader::GetRoundPixmap(data.avatarPath, 32);
        if (!avatar.isNull()) {
            // Only state 0 darkens the avatar; the unknown state -1 keeps its colours.
            painter->drawPixmap(avatarRect, data.state == 0 ? ListRowPaint::DarkCopy(avatar) : avatar);
        }
        const QString badge = ListRowPaint::StateBadgePath(data.state);
        if (!badge.isEmpty()) {
            // The badge starts 10 pixels inside the avatar's right and bottom edges and is 15
            // wide, so it sticks out by 4 pixels, still clear of the text at left + 45.
            DrawIcon(painter, QRect(avatarRect.right() - 10, avatarRect.bottom() - 10, 15, 15), badge);
        }
        painter->setFont(PixelFont(13));
        painter->drawText(QRect(left + 45, avatarRect.top(), 200, 20), Qt::AlignLeft, data.displayName);
        painter->setFont(PixelFont(12));
        painter->setPen(Qt::gray);
        painter->drawText(QRect(left + 45, avatarRect.top() + 20, 200, 18), Qt::AlignLeft, data.subText);
        painter->setPen(Qt::black);
        break;
    }
    case OrgItemKind::GroupHeader: {
        // Each level indents by 20: level 0 puts the arrow at left + 15, level 2 at left + 55.
        const QRect arrow(left + data.level * 20 + 15, top + 8, 14, 14);
        DrawIcon(painter, arrow, ArrowPath(expanded));
        DrawCentred(painter, QRect(arrow.right() + 10, top, 200, 30), 13, data.name);
        break;
    }
    case OrgItemKind::FavSess: {
        const CSessItemData sess = SessData(index);
        const QRect icon(left + 32, top + 6, 18, 18);
        DrawIcon(painter, icon,
                 sess.iconFlag ? QStringLiteral(":/common_res/22000_042.png") : QStringLiteral(":/common_res/22000_043.png"));
        DrawCentred(painter, QRect(icon.right() + 6, top, 200, 30), 13, sess.title);
        break;
    }
    case OrgItemKind::FavUser: {
        const CSessItemData sess = SessData(index);
        const QRect icon(left + 32, top + 6, 18, 18);
        DrawIcon(painter, icon, ClientUtils::GetStateIconPath(sess.gender != 0, sess.state));
        DrawCentred(painter, QRect(icon.right() + 6, top, 200, 30), 13, sess.title);
        break;
    }
    case OrgItemKind::FreqDeptUser: {
        const QRect icon(left + data.level * 20, top + 6, 18, 18);
        DrawIcon(painter, icon, ClientUtils::GetStateIconPath(data.gender != 0, data.state));
        DrawCentred(painter, QRect(icon.right() + 6, top, 200, 30), 13, data.displayName);
        break;
    }
    case OrgItemKind::CheckSess:
    case OrgItemKind::CheckPerson: {
        const QRect box = CheckBoxRect(option);
        // A row lacking these roles reads as 0 and false, which selects the unchecked cell.
        const QRect cell = CheckBoxCell(index.data(CheckStateRole).toInt(), index.data(CheckEnabledRole).toBool());
        if (!cell.isNull()) {
            QPixmap strip;
            if (strip.load(QStringLiteral(":/orgselectwnd/20000_016.png"))) {
                painter->drawPixmap(box, strip, cell);
            }
        }
        const CSessItemData sess = SessData(index);
        const QRect icon(box.right() + 8, top + 6, 18, 18);
        // The first match wins: a person's state icon, then the group icon, then the file
        // assistant recognised by its session id, then the plain session icon.
        if (data.type == OrgItemKind::CheckPerson) {
            DrawIcon(painter, icon, ClientUtils::GetStateIconPath(sess.gender != 0, sess.state));
        } else if (sess.iconFlag) {
            DrawIcon(painter, icon, QStringLiteral(":/common_res/22000_042.png"));
        } else if (ClientUtils::IsFileAssistantSessId(sess.sessId)) {
            DrawIcon(painter, icon, AvatarLoader::GetRoundPixmap(QStringLiteral(":/common_res/10000_038.png"), 18));
        } else {
            DrawIcon(painter, icon, QStringLiteral(":/common_res/22000_043.png"));
        }
        const QFont font = PixelFont(13);
        // Measured in the same 13 pixel font and 200 pixel width that the drawing below uses;
        // change them together or titles get cut without an ellipsis.
        const QString title = QFontMetrics(font).elidedText(sess.title, Qt::ElideRight, 200);
        DrawCentred(painter, QRect(icon.right() + 6, top, 200, 30), 13, title);
        break;
    }
    default:
        break;
    }
    painter->restore();
}

// ---- view

COrgTreeView::COrgTreeView(QWidget* parent) : QTreeView(parent)
{
    RegisterOrgItemMetaTypes();
    setRootIsDecorated(false);
    verticalScrollBar()->setStyleSheet(ThinScrollBarStyle(6, QStringLiteral("#f1f4f7")));
    horizontalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:horizontal {  background: #f1f4f7;  width: 6px;}"));
    // Without this policy Qt does not emit customContextMenuRequested, and no menu signal would
    // follow.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &COrgTreeView::_onShowContextMenu);
    // setModel and setItemDelegate take no ownership, so the tree is made the parent and deletes
    // both.
    m_model = new COrgItemModel(this);
    m_delegate = new COrgItemDelegate(this);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setModel(m_model);
    setHeaderHidden(true);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setItemDelegate(m_delegate);
    setIndentation(20);
    connect(this, &QTreeView::expanded, this, &COrgTreeView::_onOrgDepExpanded);
}

void COrgTreeView::StartStateRefresh()
{
    // A second call keeps the existing timer, so ticks are not doubled.
    if (m_timer) {
        return;
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &COrgTreeView::_onTimer);
    // A tree out of sight asks nothing: the cycle runs while it is shown (showEvent).
    if (isVisible()) {
        m_timer->start();
    }
}

int32_t COrgTreeView::GetCachedState(qint64 gid) const
{
    const auto found = m_stateCache.find(gid);
    // A user never answered for reads as 0, which callers cannot tell from a real state 0; records
    // use -1 for unknown.
    return found == m_stateCache.end() ? 0 : found->second;
}

void COrgTreeView::AddQueryGid(qint64 gid)
{
    m_queryGids.insert(gid);
}

// Takes users directly under the first top-level row and under the current row, not deeper ones.
// FavUser rows are not collected; their gids get in through AddQueryGid. Gids are added and never
// removed, so each request covers all those gathered so far.
void COrgTreeView::_collectQueryGids()
{
    const auto collect = [this](const QModelIndex& parent) {
        const int rows = m_model->rowCount(parent);
        for (int i = 0; i < rows; ++i) {
            const COrgItemData child = OrgData(m_model->index(i, 0, parent));
            if (child.type == OrgItemKind::User || child.type == OrgItemKind::FreqDeptUser) {
                m_queryGids.insert(child.gid);
            }
        }
    };
    const QModelIndex first = m_model->index(0, 0);
    // An invalid index means the root, so without this check collect would walk the top-level rows
    // instead.
    if (first.isValid()) {
        collect(first);
    }
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        // Child rows hang under column 0, whichever column is current.
        collect(current.sibling(current.row(), 0));
    }
}

void COrgTreeView::_queryStates()
{
    if (!m_source.queryStates) {
        return;
    }
    // The answer may arrive after the tree is gone, so the callback holds a QPointer instead of a
    // bare this.
    QPointer<COrgTreeView> self(this);
    m_source.queryStates(m_queryGids, [self](std::vector<zr_gen::UserState> states) {
        if (self) {
            self->_applyUserStates(states);
        }
    });
}

void COrgTreeView::RefreshVisibleStates()
{
    _collectQueryGids();
    _queryStates();
}

void COrgTreeView::_onOrgDepExpanded(const QModelIndex& /*index*/)
{
    // Deeper rows may need a wider column. The states are then asked for directly, without the
    // tick's sign-in and dirty checks.
    resizeColumnToContents(0);
    RefreshVisibleStates();
}

void COrgTreeView::_onUserStateChanged(std::set<qint64> gidList)
{
    // Collected anew because rows may have been added since the last request. One match is enough,
    // and several pushes between two ticks end in a single request.
    _collectQueryGids();
    for (const qint64 gid : gidList) {
        if (m_queryGids.count(gid) != 0) {
            m_dirty = true;
            return;
        }
    }
}

void COrgTreeView::_onTimer()
{
    // Returning here leaves m_dirty set, so a push received before sign-in is handled by a later
    // tick.
    if (!m_source.isLoggedIn || !m_source.isLoggedIn() || !m_source.sortRule) {
        return;
    }
    QPointer<COrgTreeView> self(this);
    // The presence query runs inside this answer, so a source that never reports a rule also stops
    // the tick from refreshing presence.
    m_source.sortRule([self](int rule) {
        if (!self) {
            return;
        }
        // m_lastSortRule starts at 0: a first rule of 2 emits the signal, the next 2 does not, and
        // a first rule of 0 emits nothing.
        if (rule != self->m_lastSortRule) {
            emit self->onUiShowUpdateSortExpanded();
        }
        if (self->m_dirty) {
            self->_collectQueryGids();
            self->_queryStates();
            self->m_dirty = false;
        }
        self->m_lastSortRule = rule;
    });
}

void COrgTreeView::_applyUserStates(const std::vector<zr_gen::UserState>& states)
{
    // If a gid is answered twice the last state wins. The cache keeps users that have no row here
    // too.
    std::map<qint64, int32_t> received;
    for (const zr_gen::UserState& state : states) {
        received[state.gid] = state.state;
        m_stateCache[state.gid] = state.state;
    }
    std::vector<QModelIndex> parents;
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        parents.push_back(current.sibling(current.row(), 0));
    }
    const QModelIndex first = m_model->index(0, 0);
    if (first.isValid()) {
        parents.push_back(first);
    }
    if (current.isValid()) {
        const int32_t kind = OrgData(current).type;
        // With a department current, its users are its children; with a user current, the users to
        // update are its siblings, under the parent. A parent listed twice is walked twice, and
        // the second pass finds the states already equal.
        if (kind == OrgItemKind::User || kind == OrgItemKind::FavUser) {
            parents.push_back(current.parent());
        }
    }
    for (const QModelIndex& parent : parents) {
        const int rows = m_model->rowCount(parent);
        for (int i = 0; i < rows; ++i) {
            const QModelIndex child = m_model->index(i, 0, parent);
            COrgItemData data = OrgData(child);
            if (data.type != OrgItemKind::User && data.type != OrgItemKind::FavUser &&
                data.type != OrgItemKind::FreqDeptUser) {
                continue;
            }
            const auto found = received.find(data.gid);
            if (found == received.end()) {
                continue;
            }
            // The old state is kept because its text is what has to be found in the strings.
            // "Li·Online" becomes "Li·Busy"; if the old state has no text, only the state number
            // changes.
            const int32_t oldState = data.state;
            data.state = found->second;
            if (oldState != data.state) {
                const QString oldText = ClientUtils::GetStateText(oldState);
                if (!oldText.isEmpty()) {
                    const QString newText = ClientUtils::GetStateText(data.state);
                    data.displayName = OrgTreeText::ReplacePresenceSegment(data.displayName, oldText, newText, true);
                    data.subText = OrgTreeText::ReplacePresenceSegment(data.subText, oldText, newText, false);
                }
            }
            // data is a copy, so the row changes only once it is written back; setData then
            // notifies the view.
            m_model->setData(child, QVariant::fromValue(data), OrgDataRole);
        }
    }
}

void COrgTreeView::_onShowContextMenu(const QPoint& pos)
{
    // pos is in viewport coordinates, which both indexAt and the mapping to the screen expect.
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        return;
    }
    const COrgItemData data = OrgData(index);
    const QPoint global = viewport()->mapToGlobal(pos);
    switch (data.type) {
    case OrgItemKind::Dept:
        emit onUiShowDeptMenu(data.deptId, data.isRca, global);
        break;
    case OrgItemKind::User:
    case OrgItemKind::FreqDeptUser:
        emit onUiShowUserMenu(data.gid, global);
        break;
    case OrgItemKind::FavSess:
        // Favourite rows take their id from the session record, not from COrgItemData.
        emit onUiShowFavSessMenu(SessData(index).sessId, global);
        break;
    case OrgItemKind::FavUser:
        emit onUiShowFavUserMenu(SessData(index).gid, global);
        break;
    default:
        break;
    }
}

void COrgTreeView::showEvent(QShowEvent* event)
{
    // Set before the base class handles the event, so that layout done there already reads the new
    // width from the size hints.
    m_model->SetRowWidth(width());
    QTreeView::showEvent(event);
    if (m_timer && !m_timer->isActive()) {
        // What changed while it was hidden shows at once.
        _onTimer();
        m_timer->start();
    }
}

void COrgTreeView::hideEvent(QHideEvent* event)
{
    // Pushes still set m_dirty while the tree is hidden, so the tick made on the next show picks
    // them up.
    if (m_timer) {
        m_timer->stop();
    }
    QTreeView::hideEvent(event);
}

// Adds nothing to Qt's branches; the arrows of departments and group headers come from the
// delegate.
void COrgTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    QTreeView::drawBranches(painter, rect, index);
}
