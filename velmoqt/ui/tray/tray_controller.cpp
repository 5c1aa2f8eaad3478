#include "tray_controller.h"

#include "mini_sess_controller.h"
#include "mini_sess_wnd.h"
#include "ui/shared/popup_menu.h"
#include "ui/shared/small_widgets.h"

#include "client_utils/user_texts.h"
#include "model/app_model.h"
#include "model/login_info.h"
#include "model/login_model.h"
#include "model/session_model.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>

#include <cstring>

const char CTrayController::kNormalIcon[] = ":/main_wnd/tray/300_050_016.png";
const char CTrayController::kBlankIcon[] = ":/main_wnd/tray/300_000.png";

namespace {

constexpr int32_t kBroadcastType = 2;
constexpr int32_t kSystemType = 3;
constexpr int32_t kReadNoticeUpdate = 11;

} // namespace

CTrayController::CTrayController(QObject* parent)
    : QObject(parent),
      m_trayIcon(new CTray()),
      m_flashTimer(new QTimer(this)),
      m_hoverTimer(new QTimer(this)),
      m_iconPath(QString::fromLatin1(kNormalIcon)),
      m_account([] { return AppModel::GetInstance()->GetLoginInfo().account; }),
      m_cursor([] { return QCursor::pos(); })
{
    connect(m_flashTimer, &QTimer::timeout, this, &CTrayController::_onTrayFlash);
}

CTrayController::~CTrayController()
{
    delete m_trayMenu;
    // The quit sequence normally took the icon already; a controller that ends otherwise (tests)
    // takes it with it.
    delete m_trayIcon;
}

void CTrayController::Init(const std::shared_ptr<CSessionModel>& sessionModel, CLoginModel* loginModel)
{
    m_sessionModel = sessionModel;
    if (loginModel != nullptr) {
        connect(loginModel, &CLoginModel::onLoginSucc, this, &CTrayController::_onLoginDone);
    }
    if (m_sessionModel) {
        connect(m_sessionModel.get(), &CSessionModel::onOneRecentSessUpdateSucc, this,
                &CTrayController::_onOneRecentSessUpdateDone);
    }
}

bool CTrayController::IsHoverCheckRunning() const
{
    return m_hoverTimer->isActive();
}

bool CTrayController::IsOnIcon(const QRect& iconGeometry, const QPoint& cursor)
{
    if (iconGeometry.isEmpty()) {
        return false;
    }
    const int x = iconGeometry.x();
    const int y = iconGeometry.y();
    return x <= cursor.x() && cursor.x() <= x + iconGeometry.width() && y <= cursor.y() &&
           cursor.y() <= y + iconGeometry.height();
}

QString CTrayController::_tooltip(const char* context) const
{
    const QString account = m_account ? m_account() : QString();
    // Named in both contexts so that the translation tools find the text in each.
    const bool beforeMenu = std::strcmp(context, "QObject") == 0;
    const char* const source = beforeMenu ? QT_TRANSLATE_NOOP("QObject", "Velmo: %1")
                                          : QT_TRANSLATE_NOOP("CTrayController", "Velmo: %1");
    const QString text = QCoreApplication::translate(context, source);
    // The translations name the brand and the account; the source text has the brand in it and
    // a place for the account only.
    QString tooltip;
    if (!text.contains(QLatin1String("%2"))) {
        tooltip = text.arg(account);
    } else {
        const QString brand = beforeMenu ? ClientUtils::GetBrandName(0) : ClientUtils::GetBrandImName(0);
        tooltip = text.arg(brand, account);
    }
    // Tooltips that look like markup are drawn as rich text: the server's account stays plain.
    if (Qt::mightBeRichText(tooltip)) {
        tooltip = QStringLiteral("<p style='white-space:pre'>%1</p>").arg(tooltip.toHtmlEscaped());
    }
    return tooltip;
}

void CTrayController::_onLoginDone(qint64 gid)
{
    Q_UNUSED(gid)
    if (!m_trayInitialised) {
        _initTray();
        m_trayInitialised = true;
    }
    m_iconPath = QString::fromLatin1(kNormalIcon);
    _showImage(m_iconPath);
    ZLOG_INFO << "tray icon shown, tray host:" << QSystemTrayIcon::isSystemTrayAvailable()
              << ", tooltip:" << m_trayIcon->toolTip();
    m_hoverTimer->setSingleShot(false);
    connect(m_hoverTimer, &QTimer::timeout, this, &CTrayController::_checkMousePos, Qt::UniqueConnection);
}

