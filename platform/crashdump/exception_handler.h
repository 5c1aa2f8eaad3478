#pragma once

// Writes a crash dump when the process receives a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS), then lets it end by that signal as it would have.
// The dump "<dump folder>/<id>.dmp" is text: the signal, its code and faulting address,
// every thread's program counter, stack pointer and return addresses (all threads are asked at
// once; one that blocks the asking signal is marked "blocks-signals" and not waited for, one that
// does not answer in time "no-answer"), and the process's memory map for symbolising them later.
// One handler is active per process; construct and destroy it on one thread (the dump is written
// from the crashing thread). A fatal signal inside the dump writing itself (or the callback) ends
// the process by that signal at once.

#include <string>

namespace crashdump {

// Runs inside the signal handler on the crashing thread after the dump was attempted: only
// async-signal-safe work belongs here. id is the dump's file name without ".dmp". The
// process ends after it, whatever it returns.
using DumpCallback = bool (*)(const char* dumpFolder, const char* id, void* context, bool succeeded);

// Gives the calling thread an alternate signal stack of its own, so that a stack overflow on
// it still reaches the handler and writes a dump; the stack is freed when the thread ends.
// The thread starter (thread_start.h, qt_thread_start.h) calls it first on every thread it starts;
// the handler calls it for its creating thread. Any thread; a second call, or a thread that has an
// alternate stack already, changes nothing.
void InstallThreadAltStack();

class ExceptionHandler final
{
public:
    ExceptionHandler(const std::string& dumpFolder, DumpCallback callback, void* context);
    ExceptionHandler(const ExceptionHandler&) = delete;
    ExceptionHandler& operator=(const ExceptionHandler&) = delete;
    // Puts back the signal handlers that were there before.
    ~ExceptionHandler();

    [[nodiscard]] const std::string& DumpFolder() const { return m_dumpFolder; }

private:
    std::string m_dumpFolder;
};

} // namespace crashdump
