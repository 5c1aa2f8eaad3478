#pragma once

// The one table that ties the desktop's virtual-key codes and scan codes to X keysyms.
// Scan codes are the first set's make codes; "extended" marks keys that share a make code
// with another key and are told apart by the extended flag (arrows and the keypad, for one).
// Pure functions over a constant table: any thread.

#include <cstdint>
#include <vector>

namespace velmo::native {

struct KeyMapRow {
    std::uint16_t virtualKey;
    std::uint16_t scanCode;
    bool extended;
    std::uint32_t keysym;
};

[[nodiscard]] const std::vector<KeyMapRow>& KeyMapRows();

// 0 when the virtual key has no row.
[[nodiscard]] std::uint16_t ScanCodeForVirtualKey(std::uint32_t virtualKey);
// 0 (no keysym) when the virtual key has no row.
[[nodiscard]] std::uint32_t KeysymForVirtualKey(std::uint32_t virtualKey);
// The key that a scan code and extended flag name; 0 (no keysym) when none does.
[[nodiscard]] std::uint32_t KeysymForScanCode(std::uint16_t scanCode, bool extended);
// -1 when no row has the keysym.
[[nodiscard]] int VirtualKeyForKeysym(std::uint32_t keysym);
// The keysym a character types; 0 for characters no key types (control characters other
// than tab, carriage return, backspace and escape).
[[nodiscard]] std::uint32_t KeysymForChar(char ch);

} // namespace velmo::native
