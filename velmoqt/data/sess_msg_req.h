#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

// Requests for a range of one session's message ids, as the history reads of the data managers,
// the session service and the session store take them. Value types, copied between threads.

// One history range: from and to are message ids, both included.
struct SessMsgReq {
    QString sessionId;
    double from = 0.0;
    double to = 0.0;
    int32_t kind = 0; // 5: a latest-message request that is never sent to the server
    double floor = 0.0; // ids at or below it are never asked of the server
};

// The latest-message request of the recent-session list, as it keeps it.
struct SessLatestMsgReq {
    QString sessionId;
    double from = 0.0;
    double to = 0.0;
    bool flag = false; // the session list's own mark; the store copies it unchanged
};

Q_DECLARE_METATYPE(SessMsgReq)
Q_DECLARE_METATYPE(SessLatestMsgReq)
