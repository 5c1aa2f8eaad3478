// Read positions, read receipts, read notices from the user's other devices, and the per-message
// read state of broadcast and system sessions.

#include "session_model.h"
#include "session_model_history_rules.h"

#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Row update kind used when a read notice has reached the session's newest message.
constexpr int32_t kRecentKindReadElsewhere = 11;
// Row update kind used after messages of a broadcast or system session were marked as read.
constexpr int32_t kRecentKindSpecialMarked = 19;

} // namespace

// The return value is true before any work is done: it means that the task was posted, not that
// the position was stored. The result shows only as onSessionChanged, which stays away if the
// update or the read after it fails.
bool CSessionModel::UpdateLastReadMsgId(const QString& sessId, qint64 msgId, qint64 time)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, msgId, time] {
        const auto sessions = self->_sessionDataMgr();
        CSessionInfo session;
        // The order matters: the position is written first and the session read afterwards, so the
        // record sent to the row already contains the new read mark.
        if (!sessions || !sessions->UpdateLastReadMsgId(sessId, msgId, time) ||
            !sessions->GetSessionInfo(sessId, session)) {
            return;
        }
        // The row previews the session's newest stored message, whichever one the reader reached:
        // the read mark of a chat in view may stand below a burst's last message. Only the store is
        // read: fetching the newest from the server here would store it ahead of the messages its
        // pushes are still bringing, a gap the push path takes for a renumbering.
        std::vector<CMsgInfo> stored;
        // With msgId 50 and a newest stored message 53, the row previews 53. If the store ends at
        // 48, it is behind the reader, so the branch below asks for message 50 itself.
        if (sessions->GetLastMsgInfoList({sessId}, stored) && !stored.empty() && stored.front().msgId >= msgId) {
            self->_prepareSessionByMsg(session, stored.front());
        } else {
            std::vector<CMsgInfo> msgs;
            SessMsgReq req;
            req.sessionId = sessId;
            // Equal bounds ask for exactly one message, the one the reader reached, so nothing
            // newer is pulled in.
            req.from = static_cast<double>(msgId);
            req.to = static_cast<double>(msgId);
            if (sessions->GetSessHistoryMsgInfoList(req, msgs) && !msgs.empty()) {
                self->_prepareSessionByMsg(session, msgs.back());
            }
        }
        // Sent even when no message was found for the preview, since the changed read position
        // alone has to reach the row.
        model_tasks::RunOnObjectThread(self.get(), [self, session] { emit self->onSessionChanged(session); });
    });
    return true;
}

void CSessionModel::SetSessMsgsReceiptHasRead(const QString& sessId, const QSet<qint64>& msgIds)
{
    auto self = shared_from_this();
    // The data manager takes an ordered std::set, so the ids are converted once here and the task
    // captures the result.
    const std::set<qint64> ids(msgIds.begin(), msgIds.end());
    model_tasks::PostToPool([self, sessId, ids] {
        const auto sessions = self->_sessionDataMgr();
        // Nobody is told of a failure; it is only logged.
        if (!sessions || !sessions->SetSessReceiptMsgsHasRead(sessId, ids)) {
            ZLOG_ERROR << "Set ReceiptHasRead failed and set lock, sessId:" << sessId;
        }
    });
}

// Builds the display name and avatar for each user that is neither deleted nor equal to skipGid.
// Asked-for users can therefore be missing from the map, and callers must not assume an entry for
// every gid.
CSessionModel::MemberNameMap CSessionModel::_memberNameMap(const QVector<CUserInfo>& users, qint64 skipGid)
{
    const auto context = GetModelContext();
    // Read once before the loop, so all names of one map follow the same rule.
    const int rule = _nameRule(false);
    MemberNameMap names;
    for (const CUserInfo& user : users) {
        if (user.isDeleted || user.gid == skipGid) {
            continue;
        }
        QString avatar = context ? context->GetAvatarPath(QString::number(user.gid)) : QString();
        // A path alone is not enough, the file has to exist on disk as well. Otherwise a built-in
        // picture is used, one for gender 0 and another for every other value, so an entry never
        // has an empty avatar path.
        if (avatar.isEmpty() || !QFileInfo::exists(avatar)) {
            avatar = user.gender == 0 ? QStringLiteral(":/common_res/200_001.png")
                                      : QStringLiteral(":/common_res/200_004.png");
        }
        // If a gid occurs twice in users, the later entry replaces the earlier one.
        names[user.gid] = {ClientUtils::FormatUserName(rule, user.account, user.chsName), avatar};
    }
    return names;
}

