// The session settings dialog: arrangement by type and role, read-back, toggles and the
// confirmations before it reports destructive actions.

#include "../message_box_answer.h"
#include "data/datamgr/session_sync_rules.h"
#include "ui/chat/widgets/participant_list.h"
#include "ui/chat/widgets/session_setting_wnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The form's widgets by their object names.
struct Form {
    explicit Form(QWidget& wnd) : w(wnd) {}
    // The lookup matches class as well as object name and reaches nested children, so a widget
    // renamed or retyped in the form fails here with its name in the message. EXPECT does not end
    // the test; the null is still returned.
    template <typename T = QWidget>
    T* get(const char* name) const
    {
        T* found = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // A reference, so a Form must not outlive the dialog it looks into; the temporaries written as
    // Form(wnd) last for one statement.
    QWidget& w;
};

// Both ids lie just above 2^32 (4294967296). A gid cut to 32 bits on its way through the dialog
// would come back as 5 or 6 and fail the comparisons.
constexpr qint64 kAlice = 4294967301;
constexpr qint64 kBob = 4294967302;

SessSettingUserRows Rows(std::initializer_list<qint64> gids)
{
    SessSettingUserRows rows;
    for (qint64 gid : gids) {
        SessSettingUserRow row;
        row.gid = gid;
        row.name = QStringLiteral("user %1").arg(gid);
        rows.push_back(row);
    }
    return rows;
}

// Each row gets a fresh dialog, so nothing carries over from the row before. The type is set first
// and the owner state second, then every column is checked against the widgets.
TEST(CSessionSettingWnd, ArrangesItselfByTypeGroupFlagAndRole)
{
    const struct Case {
        int type;
        bool isGroup;
        bool hasOwner;
        int role;
        const char* title;
        const char* fav;
        bool groupShown;
        // Equals isGroup in each row, not the type: type 1 with isGroup false still has the group
        // section and title but no upload choice.
        bool uploadShown;
        // False for types 10 and 11, in step with muteEnabled; the role plays no part in either.
        bool favShown;
        bool muteEnabled;
        const char* dismissText;
        // True for role 2, and also when the group has no owner: the same button then carries the
        // other caption and is open to role 0.
        bool dismissEnabled;
        // Roles 1 and 2 may change the permissions, role 0 may not. One column serves both the
        // invite box and the quit button.
        bool permissionsEnabled;
        // With an owner, role 2 gives 2, role 1 gives 1 and role 0 gives 3; without an owner the
        // mode is 0.
        int ownerMode;
    } cases[] = {
        {0, false, true, 0, "Chat session settings", "Add to frequent contacts", false, false, true, true,
            "Dismiss this group", false, false, 3},
        {10, false, true, 0, "Chat session settings", "Add to frequent contacts", false, false, false, false,
            "Dismiss this group", false, false, 3},
        {1, true, true, 2, "Group settings", "Add to common group", true, true, true, true, "Dismiss this group", true,
            true, 2},
        {1, true, true, 1, "Group settings", "Add to common group", true, true, true, true, "Dismiss this group", false,
            true, 1},
        {1, true, true, 0, "Group settings", "Add to common group", true, true, true, true, "Dismiss this group", false,
            false, 3},
        {1, false, true, 2, "Group settings", "Add to common group", true, false, true, true, "Dismiss this group", true,
            true, 2},
        {11, true, false, 0, "Group settings", "Add to common group", true, true, false, false,
            "Become the Group Owner", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " group " << c.isGroup << " role " << c.role);
        CSessionSettingWnd wnd;
        // -1 stands for an owner state that has not been set yet, so it must be read before
        // SetOwnerState.
        EXPECT_EQ(wnd.GetOwnerMode(), -1);
        wnd.SetSessType(c.type, c.isGroup);
        wnd.SetOwnerState(c.hasOwner, c.role);
        // A child of a hidden window reports isVisible() as false whatever its own flag says, so
        // the visibility columns mean something only once the dialog is shown.
        wnd.show();
        const Form form(wnd);
        EXPECT_EQ(wnd.windowTitle(), QLatin1String(c.title));
        EXPECT_EQ(form.get<QCheckBox>("favBtn")->text(), QLatin1String(c.fav));
        EXPECT_EQ(form.get<QWidget>("groupSettingWidget")->isVisible(), c.groupShown);
        EXPECT_EQ(form.get<QWidget>("multiSessQuitWidget")->isVisible(), c.groupShown);
        EXPECT_EQ(form.get<QRadioButton>("allowAllUploadCheckbox")->isVisible(), c.uploadShown);
        EXPECT_EQ(form.get<QRadioButton>("onlyManagerUploadCheckbox")->isVisible(), c.uploadShown);
        EXPECT_EQ(form.get<QCheckBox>("favBtn")->isVisible(), c.favShown);
        EXPECT_EQ(form.get<QCheckBox>("muteAllBtn")->isEnabled(), c.muteEnabled);
        EXPECT_EQ(form.get<QPushButton>("disbaneBtn")->text(), QLatin1String(c.dismissText));
        EXPECT_EQ(form.get<QPushButton>("disbaneBtn")->isEnabled(), c.dismissEnabled);
        EXPECT_EQ(form.get<QCheckBox>("allowInviteCheckbox")->isEnabled(), c.permissionsEnabled);
        EXPECT_EQ(form.get<QPushButton>("quitBtn")->isEnabled(), c.permissionsEnabled);
        // The owner chooser opens in mode 2 alone; the administrator's mode 1 enables the
        // permissions but not this.
        EXPECT_EQ(form.get<QComboBox>("comboBox")->isEnabled(), c.ownerMode == 2);
        EXPECT_EQ(wnd.GetOwnerMode(), c.ownerMode);
        EXPECT_FALSE(form.get<QCheckBox>("autoTransBtn")->isVisible());
        if (c.type == 0 || c.type == 10) {
            EXPECT_EQ(wnd.height(), 230);
        }
    }
}

// The change getters compare a box with the value last given to its setter: -1 means no
// difference, otherwise the new state comes back as 0 or 1. The dialog is never shown here.
TEST(CSessionSettingWnd, GettersReportOnlyChanges)
{
    CSessionSettingWnd wnd;
    wnd.SetSessId(QStringLiteral("g-1"));
    wnd.SetSessType(1, true);
    wnd.SetOwnerState(true, 2);
    wnd.SetFav(true);
    wnd.SetNoDisturb(false);
    EXPECT_EQ(wnd.GetFavChange(), -1);
    EXPECT_EQ(wnd.GetNoDisturbChange(), -1);
    // Favourite goes from true to false and reads 0; do-not-disturb goes from false to true and
    // reads 1.
    Form(wnd).get<QCheckBox>("favBtn")->setChecked(false);
    Form(wnd).get<QCheckBox>("noDisturbBtn")->setChecked(true);
    EXPECT_EQ(wnd.GetFavChange(), 0);
    EXPECT_EQ(wnd.GetNoDisturbChange(), 1);

    wnd.AddOwnerComboItem(QStringLiteral("Alice"), kAlice);
    wnd.AddOwnerComboItem(QStringLiteral("Bob"), kBob);
    wnd.SetCurrentOwner(kBob);
    EXPECT_EQ(wnd.GetSelectedOwner(), kBob);
    wnd.SetCurrentOwner(99);
    EXPECT_EQ(wnd.GetSelectedOwner(), kBob) << "an unknown owner leaves the choice";
    // With no entries left there is no gid to report, and the getter answers 0.
    wnd.ClearOwnerCombo();
    EXPECT_EQ(wnd.GetSelectedOwner(), 0);

    // The first argument is the right to edit, the second the value. The value must read back even
    // though the radio buttons are disabled.
    wnd.SetUploadPermission(false, true);
    EXPECT_TRUE(wnd.IsOnlyManagerUpload());
    EXPECT_FALSE(Form(wnd).get<QRadioButton>("allowAllUploadCheckbox")->isEnabled());
    // Role 2 on its own leaves quitBtn enabled, as the table above shows; this later call closes
    // it again.
    wnd.SetAllowQuit(false);
    EXPECT_FALSE(wnd.IsAllowQuit());
    EXPECT_FALSE(Form(wnd).get<QPushButton>("quitBtn")->isEnabled());
    wnd.SetAllowInvite(true);
    wnd.SetAllowModifyName(true);
    EXPECT_TRUE(wnd.IsAllowInvite());
    EXPECT_TRUE(wnd.IsAllowModifyName());

    // Editors read back empty while only administrators may edit.
    wnd.SetAnnounceEditorList(true, Rows({kAlice, kBob}));
    EXPECT_TRUE(Form(wnd).get<QRadioButton>("selectUserEditCheckbox")->isChecked());
    EXPECT_EQ(wnd.GetAnnounceEditors(), (std::set<qint64>{kAlice, kBob}));
    EXPECT_EQ(Form(wnd).get<CParticipantListView>("selectUserListview")->RowCount(), 2);
    // click() emits clicked as well as toggled, as a press by the user does, so the handlers
    // behind either signal run.
    Form(wnd).get<QRadioButton>("onlyManagerEditCheckbox")->click();
    EXPECT_TRUE(wnd.GetAnnounceEditors().empty());
    // isHidden() reads the widget's own flag. isVisible() would be false both before and after the
    // click, because the dialog is not shown.
    EXPECT_TRUE(Form(wnd).get<QWidget>("selectAnnounceWidget")->isHidden());
    Form(wnd).get<QRadioButton>("selectUserEditCheckbox")->click();
    EXPECT_FALSE(Form(wnd).get<QWidget>("selectAnnounceWidget")->isHidden());
    // A reader who cannot edit sees the list the server keeps.
    wnd.SetAnnounceEditorList(false, Rows({kAlice}));
    // The same radio state emptied the list above; only the missing right to edit differs, and the
    // list now comes back as it was given.
    Form(wnd).get<QRadioButton>("onlyManagerEditCheckbox")->setChecked(true);
    EXPECT_EQ(wnd.GetAnnounceEditors(), (std::set<qint64>{kAlice}));
    EXPECT_FALSE(Form(wnd).get<QPushButton>("selectMotifiersUserBtn")->isEnabled());

    QSignalSpy select(&wnd, &CSessionSettingWnd::onUiSessSelectUserSelect);
    wnd.SetAnnounceEditorList(true, Rows({kBob}));
    // click() does nothing on a disabled button, so one signal also proves that the new list with
    // the right to edit has enabled it again.
    Form(wnd).get<QPushButton>("selectMotifiersUserBtn")->click();
    ASSERT_EQ(select.count(), 1);
    EXPECT_EQ(select.at(0).at(0).toString(), QStringLiteral("g-1"));
    EXPECT_EQ(select.at(0).at(2).value<E_SESS_ALLOWLIST_TYPE>(), E_SESS_ALLOWLIST_ANNOUNCEMENT);
    EXPECT_EQ(select.at(0).at(1).value<std::set<qint64>>(), (std::set<qint64>{kBob}));
}

// Muting opens the whitelist and its button, and unmuting closes both. The list needs a second
// condition, that it holds rows, which the dialog named fresh tests apart from the first.
TEST(CSessionSettingWnd, BanAllTogglesTheWhitelist)
{
    CSessionSettingWnd wnd;
    wnd.SetSessType(1, true);
    wnd.SetOwnerState(true, 2);
    wnd.show();
    SessMuteInfo mute;
    mute.mute = true;
    wnd.SetMuteSetting(true, mute, Rows({kAlice}));
    const Form form(wnd);
    EXPECT_TRUE(wnd.IsMuteAll());
    EXPECT_TRUE(form.get<QPushButton>("selectAllowMuteBtn")->isEnabled());
    EXPECT_TRUE(form.get<CParticipantListView>("allowGidListMuteListView")->isVisible());
    EXPECT_EQ(wnd.GetMuteAllowList(), (std::set<qint64>{kAlice}));

    // The box starts ticked, so this click turns muting off and the next one turns it on again.
    form.get<QCheckBox>("muteAllBtn")->click();
    EXPECT_FALSE(form.get<CParticipantListView>("allowGidListMuteListView")->isVisible());
    EXPECT_FALSE(form.get<QPushButton>("selectAllowMuteBtn")->isEnabled());
    form.get<QCheckBox>("muteAllBtn")->click();
    EXPECT_TRUE(form.get<CParticipantListView>("allowGidListMuteListView")->isVisible());

    // An empty whitelist stays hidden; the button to fill it comes back.
    wnd.SetMuteSetting(true, SessMuteInfo(), {});
    EXPECT_FALSE(form.get<CParticipantListView>("allowGidListMuteListView")->isVisible());
    form.get<QCheckBox>("muteAllBtn")->click();
    EXPECT_TRUE(form.get<QPushButton>("selectAllowMuteBtn")->isEnabled());
    EXPECT_TRUE(form.get<CParticipantListView>("allowGidListMuteListView")->isVisible()) << "the old whitelist is still held";

    CSessionSettingWnd fresh;
    fresh.show();
    fresh.SetMuteSetting(true, SessMuteInfo(), {});
    // Ticking enables the button although no rows were ever given, while the list stays hidden for
    // want of rows.
    Form(fresh).get<QCheckBox>("muteAllBtn")->click();
    EXPECT_TRUE(Form(fresh).get<QPushButton>("selectAllowMuteBtn")->isEnabled());
    EXPECT_FALSE(Form(fresh).get<CParticipantListView>("allowGidListMuteListView")->isVisible());

    // Without the right to edit nothing can be toggled.
    CSessionSettingWnd reader;
    mute.mute = true;
    // Muting is on and the whitelist has an entry, so the missing right alone accounts for both
    // disabled controls.
    reader.SetMuteSetting(false, mute, Rows({kBob}));
    EXPECT_FALSE(Form(reader).get<QCheckBox>("muteAllBtn")->isEnabled());
    EXPECT_FALSE(Form(reader).get<QPushButton>("selectAllowMuteBtn")->isEnabled());
}

// Closes the next message box without choosing, as the title bar's close button does.
class MessageBoxDecline {
public:
    // Create it before the click that opens the box: the box is answered while click() is still
    // running, so the timer must already be ticking.
    MessageBoxDecline()
    {
        // The connection ends with m_timer, a member, so the captured this cannot be used after
        // the object is gone.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // topLevelWidgets() lists hidden windows too, hence the visibility check next to
                // the cast.
                auto* box = qobject_cast<CCustomMessageBox*>(top);
                if (box && box->isVisible()) {
                    // Stopped before the box is closed, so that one helper answers one box.
                    m_timer.stop();
                    asked = true;
                    box->reject();
                    return;
                }
            }
        });
        m_timer.start(10);
    }
    // Stays false if no box appeared, which tells a declined question from one that was never
    // asked.
    bool asked = false;

