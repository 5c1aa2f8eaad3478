// The login model's rules: the same-account guard's key, remembered accounts as login records,
// the login REST replies read and the server setting written.

#include "login_rules.h"

#include "zr_gen/account_info.h"

#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Calls the functions of login_rules with literal records and compares the results, without any
// model or server. StoredAccount is a remembered account whose texts contain blanks, tabs and
// punctuation for PreLoginList to strip. The reply tests build their responses from JSON text
// through Reply. The server-setting test passes the result of AdjustServerSetting to
// WriteServerSettingIni and reads the file back with QSettings.
class StoredAccount final : public zr_gen::AccountInfo {
public:
    // Takes the values that tell accounts apart; the other answers are the same for each instance
    // unless a test changes the public fields.
    StoredAccount(int32_t buin, int64_t gid, std::string account) : m_buin(buin), m_gid(gid), m_account(std::move(account)) {}

    bool IsAuthed() override { return true; }
    int32_t Buin() override { return m_buin; }
    int64_t Gid() override { return m_gid; }
    std::string Account() override { return m_account; }
    std::string Mobile() override { return mobile; }
    std::string ChsName() override { return chsName; }
    std::string EngName() override { return {}; }
    std::string Phone() override { return "010 8888-6666"; }
    std::string Email() override { return " a@b.c "; }
    int32_t Gender() override { return 1; }
    int32_t OrgId() override { return 7; }
    std::string IdentifyToken() override { return {}; }
    std::string QrCodeUuid() override { return {}; }
    std::string QrLoginKey() override { return {}; }
    int32_t LoginType() override { return 5; }
    bool IsAutoLogin() override { return true; }
    bool IsRememberPassword() override { return false; }
    std::string LoginName() override { return "Acme Corp"; }
    int64_t LastLoginTime() override { return 0; }
    int32_t ServerVer() override { return 23208100; }
    std::string ServerType() override { return " custom\t"; }

    // Public so that a test can change one instance, as the list test does with chsName to tell
    // two equal accounts apart.
    std::string mobile = "+86 138 0013 8000";
    std::string chsName = "Ann Lee";

private:
    int32_t m_buin;
    int64_t m_gid;
    std::string m_account;
};

TEST(LoginGuardKey, HostsInEitherOrderCaseAndFieldBoundaries)
{
    using login_rules::GuardKey;
    const QString alice = QStringLiteral("Alice");
    // The same pair of hosts swapped must lock the same account.
    EXPECT_EQ(GuardKey(QStringLiteral("b"), QStringLiteral("a"), alice, QStringLiteral("100")),
              GuardKey(QStringLiteral("a"), QStringLiteral("b"), alice, QStringLiteral("100")));
    // The key is a compact JSON array with the hosts in descending order, so the empty one goes
    // second, and the account in lower case: hosts "" and "h1" with Alice give h1, empty, alice,
    // 100.
    EXPECT_EQ(GuardKey(QString(), QStringLiteral("h1"), alice, QStringLiteral("100")),
              QStringLiteral("[\"h1\",\"\",\"alice\",\"100\"]"));
    // Hosts that differ only in case still need a fixed order; a sort that took them for equal
    // would leave them as given and could yield two keys.
    EXPECT_EQ(GuardKey(QStringLiteral("H"), QStringLiteral("h"), alice, QStringLiteral("1")),
              GuardKey(QStringLiteral("h"), QStringLiteral("H"), QStringLiteral("alice"), QStringLiteral("1")));
    // Texts that ran together in "host_host" + "account_buin" stay apart.
    EXPECT_NE(GuardKey(QStringLiteral("a_b"), QString(), QStringLiteral("c"), QStringLiteral("1")),
              GuardKey(QStringLiteral("a"), QString(), QStringLiteral("b_c"), QStringLiteral("1")));
    EXPECT_NE(GuardKey(QString(), QStringLiteral("h"), QStringLiteral("x_1"), QStringLiteral("00")),
              GuardKey(QString(), QStringLiteral("h"), QStringLiteral("x"), QStringLiteral("1_00")));
    // A quote and a comma inside a host have to be escaped, or they would read as the end of the
    // field.
    EXPECT_NE(GuardKey(QString(), QStringLiteral("h\",\""), QStringLiteral("x"), QStringLiteral("1")),
              GuardKey(QStringLiteral("h"), QString(), QStringLiteral("x"), QStringLiteral("1")));
}

