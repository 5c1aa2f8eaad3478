// Opening a session into the chat window, its first page, the history pages and the jumps.

#include "im_controller.h"

#include "data/json_read.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/im_wnd.h"
#include "ui/shared/tip_wnd.h"
#include "ui/message_list/table_view/table_view.h"

#include "client_utils/session_id.h"
#include "data/user_sign_info.h"
#include "model/app_model.h"
#include "model/session_model.h"
#include "model/workspace_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFirstPageSpan = 19;
constexpr qint64 kFirstPageMaxIds = 10000;
constexpr int kOlderPageSpan = 20;
constexpr int kNewerPageSpan = 10;
constexpr int kJumpSpan = 10;
constexpr double kLocalIdStep = 0.000001;
constexpr int kSlowMs = 2000;
constexpr int kJumpDelayMs = 300;
constexpr int kReloadKind = 5;
constexpr int kNewerKind = 4;
constexpr qint64 kModifiersFreshMs = 300000;
constexpr int kLoadingLimitMs = 15000;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

void CIMController::FillOptNoticeText(CMsgInfo& msg)
{
    if (msg.msgType != kMsgTypeOptNotice || !msg.text.isEmpty() || msg.segments.empty()) {
        return;
    }
    const auto opt = SegmentAs<UIOptSegment>(msg.segments.front());
    if (!opt || opt->optType != 1) {
        return;
    }
    const QJsonObject content = msg.ContentObject();
    const QJsonObject first = content.value(QStringLiteral("zh-cn")).toArray().at(0).toObject();
    msg.text = JsonText(first.value(QStringLiteral("txt")), ClientUtils::OutsideField::Text);
}

bool CIMController::IsFractionalId(double msgId)
{
    return msgId - std::floor(msgId) > 1e-7;
}

bool CIMController::FirstPageRange(const CSessionInfo& sess, double& from, double& to)
{
    if (sess.firstMsgIdLocal == sess.maxMsgId) {
        return false;
    }
    qint64 first = std::max(sess.lastReadMsgId - kFirstPageSpan, sess.firstMsgIdLocal + 1);
    if (sess.maxMsgId - first > kFirstPageMaxIds) {
        first = sess.maxMsgId - kFirstPageSpan;
    }
    from = static_cast<double>(first);
    to = static_cast<double>(sess.maxMsgId);
    return true;
}

int CIMController::UnreadDividerPlace(const CMsgInfoList& page, qint64 lastReadMsgId, qint64 myGid,
                                      bool evenWhenAllRead)
{
    const double lastRead = static_cast<double>(lastReadMsgId);
    // Local rows (ids 0 and below) are one's own, never unread: they do not place the divider.
    const auto onServer = [](const CMsgInfo& msg) { return msg.msgId > 0; };
    // One's own messages are read even where the read position lags behind them (it is the
    // server's, and a send answered after its own push does not move it).
    const auto isRead = [&](const CMsgInfo& msg) {
        return onServer(msg) && (msg.msgId <= lastRead || (myGid != 0 && msg.sender == myGid));
    };
    const bool reachesRead = std::any_of(page.begin(), page.end(), [&](const CMsgInfo& msg) {
        return onServer(msg) && msg.msgId >= lastRead;
    });
    int lastReadIndex = -1;
    bool unreadBelow = false;
    for (int i = 0; i < static_cast<int>(page.size()); ++i) {
        if (onServer(page[i]) && !isRead(page[i])) {
            unreadBelow = true;
            break;
        }
        if (isRead(page[i])) {
            lastReadIndex = i;
        }
    }
    if (!unreadBelow && !evenWhenAllRead) {
        return -1;
    }
    return reachesRead && lastReadIndex >= 0 ? lastReadIndex + 1 : -1;
}

bool CIMController::OlderPageRange(const CSessionInfo& sess, double oldestId, double& from, double& to)
{
    if (IsFractionalId(oldestId)) {
        // A local message sits between server ids: the page ends just below it and, like any
        // older page, spans about twenty ids (not the whole history down to the first id).
        to = oldestId - std::pow(0.1, 6);
        from = std::max({0.1, std::floor(oldestId) - kOlderPageSpan, static_cast<double>(sess.firstMsgIdLocal + 1)});
        return from <= to;
    }
    from = std::max(static_cast<double>(sess.firstMsgIdLocal + 1), oldestId - kOlderPageSpan);
    to = std::min(static_cast<double>(sess.maxMsgId), oldestId - 1);
    return from <= to;
}

