// A program that crashes on purpose under the crash handler, for the crash dump tests.
//   crash_child <dump folder> segv|abort|segv-worker
// Prints "code <crash from> <to> <worker from> <to>", the address ranges of the crashing
// and of the idle workers' code, before it crashes with two idle workers running; the
// handler's callback prints "dumped <id> <0|1>".

#include "exception_handler.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

// The linker marks the bounds of sections with these names.
extern "C" char __start_velmo_crash_code[], __stop_velmo_crash_code[];
extern "C" char __start_velmo_worker_code[], __stop_velmo_worker_code[];

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
int g_ready = 0;

bool OnDump(const char*, const char* id, void*, bool succeeded)
{
    // Only write(2) here: this runs inside the signal handler.
    const char* parts[] = {"dumped ", id, succeeded ? " 1\n" : " 0\n"};
    for (const char* part : parts) {
        [[maybe_unused]] const ssize_t n = ::write(1, part, std::strlen(part));
    }
    return succeeded;
}

[[gnu::noinline, gnu::section("velmo_crash_code")]] void CrashNow(const std::string& mode)
{
    if (mode == "abort") {
        std::abort();
    }
    *reinterpret_cast<volatile int*>(0x10) = 1;
}

[[gnu::noinline, gnu::section("velmo_worker_code")]] void WorkerMain()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    ++g_ready;
    g_changed.notify_all();
    g_changed.wait(lock, [] { return false; });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        return 64;
    }
    const std::string mode = argv[2];
    crashdump::ExceptionHandler handler(argv[1], &OnDump, nullptr);

    std::thread(WorkerMain).detach();
    std::thread(WorkerMain).detach();
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_changed.wait(lock, [] { return g_ready == 2; });
    }
    std::printf("code %p %p %p %p\n", static_cast<void*>(__start_velmo_crash_code),
                static_cast<void*>(__stop_velmo_crash_code), static_cast<void*>(__start_velmo_worker_code),
                static_cast<void*>(__stop_velmo_worker_code));
    std::fflush(stdout);

    if (mode == "segv-worker") {
        std::thread([] { CrashNow("segv"); }).join();
    } else {
        CrashNow(mode);
    }
    return 0;
}
