/*
 * Connects the page for broadcasts and system messages with the session model. Opening such a
 * session clears the page and asks for the newest messages and the unread ones; scrolling to the
 * bottom asks for older ranges. Answers come back as signals and are matched by request id, so
 * those nobody here asked for are dropped. Message ids are doubles whose integer part names the
 * message and whose fraction numbers its parts; unread counts, read marks and viewer windows go by
 * the integer part.
 */
#include "broad_and_sys_msg_controller.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/items/msg_view_wnd.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/shared/tip_wnd.h"

#include "custom_message_box.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "model/app_model.h"
#include "model/session_model.h"

#include <QTimer>

#include <cmath>
#include <set>

namespace {

// The distance between two neighbouring parts of one message, as in 100.000001 and 100.000002.
constexpr double kStep = 0.000001;
// Well below one step, so a difference this small is rounding noise of the double and counts as no
// fraction.
constexpr double kWhole = 0.0000001;

qint64 IntegerId(double msgId) { return static_cast<qint64>(msgId); }

// Returns the part number: 100.000005 gives 5. It rounds because a double does not hold such
// fractions exactly, and cutting off could turn 5 into 4.
qint64 Fraction(double msgId) { return std::llround((msgId - static_cast<double>(IntegerId(msgId))) * 1000000.0); }

} // namespace

CBroadAndSysMsgController::CBroadAndSysMsgController() = default;

CBroadAndSysMsgController::~CBroadAndSysMsgController() = default;

// Takes the session model from the application. Without one the page is still connected, and the
// slots skip their requests.
void CBroadAndSysMsgController::Init(std::shared_ptr<ISpecialMsgPage> page)
{
    AppModel* app = AppModel::GetInstance();
    Init(app ? app->GetSessionModel() : nullptr, std::move(page));
}

// Meant to be called once: earlier connections are not removed, so a second call with the same
// objects would run each slot twice per signal.
void CBroadAndSysMsgController::Init(std::shared_ptr<CSessionModel> session, std::shared_ptr<ISpecialMsgPage> page)
{
    m_sessionModel = std::move(session);
    m_page = std::move(page);
    if (const CSessionModel* s = m_sessionModel.get()) {
        connect(s, &CSessionModel::onOpenSessSucc, this, &CBroadAndSysMsgController::_onOpenSessDone);
        connect(s, &CSessionModel::onGetSessHistoryMsgInfoListSucc, this,
                &CBroadAndSysMsgController::_onGetSessHistoryMsgInfoListDone);
        connect(s, &CSessionModel::onUpdateSpecialMsgHasReadSucc, this,
                &CBroadAndSysMsgController::_onUpdateSpecialMsgHasReadDone);
        connect(s, &CSessionModel::onUpdateSpecialMsgListHasReadSucc, this,
                &CBroadAndSysMsgController::_onUpdateSpecialMsgListHasReadDone);
        connect(s, &CSessionModel::onGetSpecialSessAllUnreadMsgInfoListSucc, this,
                &CBroadAndSysMsgController::_onGetSpecialSessAllUnreadMsgInfoListDone);
        connect(s, &CSessionModel::onGetSpecialSessAllUnreadMsgInfoListFailed, this,
                &CBroadAndSysMsgController::_onGetSpecialSessAllUnreadMsgInfoListFailed);
        connect(s, &CSessionModel::onNewMessage, this, &CBroadAndSysMsgController::_onRecvNewMsgDone);
    }
    if (m_page && m_page->Delegate()) {
        connect(m_page->Delegate(), &MsgListDelegate::onOpenSysMessageWnd, this,
                &CBroadAndSysMsgController::_onOpenSysMessageWnd);
        connect(m_page->Delegate(), &MsgListDelegate::onLoadMoreMsgAtBottom, this,
                &CBroadAndSysMsgController::_onLoadMoreMsgAtBottom);
    }
}

QString CBroadAndSysMsgController::_curSessId() const { return m_hooks.curSessId ? m_hooks.curSessId() : QString(); }

CMsgViewWnd* CBroadAndSysMsgController::Viewer(qint64 msgId) const
{
    return m_viewers.Find(msgId);
}

// --- opening and paging --------------------------------------------------------------------------

