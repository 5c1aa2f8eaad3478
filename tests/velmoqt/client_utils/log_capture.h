#pragma once

// The client's log lines in a test: what the code under test writes to the log while one lives.

#include "core/log_queue_holder.h"
#include "zr_gen/log_queue.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace guitest {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() { zr::LogQueueHolder::GetInstance()->SetLogQueue(m_queue); }
    ~LogCapture() { zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when a line of the level contains text.
    bool Has(int32_t level, const std::string& text) const { return m_queue->Has(level, text); }

private:
    class Queue final : public zr_gen::LogQueue {
    public:
        void Log(int32_t level, const std::string& text) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back({level, text});
        }
        std::string GetLogFilePath() override { return {}; }
        void Stop() override {}
        bool Has(int32_t level, const std::string& text)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& line : m_lines) {
                if (line.first == level && line.second.find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        }

    private:
        std::mutex m_mutex;
        std::vector<std::pair<int32_t, std::string>> m_lines;
    };
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
};

} // namespace guitest
