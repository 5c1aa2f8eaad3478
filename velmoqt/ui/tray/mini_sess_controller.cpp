#include "mini_sess_controller.h"

#include "tray_controller.h"
#include "mini_sess_wnd.h"
#include "ui/shared/small_widgets.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "model/session_model.h"
#include "platform/log_stream_qt.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

CMiniSessController::CMiniSessController()
    : m_openSess([this](const QString& sessId) {
          if (m_sessionModel) {
              m_sessionModel->OpenSess(QString(), sessId);
          }
      })
{
}

CMiniSessController::~CMiniSessController()
{
    if (m_wnd) {
        m_wnd->deleteLater();
    }
}

void CMiniSessController::Init(const std::shared_ptr<CSessionModel>& sessionModel)
{
    m_sessionModel = sessionModel;
    if (m_sessionModel) {
        connect(m_sessionModel.get(), &CSessionModel::onOneRecentSessUpdateSucc, this,
                &CMiniSessController::_onOneRecentSessUpdateDone);
    }
}

int CMiniSessController::ListHeightForRows(int rows)
{
    return std::max(1, std::min(rows, kMaxRowsWithoutScroll)) * kRowHeight;
}

QPoint CMiniSessController::PopupPosition(const QRect& iconGeometry, const QSize& popupSize,
                                          const QRect& availableArea)
{
    if (iconGeometry.isEmpty()) {
        return {availableArea.x() + availableArea.width() - popupSize.width(),
                availableArea.y() + availableArea.height() - popupSize.height()};
    }
    const QPoint top = iconGeometry.topLeft();
    int x = top.x() - popupSize.width() / 2;
    // A tray at the screen's edge would push half the list off the screen: kept inside it.
    if (!availableArea.isEmpty()) {
        x = std::max(availableArea.left(), std::min(x, availableArea.left() + availableArea.width() - popupSize.width()));
    }
    // A gap between the list and the icon: the icon's reported geometry is rounded (at 1.5 it is
    // half a pixel off), and a list touching it takes the right click meant for the icon's menu.
    int y = top.y() - popupSize.height() - kPopupGap;
    // A tray (or a pointer) near the screen's top: the list opens below it instead.
    if (!availableArea.isEmpty() && y < availableArea.top()) {
        y = std::min(iconGeometry.bottom() + 1 + kPopupGap,
                     availableArea.top() + availableArea.height() - popupSize.height());
    }
    return {x, y};
}

void CMiniSessController::ShowWnd()
{
    const auto tray = CTrayController::GetInstance();
    _show(tray ? tray->IconGeometry() : QRect());
}

void CMiniSessController::ShowWndNear(const QPoint& pointer)
{
    _show(QRect(pointer, QSize(1, 1)));
}

void CMiniSessController::_show(const QRect& iconGeometry)
{
    if (!m_wnd) {
        m_wnd = new CMiniSessWnd();
        connect(m_wnd->GetListView(), &QAbstractItemView::clicked, this,
                &CMiniSessController::_onMiniSessListItemDbClick);
        connect(m_wnd.data(), &CMiniSessWnd::stopFlash, this, &CMiniSessController::_stopFlash);
    }
    _refreshList();
    if (m_wnd->GetListView()->GetModel()->rowCount() == 0) {
        ZLOG_WARNING << "miniSessWnd ListViewModel Count:  0";
        return;
    }
    QScreen* screen = iconGeometry.isEmpty() ? nullptr : QGuiApplication::screenAt(iconGeometry.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    m_wnd->move(PopupPosition(iconGeometry, m_wnd->size(), available));
    if (!m_shown || !m_wnd->isVisible()) {
        ZLOG_INFO << "unread popup shown, rows:" << m_wnd->GetListView()->GetModel()->rowCount() << ", at:"
                  << m_wnd->x() << "," << m_wnd->y() << "," << m_wnd->width() << "," << m_wnd->height();
    }
    m_wnd->show();
    m_shown = true;
}

void CMiniSessController::HideWnd()
{
    if (m_wnd && m_shown) {
        m_shown = false;
        m_wnd->hide();
    }
}

void CMiniSessController::_stopFlash()
{
    if (const auto tray = CTrayController::GetInstance()) {
        tray->StopFlash();
    }
}

void CMiniSessController::_onOneRecentSessUpdateDone(const QString& sessId, int32_t updateType,
                                                     const RecentSessShowInfo& info)
{
    Q_UNUSED(sessId)
    Q_UNUSED(updateType)
    Q_UNUSED(info)
}

void CMiniSessController::_onRefreshUnreadList(const RecentSessShowInfoList& sessShowInfoList)
{
    if (sessShowInfoList.isEmpty() && m_wnd && m_wnd->isVisible()) {
        m_wnd->close();
    }
    m_unreadList = sessShowInfoList;
    _refreshList();
}

void CMiniSessController::_refreshList()
{
    if (!m_wnd) {
        return;
    }
    MiniSessListModel* model = m_wnd->GetListView()->GetModel();
    model->clear();
    qint64 total = 0;
    for (const RecentSessShowInfo& entry : qAsConst(m_unreadList)) {
        if (ClientUtils::IsSystemSessId(entry.sessionId)) {
            continue;
        }
        if (ClientUtils::IsBroadcastSessId(entry.sessionId) && entry.time == m_lastOpenedBroadcast.time) {
            continue;
        }
        const MiniSessInfo info = MiniSessInfo::From(entry);
        if (info.isNoDisturb) {
            continue;
        }
        auto* item = new QStandardItem();
        item->setData(QVariant::fromValue(info), MiniSessInfo::kRole);
        // The row is painted, not written: its name for screen readers.
        item->setData(info.title, Qt::AccessibleTextRole);
        model->appendRow(item);
        total += info.unreadCount;
    }
    if (total == 0) {
        _stopFlash();
    }
    m_wnd->SetUnreadCount(static_cast<int>(total));
    m_wnd->SetListHeight(ListHeightForRows(model->rowCount()));
}

void CMiniSessController::_onMiniSessListItemDbClick(const QModelIndex& index)
{
    if (!index.isValid()) {
        ZLOG_ERROR << "MiniSessListView QModelIndex is invalid";
        return;
    }
    const MiniSessInfo info = MiniSessInfo::Of(index);
    if (info.sessionId.isEmpty()) {
        return;
    }
    if (ClientUtils::IsBroadcastSessId(info.sessionId)) {
        m_lastOpenedBroadcast.sessionId = info.sessionId;
        m_lastOpenedBroadcast.time = info.lastMsgTime;
    }
    if (m_openSess) {
        m_openSess(info.sessionId);
    }
    HideWnd();
}
