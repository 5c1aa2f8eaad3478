// The settings window and its controller over a settings model without a store: what each
// opening and closing stores (the model reports every write it could not hand on), the language,
// the hotkeys, the Server page per login kind, the password page and the daily report.

#include "../message_box_answer.h"
#include "ui/dialogs/setting_controller.h"
#include "ui/dialogs/app_setting_wnd.h"
#include "ui/web/notify_web_page.h"
#include "ui/dialogs/pwd_page_channel_obj.h"

#include "model/setting_model.h"
#include "platform/device_identity.h"
#include "platform/localization.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include "settings_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// A controller over a fresh model; the window is shown, not run modally, so the test goes on.
struct Fixture {
    // The hooks stand in for the program around the controller: each one records its argument in a
    // field below or returns a fixed value. The fields are initialised before this body runs, so
    // model and controller already exist here. The hooks capture this, so the fixture must stay
    // where it is while the controller can still call them.
    Fixture()
    {
        // The controller shares the model with the fixture, so a test can prepare settings and
        // read back what was stored through the same object.
        controller->Init({model, nullptr, nullptr, nullptr});
        CSettingController::Hooks hooks;
        hooks.runWindow = [](CAppSettingWnd* wnd) { wnd->show(); };
        hooks.restart = [this](bool) { ++restarts; };
        hooks.logout = [this](bool forgot) { logouts.push_back(forgot); };
        hooks.setAwayTime = [this](int minutes) { away = minutes; };
        hooks.setSendKeyMode = [this](int mode) { sendKey = mode; };
        // With no hotkey object to hand out, neither key sequence can be registered; the test of
        // the failed hotkeys is built on this.
        hooks.screenShotHotKey = [] { return nullptr; };
        hooks.activeWndHotKey = [] { return nullptr; };
        // The field is read at each call, so a test moves to another day by assigning to today.
        hooks.today = [this] { return today; };
        hooks.report = [this] { ++reports; };
        controller->SetHooks(std::move(hooks));
    }
    ~Fixture()
    {
        // A test that closed the window itself finds a null pointer here; otherwise the close
        // happens while the controller and the model are still alive.
        if (CAppSettingWnd* wnd = controller->GetSettingWnd()) {
            wnd->close();
        }
        // Closing the window may open a non-modal prompt, so the message boxes are collected after
        // it. topLevelWidgets() returns its own list, which the closing does not change.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<CCustomMessageBox*>(top)) {
                top->close();
            }
        }
        // The windows' web pages must be gone before the web engine's profile is.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The index is the page's place in the window's stack: 0 personal, 1 general, 2 password, 3
    // hotkeys, 4 server. The call returns with the window open because the runWindow hook just
    // shows it.
    CAppSettingWnd* Open(int page = 1)
    {
        controller->ShowSettingWnd(page);
        return controller->GetSettingWnd();
    }

    // The keys written while closing, each once.
    std::set<QString> CloseAndCollect(size_t expected)
    {
        // The spy is set up right before the close, so it counts the writes of the closing and not
        // those of an earlier preparation.
        QSignalSpy written(model.get(), &CSettingModel::onSetFieldFailed);
        controller->GetSettingWnd()->close();
        // The writes report their failure later, through the event loop, so the count is polled
        // for up to five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return size_t(written.count()) >= expected; }, 5000));
        // Another 100 ms lets a write beyond the expected number arrive; without it a surplus key
        // could be missed.
        QTest::qWait(100);
        std::set<QString> keys;
        for (const auto& args : written) {
            keys.insert(args.at(1).toString());
        }
        // The set drops repeated keys, so equal sizes prove that no key was written twice: three
        // writes of two keys would give 3 against 2.
        EXPECT_EQ(size_t(written.count()), keys.size());
        return keys;
    }

    std::shared_ptr<CSettingModel> model = std::make_shared<CSettingModel>();
    std::shared_ptr<CSettingController> controller = std::make_shared<CSettingController>();
    int restarts = 0;
    std::vector<bool> logouts;
    int away = 0;
    // -1 means that the hook was not called, as 0 is a real mode. For away, 0 plays the same part.
    int sendKey = -1;
    // A fixed date keeps the daily report independent of the clock.
    QString today = QStringLiteral("2026-12-14");
    int reports = 0;
};

