/*
 * Replaces two of the program's interfaces with simple in-memory versions. LogCapture keeps logged
 * lines under a mutex so that a test can search them afterwards, and TestServiceContext answers
 * its getters from public fields.
 */
#pragma once

// What the services' tests share: captured log lines and a service context whose values a test
// sets. Any thread.

#include "service_context.h"

#include "core/log_queue_holder.h"
#include "zr_gen/log_queue.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmo::net_test {

class LogCapture final : public zr_gen::LogQueue {
public:
    // The level is dropped, so a test can check the text of a line but not its severity.
    void Log(int32_t /*level*/, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(text);
    }
    std::string GetLogFilePath() override { return {}; }
    void Stop() override {}

    [[nodiscard]] bool Contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    // Counts lines, not occurrences: a line that holds the text twice adds one. The match is an
    // exact, case-sensitive substring.
    [[nodiscard]] int Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    // Installs a fresh capture as the process's log queue.
    static std::shared_ptr<LogCapture> Install()
    {
        // A new object for each call means that lines logged during an earlier test cannot satisfy
        // a later check.
        auto capture = std::make_shared<LogCapture>();
        zr::LogQueueHolder::GetInstance()->SetLogQueue(capture);
        return capture;
    }

private:
    // Mutable because the const searches must lock it as well.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Until a test assigns the fields, Api() returns null, both ids are 0 and the strings and host
// list are empty.
class TestServiceContext final : public IServiceContext {
public:
    std::shared_ptr<zr_gen::Api> Api() const override { return api; }
    qint64 GetGid() const override { return gid; }
    qint32 GetBuin() const override { return buin; }
    QString GetCoreDataDir() const override { return coreDataDir; }
    QString GetAvatarDir() const override { return avatarDir; }
    QString GetVersionCheckUrl() const override { return versionCheckUrl; }
    QStringList GetAppHosts() const override { return appHosts; }

    std::shared_ptr<zr_gen::Api> api;
    qint64 gid = 0;
    qint32 buin = 0;
    QString coreDataDir;
    QString avatarDir;
    QString versionCheckUrl;
    QStringList appHosts;
};

} // namespace velmo::net_test
