/*
 * Turns text commands into synthetic mouse and keyboard events. InputAgentMain feeds lines to a
 * single CInputAgent; HandleLine splits each one, picks a handler by the first word, and the
 * handler converts the remaining words, sends the events and then sleeps. Everything runs on the
 * calling thread, so a pause also delays the next line. The agent keeps no record of held buttons
 * or keys; what it carries from line to line is the desktop's position and size.
 */
#include "input_agent.h"

#include "command_words.h"
#include "key_names.h"

#include <algorithm>
#include <limits>
#include <new>

namespace inputagent {

using velmo::native::InputRecord;

namespace {

struct ButtonFlags {
    std::uint32_t down;
    std::uint32_t up;
};

// Buttons are numbered 1 left, 2 middle, 3 right; any number other than 1 and 3 takes the middle
// button's flags.
ButtonFlags FlagsForButton(std::int32_t button)
{
    switch (button) {
    case kButtonLeft:
        return {velmo::native::kMouseLeftDown, velmo::native::kMouseLeftUp};
    case kButtonRight:
        return {velmo::native::kMouseRightDown, velmo::native::kMouseRightUp};
    default:
        return {velmo::native::kMouseMiddleDown, velmo::native::kMouseMiddleUp};
    }
}

std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Modifier keys in the order they are pressed and released.
const struct {
    std::int32_t flag;
    std::uint32_t virtualKey;
    // Added to both the press and the release. Modifiers do not go through IsExtendedKeyCode, so
    // the table itself has to mark the extended one.
    std::uint32_t extraFlags;
} kModifierKeys[] = {
    {kModifierCommand, 0x5B, velmo::native::kKeyExtended},
    {kModifierAlt, 0x12, 0},
    {kModifierControl, 0x11, 0},
    {kModifierShift, 0x10, 0},
};

// The break bit of a released key's scan code.
constexpr std::uint16_t kScanCodeReleaseBit = 0x80;

} // namespace

// The extent must not be zero; MoveMouseTo makes sure of that through _screenMetricsKnown. With
// origin -1920 and extent 3840, the value 0 has offset 1920, which scales to 32768 and gives
// 32769. A value at the origin gives 1, and one left of it a negative result.
std::int32_t AbsoluteMouseCoordinate(std::int32_t value, std::int32_t origin, std::int32_t extent)
{
    const std::int64_t offset = static_cast<std::int64_t>(value) - origin;
    const std::int64_t scaled = offset * velmo::native::kAbsoluteRange / extent + (offset >= 0 ? 1 : -1);
    return ClampToInt32(scaled);
}

CInputAgent::CInputAgent(velmo::native::CInputPlatform& platform)
    : m_platform(platform)
{
}

void CInputAgent::HandleLine(const std::string& line)
{
    std::vector<std::string> args = SplitWords(line);
    if (args.empty()) {
        return;
    }
    // A line with a leading space has an empty first word, which matches no command, so it is
    // ignored. The name is copied before erase shifts the words and leaves the handlers with
    // arguments only.
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "moveMouse") {
        HandleMoveMouse(args);
    } else if (command == "mouseClick") {
        HandleMouseClick(args);
    } else if (command == "mouseToggle") {
        HandleMouseToggle(args);
    } else if (command == "scrollMouse") {
        HandleScrollMouse(args);
    } else if (command == "dragMouse") {
        HandleDragMouse(args);
    } else if (command == "keyTap") {
        HandleKeyTap(args);
    }
}

void CInputAgent::HandleMoveMouse(const std::vector<std::string>& args)
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The pause follows only a move that was sent; a bad point or an unknown desktop size returns
    // at once.
    if (_readPoint(args, x, y) && MoveMouseTo(x, y)) {
        m_platform.Sleep(kMouseDelayMs);
    }
}

void CInputAgent::HandleMouseClick(const std::vector<std::string>& args)
{
    if (args.empty()) {
        return;
    }
    const std::int32_t button = ButtonForWord(args[0]);
    // A double click takes exactly two words, the second being "true"; "left true x" is a single
    // click.
    if (args.size() == 2 && args[1] == "true") {
        DoubleClickMouse(button);
    } else {
        ClickMouse(button);
    }
    m_platform.Sleep(kMouseDelayMs);
}