// This key and the next are written at every closing, changed or not, so each expected set starts
// with the two.
const QString kFreeType = QLatin1String(CSettingModel::kUseFreeType);
const QString kAutoStartup = QLatin1String(CSettingModel::kAutoStartup);

// The window's check boxes of a setting each, with the model's getter and setter of that setting.
struct BoxSetting {
    // The object name under which the box is found in the window.
    const char* box;
    bool (CSettingModel::*get)() const;
    void (CSettingModel::*set)(bool);
};
const BoxSetting kBoxSettings[] = {
    {"checkbox_playTone", &CSettingModel::GetIsPlayMessgaeTone, &CSettingModel::SetPlayMessgaeTone},
    {"checkbox_isPopupCard", &CSettingModel::GetIsPopupCard, &CSettingModel::SetPopupCard},
    {"checkbox_isPopupWindow", &CSettingModel::GetIsPopupWindow, &CSettingModel::SetPopupWindow},
    {"allowReceiveShakeWnd", &CSettingModel::GetIsAllowRecvWinShake, &CSettingModel::SetAllowRecvWinShake},
};

// Before a case switches the named box: every other box starts at the value the named one is left
// without, so that a setting stored from a neighbour's box stores the wrong value, whatever the
// defaults are. The model's writes of this preparation are waited for (they are reported failed).
void OtherBoxesOpposite(CSettingModel& model, const char* switched)
{
    // The names are compared as text, since equal string literals need not share an address.
    const auto own = std::find_if(std::begin(kBoxSettings), std::end(kBoxSettings),
                                  [switched](const BoxSetting& b) { return std::strcmp(b.box, switched) == 0; });
    // own is dereferenced below, so a name that is not in the table has to stop here.
    ASSERT_NE(own, std::end(kBoxSettings)) << switched;
    // Example: the tone is on and is to be switched. The other three are set to on, and the
    // toggled tone ends off. Had the tone been stored from a neighbour's box, the model would hold
    // on and the comparison would fail.
    const bool before = (model.*own->get)();
    QSignalSpy written(&model, &CSettingModel::onSetFieldFailed);
    int writes = 0;
    for (const BoxSetting& other : kBoxSettings) {
        if (&other != own) {
            (model.*other.set)(before); // the switched box ends at !before
            ++writes;
        }
    }
    // Reports still under way would otherwise be counted by the spy in CloseAndCollect as writes
    // of the closing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() >= writes; }, 5000));
}

} // namespace

