#pragma once

// The client's one meeting point with the core library. It makes the facade with itself as the
// callback sink, turns the core library's events into Qt signals, prepares the signed-in account
// (its folders, the core library's records, the data managers on the serial queue "default") and
// hands the rest of the client the models and the data managers. It also installs the contexts
// through which the services, the stores and the models reach all of this.
//
// Threads: the core library calls the ApiCallback slots on its own threads. Every event is carried
// to the main thread through the core library's main loop, in arrival order, and handled there,
// except a new message (handed straight to the worker pool) and presence (handed straight to the
// presence model, which takes it on any thread). Signals are emitted on the main thread, except
// onLoginSuccFromAppModel, onEntNameChanged and onSignNameChanged, which come from the "default"
// queue's thread; every signal is also relayed to CModelHub where the hub has one. Getters: any
// thread. GetInstance, Init, Shutdown: main thread. Posted work holds a shared_ptr to the model.

#include "model_meta_types.h"
#include "zr_gen/api_callback.h"

#include "model/api.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CAvatarSubModel;
class HookReport;
class CFeedbackDataMgr;
class CFeedbackModel;
class CFileDataMgr;
class CFileModel;
class CLoginModel;
class CMainLoop;
class COrgDataMgr;
class COrgModel;
class CSearchDataMgr;
class CSessionDataMgr;
class CSessionModel;
class CSettingDataMgr;
class CSettingModel;
class CStateDataMgr;
class CStateModel;
class CUpgradeDataMgr;
class CWorkspaceDataMgr;
class CWorkspaceModel;
class QrcodeModel;
struct LoginInfo;

namespace zr_gen {
class AccountInfo;
class ApiClient;
class PlatformApi;
} // namespace zr_gen

// One enterprise the user may sign in to, as the pre-login enterprise query lists it.
struct CEntAccount {
    int32_t buin = 0;
    QString entName;
    qint64 gid = 0;
    QString account;
    QString name;
};
using CEntAccountList = QVector<CEntAccount>;

Q_DECLARE_METATYPE(CEntAccount)
Q_DECLARE_METATYPE(CEntAccountList)

class AppModel final : public QObject, public zr_gen::ApiCallback, public std::enable_shared_from_this<AppModel> {
    Q_OBJECT

public:
    // Made on the first call, on the main thread, and kept to the end of the process.
    static AppModel* GetInstance();

    // What Init builds the core library from. An empty platform means the client's own CPlatform;
    // tests give their own parts (a platform wrapping CPlatform, fake logic, a secret store).
    struct CoreParts {
        std::shared_ptr<zr_gen::PlatformApi> platform;
        zr::Api::Parts api;
    };

    // The program uses GetInstance; a test makes its own, owned by a shared_ptr.
    AppModel();
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // Once: makes the core library's facade, installs the contexts and takes the models.
    void Init(CoreParts parts = {});
    // Stops handling the core library's events, uninstalls the contexts and lets go of the facade
    // and the data managers (whose stores close as the last owner lets go). The end of the process
    // or of a test; the model is of no further use.
    void Shutdown();

    [[nodiscard]] std::shared_ptr<zr::Api> Api() const;
    [[nodiscard]] std::shared_ptr<zr_gen::ApiClient> GetApiClient() const;
    [[nodiscard]] std::shared_ptr<CMainLoop> GetMainLoop() const;
    // Who replays the program's start-up command once a recent-session list is in (the
    // application object). Main thread.
    void SetStartupSchemaHandler(std::function<void()> handler) { m_startupSchemaHandler = std::move(handler); }
    void HandleStartupSchema() const
    {
        if (m_startupSchemaHandler) {
            m_startupSchemaHandler();
        }
    }
    // Who finishes making the program once the core has signed in, before any model or controller
    // hears of the sign-in (the application object). Main thread.
    void SetSignedInHandler(std::function<void()> handler) { m_signedInHandler = std::move(handler); }
    // Who reloads the open chat window's newest page of a session (the chat controller). Main thread.
    void SetChatRefreshHandler(std::function<void(const CSessionInfo&)> handler)
    {
        m_chatRefreshHandler = std::move(handler);
    }
    void RefreshChatWindow(const CSessionInfo& session) const
    {
        if (m_chatRefreshHandler) {
            m_chatRefreshHandler(session);
        }
    }
    // Who hears of an avatar file the session data manager fetched anew (the avatar pictures'
    // cache, which drops its copies); handed to the manager as the sign-in makes it. Set before
    // the first sign-in; called on the manager's threads.
    void SetAvatarRefreshedHandler(std::function<void(const QString& keyId)> handler);
    [[nodiscard]] std::function<void(const QString& keyId)> AvatarRefreshedHandler() const;
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    // Empty until the first sign-in made them (on "default"); then kept for the process.
    [[nodiscard]] std::shared_ptr<CSessionDataMgr> SessionDataMgr() const;
    [[nodiscard]] std::shared_ptr<COrgDataMgr> OrgDataMgr() const;
    [[nodiscard]] std::shared_ptr<CSearchDataMgr> SearchDataMgr() const;
    [[nodiscard]] std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const;
    [[nodiscard]] std::shared_ptr<CSettingDataMgr> SettingDataMgr() const;
    [[nodiscard]] std::shared_ptr<CUpgradeDataMgr> UpgradeDataMgr() const;
    [[nodiscard]] std::shared_ptr<CStateDataMgr> StateDataMgr() const;
    [[nodiscard]] std::shared_ptr<CFileDataMgr> FileDataMgr() const;
    [[nodiscard]] std::shared_ptr<CFeedbackDataMgr> FeedbackDataMgr() const;

