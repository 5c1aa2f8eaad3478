// Server notices: the waiting server events (recalls, groups removed, meeting calls), read
// receipts, no-disturb and announcement-confirmation changes made elsewhere, broadcast or system
// messages read on another device, and changed common-configuration entries.

#include "session_model.h"

#include "model_tasks.h"
#include "session_model_notice_rules.h"
#include "session_model_rules.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"

#include <optional>

namespace {

// The settings version of the receipts this client holds; the sign-in catch-up reads it too.
const QString kReceiptVersionKey = QStringLiteral("ReceiptVer");

} // namespace

// Handles no-disturb, read-elsewhere and announcement notices in place, and sends event lists,
// receipts and configuration changes to the pool, since those load or save data. Types without a
// case are ignored.
void CSessionModel::_onNoticeSucc(zr_gen::NoticeInfo noticeInfo)
{
    const QByteArray content(reinterpret_cast<const char*>(noticeInfo.content.data()),
                             static_cast<int>(noticeInfo.content.size()));
    switch (noticeInfo.dataType) {
    case notice_rules::kNoticeEventList:
        _getEventList();
        break;
    case notice_rules::kNoticeReceipt:
        _handleImmediateEvent(QString::fromUtf8(content));
        break;
    case notice_rules::kNoticeNoDisturb: {
        // Only the views follow; the own no-disturb list is refreshed by its next load.
        notice_rules::NoDisturbChange change;
        if (notice_rules::ParseNoDisturbNotice(content, change)) {
            emit onSetSessNoDisturbDone(change.sessionId, change.on, true);
        }
        break;
    }
    case notice_rules::kNoticeCommonCfg:
        // The sticky key is read here, where sign-in writes it.
        _handleCommonCfgEvent(QString::fromUtf8(content), m_stickyKey);
        break;
    case notice_rules::kNoticeSpecialRead: {
        const notice_rules::SpecialRead read = notice_rules::ParseSpecialReadNotice(content);
        // Malformed content reads as no ids, so the loop then does nothing.
        for (const qint64 msgId : read.msgIds) {
            UpdateSpecialMsgHasRead(ClientUtils::CreateUuid(), read.sessionId, msgId);
        }
        break;
    }
    case notice_rules::kNoticeAnnounceCheck: {
        QString sessId;
        // sessId is filled for other types too; only the result says whether the marker may be
        // cleared.
        if (notice_rules::ParseAnnounceCheckNotice(content, sessId)) {
            emit onShowUncheckedAnnoce(sessId, false);
        }
        break;
    }
    default:
        break;
    }
}

void CSessionModel::_getEventList()
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self] { self->_eventListTask(); });
}

// The text is captured by value, so it outlives the notice it came from.
void CSessionModel::_handleImmediateEvent(const QString& eventText)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, eventText] { self->_immediateEventTask(eventText); });
}

// stickyKey travels as a copy, so the pool task never touches m_stickyKey.
void CSessionModel::_handleCommonCfgEvent(const QString& eventText, const QString& stickyKey)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, eventText, stickyKey] { self->_commonCfgEventTask(eventText, stickyKey); });
}

// Applies the events in list order on a pool thread, with the meeting call tip held back to the
// end. For the list call A, recall, call B, the recall is handled in the loop and then one tip is
// emitted, for A.
void CSessionModel::_eventListTask()
{
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        return;
    }
    QVector<EventInfo> events;
    ErrInfo error;
    // A failed fetch or mark applies nothing: the server keeps the events for the next notice.
    if (!sessions->GetEventInfoListFromNet(events, error)) {
        ZLOG_ERROR << "Get EventInfoList failed, errCode: " << error.code;
        return;
    }
    if (events.isEmpty()) {
        return;
    }
    ZLOG_INFO << "Get EventInfoList done.";
    std::optional<EventInfo> firstCall; // one call tip per list is enough
    for (EventInfo& event : events) {
        ZLOG_INFO << "Event: type=" << event.eventType;
        switch (event.eventType) {
        case notice_rules::kEventRecall:
            _handleRevokeEvent(event);
            break;
        case notice_rules::kEventGroupRemoved:
        case notice_rules::kEventGroupDissolved:
            _handleGroupEvent(event);
            break;
        case notice_rules::kEventMeetingCall:
            if (!firstCall) {
                firstCall = event;
            }
            break;
        default:
            break;
        }
    }
    if (firstCall) {
        MeetingCallTipInfo tip;
        tip.stayDuration = firstCall->stayDuration;
        tip.title = firstCall->title;
        tip.content = firstCall->content;
        tip.popSessionId = firstCall->popSessionId;
        tip.width = firstCall->width;
        tip.height = firstCall->height;
        emit onMeetingGetCall(tip);
    }
}

// Serves removal from a group and its dissolving alike. A failed local removal is logged but does
// not hold back the signal, so listeners learn of the group's end in either case.
void CSessionModel::_handleGroupEvent(const EventInfo& event)
{
    ZLOG_INFO << "Handle GroupEvent begin handle remove session from local. sessId:" << event.sessionId;
    const auto sessions = _sessionDataMgr();
    if (!sessions || !sessions->RemoveSessionFromLocal(event.sessionId)) {
        ZLOG_ERROR << "remove session from local failed, sessId:" << event.sessionId;
    }
    emit onDestoryGroupSessEvent(event.sessionId);
}

