/*
 * Holds the one installed model context behind a mutex and supplies the default answers of its
 * interface. The defaults look up the service context, the application context or the settings
 * manager anew on each call, so they follow a change of sign-in without being told. Where that
 * source is missing they fall back to 0, an empty text or a fixed rule. The hub is created
 * separately from the context, so receivers can connect to its signals before a context is
 * installed.
 */
#include "model_hub.h"

#include "model_meta_types.h"

#include "client_utils/app_context.h"
#include "client_utils/user_lookup.h"
#include "client_utils/user_texts.h"
#include "data/session_info.h"
#include "service_context.h"
#include "info_service.h"
#include "upgrade_service.h"
#include "setting_data_mgr.h"
#include "zr_gen/api.h"

#include <QCoreApplication>

#include <mutex>

namespace {

std::mutex g_contextMutex;
std::shared_ptr<IModelContext> g_context;

} // namespace

std::shared_ptr<zr_gen::Api> IModelContext::Api() const
{
    return GetServiceApi();
}

qint64 IModelContext::GetGid() const
{
    const auto services = GetServiceContext();
    return services ? services->GetGid() : 0;
}

qint64 IModelContext::GetBuin() const
{
    const auto services = GetServiceContext();
    return services ? services->GetBuin() : 0;
}

QString IModelContext::GetAvatarPath(const QString& name) const
{
    const auto services = GetServiceContext();
    return services ? services->GetAvatarDir() + QLatin1Char('/') + name : QString();
}

QString IModelContext::GetEntAppDir() const
{
    const auto app = ClientUtils::GetAppContext();
    return app ? app->GetUserDataDir() + QStringLiteral("/entApp") : QString();
}

QString IModelContext::GetShowName(const QString& account, const QString& chsName) const
{
    const auto settings = SettingDataMgr();
    // Without a settings manager, as before the first sign-in, rule 2 is used, so a name can still
    // be formatted.
    const int rule = settings ? settings->GetEntComCfgLimit(true) : 2;
    return ClientUtils::FormatUserName(rule, account, chsName);
}

namespace {

QString UserDataSubDir(const char* sub)
{
    const auto app = ClientUtils::GetAppContext();
    // An empty root must stay empty: adding "/upload" to it would give a folder at the root of the
    // file system.
    const QString root = app ? app->GetUserDataDir() : QString();
    return root.isEmpty() ? QString() : root + QLatin1String(sub);
}

} // namespace

QString IModelContext::GetImageDir() const
{
    const auto app = ClientUtils::GetAppContext();
    return app ? app->GetImageDir() : QString();
}

QString IModelContext::GetRecvFilePath() const
{
    const auto app = ClientUtils::GetAppContext();
    return app ? app->GetRecvFilePath() : QString();
}

QString IModelContext::GetDefaultRecvFileDir() const
{
    return UserDataSubDir("/file");
}

QString IModelContext::GetUploadDir() const
{
    return UserDataSubDir("/upload");
}

QString IModelContext::GetCustomMenuUploadDir() const
{
    return UserDataSubDir("/customMenu/upload");
}

bool IModelContext::IsEnterpriseUrl(const QUrl& url) const
{
    // The rule is applied to the fully percent-encoded form of the address, not to the readable
    // form meant for display.
    return CInfoService::MayCarryIdentityToken(url.toString(QUrl::FullyEncoded));
}

QString IModelContext::GetSessAvatar(const CSessionInfo& session) const
{
    return ClientUtils::GetSessionDefaultAvatar(session, QString());
}

qint32 IModelContext::GetServerVersion(ErrInfo& error) const
{
    ServerInfo info;
    CUpgradeService service;
    // Version 0 doubles as the failure value, so a caller comparing it with a minimum version
    // treats an unreachable server as too old; error tells the two cases apart.
    return service.GetServerInfo(info, error) ? info.version : 0;
}

void SetModelContext(std::shared_ptr<IModelContext> context)
{
    std::lock_guard<std::mutex> lock(g_contextMutex);
    g_context = std::move(context);
}

std::shared_ptr<IModelContext> GetModelContext()
{
    std::lock_guard<std::mutex> lock(g_contextMutex);
    // Returns a copy of the pointer, so a caller's context stays alive while another thread
    // installs a new one. Keep the copy for related calls, as a second call may return a different
    // context.
    return g_context;
}

CModelHub* CModelHub::Instance()
{
    // Made on first use, lives to the end of the process like the application model it stands for.
    static CModelHub* const hub = [] {
        // Types are registered before the hub exists, so whoever connects to its signals already
        // finds them known to Qt.
        RegisterModelMetaTypes();
        auto* made = new CModelHub;
        // The first call may come from a worker thread, and a QObject belongs to the thread that
        // made it. Only that thread may move it away, so the move happens here. Without an
        // application object the hub stays where it was made.
        if (QCoreApplication::instance() != nullptr) {
            made->moveToThread(QCoreApplication::instance()->thread());
        }
        return made;
    }();
    return hub;
}
