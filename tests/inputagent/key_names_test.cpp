/*
 * Checks the table that turns key and modifier words into codes, and follows those codes on into
 * the native layer. A name goes through KeyCodeForName to a code, IsExtendedKeyCode says whether
 * that code needs the extended flag, and the native key map turns the pair into an X11 keysym.
 * Modifier words take a separate path through ParseModifierFlags, which reports a result number
 * and fills a flag set. The tests keep no state between them, so they can run in any order.
 */
#include "key_names.h"

#include "input/key_map.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace inputagent {
namespace {

TEST(KeyNamesTest, NamesGiveTheirCodes)
{
    const struct {
        const char* name;
        std::int32_t code;
    } cases[] = {
        {"backspace", 8}, {"enter", 13}, {"pagedown", 34}, {"command", 91}, {"alt", 18},
        {"right_alt", 18}, {"left_control", 162}, {"right_control", 163}, {"right_shift", 161},
        {"menu", 93}, {"audio_play", 179}, {"audio_pause", 179}, {"audio_stop", 178},
        {"audio_next", 176}, {"numpad_lock", 144}, {"numpad_0", 96}, {"numpad_9", 105},
        {"numpad_+", 107}, {"numpad_*", 106}, {"numpad_/", 111}, {"numpad_.", 110},
        {"audio_rewind", kNoKey}, {"lights_kbd_down", kNoKey},
        // Exact and case-sensitive; the empty word names nothing.
        {"", kNoKey}, {"Enter", kNoKey}, {"F1", kNoKey}, {"f25", kNoKey}, {"enter ", kNoKey},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyCodeForName(c.name), c.code) << c.name;
    }
    // The function keys run without a gap, so the code is 111 plus the number: f1 gives 112 and
    // f24 gives 135. The table above covers the name just past the end, f25, which has no key.
    for (int n = 1; n <= 24; ++n) {
        EXPECT_EQ(KeyCodeForName("f" + std::to_string(n)), 111 + n) << n;
    }
}

TEST(KeyNamesTest, EveryNamedKeyReachesAKey)
{
    // The chain the tool and the layer form: code -> scan code of its low byte and the
    // extended flag -> the keysym injected.
    const auto keysymOf = [](std::int32_t code) {
        // The extended flag is what tells twin keys apart. "left_control" is 162 (0xA2), not
        // extended, and ends at XK_Control_L; "right_control" is 163 (0xA3), extended, and ends at
        // XK_Control_R.
        const std::uint16_t scanCode = velmo::native::ScanCodeForVirtualKey(static_cast<std::uint32_t>(code) & 0xFF);
        return velmo::native::KeysymForScanCode(scanCode, IsExtendedKeyCode(code));
    };
    for (const KeyNameRow* row = KeyNameTable; row->name; ++row) {
        // A row may hold a known word that has no key. It is passed over here because its code
        // cannot lead to a keysym.
        if (row->code != kNoKey) {
            EXPECT_NE(keysymOf(row->code), 0u) << row->name;
        }
    }
    const struct {
        const char* name;
        std::uint32_t keysym;
    } cases[] = {
        {"delete", XK_Delete}, {"insert", XK_Insert}, {"home", XK_Home}, {"up", XK_Up},
        {"printscreen", XK_Print}, {"command", XK_Super_L}, {"menu", XK_Menu},
        {"control", XK_Control_L}, {"left_control", XK_Control_L}, {"right_control", XK_Control_R},
        {"shift", XK_Shift_L}, {"right_shift", XK_Shift_R}, {"alt", XK_Alt_L}, {"right_alt", XK_Alt_L},
        {"numpad_0", XK_KP_0}, {"numpad_.", XK_KP_Decimal}, {"numpad_lock", XK_Num_Lock},
        {"f13", XK_F13}, {"f24", XK_F24}, {"audio_mute", XF86XK_AudioMute},
        {"audio_vol_up", XF86XK_AudioRaiseVolume}, {"audio_pause", XF86XK_AudioPlay},
        // Sent without the extended flag, the keypad's divide code lands on the slash key.
        {"numpad_/", XK_slash},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keysymOf(KeyCodeForName(c.name)), c.keysym) << c.name;
    }
    EXPECT_EQ(keysymOf(kNoKey), 0u);
    // The mask turns -1 into 0xFF, which has no scan code, so the chain ends in keysym 0 and not
    // in some other key.
    EXPECT_EQ(keysymOf(-1), 0u);
}

TEST(KeyNamesTest, TableEndsWithANamelessNoKeyRow)
{
    const KeyNameRow* row = KeyNameTable;
    // Loops over the table stop at the null name and have no count to go by, so the closing row
    // must stay last.
    while (row->name) {
        ++row;
    }
    EXPECT_EQ(row->code, kNoKey);
}

TEST(ParseModifierFlagsTest, ReadsWordsFromTheSecondArgument)
{
    const struct {
        std::vector<std::string> args;
        int result;
        std::int32_t flags;
    } cases[] = {
        {{"a"}, -1, 0},
        {{"alt"}, -1, 0},
        {{"a", "control", "shift"}, 0, kModifierControl | kModifierShift},
        {{"a", "shift", "bogus", "control"}, -2, kModifierShift},
        {{"a", "Shift"}, -2, 0},
        {{"a", ""}, -2, 0},
        {{"a", "none"}, 0, 0},
        {{"a", "none", "alt"}, 0, kModifierAlt},
        {{"a", "command", "right_alt", "left_control", "right_shift"}, 0,
            kModifierCommand | kModifierAlt | kModifierControl | kModifierShift},
        {{"a", "right_control", "control"}, 0, kModifierControl},
    };
    // Reading stops at the first unknown word with -2 but keeps the flags found so far: "shift",
    // "bogus", "control" leaves only the shift flag. With nothing after the first argument the
    // result is -1.
    for (const auto& c : cases) {
        std::int32_t flags = 0;
        EXPECT_EQ(ParseModifierFlags(c.args, flags), c.result) << ::testing::PrintToString(c.args);
        EXPECT_EQ(flags, c.flags) << ::testing::PrintToString(c.args);
    }
    // Flags are added to what the caller passes in, never cleared first, so a caller that wants
    // only the parsed words must start from 0.
    std::int32_t flags = kModifierCommand;
    ParseModifierFlags({"a", "alt"}, flags);
    EXPECT_EQ(flags, kModifierCommand | kModifierAlt);
}

TEST(IsExtendedKeyCodeTest, MatchesTheListedRangesExactly)
{
    const std::int32_t extended[] = {0x13, 0x21, 0x28, 0x2C, 0x2E, 0x5B, 0x5D, 0xA3, 0xA5, 0xB4};
    // Most of these sit right beside an extended code, such as 0x29 after 0x28. 0x12E has the low
    // byte of the extended 0x2E, so it shows that the whole code is compared, not its low byte.
    const std::int32_t plain[] = {0x12, 0x14, 0x20, 0x29, 0x2B, 0x2F, 0x5A, 0x5E, 0x6F, 0xA1, 0xA2,
        0xA4, 0xB5, 0x141, 0x12E, kNoKey, -1};
    for (std::int32_t code : extended) {
        EXPECT_TRUE(IsExtendedKeyCode(code)) << code;
    }
    for (std::int32_t code : plain) {
        EXPECT_FALSE(IsExtendedKeyCode(code)) << code;
    }
}

} // namespace
} // namespace inputagent
