// Stepping through a session's pictures, the total view's message ranges and the unfolding of
// chat records.

#include "session_model.h"
#include "session_model_rules.h"

#include "model_tasks.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "data/store/session_store_proxy.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"

void CSessionModel::GetNextImageInOneSess(const QString& sessId, qint64 msgId)
{
    _imageStep(sessId, msgId, true);
}

void CSessionModel::GetPreImageInOneSess(const QString& sessId, qint64 msgId)
{
    _imageStep(sessId, msgId, false);
}

// Asks the store in both directions but reports only whether a neighbour exists; foundId and path
// are scratch values that the second call may overwrite. Without a store or a session id both
// answers are false, and the signal is still sent.
void CSessionModel::ProbeImagesInOneSess(const QString& sessId, qint64 msgId)
{
    // The shared pointer travels through both lambdas and keeps the model alive until the signal
    // has been sent, even if its owner lets go meanwhile.
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, msgId] {
        const auto store = self->_sessionStore();
        qint64 foundId = 0;
        QString path;
        const bool before = store && !sessId.isEmpty() && store->GetPreImage(sessId, msgId, foundId, path);
        const bool after = store && !sessId.isEmpty() && store->GetNextImage(sessId, msgId, foundId, path);
        model_tasks::RunOnObjectThread(self.get(), [self, sessId, msgId, before, after] {
            emit self->onImagesAroundInOneSess(sessId, msgId, before, after);
        });
    });
}

// Common body of the next and previous steps. The store is read on the pool, then the result goes
// to the model's thread, where exactly one of four signals is sent, chosen by direction and
// success. A missing store is reported as a failure.
void CSessionModel::_imageStep(const QString& sessId, qint64 msgId, bool next)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, msgId, next] {
        const auto store = self->_sessionStore();
        qint64 foundId = 0;
        QString path;
        const bool found = store && (next ? store->GetNextImage(sessId, msgId, foundId, path)
                                          : store->GetPreImage(sessId, msgId, foundId, path));
        model_tasks::RunOnObjectThread(self.get(), [self, sessId, foundId, path, found, next] {
            if (found && next) {
                emit self->onGetNextImageInOneSessSucc(sessId, path, foundId);
            } else if (found) {
                emit self->onGetPreImageInOneSessSucc(sessId, path, foundId);
            } else if (next) {
                emit self->onGetNextImageInOneSessFail(sessId);
            } else {
                emit self->onGetPreImageInOneSessFail(sessId);
            }
        });
    });
}

void CSessionModel::GetSessMsgInfoListForTotalViewWnd(const QString& reqId, const QString& sessId, qint64 from,
                                                      qint64 to, bool unused, int fromType)
{
    Q_UNUSED(unused)
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, sessId, from, to, fromType] {
        ZLOG_INFO << "GetSessMsgInfoListForTotalViewWnd sessId:" << sessId << " from:" << from << " to:" << to;
        const auto sessions = self->_sessionDataMgr();
        CSessionInfo session;
        // The session has to be loaded first, because ClampPage checks the wanted range against it
        // and firstMsgId becomes the floor. If the session cannot be read or the range is refused,
        // the job ends without a signal.
        if (!sessions || !sessions->GetSessionInfo(sessId, session)) {
            ZLOG_ERROR << "get session info failed, sessId:" << sessId;
            return;
        }
        SessMsgReq req;
        req.sessionId = sessId;
        if (!session_rules::ClampPage(static_cast<double>(from), static_cast<double>(to), session, req.from,
                                      req.to)) {
            return;
        }
        req.kind = 0;
        req.floor = static_cast<double>(session.firstMsgId);
        CMsgInfoList msgs;
        // A failed read is only logged. The list goes out as it stands, so the window still gets
        // an answer for its reqId.
        if (!sessions->GetSessHistoryMsgInfoList(req, msgs)) {
            ZLOG_INFO << "GetSessHistoryMsgInfoList failed!";
        }
        self->_fillMsgSenderInfo(msgs);
        // Sent straight from the pool thread, unlike the picture signals above. With Qt's default
        // connection type, receivers in another thread get it queued, which needs registered
        // argument types.
        emit self->onMsgInfoListForTotalViewWndSucc(reqId, msgs, fromType);
    });
}

// Splits one chat record into separate messages that the window can list like ordinary ones. All
// of them carry the record's own msgId and session; subMsgId alone tells them apart.
void CSessionModel::PrepareRecordMsgList(const CMsgInfo& msg)
{
    if (msg.msgType != kMsgTypeChatRecord) {
        return;
    }
    auto self = shared_from_this();
    model_tasks::PostToPool([self, msg] {
        // A record without segments and one whose first segment has another type both end as a
        // null pointer, so the single test below covers both.
        const auto* record =
            msg.segments.empty() ? nullptr : dynamic_cast<const UIRecordSegment*>(msg.segments.front().get());
        if (record == nullptr) {
            ZLOG_WARNING << "chat record without its record segment, msgId:" << msg.msgId;
            return;
        }
        const QString title = record->title + tr("'s chats record");
        const auto store = self->_sessionStore();
        // As an integer the id prints in full in the key below; QString::number on a double keeps
        // six significant digits by default and would turn long ids into exponent form.
        const auto recordId = static_cast<qint64>(msg.msgId);
        CMsgInfoList items;
        qint64 position = 0;
        for (const ChatRecordItem& item : record->records) {
            CMsgInfo unfolded;
            unfolded.reqId = ClientUtils::CreateUuid();
            unfolded.sessionId = msg.sessionId;
            unfolded.msgId = msg.msgId;
            // Counts from 1, and the store is asked for the local file under the same number.
            // Skipping or reordering items would attach files to the wrong entries.
            unfolded.subMsgId = ++position;
            unfolded.sender = item.sender;
            unfolded.senderName = item.senderName;
            unfolded.sendTime = item.sendTime;
            unfolded.msgType = item.msgType;
            unfolded.sendState = 0;
            unfolded.sessType = msg.sessType;
            unfolded.entLogoFilePath = item.entLogoFilePath;
            unfolded.content = item.content;
            unfolded.ParseContent();
            // Set after ParseContent, so the record's summary stands whatever parsing may have put
            // there.
            unfolded.text = item.summary; // the summary the record carries, not a new one
            if (store) {
                // The result is not checked: an item without stored file details is still listed.
                store->GetForwardLocalFileInfo(msg.sessionId, recordId, unfolded.subMsgId, unfolded.fileInfo);
            }
            items.push_back(std::move(unfolded));
        }
        const QString key = msg.sessionId + QString::number(recordId);
        model_tasks::RunOnObjectThread(self.get(), [self, title, items, key] {
            emit self->onPrepareRecordMsgListSucc(title, items, key);
        });
    });
}
