// Rows of the recent-session list: one display record per session from the session and its
// newest message (title, digest, unread count, marks), whole lists and single-row refreshes.

#include "session_model.h"

#include "model_hub.h"
#include "model_tasks.h"
#include "session_model_rules.h"

#include "client_utils/session_id.h"
#include "client_utils/session_kind.h"
#include "client_utils/user_lookup.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "data/ent_app_info.h"
#include "org_data_mgr.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "workspace_data_mgr.h"

#include <algorithm>
#include <map>

namespace {

// Turns sessions and their newest messages into the display rows of the recent-session list. For a
// whole list, it picks the sessions to ask about, fetches their newest messages, looks in the
// local store for those not returned, and then builds either a normal row or a "no messages" row
// for each. A single-row refresh goes through the same two builders, then takes the unread count,
// do-not-disturb state and pin data afresh before emitting the row. The refresh after a deletion
// sends only a partial row. The in-memory do-not-disturb and mention lists are shared between
// threads and need m_mutex.
constexpr int32_t kRecentKindAfterDelete = 20;
constexpr int32_t kRecentKindSpecialRead = 1;

// Broadcasts (2) and system messages (3) count unread messages from a list of message states, not
// from the read position.
bool IsSpecialSession(int32_t type)
{
    return type == 2 || type == 3;
}

// The store takes an app session's id as it is and strips the "-<gid>" ending itself: an app id
// may hold "-" of its own.
QString AppIdOf(const QString& sessId)
{
    return sessId;
}

} // namespace

// Answers from the list in memory, which is what whole-list builds use. _updateOneRecentSess asks
// the store instead and overwrites this answer.
bool CSessionModel::_isNoDisturb(const QString& sessId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_noDisturbList.begin(), m_noDisturbList.end(), sessId) != m_noDisturbList.end();
}

// Removes every occurrence of the id from the mention list. Neither the stored session nor a row
// already shown is changed.
void CSessionModel::RemoveSessIdFromList(const QString& sessId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_atMeSessIds.removeAll(sessId);
}

// Chooses a title by session type, lets an assistant's title override it, and falls back to
// "Undefined" if the result is empty. The app record is read for type 6 only, so for other types a
// default one will do.
QString CSessionModel::_getSessDisplayName(const CUserInfoList& members, const CSessionInfo& info,
                                           const EntAppInfo& app)
{
    const qint64 own = m_loginUserId;
    QString title;
    switch (info.type) {
    case 0:
    case 10: {
        const CUserInfo peer = ClientUtils::GetPeerUserInfo(members, own);
        title = _showName(peer.account, peer.chsName);
        break;
    }
    case 1:
    case 11:
        // The group's own title wins; only an untitled group gets one made from its members.
        title = !info.title.isEmpty() ? info.title : _makeDefaultGroupTitle(members, info.initiator, own);
        break;
    case 2:
        title = tr("Broadcast");
        break;
    case 3:
        title = tr("System message");
        break;
    case 4:
        title = tr("SMS message");
        break;
    case 6:
        title = app.appName;
        break;
    default:
        title = tr("Unknown message");
        break;
    }
    // Assistants are recognised by their session id or record whatever their type, so this check
    // comes after the switch and replaces its choice.
    const QString assistant = AssistantTitle(info);
    if (!assistant.isEmpty()) {
        title = assistant;
    }
    return title.isEmpty() ? tr("Undefined") : title;
}

// An empty result means that the session is no assistant, and _getSessDisplayName then keeps the
// title it chose by type.
QString CSessionModel::AssistantTitle(const CSessionInfo& info)
{
    if (ClientUtils::IsFileAssistantSessId(info.sessionId)) {
        return tr("File transfer");
    }
    if (ClientUtils::IsExmailAssistantSessId(info.sessionId)) {
        return tr("Business mailbox");
    }
    if (ClientUtils::IsNetdiskSess(info)) {
        return tr("%1 Drive").arg(ClientUtils::GetBrandName(0));
    }
    if (ClientUtils::IsDocAssistantSess(info)) {
        return tr("OnlineDoc");
    }
    return QString();
}