    // Valid after Init.
    [[nodiscard]] std::shared_ptr<COrgModel> GetOrgModel() const;
    [[nodiscard]] std::shared_ptr<CSessionModel> GetSessionModel() const;
    [[nodiscard]] std::shared_ptr<CFileModel> GetFileModel() const;
    [[nodiscard]] std::shared_ptr<CWorkspaceModel> GetWorkspaceModel() const;
    [[nodiscard]] std::shared_ptr<CAvatarSubModel> GetAvatarModel() const;
    [[nodiscard]] std::shared_ptr<CSettingModel> GetSettingModel() const;
    [[nodiscard]] std::shared_ptr<CStateModel> GetStateModel() const;
    [[nodiscard]] std::shared_ptr<CFeedbackModel> GetFeedbackModel() const;
    [[nodiscard]] std::shared_ptr<CLoginModel> GetLoginModel() const;
    [[nodiscard]] std::shared_ptr<QrcodeModel> GetQrcodeModel() const;
    // The login model's record with the signed-in account's names, user id and server version.
    [[nodiscard]] LoginInfo GetLoginInfo() const;

    // --- the current account (app_model_login.cpp); read from the core library at each call,
    // 0 or empty before the first sign-in.
    [[nodiscard]] qint64 GetBuin() const;
    [[nodiscard]] qint64 GetGid() const;
    // The name shown under the enterprise's display rule: 0 "eng (chs)", 1 "chs (eng)", 2 the
    // English name, 3 the Chinese name. A user with one name only is shown by that name under every
    // rule, and a user with none by account, so nobody is shown without a name.
    [[nodiscard]] QString GetShowName(const QString& chsName, const QString& engName,
                                      const QString& account = QString()) const;
    // The same under a given rule (any other value shows the Chinese name).
    [[nodiscard]] static QString ShowNameByRule(int rule, const QString& chsName, const QString& engName,
                                                const QString& account);
    // The receive folder the user chose (the settings model's), else the default one. Any thread.
    [[nodiscard]] QString GetRecvFilePath() const;
    [[nodiscard]] QString GetFileLastSaveAsDir() const;
    // Stored on "default", behind the sign-in's own work there.
    void UpdateFileLastSaveAsDir(const QString& dir);

    // --- the signed-in user's folders (app_model_login.cpp). The user folder is the application
    // data folder followed by "buin-gid-account" (the process-wide user key); every path is
    // recomputed from the current account and is empty before the first sign-in. The three marked
    // "made" are created when asked for.
    [[nodiscard]] QString GetUserDataDir() const;
    [[nodiscard]] QString GetAudioDir() const;
    [[nodiscard]] QString GetAvatarDir() const;
    [[nodiscard]] QString GetAvatarPath(const QString& name) const;
    [[nodiscard]] QString GetClearCacheCfgVersionDir() const; // made
    [[nodiscard]] QString GetCommonDir() const;
    [[nodiscard]] QString GetCustomMenuDir() const;
    [[nodiscard]] QString GetCustomMenuUploadDir() const;
    [[nodiscard]] QString GetDbDir() const;
    [[nodiscard]] QString GetOrgDbPath() const;
    [[nodiscard]] QString GetDbTmpDir() const;
    [[nodiscard]] QString GetOrgTmpDbPath() const;
    [[nodiscard]] QString GetDefaultRecvFileDir() const;
    [[nodiscard]] QString GetEntAppDir() const;
    [[nodiscard]] QString GetEntAppMenusStorePath() const;
    [[nodiscard]] QString GetImageCardDir() const;
    [[nodiscard]] QString GetImageDir() const;
    [[nodiscard]] QString GetImagePath(const QString& name) const;
    [[nodiscard]] QString GetImageTempDir() const;
    [[nodiscard]] QString GetImageTempPath(const QString& name) const;
    [[nodiscard]] QString GetOnlineDocBtnDir() const; // made
    [[nodiscard]] QString GetUploadDir() const;       // made

