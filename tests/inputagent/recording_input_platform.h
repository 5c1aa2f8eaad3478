/*
 * Stands in for the real platform layer in tests: each send or sleep becomes one text line in a
 * shared list, which a test compares with what it expects. Nothing is injected and no time passes.
 * Lookups for keys, characters and screen metrics answer from the key table and from public fields
 * that a test may change before it runs the tool; they leave no line, though metrics requests are
 * counted.
 */
#pragma once

// A platform layer that records what the tool asks of it, as readable lines:
// "send[key 0x1e 0x8]", "send[mouse 32769 32769 0 0xc001, ...]", "sleep 10".
// Key mapping goes through the real key table; characters map as on a US layout.

#include "input/input_platform.h"
#include "input/key_map.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace inputagent::test {

inline std::string Hex(std::uint64_t value)
{
    char text[32];
    // Sixteen digits, the prefix and the closing zero take 19 bytes, so any 64-bit value fits. The
    // cast matches %llx whatever type std::uint64_t is.
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

inline std::string Describe(const velmo::native::InputRecord& record)
{
    std::string text;
    std::uint32_t time = 0;
    std::uint64_t extraInfo = 0;
    if (record.type == velmo::native::InputType::Mouse) {
        const auto& mouse = record.mouse;
        text = "mouse " + std::to_string(mouse.dx) + " " + std::to_string(mouse.dy) + " "
            + std::to_string(mouse.mouseData) + " " + Hex(mouse.flags);
        time = mouse.time;
        extraInfo = mouse.extraInfo;
    } else {
        const auto& key = record.keyboard;
        text = "key " + Hex(key.scanCode) + " " + Hex(key.flags);
        // Keys always go by scan code; a virtual key would show here.
        if (key.virtualKey != 0) {
            text += " vk=" + Hex(key.virtualKey);
        }
        time = key.time;
        extraInfo = key.extraInfo;
    }
    // Both fields are normally 0 and then left out, which keeps expected lines short. If either is
    // set, both appear and the comparison fails.
    if (time != 0 || extraInfo != 0) {
        text += " time=" + std::to_string(time) + " extra=" + std::to_string(extraInfo);
    }
    return text;
}

class CRecordingInputPlatform final : public velmo::native::CInputPlatform {
public:
    // One line stands for one call, so records sent together differ from records sent one by one.
    // Returning the full count tells the caller that every record was accepted.
    std::uint32_t SendInput(const std::vector<velmo::native::InputRecord>& records) override
    {
        std::string line = "send[";
        for (std::size_t i = 0; i < records.size(); ++i) {
            line += (i ? ", " : "") + Describe(records[i]);
        }
        calls.push_back(line + "]");
        return static_cast<std::uint32_t>(records.size());
    }

    std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t mapType) override
    {
        return mapType == velmo::native::kMapVirtualKeyToScanCode ? velmo::native::ScanCodeForVirtualKey(code) : 0;
    }

    // The result follows the Windows layout: key code in the low byte, shift state above it. 'A'
    // gives 0x141, key 0x41 with the shift bit 0x100, and a character not in the map gives -1.
    std::int16_t VkKeyScanA(char ch) override
    {
        const auto found = characterKeys.find(ch);
        return found == characterKeys.end() ? -1 : found->second;
    }

    std::int32_t GetSystemMetrics(std::int32_t index) override
    {
        // Counted before the switch, so requests for an unknown index, which get 0, are included.
        ++metricsCalls;
        switch (index) {
        case velmo::native::kMetricVirtualScreenLeft:
            return left;
        case velmo::native::kMetricVirtualScreenTop:
            return top;
        case velmo::native::kMetricVirtualScreenWidth:
            return width;
        case velmo::native::kMetricVirtualScreenHeight:
            return height;
        default:
            return 0;
        }
    }

    // Goes into the same list as the sends, so a test sees where the pause falls between them.
    void Sleep(std::uint32_t milliseconds) override { calls.push_back("sleep " + std::to_string(milliseconds)); }

    std::vector<std::string> calls;
    int metricsCalls = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    std::map<char, std::int16_t> characterKeys = {
        {'a', 0x41}, {'A', 0x141}, {'1', 0x31}, {'!', 0x131}, {'/', 0xBF}, {'?', 0x1BF}, {' ', 0x20},
    };
};

} // namespace inputagent::test