void CIMController::NewerPageRange(double newestId, double& from, double& to)
{
    from = IsFractionalId(newestId) ? newestId - kLocalIdStep : newestId + 1;
    to = newestId + kNewerPageSpan;
}

QString CIMController::LoadMoreAnchor(const QString& sessId, double msgId)
{
    const double whole = std::floor(msgId);
    const qint64 millionths = std::llround((msgId - whole) * 1e6);
    return QStringLiteral("%1-%2.%3").arg(sessId).arg(static_cast<qint64>(whole)).arg(millionths);
}

bool CIMController::IsAtMeMsg(const CMsgInfo& msg, qint64 lastReadMsgId, qint64 myGid)
{
    if (msg.msgId <= static_cast<double>(lastReadMsgId) || msg.msgType != kMsgTypeRichText || msg.sender == myGid) {
        return false;
    }
    for (const UISegmentPtr& segment : msg.segments) {
        const auto at = SegmentAs<UIAtSegment>(segment);
        if (at && (at->gids.count(myGid) != 0 || at->gids.count(1) != 0)) {
            return true;
        }
    }
    return false;
}

bool CIMController::IsShakeMsg(const CMsgInfo& msg)
{
    if (msg.msgType != kMsgTypeOptNotice) {
        return false;
    }
    for (const UISegmentPtr& segment : msg.segments) {
        const auto opt = SegmentAs<UIOptSegment>(segment);
        if (opt && opt->optType == 1) {
            return true;
        }
    }
    return false;
}

// --- opening

void CIMController::_leaveShownSession()
{
    _cacheInputDraft();
    if (CIMWnd* wnd = _imWnd()) {
        // The chat left drops its list first: the buttons' list set before would lay out every row
        // of it once more on the way out.
        wnd->ResetWnd();
        wnd->SetOnlineDocBtnInfoList(m_onlineDocBtnList);
    }
}

void CIMController::_onOpenSessDone(QString reqId, CSessionInfo sessInfo, IMShowInfo imShowInfo,
                                    CUserInfoList userInfoList)
{
    if (m_hooks.showMainWnd) {
        m_hooks.showMainWnd();
    }
    if (m_hooks.todoUrl) {
        m_todoUrl = m_hooks.todoUrl();
    }
    _leaveShownSession();
    _openIMWnd(reqId, sessInfo, imShowInfo, userInfoList);
    m_curSessInfo = sessInfo;
    emit onSessSelectedChanged(sessInfo);
}

void CIMController::_openIMWnd(const QString& reqId, const CSessionInfo& sessInfo, const IMShowInfo& imShowInfo,
                               const CUserInfoList& users)
{
    CIMWnd* wnd = _imWnd();
    if (wnd) {
        wnd->_onExitMultiSelectModel();
    }
    ZLOG_INFO << "sessId=" << sessInfo.sessionId << ", sessType=" << sessInfo.type;
    m_sessInfoCache[sessInfo.sessionId] = sessInfo;
    for (const CUserInfo& user : users) {
        m_userInfoCache[user.gid] = user;
    }
    m_imShowInfoCache[sessInfo.sessionId] = imShowInfo;
    m_curSessId = sessInfo.sessionId;

    if (sessInfo.type == 3) {
        emit onOpenSystemMessageWnd();
        return;
    }
    if (sessInfo.type == 2) {
        emit onOpenBroadcastMessageWnd();
        return;
    }
    if (!wnd) {
        ZLOG_ERROR << "no chat window for session:" << sessInfo.sessionId;
        return;
    }
    if (m_hooks.showChatsPage) {
        m_hooks.showChatsPage();
    }
    ZLOG_INFO << "create IMWnd, sessId:" << sessInfo.sessionId;
    // The file assistant takes the application header whatever type it comes with: a chat with
    // oneself has nobody to invite, shake or assist.
    switch (ClientUtils::IsFileAssistantSessId(sessInfo.sessionId) ? kAppSessionType : sessInfo.type) {
    case 0:
    case 10: {
        _createSingleSessIMWnd(sessInfo, imShowInfo);
        const qint64 peer = ClientUtils::GetPeerGidFromSessId(sessInfo.sessionId, m_myGid);
        if (m_workspaceModel && peer != 0) {
            const std::weak_ptr<CIMController> weak = weak_from_this();
            const QString sessId = sessInfo.sessionId;
            m_workspaceModel->GetUserSignList({peer}).then([weak, this, sessId](const std::list<UserSignInfo>& signs) {
                const auto self = weak.lock();
                if (!self || !m_imWnd || m_imWnd->GetSessionId() != sessId) {
                    return;
                }
                for (const UserSignInfo& sign : signs) {
                    m_imWnd->SetUserSign(sign.sign);
                }
            });
        }
        break;
    }
    case 1:
    case 11:
        _createMultiSessIMWnd(sessInfo, imShowInfo, users);
        break;
    case 6:
        _createAppSessIMWnd(sessInfo, imShowInfo);
        break;
    default:
        break;
    }
    const auto draft = m_sessDraftMap.find(sessInfo.sessionId);
    if (draft != m_sessDraftMap.end()) {
        for (const CMsgInfo& msg : draft->second) {
            wnd->InsertMsgToInputEdit(msg);
        }
        m_sessDraftMap.erase(draft);
    }
    wnd->UpdateSessInfo(sessInfo);
    GetLastMsgList(sessInfo, false, false, reqId);
    wnd->ClearNewMsgList();
}

