/*
 * Passes the caller's text unchanged to the service made in Init and returns its result.
 */
#include "feedback_data_mgr.h"

#include "statisc_service.h"

bool CFeedbackDataMgr::Init()
{
    m_service = std::make_shared<StatiscService>();
    return true;
}

bool CFeedbackDataMgr::ReportCustomStatis(const QString& data)
{
    return m_service->_postStatisData(data);
}
