#pragma once

#include <rapidjson/document.h>

#include <string>

// Small RapidJSON helpers for the request bodies the HTTP clients build. Any thread.
namespace zr {

// The value written compactly (no spaces, no line breaks), members in their order.
[[nodiscard]] std::string CompactJson(const rapidjson::Value& value);
// A string value holding a copy of text (which may contain NUL bytes).
[[nodiscard]] rapidjson::Value JsonString(const std::string& text, rapidjson::Document::AllocatorType& allocator);

} // namespace zr
