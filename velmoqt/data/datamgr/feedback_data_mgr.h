#pragma once

// Hands the custom statistics the server asks for to the statistics reporter. Runs on, and blocks,
// the feedback model's worker. Owned through std::shared_ptr; Init before any call.

#include <QString>

#include <memory>

class StatiscService;

class CFeedbackDataMgr final : public std::enable_shared_from_this<CFeedbackDataMgr> {
public:
    bool Init();
    bool ReportCustomStatis(const QString& data);

private:
    std::shared_ptr<StatiscService> m_service;
};
