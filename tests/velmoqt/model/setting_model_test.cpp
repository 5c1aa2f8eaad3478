// The settings model on a real settings data manager over a temporary folder, with no server: the
// defaults and parse rules of the settings copy, the default receive folder, reporting a write the
// store refused, the password digests and the failure texts.

#include "model_hub.h"
#include "model_tasks.h"
#include "session_model_test_access.h"
#include "setting_model.h"

#include "info_service.h"
#include "setting_data_mgr.h"
#include "workspace_store_test_env.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

using velmo::model_test::TestModelContext;
using velmo::store_test::Scalar;

// The settings model takes only the settings data manager of the application model.
std::shared_ptr<TestModelContext> SettingsOnly(std::shared_ptr<CSettingDataMgr> settings)
{
    // All other managers stay null, so these tests reach nothing but the settings manager through
    // the context.
    auto context = std::make_shared<TestModelContext>();
    context->setting = std::move(settings);
    return context;
}

// The model is a member built before SetUp installs any context, so it has to look the context up
// when it is used. The tests that swap the context later lean on the same thing.
class SettingModelTest : public velmo::store_test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Comes after the base SetUp, which prepares the folder that the manager's database goes
        // into.
        m_settings = std::make_shared<CSettingDataMgr>();
        m_settings->Init(55);
        SetModelContext(SettingsOnly(m_settings));
    }
    void TearDown() override
    {
        // The context shares ownership of the manager, so it is dropped first; otherwise resetting
        // m_settings below would not be the last release.
        SetModelContext(nullptr);
        // The model and its manager go before the folder does.
        velmo::model_test::ReleaseAndWait(m_model);
        m_settings.reset();
        StoreTest::TearDown();
    }
    // The stored row of key ("<absent>" when none), read from the settings database. The manager
    // opens the file on its queue: any answer of it comes after that, so the file is read only then.
    QString StoredValue(const QString& key)
    {
        (void)m_settings->GetVersion(QStringLiteral("globalVer"));
        // The key goes into the SQL as it is, so it must hold no single quote.
        const QString sql = QStringLiteral("SELECT value FROM t_setting WHERE key = '%1'").arg(key);
        const QVariant value = Scalar(Inspect(DbDir() + "/setting.db"), sql);
        // An invalid value means no row, which keeps a missing key apart from one stored with
        // empty text.
        return value.isValid() ? value.toString() : QStringLiteral("<absent>");
    }
    // Rows written behind the model's back, then read into its copy.
    void LoadStored(const std::vector<std::pair<QString, QString>>& rows)
    {
        for (const auto& [key, value] : rows) {
            ErrInfo err;
            // A failed assertion leaves only this helper; the calling test goes on.
            ASSERT_TRUE(m_settings->SetField(key, value, false, err));
        }
        // The load finishes later, so the wait watches one value as a sentinel: rows must set
        // kSettingImOpenReceiptList to "loaded", or this times out after five seconds.
        m_model->LoadLocalSettings();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->GetReceiptOpenSessList() == "loaded"; }, 5000));
    }

    std::shared_ptr<CSettingDataMgr> m_settings;
    std::shared_ptr<CSettingModel> m_model = model_tasks::MakeSharedQObject<CSettingModel>();
};

// Nothing is loaded here, so these are the answers for keys missing from the copy.
TEST_F(SettingModelTest, BeforeAnyLoadEveryGetterAnswersItsDefault)
{
    EXPECT_TRUE(m_model->GetIsPopupCard());
    EXPECT_TRUE(m_model->GetIsAllowRecvWinShake());
    EXPECT_FALSE(m_model->GetIsPlayMessgaeTone());
    EXPECT_FALSE(m_model->GetIsPopupWindow());
    EXPECT_FALSE(m_model->GetIsAutoStartup());
    EXPECT_EQ(m_model->GetAwayTime(), 5);
    EXPECT_EQ(m_model->GetAutoDownFileSize(), 5);
    EXPECT_EQ(m_model->GetDocFileSendMode(), -1);
    EXPECT_EQ(m_model->GetSendMsgHotKey(), 0);
    EXPECT_EQ(m_model->GetHotKeyActiveWnd(), "Alt+1");
    EXPECT_EQ(m_model->GetHotKeyScreenShot(), "Alt+2");
    EXPECT_EQ(m_model->GetMarkDateForUploadServerData(), "");
    EXPECT_EQ(m_model->GetReceiptOpenSessList(), "");
}

