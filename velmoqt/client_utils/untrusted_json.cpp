#include "untrusted_json.h"

#include "core/outside_json.h"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ClientUtils {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Writes value back as JSON text with each repeated key kept once, at its last value (what Qt's
// parser would keep). Depth is bounded by the nesting check before the parse.
void WriteWithoutRepeats(const rapidjson::Value& value, Writer& writer)
{
    if (value.IsArray()) {
        writer.StartArray();
        for (const rapidjson::Value& element : value.GetArray()) {
            WriteWithoutRepeats(element, writer);
        }
        writer.EndArray();
        return;
    }
    if (!value.IsObject()) {
        value.Accept(writer);
        return;
    }
    std::unordered_map<std::string_view, rapidjson::SizeType> last;
    const auto object = value.GetObject();
    for (rapidjson::SizeType i = 0; i < object.MemberCount(); ++i) {
        const rapidjson::Value& name = object.begin()[i].name;
        last[std::string_view(name.GetString(), name.GetStringLength())] = i;
    }
    writer.StartObject();
    for (rapidjson::SizeType i = 0; i < object.MemberCount(); ++i) {
        const auto& member = object.begin()[i];
        if (last[std::string_view(member.name.GetString(), member.name.GetStringLength())] != i) {
            continue;
        }
        writer.Key(member.name.GetString(), member.name.GetStringLength());
        WriteWithoutRepeats(member.value, writer);
    }
    writer.EndObject();
}

// The rewritten text with each lone surrogate written back as the escape it was read from: the
// core's parser keeps a lone "\udc00" as the bytes of the surrogate, which are not UTF-8, and Qt's
// parser, reading the original escape, would have taken it. Valid UTF-8 never holds those bytes,
// so each one in the rewrite came from an escape inside a string.
QByteArray EscapeLoneSurrogates(const char* text, std::size_t size)
{
    const auto surrogateAt = [text, size](std::size_t i) {
        return i + 2 < size && static_cast<unsigned char>(text[i]) == 0xED &&
               static_cast<unsigned char>(text[i + 1]) >= 0xA0;
    };
    QByteArray escaped;
    escaped.reserve(static_cast<int>(size));
    for (std::size_t i = 0; i < size; ++i) {
        if (!surrogateAt(i)) {
            escaped.append(text[i]);
            continue;
        }
        const unsigned unit = 0xD000u | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                              (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        escaped.append("\\u").append(QByteArray::number(unit, 16));
        i += 2;
    }
    return escaped;
}

// Reads the text event by event and stops at the first object that repeats a key. It keeps only
// the keys of the objects still open, so a large text costs no tree of its own.
class RepeatedKeyScan final : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RepeatedKeyScan> {
public:
    bool Default() { return Note(false); }
    bool StartArray() { return Note(true); }
    bool StartObject()
    {
        m_opened.push_back(m_keys.size());
        return Note(true);
    }
    bool Key(const char* name, rapidjson::SizeType length, bool)
    {
        m_keys.push_back({m_names.size(), length});
        m_names.append(name, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType)
    {
        const std::size_t first = m_opened.back();
        m_opened.pop_back();
        m_repeated = Repeats(first);
        if (first < m_keys.size()) {
            m_names.resize(m_keys[first].offset);
            m_keys.resize(first);
        }
        return !m_repeated; // stops the scan
    }

    bool Repeated() const { return m_repeated; }
    // Qt's documents hold an object or an array, never a bare value.
    bool Container() const { return m_container; }

private:
    struct Name {
        std::size_t offset;
        std::size_t length;
    };

    bool Note(bool container)
    {
        if (m_first) {
            m_first = false;
            m_container = container;
        }
        return true;
    }

    std::string_view NameAt(std::size_t i) const { return {m_names.data() + m_keys[i].offset, m_keys[i].length}; }

    // Whether the keys from first on (one object's) hold a repeat. Most objects have a few members:
    // compared pairwise, they cost no allocation (a message list decodes thousands of them); larger
    // ones are sorted.
    bool Repeats(std::size_t first) const
    {
        constexpr std::size_t kPairwiseMembers = 16;
        const std::size_t end = m_keys.size();
        if (end - first <= kPairwiseMembers) {
            for (std::size_t i = first + 1; i < end; ++i) {
                for (std::size_t j = first; j < i; ++j) {
                    if (NameAt(i) == NameAt(j)) {
                        return true;
                    }
                }
            }
            return false;
        }
        std::vector<std::string_view> names;
        names.reserve(end - first);
        for (std::size_t i = first; i < end; ++i) {
            names.push_back(NameAt(i));
        }
        std::sort(names.begin(), names.end());
        return std::adjacent_find(names.begin(), names.end()) != names.end();
    }

    std::string m_names;                // the open objects' keys, one after another
    std::vector<Name> m_keys;           // where each lies in m_names
    std::vector<std::size_t> m_opened;  // each open object's first key
    bool m_first = true;
    bool m_container = false;
    bool m_repeated = false;
};

} // namespace

QJsonDocument ParseUntrustedJson(const QByteArray& text, QJsonParseError* error)
{
    // Qt's parser skips a byte-order mark; so does this one.
    const int skip = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const char* data = text.constData() + skip;
    const auto size = static_cast<std::size_t>(text.size() - skip);
    const auto result = [error](QJsonParseError::ParseError why, int offset, QJsonDocument document) {
        if (error) {
            error->error = why;
            error->offset = offset;
        }
        return document;
    };
    if (size > zr::kMaxReplyBodyBytes || zr::JsonNestsDeeperThan(data, size, zr::kMaxJsonDepth)) {
        return result(QJsonParseError::DeepNesting, 0, {});
    }
    // The core's parser takes a NUL byte for the end of the text; JSON never holds one unescaped.
    if (const int nul = text.indexOf('\0'); nul >= 0) {
        return result(QJsonParseError::IllegalValue, nul, {});
    }
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    RepeatedKeyScan scan;
    {
        rapidjson::MemoryStream bytes(data, size);
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
        rapidjson::Reader reader;
        const rapidjson::ParseResult parsed = reader.Parse<kFlags>(input, scan);
        if (parsed.IsError() && !scan.Repeated()) {
            return result(QJsonParseError::IllegalValue, static_cast<int>(parsed.Offset()) + skip, {});
        }
    }
    if (!scan.Container()) {
        return result(QJsonParseError::IllegalValue, 0, {});
    }
    QByteArray clean;
    if (scan.Repeated()) {
        // Qt's parser leaks on repeated keys: it reads the same document written without them. The
        // scan stopped at the first repeat, so this parse also checks the rest of the text.
        rapidjson::Document parsed;
        parsed.Parse<kFlags>(data, size);
        if (parsed.HasParseError()) {
            return result(QJsonParseError::IllegalValue, static_cast<int>(parsed.GetErrorOffset()) + skip, {});
        }
        rapidjson::StringBuffer buffer;
        Writer writer(buffer);
        WriteWithoutRepeats(parsed, writer);
        clean = EscapeLoneSurrogates(buffer.GetString(), buffer.GetSize());
    }
    return QJsonDocument::fromJson(clean.isNull() ? text : clean, error);
}


} // namespace ClientUtils
