/*
 * Shows one session's settings and turns the user's clicks into signals; nothing is stored here.
 * The setters fill the widgets and, for the two member lists, a set of ids beside the visible
 * rows; the getters read both back when a receiver handles onUiSaveSetting. Several setters write
 * the same button, so order counts: SetSessType goes before SetOwnerState, and SetOwnerState
 * before SetAllowQuit. Some widgets double as state: the click slots consult the disband button's
 * label and the owner combo's enabled flag.
 */
#include "session_setting_wnd.h"

#include "ui_session_setting_wnd.h"

#include "ui/shared/avatar_loader.h"
#include "custom_message_box.h"
#include "participant_list.h"

#include "client_utils/gui/widget_helpers.h"
#include "data/datamgr/session_sync_rules.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QListView>
#include <QPointer>

namespace {

// Type 10 passes IsSingleType as well, so SetSessType applies both sets of restrictions to it,
// while 11 gets these and then a group layout.
bool IsRcaType(int sessType)
{
    return sessType == 10 || sessType == 11;
}

bool IsSingleType(int sessType)
{
    return sessType == 0 || sessType == 10;
}

// Asks with an OK button; true when the user answered OK.
bool ConfirmOk(QWidget* parent, const QString& text)
{
    return CCustomMessageBox::showInformation(parent, CSessionSettingWnd::tr("Tip"), text, QMessageBox::Ok)
           == QMessageBox::Ok;
}

} // namespace

CSessionSettingWnd::CSessionSettingWnd(QWidget* parent)
    : CCustomDialog(parent)
    , m_ui(std::make_unique<Ui::GroupSettingWnd>())
{
    // A queued connection can carry the enum of onUiSessSelectUserSelect only once it is
    // registered under the name the signal uses.
    qRegisterMetaType<E_SESS_ALLOWLIST_TYPE>("E_SESS_ALLOWLIST_TYPE");
    RegisterModelMetaTypes();
    // The widgets exist only from here on, so whatever touches m_ui must come after.
    m_ui->setupUi(clientWidget());
    m_ownerListView = new QListView(m_ui->comboBox);
    m_ui->comboBox->setView(m_ownerListView);
    setIconVisible(false);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/groundwndsetting.qss"), clientWidget());

    connect(m_ui->quitBtn, &QPushButton::clicked, this, &CSessionSettingWnd::_onUiQuitBtnClicked);
    connect(m_ui->disbaneBtn, &QPushButton::clicked, this, &CSessionSettingWnd::_onUiDisbaneBtnClicked);
    connect(m_ui->okBtn, &QPushButton::clicked, this, &CSessionSettingWnd::_onUiOkBtnClicked);
    connect(m_ui->cancelBtn, &QPushButton::clicked, this, &CSessionSettingWnd::_onUiCancelBtnClicked);
    // setChecked does not emit clicked, so a setter that checks one of these two must also set the
    // visibility of selectAnnounceWidget itself, as SetAnnounceEditorList does.
    connect(m_ui->selectUserEditCheckbox, &QRadioButton::clicked, this,
        &CSessionSettingWnd::_onSelectUserEditCheckboxSelected);
    connect(m_ui->onlyManagerEditCheckbox, &QRadioButton::clicked, this,
        &CSessionSettingWnd::_onOnlyManagerCheckBoxSelected);
    // Both picker buttons share one slot, which tells them apart by sender().
    connect(m_ui->selectMotifiersUserBtn, &QPushButton::clicked, this, &CSessionSettingWnd::_onSessSettingSelectUserGids);
    connect(m_ui->selectAllowMuteBtn, &QPushButton::clicked, this, &CSessionSettingWnd::_onSessSettingSelectUserGids);
    connect(m_ui->avatarLabel, &CSettingAvatarLabel::onUiChangeSelfAvatar, this, &CSessionSettingWnd::onUiChangeGroupAvatar);
    // stateChanged, unlike clicked, also follows setChecked, so SetMuteSetting runs this slot
    // whenever it really changes the box.
    connect(m_ui->muteAllBtn, &QCheckBox::stateChanged, this, &CSessionSettingWnd::_onMuteAllStateChanged);

    m_ui->autoTransBtn->hide();
    // Stays off until SetOwnerState sees role 2; _onUiQuitBtnClicked takes the enabled combo as
    // the mark of an owner.
    m_ui->comboBox->setEnabled(false);
    for (CParticipantListView* list : {m_ui->allowGidListMuteListView, m_ui->selectUserListview}) {
        list->SetDelegate(new SessParticipantListDelegate(list));
        list->SetModel(new CParticipantItemModel(list));
    }
    // Each pair has its own exclusive group: checking one button clears its partner, which is why
    // the setters only ever check and never uncheck, and the editor choice cannot disturb the
    // upload choice.
    m_editorGroup = new QButtonGroup(this);
    m_editorGroup->setExclusive(true);
    m_editorGroup->addButton(m_ui->onlyManagerEditCheckbox);
    m_editorGroup->addButton(m_ui->selectUserEditCheckbox);
    m_uploadGroup = new QButtonGroup(this);
    m_uploadGroup->setExclusive(true);
    m_uploadGroup->addButton(m_ui->allowAllUploadCheckbox);
    m_uploadGroup->addButton(m_ui->onlyManagerUploadCheckbox);
    adjustSize();
}

