#pragma once

// The dialogs folder (ui/dialogs/): settings, about, the photo picker (avatar/), the user
// card, broadcast and system messages, receipts, check-ins and announcements.

// The settings dialog: navigation buttons on the left, one page per button on the right (Personal
// Info, General, Password, Hotkey, Server). It only shows values and collects edits; the settings
// controller fills it on every opening and reads it back when it closes. The Password page shows
// the enterprise's password web application. Main thread.

#include "custom_dialog.h"

#include "data/display_user_info_attr.h"
#include "model/setting_model.h"

#include <QString>
#include <QUrl>

class CButtonType2;
class CButtonType3;
class CCheckBox;
class CComboBox;
class CKeySequenceEdit;
class CRadioBox;
class CSettingAvatarLabel;
class NotifyWebPage;
class PwdPageChannelObj;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QWebChannel;
class QWebEngineView;
class QWidget;

class CAppSettingWnd final : public CCustomDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 630;
    static constexpr int kHeight = 590;
    static constexpr int kNameSpecData = 13;
    static constexpr int kGenderSpecData = 15;

    explicit CAppSettingWnd(QWidget* parent = nullptr);
    ~CAppSettingWnd() override;

    void SetAutoStartup(bool on);
    [[nodiscard]] bool IsAutoStartup() const;
    void SetRecvFilePath(const QString& path);
    [[nodiscard]] QString GetRecvFilePath() const;
    void SetAutoDownFileSize(int megabytes);
    [[nodiscard]] int GetAutoDownFileSize() const;
    void SetAwayTime(int minutes);
    [[nodiscard]] int GetAwayTime() const;
    void SetPopupWindow(bool on);
    [[nodiscard]] bool IsPopupWindow() const;
    void SetPlayMessageTone(bool on);
    [[nodiscard]] bool IsPlayMessageTone() const;
    void SetPopupCard(bool on);
    [[nodiscard]] bool IsPopupCard() const;
    void SetAllowRecvWinShake(bool on);
    [[nodiscard]] bool IsAllowRecvWinShake() const;
    void SetUseFreeType(bool on);
    [[nodiscard]] bool IsUseFreeType() const;
    // 1 local, 2 online, -1 neither.
    void SetDocFileSendMode(int mode);
    [[nodiscard]] int GetDocFileSendMode() const;
    // 0 "Enter", 1 "Ctrl+Enter".
    void SetSendMsgHotKey(int index);
    [[nodiscard]] int GetSendMsgHotKey() const;
    // Set in native text, read back in portable text ("" when the editor is empty).
    void SetActiveWndHotKey(const QString& keys);
    [[nodiscard]] QString GetActiveWndHotKey() const;
    void SetScreenShotHotKey(const QString& keys);
    [[nodiscard]] QString GetScreenShotHotKey() const;
    void SetLanguage(const QString& displayName);
    void SetAvatar(const QString& path);
    void SetName(const QString& name);
    void SetAccount(const QString& account);
    void SetGender(int index);
    void SetUserAttrList(const DisplayUserInfoAttrList& list);
    // The stored lines whose control now shows another value, with that value.
    DisplayUserInfoAttrList GetChangedUserAttrList();
    void ShowServerType(int customServerFlag);
    void SetBuinText(const QString& text);
    void SetServerHosts(const QString& outerHost, const QString& innerHost);
    void SetServerPort(int port);
    void LoadPasswordPage(const QUrl& url);
    void SetPasswordPageHtml(const QString& html);
    void SwitchToPage(int page);
    void SetAvatarModifiable(bool allowed);
    void SetGlobalTranslator(const CGlobalTranslator& info);

    // The password page's channel object (null before the first load), for tests.
    [[nodiscard]] PwdPageChannelObj* PasswordChannel() const { return m_channelObj; }
    // The password page (null before it is first filled), for tests.
    [[nodiscard]] NotifyWebPage* PasswordPage() const { return m_passwordPage; }

signals:
    void onUiLanguageChanged(QString displayName);
    void onUiSwitchSelfPassword();
    void onUiCloseSettingWnd();
    void onUiChangeSelfAvatar();
    // The password page asked for the forgot-password flow.
    void onUiOpenForgotPwd();

public slots:
    void _onButtonClicked(int id);
    void _onUiRestoreShortCut();
    void _onUiAutoTranslate(int state);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Form;

    void _buildForm();
    void _retranslateForm();
    void _setAutoStartupText();
    void _addAttrRow(const DisplayUserInfoAttr& attr);
    // The value the page now shows for (type, specData); false when no control carries them.
    bool _currentValue(int type, const QString& specData, QString& value) const;
    void _onChangeFilePath();
    void _setTranslationEnabled(bool enabled);
    QWebEngineView* _passwordView();

    std::unique_ptr<Form> m_form;
    QWebChannel* m_webChannel = nullptr;
    PwdPageChannelObj* m_channelObj = nullptr;
    NotifyWebPage* m_passwordPage = nullptr;
    int m_langIndex = 1;
    QButtonGroup* m_navGroup = nullptr;
    DisplayUserInfoAttrList m_attrList;
    int m_serverFlag = -1;
};
