// Single-message actions: recall within the time limit and its answers, replies and the jump to a
// quoted message, save as, the user card and the remote-desktop paste.

#include "im_controller.h"

#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"

#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "data/content_segments.h"
#include "model/app_model.h"
#include "model/file_model.h"
#include "model/session_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QDateTime>

// Carries out what the user does to one message in a chat. A recall is first measured against the
// time limit: RecallRefusalText returns an empty text when the recall may go on, so with a limit
// of 120 an age of 120 passes and 121 is refused, unless the caller is exempt. A passing recall
// goes to the session model, and _onRevokeMsgDone and _onGetRevokeEvent meet in one place that
// marks the row. Replies and quote jumps work on the window directly, and a jump asks for a page
// when the row is not loaded.
QString CIMController::RecallRefusalText(qint64 ageSec, int limitSec, bool exempt)
{
    if (exempt || ageSec <= limitSec) {
        return {};
    }
    if (limitSec > 3600) {
        return tr("Failed to recall, message has been sent over %1 hours").arg(limitSec / 3600);
    }
    return tr("Failed to recall, message has been sent over %1 mins").arg(limitSec / 60);
}

// m_clock, when set, replaces the system clock; it has to count milliseconds since the epoch too,
// because ages are taken against sendTime.
qint64 CIMController::_now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void CIMController::_onRevokeSessionMsg(CMsgInfo msg)
{
    ZLOG_INFO << "begin to revoke msg" << static_cast<qint64>(msg.msgId);
    if (m_curSessId.isEmpty() || !m_sessionModel) {
        return;
    }
    // The message's own session: a menu of another window may hand in a message of another chat.
    const QString sessId = msg.sessionId.isEmpty() ? m_curSessId : msg.sessionId;
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    // Whole seconds, the rest dropped: a message 120.9 s old counts as 120 and still passes a
    // limit of 120.
    const qint64 ageSec = (_now() - msg.sendTime) / 1000;
    const CSessionInfo& sess = m_sessInfoCache[sessId];
    // The session's initiator is exempt from the limit. A gid of 0 is ruled out first, or it would
    // match a session whose initiator is also 0.
    const QString refusal = RecallRefusalText(ageSec, m_revokeTimeLimit, myGid != 0 && sess.initiator == myGid);
    if (!refusal.isEmpty()) {
        _onRevokeMsgFailDone(sessId, refusal);
        return;
    }
    const bool own = msg.sender == myGid;
    const int role = GetMemberRole(sessId, myGid);
    // Recalling one's own message is never an administrator's recall, whatever the role; the flags
    // below all build on this.
    const bool byAdmin = !own && role > 0;
    RevokeMsgShowInfo info;
    info.content = msg.content;
    info.adminRevoke = byAdmin;
    // An administrator is named as such, not as the owner.
    info.managerRevoke = byAdmin && role == 1;
    info.isSelf = own;
    QString account = msg.senderInfo.account.isEmpty() ? msg.senderAccount : msg.senderInfo.account;
    QString chsName = msg.senderInfo.chsName.isEmpty() ? msg.senderName : msg.senderInfo.chsName;
    info.senderName = ClientUtils::FormatUserName(m_nameDisplayMode, account, chsName);
    info.isMyselfAdmin = byAdmin;
    m_sessionModel->RevokeSessionMsg(sessId, static_cast<qint64>(msg.msgId), info);
}

void CIMController::_onRevokeMsgDone(QString sessId, qint64 msgId, RevokeMsgShowInfo revokeMsgShowInfo)
{
    EventInfo event;
    event.sessionId = sessId;
    event.msgId = static_cast<double>(msgId);
    _onGetRevokeEvent(event, revokeMsgShowInfo);
}

// Only the chat on screen has a row to mark; an event for another session changes nothing here.
void CIMController::_onGetRevokeEvent(EventInfo event, RevokeMsgShowInfo revokeMsgShowInfo)
{
    CIMWnd* wnd = _imWnd();
    if (wnd && wnd->GetSessionId() == event.sessionId) {
        wnd->SetMsgRevoked(event, revokeMsgShowInfo);
    }
}

void CIMController::_onRevokeMsgFailDone(QString sessId, QString tipShow)
{
    // The answer may come after the user has moved to another chat, where this tip would make no
    // sense.
    if (sessId == m_curSessId) {
        _showTipWnd(tipShow, QStringLiteral(":/common_res/10000_001.png"), 1500);
    }
}

