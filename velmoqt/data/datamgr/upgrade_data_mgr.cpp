/*
 * Passes the server query to the service created with the manager.
 */
#include "upgrade_data_mgr.h"

CUpgradeDataMgr::CUpgradeDataMgr() : m_service(std::make_unique<CUpgradeService>()) {}

bool CUpgradeDataMgr::GetServerInfo(ServerInfo& info, CServiceError& error)
{
    return m_service->GetServerInfo(info, error);
}