// Collects the message, its sender and the people in its receipt map for the details view. The
// callback runs on the model's thread, and not at all if a manager is missing or the message
// cannot be loaded.
void CSessionModel::GetReceiptStatus(const QString& sessId, qint64 msgId, ReceiptCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, msgId, callback] {
        const auto sessions = self->_sessionDataMgr();
        const auto org = self->_orgDataMgr();
        if (!sessions || !org) {
            return;
        }
        std::vector<qint64> readers;
        if (sessions->GetReceiptStatus(sessId, msgId, readers)) {
            // The reader list is stored before the message is loaded below, so that load can
            // already find it. If the list cannot be fetched, the work goes on with the receipt
            // state the message has.
            sessions->UpdateMsgReceiptToLocal({MsgReceiptState{sessId, static_cast<double>(msgId), readers}});
        } else {
            ZLOG_ERROR << "Get receipt Status failed while open Details, continue Getting msgInfo";
        }
        CMsgInfo msg;
        ErrInfo error;
        if (!sessions->GetSessHistoryLatestMsgInfo(sessId, static_cast<double>(msgId), msg, error)) {
            ZLOG_ERROR << "Get msgInfo failed while open Details, SessID: " << sessId << ", MsgID: " << msgId;
            return;
        }
        // The set removes duplicates: sender 7 with receipt entries 7, 8 and 9 gives one lookup of
        // 7, 8 and 9.
        std::set<qint64> gids{msg.sender};
        for (auto it = msg.receiptMap.cbegin(); it != msg.receiptMap.cend(); ++it) {
            gids.insert(it.key());
        }
        QVector<CUserInfo> users;
        // Not fatal: the callback still gets the message, with names missing for users that were
        // not read.
        if (!org->GetUserInfoList(gids, users)) {
            ZLOG_ERROR << "Get UserInfoList failed while open detials";
        }
        for (const CUserInfo& user : users) {
            if (user.gid == msg.sender) {
                msg.senderInfo = user;
            }
        }
        // The sender is left out of the names because its details travel in msg.senderInfo.
        const MemberNameMap names = self->_memberNameMap(users, msg.sender);
        // Checked this late because the receipt list above is stored even when no caller wants the
        // result.
        if (!callback) {
            return;
        }
        model_tasks::RunOnObjectThread(self.get(), [callback, msg, names] { callback(msg, names); });
    });
}

QtPromise::QPromise<CSessionModel::MemberNameMap> CSessionModel::GetNameAndImgFromGidList(const std::set<qint64>& gids)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<MemberNameMap>([self, gids](const QtPromise::QPromiseResolve<MemberNameMap>& resolve) {
        model_tasks::PostToPool([self, gids, resolve] {
            QVector<CUserInfo> users;
            const auto org = self->_orgDataMgr();
            // A failed lookup resolves as well, with the names of whatever users were read,
            // possibly none.
            if (!org || !org->GetUserInfoList(gids, users)) {
                ZLOG_ERROR << "Get UserInfoList failed while open detials";
            }
            // Passing 0 as skipGid means that nobody with a non-zero gid is left out.
            resolve(self->_memberNameMap(users, 0));
        });
    });
}

