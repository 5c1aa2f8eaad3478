#pragma once

// Turns input records into the display events that carry them out: pointer motion, button
// presses (the wheel is buttons 4 to 7) and key presses named by keysym.
// Thread: one thread per instance (it keeps the part of a wheel turn too small for a notch).

#include "input/input_record.h"

#include <cstdint>
#include <vector>

namespace velmo::native {

struct FakeEvent {
    enum class Kind { Motion, RelativeMotion, Button, Key };

    Kind kind = Kind::Motion;
    // Pixels for Motion (absolute, on the root window) and RelativeMotion.
    int x = 0;
    int y = 0;
    unsigned button = 0;
    std::uint32_t keysym = 0;
    bool press = false;

    static FakeEvent Motion(int x, int y) { return {Kind::Motion, x, y, 0, 0, false}; }
    static FakeEvent RelativeMotion(int dx, int dy) { return {Kind::RelativeMotion, dx, dy, 0, 0, false}; }
    static FakeEvent Button(unsigned button, bool press) { return {Kind::Button, 0, 0, button, 0, press}; }
    static FakeEvent Key(std::uint32_t keysym, bool press) { return {Kind::Key, 0, 0, 0, keysym, press}; }

    bool operator==(const FakeEvent& other) const
    {
        return kind == other.kind && x == other.x && y == other.y && button == other.button
            && keysym == other.keysym && press == other.press;
    }
};

// X pointer buttons.
constexpr unsigned kButtonLeft = 1;
constexpr unsigned kButtonMiddle = 2;
constexpr unsigned kButtonRight = 3;
constexpr unsigned kButtonWheelUp = 4;
constexpr unsigned kButtonWheelDown = 5;
constexpr unsigned kButtonWheelLeft = 6;
constexpr unsigned kButtonWheelRight = 7;

// A record asking for more notches than this turns the wheel this far, so one line cannot
// flood the display with millions of button events.
constexpr std::int64_t kMaxWheelNotchesPerRecord = 1000;

class CInputRecordTranslator final {
public:
    // The desktop is the root window, screenWidth x screenHeight pixels with (0, 0) at its
    // top-left corner; absolute positions land on it, clamped to its edges.
    [[nodiscard]] std::vector<FakeEvent> Translate(const InputRecord& record, int screenWidth, int screenHeight);

private:
    void _translateMouse(const MouseInputRecord& mouse, int screenWidth, int screenHeight,
        std::vector<FakeEvent>& events);
    static void _translateKeyboard(const KeyboardInputRecord& keyboard, std::vector<FakeEvent>& events);
    static void _turnWheel(std::int64_t& rest, std::int32_t amount, unsigned positiveButton,
        unsigned negativeButton, std::vector<FakeEvent>& events);

    std::int64_t m_wheelRest = 0;
    std::int64_t m_horizontalWheelRest = 0;
};

} // namespace velmo::native
