#include "recent_sess_item_model.h"

#include "client_utils/time_text.h"
#include "model/recent_session_row.h"
#include "model/session_model_rules.h"

#include <QSize>

#include <algorithm>

using namespace RecentSessRole;

SessionItemInfo MakeSessionItemInfo(const RecentSessShowInfo& info, const RecallUnreadMap& recallMap, qint64 nowMs)
{
    SessionItemInfo item = MakeUntimedSessionItemInfo(info, recallMap);
    item.timeText = ClientUtils::FormatRecentSessTime(item.activeTime,
                                                      nowMs > 0 ? nowMs : ClientUtils::GetCurrentMSecsSinceEpoch());
    return item;
}

SessionItemInfo MakeUntimedSessionItemInfo(const RecentSessShowInfo& info, const RecallUnreadMap& recallMap)
{
    SessionItemInfo item;
    item.sessionId = info.sessionId;
    item.sessType = info.sessType;
    item.avatarPath = info.avatarPath;
    item.title = info.title;
    item.lastMsgText = info.lastMsgText;
    item.activeTime = info.time;
    item.stickyTime = info.stickTime;
    item.isSticky = info.isSticky;
    item.isNoDisturb = info.noDisturb;
    item.isAtMe = info.atMe;
    item.isUncheckedAnnoce = info.announcePending;
    item.groupType = info.groupType;
    item.gender = info.peerGender;
    item.isGroup = info.isGroup;
    item.peerFlag = info.peerDeleted;
    item.maxMsgId = static_cast<qint64>(info.lastMsgId);
    item.unreadCount = info.unreadCount;
    const auto recalled = recallMap.constFind(info.sessionId);
    if (recalled != recallMap.constEnd()) {
        item.unreadCount -= recalled->size();
    }
    const bool single = info.sessType == 0 || info.sessType == 10;
    item.userState = single ? info.int3 : 0;
    item.isRcaSess = info.sessType == 10 || info.sessType == 11;
    return item;
}

CRecentSessItemModel::CRecentSessItemModel(QObject* parent) : QAbstractListModel(parent) {}

int CRecentSessItemModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children: a view asking below a row must find none.
    return parent.isValid() ? 0 : m_items.size();
}

QVariant CRecentSessItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size()) {
        return QVariant();
    }
    // Read without detaching: a full load's rows may still be shared with the view's copy.
    const SessionItemInfo& item = qAsConst(m_items)[index.row()];
    switch (role) {
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignVCenter);
    case Qt::SizeHintRole:
        return QSize(m_rowWidth, kRowHeight);
    case SessIdRole:
        return item.sessionId;
    case SessTypeRole:
        return item.sessType;
    case ReservedRole:
        return item.reserved;
    case UserStateRole:
        return item.userState;
    case StickyRole:
        return item.isSticky ? 1 : 0;
    case NoDisturbRole:
        return item.isNoDisturb;
    case AvatarRole:
        return item.avatarPath;
    case TitleRole:
        return item.title;
    case TimeTextRole:
        if (item.timeText.isNull()) {
            m_items[index.row()].timeText = m_loadTime(item.activeTime);
            return qAsConst(m_items)[index.row()].timeText;
        }
        return item.timeText;
    case LastMsgRole:
        return item.lastMsgText;
    case UnreadCountRole:
        return item.unreadCount;
    case GroupTypeRole:
        return item.groupType;
    case AtMeRole:
        return item.isAtMe;
    case DraftRole:
        return item.hasDraft;
    case SessBadgeRole:
        return item.hasSessBadge;
    case RcaRole:
        return item.isRcaSess;
    case UncheckedAnnoceRole:
        return item.isUncheckedAnnoce;
    default:
        return QVariant();
    }
}

bool CRecentSessItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size()) {
        return false;
    }
    SessionItemInfo& item = m_items[index.row()];
    switch (role) {
    case UserStateRole:
        item.userState = value.toInt();
        break;
    case StickyRole:
        item.isSticky = value.toBool();
        break;
    case NoDisturbRole:
        item.isNoDisturb = value.toBool();
        break;
    case AvatarRole:
        item.avatarPath = value.toString();
        break;
    case TimeTextRole:
        item.timeText = value.toString();
        break;
    case LastMsgRole:
        item.lastMsgText = value.toString();
        break;
    case UnreadCountRole:
        item.unreadCount = value.toInt();
        break;
    case GroupTypeRole:
        item.groupType = value.toInt();
        break;
    case AtMeRole:
        item.isAtMe = value.toBool();
        break;
    case DraftRole:
        item.hasDraft = value.toBool();
        break;
    case SessBadgeRole:
        item.hasSessBadge = value.toBool();
        break;
    case RcaRole:
        item.isRcaSess = value.toBool();
        break;
    case UncheckedAnnoceRole:
        item.isUncheckedAnnoce = value.toBool();
        break;
    default:
        return false;
    }
    emit dataChanged(index, index, {});
    return true;
}