void CIMController::_createSingleSessIMWnd(const CSessionInfo& sessInfo, const IMShowInfo& imShowInfo)
{
    CIMWnd* wnd = _imWnd();
    wnd->SetInviteBtnVisible(true);
    wnd->SetTitleEditable(imShowInfo.title, true);
    wnd->SetPersonInfo(imShowInfo);
    wnd->ShowSidePanel(false);
    wnd->SetSettingBtnVisible(true);
    wnd->SetSidePage(0);
    wnd->SetCurSession(sessInfo);
    wnd->SetShakeBtnVisible(true);
    _updateEntConfigState();
    if (m_sessionModel) {
        const QPointer<CIMWnd> guarded(wnd);
        const QString sessId = sessInfo.sessionId;
        m_sessionModel->GetRemoteAssistanceDisplay().then([guarded, sessId](bool shown) {
            if (guarded && guarded->GetSessionId() == sessId) {
                guarded->ShowVncBtn(shown);
                // The enterprise's remote-desktop switch is the user's right to view a shared desktop.
                guarded->SetRemoteDesktopPermission(1, shown ? 1 : 0, std::string());
            }
        });
    }
}

void CIMController::_createMultiSessIMWnd(const CSessionInfo& sessInfo, const IMShowInfo& imShowInfo,
                                          const CUserInfoList& /*users*/)
{
    CIMWnd* wnd = _imWnd();
    wnd->SetInviteBtnVisible(true);
    wnd->SetCurSession(sessInfo);
    const bool isOwner = sessInfo.initiator == m_myGid;
    const bool ownerInSession = sessInfo.initiator != 0 && sessInfo.members.count(sessInfo.initiator) != 0;
    wnd->SetSessRight(isOwner, ownerInSession, sessInfo.right);
    wnd->SetSettingBtnVisible(true);
    wnd->SetMainTitle(imShowInfo.title);
    if (sessInfo.isGroup) {
        wnd->SetGroupFilesBtnVisible(true);
    }
    wnd->SetVoteBtnVisible(true);
    if (ClientUtils::IsRcaSessType(sessInfo.type)) {
        wnd->SetVoteBtnEnabled(false);
    }
    wnd->SetPersonInfo(imShowInfo);
    wnd->ShowSidePanel(true);
    wnd->SetSidePage(1);
    if (m_sessionModel) {
        // The side panel's announcement, and whether its unconfirmed banner shows.
        const QPointer<CIMController> self(this);
        m_sessionModel->GetAnnouncement(sessInfo.sessionId, [self](bool ok, const GroupAnnouncementInfo& info) {
            if (self) {
                self->_handleIMWndGetAnnouncement(ok, info);
            }
        });
    }
    _resetMultiPaticipantList(sessInfo.sessionId);
    // Editors of the announcement: from the server at most every five minutes per session.
    if (m_sessionModel) {
        const QString sessId = sessInfo.sessionId;
        const auto known = m_announceModifiersTime.constFind(sessId);
        const QPointer<CIMController> self(this);
        const auto apply = [self, sessId](bool ok, const std::set<qint64>& gids) {
            if (self) {
                self->_handleIMWndGetAnnouncementModifiers(ok, sessId, gids);
            }
        };
        if (known != m_announceModifiersTime.cend() && nowMs() - known.value() <= kModifiersFreshMs) {
            m_sessionModel->GetAnnouncementModifiersFromLocal(sessId, apply);
        } else {
            m_sessionModel->GetAnnouncementModifiers(sessId, apply);
            m_announceModifiersTime[sessId] = nowMs();
        }
        _askSessMute(sessId);
    }
    _updateEntConfigState();
    _preloadVoteWnd();
}

