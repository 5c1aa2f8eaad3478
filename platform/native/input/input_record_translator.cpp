#include "input/input_record_translator.h"

#include "input/key_map.h"

#include <algorithm>

namespace velmo::native {

namespace {

std::int64_t FloorDiv(std::int64_t numerator, std::int64_t denominator)
{
    std::int64_t quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) {
        --quotient;
    }
    return quotient;
}

// Inverse of the absolute normalisation: the sender rounds up by one unit, so flooring
// lands back on the pixel it meant.
int AbsoluteToPixel(std::int32_t value, int extent)
{
    if (extent <= 0) {
        return 0;
    }
    const std::int64_t pixel = FloorDiv(static_cast<std::int64_t>(value) * extent, kAbsoluteRange);
    return static_cast<int>(std::clamp<std::int64_t>(pixel, 0, extent - 1));
}

} // namespace

std::vector<FakeEvent> CInputRecordTranslator::Translate(const InputRecord& record, int screenWidth, int screenHeight)
{
    std::vector<FakeEvent> events;
    if (record.type == InputType::Mouse) {
        _translateMouse(record.mouse, screenWidth, screenHeight, events);
    } else {
        _translateKeyboard(record.keyboard, events);
    }
    return events;
}

void CInputRecordTranslator::_translateMouse(const MouseInputRecord& mouse, int screenWidth, int screenHeight,
    std::vector<FakeEvent>& events)
{
    const std::uint32_t flags = mouse.flags;
    if (flags & kMouseMove) {
        // With or without the virtual-desk flag the target is the root window: on X it already
        // spans every monitor.
        if (flags & kMouseAbsolute) {
            events.push_back(FakeEvent::Motion(AbsoluteToPixel(mouse.dx, screenWidth),
                AbsoluteToPixel(mouse.dy, screenHeight)));
        } else {
            events.push_back(FakeEvent::RelativeMotion(mouse.dx, mouse.dy));
        }
    }
    const struct {
        std::uint32_t flag;
        unsigned button;
        bool press;
    } buttonFlags[] = {
        {kMouseLeftDown, kButtonLeft, true},
        {kMouseLeftUp, kButtonLeft, false},
        {kMouseRightDown, kButtonRight, true},
        {kMouseRightUp, kButtonRight, false},
        {kMouseMiddleDown, kButtonMiddle, true},
        {kMouseMiddleUp, kButtonMiddle, false},
    };
    for (const auto& entry : buttonFlags) {
        if (flags & entry.flag) {
            events.push_back(FakeEvent::Button(entry.button, entry.press));
        }
    }
    // A positive vertical amount turns the wheel away from the user (up); a positive
    // horizontal amount tilts it to the right.
    if (flags & kMouseWheel) {
        _turnWheel(m_wheelRest, mouse.mouseData, kButtonWheelUp, kButtonWheelDown, events);
    }
    if (flags & kMouseHWheel) {
        _turnWheel(m_horizontalWheelRest, mouse.mouseData, kButtonWheelRight, kButtonWheelLeft, events);
    }
}

void CInputRecordTranslator::_translateKeyboard(const KeyboardInputRecord& keyboard, std::vector<FakeEvent>& events)
{
    const std::uint32_t flags = keyboard.flags;
    if (flags & kKeyUnicode) {
        return;
    }
    std::uint32_t keysym = 0;
    if (flags & kKeyScanCode) {
        // Bit 7 is the break bit of a release; the key is named by the other seven.
        keysym = KeysymForScanCode(keyboard.scanCode & 0x7F, (flags & kKeyExtended) != 0);
    } else {
        keysym = KeysymForVirtualKey(keyboard.virtualKey);
    }
    if (keysym != 0) {
        events.push_back(FakeEvent::Key(keysym, (flags & kKeyUp) == 0));
    }
}

void CInputRecordTranslator::_turnWheel(std::int64_t& rest, std::int32_t amount, unsigned positiveButton,
    unsigned negativeButton, std::vector<FakeEvent>& events)
{
    // X knows only whole notches; smaller amounts add up until they make one.
    const std::int64_t total = rest + amount;
    std::int64_t notches = total / kWheelDelta;
    rest = total % kWheelDelta;
    notches = std::clamp(notches, -kMaxWheelNotchesPerRecord, kMaxWheelNotchesPerRecord);
    const unsigned button = notches > 0 ? positiveButton : negativeButton;
    for (std::int64_t i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        events.push_back(FakeEvent::Button(button, true));
        events.push_back(FakeEvent::Button(button, false));
    }
}

} // namespace velmo::native
