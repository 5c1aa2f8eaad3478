/*
 * Sets the idle rest of a delayed-pool worker to 20 milliseconds.
 */
#include "platform/delayed_work_thread.h"

unsigned long CDelayedWorkThread::_idleSleepMs() const
{
    return 20;
}
