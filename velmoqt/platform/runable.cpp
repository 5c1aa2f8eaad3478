/*
 * Runs one task behind a catch-all and logs the exception's text when it derives from
 * std::exception.
 */
#include "platform/runable.h"

#include "core/log_message.h"

#include <exception>

void RunGuarded(IRunable* task, int32_t workerIndex, IThreadPool* pool)
{
    try {
        task->Run(workerIndex, pool);
    } catch (const std::exception& e) {
        ZLOG_ERROR << "task failed: " << e.what();
    } catch (...) {
        ZLOG_ERROR << "task failed";
    }
}