// Turns one receipt notice into stored data and then a signal: parse, save the receipt, save its
// version, read the message back, emit. A failure at any step but the version save ends the task
// without a signal.
void CSessionModel::_immediateEventTask(const QString& eventText)
{
    MsgReceiptState state;
    qint64 version = 0;
    if (!_parseImEventReceipt(eventText, state, version)) {
        return;
    }
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        return;
    }
    // The receipt goes in before its version moves: a failed write leaves the old version, so
    // the next sign-in's catch-up fetches the receipt again.
    if (!sessions->UpdateMsgReceiptToLocal({state})) {
        ZLOG_ERROR << "the notified receipt was not saved, its version stays, sessId:" << state.sessionId
                   << ", msgId:" << static_cast<qint64>(state.msgId);
        return;
    }
    const auto settings = _settingDataMgr();
    // Not a reason to stop: the receipt is already stored, so the message can still be read back
    // and announced.
    if (!settings || !settings->SetVersion(kReceiptVersionKey, version)) {
        ZLOG_ERROR << "the notified receipt's version was not saved, version:" << version;
    }
    CMsgInfo msg;
    ErrInfo error;
    // A receipt for a message that this lookup cannot find stays saved but is not announced.
    if (!sessions->GetSessHistoryLatestMsgInfo(state.sessionId, state.msgId, msg, error)) {
        ZLOG_ERROR << "Get msgInfo failed while Get notify Receipt has read, sessId:" << state.sessionId
                   << ", msgId:" << static_cast<qint64>(state.msgId);
        return;
    }
    auto self = shared_from_this();
    model_tasks::RunOnObjectThread(this, [self, msg] { emit self->onUpdateReceiptStatus(CMsgInfoList{msg}); });
}

// key and version are written only on success, so the caller's initial values survive unreadable
// text.
bool CSessionModel::_parseCommonCfgEventKey(const QString& eventText, QString& key, qint64& version)
{
    notice_rules::CommonCfgEvent event;
    if (!notice_rules::ParseCommonCfgEvent(eventText, event)) {
        ZLOG_ERROR << "parse common cfg event error";
        return false;
    }
    key = event.key;
    version = event.version;
    return true;
}

// Runs on a pool thread, where the key picks one action. For {"key":"mute:s1","version":7}
// MatchCommonCfgKey gives Mute and s1, and onSessMuteStateUpdate goes out with s1 and 7. sessions
// may be null, so the branches that use it test it first.
void CSessionModel::_commonCfgEventTask(const QString& eventText, const QString& stickyKey)
{
    QString key;
    qint64 version = 0; // also what a mute change without a version reports
    if (!_parseCommonCfgEventKey(eventText, key, version)) {
        ZLOG_ERROR << "Failed to parse CommonCfgEvent";
        return;
    }
    // The task can go on: an empty key meets no rule, so it ends in the NotFound branch.
    if (key.isEmpty()) {
        ZLOG_ERROR << "CommonCfgEvent no key";
    }
    const notice_rules::CfgMatch match = notice_rules::MatchCommonCfgKey(key, stickyKey);
    const auto sessions = _sessionDataMgr();
    auto self = shared_from_this();
    const QString sessId = match.sessionId;
    switch (match.action) {
    case notice_rules::CfgAction::RemoteAssistance: {
        bool shown = true;
        ErrInfo error;
        // Only a successful read is announced; on failure the initial true is not sent.
        if (sessions && sessions->GetRemoteAssistanceDisplay(shown, error)) {
            emit onGetRemoteAssistanceOnOff(shown);
        } else {
            ZLOG_INFO << "get RemoteAssistanceOnOff error!";
        }
        break;
    }
    // This case and the next only tell listeners which session changed; the new content is not
    // loaded here.
    case notice_rules::CfgAction::Announcement:
        ZLOG_INFO << "Get Announcement changed session:" << sessId;
        model_tasks::RunOnObjectThread(this, [self, sessId] { emit self->onGetAnnouncementUpdate(sessId); });
        break;
    case notice_rules::CfgAction::AnnouncementModifiers:
        model_tasks::RunOnObjectThread(this,
                                       [self, sessId] { emit self->onGetAnnouncementModifiersUpdate(sessId); });
        break;
    case notice_rules::CfgAction::StickySessions: {
        QString json;
        ErrInfo error;
        // A null sessions and a failed load take the same way: json is emptied so that no partial
        // text is parsed, and the signal still goes out with what ParseStickSessJson makes of it.
        if (!sessions || !sessions->GetStickSessionFromNet(stickyKey, json, error)) {
            ZLOG_ERROR << " errorCode:" << error.code << " errorMessage:"
                       << "Handle CommonCfgEvent Get StickSession From Net failed";
            json.clear();
        }
        const StickySessInfoList sticky = session_rules::ParseStickSessJson(json);
        model_tasks::RunOnObjectThread(this, [self, sticky] { emit self->onGetStickChangedUpdate(sticky); });
        break;
    }
    case notice_rules::CfgAction::SensitiveWords:
        GetSentiveWords();
        break;
    case notice_rules::CfgAction::CustomMenu:
        // The per-kind interval of that method applies: a change notice that comes within it after
        // an earlier refresh starts none.
        UpdateCustomMenuItemInfoList(match.menuType);
        break;
    case notice_rules::CfgAction::Mute:
        // The version is passed on as received; it is not compared with an earlier one here.
        model_tasks::RunOnObjectThread(this,
                                       [self, sessId, version] { emit self->onSessMuteStateUpdate(sessId, version); });
        break;
    case notice_rules::CfgAction::NotFound:
        ZLOG_WARNING << "CommonCfgEvent key not found. may not supported in this version, key: " << key;
        break;
    }
}
