#pragma once

// What the shared helpers need of the application model (the signed-in user's folders). The
// application model installs its implementation at start-up; until then the helpers see no
// user and do nothing that needs one. Install on the main thread before workers start; read
// from any thread.

#include <QString>

#include <memory>

namespace ClientUtils {

class IAppContext {
public:
    virtual ~IAppContext() = default;
    // The signed-in user's data folder followed by "/db"; empty when nobody is signed in.
    virtual QString GetDbDir() const = 0;
    // The folder of downloaded and cached pictures; empty when nobody is signed in.
    virtual QString GetImageDir() const = 0;
    // The signed-in user's data folder; by default GetDbDir without its "/db".
    virtual QString GetUserDataDir() const;
    // The user data folder followed by "/common" (the session store's side files); not created.
    virtual QString GetCommonDir() const;
    // Where received files are saved; by default the user data folder followed by "/file".
    virtual QString GetRecvFilePath() const;
    // The signed-in user's gid; 0 when nobody is signed in.
    virtual qint64 GetGid() const;
};

void SetAppContext(std::shared_ptr<IAppContext> context);
std::shared_ptr<IAppContext> GetAppContext();

} // namespace ClientUtils