void CIMController::_createAppSessIMWnd(const CSessionInfo& sessInfo, const IMShowInfo& imShowInfo)
{
    CIMWnd* wnd = _imWnd();
    wnd->SetInviteBtnVisible(false);
    wnd->SetSettingBtnVisible(false);
    wnd->SetSubTitle(QString());
    wnd->SetSubTitleVisible(false);
    wnd->ShowSidePanel(false);
    wnd->SetTitleEditable(imShowInfo.title, false);
    wnd->SetReceiptMode(3);
    wnd->SetAppSessInfo(imShowInfo);
    wnd->SetSidePage(3);
    wnd->SetCurSession(sessInfo);
    if (sessInfo.type == kAppSessionType && m_workspaceModel) {
        m_workspaceModel->SendAppOpenMsg(sessInfo.sessionId);
        const QPointer<CIMWnd> guarded(wnd);
        m_workspaceModel->GetAppMenuInfoList(sessInfo.sessionId)
            .then([guarded](const std::pair<QString, AppMenuInfoList>& menus) {
                if (guarded && guarded->GetSessionId() == menus.first) {
                    guarded->SetAppToolBtnVisible(!menus.second.empty());
                }
            });
    }
}

// --- the first page

void CIMController::GetLastMsgList(const CSessionInfo& sessInfo, bool keepList, bool scrollToBottom,
                                   const QString& reqId)
{
    double from = 0;
    double to = 0;
    if (!m_sessionModel) {
        return;
    }
    if (!FirstPageRange(sessInfo, from, to)) {
        // No message of the server to show: the page still brings the rows the user wrote here
        // that wait for the server or failed.
        from = static_cast<double>(sessInfo.firstMsgIdLocal) + 1.0;
        to = static_cast<double>(sessInfo.maxMsgId);
    }
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    const qint64 asked = nowMs();
    const std::weak_ptr<CIMController> weak = weak_from_this();
    SessMsgReq req;
    req.sessionId = sessInfo.sessionId;
    req.from = from;
    req.to = to;
    req.kind = 0;
    req.floor = static_cast<double>(sessInfo.firstMsgId);
    m_sessionModel->AsyncGetMsgInfoList(req, true)
        .then([weak, this, timer, asked, keepList, sessInfo, scrollToBottom, reqId](const std::vector<CMsgInfo>& list) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (timer->elapsed() > kSlowMs) {
                ZLOG_WARNING << "AsyncGetMsgInfoList pull request, spent:" << nowMs() - asked;
            }
            _onFirstPage(sessInfo, keepList, scrollToBottom, reqId, list);
        });
}