void CBroadAndSysMsgController::_onOpenSessDone(QString, CSessionInfo sessInfo, IMShowInfo imShowInfo,
                                                CUserInfoList)
{
    const QString sessId = sessInfo.sessionId;
    const bool system = ClientUtils::IsSystemSessId(sessId);
    if (!system && !ClientUtils::IsBroadcastSessId(sessId)) {
        return;
    }
    if (!m_page || !m_sessionModel) {
        return;
    }
    m_page->SetSpecialSessInfo(sessId, imShowInfo.title);
    // Cleared before the new requests go out, because the history answer decides by an empty
    // delegate whether it fills the list or adds to it.
    m_page->Delegate()->ClearMsgInfoList();
    m_page->List()->ReloadData();
    m_curSess = sessInfo;
    const qint64 max = sessInfo.maxMsgId;
    const qint64 first = sessInfo.firstMsgIdLocal;
    // Equal ids leave nothing to fetch. Otherwise up to eleven ids are asked for, ending at the
    // newest: first 100 and max 250 give 240 to 250, while first 245 gives 246 to 250.
    if (max != first) {
        const qint64 from = qMax(max - 10, first + 1);
        const QString historyReq = ClientUtils::CreateUuid();
        // Noted before the call, so the answer is recognised even if it arrives at once.
        m_historyReqIds.insert(historyReq);
        m_sessionModel->GetSessMsgInfoList(historyReq, sessId, static_cast<double>(from), static_cast<double>(max),
                                           false, kFromType);
    }
    const QString unreadReq = ClientUtils::CreateUuid();
    m_reqIds.insert(unreadReq);
    // The 2 or 0 sent here comes back as actType, where the answer is compared with the kind of
    // session then open.
    m_sessionModel->GetSpecialSessAllUnreadMsgInfoList(unreadReq, sessId, system ? 2 : 0);
    m_sessionModel->UpdateRecentSessSepcialSysInfo(sessId);
}

// Serves both the first page and the older ranges. Removing the request id also checks it, so an
// unknown or repeated answer changes nothing.
void CBroadAndSysMsgController::_onGetSessHistoryMsgInfoListDone(QString reqId, CMsgInfoList list, int fromType)
{
    if (fromType != kFromType || !m_historyReqIds.remove(reqId) || !m_page) {
        return;
    }
    MsgListDelegate* delegate = m_page->Delegate();
    if (delegate->GetMsgInfoList().empty()) {
        delegate->SetMsgInfoList(list, false);
    } else {
        delegate->InsertMsgInfoList(list, true);
    }
    m_page->List()->ReloadData();
    if (m_sessionModel) {
        m_sessionModel->UpdateRecentSessSepcialSysInfo(m_curSess.sessionId);
    }
}

// Works out which ids to ask for below the bottom row m, held between the session's first and
// newest id. Both limits are written even when the result is false.
bool CBroadAndSysMsgController::LoadMoreRange(double m, qint64 first, qint64 max, double& lower, double& upper)
{
    const qint64 i = IntegerId(m);
    const qint64 k = Fraction(m);
    const double F = static_cast<double>(first);
    const double M = static_cast<double>(max);
    const double I = static_cast<double>(i);
    // A whole id: 100 gives 85 to 99, or 90 to 99 when first is 90.
    if (m - I <= kWhole) {
        lower = qMax(I - 15, F);
        upper = qMin(I - 1, M);
    } else if (k == 1) {
        // The first part has no earlier part, so the range ends at the integer id: 100.000001
        // gives 85 to 100.
        lower = qMax(I - 15, F + 1);
        upper = qMin(I, M);
    } else if (k <= 15) {
        // Some earlier parts remain, and whole ids make up the rest: 100.000005 goes back by 15 -
        // 5 = 10 and gives 90.000005 to 100.000004.
        lower = qMax(F + 1, m - static_cast<double>(15 - k) * 1.0);
        upper = qMin(M, m - kStep);
    } else {
        // Enough earlier parts exist to stay within the same message: 100.00002 gives 100.000005
        // to 100.000019.
        lower = qMax(F + 1, m - 15 * kStep);
        upper = qMin(M, m - kStep);
    }
    // The comparison uses kWhole rather than zero, so rounding noise between two equal limits does
    // not pass for a range.
    return upper - lower > kWhole;
}

