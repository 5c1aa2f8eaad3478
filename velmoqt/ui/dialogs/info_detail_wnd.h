#pragma once

// The user card: a pop-up showing one user of the organisation (avatar, name, gender, the
// frequent-contact and online-reminder toggles, account, presence, signature and attribute
// lines) with a button that opens a chat. One card per process; the user information controller
// fills, places and shows it. The card fetches nothing, sends its requests as signals and hides
// itself when the user clicks elsewhere. Main thread.

#include "ui/shared/tip_wnd.h"

#include "data/display_user_info_attr.h"
#include "model/session_header_info.h"

#include <QPoint>
#include <QString>

#include <functional>

class CBigAvatarLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

class CInfoDetailWnd final : public CTip {
    Q_OBJECT

public:
    static constexpr int kWidth = 300;
    static constexpr int kNameMaxWidth = 165;
    static constexpr int kValueMaxWidth = 215;

    static CInfoDetailWnd* GetInstance();
    ~CInfoDetailWnd() override;

    void SetUser(qint64 gid, bool isSelf);
    void SetAvatar(const QString& path);
    void SetName(const QString& name);
    void SetState(const IMShowInfo& info);
    void SetGender(int32_t gender);
    void SetAccount(const QString& account);
    void SetAttrList(const QString& signature, const DisplayUserInfoAttrList& attrs);
    void SetFavorite(bool on);
    void SetOnlineNotify(bool on);
    void SetBackgroundImage(const QString& path);
    void AdjustHeight();
    [[nodiscard]] qint64 GetGid() const { return m_gid; }

    // The card's height for a content size hint of that height.
    [[nodiscard]] static int HeightForContent(int contentHint);
    // Where the big avatar's picture comes from (the avatar model unless a test says).
    // own: the avatar model when empty; tests give a file
    void SetAvatarSource(std::function<QString(qint64 gid)> source) { m_avatarSource = std::move(source); }
    [[nodiscard]] CBigAvatarLabel* BigAvatar() const { return m_bigAvatar; }

signals:
    void onSendMsgBtnClicked(qint64 gid);
    void onSettingUserInfo();
    void onUIUserInfoTipShow(qint64 gid);
    void onUpdateTipInfo(qint64 gid);
    void onUiShowUserInfoCustomMenu(QPoint pos, DisplayUserInfoAttr attrItem, QWidget* lineEdit, QString peerAccount);
    void onAddFavoriteUser(QString reqId, qint64 gid);
    void onRemFavoriteUser(QString reqId, qint64 gid);
    void onAddOnlineNotifyUser(QString reqId, qint64 gid);
    void onRemOnlineNotifyUser(QString reqId, qint64 gid);

public slots:
    void _onFavBtnClicked();
    void _onOnlineBtnClicked();

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CInfoDetailWnd();
    void _buildForm();
    void _copyMenu(QLineEdit* edit, const QPoint& pos);
    void _hideAll();
    void _showBigAvatar();

    qint64 m_gid = 0;
    QWidget* m_lineWidget = nullptr;
    QLabel* m_headImgLabel = nullptr;
    QLineEdit* m_nameLineEdit = nullptr;
    QLabel* m_genderIcon = nullptr;
    QPushButton* m_favBtn = nullptr;
    QPushButton* m_onlineBtn = nullptr;
    QLineEdit* m_accountLineEdit = nullptr;
    // own: shows the presence; nothing to press
    QPushButton* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QWidget* m_editBtnWidget = nullptr;
    QToolButton* m_editBtn = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QPushButton* m_sendBtn = nullptr;
    QWidget* m_content = nullptr;
    CBigAvatarLabel* m_bigAvatar = nullptr;
    std::function<QString(qint64)> m_avatarSource;
};
