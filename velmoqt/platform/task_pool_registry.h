#pragma once

#include <QThread>

#include <cstdint>
#include <functional>

class CDelayedThreadPool;
class CTaskWorkThread;
class CThreadPool;
class IRunable;

// Pools by number, made on first request and kept until the process ends. Pool 0 is the
// main-thread pool; it is bound to the Qt main thread when it is made, so it should be made
// once the application object exists (CMainLoop does so when it is created).
// Any thread.
CDelayedThreadPool* GetThreadPoolById(int32_t poolNumber, int32_t threadCount);

// The pool owns the action from here on.
void PostActionToThreadPool(int32_t poolNumber, IRunable* action, int32_t delayMs);

// Runs fn on the Qt main thread after delayMs; immediate posts run in posting order.
void PostFunctionToMainThread(std::function<void()> fn, int32_t delayMs = 0);

// The workers' factory: a worker that sleeps in its pool until a task is due.
CTaskWorkThread* CreateTaskWorkThread(CThreadPool* pool, int32_t index, QThread::Priority priority);