// Each case runs on a fixture of its own: edit one control, note what it shows, close, then
// compare the written keys, the model's value and the two hooks. A missing key shows a change that
// was lost, an extra one a setting written without a change.
TEST(SettingController, StoresOnCloseOnlyWhatChangedEachWithItsOwnValue)
{
    using Read = std::function<QString(CAppSettingWnd*)>;
    using Stored = std::function<QString(const CSettingModel&)>;
    // Readers take an object name and give the value as text, so that check boxes, spin boxes and
    // combo boxes fit one table. A checked box reads as "1".
    const auto box = [](const char* name) -> Read {
        return [name](CAppSettingWnd* w) { return QString::number(int(Child<QCheckBox>(w, name)->isChecked())); };
    };
    const auto spin = [](const char* name) -> Read {
        return [name](CAppSettingWnd* w) { return QString::number(Child<QSpinBox>(w, name)->value()); };
    };
    // Writes the model's bool in the form the box reader uses, so both sides compare as "0" or
    // "1".
    const auto flag = [](bool on) { return QString::number(int(on)); };
    const struct Case {
        const char* name;
        std::function<void(CAppSettingWnd*)> edit;
        const char* key; // nullptr: only the two that are always stored
        Read shown;      // the value the window shows after the edit
        Stored stored;   // the value the model keeps for the key
        const char* alsoKey = nullptr; // a second key the edit changes
        const char* box = nullptr;     // the check box the edit switches
    } cases[] = {
        {"unchanged", [](CAppSettingWnd*) {}, nullptr, nullptr, nullptr},
        {"tone", [](CAppSettingWnd* w) { Child<QCheckBox>(w, "checkbox_playTone")->toggle(); },
         CSettingModel::kPlayMessgaeTone, box("checkbox_playTone"),
         [flag](const CSettingModel& m) { return flag(m.GetIsPlayMessgaeTone()); }, nullptr, "checkbox_playTone"},
        {"popup card", [](CAppSettingWnd* w) { Child<QCheckBox>(w, "checkbox_isPopupCard")->toggle(); },
         CSettingModel::kPopupCard, box("checkbox_isPopupCard"),
         [flag](const CSettingModel& m) { return flag(m.GetIsPopupCard()); }, nullptr, "checkbox_isPopupCard"},
        {"popup window", [](CAppSettingWnd* w) { Child<QCheckBox>(w, "checkbox_isPopupWindow")->toggle(); },
         CSettingModel::kPopupWindow, box("checkbox_isPopupWindow"),
         [flag](const CSettingModel& m) { return flag(m.GetIsPopupWindow()); }, nullptr, "checkbox_isPopupWindow"},
        // Both popups switched, to opposite values: neither is stored with the other's.
        {"popup window beside the card",
         [](CAppSettingWnd* w) {
             auto* card = Child<QCheckBox>(w, "checkbox_isPopupCard");
             auto* window = Child<QCheckBox>(w, "checkbox_isPopupWindow");
             card->toggle();
             window->toggle();
             // Both boxes were toggled, so they differ now only if they differed before. If the
             // defaults became equal, the case could no longer tell the two settings apart, and
             // this check would say so.
             ASSERT_NE(card->isChecked(), window->isChecked());
         },
         CSettingModel::kPopupWindow, box("checkbox_isPopupWindow"),
         [flag](const CSettingModel& m) { return flag(m.GetIsPopupWindow()); }, CSettingModel::kPopupCard},
        {"poke", [](CAppSettingWnd* w) { Child<QCheckBox>(w, "allowReceiveShakeWnd")->toggle(); },
         CSettingModel::kAllowRecvWinShake, box("allowReceiveShakeWnd"),
         [flag](const CSettingModel& m) { return flag(m.GetIsAllowRecvWinShake()); }, nullptr, "allowReceiveShakeWnd"},
        {"download size", [](CAppSettingWnd* w) { Child<QSpinBox>(w, "autoDownloadSpinBox")->setValue(7); },
         CSettingModel::kAutoDownFileSize, spin("autoDownloadSpinBox"),
         [](const CSettingModel& m) { return QString::number(m.GetAutoDownFileSize()); }},
        {"away time", [](CAppSettingWnd* w) { Child<QSpinBox>(w, "awayTimeSpinBox")->setValue(9); },
         CSettingModel::kAwayTime, spin("awayTimeSpinBox"),
         [](const CSettingModel& m) { return QString::number(m.GetAwayTime()); }},
        {"send key", [](CAppSettingWnd* w) { Child<QComboBox>(w, "sendBtnBox")->setCurrentIndex(1); },
         CSettingModel::kHotKeySendMsg,
         [](CAppSettingWnd* w) { return QString::number(Child<QComboBox>(w, "sendBtnBox")->currentIndex()); },
         [](const CSettingModel& m) { return QString::number(m.GetSendMsgHotKey()); }},
        {"emptied hotkey", [](CAppSettingWnd* w) { Child<QKeySequenceEdit>(w, "keySequenceEdit")->clear(); },
         nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // This comes before Open so that the window starts from the prepared values; changing the
        // model under an open window would make the untouched boxes look edited.
        if (c.box) {
            OtherBoxesOpposite(*f.model, c.box);
        }
        CAppSettingWnd* wnd = f.Open();
        ASSERT_NE(wnd, nullptr);
        EXPECT_TRUE(wnd->isVisible());
        c.edit(wnd);
        // Read before the close, because the window is gone afterwards.
        const QString shown = c.shown ? c.shown(wnd) : QString();
        std::set<QString> expected{kFreeType, kAutoStartup};
        // Null entries add nothing. The tone case expects three keys, the case with both popups
        // four, and "unchanged" just the two basic ones.
        for (const char* key : {c.key, c.alsoKey}) {
            if (key) {
                expected.insert(QLatin1String(key));
            }
        }
        EXPECT_EQ(f.CloseAndCollect(expected.size()), expected);
        // The controller gives up its pointer on closing, so a caller must not keep using the
        // window it got from Open.
        EXPECT_EQ(f.controller->GetSettingWnd(), nullptr);
        // Each key with the value of its own control, not of a neighbour's.
        if (c.stored) {
            EXPECT_EQ(c.stored(*f.model), shown);
        }
        // The hook has to run when the away time was edited and stay silent in the other cases,
        // where the field keeps its initial 0. The comparison is of pointers, so a case without a
        // key compares as different.
        EXPECT_EQ(f.away, c.key == CSettingModel::kAwayTime ? 9 : 0);
        EXPECT_EQ(f.sendKey, c.key == CSettingModel::kHotKeySendMsg ? 1 : -1);
    }
}

TEST(SettingController, HotKeysThatCannotBeRegisteredAreNotStoredAndNamedInOnePrompt)
{
    Fixture f;
    CAppSettingWnd* wnd = f.Open(3);
    // Both editors get a sequence that differs from the stored one, so closing has to try to
    // register both.
    Child<QKeySequenceEdit>(wnd, "keySequenceEdit")->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+7")));
    Child<QKeySequenceEdit>(wnd, "keySequenceEdit_2")->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+8")));
    // Neither hotkey key may appear among the writes: a sequence that does not work must not
    // replace the one in the settings.
    EXPECT_EQ(f.CloseAndCollect(2), (std::set<QString>{kFreeType, kAutoStartup}));
    CCustomMessageBox* prompt = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Boxes that were closed but not yet deleted can still be in the list, hence the check for
        // visibility.
        if (auto* box = qobject_cast<CCustomMessageBox*>(top); box && box->isVisible()) {
            prompt = box;
        }
    }
    ASSERT_NE(prompt, nullptr);
    // Both names stand in one text, joined by a comma, the show/hide key first although its editor
    // was filled second.
    EXPECT_EQ(prompt->titleLabel()->text(),
              QStringLiteral("Failed to set Show/Hide Velmo,Screenshot shortcut key, please reset!"));
    EXPECT_FALSE(prompt->isModal());
    // The model still holds the sequences it had before the visit.
    EXPECT_EQ(f.model->GetHotKeyScreenShot(), QStringLiteral("Alt+2"));
    EXPECT_EQ(f.model->GetHotKeyActiveWnd(), QStringLiteral("Alt+1"));
}