// A default stands in only for a missing key. Once a row exists its text decides: "12" reads as
// 12, while "abc" and "" both read as 0, which for a switch means off even when its default is on.
TEST_F(SettingModelTest, StoredTextIsReadAsDecimalAndAPresentKeyNeverFallsBackToItsDefault)
{
    // The last row is the sentinel that LoadStored waits for.
    LoadStored({{"kSettingAwayTime", "abc"},
                {"kSettingAutoDownFileSize", "12"},
                {"kSettingDocFileSendMode", ""},
                {"kSettingPopupCard", "abc"},
                {"kSettingAllowRecvWinShake", "0"},
                {"kSettingPopupWindow", "2"},
                {"kSettingHotKeyActiveWnd", ""},
                {"kSettingHotKeyScreenShotLinux", "Ctrl+Alt+A"},
                {"kSettingImOpenReceiptList", "loaded"}});
    EXPECT_EQ(m_model->GetAwayTime(), 0) << "not a number reads as 0, not as the default 5";
    EXPECT_EQ(m_model->GetAutoDownFileSize(), 12);
    // Empty text counts as a number too: 0, not the default -1.
    EXPECT_EQ(m_model->GetDocFileSendMode(), 0);
    EXPECT_FALSE(m_model->GetIsPopupCard());
    EXPECT_FALSE(m_model->GetIsAllowRecvWinShake());
    EXPECT_TRUE(m_model->GetIsPopupWindow()) << "any integer but 0 is on";
    EXPECT_EQ(m_model->GetHotKeyActiveWnd(), "") << "present and empty";
    EXPECT_EQ(m_model->GetHotKeyScreenShot(), "Ctrl+Alt+A");
}

// The getters are checked with no wait, since the setters change the copy before they return. The
// database follows later and has to be polled.
TEST_F(SettingModelTest, SettersWriteTheCopyAtOnceAndStoreTheirText)
{
    m_model->SetAwayTime(15);
    m_model->SetPlayMessgaeTone(true);
    m_model->SetHotKeySendMsg(1);
    m_model->SetReceiptOpenSessList("g-1,g-2");
    EXPECT_EQ(m_model->GetAwayTime(), 15);
    EXPECT_TRUE(m_model->GetIsPlayMessgaeTone());
    EXPECT_EQ(m_model->GetSendMsgHotKey(), 1);
    EXPECT_EQ(m_model->GetReceiptOpenSessList(), "g-1,g-2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return StoredValue("kSettingImOpenReceiptList") == "g-1,g-2"; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return StoredValue("kSettingAwayTime") == "15"; }, 10000));
    // Set between the two values awaited above, so these rows are read without a wait of their
    // own. A switch that is on is stored as "1".
    EXPECT_EQ(StoredValue("kSettingPlayMessgaeTone"), "1");
    EXPECT_EQ(StoredValue("kSettingHotKeySendMsg"), "1");
}

// Asking for the folder has a side effect: with nothing stored, the getter answers the user folder
// plus "/file" and also has that path written to the database.
TEST_F(SettingModelTest, WithoutAStoredFolderTheDefaultReceiveFolderIsAnsweredAndKeptLocally)
{
    const QString expected = UserDir() + "/file";
    EXPECT_EQ(m_model->GetRecvFilePath(), expected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return StoredValue("kSettingRecvFilePath") == expected; }, 5000));

    // Differs from the hot keys, where present but empty text is answered as it stands.
    m_model->SetRecvFilePath("req-1", "");
    EXPECT_EQ(m_model->GetRecvFilePath(), expected) << "an empty folder counts as none";
    m_model->SetRecvFilePath("req-2", "/data/in");
    EXPECT_EQ(m_model->GetRecvFilePath(), "/data/in");
}

