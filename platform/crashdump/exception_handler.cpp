#include "exception_handler.h"

#include "signal_safe_writer.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace crashdump {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
constexpr int kMaxThreads = 512;
constexpr int kMaxFrames = 64;
constexpr std::size_t kAltStackSize = 256 * 1024;
// Longest wait for the other threads to report their stacks, all asked at once.
constexpr long kTotalWaitMs = 3000;

enum class ThreadAnswer : int { Asked, Answered, Blocked, Unreachable };

struct ThreadRecord
{
    pid_t tid = 0;
    std::atomic<int> answer{static_cast<int>(ThreadAnswer::Asked)};
    std::uintptr_t pc = 0;
    std::uintptr_t sp = 0;
    int frameCount = 0;
    void* frames[kMaxFrames];
};

// Everything the handler touches is set up beforehand: it neither allocates nor locks.
struct HandlerState
{
    char folder[4096];
    DumpCallback callback = nullptr;
    void* context = nullptr;
    struct sigaction previous[kSignalCount];
};

// One thread's alternate signal stack, taken back when the thread ends.
class ThreadAltStack final
{
public:
    ThreadAltStack() = default;
    ThreadAltStack(const ThreadAltStack&) = delete;
    ThreadAltStack& operator=(const ThreadAltStack&) = delete;

    void Install()
    {
        stack_t current{};
        if (m_memory || ::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) {
            return;
        }
        void* memory = std::malloc(kAltStackSize);
        if (!memory) {
            return;
        }
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = kAltStackSize;
        if (::sigaltstack(&stack, nullptr) != 0) {
            std::free(memory);
            return;
        }
        m_memory = memory;
    }

    ~ThreadAltStack()
    {
        stack_t current{};
        if (!m_memory || ::sigaltstack(nullptr, &current) != 0) {
            return;
        }
        // Only a stack that is still ours comes down; someone may have set another since.
        if (current.ss_sp == m_memory) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            if (::sigaltstack(&off, nullptr) != 0) {
                return;
            }
        }
        std::free(m_memory);
    }

private:
    void* m_memory = nullptr;
};

HandlerState g_state;
thread_local ThreadAltStack t_altStack;
std::atomic<bool> g_installed{false};
// The kernel id of the thread writing the dump; 0 while none is.
std::atomic<pid_t> g_dumpingTid{0};
ThreadRecord g_threads[kMaxThreads];
// How many records the threads that are asked may look for themselves in; 0 while nobody asks.
std::atomic<int> g_askedCount{0};

pid_t CurrentTid()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Another thread's stack is read in that thread, from a signal sent to it alone.
int CollectSignal()
{
    return SIGRTMAX - 3;
}

void FillRecord(ThreadRecord& record, const void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc) {
        record.pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        record.sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    }
    record.frameCount = ::backtrace(record.frames, kMaxFrames);
}

void OnCollect(int, siginfo_t*, void* context)
{
    const int count = g_askedCount.load(std::memory_order_acquire);
    const pid_t self = CurrentTid();
    for (int i = 1; i < count; ++i) {
        ThreadRecord& record = g_threads[i];
        int asked = static_cast<int>(ThreadAnswer::Asked);
        if (record.tid == self && record.answer.load(std::memory_order_acquire) == asked) {
            FillRecord(record, context);
            record.answer.compare_exchange_strong(asked, static_cast<int>(ThreadAnswer::Answered),
                                                  std::memory_order_acq_rel);
            return;
        }
    }
}

