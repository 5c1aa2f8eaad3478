#pragma once

#include <QMetaType>
#include <QString>

// How a recalled message is shown. A value type, not synchronised.
struct RevokeMsgShowInfo {
    QString content; // the content JSON the recalled message is to carry
    bool adminRevoke = false; // the group owner recalled it
    bool managerRevoke = false;
    bool isSelf = false; // the recalled message was the signed-in user's
    QString senderName;
    bool isMyselfAdmin = false; // the signed-in user recalled it
};

Q_DECLARE_METATYPE(RevokeMsgShowInfo)
