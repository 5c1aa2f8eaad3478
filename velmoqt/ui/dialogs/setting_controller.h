#pragma once

// Runs the settings window: opens it on a page filled from the settings model and the other
// models, answers its requests (password page, avatar, interface language), and when it closes
// stores every changed setting, registers the two global hotkeys again and applies the send key
// to the chat window. It also drives the own-avatar picker and sends the daily version-check
// report of a custom-server login. What it needs of the application object and the other
// controllers comes through Hooks. Main thread.

#include "data/display_user_info_attr.h"
#include "model/setting_model.h"

#include <QStringList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class HookReport;
class AvatarSelectWnd;
class CAppSettingWnd;
class CAvatarSubModel;
class COrgModel;
class CWorkspaceModel;
class QHotkey;
class QWidget;
struct IMShowInfo;

class CSettingController final : public QObject, public std::enable_shared_from_this<CSettingController> {
    Q_OBJECT

public:
    static constexpr const char* kPwdAppId = "sysAppPwd";

    // What the controller takes from the application object and the other controllers.
    struct Hooks {
        std::function<void(bool openForgotPwd)> restart;
        std::function<void(bool openForgotPwd)> logout;
        std::function<void(int minutes)> setAwayTime;
        std::function<QHotkey*()> screenShotHotKey;
        std::function<QHotkey*()> activeWndHotKey;
        // The chat window: the send key goes to it and the window is centred over it.
        std::function<void(int mode)> setSendKeyMode;
        std::function<QWidget*()> chatWindow;
        // Runs the filled window; a modal exec unless a test says otherwise.
        // own: the window runs when empty; tests drive it
        std::function<void(CAppSettingWnd*)> runWindow;
        // own: the picker runs when empty; tests drive it
        std::function<void(AvatarSelectWnd*)> runPicker;
        // Today as GetCurrentDateString gives it, and the version-check report.
        // own: the wall clock's date when empty; tests set theirs
        std::function<QString()> today;
        // own: the feedback model when empty; tests record it
        std::function<void()> report;
    };
    struct Models {
        std::shared_ptr<CSettingModel> setting;
        std::shared_ptr<COrgModel> org;
        std::shared_ptr<CWorkspaceModel> workspace;
        std::shared_ptr<CAvatarSubModel> avatar;
    };

    CSettingController();
    ~CSettingController() override;

    // The models of AppModel.
    void Init();
    void Init(const Models& models);
    void SetHooks(Hooks hooks);
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    void SetGid(qint64 gid) { m_gid = gid; }

    void ShowSettingWnd(int page);
    void RefreshSelfAvatar();

    [[nodiscard]] CAppSettingWnd* GetSettingWnd() const;
    [[nodiscard]] AvatarSelectWnd* GetAvatarPicker() const;

public slots:
    void _onSwitchSelfPassword();
    void _onCloseSettingWnd();
    void _onGetCloudDnsAddressFromFileSucc(QString outerHost, QString innerHost, int port, int buin);
    void _onAllowedModifyAvatar(bool allowed);
    void _onUiChangeSelfAvatar();
    void _onUiLanguageChange(QString displayName);
    void _onUiUpdateAvatar(QPixmap picture);
    void _onClose();
    void _onGetGlobalTranslatorDone(CGlobalTranslator info);
    void _onLoadAllSettingsDone();

private:
    void _connectSettingWnd();
    // Stores what the window shows differently from the settings model.
    void _storeSettings();
    void _onGetUserDisplayInfo(const IMShowInfo& tip, const DisplayUserInfoAttrList& lines, const QString& sign);
    void _getRstPwdUrl(const QString& appId);
    void _replaceRstPwdToken(const QString& appId, const QString& url);
    // Registers a changed hotkey; false when it could not be registered.
    bool _applyHotKey(QHotkey* hotkey, const QString& keys, const QString& stored, bool screenShot);
    void _showHotKeyFailure(bool activeFailed, bool screenShotFailed);
    [[nodiscard]] QString _ownAvatar(bool fetch) const;

    QString m_outerHost;
    QString m_innerHost;
    int32_t m_port = 0;
    QPointer<AvatarSelectWnd> m_avatarSelectWnd;
    QPointer<CAppSettingWnd> m_settingWnd;
    std::shared_ptr<COrgModel> m_orgModel;
    std::shared_ptr<CSettingModel> m_settingModel;
    std::shared_ptr<CWorkspaceModel> m_workspaceModel;
    std::shared_ptr<CAvatarSubModel> m_avatarModel;
    qint64 m_gid = 0;
    Hooks m_hooks;
};
