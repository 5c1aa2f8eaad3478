#pragma once

// The desktop calls that input injection needs: send input records, map keys, read the
// desktop's metrics, pause. The tool's logic talks only to this, so tests can record.
// Thread: one thread per instance (the caller's).

#include "input/input_record.h"

#include <cstdint>
#include <vector>

namespace velmo::native {

class CInputPlatform {
public:
    virtual ~CInputPlatform() = default;

    // Injects the records in order; returns how many were injected.
    virtual std::uint32_t SendInput(const std::vector<InputRecord>& records) = 0;
    // With kMapVirtualKeyToScanCode: the scan code of a virtual key, 0 when it has none.
    virtual std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t mapType) = 0;
    // Virtual key of a character in the low byte, shift state in the high byte (1 Shift,
    // 2 Control, 4 Alt); -1 when the keyboard layout has no key for it.
    virtual std::int16_t VkKeyScanA(char ch) = 0;
    // One of the kMetric* values; 0 for an unknown index.
    virtual std::int32_t GetSystemMetrics(std::int32_t index) = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

} // namespace velmo::native
