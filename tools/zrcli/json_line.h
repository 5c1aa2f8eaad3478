#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zrcli {

// One JSON object written as one line, members in the order added. Single use, on one thread.
class JsonLine final {
public:
    JsonLine(const char* key, const std::string& value);
    // The writer refers to the buffer: never copied or moved.
    JsonLine(const JsonLine&) = delete;
    JsonLine& operator=(const JsonLine&) = delete;

    JsonLine& Add(const char* key, const std::string& value);
    JsonLine& Add(const char* key, const char* value) { return Add(key, std::string(value)); }
    JsonLine& Add(const char* key, int64_t value);
    JsonLine& Add(const char* key, int32_t value) { return Add(key, static_cast<int64_t>(value)); }
    JsonLine& Add(const char* key, uint32_t value) { return Add(key, static_cast<int64_t>(value)); }
    JsonLine& Add(const char* key, double value);
    JsonLine& Add(const char* key, bool value);
    // An array of objects, each written by the function.
    template <class Item, class WriteItem>
    JsonLine& AddArray(const char* key, const std::vector<Item>& items, WriteItem writeItem)
    {
        m_writer.Key(key);
        m_writer.StartArray();
        for (const auto& item : items) {
            m_writer.StartObject();
            writeItem(*this, item);
            m_writer.EndObject();
        }
        m_writer.EndArray();
        return *this;
    }
    [[nodiscard]] std::string Text();

private:
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer{m_buffer};
};

} // namespace zrcli
