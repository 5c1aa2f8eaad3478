/*
 * Gives each task a runner on its own thread; null starts nothing.
 */
#include "platform/thread_factory.h"

#include "platform/task_runner.h"

#include "crashdump/thread_start.h"

void CThreadFactory::StartThread(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    if (task) {
        crashdump::StartThread(MakeTaskRunner(task));
    }
}
