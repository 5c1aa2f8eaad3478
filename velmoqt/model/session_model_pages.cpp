// Message pages of the chat window: a clamped range of the stored history, completed from the
// server, merged with the unsent messages shown inside it, in order, with their senders.

#include "session_model.h"

#include "model_hub.h"
#include "model_tasks.h"
#include "session_model_rules.h"

#include "client_utils/msg_order.h"
#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"

#include <QElapsedTimer>

#include <algorithm>
#include <exception>

namespace {

// Affects logging only: a read of 2000 ms stays silent, one of 2001 ms is logged, and the page is
// delivered either way.
constexpr qint64 kSlowSessionReadMs = 2000;

using MsgListPromise = QtPromise::QPromise<std::vector<CMsgInfo>>;

} // namespace

// Returns true on every path, including failed reads, so the result says nothing about
// completeness. A failed history or unsent read is logged and the page is built from what the
// other one gave.
bool CSessionModel::_getMsgInfoList(const SessMsgReq& req, const CSessionInfo* session, std::vector<CMsgInfo>& out,
                                    bool ascending)
{
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        return true;
    }
    // A session with no message to show still has a page: the rows written in it.
    if (req.from <= req.to && !sessions->GetSessHistoryMsgInfoList(req, out)) {
        ZLOG_INFO << "GetSessHistoryMsgInfoList failed!";
    }
    // Unsent messages are selected by the message they follow, and that parent may need a
    // different lower bound than the page itself. With the session record the rule works it out;
    // without one the page's own start is used.
    const double lowestParent = session != nullptr ? session_rules::LowestUnsentParent(req.from, *session) : req.from;
    std::vector<CMsgInfo> unsent;
    if (!sessions->GetUnsendMsgInfoList(req.sessionId, lowestParent, req.to, unsent)) {
        ZLOG_INFO << "GetUnSendMsgInfoList failed!";
    }
    // Unsent rows are simply appended here, so the sort that follows is what puts them in their
    // place between the stored messages.
    out.insert(out.end(), unsent.begin(), unsent.end());
    // std::sort does not keep the order of elements that compare equal, so the two comparison
    // functions alone must settle the order of any pair whose position matters.
    std::sort(out.begin(), out.end(), ascending ? ClientUtils::MsgLessThan : ClientUtils::MsgGreaterThan);
    // Done after the merge so that unsent messages get their sender data too.
    _fillMsgSenderInfo(out);
    return true;
}

// Runs on the same queue as _openSessTask. A missing manager, an unreadable session or a rejected
// range ends the task without a signal, so the requester hears only of success.
void CSessionModel::GetSessMsgInfoList(const QString& reqId, const QString& sessId, double from, double to,
                                       bool ascending, int fromType)
{
    auto self = shared_from_this();
    model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [=] {
        const auto sessions = self->_sessionDataMgr();
        if (!sessions) {
            return;
        }
        CSessionInfo info;
        QElapsedTimer timer;
        // Started right before the session read, so the measured time covers that read and not the
        // wait in the queue.
        timer.start();
        const bool read = sessions->GetSessionInfo(sessId, info);
        if (timer.elapsed() > kSlowSessionReadMs) {
            ZLOG_INFO << "GetSessMsgInfoList -> GetSessionInfo sessId:" << sessId << " from:" << qint64(from)
                      << " to:" << qint64(to) << ", spent time: " << timer.elapsed();
        }
        if (!read) {
            ZLOG_ERROR << "Get session info failed, sessId:" << sessId;
            return;
        }
        double realFrom = 0;
        double realTo = 0;
        // The session record has to be read first, because the requested range is limited by its
        // values. The fetch below uses only realFrom and realTo, never the raw request.
        if (!session_rules::ClampPage(from, to, info, realFrom, realTo)) {
            // Message ids are doubles here, and six decimals keep a fractional part visible that a
            // cast to an integer would hide.
            ZLOG_ERROR << "Get sess msgInfoList failed, sessId:" << sessId << "requestFrom:" << QString::number(from, 'f', 6)
                       << " ,requestTo:" << QString::number(to, 'f', 6) << "  ,realFrom:"
                       << QString::number(realFrom, 'f', 6) << ",realto:" << QString::number(realTo, 'f', 6);
            return;
        }
        std::vector<CMsgInfo> list;
        // Passing the record lets _getMsgInfoList find the lower bound for unsent messages; the
        // request also carries the session's first message id.
        self->_getMsgInfoList({info.sessionId, realFrom, realTo, 0, static_cast<double>(info.firstMsgId)}, &info,
                              list, ascending);
        // fromType is not used here; it goes back unchanged so the receiver can tell its requests
        // apart.
        model_tasks::RunOnObjectThread(self.get(), [self, reqId, list, fromType] {
            emit self->onGetSessHistoryMsgInfoListSucc(reqId, list, fromType);
        });
    });
}

