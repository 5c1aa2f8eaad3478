#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define VELMO_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMO_LEAK_CHECK 1
#endif
#endif

#ifdef VELMO_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace velmo::test {

// Leaves the program at once with result, as programs whose worker threads still run must (no
// static destructor may run under them); in a sanitizer build the leak check runs first, since
// _Exit skips the one at exit, and a leak fails the program.
[[noreturn]] inline void ExitAfterLeakCheck(int result)
{
    std::fflush(stdout);
#ifdef VELMO_LEAK_CHECK
    if (__lsan_do_recoverable_leak_check() != 0 && result == 0) {
        result = 1;
    }
#endif
    std::fflush(stderr);
    std::_Exit(result);
}

} // namespace velmo::test