// Defined here, where Ui::GroupSettingWnd is complete; the unique_ptr in the header could not
// delete the forward-declared type.
CSessionSettingWnd::~CSessionSettingWnd() = default;

// The two checks are independent: type 10 loses the favourite button and then gets the single-chat
// layout, type 0 gets only the layout. The mute switch disabled for types 10 and 11 stays
// disabled, because SetMuteSetting can disable it but does not enable it.
void CSessionSettingWnd::SetSessType(int sessType, bool isGroup)
{
    if (IsRcaType(sessType)) {
        m_ui->favBtn->hide();
        m_ui->muteAllBtn->setEnabled(false);
    }
    if (IsSingleType(sessType)) {
        m_ui->groupSettingWidget->hide();
        m_ui->multiSessQuitWidget->hide();
        m_ui->uploadTipLabel->hide();
        m_ui->allowAllUploadCheckbox->hide();
        m_ui->onlyManagerUploadCheckbox->hide();
        m_ui->favBtn->setText(tr("Add to frequent contacts"));
        setWindowTitle(tr("Chat session settings"));
        setFixedSize(width(), 230);
    } else if (!isGroup) {
        m_ui->favBtn->setText(tr("Add to common group"));
        m_ui->groupSettingWidget->show();
        m_ui->uploadTipLabel->hide();
        m_ui->allowAllUploadCheckbox->hide();
        m_ui->onlyManagerUploadCheckbox->hide();
        setWindowTitle(tr("Group settings"));
    } else {
        m_ui->favBtn->setText(tr("Add to common group"));
        m_ui->allowQuitCheckbox->setText(tr("Allow members to quit"));
        m_ui->allowInviteCheckbox->setText(tr("Allow members to invite fellows"));
        m_ui->allowModifyCheckbox->setText(tr("Allow members to modify group name"));
        setWindowTitle(tr("Group settings"));
        // Overwrites the label that SetOwnerState gives a group without an owner. Called after it,
        // this would turn a click on the button into a dismissal, since the click slot goes by the
        // label.
        m_ui->disbaneBtn->setText(tr("Dismiss this group"));
        m_ui->quitBtn->setText(tr("Leave this group"));
        m_ui->uploadTipLabel->show();
        m_ui->allowAllUploadCheckbox->show();
        m_ui->onlyManagerUploadCheckbox->show();
    }
}

// Includes the quit button, which SetAllowQuit also writes; the later of the two calls decides.
void CSessionSettingWnd::_setPermissionsEnabled(bool enabled)
{
    m_ui->allowInviteCheckbox->setEnabled(enabled);
    m_ui->allowQuitCheckbox->setEnabled(enabled);
    m_ui->allowModifyCheckbox->setEnabled(enabled);
    m_ui->quitBtn->setEnabled(enabled);
}