// Joins the session id, the integer id and the part number without padding: 100.000005 in session
// S gives "S-100.5", while part 50 gives "S-100.50", so the two stay distinct.
QString CBroadAndSysMsgController::LoadMoreKey(const QString& sessId, double m)
{
    return sessId + QLatin1Char('-') + QString::number(IntegerId(m)) + QLatin1Char('.') + QString::number(Fraction(m));
}

// The list asks with 6 below broadcasts and 3 below system messages; both pages are answered as
// this page's own kind.
void CBroadAndSysMsgController::_onLoadMoreMsgAtBottom(QString sessId, double msgId, int /*fromType*/)
{
    if (!ClientUtils::IsSystemSessId(sessId) && !ClientUtils::IsBroadcastSessId(sessId)) {
        return;
    }
    double lower = 0;
    double upper = 0;
    // The limits come from the session stored by _onOpenSessDone, so that has to have run before
    // the list asks for more.
    if (LoadMoreRange(msgId, m_curSess.firstMsgIdLocal, m_curSess.maxMsgId, lower, upper) && m_sessionModel) {
        const QString historyReq = ClientUtils::CreateUuid();
        m_historyReqIds.insert(historyReq);
        m_sessionModel->GetSessMsgInfoList(historyReq, sessId, lower, upper, false, kFromType);
    }
    if (m_page) {
        // Set whether or not a request went out, so the delegate learns the position at the end of
        // the history too.
        m_page->Delegate()->SetLoadMoreMsgId(LoadMoreKey(sessId, msgId));
    }
}

// --- unread count and new messages ---------------------------------------------------------------

void CBroadAndSysMsgController::_onGetSpecialSessAllUnreadMsgInfoListDone(QString reqId, CMsgInfoList msgInfoList,
                                                                          int actType)
{
    // Answered requests are forgotten, so the set holds only what is still on its way.
    if (!m_reqIds.remove(reqId) || !m_page) {
        return;
    }
    const QString cur = _curSessId();
    // The user may have changed session while the request was on its way; a count of system
    // messages must not end up on the broadcast page, or the other way round.
    if ((ClientUtils::IsSystemSessId(cur) && actType == 2) || (ClientUtils::IsBroadcastSessId(cur) && actType == 0)) {
        m_page->SetUnreadCount(static_cast<int>(msgInfoList.size()));
    }
}

// A failed request gets no other answer, so its id is dropped here and the count stays as it was.
void CBroadAndSysMsgController::_onGetSpecialSessAllUnreadMsgInfoListFailed(QString reqId) { m_reqIds.remove(reqId); }

// Keeps the first entry for each integer id, in the order received: 7.000001, 7.000002 and 8
// become 7.000001 and 8, so a message in parts counts once.
CMsgInfoList CBroadAndSysMsgController::FirstOfEachId(const CMsgInfoList& list)
{
    CMsgInfoList unique;
    std::set<qint64> seen;
    for (const CMsgInfo& msg : list) {
        if (seen.insert(IntegerId(msg.msgId)).second) {
            unique.push_back(msg);
        }
    }
    return unique;
}

// Messages for a session that is not open are left alone. The unread count grows by distinct
// messages, not by parts.
void CBroadAndSysMsgController::_onRecvNewMsgDone(QString sessId, CMsgInfoList msgInfoList)
{
    if (!m_page || sessId != _curSessId()) {
        return;
    }
    const CMsgInfoList fresh = FirstOfEachId(msgInfoList);
    if (!fresh.empty()) {
        m_page->SetUnreadCount(m_page->GetUnreadCount() + static_cast<int>(fresh.size()));
    }
    if (!ClientUtils::IsNoticeSessId(sessId)) {
        return;
    }
    for (const CMsgInfo& msg : fresh) {
        // At the front of the delegate, where the row goes in the table.
        if (m_page->Delegate()->AddMsgInfo(msg, true)) {
            m_page->List()->InsertRowAtIndexPath(CTableIndexPath(0, 0));
        }
    }
}

// --- viewers -------------------------------------------------------------------------------------

