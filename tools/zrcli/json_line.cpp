/*
 * Writes one JSON object piece by piece through a RapidJSON writer: the constructor opens it, Add
 * appends a key and its value, and Text closes it, so Text comes last and only once.
 */
#include "json_line.h"

namespace zrcli {

JsonLine::JsonLine(const char* key, const std::string& value)
{
    m_writer.StartObject();
    Add(key, value);
}

JsonLine& JsonLine::Add(const char* key, const std::string& value)
{
    m_writer.Key(key);
    // The explicit length keeps zero bytes inside the value from cutting it short.
    m_writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    return *this;
}

JsonLine& JsonLine::Add(const char* key, int64_t value)
{
    m_writer.Key(key);
    m_writer.Int64(value);
    return *this;
}

JsonLine& JsonLine::Add(const char* key, double value)
{
    m_writer.Key(key);
    m_writer.Double(value);
    return *this;
}

JsonLine& JsonLine::Add(const char* key, bool value)
{
    m_writer.Key(key);
    m_writer.Bool(value);
    return *this;
}

std::string JsonLine::Text()
{
    m_writer.EndObject();
    return std::string(m_buffer.GetString(), m_buffer.GetSize());
}

} // namespace zrcli
