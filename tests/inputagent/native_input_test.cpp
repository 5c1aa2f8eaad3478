/*
 * Checks how Windows-style input records become X11 events. The key map is tested first, from
 * virtual key to scan code to keysym and from characters to keysyms, because the translator's key
 * events depend on the same mapping. The translator then takes one record and the desktop size and
 * returns a list of fake events, which is compared whole, so both order and count matter. It
 * carries wheel remainders from one call to the next, so the order of calls on one translator is
 * part of the wheel test.
 */
#include "input/input_record_translator.h"
#include "input/key_map.h"
#include "input_agent.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>

namespace velmo::native {
namespace {

using Events = std::vector<FakeEvent>;

FakeEvent MoveTo(int x, int y)
{
    return FakeEvent::Motion(x, y);
}

// X11 has no wheel event: a turn is a press and release of a wheel button. This builds the
// expected list for both real clicks and notches, two events for each.
Events Click(unsigned button, int times = 1)
{
    Events events;
    for (int i = 0; i < times; ++i) {
        events.push_back(FakeEvent::Button(button, true));
        events.push_back(FakeEvent::Button(button, false));
    }
    return events;
}

// The number is written in decimal, so a failure for virtual key 0x87 is reported as 135.
std::string Hex(std::uint32_t value)
{
    return std::to_string(value);
}

// With these flags dx and dy are a position scaled over the whole virtual desktop, not a distance
// in pixels.
constexpr std::uint32_t kAbsoluteMove = kMouseMove | kMouseVirtualDesk | kMouseAbsolute;

TEST(KeyMapTest, ScanCodeAndExtendedFlagLeadBackToTheSameKey)
{
    std::set<std::pair<std::uint16_t, bool>> seen;
    for (const KeyMapRow& row : KeyMapRows()) {
        EXPECT_NE(row.scanCode, 0) << Hex(row.virtualKey);
        // Bit 0x80 of a scan code marks a release and is dropped by the translator, so a table row
        // that used it could not be reached.
        EXPECT_LT(row.scanCode, 0x80) << Hex(row.virtualKey);
        EXPECT_EQ(KeysymForScanCode(row.scanCode, row.extended), row.keysym) << Hex(row.virtualKey);
        seen.insert({row.scanCode, row.extended});
    }
    // Letters, digits, keypad digits and F-keys are all there.
    EXPECT_EQ(ScanCodeForVirtualKey('A'), 0x1E);
    EXPECT_EQ(ScanCodeForVirtualKey('Z'), 0x2C);
    EXPECT_EQ(ScanCodeForVirtualKey('0'), 0x0B);
    // 0x69 is keypad 9 and 0x87 is F24, the last of their runs. 0x0F and 0xFF have no key and give
    // 0, which the reverse lookup in turn maps to keysym 0.
    EXPECT_EQ(ScanCodeForVirtualKey(0x69), 0x49);
    EXPECT_EQ(ScanCodeForVirtualKey(0x87), 0x76);
    EXPECT_EQ(ScanCodeForVirtualKey(0x0F), 0);
    EXPECT_EQ(ScanCodeForVirtualKey(0xFF), 0);
    EXPECT_EQ(KeysymForScanCode(0, false), 0u);
    EXPECT_EQ(KeysymForScanCode(0x7F, true), 0u);
}

TEST(KeyMapTest, CharactersAndKeysyms)
{
    EXPECT_EQ(KeysymForChar('a'), static_cast<std::uint32_t>(XK_a));
    EXPECT_EQ(KeysymForChar('A'), static_cast<std::uint32_t>(XK_A));
    EXPECT_EQ(KeysymForChar('~'), static_cast<std::uint32_t>(XK_asciitilde));
    EXPECT_EQ(KeysymForChar('\t'), static_cast<std::uint32_t>(XK_Tab));
    EXPECT_EQ(KeysymForChar('\r'), static_cast<std::uint32_t>(XK_Return));
    // Where char is signed, '\xE9' is negative. It has to be read as the byte 233 to reach
    // XK_eacute, whose keysym equals its Latin-1 code.
    EXPECT_EQ(KeysymForChar('\xE9'), static_cast<std::uint32_t>(XK_eacute));
    EXPECT_EQ(KeysymForChar('\x01'), 0u);
    EXPECT_EQ(KeysymForChar('\x7F'), 0u);
    EXPECT_EQ(VirtualKeyForKeysym(XK_a), 'A');
    EXPECT_EQ(VirtualKeyForKeysym(XK_1), '1');
    EXPECT_EQ(VirtualKeyForKeysym(XK_slash), 0xBF);
    EXPECT_EQ(VirtualKeyForKeysym(XK_Shift_L), 0x10);
    // The way back knows a key by its unshifted keysym, so XK_a gives 'A' but the capital XK_A
    // gives -1.
    EXPECT_EQ(VirtualKeyForKeysym(XK_A), -1);
}

TEST(InputRecordTranslatorTest, AbsoluteMovesLandOnThePixelAskedFor)
{
    // What the tool sends for each pixel comes back as that pixel, across whole desktops.
    for (int extent : {1, 600, 768, 1080, 1366, 1920, 2560, 3840, 7680}) {
        for (int pixel = 0; pixel < extent; ++pixel) {
            const std::int32_t absolute = inputagent::AbsoluteMouseCoordinate(pixel, 0, extent);
            CInputRecordTranslator translator;
            const Events events = translator.Translate(InputRecord::Mouse(absolute, absolute, 0, kAbsoluteMove), extent, extent);
            // The same value serves both axes of a square desktop, so one record checks x and y
            // together. ASSERT ends the test at the first miss, which avoids thousands of repeated
            // failures.
            ASSERT_EQ(events, Events {MoveTo(pixel, pixel)}) << extent << " " << pixel;
        }
    }
}

TEST(InputRecordTranslatorTest, MovesOutsideTheDesktopStopAtItsEdges)
{
    CInputRecordTranslator translator;
    // Pixel 40000 lies far right of a 1920 wide desktop and -5 above its top, so the pointer must
    // stop at x 1919, the last pixel, and y 0.
    const std::int32_t far = inputagent::AbsoluteMouseCoordinate(40000, 0, 1920);
    const std::int32_t before = inputagent::AbsoluteMouseCoordinate(-5, 0, 1080);
    EXPECT_EQ(translator.Translate(InputRecord::Mouse(far, before, 0, kAbsoluteMove), 1920, 1080),
        Events {MoveTo(1919, 0)});
    // The 32-bit limits must stop at the same edges, which fails if scaling them by the desktop
    // size overflows.
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(translator.Translate(InputRecord::Mouse(max, min, 0, kAbsoluteMove), 1920, 1080),
        Events {MoveTo(1919, 0)});
    // Without the absolute flag the distances pass through unscaled and unclamped, negative ones
    // included.
    EXPECT_EQ(translator.Translate(InputRecord::Mouse(5, -7, 0, kMouseMove), 1920, 1080),
        Events {FakeEvent::RelativeMotion(5, -7)});
}

TEST(InputRecordTranslatorTest, ButtonFlagsPressAndRelease)
{
    CInputRecordTranslator translator;
    const struct {
        std::uint32_t flags;
        Events events;
    } cases[] = {
        {kMouseLeftDown, {FakeEvent::Button(kButtonLeft, true)}},
        {kMouseLeftUp, {FakeEvent::Button(kButtonLeft, false)}},
        {kMouseRightDown, {FakeEvent::Button(kButtonRight, true)}},
        {kMouseRightUp, {FakeEvent::Button(kButtonRight, false)}},
        {kMouseMiddleDown, {FakeEvent::Button(kButtonMiddle, true)}},
        {kMouseMiddleUp, {FakeEvent::Button(kButtonMiddle, false)}},
        {kMouseLeftDown | kMouseLeftUp, Click(kButtonLeft)},
        {kAbsoluteMove | kMouseRightDown, {MoveTo(960, 540), FakeEvent::Button(kButtonRight, true)}},
    };
    // 32769 is just over half of 65536, so on 1920 by 1080 it lands on 960, 540. The position
    // counts only when the move flag is set: the plain button cases expect no motion. In the
    // combined case the move comes first, so that the press happens at the new place.
    for (const auto& c : cases) {
        EXPECT_EQ(translator.Translate(InputRecord::Mouse(32769, 32769, 0, c.flags), 1920, 1080), c.events) << c.flags;
    }
}

TEST(InputRecordTranslatorTest, WheelTurnsByWholeNotches)
{
    // One translator serves the whole test because the remainders live in it. Reordering the calls
    // below changes what they return.
    CInputRecordTranslator translator;
    const auto wheel = [&](std::int32_t amount) {
        return translator.Translate(InputRecord::Mouse(0, 0, amount, kMouseWheel), 1920, 1080);
    };
    const auto tilt = [&](std::int32_t amount) {
        return translator.Translate(InputRecord::Mouse(0, 0, amount, kMouseHWheel), 1920, 1080);
    };
    EXPECT_EQ(wheel(120), Click(kButtonWheelUp));
    EXPECT_EQ(wheel(-240), Click(kButtonWheelDown, 2));
    EXPECT_EQ(wheel(0), Events {});
    EXPECT_EQ(tilt(120), Click(kButtonWheelRight));
    EXPECT_EQ(tilt(-120), Click(kButtonWheelLeft));
    // Parts of a notch add up, each wheel on its own.
    EXPECT_EQ(wheel(60), Events {});
    EXPECT_EQ(tilt(-60), Events {});
    // 60 and 70 make 130, which is past 120 and gives one notch. The tilt of -60 in between does
    // not count towards it and waits for its own second half.
    EXPECT_EQ(wheel(70), Click(kButtonWheelUp));
    EXPECT_EQ(wheel(-10), Events {});
    EXPECT_EQ(tilt(-60), Click(kButtonWheelLeft));
    // The largest amount would be nearly 18 million notches. The cap keeps one record from
    // flooding the display with events, and each notch counts twice for press and release.
    EXPECT_EQ(wheel(std::numeric_limits<std::int32_t>::max()).size(),
        static_cast<std::size_t>(2 * kMaxWheelNotchesPerRecord));
}

TEST(InputRecordTranslatorTest, KeysGoByScanCodeAndExtendedFlag)
{
    CInputRecordTranslator translator;
    const struct {
        InputRecord record;
        Events events;
    } cases[] = {
        {InputRecord::KeyByScanCode(0x1E, kKeyScanCode), {FakeEvent::Key(XK_a, true)}},
        {InputRecord::KeyByScanCode(0x9E, kKeyScanCode | kKeyUp), {FakeEvent::Key(XK_a, false)}},
        {InputRecord::KeyByScanCode(0x53, kKeyScanCode | kKeyExtended), {FakeEvent::Key(XK_Delete, true)}},
        {InputRecord::KeyByScanCode(0x53, kKeyScanCode), {FakeEvent::Key(XK_KP_Decimal, true)}},
        {InputRecord::KeyByScanCode(0xDB, kKeyScanCode | kKeyExtended | kKeyUp), {FakeEvent::Key(XK_Super_L, false)}},
        {InputRecord::KeyByScanCode(0x00, kKeyScanCode), {}},
        {InputRecord::KeyByScanCode(0x80, kKeyScanCode | kKeyUp), {}},
        {InputRecord::KeyByScanCode(0x1E, kKeyScanCode | kKeyUnicode), {}},
    };
    // Bit 0x80 is ignored, so 0x9E is the same key as 0x1E and kKeyUp alone decides the release.
    // 0x80 is left with scan code 0 and gives no event. The extended flag makes 0x53 Delete, and
    // without it the keypad's decimal point. Unicode records give nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(translator.Translate(c.record, 1920, 1080), c.events) << c.record.keyboard.scanCode;
    }
    // Without kKeyScanCode the virtual key is used instead, so a scan code of 0 does no harm here.
    InputRecord byVirtualKey = InputRecord::KeyByScanCode(0, 0);
    byVirtualKey.keyboard.virtualKey = 'Q';
    EXPECT_EQ(translator.Translate(byVirtualKey, 1920, 1080), Events {FakeEvent::Key(XK_q, true)});
}

} // namespace
} // namespace velmo::native