// Runs through three cases: a working store, a manager that was never initialised, and no context
// at all. The first must announce the new key, the others must report the failure.
TEST_F(SettingModelTest, AWriteTheStoreRefusedIsReportedAndTheScreenshotKeyIsAnnouncedOnlyWhenStored)
{
    QSignalSpy stored(m_model.get(), &CSettingModel::onSetScreenShotKeySequenceSucc);
    QSignalSpy failed(m_model.get(), &CSettingModel::onSetFieldFailed);
    m_model->SetHotKeyScreenShot("req-ok", "Ctrl+Q");
    // QSignalSpy::wait counts only signals that arrive after it starts, so this relies on the
    // answer coming in a later turn of the event loop.
    ASSERT_TRUE(stored.wait(10000));
    EXPECT_TRUE(failed.isEmpty());

    // A manager whose store never opened refuses every write.
    auto broken = model_tasks::MakeSharedQObject<CSettingModel>();
    // Replaces the context while m_model is still alive; from here on, only the new models are
    // used.
    SetModelContext(SettingsOnly(std::make_shared<CSettingDataMgr>()));
    QSignalSpy brokenStored(broken.get(), &CSettingModel::onSetScreenShotKeySequenceSucc);
    QSignalSpy brokenFailed(broken.get(), &CSettingModel::onSetFieldFailed);
    broken->SetHotKeyScreenShot("req-refused", "Ctrl+W");
    ASSERT_TRUE(brokenFailed.wait(10000));
    // The signal carries the caller's request id first and the settings key second, so a caller
    // can match the failure to its request.
    EXPECT_EQ(brokenFailed[0][0].toString(), "req-refused");
    EXPECT_EQ(brokenFailed[0][1].toString(), "kSettingHotKeyScreenShotLinux");
    EXPECT_TRUE(brokenStored.isEmpty());
    EXPECT_EQ(broken->GetHotKeyScreenShot(), "Ctrl+W") << "the copy keeps the user's choice";

    // Before sign-in there is no manager at all.
    SetModelContext(nullptr);
    auto early = model_tasks::MakeSharedQObject<CSettingModel>();
    QSignalSpy earlyFailed(early.get(), &CSettingModel::onSetFieldFailed);
    early->SetAwayTime(3);
    ASSERT_TRUE(earlyFailed.wait(5000));
    // SetAwayTime takes no request id, so only the key is checked.
    EXPECT_EQ(earlyFailed[0][1].toString(), "kSettingAwayTime");
}

// Both digests of the old password are derived from its text. In the table the 17-character
// password has the same digest twice, while the shorter ones, the empty one included, have two
// different ones.
TEST_F(SettingModelTest, PasswordsBecomeTheServersDigests)
{
    // The program reads local 8-bit text as UTF-8 (set at start-up).
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    struct Case {
        QString password;
        const char* md5;
        const char* padded;
    };
    // The umlaut in the last password takes two bytes in UTF-8, so its digest is right only under
    // the codec set above.
    const Case cases[] = {
        {"123456", "e10adc3949ba59abbe56e057f20f883e", "ef038e2b986fab15d4df734654c85a6c"},
        {"", "d41d8cd98f00b204e9800998ecf8427e", "4ae71336e44bf9bf79d2752e234818a5"},
        {"abcdefghijklmnopq", "9a8d9845a6b4d82dfcb2c2e35162c830", "9a8d9845a6b4d82dfcb2c2e35162c830"},
        {QString::fromUtf8("p\xc3\xa4sswort"), "82c81e1208ef287416f23e0f15e7e2ed", "9beb287f6c053ced9563a1c24ac97be2"},
    };
    for (const Case& c : cases) {
        // The text given third must not reach the result: oldVezPwd is computed from the old
        // password, whatever the caller put there.
        const AuthChangeInfo request = CSettingModel::MakeAuthRequest({77, c.password, "caller's text", "123456"});
        EXPECT_EQ(request.gid, 77);
        EXPECT_EQ(request.oldStdPwd, c.md5) << c.password.toStdString();
        EXPECT_EQ(request.oldVezPwd, c.padded) << c.password.toStdString();
        EXPECT_EQ(request.newStdPwd, "e10adc3949ba59abbe56e057f20f883e");
    }
}

// The two functions share some codes but not all. 1026 and 1045 read the same in both, 1043 has
// its own text only for passwords, and codes with no text of their own, such as 5 and -2, get the
// general sentence of each function.
TEST_F(SettingModelTest, FailuresAreAnsweredWithTheTextOfTheirCode)
{
    const std::vector<std::tuple<int, QString, QString>> cases = {
        {1026, "The user does not exist or has been deleted", "The user does not exist or has been deleted"},
        {1043, "Password Error", "Failed to modify personal information"},
        {1045, "Can't be modified", "Can't be modified"},
        {5, "Failed to change password", "Failed to modify personal information"},
        {-2, "Failed to change password", "Failed to modify personal information"},
    };
    for (const auto& [code, password, profile] : cases) {
        EXPECT_EQ(CSettingModel::PwdErrorText(code), password) << code;
        EXPECT_EQ(CSettingModel::SelfInfoErrorText(code), profile) << code;
    }
}

} // namespace