void CInputAgent::HandleMouseToggle(const std::vector<std::string>& args)
{
    if (args.empty()) {
        return;
    }
    // Any first word other than "down" releases the button. The button word is read only when
    // there are exactly two words; otherwise the left button is used.
    const bool down = args[0] == "down";
    const std::int32_t button = args.size() == 2 ? ButtonForWord(args[1]) : kButtonLeft;
    ToggleMouse(down, button);
    m_platform.Sleep(kMouseDelayMs);
}

void CInputAgent::HandleScrollMouse(const std::vector<std::string>& args)
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (_readPoint(args, x, y)) {
        ScrollMouse(x, y);
        m_platform.Sleep(kMouseDelayMs);
    }
}

void CInputAgent::HandleDragMouse(const std::vector<std::string>& args)
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (_readPoint(args, x, y) && DragMouseTo(x, y, kButtonLeft)) {
        m_platform.Sleep(kMouseDelayMs);
    }
}

void CInputAgent::HandleKeyTap(const std::vector<std::string>& args)
{
    if (args.empty()) {
        return;
    }
    const std::string& key = args[0];
    // A single character is looked up by the platform, so digits and punctuation work without
    // table rows; longer words are looked up in the key name table.
    const std::int32_t code = key.size() == 1 ? KeyCodeForChar(key[0]) : KeyCodeForName(key);
    std::int32_t modifierFlags = 0;
    if (args.size() >= 2) {
        // An unknown word only ends the list; the flags read before it are used.
        ParseModifierFlags(args, modifierFlags);
    }
    // Press and release get the same flags, so each modifier pressed here is also released.
    TapKeyCode(code, true, modifierFlags);
    m_platform.Sleep(kKeyboardDelayMs);
    TapKeyCode(code, false, modifierFlags);
    m_platform.Sleep(kKeyboardDelayMs);
}

bool CInputAgent::MoveMouseTo(std::int32_t x, std::int32_t y)
{
    if (!_screenMetricsKnown()) {
        return false;
    }
    const std::int32_t dx = AbsoluteMouseCoordinate(x, m_screenLeft, m_screenWidth);
    const std::int32_t dy = AbsoluteMouseCoordinate(y, m_screenTop, m_screenHeight);
    _send(InputRecord::Mouse(dx, dy, 0,
        velmo::native::kMouseMove | velmo::native::kMouseVirtualDesk | velmo::native::kMouseAbsolute));
    return true;
}

bool CInputAgent::DragMouseTo(std::int32_t x, std::int32_t y, std::int32_t /*button*/)
{
    return MoveMouseTo(x, y);
}

void CInputAgent::ClickMouse(std::int32_t button)
{
    const ButtonFlags flags = FlagsForButton(button);
    // Without the move flag the zero coordinates are no movement: the click lands where the
    // pointer already is.
    _send(InputRecord::Mouse(0, 0, 0, flags.down));
    _send(InputRecord::Mouse(0, 0, 0, flags.up));
}

void CInputAgent::DoubleClickMouse(std::int32_t button)
{
    ClickMouse(button);
    m_platform.Sleep(kDoubleClickPauseMs);
    ClickMouse(button);
}

void CInputAgent::ToggleMouse(bool down, std::int32_t button)
{
    const ButtonFlags flags = FlagsForButton(button);
    _send(InputRecord::Mouse(0, 0, 0, down ? flags.down : flags.up));
}

// The wheel takes y as it is and the horizontal wheel takes x with its sign turned, so x = 120 is
// sent as -120. Both records go in one call, even when one of the amounts is zero. An x of
// -2147483648 becomes 2147483647 through the clamp.
void CInputAgent::ScrollMouse(std::int32_t x, std::int32_t y)
{
    // Negated in 64 bits: the lowest 32-bit value has no 32-bit negation.
    m_platform.SendInput({
        InputRecord::Mouse(0, 0, y, velmo::native::kMouseWheel),
        InputRecord::Mouse(0, 0, ClampToInt32(-static_cast<std::int64_t>(x)), velmo::native::kMouseHWheel),
    });
}

std::int32_t CInputAgent::KeyCodeForChar(char ch)
{
    return m_platform.VkKeyScanA(ch);
}

