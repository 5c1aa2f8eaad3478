// The chat controller's group announcement: re-reading it and its editors when the server says they
// changed, the side panel, the editing right, the confirmation reminder and the notifying post.

#include "im_controller.h"

#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/session_setting_wnd.h"

#include "client_utils/session_id.h"
#include "data/text_edit_packer.h"
#include "model/session_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QDateTime>

bool CIMController::MayEditAnnouncement(int role, const std::set<qint64>& editors, qint64 myGid)
{
    return role > 0 || editors.count(myGid) != 0;
}

CMsgInfo CIMController::AnnouncementMsg(const GroupAnnouncementInfo& info, int sessType, qint64 myGid, qint64 nowMs)
{
    // Title "Rules" and content "Be kind" give "Rules", "Be kind" and a closing line break, so the
    // mention of everyone that is packed next starts on a line of its own.
    const QString text = info.title + QLatin1Char('\n') + info.content + QLatin1Char('\n');
    CTextEditPacker packer;
    packer.AddText(text);
    packer.AddAtUser(1, QLatin1Char('@') + tr("All") + QLatin1Char(' '), false);
    CMsgInfo msg;
    msg.reqId = ClientUtils::CreateUuid();
    msg.sessionId = info.sessionId;
    // The user posts it now, whatever the stored record says about its author and time.
    msg.sender = myGid;
    msg.sendTime = nowMs;
    msg.sendState = 1;
    msg.content = packer.ToContentJson();
    msg.msgType = packer.msgType;
    msg.ParseContent();
    // Assigned after ParseContent, so the plain title and body stay here whatever the parsing
    // stored; the mention is only in the packed content.
    msg.text = text;
    msg.sessType = sessType;
    return msg;
}

void CIMController::_onGetAnnouncementUpdate(QString sessId)
{
    if (!m_sessionModel) {
        return;
    }
    const QPointer<CIMController> self(this);
    m_sessionModel->GetAnnouncement(sessId, [self](bool ok, const GroupAnnouncementInfo& info) {
        if (self) {
            // The update is shown but not posted: with true here, each client that receives the
            // change would send its own copy into the group.
            self->HandleSetAnnouncement(ok, info, false);
        }
    });
}

void CIMController::_onGetAnnouncementModifiersUpdate(QString sessId)
{
    if (!m_sessionModel) {
        return;
    }
    const QPointer<CIMController> self(this);
    m_sessionModel->GetAnnouncementModifiers(sessId, [self, sessId](bool ok, const std::set<qint64>& gids) {
        if (self) {
            self->_handleIMWndGetAnnouncementModifiers(ok, sessId, gids);
        }
    });
}

bool CIMController::_shownGroup(const QString& sessId)
{
    const auto sess = m_sessInfoCache.find(sessId);
    if (sess == m_sessInfoCache.end()) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return false;
    }
    if (!ClientUtils::IsGroupSessType(sess->second.type)) {
        ZLOG_ERROR << "GetAnnouncement, Session is not multi, sessId:" << sessId;
        return false;
    }
    return true;
}

// Works in two independent parts: the reminder signal goes out for whichever session the answer
// names, while the side panel is filled only if that session is the one on screen.
void CIMController::_handleIMWndGetAnnouncement(bool ok, const GroupAnnouncementInfo& info)
{
    const QString sessId = info.sessionId;
    if (!ok) {
        ZLOG_ERROR << "GetAnnouncement failed, sessId:" << sessId;
        return;
    }
    const bool empty = info.title.isEmpty() && info.content.isEmpty();
    if (m_sessionModel) {
        if (empty || !info.isNeedCheck) {
            emit m_sessionModel->onShowUncheckedAnnoce(sessId, false);
        } else if (info.gid != m_myGid) {
            // The status answer may come after the controller is gone, hence the guarded pointer.
            // No query is made when info.gid is the user's own, and the reminder is then left as
            // it was.
            const QPointer<CIMController> self(this);
            m_sessionModel->GetAnnouncementCheckStatus(sessId, m_myGid)
                .then([self, sessId](const std::pair<bool, bool>& answer) {
                    if (!self || !self->m_sessionModel) {
                        return;
                    }
                    if (!answer.first) {
                        ZLOG_INFO << "GetAnnouncementCheckStatus  failed!";
                        return;
                    }
                    // The first value tells whether the query worked, the second whether the user
                    // has confirmed. An answer of (true, false) therefore switches the reminder
                    // on, and (true, true) switches it off.
                    emit self->m_sessionModel->onShowUncheckedAnnoce(sessId, !answer.second);
                });
        }
    }
    // The order matters: _imWnd() is tested before m_imWnd is used, and _shownGroup comes last so
    // that its errors are logged only for the session on screen.
    if (!_imWnd() || m_imWnd->GetSessionId() != sessId || !_shownGroup(sessId)) {
        return;
    }
    m_imWnd->ShowDefaultAnnouncePage(empty);
    m_imWnd->SetAnnouncement(info.title.isEmpty() ? QObject::tr("Announcement") : info.title, info);
}

