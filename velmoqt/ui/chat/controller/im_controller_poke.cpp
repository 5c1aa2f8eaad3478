// The poke: the peer's presence, one poke per session every 6 s, the own window's shake and the
// operation message with its texts for both sides; the receiving side's test.

#include "im_controller.h"

#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"

#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "data/datamgr/org_data_mgr.h"
#include "model/app_model.h"
#include "model/login_info.h"
#include "model/state_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <algorithm>

// A peer missing from the answer counts as reachable, so an empty list lets the poke through. Only
// a peer that is listed with a state other than 1, 7, 9 or 10 is refused.
bool CIMController::PokePeerReachable(const std::vector<zr_gen::UserState>& states, qint64 peer)
{
    const auto it = std::find_if(states.begin(), states.end(),
                                 [peer](const zr_gen::UserState& state) { return state.gid == peer; });
    if (it == states.end()) {
        return true;
    }
    return it->state == 1 || it->state == 7 || it->state == 9 || it->state == 10;
}

// A session without an entry is never too soon. The comparison is strict: with the 6 s interval, a
// poke at 10000 ms blocks another at 15999 and allows one at 16000.
bool CIMController::PokeTooSoon(const std::map<QString, qint64>& lastPokes, const QString& sessId, qint64 nowMs)
{
    const auto it = lastPokes.find(sessId);
    // A clock that went back counts as too soon.
    return it != lastPokes.end() && nowMs - it->second < kPokeIntervalMs;
}

QString CIMController::BuildPokeContent(qint64 ownGid, const QString& ownName, const QString& peerName)
{
    // The order matters to whoever reads the list by position: the first four texts address the
    // poked side and carry the sender's name, the last four address the sender and carry the
    // peer's name.
    const std::vector<QString> texts{
        tr("%1 poked you").arg(ownName),
        tr("%1 poked you").arg(ownName),
        tr("%1 poked you").arg(ownName),
        tr("%1 があなたに Poke しました").arg(ownName),
        tr("You poked  %1 ").arg(peerName),
        tr("You poked %1 ").arg(peerName),
        tr("You poked %1").arg(peerName),
        tr("あなたが %1 に Poke しました").arg(peerName),
    };
    return CMsgInfo::BuildOptNoticeContent(ownGid, 1, texts);
}

bool CIMController::_isShakeMsg(const CMsgInfoList& msgs)
{
    return std::any_of(msgs.begin(), msgs.end(), [](const CMsgInfo& msg) { return IsShakeMsg(msg); });
}

void CIMController::_onUIShakeWndBtnClick(QString sessId)
{
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    const qint64 peer = ClientUtils::GetPeerGidFromSessId(sessId, myGid);
    // The presence answer may come after the controller is gone, so the callback holds a guarded
    // pointer and does nothing once that is null. It ignores the success flag: a failed query with
    // no states goes on as reachable.
    const QPointer<CIMController> self(this);
    auto answered = [self, sessId, peer](bool, std::vector<zr_gen::UserState> states) {
        if (self) {
            self->_pokeAnswered(sessId, peer, states);
        }
    };
    if (m_presenceSource) {
        m_presenceSource({peer}, answered);
    } else if (m_stateModel) {
        m_stateModel->GetUserStateAsync({peer}, answered);
    } else {
        // With neither a source nor a model to ask, the poke continues at once with an empty list,
        // which PokePeerReachable accepts.
        _pokeAnswered(sessId, peer, {});
    }
}

void CIMController::_pokeAnswered(const QString& sessId, qint64 peer, const std::vector<zr_gen::UserState>& states)
{
    const QString icon = QStringLiteral(":/common_res/10000_001.png");
    if (!PokePeerReachable(states, peer)) {
        _showTopTipWnd(
            _brandText(tr("The other person state is Offline in to the desktop version, not to support Poke"), 2),
            icon, 1500);
        return;
    }
    const qint64 now = _now();
    if (PokeTooSoon(m_lastPokeTimeMap, sessId, now)) {
        _showTopTipWnd(tr("You send a poke too often, please send it again later"), icon, 1500);
        return;
    }
    CSessionInfo sess;
    if (!_getCacheSessInfo(sessId, sess) || sess.sessionId.isEmpty()) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return;
    }
    if (!ClientUtils::IsSingleSessType(sess.type)) {
        return;
    }
    CIMWnd* wnd = _imWnd();
    if (wnd) {
        wnd->ShakeWnd();
    }
    // The time is stored only after the checks above have passed, so a refused poke does not
    // lengthen the wait.
    m_lastPokeTimeMap[sessId] = now;

    AppModel* app = AppModel::GetInstance();
    const qint64 myGid = m_myGid != 0 ? m_myGid : app->GetGid();
    const LoginInfo login = app->GetLoginInfo();
    CUserInfo peerInfo;
    const auto cached = m_userInfoCache.find(peer);
    // A cached entry with gid 0 is treated as absent and the organisation data is asked instead.
    // If that finds nothing either, peerInfo keeps its initial values and the poke still goes out.
    if (cached != m_userInfoCache.end() && cached->second.gid != 0) {
        peerInfo = cached->second;
    } else if (const auto org = app->OrgDataMgr()) {
        ErrInfo err;
        org->GetUserInfo(peer, peerInfo, err);
    }
    const QString ownName = ClientUtils::FormatUserName(m_nameDisplayMode, login.account, login.chsName);
    const QString peerName = ClientUtils::FormatUserName(m_nameDisplayMode, peerInfo.account, peerInfo.chsName);
    const QString content = BuildPokeContent(myGid, ownName, peerName);
    if (content.isEmpty()) {
        ZLOG_ERROR << "package msgJson is empty.";
        return;
    }
    CMsgInfo msg;
    msg.reqId = ClientUtils::CreateUuid();
    msg.sessionId = sessId;
    msg.sessType = sess.type;
    msg.sender = myGid;
    msg.senderName = login.chsName;
    msg.senderAccount = login.account;
    msg.sendTime = _nextLocalSendTime();
    msg.content = content;
    msg.msgType = kMsgTypeOptNotice;
    msg.ParseContent();
    // The negated send time serves as a local id: a sendTime of 1700000000000 gives
    // -1700000000000. Being below 0, it cannot be mistaken for a real message by code that looks
    // for ids above 0.
    msg.msgId = -static_cast<double>(msg.sendTime);
    msg.sendState = 1;
    // The message is in the map before it is sent, so it can already be found by its reqId while
    // the send is running.
    m_reqMsgMap[msg.reqId] = msg;
    // The row is added only if the window is showing this session; otherwise it would appear in
    // another chat.
    if (wnd && wnd->GetSessionId() == sessId) {
        wnd->InsertMsg(msg);
    }
    _sendMsgInfo(msg);
    if (wnd && wnd->GetInputEdit()) {
        wnd->GetInputEdit()->setFocus();
    }
}