// Modifiers go down before the key and come up after it, so the key is struck while they are held.
// The caller makes both calls and the pause between them.
void CInputAgent::TapKeyCode(std::int32_t code, bool down, std::int32_t modifierFlags)
{
    if (down) {
        _sendModifiers(modifierFlags, true);
        ToggleKeyCode(code, true);
    } else {
        ToggleKeyCode(code, false);
        _sendModifiers(modifierFlags, false);
    }
}

void CInputAgent::ToggleKeyCode(std::int32_t code, bool down)
{
    // VkKeyScanA puts the shift state in the high byte of its result; the mask leaves the virtual
    // key code for the mapping.
    auto scanCode = static_cast<std::uint16_t>(
        m_platform.MapVirtualKeyA(static_cast<std::uint32_t>(code) & 0xFF, velmo::native::kMapVirtualKeyToScanCode));
    std::uint32_t flags = velmo::native::kKeyScanCode;
    if (!down) {
        flags |= velmo::native::kKeyUp;
        // A key with scan code 0x1E is released as 0x9E, with the key-up flag set as well.
        scanCode |= kScanCodeReleaseBit;
    }
    // Keys such as the arrows share scan codes with the numeric keypad; the extended flag tells
    // them apart.
    if (IsExtendedKeyCode(code)) {
        flags |= velmo::native::kKeyExtended;
    }
    _send(InputRecord::KeyByScanCode(scanCode, flags));
}

// "10 20 30" gives 10 and 20, but "10 20 x" fails, as does a double space, which makes an empty
// word. On failure x and y are left untouched.
bool CInputAgent::_readPoint(const std::vector<std::string>& args, std::int32_t& x, std::int32_t& y)
{
    std::vector<std::int32_t> values;
    for (const std::string& word : args) {
        const std::optional<std::int32_t> value = ParseNumberWord(word);
        if (!value) {
            return false;
        }
        values.push_back(*value);
    }
    if (values.size() < 2) {
        return false;
    }
    x = values[0];
    y = values[1];
    return true;
}

bool CInputAgent::_screenMetricsKnown()
{
    // A desktop of no size cannot be divided into absolute units; ask again next time.
    if (m_screenWidth <= 0 || m_screenHeight <= 0) {
        m_screenWidth = m_platform.GetSystemMetrics(velmo::native::kMetricVirtualScreenWidth);
        m_screenHeight = m_platform.GetSystemMetrics(velmo::native::kMetricVirtualScreenHeight);
        m_screenLeft = m_platform.GetSystemMetrics(velmo::native::kMetricVirtualScreenLeft);
        m_screenTop = m_platform.GetSystemMetrics(velmo::native::kMetricVirtualScreenTop);
    }
    // Once both sizes are positive, later moves reuse the four stored values without asking the
    // platform.
    return m_screenWidth > 0 && m_screenHeight > 0;
}

void CInputAgent::_send(const InputRecord& record)
{
    m_platform.SendInput({record});
}

void CInputAgent::_sendModifiers(std::int32_t modifierFlags, bool down)
{
    // Released in the order they were pressed, not reversed.
    for (const auto& modifier : kModifierKeys) {
        if (!(modifierFlags & modifier.flag)) {
            continue;
        }
        auto scanCode = static_cast<std::uint16_t>(
            m_platform.MapVirtualKeyA(modifier.virtualKey, velmo::native::kMapVirtualKeyToScanCode));
        std::uint32_t flags = velmo::native::kKeyScanCode | modifier.extraFlags;
        if (!down) {
            scanCode |= kScanCodeReleaseBit;
            flags |= velmo::native::kKeyUp;
        }
        _send(InputRecord::KeyByScanCode(scanCode, flags));
    }
}

int InputAgentMain(std::istream& input, velmo::native::CInputPlatform& platform)
{
    CInputAgent agent(platform);
    std::string line;
    // A last line without a line feed is still run.
    while (std::getline(input, line)) {
        // Text mode: a carriage return before the line feed is not part of the line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        try {
            agent.HandleLine(line);
        } catch (const std::bad_alloc&) {
            // The rest of the line is dropped; the next one may fit.
        }
    }
    // Reaching the end sets the fail and end bits but not the bad bit, which stands for a real
    // read error.
    return input.bad() ? 1 : 0;
}

} // namespace inputagent