// Makes the digest line under the title. The order of the checks matters: a recall notice comes
// first, then a vote notice without text, and only then the session type. atMe is only ever set to
// true, so the caller must start it at false.
QString CSessionModel::_getRecentSessMsgText(const CSessionInfo& session, const CMsgInfo& msg, bool& atMe)
{
    const qint64 own = m_loginUserId;
    const auto org = _orgDataMgr();
    // found separates a sender who can't be read from one whose name is empty. In group and
    // broadcast rows the first gives an empty digest, the second the bare text without a prefix.
    auto senderName = [&](bool& found) {
        CUserInfo user;
        ErrInfo error;
        found = org && org->GetUserInfo(msg.sender, user, error);
        return found ? _showName(user.account, user.chsName) : QString();
    };
    if (msg.msgType == kMsgTypeRecall) {
        bool found = false;
        const QString name = senderName(found);
        // Any role above 0 counts as manager, but the last argument is false when an admin made
        // the recall.
        const bool manager = ClientUtils::GetGroupMemberRole(own, session) > 0;
        return ClientUtils::MakeRecallTipText(msg.sender == own, name, msg.adminRevoke, manager && !msg.adminRevoke);
    }
    const bool voteOperation = msg.msgType == kMsgTypeOptNotice;
    // Without text of its own, the notice is rendered from its content in the interface language.
    // With text it goes on to the switch, where a group shows it without the sender's name.
    if (voteOperation && msg.text.isEmpty() && !msg.content.isEmpty()) {
        return _voteText(msg.content, CLocalization::GetLangCode().toLower());
    }
    switch (session.type) {
    case 1:
    case 11: {
        // Only messages above the read position can mark a mention: with lastReadMsgId 40, message
        // 41 is examined and message 40 is not.
        if (msg.msgType == kMsgTypeRichText && msg.msgId > static_cast<double>(session.lastReadMsgId)) {
            for (const auto& segment : msg.segments) {
                const auto* at = dynamic_cast<const UIAtSegment*>(segment.get());
                if (at == nullptr) {
                    continue;
                }
                // Gid 1 among the mentioned ids marks the session just as the user's own gid does.
                if (at->gids.count(own) != 0 || at->gids.count(1) != 0) {
                    atMe = true;
                    _addAtMeSession(session.sessionId);
                }
                break;
            }
        }
        // No sender prefix for the user's own messages and vote notices; another member's message
        // is shown as the name, a colon and the text.
        if (msg.sender == own || voteOperation) {
            return msg.text;
        }
        bool found = false;
        const QString name = senderName(found);
        if (!found) {
            return QString();
        }
        return name.isEmpty() ? msg.text : name + QStringLiteral(": ") + msg.text;
    }
    case 2: {
        bool found = false;
        const QString name = senderName(found);
        if (!found) {
            return QString();
        }
        return name.isEmpty() ? msg.text : name + QStringLiteral(": ") + msg.text;
    }
    // These types show a fixed placeholder, whatever the message holds.
    case 5:
    case 7:
    case 8:
    case 9:
        return tr("Undefined");
    default:
        return msg.text;
    }
}

// The common first step of both row builders. It fails before touching the row when the member
// records can't be read; otherwise members is filled too, for the title.
bool CSessionModel::_fillRowMembers(const CSessionInfo& session, RecentSessShowInfo& row, CUserInfoList& members)
{
    const auto org = _orgDataMgr();
    QVector<CUserInfo> users;
    if (!org || !org->GetUserInfoList(session.members, users)) {
        return false;
    }
    members.assign(users.begin(), users.end());
    row.peerGid = _getPeerGidFromMembers(session.members);
    // A gender and a deleted mark make sense for a single peer only. If the peer is not among the
    // records read, the row keeps its defaults.
    if (ClientUtils::IsSingleSessType(session.type)) {
        for (const CUserInfo& user : members) {
            if (user.gid == row.peerGid) {
                row.peerGender = user.gender;
                row.peerDeleted = user.isDeleted;
            }
        }
    }
    row.sessionId = session.sessionId;
    row.isGroup = session.isGroup;
    row.sessType = session.type;
    return true;
}

