#pragma once

#include <cstdint>
#include <string>

// The device identifier sent to the server with every login: this machine's identifier for the
// application (at most 54 characters). Read once and kept; an empty answer is not kept, so a later
// call tries again.
// Any thread.
std::string GetMachineDeviceId();

// 1 when the login settings point at a custom server, 0 otherwise; 1 until set.
// Any thread; written on the main thread.
int32_t GetCustomServerFlag();
void SetCustomServerFlag(int32_t flag);