private:
    QTimer m_timer;
};

// The braces around each step end one helper before the next begins, so two timers never compete
// for the same box. The spies run through all the steps, so their counts add up.
TEST(CSessionSettingWnd, DestructiveActionsAskFirst)
{
    CSessionSettingWnd wnd;
    wnd.SetSessId(QStringLiteral("g-2"));
    wnd.SetSessType(1, true);
    wnd.SetOwnerState(true, 2);
    wnd.show();
    QSignalSpy dismissed(&wnd, &CSessionSettingWnd::onUIGroupDismiss);
    QSignalSpy quit(&wnd, &CSessionSettingWnd::onUIGroupQuit);
    QSignalSpy closed(&wnd, &CSessionSettingWnd::onUiCloseWnd);
    {
        MessageBoxDecline decline;
        Form(wnd).get<QPushButton>("disbaneBtn")->click();
        EXPECT_TRUE(decline.asked);
        EXPECT_EQ(dismissed.count(), 0);
        EXPECT_TRUE(wnd.isVisible());
    }
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        // The hint is answered with Ok as well, so a count of 0 cannot be put down to a refusal.
        Form(wnd).get<QPushButton>("quitBtn")->click();
        EXPECT_TRUE(answer.asked);
        EXPECT_EQ(answer.text, QStringLiteral("Please transfer your ownership before quiting the group."));
        EXPECT_EQ(quit.count(), 0) << "the owner only sees the hint";
    }
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        Form(wnd).get<QPushButton>("disbaneBtn")->click();
        EXPECT_EQ(answer.text, QStringLiteral("Are you sure to dismiss this group?"));
        // The declined click above added nothing, so this one signal belongs to the confirmed
        // click.
        ASSERT_EQ(dismissed.count(), 1);
        EXPECT_EQ(dismissed.at(0).at(0).toString(), QStringLiteral("g-2"));
        EXPECT_FALSE(wnd.isVisible());
        EXPECT_EQ(closed.count(), 1);
    }

    CSessionSettingWnd member;
    member.SetSessId(QStringLiteral("g-3"));
    member.SetSessType(1, true);
    member.SetOwnerState(true, 0);
    // Role 0 leaves quitBtn disabled, and a click on it would do nothing; the right to quit has to
    // be granted after the owner state.
    member.SetAllowQuit(true);
    member.show();
    QSignalSpy memberQuit(&member, &CSessionSettingWnd::onUIGroupQuit);
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        Form(member).get<QPushButton>("quitBtn")->click();
        EXPECT_EQ(answer.text, QStringLiteral("Are you sure to leave this group?"));
        EXPECT_EQ(memberQuit.count(), 1);
        EXPECT_TRUE(member.isVisible()) << "the controller closes it";
    }

    CSessionSettingWnd orphan;
    orphan.SetSessType(1, true);
    orphan.SetOwnerState(false, 0);
    orphan.show();
    QSignalSpy becoming(&orphan, &CSessionSettingWnd::onUIGroupBeingManager);
    // No helper is waiting here: taking over a group without an owner is reported at once, with no
    // question.
    Form(orphan).get<QPushButton>("disbaneBtn")->click();
    EXPECT_EQ(becoming.count(), 1);
    EXPECT_FALSE(orphan.isVisible());

    // The member's dialog is still open, as quitting did not close it. One close signal is
    // expected over both buttons together.
    QSignalSpy saved(&member, &CSessionSettingWnd::onUiSaveSetting);
    QSignalSpy cancelled(&member, &CSessionSettingWnd::onUiCloseWnd);
    Form(member).get<QPushButton>("okBtn")->click();
    Form(member).get<QPushButton>("cancelBtn")->click();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(cancelled.count(), 1);
}

} // namespace