TEST(SettingController, LanguageIsStoredBeforeTheRestartQuestion)
{
    Fixture f;
    CAppSettingWnd* wnd = f.Open();
    auto* languages = Child<QComboBox>(wnd, "langCombox");
    // The language is kept outside the fixture and would carry over into later tests, so it is put
    // back at the end.
    const QString before = CLocalization::GetLangCode();
    // The next entry, wrapping at the end: with three languages and index 2 this gives (2 + 1) % 3
    // = 0.
    const int other = (languages->currentIndex() + 1) % languages->count();
    const QString otherCode = CLocalization::GetLangCodeByDisplayName(languages->itemText(other));
    ASSERT_NE(otherCode, before);
    QString storedWhenAsked;
    QTimer peek;
    // The question is asked and answered inside setCurrentIndex, so the test cannot look in
    // between by itself. The timer fires while the box is open and notes the language at that
    // moment; the isEmpty check keeps the first reading.
    QObject::connect(&peek, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<CCustomMessageBox*>(top) && top->isVisible() && storedWhenAsked.isEmpty()) {
                storedWhenAsked = CLocalization::GetLangCode();
            }
        }
    });
    peek.start(1);
    {
        // The answer must be prepared before the index changes, as setCurrentIndex does not return
        // until the question is answered.
        MessageBoxAnswer cancel(QDialogButtonBox::Cancel);
        languages->setCurrentIndex(other);
        EXPECT_TRUE(cancel.asked);
        EXPECT_EQ(cancel.text, QStringLiteral("The language setting will take effect at the next startup. Restart now?"));
    }
    EXPECT_EQ(storedWhenAsked, otherCode);
    // Cancel refuses the restart, not the language: the new code stays stored and the restart
    // counter stays at 0.
    EXPECT_EQ(CLocalization::GetLangCode(), otherCode);
    EXPECT_EQ(f.restarts, 0);
    {
        MessageBoxAnswer ok(QDialogButtonBox::Ok);
        // It has to be yet another entry, because a combo box does not signal a change to the
        // index it already has.
        languages->setCurrentIndex((other + 1) % languages->count());
        EXPECT_TRUE(ok.asked);
    }
    EXPECT_EQ(f.restarts, 1);
    CLocalization::SetLangCode(before);
}

