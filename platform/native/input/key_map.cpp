/*
 * A single table of rows (virtual key, scan code, extended flag, X keysym) is built on first use
 * and answers the lookups in every direction by a linear scan in which the first match wins.
 * Characters bypass the table: KeysymForChar derives the keysym from the byte itself. An unknown
 * key is reported as 0, or as -1 where a virtual key is returned.
 */
#include "input/key_map.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace velmo::native {

namespace {

constexpr std::uint32_t kNoKeysym = 0;

std::vector<KeyMapRow> BuildRows()
{
    // Main keys first: where two rows share a scan code and flag (Shift and left Shift), the
    // first row answers the scan-code lookup.
    std::vector<KeyMapRow> rows = {
        {0x08, 0x0E, false, XK_BackSpace},
        {0x09, 0x0F, false, XK_Tab},
        {0x0D, 0x1C, false, XK_Return},
        {0x10, 0x2A, false, XK_Shift_L},
        {0x11, 0x1D, false, XK_Control_L},
        {0x12, 0x38, false, XK_Alt_L},
        {0x13, 0x45, true, XK_Pause},
        {0x14, 0x3A, false, XK_Caps_Lock},
        {0x1B, 0x01, false, XK_Escape},
        {0x20, 0x39, false, XK_space},
        {0x21, 0x49, true, XK_Prior},
        {0x22, 0x51, true, XK_Next},
        {0x23, 0x4F, true, XK_End},
        {0x24, 0x47, true, XK_Home},
        {0x25, 0x4B, true, XK_Left},
        {0x26, 0x48, true, XK_Up},
        {0x27, 0x4D, true, XK_Right},
        {0x28, 0x50, true, XK_Down},
        {0x2C, 0x37, true, XK_Print},
        {0x2D, 0x52, true, XK_Insert},
        {0x2E, 0x53, true, XK_Delete},
        {0x5B, 0x5B, true, XK_Super_L},
        {0x5C, 0x5C, true, XK_Super_R},
        {0x5D, 0x5D, true, XK_Menu},
        {0x6A, 0x37, false, XK_KP_Multiply},
        {0x6B, 0x4E, false, XK_KP_Add},
        {0x6D, 0x4A, false, XK_KP_Subtract},
        {0x6E, 0x53, false, XK_KP_Decimal},
        // Keypad divide shares its make code with the slash key; only the extended flag
        // selects the keypad key.
        {0x6F, 0x35, true, XK_KP_Divide},
        {0x90, 0x45, false, XK_Num_Lock},
        {0x91, 0x46, false, XK_Scroll_Lock},
        {0xA0, 0x2A, false, XK_Shift_L},
        {0xA1, 0x36, false, XK_Shift_R},
        {0xA2, 0x1D, false, XK_Control_L},
        {0xA3, 0x1D, true, XK_Control_R},
        {0xA4, 0x38, false, XK_Alt_L},
        {0xA5, 0x38, true, XK_Alt_R},
        {0xA6, 0x6A, true, XF86XK_Back},
        {0xA7, 0x69, true, XF86XK_Forward},
        {0xA8, 0x67, true, XF86XK_Refresh},
        {0xA9, 0x68, true, XF86XK_Stop},
        {0xAA, 0x65, true, XF86XK_Search},
        {0xAB, 0x66, true, XF86XK_Favorites},
        {0xAC, 0x32, true, XF86XK_HomePage},
        {0xAD, 0x20, true, XF86XK_AudioMute},
        {0xAE, 0x2E, true, XF86XK_AudioLowerVolume},
        {0xAF, 0x30, true, XF86XK_AudioRaiseVolume},
        {0xB0, 0x19, true, XF86XK_AudioNext},
        {0xB1, 0x10, true, XF86XK_AudioPrev},
        {0xB2, 0x24, true, XF86XK_AudioStop},
        {0xB3, 0x22, true, XF86XK_AudioPlay},
        {0xB4, 0x6C, true, XF86XK_Mail},
        {0xBA, 0x27, false, XK_semicolon},
        {0xBB, 0x0D, false, XK_equal},
        {0xBC, 0x33, false, XK_comma},
        {0xBD, 0x0C, false, XK_minus},
        {0xBE, 0x34, false, XK_period},
        {0xBF, 0x35, false, XK_slash},
        {0xC0, 0x29, false, XK_grave},
        {0xDB, 0x1A, false, XK_bracketleft},
        {0xDC, 0x2B, false, XK_backslash},
        {0xDD, 0x1B, false, XK_bracketright},
        {0xDE, 0x28, false, XK_apostrophe},
        {0xE2, 0x56, false, XK_less},
    };

    // Indexed by digit, not by position on the keyboard: 0 comes after 9 in the scan codes, so it
    // takes 0x0B while 1 takes 0x02.
    const std::uint16_t digitScanCodes[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    for (std::uint16_t i = 0; i < 10; ++i) {
        rows.push_back({static_cast<std::uint16_t>(0x30 + i), digitScanCodes[i], false, XK_0 + std::uint32_t {i}});
    }
    // Indexed by letter from A, while the scan codes follow the keyboard's rows: i = 16 pairs 0x51
    // (Q) with 0x10, and i = 22 pairs 0x57 (W) with 0x11.
    const std::uint16_t letterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,
        0x15, 0x2C};
    for (std::uint16_t i = 0; i < 26; ++i) {
        // A letter key's unshifted keysym is the lower-case letter.
        rows.push_back({static_cast<std::uint16_t>(0x41 + i), letterScanCodes[i], false, XK_a + std::uint32_t {i}});
    }
    // These codes are shared with the navigation keys and differ only in the extended flag: 0x47
    // without it is keypad 7, with it Home.
    const std::uint16_t keypadScanCodes[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (std::uint16_t i = 0; i < 10; ++i) {
        rows.push_back({static_cast<std::uint16_t>(0x60 + i), keypadScanCodes[i], false, XK_KP_0 + std::uint32_t {i}});
    }
    // The codes are not contiguous: F10 is 0x44 but F11 is 0x57. Several from F14 on equal those
    // of browser and mail keys above, such as 0x67 for F16 and Refresh, so the extended flag must
    // stay false here.
    const std::uint16_t functionScanCodes[24] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,
        0x43, 0x44, 0x57, 0x58, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E,
        0x76};
    for (std::uint16_t i = 0; i < 24; ++i) {
        rows.push_back({static_cast<std::uint16_t>(0x70 + i), functionScanCodes[i], false, XK_F1 + std::uint32_t {i}});
    }
    return rows;
}

// Each virtual key has one row, so the first match is the only one. The pointer stays valid
// because the table is never changed after it is built.
const KeyMapRow* FindByVirtualKey(std::uint32_t virtualKey)
{
    for (const KeyMapRow& row : KeyMapRows()) {
        if (row.virtualKey == virtualKey) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

const std::vector<KeyMapRow>& KeyMapRows()
{
    // Initialised once, by the first caller, even when several threads arrive together; afterwards
    // it is only read, so no lock is needed.
    static const std::vector<KeyMapRow> rows = BuildRows();
    return rows;
}

// The extended flag is not part of the result: Left (0x25) and keypad 4 (0x64) both give 0x4B. A
// caller that must tell them apart needs the row's flag as well.
std::uint16_t ScanCodeForVirtualKey(std::uint32_t virtualKey)
{
    const KeyMapRow* row = FindByVirtualKey(virtualKey);
    return row ? row->scanCode : 0;
}

std::uint32_t KeysymForVirtualKey(std::uint32_t virtualKey)
{
    const KeyMapRow* row = FindByVirtualKey(virtualKey);
    return row ? row->keysym : kNoKeysym;
}

std::uint32_t KeysymForScanCode(std::uint16_t scanCode, bool extended)
{
    // 0 is how ScanCodeForVirtualKey says that a key has no code, so it must not name a key here.
    if (scanCode == 0) {
        return kNoKeysym;
    }
    for (const KeyMapRow& row : KeyMapRows()) {
        // Both parts must match: 0x53 gives the keypad decimal key without the flag and Delete
        // with it.
        if (row.scanCode == scanCode && row.extended == extended) {
            return row.keysym;
        }
    }
    return kNoKeysym;
}

// Where two rows share a keysym the earlier one answers, so XK_Shift_L gives the general 0x10 and
// not 0xA0. Letters are stored by their lower-case keysym only: XK_a gives 0x41, XK_A gives -1.
int VirtualKeyForKeysym(std::uint32_t keysym)
{
    for (const KeyMapRow& row : KeyMapRows()) {
        if (row.keysym == keysym) {
            return row.virtualKey;
        }
    }
    return -1;
}

std::uint32_t KeysymForChar(char ch)
{
    // Where char is signed, a Latin-1 character such as 0xE9 would be negative and fail the range
    // test below; as an unsigned byte it is 233.
    const auto byte = static_cast<unsigned char>(ch);
    // These control characters stand for keys whose keysyms differ from their byte values, so they
    // need cases of their own.
    switch (byte) {
    case '\t':
        return XK_Tab;
    case '\r':
        return XK_Return;
    case '\b':
        return XK_BackSpace;
    case 0x1B:
        return XK_Escape;
    default:
        break;
    }
    // Printable ASCII and Latin-1 characters are their own keysyms.
    if ((byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0) {
        return byte;
    }
    // Left over are the other control characters, line feed among them, and 0x7F to 0x9F.
    return kNoKeysym;
}

} // namespace velmo::native
