#pragma once

// The tray folder (ui/tray/): the tray icon, the unread-session popup, the new-message tone
// and cards.

// The tray icon of the signed-in client: icon, tooltip and menu, the flashing while unread
// messages wait, the click that brings the main window forward with the first waiting session,
// and the hover check that opens the unread-session popup while the pointer rests on the flashing
// icon. One per process, owned by the application; main thread.
//
// Without a tray host, or with one that tells no icon geometry (StatusNotifierItem hosts), the
// hover check does nothing; the popup then places itself by the screen's corner.

#include "ui/shared/if_utils_singleton.h"

#include "model/recent_session_row.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class HookReport;
class CLoginModel;
class CMenu;
class CMiniSessController;
class CSessionModel;
class CTray;
class QAction;
class QTimer;

class CTrayController final : public QObject,
                              public ifUtils::Singleton<CTrayController>,
                              public std::enable_shared_from_this<CTrayController> {
    Q_OBJECT

public:
    static constexpr int kFlashIntervalMs = 500;
    static constexpr int kHoverIntervalMs = 400;
    static const char kNormalIcon[];
    static const char kBlankIcon[];

    explicit CTrayController(QObject* parent = nullptr);
    ~CTrayController() override;

    // Listens to the sign-in, and to the session model's row updates; the unread lists come
    // through _onRefreshUnreadList from the recent-session list. Either model may be null.
    void Init(const std::shared_ptr<CSessionModel>& sessionModel, CLoginModel* loginModel);
    // The popup that the hover check opens and hides, and whose last opened broadcast the flash
    // rule consults.
    void SetMiniSessController(std::weak_ptr<CMiniSessController> miniSess) { m_miniSess = std::move(miniSess); }
    // What "&Exit" does (the application's quit).
    void SetExitHandler(std::function<void()> exit) { m_exit = std::move(exit); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    // The account shown in the tooltip (the signed-in one by default).
    // own: the login record's account from the constructor; tests set theirs
    void SetAccountSource(std::function<QString()> account) { m_account = std::move(account); }
    // Where the pointer is (QCursor::pos by default).
    // own: the pointer's position from the constructor; tests move their own
    void SetCursorSource(std::function<QPoint()> cursor) { m_cursor = std::move(cursor); }
    // Where the host shows the icon (QSystemTrayIcon::geometry by default; empty where the host
    // does not tell, as StatusNotifierItem hosts do not).
    // own: the tray icon's own geometry when empty; tests set theirs
    void SetIconGeometrySource(std::function<QRect()> geometry) { m_iconGeometry = std::move(geometry); }
    [[nodiscard]] QRect IconGeometry() const;

    [[nodiscard]] CTray* GetTrayIcon() const { return m_trayIcon; }
    [[nodiscard]] CMenu* GetTrayMenu() const { return m_trayMenu; }
    // The user's "cancel the flashing".
    void StopFlash();

    [[nodiscard]] bool IsFlashing() const { return m_flashing; }
    [[nodiscard]] bool IsFlashCancelled() const { return m_flashCancelled; }
    [[nodiscard]] bool IsHoverCheckRunning() const;
    [[nodiscard]] const RecentSessShowInfoList& UnreadList() const { return m_unreadList; }
    // The image the icon shows now.
    [[nodiscard]] QString ShownImage() const { return m_shownImage; }

    // The pointer counts as on the icon with every edge included; an empty geometry (no tray, or
    // a host that does not tell) never holds it.
    static bool IsOnIcon(const QRect& iconGeometry, const QPoint& cursor);

signals:
    // A left click or "&Open": the main window comes forward, with this session when not empty.
    void onTrayClicked(QString iconClickedSessId = QString());

public slots:
    void _onLoginDone(qint64 gid);
    void _onOneRecentSessUpdateDone(const QString& sessId, int32_t updateType, const RecentSessShowInfo& info);
    void _onTrayFlash();
    void _onIconActivated(QSystemTrayIcon::ActivationReason reason);
    void _onRefreshUnreadList(const RecentSessShowInfoList& unreadSessShowInfo);
    void _checkMousePos();
    void _onMouseCheckInTrayRect();
    void _onMouseLeaveTrayRect();

protected:
    // The pointer entering the icon's own window starts the hover check (see _watchIconWindow).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _initTray();
    // Starts the hover check: at once where the icon's window is ours to watch and the pointer is
    // on it, else on the pointer's entering it; where it is not (a host that shows the icon for
    // us), the check runs all through the flash.
    void _startHoverCheck();
    void _watchIconWindow();
    void _showImage(const QString& path);
    // Whether the pointer is in the popup, which stays then.
    bool _hidePopupUnlessPointerInside();
    // Opens (or, shown, hides) the unread popup at the pointer when the host tells no geometry
    // and the icon flashes; false when that does not apply.
    bool _showPopupNearPointer();
    QString _tooltip(const char* context) const;

    std::shared_ptr<CSessionModel> m_sessionModel;
    CTray* m_trayIcon = nullptr;
    CMenu* m_trayMenu = nullptr;
    QTimer* m_flashTimer = nullptr;
    QTimer* m_hoverTimer = nullptr;
    // The window Qt shows the icon in (an embedded tray icon), once found.
    QPointer<QWidget> m_iconWindow;
    bool m_blankPhase = false;
    bool m_flashing = false;
    bool m_flashCancelled = false;
    QAction* m_openAction = nullptr;
    QAction* m_exitAction = nullptr;
    QAction* m_unreadAction = nullptr;
    QString m_iconPath;
    RecentSessShowInfoList m_unreadList;
    int32_t m_broadcastCountAtClick = 0;
    int32_t m_systemCountAtClick = 0;
    bool m_trayInitialised = false;
    QString m_shownImage;

    std::weak_ptr<CMiniSessController> m_miniSess;
    std::function<void()> m_exit;
    std::function<QString()> m_account;
    std::function<QPoint()> m_cursor;
    std::function<QRect()> m_iconGeometry;
};
