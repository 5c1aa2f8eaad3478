#pragma once

// A yes-or-no answer of the workspace model that a menu waits for before it adds the entry that
// depends on it; events keep running meanwhile, so the caller checks afterwards that its rows and
// windows still exist. False when the question failed. Main thread.

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include "qtpromise/qpromise.h"

template <class Ask>
bool WaitWorkspaceAnswer(Ask ask, const char* who)
{
    bool answer = false;
    ask().then([&answer](bool value) { answer = value; })
        .fail([who] { ZLOG_INFO << who << ": the workspace question failed"; })
        .wait();
    return answer;
}