// A false result doesn't always mean an unfilled row: with the app record missing, the remaining
// fields are still filled and only the result changes. errorCode is set only when the members
// can't be read.
bool CSessionModel::_prepareRecentSessShowInfo(const CSessionInfo& session, const CMsgInfo& first,
                                               const CMsgInfo& second, RecentSessShowInfo& row, int32_t& errorCode)
{
    // Id 0 in both messages means there is nothing to show. Type 5 alone may have a row without a
    // message.
    if (first.msgId == 0 && second.msgId == 0 && session.type != 5) {
        return false;
    }
    // The later send time wins: with 500 and 0 the first is shown. Equal times choose the second.
    const CMsgInfo& shown = first.sendTime > second.sendTime ? first : second;
    CUserInfoList members;
    if (!_fillRowMembers(session, row, members)) {
        ZLOG_ERROR << "get user info list failed";
        errorCode = -1;
        return false;
    }
    row.lastMsgId = static_cast<double>(session.maxMsgId);
    row.unreadCount = 0;
    if (IsSpecialSession(session.type)) {
        std::vector<CMsgInfo> unread;
        const auto sessions = _sessionDataMgr();
        // If the states can't be read, the count stays at the 0 set above.
        if (sessions && sessions->GetSpecialMsgStateList(session.sessionId, unread)) {
            row.unreadCount = static_cast<int32_t>(unread.size());
        }
    } else {
        row.unreadCount = session_rules::UnreadCount(session, true);
    }
    // Takes the larger of the two ids: a read position of 10 with firstMsgIdLocal 25 gives 25.
    row.lastReadMsgId = static_cast<double>(std::max(session.lastReadMsgId, session.firstMsgIdLocal));
    // The file assistant's top time is taken from the clock, not from a pin record, and is renewed
    // on each build of the row.
    if (ClientUtils::IsFileAssistantSessId(session.sessionId)) {
        row.topTime = _nowMs();
    }
    bool ok = true;
    EntAppInfo app;
    if (ClientUtils::IsEntAppSess(session.type, session.sessionId)) {
        const auto workspace = _workspaceDataMgr();
        if (!workspace || !workspace->GetEntAppInfo(AppIdOf(session.sessionId), app)) {
            ZLOG_ERROR << "sessId:" << session.sessionId << " get app info failed";
            ok = false;
        }
    }
    // A newest message never shows older than itself, whatever time the stored record kept.
    row.time = session_rules::BoundedRowTime(std::max(session_rules::RowTime(session), shown.sendTime), _nowMs());
    const auto context = GetModelContext();
    row.avatarPath = context ? context->GetSessAvatar(session) : QString();
    row.title = _getSessDisplayName(members, session, app);
    bool mentioned = false;
    row.lastMsgText = _getRecentSessMsgText(session, shown, mentioned);
    row.noDisturb = _isNoDisturb(session.sessionId);
    row.atMe = session.atMe;
    row.announcePending = session.announcePending;
    // Replaces the session's highest id set earlier, so that the row names the message whose text
    // it shows.
    row.lastMsgId = shown.msgId;
    row.groupType = session.groupType;
    row.int1 = 0;
    row.int3 = 0;
    return ok;
}

// Having written a message implies having read those before it, so the user's own message moves
// the read position up to itself. The position only goes forward and never past maxMsgId.
void CSessionModel::_readUpToOwnMsg(CSessionInfo& session, const CMsgInfo& msg)
{
    // The cast drops a fraction, which the comparison below detects: 12.5 becomes 12 and is
    // refused, while 12.0 passes. With a read position of 10 and a maximum of 15, id 12 moves the
    // position to 12, but 10 and 16 change nothing.
    const auto id = static_cast<qint64>(msg.msgId);
    // Unsent rows carry ids between the stored ones: only a message the server numbered reads.
    if (m_loginUserId == 0 || msg.sender != m_loginUserId || static_cast<double>(id) != msg.msgId ||
        id <= session.lastReadMsgId || id > session.maxMsgId) {
        return;
    }
    const auto sessions = _sessionDataMgr();
    if (sessions && sessions->UpdateLastReadMsgId(session.sessionId, id, msg.sendTime)) {
        // Changed only once the store has accepted the new position, so a failed write leaves the
        // caller's record as it was.
        session.lastReadMsgId = id;
        session.visibility = 0;
    }
}