void CIMController::_onFirstPage(const CSessionInfo& sess, bool keepList, bool scrollToBottom, const QString& reqId,
                                 CMsgInfoList list)
{
    CIMWnd* wnd = _imWnd();
    const QString sessId = sess.sessionId;
    _updateReceiptMsgIds(sessId, list);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->msgId > 0) {
            m_sessNewestMsgId[it->sessionId] = static_cast<qint64>(it->msgId);
            break;
        }
        it->sessType = sess.type;
    }
    // A page for a session the window no longer shows is dropped whole.
    if (!wnd || wnd->GetSessionId() != sessId) {
        return;
    }
    if (!keepList) {
        m_reloadMarker = 0;
        wnd->ClearMsgList();
        // Read from the store after they were written: the rows parked for a newer page are in it.
        _placeParked(sessId, false);
    }
    const qint64 lastRead = sess.lastReadMsgId;
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    if (const int place = UnreadDividerPlace(list, lastRead, DividerReader(sess, myGid)); place >= 0) {
        CMsgInfo divider;
        divider.msgType = kMsgTypeHistoryTip;
        divider.msgId = 0;
        divider.sendTime = 0;
        divider.sessionId = sessId;
        list.insert(list.begin() + place, divider);
    }
    QList<qint64> atIds;
    QList<qint64> unreadIds;
    for (CMsgInfo& msg : list) {
        if (msg.msgType == kMsgTypeHistoryTip) {
            continue;
        }
        if (IsAtMeMsg(msg, lastRead, myGid)) {
            atIds.append(static_cast<qint64>(msg.msgId));
        } else if (msg.msgId > static_cast<double>(lastRead)) {
            unreadIds.append(static_cast<qint64>(msg.msgId));
        }
        msg.sessType = sess.type;
        FillOptNoticeText(msg);
        if (msg.receipt == QStringLiteral("-")) {
            msg.receiptMap.clear();
        }
    }
    if (atIds.isEmpty()) {
        wnd->ClearAtMsgList();
    } else {
        wnd->SetAtMsgList(atIds, sessId);
    }
    if (unreadIds.isEmpty()) {
        wnd->ClearUnreadMsgList();
    } else {
        wnd->SetUnreadMsgList(unreadIds, sessId);
    }
    QElapsedTimer insert;
    insert.start();
    wnd->InitMsgList(list);
    // A message sent while the page was read stays on screen (each row once, by request id), in
    // the order typed: their local send times grow with each one, unlike their request ids.
    std::vector<const CMsgInfo*> pendingRows;
    for (const auto& [reqId, pending] : m_reqMsgMap) {
        if (pending.sessionId == sessId) {
            pendingRows.push_back(&pending);
        }
    }
    std::stable_sort(pendingRows.begin(), pendingRows.end(),
                     [](const CMsgInfo* a, const CMsgInfo* b) { return a->sendTime < b->sendTime; });
    for (const CMsgInfo* pending : pendingRows) {
        wnd->InsertMsg(*pending);
    }
    if (insert.elapsed() > kSlowMs) {
        ZLOG_WARNING << "end to insert to imWnd, spent:" << insert.elapsed();
    }
    if (!list.empty() && sess.lastReadMsgId != sess.maxMsgId && m_sessionModel) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->msgId > 0) {
                m_sessionModel->UpdateLastReadMsgId(it->sessionId, static_cast<qint64>(it->msgId), it->sendTime);
                break;
            }
        }
    }
    if (MsgListDelegate* delegate = wnd->GetMsgListDelegate()) {
        delegate->SetLoadMoreMsgId(QString());
    }
    if (_isMainWndActive()) {
        _checkAndUpdateReceiptMsgStatus(sessId);
        wnd->UpdateMsgTips();
    }
    if (scrollToBottom) {
        wnd->ScrollMsgListToBottom();
    }
    if (m_locateMsgIds.value(sessId) > 0) {
        const std::weak_ptr<CIMController> weak = weak_from_this();
        QTimer::singleShot(kJumpDelayMs, this, [weak, this, reqId] {
            if (weak.lock()) {
                _tryPendingJump(reqId);
            }
        });
    }
    _showStoredSincePage(sess, list);
}

void CIMController::_showStoredSincePage(const CSessionInfo& sess, const CMsgInfoList& page)
{
    if (!m_sessionModel) {
        return;
    }
    double newest = static_cast<double>(sess.maxMsgId);
    for (const CMsgInfo& msg : page) {
        newest = std::max(newest, std::floor(msg.msgId));
    }
    // From the store only: a push is stored before it is announced and a send's row before it
    // leaves, so whatever the page missed is there by now; ids beyond the newest are never asked
    // of the server. The range starts at the newest: rows written meanwhile follow it.
    SessMsgReq req;
    req.sessionId = sess.sessionId;
    req.from = newest;
    req.to = newest + kNewerPageSpan;
    req.floor = req.to;
    const std::weak_ptr<CIMController> weak = weak_from_this();
    const QString sessId = sess.sessionId;
    const int sessType = sess.type;
    m_sessionModel->AsyncGetMsgInfoList(req, true).then([weak, this, sessId, sessType, newest](const std::vector<CMsgInfo>& list) {
        const auto self = weak.lock();
        CIMWnd* wnd = self ? _imWnd() : nullptr;
        if (!wnd || wnd->GetSessionId() != sessId) {
            return;
        }
        CMsgInfoList arrived;
        for (CMsgInfo msg : list) {
            if (msg.msgId <= 0) {
                // An unsent row: shown once, by request id, as a send shows it.
                msg.sessType = sessType;
                wnd->InsertMsg(msg);
            } else if (msg.msgId > newest && !IsFractionalId(msg.msgId)) {
                arrived.push_back(msg);
            }
        }
        if (!arrived.empty()) {
            _updateReceiptMsgIds(sessId, arrived);
            _showNewerMsgs(sessId, arrived, true);
        }
    });
}

