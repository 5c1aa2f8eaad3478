#pragma once

// What the shell services' tests share: one documents folder for the whole run (the last-folder
// file's path is fixed at its first use) and a model context with a signed-in user.

#include "model_hub.h"
#include "temp_documents.h"

#include <memory>

namespace velmo::shell_test {

inline const velmo::test::TempDocuments& Documents()
{
    static const velmo::test::TempDocuments documents;
    return documents;
}

class SignedInContext final : public IModelContext {
public:
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return nullptr; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return nullptr; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return nullptr; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return nullptr; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }
    qint64 GetGid() const override { return gid; }
    qint64 GetBuin() const override { return buin; }
    QString GetLoginHost() const override { return host; }
    qint32 GetLoginPort() const override { return port; }

    qint64 gid = 55;
    qint64 buin = 1001;
    QString host = QStringLiteral("im.example.test");
    qint32 port = 8443;
};

} // namespace velmo::shell_test