void CIMController::_mentionInInput(qint64 gid, const QString& fallbackName)
{
    CIMWnd* wnd = _imWnd();
    if (!wnd) {
        return;
    }
    const auto it = m_userInfoCache.find(gid);
    QString name = fallbackName;
    // An entry with gid 0 counts as no entry, and the caller's name is used instead.
    if (it != m_userInfoCache.end() && it->second.gid != 0) {
        name = ClientUtils::FormatUserName(m_nameDisplayMode, it->second.account, it->second.chsName);
    }
    wnd->InsertAtObject(QStringLiteral("@") + name, gid, QString());
}

void CIMController::_onReplyMsg(CMsgInfo msg)
{
    ZLOG_INFO << "begin to reply msg" << static_cast<qint64>(msg.msgId);
    // Rows not yet accepted by the server carry a negative id, so they cannot be quoted.
    if (msg.msgId <= 0) {
        ZLOG_ERROR << "get richedit msgId by pos fail";
        return;
    }
    CIMWnd* wnd = _imWnd();
    if (!wnd) {
        return;
    }
    // Done before the reply object goes in, since both the quote and the mention below take the
    // name from senderInfo.
    const auto cached = m_userInfoCache.find(msg.sender);
    if (cached != m_userInfoCache.end() && cached->second.gid != 0) {
        msg.senderInfo = cached->second;
    }
    wnd->InsertReplyObject(msg);
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    CSessionInfo sess;
    // The quoted sender is mentioned only in a group, and not when quoting oneself.
    if (_getCacheSessInfo(msg.sessionId, sess) && ClientUtils::IsGroupSessType(sess.type) && msg.sender != myGid) {
        const QString account = msg.senderInfo.account.isEmpty() ? msg.senderAccount : msg.senderInfo.account;
        const QString chsName = msg.senderInfo.chsName.isEmpty() ? msg.senderName : msg.senderInfo.chsName;
        _mentionInInput(msg.sender, ClientUtils::FormatUserName(m_nameDisplayMode, account, chsName));
    }
}

void CIMController::_onRelpyMsgClicked(CMsgInfo msg)
{
    // A quote counts only as the first segment of the message.
    const auto quote = msg.segments.empty() ? nullptr : SegmentAs<UIReferenceSegment>(msg.segments.front());
    if (!quote) {
        ZLOG_INFO << "quote click on a message without a quote:" << static_cast<qint64>(msg.msgId);
        return;
    }
    const auto id = static_cast<qint64>(quote->msgId);
    CIMWnd* wnd = _imWnd();
    if (!wnd || id <= 0 || m_curSessId.isEmpty()) {
        return;
    }
    // No page is asked for when the row is already in the list.
    if (wnd->ScrollToMsg(id)) {
        return;
    }
    // The page's answer clears the list and shows the window around this id, or says it is gone.
    m_reloadMarker = id;
    _hideWaitingTip();
    _showTipWnd(tr("Loading"), QStringLiteral(":/im_wnd/20000_005_s16.gif"), 0);
    // Ten ids to either side: for message 500 the range is 490 to 510.
    _askPage(ClientUtils::CreateUuid(), m_curSessId, static_cast<double>(id - 10), static_cast<double>(id + 10), 5);
}

void CIMController::_onSaveAsBtnClicked(CMsgInfo& msg, QString path)
{
    if (!m_fileModel || path.isEmpty()) {
        return;
    }
    // msg is a reference, so the chosen path also stays in the caller's message.
    msg.fileInfo.filePath = path;
    if (msg.msgType == kMsgTypeVideo) {
        m_fileModel->DownloadVideo(msg);
    } else {
        m_fileModel->DownloadFile(msg, false, true);
    }
}

void CIMController::_onUserImgClicked(int64_t gid, QPoint pos)
{
    if (m_showUserCard) {
        m_showUserCard(gid, pos);
    } else {
        ZLOG_INFO << "user card: no card controller yet, gid:" << gid;
    }
}

void CIMController::_onPasteRemoteDesktopMimeData(QString json)
{
    CIMWnd* wnd = _imWnd();
    if (CInputTextEdit* input = wnd ? wnd->GetInputTextEdit() : nullptr) {
        input->InsertRemoteDesktopObject(json);
    }
}
