/*
 * Carries settings from the models into a window and back again. The window is created and filled
 * on first request, shown once the user's display data has arrived, and on closing compared field
 * by field with the settings model, which receives the differences. Answers from the models arrive
 * later through signals or callbacks, so the handlers that touch the window first check that it
 * still exists. A language change with restart stores the same way before restarting. The object
 * must be owned by a shared_ptr, because pending callbacks hold it through shared_from_this, and
 * Init must run before a window can open.
 */
#include "setting_controller.h"

#include "app_setting_wnd.h"
#include "ui/dialogs/avatar/avatar_select_wnd.h"

#include "custom_message_box.h"
#include "qhotkey.h"

#include "client_utils/gui/image_reader.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/url_token.h"
#include "core/log_message.h"
#include "data/net/statisc_service.h"
#include "model/app_model.h"
#include "model/avatar_model.h"
#include "model/login_info.h"
#include "model/model_hub.h"
#include "model/org_model.h"
#include "model/session_header_info.h"
#include "model/workspace_model.h"
#include "platform/app_info.h"
#include "platform/device_identity.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"

#include <QDir>
#include <QKeySequence>
#include <QUrl>

CSettingController::CSettingController() = default;

// Both windows are created without a parent, so they are deleted here. The QPointers are null if a
// window is already gone, and deleting null does nothing.
CSettingController::~CSettingController()
{
    delete m_settingWnd.data();
    delete m_avatarSelectWnd.data();
}

void CSettingController::Init()
{
    AppModel* app = AppModel::GetInstance();
    if (!app) {
        return;
    }
    Init({app->GetSettingModel(), app->GetOrgModel(), app->GetWorkspaceModel(), app->GetAvatarModel()});
}

// The other three models may be null and are checked where they are used, but without a settings
// model nothing is connected and ShowSettingWnd does nothing. Each call adds connections, so a
// second call with the same model would make each slot run twice per signal.
void CSettingController::Init(const Models& models)
{
    m_settingModel = models.setting;
    m_orgModel = models.org;
    m_workspaceModel = models.workspace;
    m_avatarModel = models.avatar;
    if (!m_settingModel) {
        return;
    }
    const CSettingModel* settings = m_settingModel.get();
    connect(settings, &CSettingModel::onGetCloudDnsAddressFromFileSucc, this,
            &CSettingController::_onGetCloudDnsAddressFromFileSucc);
    connect(settings, &CSettingModel::onAllowedModifyAvatar, this, &CSettingController::_onAllowedModifyAvatar);
    connect(settings, &CSettingModel::onLoadAllSettingsSucc, this, &CSettingController::_onLoadAllSettingsDone);
    connect(settings, &CSettingModel::onGetGlobalTranslatorSucc, this, &CSettingController::_onGetGlobalTranslatorDone);
}

CAppSettingWnd* CSettingController::GetSettingWnd() const { return m_settingWnd; }
AvatarSelectWnd* CSettingController::GetAvatarPicker() const { return m_avatarSelectWnd; }

void CSettingController::SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

// --- opening -------------------------------------------------------------------------------------

