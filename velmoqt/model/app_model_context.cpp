// The contexts through which the services, the stores and the models reach the application model.
// Each holds the model weakly: an uninstalled context that a worker still holds answers empty.

#include "app_model.h"

#include "avatar_model.h"
#include "login_info.h"
#include "model_hub.h"

#include "client_utils/app_context.h"
#include "platform/app_paths.h"
#include "service_context.h"
#include "setting_data_mgr.h"
#include "upgrade_data_mgr.h"

namespace {

// Adapters that turn calls from the services, the stores and the models into calls on AppModel,
// together with the code that registers and removes them. Nearly every getter locks a weak
// pointer, holds the model for the length of that one call and falls back to an empty value, zero
// or the interface's own default when the model is gone. _installContexts fills the objects first
// and registers them afterwards, and _uninstallContexts clears the registrations in reverse order.
// Nothing here owns the model or the facade, so a context kept by a worker cannot prolong the life
// of either.
class ServiceContext final : public IServiceContext {
public:
    explicit ServiceContext(std::weak_ptr<AppModel> model) : m_model(std::move(model)) {}

    std::shared_ptr<zr_gen::Api> Api() const override
    {
        const auto model = m_model.lock();
        return model ? model->Api() : nullptr;
    }
    qint64 GetGid() const override
    {
        const auto model = m_model.lock();
        return model ? model->GetGid() : 0;
    }
    qint32 GetBuin() const override
    {
        // This interface is 32 bits wide while AppModel answers in 64, so the value has to fit a
        // qint32.
        const auto model = m_model.lock();
        return model ? static_cast<qint32>(model->GetBuin()) : 0;
    }
    // Answered from the context's own copy, so unlike the other getters it still gives the folder
    // after the model has gone.
    QString GetCoreDataDir() const override { return m_coreDataDir; }
    QString GetAvatarDir() const override
    {
        const auto model = m_model.lock();
        return model ? model->GetAvatarDir() : QString();
    }

    // Written by _installContexts before the context is registered and left alone afterwards,
    // which is why readers on other threads need no lock.
    QString m_coreDataDir;

private:
    std::weak_ptr<AppModel> m_model;
};

// The stores' view (ClientUtils::IAppContext) and the models' (IModelContext) in one object.
class ModelContext final : public IModelContext, public ClientUtils::IAppContext {
public:
    explicit ModelContext(std::weak_ptr<AppModel> model) : m_model(std::move(model)) {}

