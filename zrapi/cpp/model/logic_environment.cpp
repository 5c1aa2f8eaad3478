/*
 * Reads the wall clock and fills just those members of an environment that are empty.
 */
#include "model/logic_environment.h"

#include <chrono>

namespace zr {

int64_t SystemNowMs()
{
    using namespace std::chrono;
    // The system clock can be set back, so a later call may give a smaller number.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LogicEnvironment WithDefaults(LogicEnvironment environment, LogicEnvironment::TransportFactory defaultTransport)
{
    if (!environment.nowMs) {
        environment.nowMs = SystemNowMs;
    }
    if (!environment.makeTransport) {
        environment.makeTransport = std::move(defaultTransport);
    }
    return environment;
}

} // namespace zr