// Without an owner the role is ignored and the button offers to take the group over. Otherwise the
// role sets who may do what: an owner can dismiss and transfer, an administrator can change the
// permissions only, and a member neither.
void CSessionSettingWnd::SetOwnerState(bool hasOwner, int role)
{
    if (!hasOwner) {
        m_ui->disbaneBtn->setText(tr("Become the Group Owner"));
        m_ui->disbaneBtn->setEnabled(true);
        _setPermissionsEnabled(false);
        m_ownerMode = 0;
        return;
    }
    switch (role) {
    case 2:
        m_ui->disbaneBtn->setEnabled(true);
        m_ui->comboBox->setEnabled(true);
        _setPermissionsEnabled(true);
        m_ownerMode = 2;
        break;
    case 1:
        m_ui->disbaneBtn->setEnabled(false);
        m_ui->comboBox->setEnabled(false);
        _setPermissionsEnabled(true);
        m_ownerMode = 1;
        break;
    // Any other role counts as a plain member. Its mode is 3 and not the role's own 0, because
    // mode 0 already means that there is no owner.
    default:
        m_ui->disbaneBtn->setEnabled(false);
        m_ui->comboBox->setEnabled(false);
        _setPermissionsEnabled(false);
        m_ownerMode = 3;
        break;
    }
}

void CSessionSettingWnd::SetAllowInvite(bool allow)
{
    m_ui->allowInviteCheckbox->setChecked(allow);
}

void CSessionSettingWnd::SetAllowModifyName(bool allow)
{
    m_ui->allowModifyCheckbox->setChecked(allow);
}

// Also decides whether the quit button can be pressed. For a plain member SetOwnerState disables
// that button, so SetAllowQuit(true) has to follow it to make leaving possible.
void CSessionSettingWnd::SetAllowQuit(bool allow)
{
    m_ui->allowQuitCheckbox->setChecked(allow);
    m_ui->quitBtn->setEnabled(allow);
}

// Without canEdit both buttons are greyed but still show the present choice.
void CSessionSettingWnd::SetUploadPermission(bool canEdit, bool onlyManager)
{
    m_ui->allowAllUploadCheckbox->setEnabled(canEdit);
    m_ui->onlyManagerUploadCheckbox->setEnabled(canEdit);
    (onlyManager ? m_ui->onlyManagerUploadCheckbox : m_ui->allowAllUploadCheckbox)->setChecked(true);
}

void CSessionSettingWnd::ClearOwnerCombo()
{
    m_ui->comboBox->clear();
}

// The gid travels as the item's Qt::UserRole data, where SetCurrentOwner and GetSelectedOwner look
// for it; names need not be unique.
void CSessionSettingWnd::AddOwnerComboItem(const QString& name, qint64 gid)
{
    m_ui->comboBox->addItem(QIcon(), name, QVariant::fromValue<qint64>(gid));
}

// The combo must be filled first. A gid that is not among its items leaves the selection as it
// was.
void CSessionSettingWnd::SetCurrentOwner(qint64 gid)
{
    m_currentOwner = gid;
    for (int i = 0; i < m_ui->comboBox->count(); ++i) {
        if (m_ui->comboBox->itemData(i, Qt::UserRole).toLongLong() == gid) {
            m_ui->comboBox->setCurrentIndex(i);
            return;
        }
    }
}

// Also records the starting point that GetFavChange compares with, so calling it again discards an
// earlier change.
void CSessionSettingWnd::SetFav(bool fav)
{
    m_ui->favBtn->setChecked(fav);
    m_initialFav = fav;
}

void CSessionSettingWnd::SetNoDisturb(bool noDisturb)
{
    m_ui->noDisturbBtn->setChecked(noDisturb);
    m_initialNoDisturb = noDisturb;
}

// No rows means that only administrators may edit. The list is refilled even then, so that ids
// from an earlier call do not survive in m_announceEditors.
void CSessionSettingWnd::SetAnnounceEditorList(bool canEdit, const SessSettingUserRows& rows)
{
    m_ui->onlyManagerEditCheckbox->setEnabled(canEdit);
    m_ui->selectUserEditCheckbox->setEnabled(canEdit);
    m_ui->selectMotifiersUserBtn->setEnabled(canEdit);
    m_ui->selectAnnounceWidget->setVisible(!rows.empty());
    (rows.empty() ? m_ui->onlyManagerEditCheckbox : m_ui->selectUserEditCheckbox)->setChecked(true);
    SetAllowUserList(rows, E_SESS_ALLOWLIST_ANNOUNCEMENT);
}

