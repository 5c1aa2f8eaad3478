/*
 * Reads and rewrites an INI file line by line, keeping nothing but the path between calls. Value
 * scans for the group and key and unescapes what follows the equals sign; SetValue changes or
 * inserts one line and writes the whole text back. Escaping works on UTF-16 code units, so both
 * directions convert from and to UTF-8 around it. SetValue reads, changes and then replaces the
 * file, so two overlapping calls could lose one of the changes.
 */
#include "model/ini_settings.h"

#include "core/file_mgr.h"
#include "core/log_message.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zr {

namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// UTF-8 to UTF-16 code units; a malformed byte stands for itself (as Latin-1).
std::u16string ToUtf16(const std::string& text)
{
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The leading one bits give the sequence length: 0xc3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0x80 gives 0 and counts as malformed.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 0x2;
            code = (code << 6) | (next & 0x3f);
        }
        if (!valid) {
            // Consumes just the lead byte, so that decoding picks up again at the very next byte
            // and valid characters after it are kept.
            units.push_back(lead);
            ++i;
            continue;
        }
        // Code points above 0xffff need a surrogate pair: 0x1f600 less 0x10000 is 0xf600, which
        // gives 0xd83d and 0xde00.
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return units;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

std::string ToUtf8(const std::u16string& units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xd800 && code < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000) {
            code = 0x10000 + ((code - 0xd800) << 10) + (units[i + 1] - 0xdc00);
            ++i;
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::string Hex(unsigned value)
{
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

bool IsHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned HexValue(char16_t c)
{
    // Setting bit 0x20 folds upper case to lower, so 'B' counts as 'b' and gives 11. The result
    // has meaning just for characters that IsHexDigit accepts.
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

std::vector<std::string> ReadLines(const std::string& path, bool& exists)
{
    // Binary mode hands over the line ends untranslated; the CR of a CRLF pair is then dropped
    // below, so both kinds of file read the same on every platform.
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Writes group just for a header line, so a caller can pass its current group for each line and
// keep it until the next header.
bool IsGroupLine(const std::string& line, std::string& group)
{
    const std::string trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') {
        return false;
    }
    group = trimmed.substr(1, trimmed.size() - 2);
    return true;
}

bool IsKeyLine(const std::string& line, const std::string& key, std::string& raw)
{
    // Splits at the first equals sign, so further ones stay in the value. The key is compared as
    // written in the file, without unescaping.
    const auto equals = line.find('=');
    if (equals == std::string::npos || Trim(line.substr(0, equals)) != key) {
        return false;
    }
    raw = line.substr(equals + 1);
    return true;
}

} // namespace

IniSettings::IniSettings(std::string path) : m_path(std::move(path)) {}

bool IniSettings::Value(const std::string& group, const std::string& key, std::string& value) const
{
    bool exists = false;
    std::string current;
    for (const auto& line : ReadLines(m_path, exists)) {
        std::string raw;
        if (IsGroupLine(line, current)) {
            continue;
        }
        // The first match wins when a key occurs twice in the group.
        if (current == group && IsKeyLine(line, key, raw)) {
            value = UnescapeValue(raw);
            return true;
        }
    }
    return false;
}

bool IniSettings::SetValue(const std::string& group, const std::string& key, const std::string& value) const
{
    bool exists = false;
    std::vector<std::string> lines = ReadLines(m_path, exists);
    const std::string entry = key + "=" + EscapeValue(value);
    std::string current;
    std::size_t groupEnd = lines.size();
    bool inGroup = false;
    bool done = false;
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string raw;
        if (IsGroupLine(lines[i], current)) {
            // The group ends at the next header. A later section of the same name is not searched,
            // but an entry added to the first one is also the one that Value finds first.
            if (inGroup) {
                groupEnd = i;
                break;
            }
            inGroup = current == group;
            continue;
        }
        if (inGroup && IsKeyLine(lines[i], key, raw)) {
            lines[i] = entry;
            done = true;
        }
    }
    if (!done && inGroup) {
        // After the group's last non-empty line.
        std::size_t at = groupEnd;
        // Leaves the blank lines between the group and the next header in place. The group's own
        // header is not blank, so the walk stops there at the latest.
        while (at > 0 && Trim(lines[at - 1]).empty()) {
            --at;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } else if (!done) {
        if (!lines.empty() && !Trim(lines.back()).empty()) {
            lines.emplace_back();
        }
        lines.push_back("[" + group + "]");
        lines.push_back(entry);
    }
    std::string text;
    for (const auto& line : lines) {
        // Each line gets a plain LF, so a file with CRLF line ends is converted as a whole by its
        // first write.
        text += line + "\n";
    }
    std::error_code error;
    // The error is not looked at here, because a folder that could not be made shows up as a
    // failed write just below.
    std::filesystem::create_directories(FileMgr::DirName(m_path), error);
    std::string failure;
    if (!FileMgr::WriteFileAtomically(m_path, text, failure)) {
        ZLOG_ERROR << "failed to write settings file:" << m_path << " " << failure;
        return false;
    }
    return true;
}

std::string IniSettings::EscapeValue(const std::string& value)
{
    std::u16string units = ToUtf16(value);
    // A leading "@" marks special values such as "@ByteArray(", so a literal one is doubled and
    // UnescapeValue drops the extra one.
    if (!units.empty() && units.front() == '@') {
        units.insert(units.begin(), u'@');
    }
    std::string out;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (const char16_t ch : units) {
        if (ch == ';' || ch == ',' || ch == '=') {
            needsQuotes = true;
        }
        // A \x escape has no fixed length, so a hex digit after it would be read as part of it. An
        // e-acute followed by "a" is therefore written \xe9\x61, and the flag stays set for the
        // character after that. The same goes for \0, which would swallow octal digits.
        if (escapeNextIfDigit && IsHexDigit(ch)) {
            out += "\\x" + Hex(ch);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case 0: out += "\\0"; escapeNextIfDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += static_cast<char>(ch);
            break;
        default:
            if (ch <= 0x1f || ch >= 0x7f) {
                out += "\\x" + Hex(ch);
                escapeNextIfDigit = true;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    // Reading trims the raw value, so spaces at either end survive just inside quotes. Quotes that
    // belong to the value were escaped above and cannot be mixed up with these.
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) {
        out = "\"" + out + "\"";
    }
    return out;
}

std::string IniSettings::UnescapeValue(const std::string& raw)
{
    // Trims before the quotes are removed, so blanks inside the quotes are kept.
    const std::u16string in = ToUtf16(Trim(raw));
    std::u16string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t ch = in[i];
        if (ch == '"') {
            continue;
        }
        // A backslash at the very end has nothing to escape and stands for itself.
        if (ch != '\\' || i + 1 >= in.size()) {
            out.push_back(ch);
            continue;
        }
        const char16_t next = in[++i];
        switch (next) {
        case 'a': out.push_back('\a'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'v': out.push_back('\v'); break;
        case 'x': {
            unsigned code = 0;
            while (i + 1 < in.size() && IsHexDigit(in[i + 1])) {
                code = (code << 4) + HexValue(in[++i]);
            }
            // Takes in as many hex digits as follow; the cast keeps the low 16 bits if there are
            // more than four.
            out.push_back(static_cast<char16_t>(code));
            break;
        }
        default:
            // Octal escapes, which include the \0 that EscapeValue writes: \101 gives 1, then 8,
            // then 65, the letter "A".
            if (next >= '0' && next <= '7') {
                unsigned code = next - '0';
                while (i + 1 < in.size() && in[i + 1] >= '0' && in[i + 1] <= '7') {
                    code = (code << 3) + (in[++i] - '0');
                }
                out.push_back(static_cast<char16_t>(code));
            } else {
                // Covers the escaped quote and backslash, and leaves an unknown escape as its bare
                // character.
                out.push_back(next);
            }
        }
    }
    std::string text = ToUtf8(out);
    if (text.compare(0, 2, "@@") == 0) {
        text.erase(0, 1);
    } else if (text.compare(0, 11, "@ByteArray(") == 0 && text.back() == ')') {
        // The prefix takes 11 characters and the closing bracket one: "@ByteArray(abc)" has 15, so
        // 15 - 12 leaves the 3 of "abc".
        text = text.substr(11, text.size() - 12);
    }
    return text;
}

} // namespace zr
