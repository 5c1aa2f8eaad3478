#pragma once

// Key names and modifier words of the "keyTap" command. Constant tables: any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace inputagent {

// The key code that means "no key".
constexpr std::int32_t kNoKey = 9999;

// Modifier flags.
constexpr std::int32_t kModifierAlt = 1;
constexpr std::int32_t kModifierControl = 2;
constexpr std::int32_t kModifierShift = 4;
constexpr std::int32_t kModifierCommand = 8;

struct KeyNameRow {
    const char* name;
    std::int32_t code;
};

// Rows in search order, ended by a row with a null name and the code kNoKey.
extern const KeyNameRow KeyNameTable[];

// The code of the first row whose name equals the word exactly; kNoKey when none does.
[[nodiscard]] std::int32_t KeyCodeForName(const std::string& name);

// Adds the flags of the modifier words from argument 1 onward. Returns -1 when there is no
// modifier word, 0 when every word was known, -2 at the first unknown word (which ends the
// reading; the flags gathered before it stay).
int ParseModifierFlags(const std::vector<std::string>& args, std::int32_t& flags);

// Whether a key code is sent with the extended flag.
[[nodiscard]] bool IsExtendedKeyCode(std::int32_t code);

} // namespace inputagent