    // Null has two causes for the data managers: the model is gone, or no sign-in has made them
    // yet. Callers must check on each use.
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return Get(&AppModel::SessionDataMgr); }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return Get(&AppModel::OrgDataMgr); }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return Get(&AppModel::WorkspaceDataMgr); }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return Get(&AppModel::SettingDataMgr); }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return Get(&AppModel::StateDataMgr); }
    std::shared_ptr<CFeedbackDataMgr> FeedbackDataMgr() const override { return Get(&AppModel::FeedbackDataMgr); }
    std::shared_ptr<CFileDataMgr> FileDataMgr() const override { return Get(&AppModel::FileDataMgr); }
    std::shared_ptr<CSearchDataMgr> SearchDataMgr() const override { return Get(&AppModel::SearchDataMgr); }
    std::shared_ptr<zr_gen::Api> Api() const override { return Get(&AppModel::Api); }
    qint64 GetGid() const override
    {
        const auto model = m_model.lock();
        return model ? model->GetGid() : 0;
    }
    qint64 GetBuin() const override
    {
        const auto model = m_model.lock();
        return model ? model->GetBuin() : 0;
    }
    QString GetAvatarPath(const QString& name) const override
    {
        const auto model = m_model.lock();
        return model ? model->GetAvatarPath(name) : QString();
    }
    QString GetEntAppDir() const override { return Get(&AppModel::GetEntAppDir); }
    bool GetEntReceiptSwitch() const override
    {
        // False also stands for "not known yet", as the settings manager is missing until the
        // first sign-in.
        const auto settings = SettingDataMgr();
        return settings && settings->GetEntReceiptSwitch();
    }

    // Login model: the server of the signed-in user's login record.
    QString GetLoginHost() const override
    {
        const auto model = m_model.lock();
        // A gid of 0 means nobody has signed in, so the host in the login record is withheld until
        // then.
        if (!model || model->GetGid() == 0) {
            return {};
        }
        const LoginInfo info = model->GetLoginInfo();
        // The inner host wins when both are set; with an empty innerHost and an outerHost of "b",
        // the answer is "b".
        return info.innerHost.isEmpty() ? info.outerHost : info.innerHost;
    }
    qint32 GetLoginPort() const override
    {
        const auto model = m_model.lock();
        return model && model->GetGid() != 0 ? model->GetLoginInfo().port : 0;
    }

    QString GetDbDir() const override { return Get(&AppModel::GetDbDir); }
    QString GetImageDir() const override { return Get(&AppModel::GetImageDir); }
    QString GetUserDataDir() const override { return Get(&AppModel::GetUserDataDir); }
    QString GetCommonDir() const override { return Get(&AppModel::GetCommonDir); }
    QString GetRecvFilePath() const override { return Get(&AppModel::GetRecvFilePath); }

    QString GetSessAvatar(const CSessionInfo& session) const override
    {
        const auto avatars = Get(&AppModel::GetAvatarModel);
        return avatars ? avatars->GetSessAvatar(session, true) : IModelContext::GetSessAvatar(session);
    }
    void HandleStartupSchema() const override
    {
        if (const auto model = m_model.lock()) {
            model->HandleStartupSchema();
        }
    }
    void RefreshChatWindow(const CSessionInfo& session) const override
    {
        if (const auto model = m_model.lock()) {
            model->RefreshChatWindow(session);
        }
    }
    qint32 GetServerVersion(ErrInfo& error) const override
    {
        const auto upgrade = Get(&AppModel::UpgradeDataMgr);
        if (!upgrade) {
            // Before the first sign-in there is no upgrade manager, so the base class decides both
            // the result and what goes into error.
            return IModelContext::GetServerVersion(error);
        }
        ServerInfo info;
        // A failed query gives 0, with error having been passed to the manager to tell the cause.
        return upgrade->GetServerInfo(info, error) ? info.version : 0;
    }

private:
    // Calls a const getter without arguments on the locked model, or returns a default-constructed
    // R: a null pointer or an empty string. Getters that take an argument, such as GetAvatarPath,
    // don't fit this signature and lock the model themselves.
    template <class R>
    R Get(R (AppModel::*getter)() const) const
    {
        const auto model = m_model.lock();
        return model ? ((*model).*getter)() : R();
    }

    std::weak_ptr<AppModel> m_model;
};

} // namespace

void AppModel::_installContexts()
{
    // weak_from_this is empty unless a shared_ptr already owns the model, so this can't run from
    // the constructor; every context would then answer as if the model were gone.
    auto services = std::make_shared<ServiceContext>(weak_from_this());
    services->m_coreDataDir = m_coreDataDir;
    SetServiceContext(services);
    // One object serves both registrations, so it lives until both are cleared and the last caller
    // has let go of it.
    auto models = std::make_shared<ModelContext>(weak_from_this());
    ClientUtils::SetAppContext(models);
    SetModelContext(models);
    // The facade must exist by now, because the resolver keeps this pointer and doesn't ask the
    // model again. Holding it weakly lets Shutdown release the facade while the resolver is still
    // registered; a path resolved after that gives an empty string.
    std::weak_ptr<zr::Api> api = Api();
    SetRestUrlResolver([api](const std::string& restPath) {
        const auto facade = api.lock();
        return facade ? QString::fromStdString(facade->GetFullUrl(restPath)) : QString();
    });
    m_contextsInstalled = true;
}

void AppModel::_uninstallContexts()
{
    // Makes a repeated call, or one without a preceding install, harmless to contexts that another
    // model may have registered.
    if (!m_contextsInstalled) {
        return;
    }
    m_contextsInstalled = false;
    SetRestUrlResolver(nullptr);
    SetModelContext(nullptr);
    ClientUtils::SetAppContext(nullptr);
    SetServiceContext(nullptr);
}