    // --- zr_gen::ApiCallback: any thread.
    void OnLoginFailed(int32_t code, const std::string& message, const std::string& relateData) override;
    void OnLoginSucc(int64_t gid) override;
    void OnLogout(int32_t result) override;
    void OnConnectStateChanged() override;
    void OnKickOutEvent(int64_t gid, int32_t reason, const std::string& message) override;
    void OnUserStateChanged(const std::vector<zr_gen::UserState>& states) override;
    void OnRcaStateChanged(const std::vector<zr_gen::UserState>& states) override;
    void OnNewMessage(const std::shared_ptr<zr_gen::PushMsgInfo>& info) override;
    void OnSessionChanged(const std::shared_ptr<zr_gen::PushSessionInfo>& info) override;
    void OnTransmit(const std::shared_ptr<zr_gen::TransmitInfo>& info) override;
    void OnNoticeSvrPush(const std::shared_ptr<zr_gen::NoticeInfo>& info) override;
    void OnMsgHasRead(const std::shared_ptr<zr_gen::MsgReadInfo>& info) override;
    void OnReloginStart() override;
    void OnServerTime(uint32_t serverTime) override;
    void OnP2PProtocol(const std::string& packet) override;
    void OnRemoteAccessProtocol(const std::string& packet) override;
    void OnCustomStatisReq(const std::string& data) override;
    void OnQrConnected() override;
    void OnQrConnectFailed(int32_t code, const std::string& message) override;
    void OnQrDisConnected() override;
    void OnQrScan(int32_t buin, int64_t gid, const std::string& name, int32_t gender) override;
    void OnQrConfirm(int32_t action) override;
    void OnLoginServerAddress(const std::string& host, int32_t port) override;
    void OnFetchEnterpriseInfoFailed(int32_t code, const std::string& message) override;
    void OnFetchEnterpriseInfoSucc(const std::vector<zr::MobileEntAccount>& accounts) override;
    void OnSendSmsCodeFail(int32_t code, const std::string& message) override;
    void OnSendSmsCodeSucc(int32_t buin, int32_t ttlSeconds) override;
    void OnSendLoginCodeFail(int32_t code, const std::string& message) override;
    void OnSendLoginCodeSucc(int32_t buin, int32_t ttlSeconds) override;
    void OnVerifySmsCodeFail(int32_t code, const std::string& message) override;
    void OnVerifySmsCodeSucc() override;
    void OnQueryQrCodeServerInfoFailed(int32_t code, const std::string& message,
                                       const std::vector<zr::QrServerInfo>& servers) override;
    void OnQueryQrCodeServerInfoSucc(const std::vector<zr::QrServerInfo>& servers) override;
    void OnStatisReportReq(const std::string& data) override;

signals:
    void onLoginSuccFromAppModel(qint64 gid);
    void onEntNameChanged(QString name);
    void onLoginFailed(int32_t code, QString message, QString data);
    void onSignNameChanged(QString signName);
    void onSessionChanged(zr_gen::PushSessionInfo pushSessInfo);
    void onTransmit(zr_gen::TransmitInfo transmitInfo);
    void onNoticeSvrPush(zr_gen::NoticeInfo noticeInfo);
    void OnCustomStatisreq(QString str);
    void onQrConnected();
    void onQrConnectFailed(int32_t errCode, QString errMsg);
    void onQrDisConnected();
    void onQrScan(int32_t buin, qint64 gid, QString chsName, int32_t gender);
    void onQrConfirm(int32_t action);
    void onFetchEnterpriseInfoSucc(CEntAccountList entAccountList);
    void onFetchEnterpriseInfoFailed(int32_t errcode, QString errMsg);
    void onSendSmsCodeSucc(int32_t buin, int32_t ttl);
    void onSendSmsCodeFail(int32_t errCode, QString errMsg);
    void onSendLoginCodeSucc(int32_t buin, int32_t ttl);
    void onSendLoginCodeFail(int32_t errCode, QString errMsg);
    void onVerifySmsCodeSucc();
    void onVerifySmsCodeFail(int32_t code, QString errMsg);
    void onMsgHasRead(zr_gen::MsgReadInfo msgReadInfo);
    void onKickOutEvent(qint64 gid, int32_t reason, QString message);
    // false: the connection dropped and the core library is connecting again.
    void onSocketDisconnect(bool connected);

private:
    struct DataMgrs {
        std::shared_ptr<CSessionDataMgr> session;
        std::shared_ptr<COrgDataMgr> org;
        std::shared_ptr<CSearchDataMgr> search;
        std::shared_ptr<CWorkspaceDataMgr> workspace;
        std::shared_ptr<CSettingDataMgr> setting;
        std::shared_ptr<CUpgradeDataMgr> upgrade;
        std::shared_ptr<CStateDataMgr> state;
        std::shared_ptr<CFileDataMgr> file;
        std::shared_ptr<CFeedbackDataMgr> feedback;
    };

