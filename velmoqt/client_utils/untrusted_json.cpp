#include "untrusted_json.h"

#include "core/outside_json.h"

#include <rapidjson/reader.h>

namespace ClientUtils {

QJsonDocument ParseUntrustedJson(const QByteArray& text, QJsonParseError* error)
{
    // Qt's parser skips a byte-order mark; the check must see the same text.
    const int skip = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const char* data = text.constData() + skip;
    const auto size = static_cast<std::size_t>(text.size() - skip);
    const auto refuse = [error](QJsonParseError::ParseError why, int offset) {
        if (error) {
            error->error = why;
            error->offset = offset;
        }
        return QJsonDocument();
    };
    if (size > zr::kMaxReplyBodyBytes || zr::JsonNestsDeeperThan(data, size, zr::kMaxJsonDepth)) {
        return refuse(QJsonParseError::DeepNesting, 0);
    }
    // The check would take a NUL byte for the end of the text; JSON never holds one unescaped.
    if (const int nul = text.indexOf('\0'); nul >= 0) {
        return refuse(QJsonParseError::IllegalValue, nul);
    }
    rapidjson::Reader reader;
    rapidjson::BaseReaderHandler<> ignore;
    rapidjson::MemoryStream stream(data, size);
    if (reader.Parse<rapidjson::kParseIterativeFlag>(stream, ignore).IsError()) {
        return refuse(QJsonParseError::IllegalValue, static_cast<int>(reader.GetErrorOffset()) + skip);
    }
    return QJsonDocument::fromJson(text, error);
}

} // namespace ClientUtils
