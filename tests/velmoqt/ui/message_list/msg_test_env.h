/*
 * Puts one object behind the model, application and record contexts, so the same folder and user
 * id answer through each of them. An Env registers it in its constructor and takes it back in its
 * destructor, so it is declared before the lists and cells of a test and outlives them.
 */
#pragma once

// The model, application and record contexts of the message-list tests: a temporary folder for
// images and avatars, and the signed-in user.

#include "client_utils/app_context.h"
#include "data/record_context.h"
#include "model/model_hub.h"

#include <QTemporaryDir>

#include <memory>

namespace msg_test {

class Contexts final : public IModelContext, public ClientUtils::IAppContext, public IRecordContext {
public:
    explicit Contexts(QString dir, qint64 self) : m_dir(std::move(dir)), m_self(self) {}
    // With no data managers behind these getters, the cells have to manage with null for each of
    // them.
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return nullptr; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return nullptr; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return nullptr; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return nullptr; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }
    qint64 GetGid() const override { return m_self; }
    QString GetAvatarPath(const QString& name) const override { return m_dir + QLatin1Char('/') + name; }
    QString GetImageDir() const override { return m_dir; }
    QString GetUserDataDir() const override { return m_dir; }
    QString GetDbDir() const override { return m_dir; }
    qint64 SignedInGid() const override { return m_self; }
    QString SignedInChsName() const override { return {}; }
    QString SignedInAccount() const override { return {}; }
    QString LangCode() const override { return QStringLiteral("en-us"); }
    QString LangVariant() const override { return QStringLiteral("english"); }

private:
    QString m_dir;
    qint64 m_self;
};

struct Env {
    explicit Env(qint64 self)
    {
        // The folder already exists here although dir is declared last: members are initialised
        // before the constructor's body runs.
        auto contexts = std::make_shared<Contexts>(dir.path(), self);
        SetModelContext(contexts);
        ClientUtils::SetAppContext(contexts);
        SetRecordContext(contexts);
    }
    ~Env()
    {
        // The body runs before dir is destroyed, so the contexts are withdrawn while their folder
        // is still there.
        SetModelContext(nullptr);
        ClientUtils::SetAppContext(nullptr);
        SetRecordContext(nullptr);
    }
    QTemporaryDir dir;
};

} // namespace msg_test
