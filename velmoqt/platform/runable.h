#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

class IThreadPool;

// A task of the Qt task pools. From AddTask on the pool owns it and ends it with Destroy, whether
// it ran or was dropped.
class IRunable {
public:
    virtual void Destroy() { delete this; }
    virtual void Run(int32_t workerIndex, IThreadPool* pool) = 0;
    // Queuing a task with a non-empty key drops the queued tasks that have the same key.
    virtual QString GetTaskKey() const { return {}; }
    virtual ~IRunable() = default;
};

// Runs the task; what it throws is logged and goes no further, so that one failing task cannot
// take its worker or the main thread down.
void RunGuarded(IRunable* task, int32_t workerIndex, IThreadPool* pool);

// A task that calls one function object; an empty std::function throws std::bad_function_call.
template <class Fn = std::function<void()>>
class CFunctionalAction final : public IRunable {
public:
    explicit CFunctionalAction(Fn fn) : m_fn(std::move(fn)) {}
    void Run(int32_t, IThreadPool*) override { m_fn(); }

private:
    Fn m_fn;
};
