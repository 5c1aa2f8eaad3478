// The screenshot kit's entry points for tests, plus controls the test resolves from the same
// library: the options received, a refusal of the next start, and a finish from another thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using DoneFn = void (*)(int);

std::mutex g_mutex;
std::vector<std::string> g_calls;
DoneFn g_callback = nullptr;
int g_starts = 0;
bool g_refuseNext = false;
std::thread g_finisher;

std::string Utf16ToAscii(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text) {
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return out;
}

} // namespace

extern "C" {

int InitScreenCaptureW(const char16_t*)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back("init");
    return 1;
}

int InitCaptureParamW(int index, std::intptr_t value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const bool text = index == 8 || index == 10 || index == 25;
    // Texts: their length, and the captions' count of bars, since the bytes are not ASCII.
    std::string shown = std::to_string(value);
    if (text) {
        const std::string ascii = Utf16ToAscii(reinterpret_cast<const char16_t*>(value));
        shown = "text:" + std::to_string(ascii.size()) + ":" + ascii;
    }
    g_calls.push_back(std::to_string(index) + "=" + shown);
    return 1;
}

int StartScreenCaptureW(const char16_t*, DoneFn callback, std::intptr_t a, std::intptr_t b, std::intptr_t c,
                        std::intptr_t d, std::intptr_t e, std::intptr_t f, std::intptr_t g)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back("start zeros=" + std::to_string(!(a || b || c || d || e || f || g)));
    if (g_refuseNext) {
        g_refuseNext = false;
        return 0;
    }
    ++g_starts;
    g_callback = callback;
    return 1;
}

// "|"-joined record of every call so far.
const char* FakeKitCalls()
{
    static std::string joined;
    std::lock_guard<std::mutex> lock(g_mutex);
    joined.clear();
    for (const std::string& call : g_calls) {
        joined += (joined.empty() ? "" : "|") + call;
    }
    return joined.c_str();
}

void FakeKitRefuseNextStart()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_refuseNext = true;
}

// Calls the last start's callback with result from a new thread; returns at once.
void FakeKitFinish(int result)
{
    DoneFn callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        callback = g_callback;
        g_callback = nullptr;
    }
    if (g_finisher.joinable()) {
        g_finisher.join();
    }
    g_finisher = std::thread([callback, result] {
        if (callback) {
            callback(result);
        }
    });
}

// Waits for the thread of the last finish.
void FakeKitJoin()
{
    if (g_finisher.joinable()) {
        g_finisher.join();
    }
}
}
