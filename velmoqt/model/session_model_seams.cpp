// Where opening and renaming sessions meet the recent-session list. The list's own restore and
// row refresh replace these bodies once both live in the model.

#include "session_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"

#include <QStringList>

void CSessionModel::_restoreRecentSessions(const QStringList& sessIds)
{
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        return;
    }
    QVector<CSessionInfo> records;
    if (!sessions->GetSessionInfoList(sessIds, records)) {
        ZLOG_ERROR << "Get sessInfoList fail";
    }
    if (records.isEmpty()) {
        ZLOG_ERROR << "SessInfoList is empty.";
        return;
    }
    ErrInfo error;
    if (!sessions->ReStoreSessionList(records, error)) {
        ZLOG_ERROR << "Remove sessionlist fail, errorCode:" << error.code;
    }
}

void CSessionModel::_refreshRecentRow(int32_t kind, const CSessionInfo& session)
{
    ZLOG_INFO << "recent row refresh " << kind << " waits for the list, sessId:" << session.sessionId;
}
