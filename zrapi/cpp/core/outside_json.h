#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

// Parsing JSON that comes from outside the process (servers, the keyring, callers' payloads).
// RapidJSON's parser and its writers recurse once per nesting level, so a hostile reply of a few
// hundred thousand "[" would overflow the stack; such text is refused before it is parsed. Any thread.
namespace zr {

// Deeper nesting than any reply or payload of ours uses.
constexpr std::size_t kMaxJsonDepth = 128;
// The largest reply body kept in memory; larger replies fail (downloads to a file are not bounded).
constexpr std::size_t kMaxReplyBodyBytes = 16 * 1024 * 1024;

// True when text nests arrays and objects deeper than maxDepth (strings are skipped).
[[nodiscard]] bool JsonNestsDeeperThan(const char* data, std::size_t size, std::size_t maxDepth);

// Parses text into doc. Text nested deeper than kMaxJsonDepth or larger than kMaxReplyBodyBytes is
// not parsed: doc then reports a parse error, as for any malformed text. True when doc holds a value.
template <unsigned Flags = rapidjson::kParseDefaultFlags>
bool ParseOutsideJson(rapidjson::Document& doc, const char* data, std::size_t size)
{
    if (size > kMaxReplyBodyBytes || JsonNestsDeeperThan(data, size, kMaxJsonDepth)) {
        doc.Parse("", 0);
        return false;
    }
    doc.Parse<Flags | rapidjson::kParseIterativeFlag>(data, size);
    return !doc.HasParseError();
}

template <unsigned Flags = rapidjson::kParseDefaultFlags>
bool ParseOutsideJson(rapidjson::Document& doc, const std::string& text)
{
    return ParseOutsideJson<Flags>(doc, text.data(), text.size());
}

// What the log says of a reply body: its size only (discovery replies carry addresses and keys).
[[nodiscard]] std::string BodySummary(const std::string& body);

} // namespace zr