// Builds the row of a session with nothing to show: no unread messages, and both message ids set
// to the session's maximum. Unlike in the normal builder, a missing app record returns at once,
// leaving the time and title unset.
bool CSessionModel::_prepareRecentSessDeleShowInfo(const CSessionInfo& session, RecentSessShowInfo& row)
{
    CUserInfoList members;
    if (!_fillRowMembers(session, row, members)) {
        return false;
    }
    row.unreadCount = 0;
    row.lastReadMsgId = static_cast<double>(session.maxMsgId);
    row.lastMsgId = static_cast<double>(session.maxMsgId);
    EntAppInfo app;
    if (ClientUtils::IsEntAppSess(session.type, session.sessionId)) {
        const auto workspace = _workspaceDataMgr();
        if (!workspace || !workspace->GetEntAppInfo(AppIdOf(session.sessionId), app)) {
            ZLOG_ERROR << "sessId:" << session.sessionId << " get app info failed";
            return false;
        }
    }
    row.time = session_rules::RowTime(session);
    const auto context = GetModelContext();
    row.avatarPath = context ? context->GetSessAvatar(session) : QString();
    row.title = _getSessDisplayName(members, session, app);
    row.lastMsgText = tr("No messages in this session");
    row.noMessage = true;
    return true;
}

