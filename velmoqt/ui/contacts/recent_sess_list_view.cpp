#include "recent_sess_list_view.h"

#include "client_utils/user_lookup.h"
#include "data/net/session_service_records.h"
#include "data/revoke_msg_show_info.h"
#include "data/session_info.h"
#include "recent_sess_item_delegate.h"
#include "ui/shared/scroll_bars.h"
#include "ui/shared/small_widgets.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSet>
#include <QWheelEvent>

using namespace RecentSessRole;

namespace {

constexpr int kEventRecall = 11;
constexpr int kLoadingTipSide = 50;

} // namespace

CRecentSessListView::CRecentSessListView(QWidget* parent) : QListView(parent)
{
    m_delegate = new CRecentSessItemDelegate(this);
    // The view owns the model; a parent keeps it from outliving the view.
    m_model = new CRecentSessItemModel(this);
    setItemDelegate(m_delegate);
    setViewMode(QListView::ListMode);
    setModel(m_model);
    m_model->SetRowWidth(width());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSpacing(0);
    // Every row is 64 high: the layout need not ask each of a thousand rows.
    setUniformItemSizes(true);

    m_scrollBar = new SmoothScrollBar(this);
    setVerticalScrollBar(m_scrollBar);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_overlayBar = new CScrollbar(Qt::Vertical, this);
    m_overlayBar->setContextMenuPolicy(Qt::NoContextMenu);
    m_overlayBar->setStyleSheet(ThinScrollBarStyle(6));
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, m_overlayBar, &CScrollbar::_onValueChanged);
    connect(m_overlayBar, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    connect(bar, &QScrollBar::rangeChanged, m_overlayBar, &CScrollbar::_onRangeChanged);
    if (bar->maximum() < 1) {
        m_overlayBar->hide();
    }

    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    bar->setSingleStep(10);
    bar->setPageStep(60);
}

void CRecentSessListView::SetRecentSessList(const RecentSessShowInfoList& infos,
                                            const std::vector<CSessionInfo>& removed,
                                            const QMap<QString, int>& presence)
{
    if (infos.isEmpty()) {
        return;
    }
    m_model->Clear();
    m_itemMap.clear();
    m_itemMapPending = false;
    QSet<QString> removedIds;
    for (const CSessionInfo& session : removed) {
        removedIds.insert(session.sessionId);
    }
    QVector<SessionItemInfo> rows;
    rows.reserve(infos.size());
    const ClientUtils::RecentSessTimeFormat timeFormat(QDateTime::currentMSecsSinceEpoch());
    for (const RecentSessShowInfo& info : infos) {
        if (info.sessType == 5 || removedIds.contains(info.sessionId)) {
            continue;
        }
        SessionItemInfo item = MakeUntimedSessionItemInfo(info, m_recallMap);
        if (item.sessType == 0 || item.sessType == 10) {
            const auto state = presence.constFind(item.sessionId);
            if (state != presence.constEnd()) {
                item.userState = *state;
            }
        }
        rows.append(std::move(item));
    }
    // The copy by session id is made from the rows when first asked for, after the first paint,
    // unless the model refused some: then it keeps the last of each id, as the load gave them.
    const QVector<SessionItemInfo> loaded = rows;
    if (m_model->AppendItems(std::move(rows), timeFormat) == 0) {
        m_itemMapPending = true;
        return;
    }
    m_itemMap.reserve(loaded.size());
    for (const SessionItemInfo& item : loaded) {
        m_itemMap.insert(item.sessionId, item);
    }
}

QHash<QString, SessionItemInfo>& CRecentSessListView::_itemMap() const
{
    if (m_itemMapPending) {
        m_itemMapPending = false;
        const QVector<SessionItemInfo>& rows = m_model->Items();
        m_itemMap.reserve(rows.size());
        for (const SessionItemInfo& item : rows) {
            m_itemMap.insert(item.sessionId, item);
        }
    }
    return m_itemMap;
}

SessionItemInfo CRecentSessListView::ConvertToItem(const RecentSessShowInfo& info) const
{
    return MakeSessionItemInfo(info, m_recallMap);
}

SessionItemInfo CRecentSessListView::GetItem(const QString& sessId) const
{
    return _itemMap().value(sessId);
}

void CRecentSessListView::InsertItem(const SessionItemInfo& item, int row)
{
    _itemMap().insert(item.sessionId, item);
    m_model->InsertItem(row, item);
}

void CRecentSessListView::RemoveItem(const SessionItemInfo& item)
{
    _itemMap().remove(item.sessionId);
    m_model->RemoveItem(item);
}

void CRecentSessListView::UpdateItemByTime(const SessionItemInfo& item)
{
    _itemMap().insert(item.sessionId, item);
    m_model->UpdateItem(item);
}

void CRecentSessListView::UpdateItemKeepDraft(SessionItemInfo item)
{
    const auto kept = _itemMap().constFind(item.sessionId);
    if (kept != _itemMap().constEnd() && kept->hasDraft) {
        item.hasDraft = true;
        item.lastMsgText = kept->lastMsgText;
    }
    _itemMap().insert(item.sessionId, item);
    m_model->RelocateItem(item);
}

void CRecentSessListView::StickItem(const SessionItemInfo& item)
{
    _itemMap().insert(item.sessionId, item);
    m_model->StickItem(item);
}

void CRecentSessListView::RevokeItem(const EventInfo& event, const RevokeMsgShowInfo& recall, bool wasUnread)
{
    const auto kept = _itemMap().constFind(event.sessionId);
    if (kept == _itemMap().constEnd()) {
        return;
    }
    SessionItemInfo item = *kept;
    if (event.eventType == kEventRecall) {
        if (wasUnread) {
            --item.unreadCount;
        }
        item.lastMsgText = ClientUtils::GetRecallTipText(recall);
    }
    m_model->RelocateItem(item);
}