void CIMController::_tryPendingJump(const QString& reqId)
{
    CIMWnd* wnd = _imWnd();
    const qint64 target = m_locateMsgIds.value(m_curSessId);
    if (!wnd || target <= 0) {
        return;
    }
    if (wnd->PosToMsg(target)) {
        m_locateMsgIds[m_curSessId] = 0;
        return;
    }
    const QString id = reqId.isEmpty() ? ClientUtils::CreateUuid() : reqId;
    _askPage(id, m_curSessId, static_cast<double>(target - kJumpSpan), static_cast<double>(target + kJumpSpan),
             kReloadKind);
}

void CIMController::_askPage(const QString& reqId, const QString& sessId, double from, double to, int fromType)
{
    m_historyReqIds.insert(reqId);
    m_reqSessIdMap[reqId] = sessId;
    if (m_sessionModel) {
        m_sessionModel->GetSessMsgInfoList(reqId, sessId, from, to, true, fromType);
    }
}

// --- creation results, dismissed groups, other open paths

void CIMController::_onCreateSingleSessDone(QString reqId, CSessionInfo sessInfo, IMShowInfo imShowInfo,
                                            CUserInfo userInfo, bool isFromForward)
{
    _leaveShownSession();
    _openIMWnd(reqId, sessInfo, imShowInfo, CUserInfoList{userInfo});
    if (!isFromForward) {
        m_curSessInfo = sessInfo;
        emit onSessSelectedChanged(sessInfo);
    }
}

void CIMController::_onCreateMultipleSessDone(QString reqId, CSessionInfo sessInfo, IMShowInfo imShowInfo,
                                              CUserInfoList userInfoList, bool isFromForward)
{
    _leaveShownSession();
    _openIMWnd(reqId, sessInfo, imShowInfo, userInfoList);
    if (!isFromForward) {
        m_curSessInfo = sessInfo;
        emit onSessSelectedChanged(sessInfo);
    }
}

void CIMController::_onCreateAppSessionDone(CSessionInfo sessInfo, IMShowInfo imShowInfo, bool isFromForward)
{
    _leaveShownSession();
    _openIMWnd(ClientUtils::CreateUuid(), sessInfo, imShowInfo, CUserInfoList());
    if (!isFromForward) {
        m_curSessInfo = sessInfo;
        emit onSessSelectedChanged(sessInfo);
    }
}

void CIMController::_onDestoryGroupSessEvent(QString sessId)
{
    m_sessInfoCache.erase(sessId);
    _closeSessionSettingWnd(sessId);
    if (m_imWnd && m_imWnd->GetSessionId() == sessId) {
        _leaveShownSession();
        if (m_hooks.showDefaultPage) {
            m_hooks.showDefaultPage();
        }
    }
    if (m_hooks.removeRecentSess) {
        m_hooks.removeRecentSess(sessId);
    }
}

void CIMController::ShakeWnd()
{
    if (CIMWnd* wnd = _imWnd()) {
        wnd->ShakeWnd();
    }
}

void CIMController::_onChangeMsgIdToFloatSucc(CSessionInfo session)
{
    if (session.sessionId == m_curSessId && _imWnd()) {
        GetLastMsgList(session, false, true, QString());
    }
}

void CIMController::OpenSessById(const QString& sessId)
{
    if (m_sessionModel) {
        m_sessionModel->OpenSess(QString(), sessId);
    }
}

void CIMController::OpenSessByAccount(const QString& account)
{
    if (m_sessionModel) {
        m_sessionModel->OpenSessByAccount(account);
    }
}