void CSettingController::ShowSettingWnd(int page)
{
    if (!m_settingModel) {
        return;
    }
    AppModel* app = AppModel::GetInstance();
    // An open window is not filled again from the settings model, so edits the user has not stored
    // yet survive a second call; only the page and the user's data are updated.
    if (!m_settingWnd) {
        CSettingModel& s = *m_settingModel;
        m_settingWnd = new CAppSettingWnd();
        CAppSettingWnd& w = *m_settingWnd;
        w.SetAutoStartup(s.GetIsAutoStartup());
        w.SetUseFreeType(true);
        w.SetRecvFilePath(s.GetRecvFilePath());
        w.SetAutoDownFileSize(s.GetAutoDownFileSize());
        w.SetScreenShotHotKey(s.GetHotKeyScreenShot());
        w.SetActiveWndHotKey(s.GetHotKeyActiveWnd());
        w.SetSendMsgHotKey(s.GetSendMsgHotKey());
        w.SetAllowRecvWinShake(s.GetIsAllowRecvWinShake());
        w.SetPlayMessageTone(s.GetIsPlayMessgaeTone());
        w.SetPopupCard(s.GetIsPopupCard());
        w.SetPopupWindow(s.GetIsPopupWindow());
        w.SetAwayTime(s.GetAwayTime());
        w.SetDocFileSendMode(s.GetDocFileSendMode());
        const int flag = GetCustomServerFlag();
        w.ShowServerType(flag);
        // Flag 1 shows the hosts and port kept from the last address answer, which are still empty
        // and 0 if none has come; the request further down brings them up to date. Any other flag
        // shows the login's buin instead.
        if (flag == 1) {
            w.SetServerHosts(m_outerHost, m_innerHost);
            w.SetServerPort(m_port);
        } else {
            w.SetBuinText(app ? app->GetLoginInfo().buin : QString());
        }
        w.SetLanguage(CLocalization::GetLangDisplayName(CLocalization::GetLangCode()));
        // Connected only now, so the filling above reaches none of the slots.
        _connectSettingWnd();
        // Both requests come after the window is created, because the slots taking the answers
        // update only an existing window.
        s.GetCloudDnsAddressFromFile();
        s.IsAllowedModifyAvatar();
    }
    // Zero means no gid has been set; a value given through SetGid is kept and the login is not
    // asked.
    if (m_gid == 0 && app) {
        m_gid = app->GetLoginInfo().gid;
    }
    m_settingWnd->SwitchToPage(page);
    if (m_orgModel) {
        // The callback holds a shared pointer, so the controller outlives a lookup still running.
        // shared_from_this throws if no shared_ptr owns the object.
        auto self = shared_from_this();
        m_orgModel->GetUserDisplayInfo(m_gid, 2, true,
            [self](const IMShowInfo& tip, const DisplayUserInfoAttrList& lines, const QString& sign) {
                self->_onGetUserDisplayInfo(tip, lines, sign);
            });
    }
    m_settingWnd->activateWindow();
    // Without an organisation model no callback will come, so the window is run directly with
    // empty user data; otherwise it would never appear.
    if (!m_orgModel) {
        _onGetUserDisplayInfo(IMShowInfo(), {}, QString());
    }
}

// Fills in the user's data and then runs the window, so this is the step that makes it visible.
// The window may have been closed while the lookup ran, in which case the answer is dropped.
void CSettingController::_onGetUserDisplayInfo(const IMShowInfo& tip, const DisplayUserInfoAttrList& lines,
                                                const QString&)
{
    if (!m_settingWnd) {
        return;
    }
    const QPointer<CAppSettingWnd> wnd = m_settingWnd;
    wnd->SetAvatar(_ownAvatar(true));
    wnd->SetAccount(tip.peerAccount);
    wnd->SetName(tip.peerChsName);
    wnd->SetGender(tip.int1);
    wnd->SetUserAttrList(lines);
    if (QWidget* chat = m_hooks.chatWindow ? m_hooks.chatWindow() : nullptr) {
        ClientUtils::MoveToParentCenter(wnd, chat);
    }
    if (m_hooks.runWindow) {
        m_hooks.runWindow(wnd);
    } else if (!wnd->isVisible()) {
        wnd->exec();
    }
}

// Must run once per window, since a repeated connect would deliver each request twice.
// ShowSettingWnd calls it only for a window it has just created.
void CSettingController::_connectSettingWnd()
{
    if (!m_settingWnd) {
        return;
    }
    CAppSettingWnd* w = m_settingWnd;
    connect(w, &CAppSettingWnd::onUiSwitchSelfPassword, this, &CSettingController::_onSwitchSelfPassword);
    connect(w, &CAppSettingWnd::onUiCloseSettingWnd, this, &CSettingController::_onCloseSettingWnd);
    connect(w, &CAppSettingWnd::onUiChangeSelfAvatar, this, &CSettingController::_onUiChangeSelfAvatar);
    connect(w, &CAppSettingWnd::onUiLanguageChanged, this, &CSettingController::_onUiLanguageChange);
    connect(w, &CAppSettingWnd::onUiOpenForgotPwd, this, [this] {
        if (m_hooks.logout) {
            m_hooks.logout(true);
        }
    });
}

QString CSettingController::_ownAvatar(bool fetch) const
{
    return m_avatarModel ? m_avatarModel->GetSingleAvatar(m_gid, fetch) : QString();
}

// --- password page -------------------------------------------------------------------------------