void CRecentSessListView::_setRole(const SessionItemInfo& item, const QVariant& value, int role)
{
    _itemMap(); // copied before the model changes, as it was loaded
    const int row = m_model->IndexOfItem(item);
    if (row >= 0) {
        m_model->setData(m_model->index(row), value, role);
    }
}

void CRecentSessListView::SetNoDisturb(const SessionItemInfo& item)
{
    _itemMap().insert(item.sessionId, item);
    _setRole(item, item.isNoDisturb, NoDisturbRole);
}

void CRecentSessListView::SetDraft(const SessionItemInfo& item)
{
    _itemMap().insert(item.sessionId, item);
    _setRole(item, item.lastMsgText, LastMsgRole);
    _setRole(item, item.hasDraft, DraftRole);
}

void CRecentSessListView::SetUncheckedAnnoce(const SessionItemInfo& item)
{
    _itemMap().insert(item.sessionId, item);
    _setRole(item, item.isUncheckedAnnoce, UncheckedAnnoceRole);
}

void CRecentSessListView::SetUnreadCount(const SessionItemInfo& item)
{
    const auto kept = _itemMap().find(item.sessionId);
    if (kept != _itemMap().end()) {
        kept->unreadCount = item.unreadCount;
    }
    _setRole(item, item.unreadCount, UnreadCountRole);
}

void CRecentSessListView::UpdateTimeAndUnread(const SessionItemInfo& item)
{
    if (item.sessType != 2 && item.sessType != 3) {
        SetUnreadCount(item);
    }
    _setRole(item, item.timeText, TimeTextRole);
}

void CRecentSessListView::SetAtMe(const SessionItemInfo& item)
{
    _setRole(item, item.isAtMe, AtMeRole);
}

void CRecentSessListView::SetUserState(const SessionItemInfo& item)
{
    _setRole(item, item.userState, UserStateRole);
}

void CRecentSessListView::SetLastMsgText(const SessionItemInfo& item)
{
    _setRole(item, item.lastMsgText, LastMsgRole);
}

void CRecentSessListView::UpdateAvatar(const SessionItemInfo& item)
{
    const auto kept = _itemMap().find(item.sessionId);
    if (kept == _itemMap().end()) {
        return;
    }
    kept->avatarPath = item.avatarPath;
    _setRole(item, item.avatarPath, AvatarRole);
}

void CRecentSessListView::RefreshAvatar(const QString& sessId, qint64 gid)
{
    if (!m_avatarSource) {
        return;
    }
    SessionItemInfo item = GetItem(sessId);
    const bool single = item.sessType == 0 || item.sessType == 10;
    const QString path = m_avatarSource(single, sessId, gid);
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        item.avatarPath = path;
        UpdateAvatar(item);
    }
}

QStringList CRecentSessListView::GetStickySessIds() const
{
    QStringList ids;
    for (const SessionItemInfo& item : m_model->Items()) {
        if (!item.isSticky) {
            break;
        }
        ids.append(item.sessionId);
    }
    return ids;
}

void CRecentSessListView::SelectSess(const QString& sessId, bool scroll)
{
    SessionItemInfo probe;
    probe.sessionId = sessId;
    const int row = m_model->IndexOfItem(probe);
    if (row < 0) {
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = m_model->index(row);
    setCurrentIndex(index);
    if (scroll) {
        scrollTo(index, QAbstractItemView::PositionAtTop);
    }
    setCurrentIndex(index);
    m_scrollBar->posTo(m_overlayBar->value());
}

int CRecentSessListView::JumpToNextUnread()
{
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int count = m_model->rowCount();
    if (count == 0) {
        return current;
    }
    const int start = (current < 0 || current >= count - 1) ? 0 : current + 1;
    // Every row at most once; the current row itself comes last.
    for (int step = 0; step < count; ++step) {
        const int row = (start + step) % count;
        if (m_model->ItemAt(row).unreadCount > 0) {
            const QModelIndex index = m_model->index(row);
            scrollTo(index, QAbstractItemView::PositionAtTop);
            setCurrentIndex(index);
            break;
        }
    }
    return current;
}

void CRecentSessListView::ShowLoadingTip()
{
    if (!m_loadingTip) {
        m_loadingTip = new CLoadingTip(this);
        m_loadingTip->resize(kLoadingTipSide, kLoadingTipSide);
        m_loadingTip->move((width() - kLoadingTipSide) / 2, (height() - kLoadingTipSide) / 2);
    }
    m_loadingTip->Start();
}

void CRecentSessListView::HideLoadingTip()
{
    if (m_loadingTip) {
        m_loadingTip->Stop();
    }
}

void CRecentSessListView::enterEvent(QEvent* event)
{
    if (verticalScrollBar()->maximum() > 0) {
        m_overlayBar->show();
    }
    QListView::enterEvent(event);
}

void CRecentSessListView::leaveEvent(QEvent* event)
{
    m_overlayBar->hide();
    QListView::leaveEvent(event);
}

void CRecentSessListView::mousePressEvent(QMouseEvent* event)
{
    // The context menu asks on the release; a right press must not move the selection first.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void CRecentSessListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit customContextMenuRequested(event->pos());
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void CRecentSessListView::resizeEvent(QResizeEvent* event)
{
    m_overlayBar->move(width() - CRecentSessItemDelegate::kOverlayBarWidth, 0);
    m_overlayBar->resize(CRecentSessItemDelegate::kOverlayBarWidth, height());
    QListView::resizeEvent(event);
}

void CRecentSessListView::wheelEvent(QWheelEvent* event)
{
    m_scrollBar->scroll(event->angleDelta().y());
}