void CSessionSettingWnd::SetMuteSetting(bool canEdit, const SessMuteInfo& info, const SessSettingUserRows& rows)
{
    m_ui->muteAllBtn->setChecked(info.mute);
    // Set directly because setChecked emits nothing when the box already has that state, and the
    // slot would then not run.
    m_ui->selectAllowMuteBtn->setEnabled(info.mute);
    // Comes after the line above, so that a user without the right cannot open the picker even
    // while the group is muted.
    if (!canEdit) {
        m_ui->muteAllBtn->setEnabled(false);
        m_ui->selectAllowMuteBtn->setEnabled(false);
    }
    if (rows.empty()) {
        m_ui->allowGidListMuteListView->hide();
        return;
    }
    m_ui->allowGidListMuteListView->show();
    SetAllowUserList(rows, E_SESS_ALLOWLIST_MUTE);
}

// Anything but the announcement type yields the mute list, so callers must reject unknown types
// first.
CParticipantListView* CSessionSettingWnd::_userList(E_SESS_ALLOWLIST_TYPE type) const
{
    return type == E_SESS_ALLOWLIST_ANNOUNCEMENT ? m_ui->selectUserListview : m_ui->allowGidListMuteListView;
}

// Replaces the visible rows and the id set together; the getters and the picker signal use only
// the set. A gid given twice makes two rows but one id.
void CSessionSettingWnd::SetAllowUserList(const SessSettingUserRows& rows, E_SESS_ALLOWLIST_TYPE type)
{
    if (type != E_SESS_ALLOWLIST_MUTE && type != E_SESS_ALLOWLIST_ANNOUNCEMENT) {
        return;
    }
    CParticipantListView* list = _userList(type);
    std::set<qint64>& ids = type == E_SESS_ALLOWLIST_ANNOUNCEMENT ? m_announceEditors : m_muteAllowList;
    list->show();
    list->Clear();
    ids.clear();
    for (const SessSettingUserRow& row : rows) {
        ParticipantItemInfo info;
        info.avatarPath = row.iconPath;
        info.name = row.name;
        info.userId = row.gid;
        list->AddItem(info);
        ids.insert(row.gid);
    }
}

void CSessionSettingWnd::SetGroupAvatar(const QString& path)
{
    m_ui->avatarLabel->setPixmap(AvatarLoader::GetRoundPixmap(path, 64));
}

void CSessionSettingWnd::SetAvatarWidgetVisible(bool visible)
{
    m_ui->avatarWidget->setVisible(visible);
}

// Yields 0 when the combo is empty, as the missing data converts to 0.
qint64 CSessionSettingWnd::GetSelectedOwner() const
{
    return m_ui->comboBox->currentData(Qt::UserRole).toLongLong();
}

bool CSessionSettingWnd::IsAllowInvite() const
{
    return m_ui->allowInviteCheckbox->isChecked();
}

bool CSessionSettingWnd::IsAllowQuit() const
{
    return m_ui->allowQuitCheckbox->isChecked();
}

bool CSessionSettingWnd::IsAllowModifyName() const
{
    return m_ui->allowModifyCheckbox->isChecked();
}

bool CSessionSettingWnd::IsOnlyManagerUpload() const
{
    return m_ui->onlyManagerUploadCheckbox->isChecked();
}

// Compares end states, not clicks: starting from true, one click gives 0, and a second click gives
// -1 again.
int CSessionSettingWnd::GetFavChange() const
{
    const bool now = m_ui->favBtn->isChecked();
    return now == m_initialFav ? -1 : int(now);
}

int CSessionSettingWnd::GetNoDisturbChange() const
{
    const bool now = m_ui->noDisturbBtn->isChecked();
    return now == m_initialNoDisturb ? -1 : int(now);
}

