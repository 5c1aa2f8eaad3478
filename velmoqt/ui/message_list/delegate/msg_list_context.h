#pragma once

#include <QtGlobal>

// What a message list tells its items about itself, set by the list's owner (the chat window):
// the items ask their list instead of reaching up to the chat controller.
struct MsgListContext {
    int sessType = -1; // the shown session's type (0 one-to-one, 1 group, ...); -1 unknown
    int nameMode = 0; // the user-name display rule
    qint64 uploadLimitBytes = 0; // the enterprise's file upload limit; 0 unknown
    qint64 selfGid = 0; // the signed-in user; 0: asked of the models
    int selfRole = 0; // the signed-in user's role in the session: 2 owner, 1 administrator, 0 member
};
