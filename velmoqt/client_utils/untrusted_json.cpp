#include "untrusted_json.h"

#include "core/outside_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <rapidjson/document.h>

#include <cmath>

namespace ClientUtils {

namespace {

// Integers Qt's own parser keeps exact; larger ones it reads as doubles, and so does this.
constexpr double kExactIntegerLimit = 9007199254740992.0; // 2^53

QString Text(const rapidjson::Value& value)
{
    return QString::fromUtf8(value.GetString(), static_cast<int>(value.GetStringLength()));
}

// Depth is bounded by the nesting check before the parse.
QJsonValue ToQt(const rapidjson::Value& value)
{
    switch (value.GetType()) {
    case rapidjson::kNullType:
        return QJsonValue(QJsonValue::Null);
    case rapidjson::kFalseType:
        return false;
    case rapidjson::kTrueType:
        return true;
    case rapidjson::kStringType:
        return Text(value);
    case rapidjson::kNumberType:
        if (value.IsInt64() && std::fabs(static_cast<double>(value.GetInt64())) < kExactIntegerLimit) {
            return static_cast<qint64>(value.GetInt64());
        }
        return value.GetDouble();
    case rapidjson::kArrayType: {
        QJsonArray array;
        for (const rapidjson::Value& element : value.GetArray()) {
            array.append(ToQt(element));
        }
        return array;
    }
    case rapidjson::kObjectType: {
        // A repeated key keeps its last value, as Qt's parser does.
        QJsonObject object;
        for (const auto& member : value.GetObject()) {
            object.insert(Text(member.name), ToQt(member.value));
        }
        return object;
    }
    }
    return QJsonValue();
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
    rapidjson::Document parsed;
    parsed.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(data, size);
    if (parsed.HasParseError()) {
        return result(QJsonParseError::IllegalValue, static_cast<int>(parsed.GetErrorOffset()) + skip, {});
    }
    // Qt's documents hold an object or an array, never a bare value.
    if (parsed.IsObject()) {
        return result(QJsonParseError::NoError, 0, QJsonDocument(ToQt(parsed).toObject()));
    }
    if (parsed.IsArray()) {
        return result(QJsonParseError::NoError, 0, QJsonDocument(ToQt(parsed).toArray()));
    }
    return result(QJsonParseError::IllegalValue, 0, {});
}

} // namespace ClientUtils
