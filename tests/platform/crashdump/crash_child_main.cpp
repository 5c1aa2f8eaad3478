// A program that crashes on purpose under the crash handler, for the crash dump tests.
//   crash_child <dump folder> <mode>
// Modes: segv, abort, segv-worker (a std::thread), abort-in-callback (segv, then the
// callback aborts), segv-behind-blockers (segv with 20 threads blocking all signals started
// before the idle workers); overflow (stack overflow on the main thread), and overflow on each
// kind of thread the thread starter starts: overflow-thread (a joined crashdump::Thread),
// overflow-started (crashdump::StartThread), overflow-qthread (a crashdump::QtThread's event loop,
// as the audio thread's), overflow-own-pool (a crashdump::QtPool, as the notification cards'
// painter), overflow-qt-pool (Qt's global pool), overflow-concurrent (QtConcurrent::run),
// overflow-concurrent-map (a blocking QtConcurrent map); and on the client's workers:
// overflow-pool (worker pools and serial queues), overflow-factory (the core library's
// threads), overflow-task-pool (the numbered task pools).
// Prints "code <crash from> <to> <worker from> <to>", the address ranges of the crashing
// and of the idle workers' code, before it crashes with two idle workers running; the
// handler's callback prints "dumped <id> <0|1>".

#include "exception_handler.h"
#include "qt_thread_start.h"

#include "platform/runable.h"
#include "platform/task_pool_registry.h"
#include "platform/thread_factory.h"
#include "platform/thread_pool.h"
#include "zr_gen/async_task.h"

#include <QCoreApplication>
#include <QVector>

#include <signal.h>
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

constexpr int kBlockers = 20;

std::mutex g_mutex;
std::condition_variable g_changed;
int g_ready = 0;

bool OnDump(const char*, const char* id, void* context, bool succeeded)
{
    // Only write(2) here: this runs inside the signal handler.
    const char* parts[] = {"dumped ", id, succeeded ? " 1\n" : " 0\n"};
    for (const char* part : parts) {
        [[maybe_unused]] const ssize_t n = ::write(1, part, std::strlen(part));
    }
    if (context) {
        std::abort();
    }
    return succeeded;
}

volatile int g_overflowStop = -1;

// Recurses until the stack runs out; each frame's buffer escapes so none can be folded away.
[[gnu::noinline]] int Overflow(int depth, volatile char* previous)
{
    volatile char pad[256];
    pad[0] = previous ? previous[0] : 0;
    if (depth == g_overflowStop) {
        return pad[0];
    }
    return Overflow(depth + 1, pad) + pad[1];
}

void OverflowNow()
{
    Overflow(0, nullptr);
}

class OverflowTask final : public zr_gen::AsyncTask
{
public:
    std::function<void()> GetFunction() override { return OverflowNow; }
};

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
    int abortFlag = 1;
    crashdump::ExceptionHandler handler(argv[1], &OnDump, mode == "abort-in-callback" ? &abortFlag : nullptr);

    // Threads that block every signal, as a graphics driver's do, listed before the workers.
    const int blockers = mode == "segv-behind-blockers" ? kBlockers : 0;
    for (int i = 0; i < blockers; ++i) {
        std::thread([] {
            sigset_t all;
            sigfillset(&all);
            ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
            WorkerMain();
        }).detach();
    }
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_changed.wait(lock, [blockers] { return g_ready == blockers; });
    }
    std::thread(WorkerMain).detach();
    std::thread(WorkerMain).detach();
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_changed.wait(lock, [blockers] { return g_ready == blockers + 2; });
    }
    std::printf("code %p %p %p %p\n", static_cast<void*>(__start_velmo_crash_code),
                static_cast<void*>(__stop_velmo_crash_code), static_cast<void*>(__start_velmo_worker_code),
                static_cast<void*>(__stop_velmo_worker_code));
    std::fflush(stdout);

    if (mode == "segv-worker") {
        std::thread([] { CrashNow("segv"); }).join();
    } else if (mode == "overflow") {
        OverflowNow();
    } else if (mode == "overflow-thread") {
        crashdump::Thread(OverflowNow).Join();
    } else if (mode == "overflow-concurrent") {
        crashdump::RunConcurrently(OverflowNow).waitForFinished();
    } else if (mode == "overflow-concurrent-map") {
        // The calling thread maps too: it keeps the first item and waits, the pool's threads
        // take the others.
        const QVector<int> items(16, 0);
        const Qt::HANDLE caller = QThread::currentThreadId();
        crashdump::BlockingMappedReduced<int>(
            items,
            [caller](int) {
                if (QThread::currentThreadId() == caller) {
                    WorkerMain();
                }
                OverflowNow();
                return 0;
            },
            [](int& sum, int value) { sum += value; }, QtConcurrent::UnorderedReduce);
    } else if (mode == "overflow-qthread") {
        QCoreApplication app(argc, argv);
        auto* thread = new crashdump::QtThread();
        thread->start();
        QObject* onThread = new QObject();
        onThread->moveToThread(thread);
        QMetaObject::invokeMethod(onThread, OverflowNow, Qt::QueuedConnection);
        for (;;) {
            ::pause();
        }
    } else if (mode == "overflow-started" || mode == "overflow-qt-pool" || mode == "overflow-own-pool") {
        static crashdump::QtPool ownPool(1, -1);
        if (mode == "overflow-started") {
            crashdump::StartThread(OverflowNow);
        } else if (mode == "overflow-own-pool") {
            ownPool.Start(OverflowNow);
        } else {
            crashdump::StartOnGlobalPool(OverflowNow);
        }
        for (;;) {
            ::pause();
        }
    } else if (mode == "overflow-pool" || mode == "overflow-factory" || mode == "overflow-task-pool") {
        if (mode == "overflow-pool") {
            GetGlobalThreadPool()->enqueue(OverflowNow);
        } else if (mode == "overflow-factory") {
            CThreadFactory().StartThread(std::make_shared<OverflowTask>());
        } else {
            PostActionToThreadPool(1, new CFunctionalAction<>(OverflowNow), 0);
        }
        for (;;) {
            ::pause();
        }
    } else {
        CrashNow(mode == "abort-in-callback" || mode == "segv-behind-blockers" ? "segv" : mode);
    }
    return 0;
}
