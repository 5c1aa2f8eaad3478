#pragma once

// Records of the session service's answers that no other layer defines: the outcome of an SMS
// send and one server event. Value types, copied between threads.

#include <QMap>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

// The answer of an SMS send.
struct CSmsMsgResult {
    int32_t version = 0;
    qint64 timex = 0;
    double msgId = 0.0;
    QMap<QString, bool> mobileResults; // number -> delivered; a number in both lists ends false
    int32_t statusCode = 0;
};

// One event waiting for the client (a revoke, a group or call notice, a pop-up notice).
struct EventInfo {
    int32_t eventType = 0;
    int32_t voipType = 0;
    qint64 id = 0;
    double msgId = 0.0;
    qint64 sender = 0;
    int32_t action = 0;
    bool reply = false;
    QString text; // not filled from the server
    QString sessionId;
    std::vector<qint64> members;
    std::vector<qint64> joined;
    QString devId;
    bool adminRevoke = false;
    QString content;
    QString title;
    QString popSessionId;
    int32_t stayDuration = 0;
    int32_t width = 0;
    int32_t height = 0;
    QString senderName; // a recall's sender as shown; filled by the session model
};

Q_DECLARE_METATYPE(CSmsMsgResult)
Q_DECLARE_METATYPE(EventInfo)