// Adds to rows and dropped without clearing them first. True doesn't promise a row for each
// session, since those that can't be built are skipped. False means that there is no store or that
// the message fetch failed, and only the latter sets errorCode.
bool CSessionModel::_prepareRecentSessShowInfoList(const QVector<CSessionInfo>& sessions,
                                                   QVector<CSessionInfo>& dropped, RecentSessShowInfoList& rows,
                                                   int32_t& errorCode)
{
    if (sessions.isEmpty()) {
        return true;
    }
    const auto store = _sessionDataMgr();
    if (!store) {
        return false;
    }
    std::vector<SessMsgReq> requests;
    std::map<QString, CSessionInfo> working;
    for (const CSessionInfo& session : sessions) {
        // Kept out of the request only; the later loop over the sessions takes type 5 in again.
        if (session.type == 5) {
            continue;
        }
        // True when all three numbers are equal and not 0, such as 7, 7 and 7. It lets through a
        // window that holds nothing but the top id.
        const bool versionOnly = session.firstMsgId == session.maxMsgId && session.maxMsgId == session.version &&
                                 session.firstMsgId != 0;
        const bool windowAtTop = session.uiFirstMsgId == session.uiMaxMsgId && session.uiMaxMsgId == session.maxMsgId;
        // Examples as uiFirstMsgId, uiMaxMsgId, maxMsgId: 1, 9, 9 is asked for; 10, 9, 9 is an
        // empty window and is not; 9, 9, 9 is asked for only if versionOnly holds. The file
        // assistant is asked for in any case.
        const bool shown = session.uiFirstMsgId <= session.uiMaxMsgId && (!windowAtTop || versionOnly);
        if (shown || ClientUtils::IsFileAssistantSessId(session.sessionId)) {
            const double top = static_cast<double>(session.uiMaxMsgId);
            // The same id is both lower and upper bound, so the request covers just the message at
            // the top of the window.
            requests.push_back({session.sessionId, top, top, session.type, 0.0});
            // A copy, because the answer may raise its highest id below while the caller's list
            // stays unchanged.
            working[session.sessionId] = session;
        }
    }
    if (requests.empty()) {
        ZLOG_WARNING << "Prepare Recent Session ShowInfoList sessMsgReqList is empty, recentList show nothing.";
        return true;
    }
    std::vector<CMsgInfo> latestMsgs;
    std::vector<QString> absentIds;
    int code = 0;
    if (!store->GetRecentSessHistoryLastestMsgInfo(requests, latestMsgs, absentIds, code)) {
        ZLOG_ERROR << "get multi session history msg info list failed";
        errorCode = code;
        return false;
    }
    std::map<QString, CMsgInfo> latest;
    for (const CMsgInfo& msg : latestMsgs) {
        // One message is kept per session; if the answer holds several, the last one wins.
        latest[msg.sessionId] = msg;
        auto it = working.find(msg.sessionId);
        // The answer can be ahead of the record: with a maximum of 40, message 42 raises the copy
        // to 42 and takes over its send time. If the store can't save this, the copy keeps the new
        // values and the row is built from them.
        if (it != working.end() && msg.msgId > static_cast<double>(it->second.maxMsgId)) {
            it->second.maxMsgId = static_cast<qint64>(msg.msgId);
            it->second.activeTime = msg.sendTime;
            if (!store->UpdateSessMaxMsgId(msg.sessionId, it->second.maxMsgId, msg.sendTime)) {
                ZLOG_ERROR << "update max msgId failed, drop this new message, sessId:" << msg.sessionId
                           << " msgId:" << it->second.maxMsgId;
            }
        }
    }
    // A session with the two candidates for its shown message. Only first is filled here; second
    // stays default because the row builder takes a pair.
    struct Triple {
        CSessionInfo session;
        CMsgInfo first;
        CMsgInfo second;
    };
    std::vector<Triple> triples;
    for (const CSessionInfo& session : sessions) {
        // Sessions reported as absent get no row and are not added to dropped.
        if (std::find(absentIds.begin(), absentIds.end(), session.sessionId) != absentIds.end()) {
            continue;
        }
        const auto it = working.find(session.sessionId);
        // Prefers the working copy, which may have a raised maximum; a session that was not asked
        // for goes in as it was passed.
        triples.push_back({it != working.end() ? it->second : session, CMsgInfo(), CMsgInfo()});
    }
    std::vector<SessLatestMsgReq> lookups;
    for (Triple& triple : triples) {
        const CSessionInfo& session = triple.session;
        // An empty window needs no message. The last loop gives the session a "no messages" row if
        // IsLocalWindowEmpty holds, and otherwise sends it to the normal builder with default
        // messages.
        if (session_rules::IsLocalWindowEmpty(session) || session.uiFirstMsgId > session.uiMaxMsgId) {
            continue;
        }
        const auto it = latest.find(session.sessionId);
        if (it != latest.end()) {
            triple.first = it->second;
        } else {
            // Also reached by sessions that were left out of the request, so they too can get a
            // message from the local store.
            lookups.push_back({session.sessionId, static_cast<double>(session.uiMaxMsgId), 1.0, false});
        }
    }
    if (!lookups.empty()) {
        std::vector<CMsgInfo> found;
        std::vector<SessLatestMsgReq> unresolved;
        // Sessions still unresolved keep their default messages and are left for the row builder
        // to judge.
        store->GetRecentSessHistoryLastestMsgInfoFromLocal(lookups, found, unresolved);
        for (const CMsgInfo& msg : found) {
            for (Triple& triple : triples) {
                if (triple.session.sessionId == msg.sessionId) {
                    triple.first = msg;
                }
            }
        }
    }
    for (const Triple& triple : triples) {
        RecentSessShowInfo row;
        int32_t rowError = 0;
        const bool empty = session_rules::IsLocalWindowEmpty(triple.session);
        const bool built = empty ? _prepareRecentSessDeleShowInfo(triple.session, row)
                                 : _prepareRecentSessShowInfo(triple.session, triple.first, triple.second, row, rowError);
        if (built) {
            rows.push_back(row);
        } else if (triple.session.type == 6) {
            // Only app sessions are reported when their row can't be built; for other types the
            // row is simply left out.
            dropped.push_back(triple.session);
        }
    }
    return true;
}