// The restart the language asks for ends the visit without the window's close: what else was
// changed in it is stored before the restart, not lost with it.
TEST(SettingController, ChangesOfTheVisitAreStoredBeforeTheLanguageRestart)
{
    Fixture f;
    CAppSettingWnd* wnd = f.Open();
    auto* tone = Child<QCheckBox>(wnd, "checkbox_playTone");
    auto* languages = Child<QComboBox>(wnd, "langCombox");
    const QString before = CLocalization::GetLangCode();
    tone->click();
    const bool toneWanted = tone->isChecked();
    // The click has changed the box alone; the model still has the old value, so a new value seen
    // later must come from the restart path.
    ASSERT_NE(toneWanted, f.model->GetIsPlayMessgaeTone());
    QSignalSpy written(f.model.get(), &CSettingModel::onSetFieldFailed);
    std::vector<bool> toneAtRestart;
    // These hooks replace the fixture's, so the restart is seen here and f.restarts is not counted
    // up.
    CSettingController::Hooks hooks;
    hooks.runWindow = [](CAppSettingWnd* w) { w->show(); };
    // The model is read inside the hook, which shows the order: a value stored after the restart
    // had begun would be recorded as the old one.
    hooks.restart = [&](bool) { toneAtRestart.push_back(f.model->GetIsPlayMessgaeTone()); };
    f.controller->SetHooks(std::move(hooks));
    {
        MessageBoxAnswer ok(QDialogButtonBox::Ok);
        languages->setCurrentIndex((languages->currentIndex() + 1) % languages->count());
        EXPECT_TRUE(ok.asked);
    }
    // One restart for one answer, and the element must exist before it is read below.
    ASSERT_EQ(toneAtRestart.size(), 1U);
    EXPECT_EQ(toneAtRestart[0], toneWanted) << "the tone's switch is in the model when the restart begins";
    // And on its way to the store (this model has none: the write reports that it failed).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Other keys are written along with it, so the key is searched for instead of counting
            // the writes.
            return std::any_of(written.begin(), written.end(), [](const QList<QVariant>& args) {
                return args.at(1).toString() == QLatin1String(CSettingModel::kPlayMessgaeTone);
            });
        },
        5000));
    CLocalization::SetLangCode(before);
}

TEST(SettingController, ServerPageFollowsTheLoginKind)
{
    for (int flag : {1, 0}) {
        SCOPED_TRACE(flag);
        // Set before the window opens, since the page takes its form from the flag when it is
        // shown. The flag outlives the fixture and is set back to 0 after the loop.
        SetCustomServerFlag(flag);
        Fixture f;
        CAppSettingWnd* wnd = f.Open(4);
        auto* inner = Child<QLineEdit>(wnd, "innerOrBuinLineEdit");
        EXPECT_EQ(Child<QLabel>(wnd, "innerOrBuinLabel")->text(),
                  flag == 1 ? QStringLiteral("Intranet server address:") : QStringLiteral("Switchboard number"));
        EXPECT_EQ(Child<QComboBox>(wnd, "serverTypeComBox")->currentIndex(), flag == 1 ? 0 : 1);
        // isVisibleTo counts every hidden parent up to the window. Page 4 therefore has to be the
        // current one, as a stacked widget hides its other pages.
        EXPECT_EQ(Child(wnd, "portLineEdit")->isVisibleTo(wnd), flag == 1);
        // No outer host is known before the cloud-DNS answer.
        EXPECT_FALSE(Child(wnd, "outerLineEdit")->isVisibleTo(wnd));
        // The test emits the model's signal itself, in place of a real lookup. The arguments are
        // outer host, inner host, port and switchboard number; flag 1 shows the first three, flag
        // 0 the number.
        emit f.model->onGetCloudDnsAddressFromFileSucc(QStringLiteral("outer.example"), QStringLiteral("inner.example"),
                                                       8443, 77);
        if (flag == 1) {
            EXPECT_EQ(inner->text(), QStringLiteral("inner.example"));
            EXPECT_EQ(Child<QLineEdit>(wnd, "outerLineEdit")->text(), QStringLiteral("outer.example"));
            EXPECT_TRUE(Child(wnd, "outerLineEdit")->isVisibleTo(wnd));
            EXPECT_EQ(Child<QLineEdit>(wnd, "portLineEdit")->text(), QStringLiteral("8443"));
        } else {
            EXPECT_EQ(inner->text(), QStringLiteral("77"));
        }
        // The fields inform and cannot be edited, whichever login kind is shown.
        for (const char* name : {"serverTypeComBox", "innerOrBuinLineEdit", "outerLineEdit", "portLineEdit"}) {
            EXPECT_FALSE(Child(wnd, name)->isEnabled()) << name;
        }
    }
    SetCustomServerFlag(0);
}