void CSettingController::_onSwitchSelfPassword() { _getRstPwdUrl(QLatin1String(kPwdAppId)); }

// Loads the password page in two steps: this one asks for the application's address, and
// _replaceRstPwdToken then asks for the token and opens the address with it. Mode -1 ends before
// either request and shows a message in the page.
void CSettingController::_getRstPwdUrl(const QString& appId)
{
    if (!m_settingWnd) {
        return;
    }
    if (m_settingModel->GetPwdModifyMode() == -1) {
        m_settingWnd->SetPasswordPageHtml(tr("No permission to modify password, please contact your administrator."));
        return;
    }
    // The page is emptied before the requests start, so if either fails, the user sees a blank
    // page and not earlier content.
    m_settingWnd->SetPasswordPageHtml(QString());
    if (!m_workspaceModel) {
        ZLOG_ERROR << "GetCEntAppUrl fail, appId:" << appId;
        return;
    }
    auto self = shared_from_this();
    m_workspaceModel->GetCEntAppUrl(appId).then([self, appId](const std::pair<bool, QString>& answer) {
        if (!answer.first) {
            ZLOG_ERROR << "GetCEntAppUrl fail, appId:" << appId;
            return;
        }
        self->_replaceRstPwdToken(appId, answer.second);
    });
}

void CSettingController::_replaceRstPwdToken(const QString& appId, const QString& url)
{
    auto self = shared_from_this();
    m_workspaceModel->GetEntIdentifyToken().then([self, appId, url](const std::pair<bool, QString>& answer) {
        if (!answer.first) {
            ZLOG_ERROR << "m_workspaceModel->GetEntIdentifyToken fail.";
            return;
        }
        // No part of the token, and no address that carries it, goes to the log.
        ZLOG_INFO << "AppId:" << appId << ", url:" << QUrl(url).adjusted(QUrl::RemoveQuery).toString();
        // The window can close during either request, so it is checked here again, after the last
        // answer.
        if (self->m_settingWnd) {
            self->m_settingWnd->LoadPasswordPage(QUrl(AppendTokenToAppUrl(url, answer.second)));
        }
    });
}

// --- closing -------------------------------------------------------------------------------------

bool CSettingController::_applyHotKey(QHotkey* hotkey, const QString& keys, const QString& stored, bool screenShot)
{
    if (keys.isEmpty() || keys == stored) {
        return true;
    }
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::NativeText);
    if (hotkey && hotkey->setShortcut(sequence, true)) {
        if (screenShot) {
            m_settingModel->SetHotKeyScreenShot(ClientUtils::CreateUuid(), keys);
        } else {
            m_settingModel->SetHotKeyActiveWnd(ClientUtils::CreateUuid(), keys);
        }
        return true;
    }
    if (screenShot) {
        ZLOG_ERROR << "regier new screen shot hotkey error:" << keys;
    } else {
        ZLOG_ERROR << "regier new active window shot hotkey error:" << keys;
    }
    return false;
}

void CSettingController::_onCloseSettingWnd()
{
    if (!m_settingWnd || !m_settingModel) {
        return;
    }
    // The values are read from the window, so storing comes before letting it go. This slot is
    // called by the window's own signal, hence deleteLater rather than delete. The pointer is
    // cleared at once because the QPointer would stay set until the deletion runs, and
    // ShowSettingWnd would reuse a dying window.
    _storeSettings();
    m_settingWnd->deleteLater();
    m_settingWnd = nullptr;
}

