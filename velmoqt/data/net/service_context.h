#pragma once

// What the REST services need of the running client: the core library's API object, the signed-in
// user and a few folders. The application model installs its implementation once the core library
// is started; until then the services see no API object and every request fails with a local
// error. Install before worker threads use the services; read from any thread (the installed
// context must itself be safe on any thread).

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace zr_gen {
class Api;
}

class IServiceContext {
public:
    virtual ~IServiceContext() = default;
    // Empty before the core library was started.
    [[nodiscard]] virtual std::shared_ptr<zr_gen::Api> Api() const = 0;
    // The signed-in user's gid and enterprise number; 0 when nobody is signed in.
    [[nodiscard]] virtual qint64 GetGid() const = 0;
    [[nodiscard]] virtual qint32 GetBuin() const = 0;
    // The folder the core library was created with; compressed copies of uploads go below it.
    [[nodiscard]] virtual QString GetCoreDataDir() const = 0;
    // The signed-in user's avatar folder; empty when nobody is signed in.
    [[nodiscard]] virtual QString GetAvatarDir() const = 0;
    // The full https address of the maker's version-check service. Empty (the default) keeps the
    // version-check report from leaving the enterprise: relaying is opt-in.
    [[nodiscard]] virtual QString GetVersionCheckUrl() const { return {}; }
    // Host names of enterprise apps, besides the enterprise server's own, whose https addresses
    // may carry the user's identity token. Empty (the default): the server's own host only.
    [[nodiscard]] virtual QStringList GetAppHosts() const { return {}; }
};

// Empty uninstalls.
void SetServiceContext(std::shared_ptr<const IServiceContext> context);
// May be empty.
[[nodiscard]] std::shared_ptr<const IServiceContext> GetServiceContext();
// The installed context's API object, or empty.
[[nodiscard]] std::shared_ptr<zr_gen::Api> GetServiceApi();
