#pragma once

#include "custom_dialog.h"

#include "model/model_meta_types.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <set>
#include <vector>

class CParticipantListView;
class QButtonGroup;
class QListView;
struct SessMuteInfo;

namespace Ui {
class GroupSettingWnd;
}

// Which member list a "Select" asks the picker for.
enum E_SESS_ALLOWLIST_TYPE {
    E_SESS_ALLOWLIST_MUTE = 0, // members exempt from the group mute
    E_SESS_ALLOWLIST_ANNOUNCEMENT = 1, // members who may edit the announcement
};
Q_DECLARE_METATYPE(E_SESS_ALLOWLIST_TYPE)

// One row of the dialog's member lists, built by the chat controller.
struct SessSettingUserRow {
    qint64 gid = 0;
    int reserved = 0;
    QString name;
    QString reserved2;
    QString iconPath;
};
using SessSettingUserRows = std::vector<SessSettingUserRow>;

// The modal settings dialog of one session. It holds no session data: the controller fills it,
// reads it back on OK and carries out every change; the dialog arranges itself for the session
// type and the user's role and asks before destructive actions. Main thread.
class CSessionSettingWnd final : public CCustomDialog {
    Q_OBJECT
public:
    explicit CSessionSettingWnd(QWidget* parent = nullptr);
    ~CSessionSettingWnd() override;

    void SetSessId(const QString& sessId) { m_sessId = sessId; }
    void SetSessType(int sessType, bool isGroup);
    // role: 0 member, 1 administrator, 2 owner.
    void SetOwnerState(bool hasOwner, int role);
    void SetAllowInvite(bool allow);
    void SetAllowModifyName(bool allow);
    void SetAllowQuit(bool allow);
    void SetUploadPermission(bool canEdit, bool onlyManager);
    void ClearOwnerCombo();
    void AddOwnerComboItem(const QString& name, qint64 gid);
    void SetCurrentOwner(qint64 gid);
    void SetFav(bool fav);
    void SetNoDisturb(bool noDisturb);
    void SetAnnounceEditorList(bool canEdit, const SessSettingUserRows& rows);
    void SetMuteSetting(bool canEdit, const SessMuteInfo& info, const SessSettingUserRows& rows);
    // Only the whitelist (0) and the announcement editors (1).
    void SetAllowUserList(const SessSettingUserRows& rows, E_SESS_ALLOWLIST_TYPE type);
    void SetGroupAvatar(const QString& path);
    void SetAvatarWidgetVisible(bool visible);

    [[nodiscard]] QString GetSessId() const { return m_sessId; }
    // -1 before SetOwnerState; 0 no owner, 1 administrator, 2 owner, 3 member.
    [[nodiscard]] int GetOwnerMode() const { return m_ownerMode; }
    [[nodiscard]] qint64 GetSelectedOwner() const;
    [[nodiscard]] bool IsAllowInvite() const;
    [[nodiscard]] bool IsAllowQuit() const;
    [[nodiscard]] bool IsAllowModifyName() const;
    [[nodiscard]] bool IsOnlyManagerUpload() const;
    // -1 while the box still shows its initial state, else the box's state.
    [[nodiscard]] int GetFavChange() const;
    [[nodiscard]] int GetNoDisturbChange() const;
    [[nodiscard]] bool IsMuteAll() const;
    [[nodiscard]] std::set<qint64> GetMuteAllowList() const { return m_muteAllowList; }
    // Empty while only administrators may edit.
    [[nodiscard]] std::set<qint64> GetAnnounceEditors() const;

signals:
    void onUIGroupQuit(QString sessId);
    void onUIGroupDismiss(QString sessId);
    void onUIGroupBeingManager(QString sessId);
    void onUiCloseWnd(QString sessId);
    void onUiSaveSetting(QString sessId);
    void onUiSessSelectUserSelect(QString sessId, std::set<qint64> gidsList, E_SESS_ALLOWLIST_TYPE type);
    void onUiChangeGroupAvatar();

private slots:
    void _onUiQuitBtnClicked();
    void _onUiDisbaneBtnClicked();
    void _onUiOkBtnClicked();
    void _onUiCancelBtnClicked();
    void _onSelectUserEditCheckboxSelected();
    void _onOnlyManagerCheckBoxSelected();
    void _onSessSettingSelectUserGids();
    void _onMuteAllStateChanged(int state);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    [[nodiscard]] CParticipantListView* _userList(E_SESS_ALLOWLIST_TYPE type) const;
    void _setPermissionsEnabled(bool enabled);

    std::unique_ptr<Ui::GroupSettingWnd> m_ui;
    QString m_sessId;
    QButtonGroup* m_editorGroup = nullptr;
    QButtonGroup* m_uploadGroup = nullptr;
    int m_ownerMode = -1;
    qint64 m_currentOwner = 0;
    QListView* m_ownerListView = nullptr;
    bool m_initialFav = false;
    bool m_initialNoDisturb = false;
    std::set<qint64> m_announceEditors;
    std::set<qint64> m_muteAllowList;
};