TEST(LoginPreLoginList, TextsAreCleanedAndRepeatedAccountsListedOnceInTheFirstPlace)
{
    auto first = std::make_shared<StoredAccount>(10001, 55, " al ice ");
    auto other = std::make_shared<StoredAccount>(10001, 56, "bob");
    auto repeat = std::make_shared<StoredAccount>(10001, 55, " al ice ");
    // The name is the only difference from the first account, so it shows which of the two was
    // kept.
    repeat->chsName = "Second";
    // Buin 1 with gid 23 must not pass for buin 12 with gid 3.
    auto left = std::make_shared<StoredAccount>(1, 23, "x");
    auto right = std::make_shared<StoredAccount>(12, 3, "x");
    int filled = 0;
    // Six entries go in: the repeat and the null pointer drop out, which leaves first, other, left
    // and right. The callback gets each listed record by reference and does not run for the
    // dropped ones, hence four calls.
    const LoginInfoList list = login_rules::PreLoginList({first, other, repeat, nullptr, left, right},
                                                        [&filled](LoginInfo& info) {
                                                            ++filled;
                                                            info.innerHost = QStringLiteral("h");
                                                        });
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(filled, 4);
    const LoginInfo& ann = list[0];
    EXPECT_EQ(ann.account, QStringLiteral("alice"));
    // Blanks inside a text go too, and the name is the first account's, not "Second".
    EXPECT_EQ(ann.chsName, QStringLiteral("AnnLee"));
    // The plus sign and the blanks are removed: +86 138 0013 8000 becomes 8613800138000.
    EXPECT_EQ(ann.mobile, QStringLiteral("8613800138000"));
    EXPECT_EQ(ann.phone, QStringLiteral("01088886666"));
    EXPECT_EQ(ann.email, QStringLiteral("a@b.c"));
    EXPECT_EQ(ann.entName, QStringLiteral("AcmeCorp"));
    EXPECT_EQ(ann.serverType, QStringLiteral("custom"));
    EXPECT_EQ(ann.buin, QStringLiteral("10001"));
    EXPECT_EQ(ann.innerHost, QStringLiteral("h"));
    // The account interface implemented above offers no password, so there is none to copy.
    EXPECT_TRUE(ann.password.isEmpty());
    EXPECT_EQ(ann.loginType, 5);
    EXPECT_TRUE(ann.autoLogin && ann.isAuthed && !ann.rememberPassword);
    EXPECT_EQ(list[1].account, QStringLiteral("bob"));
    // Buin 1 with gid 23 and buin 12 with gid 3 would both read 123 if simply joined; both must be
    // listed.
    EXPECT_EQ(list[2].buin, QStringLiteral("1"));
    EXPECT_EQ(list[3].buin, QStringLiteral("12"));
}

TEST(LoginRecords, BuinNormalisationAndServerKind)
{
    // Whatever is not a positive number falls back to 1, and leading zeros are lost, so 00123
    // becomes 123.
    const std::pair<const char*, const char*> buins[] = {
        {"", "1"}, {"0", "1"}, {"-5", "1"}, {"abc", "1"}, {"00123", "123"}, {"20003", "20003"}};
    for (const auto& [given, expected] : buins) {
        EXPECT_EQ(login_rules::NormalizeBuin(QString::fromLatin1(given)), QLatin1String(expected)) << given;
    }
    using login_rules::IsCustomServer;
    // Buin 1 means a custom server even without a host, and an empty buin counts as 1.
    EXPECT_TRUE(IsCustomServer(QString(), QString(), 0, QStringLiteral("1")));
    EXPECT_TRUE(IsCustomServer(QString(), QString(), 0, QString()));
    EXPECT_FALSE(IsCustomServer(QString(), QString(), 0, QStringLiteral("20003")));
    // With another buin, a host together with a port makes the server custom; the host with port 0
    // on the next line is not enough.
    EXPECT_TRUE(IsCustomServer(QString(), QStringLiteral("in"), 7080, QStringLiteral("20003")));
    EXPECT_FALSE(IsCustomServer(QString(), QStringLiteral("in"), 0, QStringLiteral("20003")));
}

// Text that is not JSON parses to a null document whose object is empty, so Reply("") yields an
// empty json instead of failing. The codes stay as constructed unless the test sets them.
CCipherHttpRsp Reply(const char* body)
{
    CCipherHttpRsp reply;
    reply.json = QJsonDocument::fromJson(body).object();
    return reply;
}

