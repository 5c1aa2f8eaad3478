#pragma once

// Carries out the commands of the remote input tool, one text line at a time, through the
// input calls of the platform layer.
// Thread: single-threaded; lines run one after another, each with its pauses.

#include "input/input_platform.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace inputagent {

// Pauses after each mouse command and after each key press and release.
constexpr std::uint32_t kMouseDelayMs = 10;
constexpr std::uint32_t kKeyboardDelayMs = 10;
// Pause between the two clicks of a double click.
constexpr std::uint32_t kDoubleClickPauseMs = 200;

// One coordinate in absolute units (0..65535 across the desktop): ((value - origin) * 65536)
// / extent, truncated, plus one away from zero. Worked in 64 bits and clamped to the 32-bit
// range, so points far outside a desktop cannot wrap around to its other side.
[[nodiscard]] std::int32_t AbsoluteMouseCoordinate(std::int32_t value, std::int32_t origin, std::int32_t extent);

class CInputAgent final {
public:
    explicit CInputAgent(velmo::native::CInputPlatform& platform);

    // Runs one line; a line that is malformed or names no command does nothing.
    void HandleLine(const std::string& line);

    // Each handler reads its arguments by position and drops the command when one it needs
    // is missing or a number does not convert.
    void HandleMoveMouse(const std::vector<std::string>& args);
    void HandleMouseClick(const std::vector<std::string>& args);
    void HandleMouseToggle(const std::vector<std::string>& args);
    void HandleScrollMouse(const std::vector<std::string>& args);
    void HandleDragMouse(const std::vector<std::string>& args);
    void HandleKeyTap(const std::vector<std::string>& args);

    // False, with nothing sent, while the desktop reports no size.
    bool MoveMouseTo(std::int32_t x, std::int32_t y);
    // The button is not used: whether one is held is what earlier toggles left.
    bool DragMouseTo(std::int32_t x, std::int32_t y, std::int32_t button);
    void ClickMouse(std::int32_t button);
    void DoubleClickMouse(std::int32_t button);
    void ToggleMouse(bool down, std::int32_t button);
    void ScrollMouse(std::int32_t x, std::int32_t y);

    [[nodiscard]] std::int32_t KeyCodeForChar(char ch);
    void TapKeyCode(std::int32_t code, bool down, std::int32_t modifierFlags);
    void ToggleKeyCode(std::int32_t code, bool down);

private:
    // Two numbers from the arguments, every argument converting; false otherwise.
    static bool _readPoint(const std::vector<std::string>& args, std::int32_t& x, std::int32_t& y);
    bool _screenMetricsKnown();
    void _send(const velmo::native::InputRecord& record);
    void _sendModifiers(std::int32_t modifierFlags, bool down);

    velmo::native::CInputPlatform& m_platform;
    // The virtual desktop, fetched on the first move and kept; -1 until then.
    std::int32_t m_screenWidth = -1;
    std::int32_t m_screenHeight = -1;
    std::int32_t m_screenLeft = 0;
    std::int32_t m_screenTop = 0;
};

// The read loop: runs every line of the input until it ends. Returns 0 at the end of the
// input and 1 when reading fails.
int InputAgentMain(std::istream& input, velmo::native::CInputPlatform& platform);

} // namespace inputagent