void CSettingController::_storeSettings()
{
    if (!m_settingWnd || !m_settingModel) {
        return;
    }
    CAppSettingWnd& w = *m_settingWnd;
    CSettingModel& s = *m_settingModel;
    // Most settings are written only if they differ from the model, so closing an untouched window
    // does not write them again.
    if (w.GetRecvFilePath() != s.GetRecvFilePath()) {
        s.SetRecvFilePath(QString(), w.GetRecvFilePath());
    }
    if (w.GetAutoDownFileSize() != s.GetAutoDownFileSize()) {
        s.SetAutoDownFileSize(QString(), w.GetAutoDownFileSize());
    }
    const DisplayUserInfoAttrList changed = w.GetChangedUserAttrList();
    if (!changed.empty()) {
        s.UpdateSelfInfo(changed);
    }
    if (w.IsAllowRecvWinShake() != s.GetIsAllowRecvWinShake()) {
        s.SetAllowRecvWinShake(w.IsAllowRecvWinShake());
    }
    if (w.IsPlayMessageTone() != s.GetIsPlayMessgaeTone()) {
        s.SetPlayMessgaeTone(w.IsPlayMessageTone());
    }
    if (w.GetDocFileSendMode() != s.GetDocFileSendMode()) {
        s.SetDocFileSendMode(w.GetDocFileSendMode());
    }
    if (w.IsPopupCard() != s.GetIsPopupCard()) {
        s.SetPopupCard(w.IsPopupCard());
    }
    if (w.IsPopupWindow() != s.GetIsPopupWindow()) {
        s.SetPopupWindow(w.IsPopupWindow());
    }
    // These two are written on every store, without a comparison.
    s.SetUseFreeType(w.IsUseFreeType());
    s.SetAutoStartup(w.IsAutoStartup());
    const int away = w.GetAwayTime();
    // Only 1 to 99 is accepted. With 10 stored, an entry of 15 is saved and passed to the hook,
    // while 0 or 100 is ignored and 10 stays.
    if (away >= 1 && away <= 99 && away != s.GetAwayTime()) {
        s.SetAwayTime(away);
        if (m_hooks.setAwayTime) {
            m_hooks.setAwayTime(away);
        }
    }
    // Both keys are tried before any message is shown, so one failure does not stop the other key
    // and a single box can name both.
    const bool screenShotOk = _applyHotKey(m_hooks.screenShotHotKey ? m_hooks.screenShotHotKey() : nullptr,
                                           w.GetScreenShotHotKey(), s.GetHotKeyScreenShot(), true);
    const bool activeOk = _applyHotKey(m_hooks.activeWndHotKey ? m_hooks.activeWndHotKey() : nullptr,
                                       w.GetActiveWndHotKey(), s.GetHotKeyActiveWnd(), false);
    if (!screenShotOk || !activeOk) {
        _showHotKeyFailure(!activeOk, !screenShotOk);
    }
    const int sendKey = w.GetSendMsgHotKey();
    if (sendKey != s.GetSendMsgHotKey()) {
        if (m_hooks.setSendKeyMode) {
            m_hooks.setSendKeyMode(sendKey);
        }
        s.SetHotKeySendMsg(static_cast<uint>(sendKey));
    }
}

