#pragma once

// Reasons the promise layer gives itself when no caller gave one.

#include <stdexcept>

namespace QtPromise {

// Every resolve and reject function of the promise went away before either was called (a task
// that was dropped unrun, an executor that forgot to settle).
class QPromiseBrokenException : public std::runtime_error
{
public:
    QPromiseBrokenException() : std::runtime_error("broken promise") {}
};

// reject() was given a null std::exception_ptr.
class QPromiseUndefinedException : public std::runtime_error
{
public:
    QPromiseUndefinedException() : std::runtime_error("rejected without a reason") {}
};

// The context object of a then/fail/finally was destroyed before its continuation ran; the
// continuation was dropped. Never reported as unhandled: dropping it was what the caller asked.
class QPromiseContextException : public std::runtime_error
{
public:
    QPromiseContextException() : std::runtime_error("context object destroyed") {}
};

} // namespace QtPromise