    // Runs fn on the main thread through the core library's main loop, after every event that
    // arrived before; dropped once the model was shut down.
    void _onMainLoop(std::function<void()> fn);
    // The core library's current account; empty once shut down.
    [[nodiscard]] std::shared_ptr<zr_gen::AccountInfo> _account() const;
    static QString _fromUtf8(const std::string& text);
    // The failure text of a pre-login request: the core library's when it has one, else the
    // client's text for the code.
    static QString _failureText(int32_t code, const std::string& message);
    void _relayToHub();
    // The process-wide models, taken and initialised once per process.
    void _initModels();
    // app_model_context.cpp: the contexts of the services, the stores and the models.
    void _installContexts();
    void _uninstallContexts();

    // app_model_login.cpp
    void _handleLoginSucc(qint64 gid);
    void _createUserDirs() const;
    // On "default".
    void _initDataMgrs(qint64 gid);
    void _removeUserDnsStore(int32_t buin, qint64 gid, const QString& account) const;
    void _moveCloudDnsFileToAccount(int32_t buin) const;
    // On "default": the enterprise's short name and the user's signature, then their signals.
    void _announceEntNameAndSign(qint64 gid);
    // Worker pool: the crash handler's upload address, from the signed-in enterprise.
    void _setCrashUploadUrl();
    // Worker pool: a new message for the session model.
    void _deliverNewMessage(const zr_gen::PushMsgInfo& push);
    // The user folder followed by sub ("" before the first sign-in); made when make is set.
    QString _userPath(const QString& sub, bool make = false) const;

    std::shared_ptr<zr::Api> m_api; // std::atomic_load/store: Shutdown lets go while others read
    std::shared_ptr<zr_gen::PlatformApi> m_platform;
    std::shared_ptr<zr_gen::ApiClient> m_apiClient;
    std::shared_ptr<CMainLoop> m_mainLoop;
    QString m_coreDataDir;

    mutable std::mutex m_dataMgrMutex; // guards m_dataMgrs: written on "default", read anywhere
    DataMgrs m_dataMgrs;
    std::atomic<bool> m_dataMgrsPosted{false};

    std::shared_ptr<COrgModel> m_orgModel;
    std::shared_ptr<CSessionModel> m_sessionModel;
    std::shared_ptr<CFileModel> m_fileModel;
    std::shared_ptr<CWorkspaceModel> m_workspaceModel;
    std::shared_ptr<CAvatarSubModel> m_avatarModel;
    std::shared_ptr<CSettingModel> m_settingModel;
    std::shared_ptr<CStateModel> m_stateModel;
    std::shared_ptr<CFeedbackModel> m_feedbackModel;
    std::shared_ptr<CLoginModel> m_loginModel;
    std::shared_ptr<QrcodeModel> m_qrcodeModel;

    std::atomic<bool> m_shutdown{false};
    bool m_contextsInstalled = false;
    std::function<void()> m_startupSchemaHandler;
    std::function<void()> m_signedInHandler;
    std::function<void(const CSessionInfo&)> m_chatRefreshHandler;
    std::function<void(const QString&)> m_avatarRefreshedHandler; // under m_dataMgrMutex
};
