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
#include "zr_gen/transmit_info.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class CFeedbackDataMgr;
class CFileDataMgr;
class COrgDataMgr;
class CSearchDataMgr;
class CSessionInfo;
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

    // CUpdateDiplomat: the server host and port of the current login record; empty and 0 when
    // nobody signed in.
    [[nodiscard]] virtual QString GetLoginHost() const { return {}; }
    [[nodiscard]] virtual qint32 GetLoginPort() const { return 0; }

    // CSettingModel and CFeedbackModel.
    // Null before the first sign-in.
    [[nodiscard]] virtual std::shared_ptr<CFeedbackDataMgr> FeedbackDataMgr() const { return nullptr; }

    // CFileModel.
    // Null before the first sign-in (and where no file manager was made).
    [[nodiscard]] virtual std::shared_ptr<CFileDataMgr> FileDataMgr() const { return nullptr; }
    // The signed-in user's folders, no trailing "/", not created; empty when nobody is signed in.
    // By default the installed application context's: pictures, the receive folder the user chose,
    // the user data folder + "/file" (default receive folder), "/upload" (files prepared for
    // upload) and "/customMenu/upload" (custom-menu uploads).
    [[nodiscard]] virtual QString GetImageDir() const;
    [[nodiscard]] virtual QString GetRecvFilePath() const;
    [[nodiscard]] virtual QString GetDefaultRecvFileDir() const;
    [[nodiscard]] virtual QString GetUploadDir() const;
    [[nodiscard]] virtual QString GetCustomMenuUploadDir() const;
    // Whether url may receive the user's files and token: an https address of one of the
    // enterprise's own origins (CInfoService::MayCarryIdentityToken, the one rule).
    [[nodiscard]] virtual bool IsEnterpriseUrl(const QUrl& url) const;

    // CSessionModel (receiving, sending, pages, the recent-session list). Main thread.
    // The picture of a session's row; by default the kind's default picture.
    [[nodiscard]] virtual QString GetSessAvatar(const CSessionInfo& session) const;
    // The open chat window reloads its newest page of this session (the chat controller's).
    virtual void RefreshChatWindow(const CSessionInfo& session) const { Q_UNUSED(session) }
    // The start-up command (an "opensess" address) is replayed once a recent list is in.
    virtual void HandleStartupSchema() const {}

    // Session model: the enterprise server's version number, for features that need a newer
    // server; 0 (error filled) when it could not be read. Worker threads only (a REST call).
    [[nodiscard]] virtual qint32 GetServerVersion(ErrInfo& error) const;

    // CSearchModel: the sign-in's search data manager; null before the first sign-in.
    [[nodiscard]] virtual std::shared_ptr<CSearchDataMgr> SearchDataMgr() const { return nullptr; }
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
    // The server ended the sign-in (a kick-out); emitted on the thread that heard it.
    void onKickedOut();

    // CFeedbackModel: the server asked for a block of custom statistics (the data as UTF-8 text).
    void onCustomStatisReq(QString data);

    // For CWorkspaceModel: data the server passed through (unread counts of enterprise apps).
    void onTransmit(zr_gen::TransmitInfo transmitInfo);

private:
    CModelHub() = default;
};
