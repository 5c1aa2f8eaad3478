#pragma once

// The unread sessions as the tray and the popup want them, kept from the session model's recent
// list and its row updates: every session with unread messages, newest first. It stands in for
// the recent-session list's own announcement until that list's controller exists. Main thread.

#include "data/session_info.h"
#include "model/recent_session_row.h"

#include <QMap>
#include <QObject>

#include <memory>

class CSessionModel;

class CUnreadListFeed final : public QObject {
    Q_OBJECT

public:
    explicit CUnreadListFeed(QObject* parent = nullptr) : QObject(parent) {}
    void Init(const std::shared_ptr<CSessionModel>& sessionModel);

    // The list as announced now.
    [[nodiscard]] RecentSessShowInfoList UnreadList() const;

signals:
    void onRefreshUnreadList(RecentSessShowInfoList unreadSessShowInfo);

public slots:
    void _onRecentList(int32_t fromType, const CSessionInfoList& sessList, const RecentSessShowInfoList& showList);
    void _onRowUpdated(const QString& sessId, int32_t updateType, const RecentSessShowInfo& showInfo);

private:
    QMap<QString, RecentSessShowInfo> m_rows;
};