void SleepMs(long ms)
{
    struct timespec pause {0, ms * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Whether the thread blocks signal sig, from "SigBlk:" of /proc/self/task/<tid>/status. Such a
// thread (a graphics driver's, for one) would never answer: it is not asked, and not waited for.
bool BlocksSignal(pid_t tid, int sig)
{
    char path[64] = "/proc/self/task/";
    std::size_t len = std::strlen(path);
    char digits[16];
    int n = 0;
    for (pid_t rest = tid; rest > 0 && n < 16; rest /= 10) {
        digits[n++] = static_cast<char>('0' + rest % 10);
    }
    while (n > 0) {
        path[len++] = digits[--n];
    }
    std::memcpy(path + len, "/status", 8);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char text[4096];
    std::size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(fd, text + size, sizeof(text) - 1 - size);
        if (got <= 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    text[size] = '\0';
    const char* field = std::strstr(text, "\nSigBlk:");
    if (!field) {
        return false;
    }
    field += 8;
    while (*field == ' ' || *field == '\t') {
        ++field;
    }
    std::uint64_t mask = 0;
    for (;; ++field) {
        const char c = *field;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            break;
        }
        mask = (mask << 4) | static_cast<std::uint64_t>(digit);
    }
    return sig >= 1 && sig <= 64 && (mask & (std::uint64_t{1} << (sig - 1))) != 0;
}

// Asks every other thread for its stack, all at once, and waits for their answers within one
// budget; returns how many records there are.
int CollectThreads(pid_t crashedTid, const void* crashContext)
{
    int count = 0;
    g_threads[count].tid = crashedTid;
    FillRecord(g_threads[count], crashContext);
    g_threads[count].answer.store(static_cast<int>(ThreadAnswer::Answered), std::memory_order_relaxed);
    ++count;

    struct sigaction collect {};
    collect.sa_sigaction = &OnCollect;
    collect.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&collect.sa_mask);
    ::sigaction(CollectSignal(), &collect, nullptr);

    const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return count;
    }
    char entries[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, dir, entries, sizeof(entries));
        if (got <= 0) {
            break;
        }
        for (long offset = 0; offset < got;) {
            const char* entry = entries + offset;
            unsigned short length = 0;
            std::memcpy(&length, entry + 16, sizeof(length));
            const char* name = entry + 19;
            offset += length;
            if (name[0] < '0' || name[0] > '9' || count >= kMaxThreads) {
                continue;
            }
            pid_t tid = 0;
            for (const char* c = name; *c >= '0' && *c <= '9'; ++c) {
                tid = tid * 10 + (*c - '0');
            }
            if (tid == crashedTid) {
                continue;
            }
            ThreadRecord& record = g_threads[count++];
            record.tid = tid;
            record.answer.store(static_cast<int>(BlocksSignal(tid, CollectSignal()) ? ThreadAnswer::Blocked
                                                                                     : ThreadAnswer::Asked),
                                std::memory_order_relaxed);
        }
    }
    ::close(dir);

    g_askedCount.store(count, std::memory_order_release);
    const pid_t pid = ::getpid();
    int waiting = 0;
    for (int i = 1; i < count; ++i) {
        ThreadRecord& record = g_threads[i];
        if (record.answer.load(std::memory_order_acquire) != static_cast<int>(ThreadAnswer::Asked)) {
            continue;
        }
        if (::syscall(SYS_tgkill, pid, record.tid, CollectSignal()) != 0) {
            int asked = static_cast<int>(ThreadAnswer::Asked);
            record.answer.compare_exchange_strong(asked, static_cast<int>(ThreadAnswer::Unreachable));
            continue;
        }
        ++waiting;
    }
    for (long waited = 0; waiting > 0 && waited < kTotalWaitMs; ++waited) {
        SleepMs(1);
        waiting = 0;
        for (int i = 1; i < count; ++i) {
            waiting += g_threads[i].answer.load(std::memory_order_acquire) == static_cast<int>(ThreadAnswer::Asked);
        }
    }
    // A thread that answers later finds no record of its own any more.
    g_askedCount.store(0, std::memory_order_release);
    for (int i = 1; i < count; ++i) {
        int asked = static_cast<int>(ThreadAnswer::Asked);
        g_threads[i].answer.compare_exchange_strong(asked, static_cast<int>(ThreadAnswer::Unreachable));
    }
    return count;
}

// A version-4 UUID as 36 characters and a terminating zero.
void MakeId(char* id)
{
    unsigned char bytes[16] = {};
    if (::getrandom(bytes, sizeof(bytes), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(bytes))) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                            (static_cast<std::uint64_t>(::getpid()) << 44);
        for (unsigned char& b : bytes) {
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            b = static_cast<unsigned char>(mix >> 56);
        }
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static const char kDigits[] = "0123456789abcdef";
    int pos = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            id[pos++] = '-';
        }
        id[pos++] = kDigits[bytes[i] >> 4];
        id[pos++] = kDigits[bytes[i] & 0xf];
    }
    id[pos] = '\0';
}