void CTrayController::_initTray()
{
    m_trayIcon->setToolTip(_tooltip("QObject"));
    m_blankPhase = true;
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &CTrayController::_onIconActivated);
    emit m_trayIcon->activated(QSystemTrayIcon::Trigger);

    m_openAction = new QAction(tr("&Open"), this);
    connect(m_openAction, &QAction::triggered, this, [this] { emit onTrayClicked(QString()); });
    m_unreadAction = new QAction(tr("&Unread messages"), this);
    m_unreadAction->setVisible(false);
    connect(m_unreadAction, &QAction::triggered, this, [this] { _showPopupNearPointer(); });
    m_exitAction = new QAction(tr("&Exit"), this);
    connect(m_exitAction, &QAction::triggered, this, [this] {
        if (m_exit) {
            m_exit();
        }
    });
    m_trayMenu = new CMenu();
    m_trayMenu->addAction(m_openAction);
    m_trayMenu->addAction(m_unreadAction);
    m_trayMenu->addAction(m_exitAction);
    connect(m_trayMenu, &QMenu::aboutToShow, this, [this] {
        // Offered while the icon flashes, where the popup cannot be reached by resting on the icon.
        m_unreadAction->setVisible(m_flashing && !m_unreadList.isEmpty() && IconGeometry().isEmpty());
        // The menu and the unread popup never show together: the menu would cover the popup's
        // links. The popup comes back when the pointer rests on the icon again.
        if (const auto miniSess = m_miniSess.lock()) {
            miniSess->HideWnd();
        }
    });
    m_trayMenu->setMinimumSize(40, 40);
    m_trayIcon->setContextMenu(m_trayMenu);

    m_trayIcon->setToolTip(_tooltip("CTrayController"));
}

void CTrayController::_showImage(const QString& path)
{
    m_shownImage = path;
    m_trayIcon->SetTrayIcon(path);
}

void CTrayController::_onOneRecentSessUpdateDone(const QString& sessId, int32_t updateType,
                                                 const RecentSessShowInfo& info)
{
    if (info.sessType == kSystemType || info.noDisturb || updateType == kReadNoticeUpdate || info.unreadCount == 0) {
        return;
    }
    if (info.sessType == kBroadcastType) {
        if (const auto miniSess = m_miniSess.lock()) {
            const RecentSessShowInfo opened = miniSess->GetLastOpenedBroadcast();
            if (sessId == opened.sessionId && info.time == opened.time) {
                return;
            }
        }
    }
    if (!m_flashing) {
        const QRect icon = IconGeometry();
        const QScreen* screen = QGuiApplication::screenAt(icon.center());
        ZLOG_INFO << "tray flashes for session:" << sessId << ", icon geometry:" << icon.x() << "," << icon.y() << ","
                  << icon.width() << "," << icon.height() << " scale:" << (screen ? screen->devicePixelRatio() : 1.0);
    }
    m_flashCancelled = false;
    m_iconPath = QString::fromLatin1(kNormalIcon);
    m_flashTimer->start(kFlashIntervalMs);
    m_flashing = true;
    _startHoverCheck();
}

void CTrayController::_watchIconWindow()
{
    if (m_iconWindow) {
        return;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (std::strcmp(top->metaObject()->className(), "QSystemTrayIconSys") == 0) {
            m_iconWindow = top;
            top->installEventFilter(this);
            return;
        }
    }
}

void CTrayController::_startHoverCheck()
{
    _watchIconWindow();
    // Asking the display where the pointer is, twice a second for as long as messages wait, keeps
    // a client at rest awake: with the icon's window in hand, the pointer's arrival is told.
    if (m_iconWindow && !m_iconWindow->underMouse()) {
        m_hoverTimer->stop();
        return;
    }
    m_hoverTimer->start(kHoverIntervalMs);
}

bool CTrayController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_iconWindow && event->type() == QEvent::Enter && m_flashing && !m_hoverTimer->isActive()) {
        m_hoverTimer->start(kHoverIntervalMs);
        _checkMousePos();
    }
    return QObject::eventFilter(watched, event);
}

void CTrayController::_onTrayFlash()
{
    _showImage(m_blankPhase ? QString::fromLatin1(kBlankIcon) : m_iconPath);
    m_blankPhase = !m_blankPhase;
}

