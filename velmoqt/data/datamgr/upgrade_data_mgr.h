#pragma once

// Asks the signed-in enterprise server for its type and version through the one upgrade service it
// makes at creation. Blocks the calling worker thread; any worker thread.

#include "upgrade_service.h"

#include <memory>

class CUpgradeDataMgr final {
public:
    CUpgradeDataMgr();

    // The service's answer, its record and error unchanged.
    bool GetServerInfo(ServerInfo& info, CServiceError& error);

private:
    std::unique_ptr<CUpgradeService> m_service;
};