void CIMController::_onSendMsg(qint64 gid)
{
    if (gid != 0 && m_sessionModel) {
        m_sessionModel->PrepareCreateSingleSess(ClientUtils::CreateUuid(), m_myGid, gid);
    }
}

void CIMController::LocateMsg(const QString& json)
{
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString sessId = object.value(QStringLiteral("sessionId")).toString();
    // Ids are 64-bit: a 32-bit read would turn ids above 2^31 into garbage.
    const QJsonValue idValue = object.value(QStringLiteral("msgId"));
    const qint64 msgId =
        idValue.isString() ? idValue.toString().toLongLong() : static_cast<qint64>(idValue.toDouble());
    if (sessId.isEmpty() || msgId <= 0) {
        ZLOG_WARNING << "LocateMsg: no session or message in the request";
        return;
    }
    const QString reqId = ClientUtils::CreateUuid();
    if (m_hooks.showMainWnd) {
        m_hooks.showMainWnd();
    }
    m_locateMsgIds[sessId] = msgId;
    m_curSessId = sessId;
    if (!IsSessShown(sessId)) {
        if (m_sessionModel) {
            m_sessionModel->OpenSess(reqId, sessId);
        }
        return;
    }
    if (m_imWnd->PosToMsg(msgId)) {
        m_locateMsgIds[m_curSessId] = 0;
        return;
    }
    _askPage(reqId, m_curSessId, static_cast<double>(msgId - kJumpSpan), static_cast<double>(msgId + kJumpSpan),
             kReloadKind);
}

// --- history pages

void CIMController::_onLoadMoreMsgListAtTop(QString sessId, double msgId, int fromType)
{
    CSessionInfo sess;
    if (!_getCacheSessInfo(sessId, sess)) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return;
    }
    CIMWnd* wnd = _imWnd();
    double from = 0;
    double to = 0;
    if (OlderPageRange(sess, msgId, from, to)) {
        _askPage(ClientUtils::CreateUuid(), sessId, from, to, fromType);
    }
    if (wnd && wnd->GetMsgListDelegate()) {
        wnd->GetMsgListDelegate()->SetLoadMoreMsgId(LoadMoreAnchor(sessId, msgId));
    }
}

void CIMController::_onLoadMoreMsgAtBottom(QString sessId, double msgId, int fromType)
{
    if (sessId.isEmpty() || msgId == 0 || !m_sessionModel) {
        return;
    }
    double from = 0;
    double to = 0;
    NewerPageRange(msgId, from, to);
    ZLOG_INFO << "sessId:" << sessId << " ,msgid:" << QString::asprintf("%f", msgId) << ",fromType:" << fromType;
    _askPage(ClientUtils::CreateUuid(), sessId, from, to, kNewerKind);
}