// Reads the store on the calling thread, so call it from a pool task, as
// UpdateRecentSessSepcialSysInfo does. The kind is passed on unchanged to tell listeners why the
// row was refreshed.
void CSessionModel::_updateOneRecentSess(int32_t kind, const CSessionInfo& session)
{
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        return;
    }
    CMsgInfo latest;
    ErrInfo error;
    // A session without a message yet (a new group) has nothing to show under its title.
    if (session.maxMsgId > 0
        && !sessions->GetSessHistoryLatestMsgInfo(session.sessionId, static_cast<double>(session.maxMsgId), latest,
                                                  error)) {
        ZLOG_ERROR << "get max msg info failed, sessId:" << session.sessionId << " maxMsgId:" << session.maxMsgId;
        return;
    }
    RecentSessShowInfo row;
    int32_t code = 0;
    // With no message yet, the normal builder would refuse the session, so the "no messages"
    // builder takes it. Type 5 still goes the normal way, since that builder accepts it without a
    // message.
    if (session.maxMsgId == 0 && session.type != 5) {
        if (!_prepareRecentSessDeleShowInfo(session, row)) {
            ZLOG_ERROR << "no row for the session without messages, sessId:" << session.sessionId;
            return;
        }
    } else {
        _prepareRecentSessShowInfo(session, latest, CMsgInfo(), row, code);
    }
    // The unread count is worked out again for both kinds of session, so this value, not the
    // builder's, reaches the listeners.
    if (IsSpecialSession(session.type)) {
        std::vector<CMsgInfo> unread;
        row.unreadCount = sessions->GetSpecialMsgStateList(session.sessionId, unread)
                              ? static_cast<int32_t>(unread.size())
                              : 0;
    } else {
        row.unreadCount = session_rules::UnreadCount(session, false);
    }
    const auto context = GetModelContext();
    row.avatarPath = context ? context->GetSessAvatar(session) : QString();
    // Asks the store, replacing the builder's answer from the list in memory.
    row.noDisturb = sessions->IsSessNoDisturb(session.sessionId);
    _handleStickSession(row);
    emit onOneRecentSessUpdateSucc(session.sessionId, kind, row);
}

// Sends a partial row under a kind of its own, so listeners must not take the unset fields as new
// values. With an empty window even row.sessionId is unset; the signal's first argument names the
// session.
void CSessionModel::_updateRecentSessAfterDelete(const CSessionInfo& session)
{
    ZLOG_INFO << "Update Recent Sess After Deleting start, sessId= " << session.sessionId;
    RecentSessShowInfo row;
    if (session_rules::IsLocalWindowEmpty(session)) {
        ZLOG_INFO << "Update Recent Sess After Deleting clear all msgs, sessId= " << session.sessionId;
        row.noMessage = true;
        row.lastReadMsgId = static_cast<double>(session.maxMsgId);
        row.unreadCount = 0;
        row.lastMsgText = tr("No messages in this session");
    } else {
        const auto sessions = _sessionDataMgr();
        CMsgInfo latest;
        ErrInfo error;
        // Starts from uiMaxMsgId, the top of the window in the record returned by the deletion,
        // whereas _updateOneRecentSess starts from maxMsgId.
        if (!sessions || !sessions->GetSessHistoryLatestMsgInfo(session.sessionId,
                                                                static_cast<double>(session.uiMaxMsgId), latest,
                                                                error)) {
            // No signal goes out if the newest remaining message can't be read, so the row shown
            // stays as it is until another refresh.
            return;
        }
        row.sessionId = session.sessionId;
        row.title = session.title;
        row.lastMsgText = latest.text;
        row.sessType = session.type;
    }
    emit onOneRecentSessUpdateSucc(session.sessionId, kRecentKindAfterDelete, row);
}

// Marks the whole session as read and then refreshes its row, all on the thread pool. The session
// type is not checked, so the caller chooses which sessions this applies to.
void CSessionModel::UpdateRecentSessSepcialSysInfo(const QString& sessId)
{
    auto self = shared_from_this();
    (void)GetGlobalThreadPool()->enqueue([self, sessId] {
        const auto sessions = self->_sessionDataMgr();
        if (!sessions) {
            return;
        }
        CSessionInfo info;
        if (!sessions->GetSessionInfo(sessId, info)) {
            ZLOG_ERROR << "get session info failed, sessId:" << sessId << ", errCode:" << -1;
            return;
        }
        // A session already read skips the write but still gets its row refreshed. With 8 read and
        // a maximum of 12, position 12 is stored together with the session's active time.
        if (info.lastReadMsgId != info.maxMsgId) {
            ZLOG_INFO << "lastReadMsgId " << info.lastReadMsgId << " differs from maxMsgId " << info.maxMsgId;
            if (!sessions->UpdateLastReadMsgId(sessId, info.maxMsgId, info.activeTime)) {
                ZLOG_ERROR << "update last read msgId failed, sessId:" << sessId << " msgId:" << info.maxMsgId;
                return;
            }
            // The copy must follow the store, because the refresh below takes the row's read
            // position from it.
            info.lastReadMsgId = info.maxMsgId;
        }
        self->_updateOneRecentSess(kRecentKindSpecialRead, info);
    });
}