void CBroadAndSysMsgController::_onOpenSysMessageWnd(CMsgInfo msg)
{
    // One viewer per integer id: opening another part of the same message brings the existing
    // window to the front.
    const qint64 id = IntegerId(msg.msgId);
    if (CMsgViewWnd* open = Viewer(id)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* viewer = new CMsgViewWnd();
    // Connected before the viewer gets its message and is shown, so a signal raised by either step
    // already finds its slot.
    connect(viewer, &CMsgViewWnd::onSysViewClose, this, &CBroadAndSysMsgController::_onUiSpecialMsgViewClose);
    connect(viewer, &CMsgViewWnd::onMsgViewWndShow, this, &CBroadAndSysMsgController::_onMsgDetailViewShow);
    connect(viewer, &CMsgViewWnd::onReplySender, this, &CBroadAndSysMsgController::_onUiReplySender);
    connect(viewer, &CMsgViewWnd::onOpenLinkAction, this, &CBroadAndSysMsgController::_onOpenLinkAction);
    connect(viewer, &CMsgViewWnd::onUIMsgLinkSingleSignOn, this,
            &CBroadAndSysMsgController::_onUIMsgLinkSingleSignOn);
    m_viewers.Add(id, viewer);
    viewer->ShowMsgInfo(msg);
    // Moved before show(), so the window does not appear elsewhere first and then jump.
    if (m_page && m_page->Window()) {
        ClientUtils::MoveToParentCenter(viewer, m_page->Window());
    }
    viewer->show();
}

// Finds the viewer through sender(), so it works only as a slot of a viewer's signal. It just
// sends the request; the page changes when the model reports success to
// _onUpdateSpecialMsgHasReadDone.
void CBroadAndSysMsgController::_onMsgDetailViewShow(qint64 msgId)
{
    auto* viewer = qobject_cast<CMsgViewWnd*>(sender());
    if (!viewer || !m_sessionModel) {
        return;
    }
    const CMsgInfo* msg = viewer->GetMsgInfo();
    const QString reqId = msg->reqId.isEmpty() ? ClientUtils::CreateUuid() : msg->reqId;
    m_sessionModel->UpdateSpecialMsgHasRead(reqId, msg->sessionId, msgId);
}

void CBroadAndSysMsgController::_onUiSpecialMsgViewClose(qint64)
{
    auto* viewer = qobject_cast<CMsgViewWnd*>(sender());
    if (!viewer) {
        return;
    }
    // The key is formed as in _onOpenSysMessageWnd; any other form would leave the entry behind,
    // and the message would be taken as still open.
    m_viewers.Release(IntegerId(viewer->GetMsgInfo()->msgId));
}

void CBroadAndSysMsgController::_onUiReplySender(qint64 gid)
{
    if (m_sessionModel) {
        AppModel* app = AppModel::GetInstance();
        // The hook takes precedence over the application's own id; with neither, 0 is passed.
        const qint64 self = m_hooks.selfGid ? m_hooks.selfGid() : (app ? app->GetGid() : 0);
        m_sessionModel->PrepareCreateSingleSess(ClientUtils::CreateUuid(), self, gid);
    }
    if (m_page && m_page->Window()) {
        m_page->Window()->activateWindow();
    }
}

void CBroadAndSysMsgController::_onOpenLinkAction(QString url)
{
    if (m_sessionModel) {
        m_sessionModel->OpenExternalLink(url);
    }
}

void CBroadAndSysMsgController::_onUIMsgLinkSingleSignOn(int32_t openMode, QString url, int32_t application)
{
    // Without the hook the click has no effect.
    if (m_hooks.singleSignOn) {
        m_hooks.singleSignOn(openMode, url, application);
    }
}

// --- read marks ----------------------------------------------------------------------------------

// The server names a message by its integer id: every row sharing it (fractional ids number the
// parts of one message) is read.
void CBroadAndSysMsgController::_markRead(qint64 msgId)
{
    MsgListDelegate* delegate = m_page->Delegate();
    for (const CMsgInfo& row : delegate->GetMsgInfoList()) {
        if (row.msgId <= 0 || IntegerId(row.msgId) != msgId) {
            continue;
        }
        // Marked before the reload, so the redrawn row already shows the new state. A row without
        // a valid index is marked but not redrawn.
        delegate->SetAudioMsgPlayed(row.msgId);
        const CTableIndexPath index = delegate->IndexPathForMsgId(row.msgId);
        if (index.IsValid()) {
            m_page->List()->ReloadRowAtIndexPath(index);
        }
    }
}

void CBroadAndSysMsgController::_onUpdateSpecialMsgHasReadDone(QString, QString, qint64 msgId)
{
    if (!m_page) {
        return;
    }
    // Drops by one per answer, however many rows share the id, and does not go below zero.
    if (m_page->GetUnreadCount() > 0) {
        m_page->SetUnreadCount(m_page->GetUnreadCount() - 1);
    }
    _markRead(msgId);
}

void CBroadAndSysMsgController::_onUpdateSpecialMsgListHasReadDone(QString, QString sessId,
                                                                   std::vector<qint64> msgIdList)
{
    if (!m_page || sessId != _curSessId()) {
        return;
    }
    for (qint64 id : msgIdList) {
        _markRead(id);
    }
    // The size is made an int before the subtraction, so a list longer than the count gives a
    // negative number that is held at 0: 3 unread and 5 ids leave 0.
    m_page->SetUnreadCount(qMax(0, m_page->GetUnreadCount() - static_cast<int>(msgIdList.size())));
    _showMarkedReadTip(tr("All messages are marked as read"));
}

// Asks first when the unread count is above kAskAboveUnread; at or below it the request goes
// straight out. Any answer other than Yes stops here with nothing changed.
void CBroadAndSysMsgController::_onUIMarkAllMsgHasReadClick(QString sessId)
{
    if (!m_page) {
        return;
    }
    const int unread = m_page->GetUnreadCount();
    if (unread > kAskAboveUnread) {
        QString text;
        if (ClientUtils::IsBroadcastSessId(sessId)) {
            text = tr("Set all %1 unread broadcast messages as read?").arg(unread);
        } else if (ClientUtils::IsSystemSessId(sessId)) {
            text = tr("Set all %1 unread system messages as read?").arg(unread);
        }
        const auto answer = CCustomMessageBox::showQuestion(nullptr, tr("Tip"), text,
                                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes) {
            return;
        }
    }
    if (!m_sessionModel) {
        return;
    }
    const QString reqId = ClientUtils::CreateUuid();
    m_sessionModel->UpdateSpecialMsgAllHasRead(reqId, sessId);
    // The captured pointer keeps the controller alive until the timer fires, which requires it to
    // be owned by a shared_ptr. Opening the session again runs _onOpenSessDone, which clears and
    // reloads the page.
    auto self = shared_from_this();
    QTimer::singleShot(kReopenDelayMs, this, [self, reqId, sessId] { self->m_sessionModel->OpenSess(reqId, sessId); });
}

void CBroadAndSysMsgController::_showMarkedReadTip(const QString& text)
{
    CTableView* list = m_page ? m_page->List() : nullptr;
    if (!list) {
        return;
    }
    auto* tip = new CTipWnd();
    tip->setFixedHeight(40);
    // Being a child of the list makes the tip move with it and be deleted with it. Changing the
    // parent and flags leaves the tip hidden, hence the show() at the end.
    tip->setParent(list);
    tip->setWindowFlags(Qt::Widget);
    tip->SetIcon(QStringLiteral(":/specialsession/17000_067.png"));
    tip->setStyleSheet(QStringLiteral(
        "#TipWnd {                          background:rgb(0,180,80);                      }                      "
        "#tipWidget {                          background:rgb(0,180,80);                          border: 1px solid "
        "rgba(102,102,102,90);                          border-radius:2px;                      }                      "
        "#textEdit {                          font-size:13px;                          color:white;                    "
        "      border:none;                          background:rgb(0,180,80);}"));
    tip->SetText(text);
    // Centred at the top edge: a list 600 wide and a tip 200 wide give x = 200.
    tip->move((list->width() - tip->width()) / 2, 0);
    tip->show();
    // The list may be destroyed before the timer fires and take the tip with it; the guard is then
    // null and nothing is touched.
    const QPointer<CTipWnd> guard(tip);
    auto self = shared_from_this();
    QTimer::singleShot(kTipMs, this, [self, guard] {
        if (guard) {
            guard->hide();
            guard->deleteLater();
        }
    });
}
