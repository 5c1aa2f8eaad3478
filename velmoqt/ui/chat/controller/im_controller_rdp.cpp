// Remote desktop from the chat window: the viewer side's bookkeeping and the sharing side.

#include "im_controller.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"

#include "client_utils/gui/remote_assistance.h"
#include "data/datamgr/session_data_mgr.h"
#include "model/app_model.h"
#include "model/session_model.h"
#include "model/workspace_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QTimer>

namespace {

constexpr int kReopenDelayMs = 500;
constexpr int kRemoteTipMs = 3000;
const char kRemoteTipIcon[] = ":/common_res/10000_001.png";

} // namespace

void CIMController::StopRemoteDesktopHelpers()
{
    if (CIMWnd* wnd = _imWnd()) {
        wnd->StopRemoteDesktopHelpers();
    }
}

void CIMController::_connectRemoteDesktop(CIMWnd* wnd)
{
    // A used request is stored as used, so that it shows so after a restart too.
    _check(connect(wnd->GetMsgListDelegate(), &MsgListDelegate::onUpdateRdpMsgState, this,
                   [](CMsgInfo msg) {
                       if (const auto sessions = AppModel::GetInstance()->SessionDataMgr()) {
                           sessions->SaveHistoryMsgInfoList(msg);
                       }
                   }),
           "onUpdateRdpMsgState");
    // An invitation taken out of the input ends the helpers it started.
    _check(connect(wnd->GetInputEdit(), &CInputTextEdit::onCheckDeleteRdpMsg, this,
                   [this] { StopRemoteDesktopHelpers(); }),
           "onCheckDeleteRdpMsg");
    _check(connect(wnd, &CIMWnd::onRemoteDeskopOptMsg, this,
                   [this](CMsgInfo msg) {
                       // Sending the invitation is the send road's; the session is shown again
                       // once it went, so that the invitation's row appears.
                       ZLOG_INFO << "remote desktop invitation for session:" << msg.sessionId;
                       const QString sessId = msg.sessionId;
                       QTimer::singleShot(kReopenDelayMs, this, [this, sessId] {
                           if (m_imWnd && m_imWnd->GetSessionId() == sessId && m_sessionModel) {
                               m_sessionModel->OpenSess(QString(), sessId);
                           }
                       });
                   }),
           "onRemoteDeskopOptMsg");
    _check(connect(wnd, &CIMWnd::onUiOpenRemoteDesktop, this,
                   [this] {
                       if (!m_workspaceModel) {
                           return;
                       }
                       const std::weak_ptr<CIMController> weak = weak_from_this();
                       m_workspaceModel->GetRAsignalServerInfo().then(
                           [weak, this](const std::pair<QStringList, QStringList>& info) {
                               if (weak.lock()) {
                                   _startRemoteAssistance(info.first, info.second);
                               }
                           });
                   }),
           "onUiOpenRemoteDesktop");
}

void CIMController::_startRemoteAssistance(const QStringList& arguments, const QStringList& secretArguments)
{
    if (arguments.isEmpty()) {
        ZLOG_WARNING << "remote assistance: no signalling server information";
        _showTipWnd(tr("Remote desktop is not available: your enterprise has no remote-assistance server"),
                    QString::fromLatin1(kRemoteTipIcon), kRemoteTipMs);
        return;
    }
    // The secret options never go on a command line, which every local user can read.
    if (!secretArguments.isEmpty()) {
        ZLOG_INFO << "remote assistance: secret options withheld from the command line:" << secretArguments.size();
    }
    const auto result = ClientUtils::StartRomoteAssistance(arguments, this);
    ZLOG_INFO << "remote assistance start:" << static_cast<int>(result);
    // The user who declined the rights knows why nothing started.
    if (result == ClientUtils::RemoteAssistanceStart::ElevationUnavailable) {
        _showTipWnd(tr("Remote desktop needs administrator rights, which cannot be had here"),
                    QString::fromLatin1(kRemoteTipIcon), kRemoteTipMs);
    } else if (result == ClientUtils::RemoteAssistanceStart::Failed) {
        _showTipWnd(tr("The remote-assistance program could not be started"), QString::fromLatin1(kRemoteTipIcon),
                    kRemoteTipMs);
    }
}