void CSettingController::_showHotKeyFailure(bool activeFailed, bool screenShotFailed)
{
    QStringList names;
    if (activeFailed) {
        names << tr("Show/Hide Velmo");
    }
    if (screenShotFailed) {
        names << tr("Screenshot");
    }
    CCustomMessageBox::setTitleStyleSheet(QStringLiteral("QLabel {color:black;font-size:12px;}"));
    // The box has no parent and is shown without waiting, because the settings window is about to
    // be destroyed when it closes; a child box would go with it. The box frees itself on closing.
    auto* box = new CCustomMessageBox(nullptr, tr("Tip"),
        tr("Failed to set %1 shortcut key, please reset!").arg(names.join(QLatin1Char(','))), QMessageBox::Ok,
        QMessageBox::Ok);
    box->setStyleSheet(QStringLiteral("background:white;"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
}

// --- language ------------------------------------------------------------------------------------

void CSettingController::_onUiLanguageChange(QString displayName)
{
    // The language is set before the question, so Cancel only postpones the restart and does not
    // undo the choice. Without a restart hook, Ok has the same effect as Cancel.
    CLocalization::SetLangCode(CLocalization::GetLangCodeByDisplayName(displayName));
    const auto answer = CCustomMessageBox::showQuestion(m_settingWnd, tr("Tip"),
        tr("The language setting will take effect at the next startup. Restart now?"),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Ok && m_hooks.restart) {
        // The window closes with the restart, not through its close button: what else was changed
        // in this visit is stored first.
        _storeSettings();
        m_hooks.restart(false);
    }
}

// --- server, avatar, translation, daily report ---------------------------------------------------

void CSettingController::_onGetCloudDnsAddressFromFileSucc(QString outerHost, QString innerHost, int port, int buin)
{
    // The hosts and port are kept even with no window open, so the next window can start with
    // them. The buin is not kept and only reaches a window that is open now.
    m_outerHost = outerHost;
    m_innerHost = innerHost;
    m_port = port;
    if (m_settingWnd) {
        m_settingWnd->SetServerHosts(outerHost, innerHost);
        m_settingWnd->SetServerPort(port);
        m_settingWnd->SetBuinText(QString::number(buin));
    }
}

void CSettingController::_onAllowedModifyAvatar(bool allowed)
{
    if (m_settingWnd) {
        m_settingWnd->SetAvatarModifiable(allowed);
    }
}

void CSettingController::_onUiChangeSelfAvatar()
{
    const QString path = _ownAvatar(true);
    // The picker is created and connected once and reused while it exists, so opening it again
    // does not double its signals. Its picture is set anew on each opening.
    if (!m_avatarSelectWnd) {
        m_avatarSelectWnd = new AvatarSelectWnd();
        connect(m_avatarSelectWnd, &AvatarSelectWnd::onUiUpdateAvatar, this, &CSettingController::_onUiUpdateAvatar);
        connect(m_avatarSelectWnd, &AvatarSelectWnd::onClose, this, &CSettingController::_onClose);
    }
    m_avatarSelectWnd->SetAvatarPixmap(QPixmap::fromImage(ClientUtils::CImageReader(path)));
    if (m_hooks.runPicker) {
        m_hooks.runPicker(m_avatarSelectWnd);
    } else {
        m_avatarSelectWnd->exec();
    }
}

void CSettingController::_onUiUpdateAvatar(QPixmap picture)
{
    // The signed-in user's avatar folder; without one nothing is written anywhere else.
    AppModel* app = AppModel::GetInstance();
    const auto context = GetModelContext();
    QString avatars = app ? app->GetAvatarDir() : QString();
    // The application's avatar folder is preferred and the model context's is the fallback. For
    // gid 42 the picture goes to 42_tmp in the tmp subfolder of the one found.
    if (avatars.isEmpty() && context) {
        avatars = context->GetAvatarPath(QString());
    }
    const QString dir = avatars.isEmpty() ? QString() : QDir(avatars).filePath(QStringLiteral("tmp"));
    const QString path = dir + QStringLiteral("/%1_tmp").arg(m_gid);
    // The checks run left to right and stop at the first failure, so the picture is saved only
    // once its folder exists. The format is named because the file has no suffix to derive it
    // from.
    if (dir.isEmpty() || !QDir().mkpath(dir) || !picture.save(path, "PNG", 100)) {
        ZLOG_ERROR << "save avatar path:" << path;
        return;
    }
    m_settingModel->UploadSelfAvatar(path);
}

void CSettingController::_onClose()
{
    // The picker's own signal leads here, so its deletion waits for the event loop. Clearing the
    // pointer makes the next opening create a new picker.
    if (m_avatarSelectWnd) {
        m_avatarSelectWnd->deleteLater();
    }
    m_avatarSelectWnd = nullptr;
}

void CSettingController::RefreshSelfAvatar()
{
    if (m_settingWnd) {
        // Passes false for fetch, unlike the opening of the settings window and of the picker,
        // which both pass true.
        m_settingWnd->SetAvatar(_ownAvatar(false));
    }
    if (m_avatarSelectWnd) {
        m_avatarSelectWnd->close();
    }
}

void CSettingController::_onGetGlobalTranslatorDone(CGlobalTranslator info)
{
    if (m_settingWnd) {
        m_settingWnd->SetGlobalTranslator(info);
    }
}

// Sends the report at most once per date, and only when the custom server flag is 1. The date of
// the last report is kept in the settings model, so further loads on the same day return early.
void CSettingController::_onLoadAllSettingsDone()
{
    if (GetCustomServerFlag() != 1 || !m_settingModel) {
        return;
    }
    // The date is read once, so the value compared is also the value stored, even if midnight
    // passes in between.
    const QString today = m_hooks.today ? m_hooks.today() : GetCurrentDateString();
    if (today == m_settingModel->GetMarkDateForUploadServerData()) {
        return;
    }
    if (m_hooks.report) {
        m_hooks.report();
    } else if (const auto statisc = VMStatisc::GetInstance()) {
        statisc->ReportAsync();
    }
    // The mark is set as soon as the report has been started; its outcome is not awaited.
    m_settingModel->SetMarkDateForUploadServerData(today);
}