// The panel is refreshed first, whatever follows. Posting then needs a successful answer, some
// text, a cached session, sendMsg and the window still on that session.
void CIMController::HandleSetAnnouncement(bool ok, const GroupAnnouncementInfo& info, bool sendMsg)
{
    _handleIMWndGetAnnouncement(ok, info);
    if (!ok) {
        ZLOG_ERROR << "_handleIMWndGetAnnouncement failed, sessId:" << info.sessionId;
        return;
    }
    if (info.title.isEmpty() && info.content.isEmpty()) {
        ZLOG_INFO << "AnnouncementClear, no msg sending";
        return;
    }
    const auto sess = m_sessInfoCache.find(info.sessionId);
    if (sess == m_sessInfoCache.end()) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << info.sessionId;
        return;
    }
    if (!sendMsg || !_imWnd() || m_imWnd->GetSessionId() != info.sessionId) {
        return;
    }
    const CMsgInfo msg = AnnouncementMsg(info, sess->second.type, m_myGid, QDateTime::currentMSecsSinceEpoch());
    // The same message object is inserted and sent, so the local row and the outgoing request
    // share one reqId.
    m_imWnd->InsertMsg(msg);
    _sendMsgInfo(msg);
}

void CIMController::_handleIMWndGetAnnouncementModifiers(bool ok, const QString& sessId,
                                                         const std::set<qint64>& gids)
{
    if (!_imWnd() || m_imWnd->GetSessionId() != sessId || !_shownGroup(sessId)) {
        return;
    }
    if (ok) {
        m_announceModifiers[sessId] = gids;
    }
    // A negative role is raised to 0, which grants nothing by itself; the right then rests on the
    // editors set alone.
    m_imWnd->SetAnnounceEditable(MayEditAnnouncement(std::max(0, GetMemberRole(sessId, m_myGid)), gids, m_myGid));
}

void CIMController::HandleIMWndGetAnnouncementModifiers(bool ok, const QString& sessId,
                                                        const std::set<qint64>& gids)
{
    if (!ok || !_imWnd() || m_imWnd->GetSessionId() != sessId) {
        return;
    }
    const CSessionInfo sess = m_sessInfoCache[sessId];
    if (!ClientUtils::IsGroupSessType(sess.type)) {
        ZLOG_ERROR << "GetAnnouncement, Session is not multi, sessId:" << sessId;
        return;
    }
    m_announceModifiers[sessId] = gids;
    m_imWnd->SetAnnounceEditable(MayEditAnnouncement(std::max(0, GetMemberRole(sessId, m_myGid)), gids, m_myGid));
    if (m_sessSettingWnd && m_sessSettingWnd->GetSessId() == sessId) {
        SessSettingUserRows editors;
        for (const SessSettingUserRow& row : _getAllowListUserItems(sessId, E_SESS_ALLOWLIST_ANNOUNCEMENT)) {
            // Editors who are no longer members of the group are left out of the settings list.
            if (sess.members.count(row.gid) != 0) {
                editors.push_back(row);
            }
        }
        m_sessSettingWnd->SetAnnounceEditorList(sess.initiator == m_myGid, editors);
    }
}

void CIMController::_onShowGroupAnnouncementDetail(GroupAnnouncementInfo info, bool isEdit, bool isToEdit)
{
    // Initiator and admins both count as managers here, whereas the editor list in the settings
    // window is given the initiator test alone.
    const bool canManage = m_curSessInfo.initiator == m_myGid || m_curSessInfo.adminList.count(m_myGid) != 0;
    if (m_hooks.showAnnouncementDetail) {
        m_hooks.showAnnouncementDetail(isEdit, info, isToEdit, canManage);
    }
}
