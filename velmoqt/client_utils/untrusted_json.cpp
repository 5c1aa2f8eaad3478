#include "untrusted_json.h"

#include "core/outside_json.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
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

// Whether any object in value repeats a key.
bool HasRepeatedKeys(const rapidjson::Value& value)
{
    if (value.IsArray()) {
        for (const rapidjson::Value& element : value.GetArray()) {
            if (HasRepeatedKeys(element)) {
                return true;
            }
        }
        return false;
    }
    if (!value.IsObject()) {
        return false;
    }
    const auto object = value.GetObject();
    const auto nameOf = [&object](rapidjson::SizeType i) {
        const rapidjson::Value& name = object.begin()[i].name;
        return std::string_view(name.GetString(), name.GetStringLength());
    };
    // Most objects have a few members: compared pairwise, they cost no allocation (a message list
    // decodes thousands of them); larger ones are sorted.
    constexpr rapidjson::SizeType kPairwiseMembers = 16;
    const rapidjson::SizeType count = object.MemberCount();
    if (count <= kPairwiseMembers) {
        for (rapidjson::SizeType i = 1; i < count; ++i) {
            for (rapidjson::SizeType j = 0; j < i; ++j) {
                if (nameOf(i) == nameOf(j)) {
                    return true;
                }
            }
        }
    } else {
        std::vector<std::string_view> names;
        names.reserve(count);
        for (rapidjson::SizeType i = 0; i < count; ++i) {
            names.push_back(nameOf(i));
        }
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
            return true;
        }
    }
    for (const auto& member : object) {
        if (HasRepeatedKeys(member.value)) {
            return true;
        }
    }
    return false;
}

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
    // The check's tree is gone before Qt's parser builds its own: a large text needs the memory of
    // one tree at a time.
    QByteArray clean;
    {
        rapidjson::Document parsed;
        parsed.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(data, size);
        if (parsed.HasParseError()) {
            return result(QJsonParseError::IllegalValue, static_cast<int>(parsed.GetErrorOffset()) + skip, {});
        }
        // Qt's documents hold an object or an array, never a bare value.
        if (!parsed.IsObject() && !parsed.IsArray()) {
            return result(QJsonParseError::IllegalValue, 0, {});
        }
        if (HasRepeatedKeys(parsed)) {
            // Qt's parser leaks on repeated keys: it reads the same document written without them.
            rapidjson::StringBuffer buffer;
            Writer writer(buffer);
            WriteWithoutRepeats(parsed, writer);
            clean = QByteArray(buffer.GetString(), static_cast<int>(buffer.GetSize()));
        }
    }
    return QJsonDocument::fromJson(clean.isNull() ? text : clean, error);
}


} // namespace ClientUtils