// Copies the needed fields out of the notice and leaves the work to the pool, so the thread that
// delivers the notice is not held up by reads and writes.
void CSessionModel::_onMsgHasRead(zr_gen::MsgReadInfo info)
{
    const QString sessId = QString::fromStdString(info.sessionId);
    const auto msgId = static_cast<qint64>(info.msgId);
    ZLOG_INFO << "SessionModel::_onMsgRead sessId:" << sessId << " msgId:" << msgId;
    auto self = shared_from_this();
    const qint64 time = info.readTime;
    model_tasks::PostToPool([self, sessId, msgId, time] { self->_onMsgHasReadTask(sessId, msgId, time); });
}

// Applies a read notice in three steps: raise the newest id if the notice is ahead, mark the
// messages as read, then update the recent row if nothing newer exists. System sessions are marked
// message by message, others by one read position.
void CSessionModel::_onMsgHasReadTask(const QString& sessId, qint64 msgId, qint64 time)
{
    const auto sessions = _sessionDataMgr();
    CSessionInfo session;
    if (!sessions || !sessions->GetSessionInfo(sessId, session)) {
        return;
    }
    const bool system = ClientUtils::IsSystemSessId(sessId);
    // A session whose newest message is not above its removal mark, say both 40, has nothing left
    // to read, so the notice is dropped. System sessions are exempt and go on.
    if (!system && session.maxMsgId <= session.remMsgId) {
        return;
    }
    // The notice can overtake the message itself. With maxMsgId 100 and msgId 103 the newest id is
    // raised to 103 first, so the read mark does not end up above it. For msgId 100 or lower the
    // update call is skipped.
    if (msgId > session.maxMsgId && !sessions->UpdateSessMaxMsgId(sessId, msgId, time)) {
        ZLOG_ERROR << "update max msgId failed, sessId:" << sessId << " msgId:" << msgId;
        return;
    }
    if (system) {
        // One batched marking, bounded: the range comes from the server.
        const std::vector<qint64> ids = session_rules::SpecialReadIds(session.lastReadMsgId, msgId);
        ErrInfo error;
        // An empty list is no error: both branches are skipped and the row check below still runs.
        if (!ids.empty() && sessions->UpdateSpecialMsgState(sessId, ids, error)) {
            // The notice answers no request of a caller, so a new id is made to fill the signal's
            // reqId.
            const QString reqId = ClientUtils::CreateUuid();
            auto self = shared_from_this();
            model_tasks::RunOnObjectThread(this, [self, reqId, sessId, ids] {
                emit self->onUpdateSpecialMsgListHasReadSucc(reqId, sessId, ids);
            });
            _refreshSpecialRow(sessId);
        } else if (!ids.empty()) {
            // Unlike the failure for ordinary sessions below, this one does not return, and the
            // final check still takes place.
            ZLOG_ERROR << "update special msg has read failed, sessId:" << sessId << " msgId:" << msgId;
        }
    } else if (!sessions->UpdateLastReadMsgId(sessId, msgId, time)) {
        ZLOG_ERROR << "update last read msgId failed, sessId:" << sessId << " msgId:" << msgId;
        return;
    }
    CSessionInfo after;
    // Read again, because the newest id may have changed above or through a new message. With
    // msgId 103 and a newest id of 103 everything is read and the row is updated; if 104 has
    // arrived, the row and its mention mark stay as they are.
    if (!sessions->GetSessionInfo(sessId, after) || after.maxMsgId != msgId) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Reading up to the newest message settles any mention in the session. The lock ends with
        // this block, before _updateOneRecentSess is called.
        m_atMeSessIds.removeAll(sessId);
    }
    _updateOneRecentSess(kRecentKindReadElsewhere, after);
}

// out and version should be used only after a true result.
bool CSessionModel::_parseImEventReceipt(const QString& eventJson, MsgReceiptState& out, qint64& version)
{
    if (!session_rules::ParseImEventReceipt(eventJson, out, version)) {
        ZLOG_ERROR << "parse im event error";
        return false;
    }
    return true;
}

// --- broadcast and system sessions

void CSessionModel::_refreshSpecialRow(const QString& sessId)
{
    const auto sessions = _sessionDataMgr();
    CSessionInfo session;
    // The session is read after the marking, so the row is built from the updated record. If it
    // cannot be read, the row stays unchanged.
    if (sessions && sessions->GetSessionInfo(sessId, session)) {
        _updateOneRecentSess(kRecentKindSpecialMarked, session);
    }
}

