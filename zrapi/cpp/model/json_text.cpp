/*
 * Turns a JSON value into text through an in-memory buffer, and text into a string value.
 */
#include "model/json_text.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace zr {

std::string CompactJson(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

rapidjson::Value JsonString(const std::string& text, rapidjson::Document::AllocatorType& allocator)
{
    // The copy lives in the allocator's memory, so the allocator must outlive the value.
    return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

} // namespace zr
