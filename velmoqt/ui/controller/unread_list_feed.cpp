#include "unread_list_feed.h"

#include "model/session_model.h"

#include <algorithm>

void CUnreadListFeed::Init(const std::shared_ptr<CSessionModel>& sessionModel)
{
    if (!sessionModel) {
        return;
    }
    connect(sessionModel.get(), &CSessionModel::onGetRecentSessListSucc, this, &CUnreadListFeed::_onRecentList);
    connect(sessionModel.get(), &CSessionModel::onOneRecentSessUpdateSucc, this, &CUnreadListFeed::_onRowUpdated);
}

RecentSessShowInfoList CUnreadListFeed::UnreadList() const
{
    RecentSessShowInfoList list;
    for (const RecentSessShowInfo& row : m_rows) {
        if (row.unreadCount > 0) {
            list.append(row);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const RecentSessShowInfo& a, const RecentSessShowInfo& b) {
        return (a.topTime != 0 ? a.topTime : a.time) > (b.topTime != 0 ? b.topTime : b.time);
    });
    return list;
}

void CUnreadListFeed::_onRecentList(int32_t fromType, const CSessionInfoList& sessList,
                                    const RecentSessShowInfoList& showList)
{
    Q_UNUSED(fromType)
    Q_UNUSED(sessList)
    m_rows.clear();
    for (const RecentSessShowInfo& row : showList) {
        m_rows.insert(row.sessionId, row);
    }
    emit onRefreshUnreadList(UnreadList());
}

void CUnreadListFeed::_onRowUpdated(const QString& sessId, int32_t updateType, const RecentSessShowInfo& showInfo)
{
    Q_UNUSED(updateType)
    m_rows.insert(sessId, showInfo);
    emit onRefreshUnreadList(UnreadList());
}
