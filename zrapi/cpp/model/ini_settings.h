#pragma once

#include <string>

namespace zr {

// One value of an INI settings file in the format Qt's QSettings reads and writes (groups in
// brackets, "key=value" lines, Qt's escapes: non-ASCII as \x code units, quotes around values
// with ";", "," or "=", "@" doubled). Other groups, keys and comments of the file are kept as they
// are. Paths and values are UTF-8. One thread at a time per file.
class IniSettings final {
public:
    explicit IniSettings(std::string path);

    // False when the file, the group or the key is missing.
    bool Value(const std::string& group, const std::string& key, std::string& value) const;
    // Creates the file (and its folder) when missing; the file is replaced atomically.
    bool SetValue(const std::string& group, const std::string& key, const std::string& value) const;

    [[nodiscard]] static std::string EscapeValue(const std::string& value);
    [[nodiscard]] static std::string UnescapeValue(const std::string& raw);

private:
    std::string m_path;
};

} // namespace zr