void CTrayController::StopFlash()
{
    if (!m_flashTimer->isActive()) {
        return;
    }
    m_iconPath = QString::fromLatin1(kNormalIcon);
    m_flashTimer->stop();
    if (const auto miniSess = m_miniSess.lock()) {
        miniSess->HideWnd();
    }
    m_hoverTimer->stop();
    m_flashing = false;
    m_flashCancelled = true;
    _showImage(m_iconPath);
}

void CTrayController::_onIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger) {
        return;
    }
    // A host that tells no geometry gives no icon to rest on: the click opens the popup instead.
    if (_showPopupNearPointer()) {
        return;
    }
    if (m_unreadList.isEmpty()) {
        emit onTrayClicked(QString());
        return;
    }
    const RecentSessShowInfo& first = m_unreadList.first();
    if (first.sessType == kBroadcastType) {
        m_broadcastCountAtClick = first.unreadCount;
    } else if (first.sessType == kSystemType) {
        m_systemCountAtClick = first.unreadCount;
    }
    emit onTrayClicked(first.sessionId);
}

void CTrayController::_onRefreshUnreadList(const RecentSessShowInfoList& unreadSessShowInfo)
{
    m_unreadList = unreadSessShowInfo;
    // A broadcast or system session already reached through the tray stays out until its count
    // changes; at most one of each kind is left out.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_unreadList.size(); ++i) {
            const RecentSessShowInfo& entry = m_unreadList.at(i);
            if ((entry.sessType == kBroadcastType && entry.unreadCount == m_broadcastCountAtClick) ||
                (entry.sessType == kSystemType && entry.unreadCount == m_systemCountAtClick)) {
                m_unreadList.removeAt(i);
                break;
            }
        }
    }
    if (unreadSessShowInfo.isEmpty() && m_flashTimer->isActive()) {
        m_iconPath = QString::fromLatin1(kNormalIcon);
        m_flashTimer->stop();
        m_hoverTimer->stop();
        m_flashing = false;
        _showImage(m_iconPath);
    }
    if (!unreadSessShowInfo.isEmpty() && !m_unreadList.isEmpty() && !m_flashCancelled) {
        const RecentSessShowInfo first = m_unreadList.first();
        _onOneRecentSessUpdateDone(first.sessionId, 0, first);
    }
}

QRect CTrayController::IconGeometry() const
{
    if (m_iconGeometry) {
        return m_iconGeometry();
    }
    return m_trayIcon ? m_trayIcon->geometry() : QRect();
}

bool CTrayController::_showPopupNearPointer()
{
    const auto miniSess = m_miniSess.lock();
    if (!miniSess || !m_flashing || m_unreadList.isEmpty() || !IconGeometry().isEmpty()) {
        return false;
    }
    if (miniSess->IsShown() && miniSess->GetWnd() && miniSess->GetWnd()->isVisible()) {
        miniSess->HideWnd(); // a second click puts it away
    } else {
        miniSess->ShowWndNear(m_cursor());
    }
    return true;
}

void CTrayController::_checkMousePos()
{
    const QRect geometry = IconGeometry();
    // A host that tells no geometry gives nothing to rest the pointer on.
    if (geometry.isEmpty()) {
        return;
    }
    if (IsOnIcon(geometry, m_cursor())) {
        // The icon's own menu, opened by a right click, would close under the popup.
        if (QApplication::activePopupWidget() != nullptr) {
            return;
        }
        _onMouseCheckInTrayRect();
    } else if (!_hidePopupUnlessPointerInside() && m_iconWindow) {
        // Neither on the icon nor in the popup: the next entering of the icon starts it again.
        m_hoverTimer->stop();
    }
}

void CTrayController::_onMouseCheckInTrayRect()
{
    if (const auto miniSess = m_miniSess.lock()) {
        miniSess->ShowWnd();
    }
}

void CTrayController::_onMouseLeaveTrayRect()
{
    _hidePopupUnlessPointerInside();
}

bool CTrayController::_hidePopupUnlessPointerInside()
{
    const auto miniSess = m_miniSess.lock();
    if (!miniSess) {
        return false;
    }
    if (CMiniSessWnd* wnd = miniSess->GetWnd()) {
        if (wnd->isVisible() && wnd->rect().contains(wnd->mapFromGlobal(m_cursor()))) {
            return true;
        }
    }
    miniSess->HideWnd();
    return false;
}
