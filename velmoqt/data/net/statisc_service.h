#pragma once

// Usage reports. VMStatisc relays a version-check report: it asks the enterprise server for a
// prepared report text, hands it to the maker's version-check service and confirms the relay;
// relaying is opt-in (the service context's version-check address, empty by default). Its report
// runs on a core-library task; at most one report runs at a time, and one relay per process.
// StatiscService posts the custom statistics text the core library asks for; synchronous, on a
// worker thread.

#include "service_base.h"

#include <QString>

#include <memory>
#include <mutex>

namespace zr_gen {
class HttpResp;
}

class VMStatisc final : public std::enable_shared_from_this<VMStatisc> {
public:
    static std::shared_ptr<VMStatisc> GetInstance();
    // Posts the report to the core library's task queue.
    void ReportAsync();

    void _report();
    bool _getContent(QString& text);
    // 1 allowed, 0 not allowed, 255 the question failed.
    int _askAllowed();
    bool _relay(const QString& text);
    bool _confirm();
    // HTTP 200 and a JSON body; else -2 "network error,status code:%1" or -3.
    static bool _checkReply(const std::shared_ptr<zr_gen::HttpResp>& reply, CServiceError& error);

    [[nodiscard]] int AllowState() const;
    [[nodiscard]] bool Done() const;

private:
    mutable std::mutex m_reportMutex;  // one report at a time; guards the two fields below
    int m_allowState = -1;     // -1 not asked yet
    bool m_done = false;
};

class StatiscService final : public CServiceBase {
public:
    bool _postStatisData(const QString& data);
};
