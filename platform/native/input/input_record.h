#pragma once

// The input records that the input layer injects, shaped after the desktop's own input
// records: the command side builds them, the layer turns each into display events.
// Plain values: any thread.

#include <cstdint>

namespace velmo::native {

enum class InputType : std::uint32_t { Mouse = 0, Keyboard = 1 };

// Mouse record flags.
constexpr std::uint32_t kMouseMove = 0x0001;
constexpr std::uint32_t kMouseLeftDown = 0x0002;
constexpr std::uint32_t kMouseLeftUp = 0x0004;
constexpr std::uint32_t kMouseRightDown = 0x0008;
constexpr std::uint32_t kMouseRightUp = 0x0010;
constexpr std::uint32_t kMouseMiddleDown = 0x0020;
constexpr std::uint32_t kMouseMiddleUp = 0x0040;
constexpr std::uint32_t kMouseWheel = 0x0800;
constexpr std::uint32_t kMouseHWheel = 0x1000;
constexpr std::uint32_t kMouseVirtualDesk = 0x4000;
constexpr std::uint32_t kMouseAbsolute = 0x8000;

// Keyboard record flags.
constexpr std::uint32_t kKeyExtended = 0x0001;
constexpr std::uint32_t kKeyUp = 0x0002;
constexpr std::uint32_t kKeyUnicode = 0x0004;
constexpr std::uint32_t kKeyScanCode = 0x0008;

// One wheel notch in wheel data units.
constexpr std::int32_t kWheelDelta = 120;
// Absolute coordinates run over 0..65535 across the desktop.
constexpr std::int64_t kAbsoluteRange = 65536;

// System metric indexes: the virtual desktop's left and top edges, width and height.
constexpr std::int32_t kMetricVirtualScreenLeft = 76;
constexpr std::int32_t kMetricVirtualScreenTop = 77;
constexpr std::int32_t kMetricVirtualScreenWidth = 78;
constexpr std::int32_t kMetricVirtualScreenHeight = 79;

// Key mapping mode: virtual-key code to scan code.
constexpr std::uint32_t kMapVirtualKeyToScanCode = 0;

struct MouseInputRecord {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    // Signed wheel amount for the wheel flags.
    std::int32_t mouseData = 0;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uint64_t extraInfo = 0;

    bool operator==(const MouseInputRecord& other) const
    {
        return dx == other.dx && dy == other.dy && mouseData == other.mouseData && flags == other.flags
            && time == other.time && extraInfo == other.extraInfo;
    }
};

struct KeyboardInputRecord {
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uint64_t extraInfo = 0;

    bool operator==(const KeyboardInputRecord& other) const
    {
        return virtualKey == other.virtualKey && scanCode == other.scanCode && flags == other.flags
            && time == other.time && extraInfo == other.extraInfo;
    }
};

struct InputRecord {
    InputType type = InputType::Mouse;
    MouseInputRecord mouse;
    KeyboardInputRecord keyboard;

    static InputRecord Mouse(std::int32_t dx, std::int32_t dy, std::int32_t mouseData, std::uint32_t flags)
    {
        InputRecord record;
        record.type = InputType::Mouse;
        record.mouse.dx = dx;
        record.mouse.dy = dy;
        record.mouse.mouseData = mouseData;
        record.mouse.flags = flags;
        return record;
    }

    // Virtual key 0: keys are always sent by scan code.
    static InputRecord KeyByScanCode(std::uint16_t scanCode, std::uint32_t flags)
    {
        InputRecord record;
        record.type = InputType::Keyboard;
        record.keyboard.scanCode = scanCode;
        record.keyboard.flags = flags;
        return record;
    }

    bool operator==(const InputRecord& other) const
    {
        if (type != other.type) {
            return false;
        }
        return type == InputType::Mouse ? mouse == other.mouse : keyboard == other.keyboard;
    }
};

} // namespace velmo::native