void CRecentSessItemModel::AppendItem(const SessionItemInfo& item)
{
    InsertItem(m_items.size(), item);
}

QString CRecentSessItemModel::TimeTextOf(const SessionItemInfo& item) const
{
    return item.timeText.isNull() ? m_loadTime(item.activeTime) : item.timeText;
}

int CRecentSessItemModel::AppendItems(QVector<SessionItemInfo> items,
                                      const ClientUtils::RecentSessTimeFormat& loadTime)
{
    QSet<QString> ids = m_ids;
    ids.reserve(m_ids.size() + items.size());
    // One lookup per row: an id already there leaves the set's size as it was.
    const auto refusedRow = [&ids](const SessionItemInfo& item) {
        if (item.sessionId.isEmpty()) {
            return true;
        }
        const int before = ids.size();
        ids.insert(item.sessionId);
        return ids.size() == before;
    };
    // Read without writing first: rows a caller still shares are then kept, not copied.
    const int given = items.size();
    if (std::any_of(items.cbegin(), items.cend(), refusedRow)) {
        ids = m_ids;
        items.erase(std::remove_if(items.begin(), items.end(), refusedRow), items.end());
    }
    const int refused = given - items.size();
    if (items.isEmpty()) {
        return refused;
    }
    m_loadTime = loadTime;
    beginInsertRows(QModelIndex(), m_items.size(), m_items.size() + items.size() - 1);
    if (m_items.isEmpty()) {
        m_items.swap(items);
    } else {
        m_items += items;
    }
    m_ids.swap(ids);
    endInsertRows();
    return refused;
}

void CRecentSessItemModel::InsertItem(int row, const SessionItemInfo& item)
{
    if (item.sessionId.isEmpty() || m_ids.contains(item.sessionId)) {
        return;
    }
    row = qBound(0, row, static_cast<int>(m_items.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, item);
    m_ids.insert(item.sessionId);
    endInsertRows();
}

int CRecentSessItemModel::_placeFor(const SessionItemInfo& item) const
{
    // The list's own order (the one the loads sort by): before the first row that does not go
    // before it, so the row just active comes first among equals.
    const session_rules::RowOrderKey key = session_rules::OrderKeyOf(item);
    const int self = IndexOfItem(item);
    int place = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (i == self) {
            continue;
        }
        if (!session_rules::KeyGoesBefore(session_rules::OrderKeyOf(m_items.at(i)), key)) {
            return place;
        }
        ++place;
    }
    return place;
}

void CRecentSessItemModel::_moveTo(int from, const SessionItemInfo& item, int to)
{
    m_items[from] = item;
    const int destination = to >= from ? to + 1 : to;
    if (destination != from && destination != from + 1) {
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), destination);
        m_items.move(from, to);
        endMoveRows();
    }
    emit dataChanged(index(to), index(to), {});
}

void CRecentSessItemModel::UpdateItem(const SessionItemInfo& item)
{
    const int from = IndexOfItem(item);
    if (from < 0) {
        return;
    }
    setData(index(from), item.isSticky, StickyRole);
    _moveTo(from, item, _placeFor(item));
}

void CRecentSessItemModel::RelocateItem(const SessionItemInfo& item)
{
    const int from = IndexOfItem(item);
    if (from < 0) {
        return;
    }
    _moveTo(from, item, _placeFor(item));
}

void CRecentSessItemModel::StickItem(const SessionItemInfo& item)
{
    const int from = IndexOfItem(item);
    if (from < 0) {
        return;
    }
    setData(index(from), item.isSticky, StickyRole);
    _moveTo(from, item, 0);
}

void CRecentSessItemModel::RemoveItem(const SessionItemInfo& item)
{
    const int row = IndexOfItem(item);
    if (row < 0) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_items.remove(row);
    m_ids.remove(item.sessionId);
    endRemoveRows();
}

void CRecentSessItemModel::Clear()
{
    beginResetModel();
    m_items.clear();
    m_ids.clear();
    endResetModel();
}

int CRecentSessItemModel::IndexOfItem(const SessionItemInfo& item) const
{
    if (!m_ids.contains(item.sessionId)) {
        return -1;
    }
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).sessionId == item.sessionId) {
            return i;
        }
    }
    return -1;
}
