#include "platform/thread_factory.h"

#include "platform/task_runner.h"

#include "crashdump/exception_handler.h"

#include <thread>

void CThreadFactory::StartThread(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    if (task) {
        std::thread([run = MakeTaskRunner(task)] {
            crashdump::InstallThreadAltStack();
            run();
        }).detach();
    }
}