TEST(SettingController, DailyReportOnceADayForCustomServers)
{
    Fixture f;
    SetCustomServerFlag(1);
    // The model remembers the date of the last report. Two calls on the 14th give one report, the
    // 15th gives the second, and on the 16th the flag is 0, so the count stays at 2.
    f.controller->_onLoadAllSettingsDone();
    f.controller->_onLoadAllSettingsDone();
    EXPECT_EQ(f.reports, 1);
    EXPECT_EQ(f.model->GetMarkDateForUploadServerData(), QStringLiteral("2026-12-14"));
    f.today = QStringLiteral("2026-12-15");
    f.controller->_onLoadAllSettingsDone();
    EXPECT_EQ(f.reports, 2);
    SetCustomServerFlag(0);
    f.today = QStringLiteral("2026-12-16");
    f.controller->_onLoadAllSettingsDone();
    EXPECT_EQ(f.reports, 2);
}

TEST(SettingController, PasswordPageWithoutRightAndItsForgotPasswordRequest)
{
    Fixture f;
    CAppSettingWnd* wnd = f.Open(0);
    QSignalSpy asked(wnd, &CAppSettingWnd::onUiSwitchSelfPassword);
    auto* stack = Child<QStackedWidget>(wnd, "contentStackWidget");
    // The second click finds the page already open and must ask again: the right may have changed
    // meanwhile.
    Child<QPushButton>(wnd, "passwdBtn")->click();
    Child<QPushButton>(wnd, "passwdBtn")->click();
    EXPECT_EQ(asked.count(), 2);
    EXPECT_EQ(stack->currentIndex(), 2);
    // Without the right the page holds the notice and no channel.
    EXPECT_EQ(wnd->PasswordChannel(), nullptr);
    // The callback may come after the test: it writes into a shared text.
    auto text = std::make_shared<QString>();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // toPlainText answers later through a callback. Each round asks again and then waits,
            // which lets the event loop deliver the answer; the lambda holds its own share of the
            // text.
            wnd->PasswordPage()->toPlainText([text](const QString& t) { *text = t; });
            QTest::qWait(100);
            return text->contains(QStringLiteral("No permission to modify password"));
        },
        20000))
        << text->toStdString() << " / " << wnd->PasswordPage()->url().toString().left(60).toStdString();

    // The channel is there as soon as the call returns, so the test need not wait for the address
    // to load.
    wnd->LoadPasswordPage(QUrl(QStringLiteral("http://127.0.0.1:9/pwd/index.html?token=x")));
    ASSERT_NE(wnd->PasswordChannel(), nullptr);
    // Another path on the same host and port is allowed, another host is not, so a link cannot
    // lead the page away from the password server.
    EXPECT_TRUE(wnd->PasswordPage()->Allows(QUrl(QStringLiteral("http://127.0.0.1:9/other"))));
    EXPECT_FALSE(wnd->PasswordPage()->Allows(QUrl(QStringLiteral("http://elsewhere.example/"))));
    // An event other than the forgotten-password one must not log the user out; the next event
    // does, and passes true to the hook.
    wnd->PasswordChannel()->HandleJsEvent(QStringLiteral("login"), QStringLiteral("{}"));
    EXPECT_TRUE(f.logouts.empty());
    wnd->PasswordChannel()->HandleJsEvent(QStringLiteral("openForgotPwd_ForgotPwd"), QString());
    EXPECT_EQ(f.logouts, std::vector<bool>{true});
}