void CSessionModel::GetSpecialSessAllUnreadMsgInfoList(const QString& reqId, const QString& sessId, int actType)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, sessId, actType] {
        const auto sessions = self->_sessionDataMgr();
        CMsgInfoList unread;
        // A missing data manager counts as a failed read, so the requester gets one of the two
        // signals in every case.
        const bool read = sessions && sessions->GetSpecialMsgStateList(sessId, unread);
        model_tasks::RunOnObjectThread(self.get(), [self, reqId, unread, actType, read] {
            if (read) {
                // actType is handed back untouched, for the requester's own use.
                emit self->onGetSpecialSessAllUnreadMsgInfoListSucc(reqId, unread, actType);
            } else {
                emit self->onGetSpecialSessAllUnreadMsgInfoListFailed(reqId);
            }
        });
    });
}

void CSessionModel::UpdateSpecialMsgHasRead(const QString& reqId, const QString& sessId, qint64 msgId)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, sessId, msgId] {
        const auto sessions = self->_sessionDataMgr();
        ErrInfo error;
        // The single id is wrapped in a list because the data manager marks messages in batches.
        if (!sessions || !sessions->UpdateSpecialMsgState(sessId, {msgId}, error)) {
            ZLOG_ERROR << tr("Failed to mark the specified message as &quot;read&quot;");
            const QString tip = tr("Failed to mark as read ");
            model_tasks::RunOnObjectThread(self.get(), [self, reqId, tip] {
                emit self->onUpdateSpecialMsgHasReadFail(reqId, tip);
            });
            return;
        }
        ZLOG_INFO << "UpdateSpecialMsgHasRead sessionId : " << sessId << " msgId:" << msgId;
        // The answer is posted before the row is refreshed, so the requester does not wait for
        // another session read.
        model_tasks::RunOnObjectThread(self.get(), [self, reqId, sessId, msgId] {
            emit self->onUpdateSpecialMsgHasReadSucc(reqId, sessId, msgId);
        });
        self->_refreshSpecialRow(sessId);
    });
}

// Marks what GetSpecialMsgStateList reports as unread, in one batch. Messages that become unread
// after that read are not included.
void CSessionModel::UpdateSpecialMsgAllHasRead(const QString& reqId, const QString& sessId)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, sessId] {
        const auto sessions = self->_sessionDataMgr();
        std::vector<CMsgInfo> unread;
        // Having nothing to mark is answered as a failure with an empty tip, the same as an
        // unreadable list. A failed marking further down carries a text, so the tip tells these
        // cases apart.
        if (!sessions || !sessions->GetSpecialMsgStateList(sessId, unread) || unread.empty()) {
            model_tasks::RunOnObjectThread(self.get(), [self, reqId] {
                emit self->onUpdateSpecialMsgListHasReadFailed(reqId, QString());
            });
            return;
        }
        std::vector<qint64> ids;
        ids.reserve(unread.size());
        for (const CMsgInfo& msg : unread) {
            // Message ids are stored as doubles but marked as integers; the cast drops any
            // fraction.
            ids.push_back(static_cast<qint64>(msg.msgId));
        }
        ErrInfo error;
        if (!sessions->UpdateSpecialMsgState(sessId, ids, error)) {
            const QString tip = QStringLiteral("update special msg has read failed");
            ZLOG_ERROR << tip;
            model_tasks::RunOnObjectThread(self.get(), [self, reqId, tip] {
                emit self->onUpdateSpecialMsgListHasReadFailed(reqId, tip);
            });
            return;
        }
        // Carries exactly the ids that were marked, so the receiver can update those messages
        // without reading the list again.
        model_tasks::RunOnObjectThread(self.get(), [self, reqId, sessId, ids] {
            emit self->onUpdateSpecialMsgListHasReadSucc(reqId, sessId, ids);
        });
        self->_refreshSpecialRow(sessId);
    });
}