bool CSessionSettingWnd::IsMuteAll() const
{
    return m_ui->muteAllBtn->isChecked();
}

// The stored ids outlast a switch to administrators only, so switching back brings the same people
// up again. If the button is disabled, the user could not have chosen it, and the stored ids are
// returned unchanged.
std::set<qint64> CSessionSettingWnd::GetAnnounceEditors() const
{
    if (m_ui->onlyManagerEditCheckbox->isChecked() && m_ui->onlyManagerEditCheckbox->isEnabled()) {
        return {};
    }
    return m_announceEditors;
}

// Unchecking hides the exempt members but keeps their ids, so checking the box again shows them
// once more.
void CSessionSettingWnd::_onMuteAllStateChanged(int state)
{
    if (state == Qt::Unchecked) {
        m_ui->allowGidListMuteListView->hide();
        m_ui->selectAllowMuteBtn->setEnabled(false);
    } else if (state == Qt::Checked) {
        m_ui->selectAllowMuteBtn->setEnabled(true);
        if (!m_muteAllowList.empty()) {
            m_ui->allowGidListMuteListView->show();
        }
    }
}

void CSessionSettingWnd::_onOnlyManagerCheckBoxSelected()
{
    m_ui->selectAnnounceWidget->hide();
}

void CSessionSettingWnd::_onSelectUserEditCheckboxSelected()
{
    m_ui->selectAnnounceWidget->show();
}

// Works only when invoked by one of the two buttons' signals; after a direct call sender() matches
// neither and nothing is emitted.
void CSessionSettingWnd::_onSessSettingSelectUserGids()
{
    if (sender() == m_ui->selectMotifiersUserBtn) {
        emit onUiSessSelectUserSelect(m_sessId, m_announceEditors, E_SESS_ALLOWLIST_ANNOUNCEMENT);
    } else if (sender() == m_ui->selectAllowMuteBtn) {
        emit onUiSessSelectUserSelect(m_sessId, m_muteAllowList, E_SESS_ALLOWLIST_MUTE);
    }
}

void CSessionSettingWnd::_onUiDisbaneBtnClicked()
{
    // The label tells the two roles of this button apart. Both sides go through tr() with the same
    // source text, so the comparison also holds in a translated interface; a change to the text
    // must be made in SetOwnerState too.
    if (m_ui->disbaneBtn->text() == tr("Become the Group Owner")) {
        emit onUIGroupBeingManager(m_sessId);
        // Leads to closeEvent, so onUiCloseWnd follows the request.
        close();
        return;
    }
    // The box runs its own loop; the dialog may be gone when it returns.
    QPointer<CSessionSettingWnd> self(this);
    const bool confirmed = ConfirmOk(this, tr("Are you sure to dismiss this group?"));
    if (self && confirmed) {
        emit onUIGroupDismiss(m_sessId);
        close();
    }
}

void CSessionSettingWnd::_onUiQuitBtnClicked()
{
    // An enabled combo means the user is the owner, who must hand the group over first. The box
    // only informs, so its answer is dropped.
    if (m_ui->comboBox->isEnabled()) {
        ConfirmOk(this, tr("Please transfer your ownership before quiting the group."));
        return;
    }
    QPointer<CSessionSettingWnd> self(this);
    const bool confirmed = ConfirmOk(this, tr("Are you sure to leave this group?"));
    if (self && confirmed) {
        // Unlike a dismissal, this does not close the dialog; that is left to the receiver.
        emit onUIGroupQuit(m_sessId);
    }
}

// Only announces the wish to save. The dialog stays open and must live until the receiver has read
// the getters.
void CSessionSettingWnd::_onUiOkBtnClicked()
{
    emit onUiSaveSetting(m_sessId);
}

// Does not close the dialog itself. If the receiver calls close(), closeEvent emits the same
// signal again, so handling it twice must do no harm.
void CSessionSettingWnd::_onUiCancelBtnClicked()
{
    emit onUiCloseWnd(m_sessId);
}

void CSessionSettingWnd::closeEvent(QCloseEvent* event)
{
    emit onUiCloseWnd(m_sessId);
    CCustomDialog::closeEvent(event);
}