bool WriteDump(int fd, int sig, const siginfo_t* info, pid_t crashedTid, int threadCount)
{
    SignalSafeWriter out(fd);
    out.Text("VELMO-CRASHDUMP 1\n");
    out.Text("signal ").Decimal(sig).Text("\n");
    out.Text("code ").Decimal(info ? info->si_code : 0).Text("\n");
    out.Text("address ").Hex(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0).Text("\n");
    out.Text("pid ").Decimal(::getpid()).Text("\n");
    out.Text("crashed-thread ").Decimal(crashedTid).Text("\n");
    for (int i = 0; i < threadCount; ++i) {
        const ThreadRecord& record = g_threads[i];
        out.Text("thread ").Decimal(record.tid);
        const int answer = record.answer.load(std::memory_order_acquire);
        if (answer == static_cast<int>(ThreadAnswer::Blocked)) {
            out.Text(" blocks-signals\n");
            continue;
        }
        if (answer != static_cast<int>(ThreadAnswer::Answered)) {
            out.Text(" no-answer\n");
            continue;
        }
        out.Text(" pc ").Hex(record.pc).Text(" sp ").Hex(record.sp).Text("\n");
        for (int f = 0; f < record.frameCount; ++f) {
            out.Text("frame ").Hex(reinterpret_cast<std::uintptr_t>(record.frames[f])).Text("\n");
        }
    }
    out.Text("maps\n");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        out.CopyFrom(maps);
        ::close(maps);
    }
    out.Text("end\n");
    return out.Flush();
}

void RestorePrevious()
{
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction action = g_state.previous[i];
        // A fault that is ignored would only repeat forever.
        if (!(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN) {
            action.sa_handler = SIG_DFL;
        }
        ::sigaction(kFatalSignals[i], &action, nullptr);
    }
}

// A fault while the dump is being written on this very thread: nothing will come back to
// finish it, so the process ends by this signal under its default action.
void EndBySignal(int sig, pid_t tid)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    // A hardware fault repeats when the handler returns, now under the default action.
    ::syscall(SYS_tgkill, ::getpid(), tid, sig);
}

void OnFatalSignal(int sig, siginfo_t* info, void* context)
{
    const pid_t crashedTid = CurrentTid();
    pid_t dumping = 0;
    if (!g_dumpingTid.compare_exchange_strong(dumping, crashedTid)) {
        if (dumping == crashedTid) {
            EndBySignal(sig, crashedTid);
            return;
        }
        // Another thread is writing the dump and will end the process; stay here so this
        // thread's stack can still be read.
        for (;;) {
            ::pause();
        }
    }
    const int savedErrno = errno;
    const int threadCount = CollectThreads(crashedTid, context);

    char id[40];
    MakeId(id);
    char path[sizeof(g_state.folder) + 48];
    std::size_t len = 0;
    for (const char* p = g_state.folder; *p && len < sizeof(path) - 48; ++p) {
        path[len++] = *p;
    }
    path[len++] = '/';
    for (const char* p = id; *p; ++p) {
        path[len++] = *p;
    }
    for (const char* p = ".dmp"; *p; ++p) {
        path[len++] = *p;
    }
    path[len] = '\0';

    bool succeeded = false;
    const int fd = g_state.folder[0] == '\0' ? -1 : ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        succeeded = WriteDump(fd, sig, info, crashedTid, threadCount);
        succeeded = (::close(fd) == 0) && succeeded;
    }
    if (g_state.callback) {
        g_state.callback(g_state.folder, id, g_state.context, succeeded);
    }

    RestorePrevious();
    errno = savedErrno;
    // Raised again under the previous disposition: the signal is blocked while this handler
    // runs, so it is delivered as soon as the handler returns, also for signals that another
    // process sent. A hardware fault would repeat anyway.
    ::syscall(SYS_tgkill, ::getpid(), crashedTid, sig);
}

} // namespace

void InstallThreadAltStack()
{
    t_altStack.Install();
}

ExceptionHandler::ExceptionHandler(const std::string& dumpFolder, DumpCallback callback, void* context)
    : m_dumpFolder(dumpFolder)
{
    if (g_installed.exchange(true)) {
        RestorePrevious();
    }
    std::strncpy(g_state.folder, dumpFolder.c_str(), sizeof(g_state.folder) - 1);
    g_state.folder[sizeof(g_state.folder) - 1] = '\0';
    g_state.callback = callback;
    g_state.context = context;

    // The unwinder loads its helpers on first use; do that now, not inside the handler.
    void* warm[2];
    ::backtrace(warm, 2);

    // A stack overflow leaves no stack for the handler, so it runs on a stack of its own.
    InstallThreadAltStack();

    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kFatalSignals[i], &action, &g_state.previous[i]);
    }
}

ExceptionHandler::~ExceptionHandler()
{
    RestorePrevious();
    g_state.callback = nullptr;
    g_installed.store(false);
}

} // namespace crashdump
