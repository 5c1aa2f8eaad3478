#pragma once

// The unread-session popup above the tray icon: shown while the pointer rests on the flashing
// icon, it lists the sessions with unread messages (muted and system sessions left out, the
// broadcast last opened from it too until a newer message arrives); a click opens the chat. One
// per process, owned by the application; main thread.

#include "model/recent_session_row.h"

#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>

class CMiniSessWnd;
class CSessionModel;

class CMiniSessController final : public QObject, public std::enable_shared_from_this<CMiniSessController> {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 50;
    // More rows scroll, the list showing this many whole rows.
    static constexpr int kMaxRowsWithoutScroll = 8;
    // Logical pixels left free between the list and the tray icon.
    static constexpr int kPopupGap = 4;

    CMiniSessController();
    ~CMiniSessController() override;
    CMiniSessController(const CMiniSessController&) = delete;
    CMiniSessController& operator=(const CMiniSessController&) = delete;

    // Listens to the session model's row updates (may be null); the unread lists come through
    // _onRefreshUnreadList from the recent-session list.
    void Init(const std::shared_ptr<CSessionModel>& sessionModel);
    // How a row's session is opened (the session model's OpenSess by default).
    // own: the session model from the constructor; tests record it
    void SetOpenSession(std::function<void(const QString& sessId)> open) { m_openSess = std::move(open); }

    // Above the tray icon, where the host tells its geometry.
    void ShowWnd();
    // Near the pointer: for a host that tells no geometry, opened by a click on the icon or its menu.
    void ShowWndNear(const QPoint& pointer);
    void HideWnd();
    [[nodiscard]] CMiniSessWnd* GetWnd() const { return m_wnd; }
    // Only sessionId and time are filled.
    [[nodiscard]] RecentSessShowInfo GetLastOpenedBroadcast() const { return m_lastOpenedBroadcast; }
    [[nodiscard]] bool IsShown() const { return m_shown; }
    [[nodiscard]] const RecentSessShowInfoList& UnreadList() const { return m_unreadList; }

    // The list's height for a number of rows: whole rows only, a scrolled list's last one too.
    static int ListHeightForRows(int rows);
    // Where the popup goes: centred above the icon's top-left point (moved sideways as far as it
    // takes to stay on the available screen area), or, when the tray tells no geometry, into the
    // bottom-right corner of that area.
    static QPoint PopupPosition(const QRect& iconGeometry, const QSize& popupSize, const QRect& availableArea);

public slots:
    void _stopFlash();
    void _onOneRecentSessUpdateDone(const QString& sessId, int32_t updateType, const RecentSessShowInfo& info);
    void _onRefreshUnreadList(const RecentSessShowInfoList& sessShowInfoList);
    void _onMiniSessListItemDbClick(const QModelIndex& index);

private:
    void _refreshList();
    void _show(const QRect& iconGeometry);

    QPointer<CMiniSessWnd> m_wnd;
    RecentSessShowInfoList m_unreadList;
    RecentSessShowInfo m_lastOpenedBroadcast;
    bool m_shown = false;
    std::shared_ptr<CSessionModel> m_sessionModel;
    std::function<void(const QString&)> m_openSess;
};