// Unlike GetSessMsgInfoList, this takes the range as given, without clamping it, and looks up the
// session only locally.
QtPromise::QPromise<std::vector<CMsgInfo>> CSessionModel::AsyncGetMsgInfoList(SessMsgReq req, bool ascending)
{
    auto self = shared_from_this();
    return MsgListPromise([self, req, ascending](const QtPromise::QPromiseResolve<std::vector<CMsgInfo>>& resolve,
                                                 const QtPromise::QPromiseReject<std::vector<CMsgInfo>>& reject) {
        try {
            model_tasks::PostToPool([self, req, ascending, resolve] {
                std::vector<CMsgInfo> list;
                CSessionInfo session;
                const auto sessions = self->_sessionDataMgr();
                // An unknown session is no obstacle: a null pointer makes _getMsgInfoList use
                // req.from as the bound for unsent messages.
                const bool known = sessions && sessions->GetSessionInfoFromLocal(req.sessionId, session);
                self->_getMsgInfoList(req, known ? &session : nullptr, list, ascending);
                resolve(list);
            });
        } catch (...) {
            // Covers an exception thrown while the task is being posted, which would otherwise
            // leave the promise without a task to settle it.
            reject(std::current_exception());
        }
    });
}

// The outcome reaches the user through RefreshChatWindow on the model's thread; there is no
// success or failure signal.
void CSessionModel::GetLastMsgList(const QString& sessId)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId] {
        const auto sessions = self->_sessionDataMgr();
        if (!sessions) {
            return;
        }
        CSessionInfo info;
        if (!sessions->GetSessionInfo(sessId, info)) {
            ZLOG_ERROR << "get session info failed, sessId:" << sessId;
        }
        // As in GetSessInfo, a failed read can be made good here, because creating the file
        // assistant session fills info.
        if (ClientUtils::IsFileAssistantSessId(sessId) &&
            !sessions->CreateAppSession(sessId.section(QLatin1Char('-'), 0, 0), info)) {
            ZLOG_ERROR << " " << "create multiple session from net failed" << " errCode:" << -1;
            return;
        }
        if (info.sessionId.isEmpty()) {
            return; // nothing known of it: no empty record is stored and no window reloads
        }
        if (info.type == 0) {
            self->_updatePeerUserInfo(ClientUtils::GetPeerGidFromSessId(sessId, self->m_loginUserId), sessId);
        }
        // Saved before the refresh is posted, so a window that reloads from the store finds this
        // record.
        sessions->SaveSessionList(info);
        model_tasks::RunOnObjectThread(self.get(), [self, info] {
            // The context is fetched when the call runs, not when it is posted, and the refresh is
            // skipped if there is none by then.
            if (const auto context = GetModelContext()) {
                context->RefreshChatWindow(info);
            }
        });
    });
}

QtPromise::QPromise<std::vector<CMsgInfo>> CSessionModel::GetDownloadFileMsgInfo(const QString& sessId, qint64 msgId)
{
    auto self = shared_from_this();
    return MsgListPromise([self, sessId, msgId](const QtPromise::QPromiseResolve<std::vector<CMsgInfo>>& resolve,
                                                const QtPromise::QPromiseReject<std::vector<CMsgInfo>>& reject) {
        try {
            model_tasks::PostToPool([self, sessId, msgId, resolve] {
                std::vector<CMsgInfo> list;
                // With no data manager the promise still resolves, with an empty list, so a caller
                // cannot tell that from a message without a result.
                if (const auto sessions = self->_sessionDataMgr()) {
                    sessions->GetDownloadFileMsgInfo(sessId, msgId, list);
                }
                resolve(list);
            });
        } catch (...) {
            reject(std::current_exception());
        }
    });
}
