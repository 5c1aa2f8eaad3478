/*
 * Maps key names to virtual key codes and modifier words to flag bits, and tells which codes need
 * the extended flag. The functions only read constant tables, apart from the flags
 * ParseModifierFlags adds to for its caller.
 */
#include "key_names.h"

namespace inputagent {

// Searched from the top up to the null name, so new rows belong before that last one. Names match
// exactly, case included. Rows with kNoKey give the same result as a name that is not listed.
const KeyNameRow KeyNameTable[] = {
    {"backspace", 8},
    {"delete", 46},
    {"enter", 13},
    {"tab", 9},
    {"escape", 27},
    {"up", 38},
    {"down", 40},
    {"right", 39},
    {"left", 37},
    {"home", 36},
    {"end", 35},
    {"pageup", 33},
    {"pagedown", 34},
    {"f1", 112},
    {"f2", 113},
    {"f3", 114},
    {"f4", 115},
    {"f5", 116},
    {"f6", 117},
    {"f7", 118},
    {"f8", 119},
    {"f9", 120},
    {"f10", 121},
    {"f11", 122},
    {"f12", 123},
    {"f13", 124},
    {"f14", 125},
    {"f15", 126},
    {"f16", 127},
    {"f17", 128},
    {"f18", 129},
    {"f19", 130},
    {"f20", 131},
    {"f21", 132},
    {"f22", 133},
    {"f23", 134},
    {"f24", 135},
    {"capslock", 20},
    {"command", 91},
    // Both names give the plain Alt key.
    {"alt", 18},
    {"right_alt", 18},
    {"control", 17},
    {"left_control", 162},
    {"right_control", 163},
    {"shift", 16},
    {"right_shift", 161},
    {"space", 32},
    {"printscreen", 44},
    {"insert", 45},
    {"menu", 93},
    {"audio_mute", 173},
    {"audio_vol_down", 174},
    {"audio_vol_up", 175},
    // Play and pause are the one play/pause key.
    {"audio_play", 179},
    {"audio_stop", 178},
    {"audio_pause", 179},
    {"audio_prev", 177},
    {"audio_next", 176},
    {"audio_rewind", kNoKey},
    {"audio_forward", kNoKey},
    {"audio_repeat", kNoKey},
    {"audio_random", kNoKey},
    {"numpad_lock", 144},
    {"numpad_0", 96},
    {"numpad_1", 97},
    {"numpad_2", 98},
    {"numpad_3", 99},
    {"numpad_4", 100},
    {"numpad_5", 101},
    {"numpad_6", 102},
    {"numpad_7", 103},
    {"numpad_8", 104},
    {"numpad_9", 105},
    {"numpad_+", 107},
    {"numpad_-", 109},
    {"numpad_*", 106},
    {"numpad_/", 111},
    {"numpad_.", 110},
    {"lights_mon_up", kNoKey},
    {"lights_mon_down", kNoKey},
    {"lights_kbd_toggle", kNoKey},
    {"lights_kbd_up", kNoKey},
    {"lights_kbd_down", kNoKey},
    {nullptr, kNoKey},
};

std::int32_t KeyCodeForName(const std::string& name)
{
    for (const KeyNameRow* row = KeyNameTable; row->name; ++row) {
        if (name == row->name) {
            return row->code;
        }
    }
    return kNoKey;
}

// Starts at index 1 because args[0] is the key itself. Flags are ORed into the caller's value,
// which must therefore be initialised. "a control foo shift" sets the control flag, stops at "foo"
// and returns -2; "shift" is never read. Returns -1 when there are no modifier words and 0 when
// all are known; "none" is accepted and adds nothing.
int ParseModifierFlags(const std::vector<std::string>& args, std::int32_t& flags)
{
    if (args.size() < 2) {
        return -1;
    }
    static const struct {
        const char* word;
        std::int32_t flag;
    } modifierWords[] = {
        {"alt", kModifierAlt},
        {"right_alt", kModifierAlt},
        {"control", kModifierControl},
        {"left_control", kModifierControl},
        {"right_control", kModifierControl},
        {"shift", kModifierShift},
        {"right_shift", kModifierShift},
        {"command", kModifierCommand},
        {"none", 0},
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        bool known = false;
        for (const auto& modifier : modifierWords) {
            if (args[i] == modifier.word) {
                flags |= modifier.flag;
                known = true;
                break;
            }
        }
        if (!known) {
            return -2;
        }
    }
    return 0;
}

// The ranges take in the navigation keys (0x21 to 0x28), insert and delete (45 and 46), right
// control (163) and the audio keys (173 to 179). Enter (13) and the plain Alt code (18), which
// "right_alt" also gives, are outside them. A key added to the name table may need its code
// covered here too.
bool IsExtendedKeyCode(std::int32_t code)
{
    return code == 0x13 || (code >= 0x21 && code <= 0x28) || (code >= 0x2C && code <= 0x2E)
        || (code >= 0x5B && code <= 0x5D) || code == 0xA3 || (code >= 0xA5 && code <= 0xB4);
}

} // namespace inputagent