TEST(LoginRestReplies, ForgotPasswordPermissionTable)
{
    // Version 23208024 is the first one accepted. An onOff of "0" disables the feature even there,
    // and when ack is empty the switch alone decides. An ack that has content but no version
    // counts as too old, while a wholly empty reply is allowed.
    const std::pair<const char*, E_FORGOT_PWD_PERMISSION> cases[] = {
        {R"({"ack":{"version":23208023}})", FORGOT_PWD_SERVER_TOO_OLD},
        {R"({"ack":{"version":23208024}})", FORGOT_PWD_ALLOWED},
        {R"({"ack":{"version":23208024},"commonCfg":{"forgetPwdEnable":{"onOff":"0"}}})", FORGOT_PWD_DISABLED},
        {R"({"ack":{},"commonCfg":{"forgetPwdEnable":{"onOff":"0"}}})", FORGOT_PWD_DISABLED},
        {R"({"ack":{},"commonCfg":{"forgetPwdEnable":{"onOff":"1"}}})", FORGOT_PWD_ALLOWED},
        {R"({"ack":{"name":"x"}})", FORGOT_PWD_SERVER_TOO_OLD},
        {R"({})", FORGOT_PWD_ALLOWED},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(login_rules::ForgotPwdPermission(Reply(body)), expected) << body;
    }
    // The body would allow the request, so the result shows that a failed call is judged before
    // its content.
    CCipherHttpRsp failed = Reply(R"({"commonCfg":{"forgetPwdEnable":{"onOff":"1"}}})");
    failed.code = failed.statusCode = -2;
    EXPECT_EQ(login_rules::ForgotPwdPermission(failed), FORGOT_PWD_REQUEST_FAILED);
}

TEST(LoginRestReplies, AForgotPasswordStepAlwaysAnswersThePage)
{
    // A null pointer stands for a request that got no reply at all.
    const QJsonObject noAnswer = QJsonDocument::fromJson(login_rules::ForgotPwdAnswer(nullptr).toUtf8()).object();
    // A missing status or code would read as 0 here, so this also proves that both are present.
    EXPECT_NE(noAnswer.value(QStringLiteral("status")).toObject().value(QStringLiteral("code")).toInt(), 0);
    // A reply without a JSON body must give the page the same answer as no reply.
    const CCipherHttpRsp notJson = Reply("");
    EXPECT_EQ(QJsonDocument::fromJson(login_rules::ForgotPwdAnswer(&notJson).toUtf8()).object(), noAnswer);
    const CCipherHttpRsp refused = Reply(R"({"status":{"code":25,"message":"no such account"}})");
    const QString text = login_rules::ForgotPwdAnswer(&refused);
    EXPECT_TRUE(text.contains(QLatin1Char('\n'))); // indented, as the page has always had it
    // The server's own refusal reaches the page with its content unchanged.
    EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object(), refused.json);
}

TEST(LoginRestReplies, SignatureOfTheOwnIdOnly)
{
    // Another user's item comes first and 55 appears twice, so the search must match the gid and
    // stop at the first hit.
    const QJsonObject reply = QJsonDocument::fromJson(
        R"({"itemList":[{"gid":56,"value":"bob's"},{"gid":55,"value":"mine"},{"gid":55,"value":"later"}]})").object();
    EXPECT_EQ(login_rules::SignOf(reply, 55), QStringLiteral("mine"));
    EXPECT_EQ(login_rules::SignOf(reply, 57), QString());
    EXPECT_EQ(login_rules::SignOf(QJsonObject(), 55), QString());
}

TEST(LoginServerSetting, CloudDropsHostsAndCustomUsesBuinOneInTheIniGroupTmp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("serverSetting.ini"));
    using login_rules::ServerSetting;
    // The fields are type, buin, inner host, outer host and port. Type 0 clears the hosts and sets
    // port 80 whatever was given.
    const ServerSetting cloud = login_rules::AdjustServerSetting({0, 20003, QStringLiteral("in"), QStringLiteral("out"), 7080});
    EXPECT_EQ(cloud.buin, 20003);
    EXPECT_TRUE(cloud.innerHost.isEmpty() && cloud.outerHost.isEmpty());
    EXPECT_EQ(cloud.port, 80);
    // Type 1 replaces buin 20003 with 1 and leaves hosts and port alone.
    const ServerSetting custom = login_rules::AdjustServerSetting({1, 20003, QStringLiteral("in"), QStringLiteral("out"), 7080});
    EXPECT_EQ(custom.buin, 1);
    EXPECT_EQ(custom.innerHost, QStringLiteral("in"));
    EXPECT_EQ(custom.port, 7080);

    // The writer gets the adjusted setting, so buin 1 is what the file must hold.
    ASSERT_TRUE(login_rules::WriteServerSettingIni(path, custom));
    QSettings ini(path, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("tmp/serverType")).toInt(), 1);
    EXPECT_EQ(ini.value(QStringLiteral("tmp/buin")).toInt(), 1);
    EXPECT_EQ(ini.value(QStringLiteral("tmp/innerHost")).toString(), QStringLiteral("in"));
    EXPECT_EQ(ini.value(QStringLiteral("tmp/outerHost")).toString(), QStringLiteral("out"));
    EXPECT_EQ(ini.value(QStringLiteral("tmp/port")).toInt(), 7080);
}

} // namespace
