#pragma once

// What the models need of the application model, which comes later and installs it: the data
// managers made at sign-in, the core library's API, the signed-in user, a few folders and the
// enterprise's display rules. CModelHub carries the application model's signals that the models
// listen to; the application model emits them (or relays its own signals to them).
// Install the context on the main thread before sign-in; read it from any thread.

#include "client_utils/err_info.h"
#include "zr_gen/msg_read_info.h"
#include "zr_gen/notice_info.h"
#include "zr_gen/push_session_info.h"

#include <QObject>
#include <QString>

#include <memory>

class COrgDataMgr;
class CSessionDataMgr;
class CSettingDataMgr;
class CStateDataMgr;
class CWorkspaceDataMgr;

namespace zr_gen {
class Api;
}

class IModelContext {
public:
    virtual ~IModelContext() = default;
    // Null before the first sign-in.
    [[nodiscard]] virtual std::shared_ptr<CSessionDataMgr> SessionDataMgr() const = 0;
    [[nodiscard]] virtual std::shared_ptr<COrgDataMgr> OrgDataMgr() const = 0;
    [[nodiscard]] virtual std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const = 0;
    [[nodiscard]] virtual std::shared_ptr<CSettingDataMgr> SettingDataMgr() const = 0;
    [[nodiscard]] virtual std::shared_ptr<CStateDataMgr> StateDataMgr() const = 0;
    // The core library's API; by default the one the services use.
    [[nodiscard]] virtual std::shared_ptr<zr_gen::Api> Api() const;
    // The signed-in user and enterprise; by default the services' context.
    [[nodiscard]] virtual qint64 GetGid() const;
    [[nodiscard]] virtual qint64 GetBuin() const;
    // The avatar folder + "/" + name; by default from the services' context.
    [[nodiscard]] virtual QString GetAvatarPath(const QString& name) const;
    // Where enterprise-app icons are kept: the user data folder + "/entApp".
    [[nodiscard]] virtual QString GetEntAppDir() const;
    // The name shown for a user under the enterprise's name display rule (2 when unset).
    [[nodiscard]] virtual QString GetShowName(const QString& account, const QString& chsName) const;
    // Receipt mode: on for every session, or the text listing the sessions that turned it on.
    [[nodiscard]] virtual bool GetEntReceiptSwitch() const { return false; }
    [[nodiscard]] virtual QString GetReceiptOpenSessList() const { return {}; }

    // Session model: the enterprise server's version number, for features that need a newer
    // server; 0 (error filled) when it could not be read. Worker threads only (a REST call).
    [[nodiscard]] virtual qint32 GetServerVersion(ErrInfo& error) const;
};

// Empty uninstalls.
void SetModelContext(std::shared_ptr<IModelContext> context);
[[nodiscard]] std::shared_ptr<IModelContext> GetModelContext();

// Main thread object; its signals may be emitted from any thread (receivers on the main thread get
// them queued). The login signal comes once the data managers of that sign-in exist.
class CModelHub final : public QObject {
    Q_OBJECT

public:
    static CModelHub* Instance();

signals:
    void onLoginSucc(qint64 gid);
    void onSessionChanged(zr_gen::PushSessionInfo pushSessInfo);
    void onNoticeSvrPush(zr_gen::NoticeInfo noticeInfo);
    void onMsgHasRead(zr_gen::MsgReadInfo msgReadInfo);
    // false when the connection dropped and the core library started to reconnect.
    void onSocketDisconnect(bool connected);

private:
    CModelHub() = default;
};
