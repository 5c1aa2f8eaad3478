#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zr {

class IAsyncSocket;

// What a logic object that owns a connection takes from its surroundings: the wall clock and the
// transport it connects over. Tests replace either; an empty member means the default (the
// system clock, and the transport the object normally uses). Any thread.
struct LogicEnvironment {
    using TransportFactory = std::function<std::shared_ptr<IAsyncSocket>(const std::string& caPath)>;

    // Milliseconds since 1970.
    std::function<int64_t()> nowMs;
    // A new transport for one connection attempt, checking the server against the CA file.
    TransportFactory makeTransport;
};

// Milliseconds since 1970 by the system clock.
[[nodiscard]] int64_t SystemNowMs();
// The environment with its empty members filled: the system clock, and defaultTransport.
[[nodiscard]] LogicEnvironment WithDefaults(LogicEnvironment environment,
                                            LogicEnvironment::TransportFactory defaultTransport);

} // namespace zr