void CIMController::_onGetSessHistoryMsgInfoListDone(QString reqId, CMsgInfoList msgList, int fromType)
{
    // Each answer is used once; its request entries go with it.
    if (!m_historyReqIds.remove(reqId)) {
        return;
    }
    const QString asked = _takeAskedSess(reqId);
    if (!_isAnswerForShownSess(asked)) {
        // A late page of a session the user left: the chat shown now is not touched. The rows
        // parked for that page are stored and on their way; that session's pages bring them back.
        if (fromType == kReloadKind) {
            _placeParked(asked, false);
        }
        return;
    }
    CIMWnd* wnd = _imWnd();
    const QString shown = wnd->GetSessionId();
    const qint64 locateId = m_locateMsgIds.value(shown);
    if (fromType == kReloadKind) {
        if (m_reloadMarker > 0) {
            const bool found = std::any_of(msgList.begin(), msgList.end(), [this](const CMsgInfo& msg) {
                return static_cast<qint64>(msg.msgId) == m_reloadMarker && !IsFractionalId(msg.msgId);
            });
            if (!found) {
                _hideWaitingTip();
                _showTipWnd(tr("Unable to locate the original message"), QStringLiteral(":/common_res/10000_001.png"),
                            1500);
                return;
            }
            wnd->ClearMsgList();
            wnd->ClearUnreadMsgList();
        } else if (m_reloadMarker == 0) {
            wnd->ClearMsgList();
        } else if (locateId > 0) {
            wnd->ClearMsgList();
            wnd->ClearUnreadMsgList();
        }
    }
    _updateReceiptMsgIds(shown, msgList);
    const auto first = std::find_if(msgList.begin(), msgList.end(), [](const CMsgInfo& msg) { return msg.msgId > 0; });
    if (first == msgList.end() || first->sessionId != shown) {
        // "Loading" stays only while its page is awaited.
        if (fromType == kReloadKind) {
            _hideWaitingTip();
            _placeParked(shown, true);
        }
        return;
    }
    if (fromType == 0) {
        wnd->InsertHistoryMsgList(msgList, true);
        return;
    }
    if (fromType != kReloadKind) {
        _showNewerMsgs(shown, msgList, false);
        return;
    }
    const bool parked = std::any_of(m_waitSendMsgList.begin(), m_waitSendMsgList.end(),
                                    [&shown](const CMsgInfo& msg) { return msg.sessionId == shown; });
    if (m_reloadMarker == kWaitSendMarker && parked) {
        // The newest page takes the place of the older one shown, and the rows typed meanwhile
        // (shown at its foot so far) follow it.
        wnd->ClearMsgList();
    }
    wnd->InsertHistoryMsgList(msgList, false);
    _hideWaitingTip();
    if (m_reloadMarker > 0) {
        wnd->ScrollToMsg(m_reloadMarker);
    } else if (m_reloadMarker == 0) {
        if (CTableView* view = wnd->GetMsgListWidget()) {
            view->ScrollToBottom();
        }
        wnd->ClearNewMsgList();
    }
    _placeParked(shown, true);
    if (m_reloadMarker == kWaitSendMarker && parked) {
        wnd->ScrollMsgListToBottom();
    }
    if (locateId > 0 && wnd->PosToMsg(locateId)) {
        m_locateMsgIds[m_curSessId] = 0;
    }
}

void CIMController::NotifyIMWndShow()
{
    if (!m_curSessId.isEmpty()) {
        _onIMWndShow(m_curSessId);
    }
}

void CIMController::UpdateUIMsgInfoList(const QString& sessId, qint64 from, qint64 to)
{
    ZLOG_INFO << "sessId:" << sessId << " ,from:" << from << ",to:" << to;
    _askPage(ClientUtils::CreateUuid(), sessId, static_cast<double>(from), static_cast<double>(to), kNewerKind);
}

void CIMController::_onIMWndShow(QString sessId)
{
    if (!IsSessShown(sessId) || !m_imWnd->IsMsgListLoaded()) {
        return;
    }
    _checkAndUpdateReceiptMsgStatus(sessId);
    qint64 minId = 0;
    qint64 maxId = 0;
    int count = 0;
    m_imWnd->GetMsgIdRange(minId, maxId, count);
    const CSessionInfo& sess = m_sessInfoCache[sessId];
    if (sessId == m_curSessId && sess.lastReadMsgId != sess.maxMsgId && m_sessionModel && maxId > 0) {
        m_sessionModel->UpdateLastReadMsgId(sessId, maxId, nowMs());
    }
}

void CIMController::_onUIReLoadUnreadMsgListAtBottom(QString sessId, qint64 unreadFromMsgId, qint64 unreadToMsgId,
                                                     qint64 refMsgId)
{
    if (!m_sessionModel) {
        return;
    }
    // Shown until its page arrives (the answer closes it), not for a few milliseconds.
    _hideWaitingTip();
    _showTipWnd(tr("Loading"), QStringLiteral(":/im_wnd/20000_005_s16.gif"), 0);
    // The model sends nothing for a range it has no message of: the tip must not stay for good.
    const QPointer<CTipWnd> loading = m_tipWnd;
    QTimer::singleShot(kLoadingLimitMs, this, [this, loading] {
        if (loading && loading == m_tipWnd) {
            _hideWaitingTip();
        }
    });
    m_reloadMarker = refMsgId;
    _askPage(ClientUtils::CreateUuid(), sessId, static_cast<double>(unreadFromMsgId - 20),
             static_cast<double>(unreadToMsgId), kReloadKind);
    CSessionInfo& sess = m_sessInfoCache[sessId];
    if (sess.lastReadMsgId != 0 && unreadToMsgId > sess.lastReadMsgId) {
        m_sessionModel->UpdateLastReadMsgId(sessId, unreadToMsgId, nowMs());
    }
}
