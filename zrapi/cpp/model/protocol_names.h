#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zr {

// Command id to the name written in log lines, for the commands that have one. Filled at start-up,
// read-only afterwards.
extern const std::map<int32_t, std::string> kProtocolNames;

// The name of a command id, or the id in decimal when it has none. Any thread.
std::string ProtocolName(int32_t commandId);

} // namespace zr
