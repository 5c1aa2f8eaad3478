/*
 * Unwraps core-library tasks into plain closures and queues them on pool 0, whose worker passes
 * them on to the Qt main thread.
 */
#include "platform/main_loop.h"

#include "core/log_queue_holder.h"
#include "platform/task_pool_registry.h"
#include "zr_gen/async_task.h"

CMainLoop::CMainLoop()
{
    GetThreadPoolById(0, 1);
}

void CMainLoop::Post(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    PostDelayed(task, 0);
}

void CMainLoop::PostDelayed(const std::shared_ptr<zr_gen::AsyncTask>& task, int32_t delayMs)
{
    if (m_quit || !task) {
        return;
    }
    std::function<void()> fn = task->GetFunction();
    // An empty closure would throw on the main thread; there is nothing to run.
    if (!fn) {
        return;
    }
    PostFunctionToMainThread(std::move(fn), delayMs);
}

void CMainLoop::Quit()
{
    // Set before the log writer is stopped, so posts that arrive while Stop waits are already
    // dropped.
    m_quit = true;
    zr::LogQueueHolder::GetInstance()->Stop();
}

bool CMainLoop::IsQuit() const
{
    return m_quit;
}
