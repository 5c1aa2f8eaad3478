/*
 * Runs CInfoService and CWorkspaceService against a test server as a signed-in user, then checks
 * both what the calls return and what the server recorded. main passes the addresses of g_server
 * and g_startFailure to RunTestsSignedIn, and the tests share the one server through that pointer.
 * Because replies and versions depend on state held by the server, SetUp restores it before each
 * test. Inside a test the order of calls matters: writes raise versions, and later reads expect
 * the raised numbers.
 */
#include "client_utils/untrusted_json.h"
#include "info_service.h"
#include "signed_in_enterprise.h"
#include "workspace_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using velmo::net_test::SignedInEnterprise;

// Stays null if the server could not be brought up; g_startFailure is then printed as the reason
// by the assertion in SetUp.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

// Fixture that gives each test a freshly reset server, helpers to inspect recorded requests and
// script refusals, and a temporary folder.
class InfoServicesE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a
        // null g_server.
        ASSERT_NE(g_server, nullptr) << g_startFailure;
        // The tests rely on starting values, such as settings version 7 and favourites version 5,
        // and on request counts that begin at zero. Without these resets the outcome would depend
        // on which test ran before.
        g_server->Control("/control/config/reset");
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/reset");
        // The host list lives in the service context of this process, so it is cleared separately;
        // the identity token test fills it.
        g_server->Context()->appHosts.clear();
        ASSERT_TRUE(m_dir.isValid());
    }
    static QJsonArray Requests(const char* path) { return g_server->Requests(QString::fromLatin1(path)); }
    // Returns the body of one recorded request to the path, by default the first in the array. The
    // body is kept as text inside the recorded envelope, hence the second parse. The index must be
    // below the number of requests recorded for that path.
    static QJsonObject Sent(const char* path, int index = 0)
    {
        const QJsonObject envelope = Requests(path)[index].toObject();
        // Sent bodies repeat "header" (the core's envelope follows ours): a parser that does not leak.
        return ClientUtils::ParseUntrustedJson(envelope.value("body").toString().toUtf8()).object();
    }
    // Makes the server answer a path with the given status until the configuration is reset.
    // Script("/v3/api/rasignal/dec.key", 5) sends
    // {"path_replies":{"/v3/api/rasignal/dec.key":{"status":5}}}. The path is inserted unescaped
    // and the second arg() scans the result again, so it must hold neither quotes nor markers such
    // as %1.
    static void Script(const char* path, int status)
    {
        g_server->Control("/control/config", QStringLiteral(R"({"path_replies":{"%1":{"status":%2}}})")
                                                 .arg(QLatin1String(path))
                                                 .arg(status)
                                                 .toStdString());
    }

    // gtest builds a new fixture object for each test, so the folder and the logos in it go away
    // with the test that made them.
    QTemporaryDir m_dir;
};

TEST_F(InfoServicesE2e, SettingsAreReadWrittenAndReadBackWithTheirVersion)
{
    CInfoService service;
    std::vector<SettingPair> pairs;
    int64_t version = 0;
    CServiceError error;
    ASSERT_TRUE(service.GetAllSettings(pairs, version, error)) << error.message.toStdString();
    EXPECT_EQ(version, 7);
    EXPECT_EQ(pairs.size(), 3U); // the fixture's three user settings
    // The whole "req" object is compared, so an additional member would fail the test too.
    EXPECT_EQ(Sent("/v3/api/zrinfo/usercfg.get").value("req").toObject(),
              (QJsonObject{{"devType", 0}, {"version", 0}}));

    int64_t newVersion = 0;
    ASSERT_TRUE(service.SetSettings({{"18", "font.size"}, {"0", "notify.sound"}}, newVersion, error));
    EXPECT_EQ(newVersion, 8);
    // Emptied so that the pair looked for below can only come from the second read.
    pairs.clear();
    ASSERT_TRUE(service.GetAllSettings(pairs, version, error));
    EXPECT_EQ(version, 8);
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), SettingPair{"18", "font.size"}), pairs.end());

    // A refusal is a failure that carries the server's code.
    Script("/v3/api/zrinfo/usercfg.get", 1015);
    // Starting from an empty vector lets the last check show that a refused read adds nothing.
    pairs.clear();
    EXPECT_FALSE(service.GetAllSettings(pairs, version, error));
    EXPECT_EQ(error.code, 1015);
    EXPECT_TRUE(pairs.empty());
}

TEST_F(InfoServicesE2e, CommonConfigurationAndPermissionSwitches)
{
    CInfoService service;
    CServiceError error;
    // Neither -1 nor "kept" is what the server answers, so the checks prove that the call wrote
    // both outputs.
    int64_t version = -1;
    QString value = "kept";
    ASSERT_TRUE(service.GetCommonCfg("remoteAssistanceDisplay", 0, version, value, error));
    EXPECT_EQ(version, 1);
    EXPECT_EQ(value, "1");
    // The version the caller holds: not changed (4), accepted without members.
    value = "kept";
    ASSERT_TRUE(service.GetCommonCfg("remoteAssistanceDisplay", 1, version, value, error));
    // The call succeeds yet sets the version to 0 and leaves the value alone. A caller has to
    // recognise this case before storing the version, or it would lose the 1 it held.
    EXPECT_EQ(version, 0);
    EXPECT_EQ(value, "kept");

    int64_t setVersion = 0;
    ASSERT_TRUE(service.SetCommonCfg("mute:g-engineering", 0, "[1]", "g-engineering", 55, setVersion, error));
    EXPECT_EQ(setVersion, 1);
    const QJsonObject sent = Sent("/v3/api/zrinfo/set.common.cfg");
    EXPECT_EQ(sent.value("sessionId").toString(), "g-engineering");
    EXPECT_EQ(sent.value("gid").toInt(), 55);

    bool changed = false;
    ASSERT_TRUE(service.GetNeedToClearCacheCfg("browserCacheNeedClean", 1, changed, version, error));
    EXPECT_TRUE(changed);
    EXPECT_EQ(version, 2);
    EXPECT_FALSE(service.GetNeedToClearCacheCfg("other", 1, changed, version, error));
    // Two calls but one recorded request: the call for "other" returned false without asking the
    // server.
    EXPECT_EQ(Requests("/v3/api/zrinfo/cfg.changed").size(), 1);

    EntComCfgMap limits;
    std::vector<CustomAttrSwitch> attrs;
    ASSERT_TRUE(service.GetEntComCfgLimit(limits, attrs, error));
    // The limits come out in bytes: 20 * 1048576 is 20971520, and entry 18 is 5 * 1048576, or
    // 5242880.
    EXPECT_EQ(limits[1].value, 20 * 1048576LL);
    EXPECT_EQ(limits[18].value, 5 * 1048576LL);
    EXPECT_EQ(limits[26].tip, "c");
    ASSERT_EQ(attrs.size(), 1U);

    QString frp;
    ASSERT_TRUE(service.GetFrpServerAuthInfo(frp));
    // The result is JSON text rather than a bare address, so it is parsed before its "value"
    // member is examined.
    EXPECT_TRUE(QJsonDocument::fromJson(frp.toUtf8()).object().value("value").toString().contains("relay.acme"));
}

TEST_F(InfoServicesE2e, AppListWithLogosMenusAndDocumentButtons)
{
    CInfoService service;
    CServiceError error;
    int64_t version = 0;
    QString value;
    EntAppInfoList apps;
    ASSERT_TRUE(service.GetCommonCfgEntApps("entAppList:10001", 0, version, value, apps, error));
    EXPECT_EQ(version, 3);
    ASSERT_EQ(apps.size(), 2U) << "the app without a type is skipped";
    EXPECT_EQ(apps[0].appId, "app-expenses");

    const QString folder = m_dir.filePath("entApp");
    // The folder is created here, before any logo is written into it.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const EntAppInfo& app : apps) {
        const QString path = CInfoService::LogoPath(folder, app.logoId);
        ASSERT_TRUE(service.GetEntAppLogo(app.logoId, path)) << app.logoId.toStdString();
        // QFileInfo reports size 0 for a file that does not exist, so this covers both a missing
        // and an empty logo.
        EXPECT_GT(QFileInfo(path).size(), 0);
    }
    // The path is spelled out by hand, which pins down the naming: folder, slash, logo id, and no
    // extension.
    EXPECT_EQ(QFileInfo(folder + "/logo-expenses-000000001").size(), 1500);
    // The server's JSON refusal is no logo.
    EXPECT_FALSE(service.GetEntAppLogo("logo-unknown", CInfoService::LogoPath(folder, "logo-unknown")));

    EXPECT_EQ(service.GetAppUrl("app-expenses", "", error), "https://apps.acme.example/expenses");
    // QJsonObject returns its keys sorted. The empty second argument of GetAppUrl adds no member
    // to the request, and "header" belongs to the envelope.
    EXPECT_EQ(Sent("/v3/api/zrapp/app.url.get").keys(), (QStringList{"appId", "header"}));
    EXPECT_TRUE(service.GetAppUrl("app-none", "", error).isEmpty());
    EXPECT_EQ(error.code, 1004);
    EXPECT_TRUE(service.OpenEntApp("app-expenses"));

    CustomMenuInfoList menus;
    ASSERT_TRUE(service.GetEntCustomMenuList("customMenu:msg", 0, version, value, menus, error));
    ASSERT_EQ(menus.size(), 1U);
    const QString logo = CInfoService::LogoPath(m_dir.path(), menus[0].logo);
    ASSERT_TRUE(service.GetEntCustomMenuLogo(menus[0].logo, logo));
    // isNull() is true when the file is absent or cannot be decoded, so the download has to be a
    // real image.
    EXPECT_FALSE(QImage(logo, "PNG").isNull());
    ASSERT_TRUE(service.GetEntCustomMenuLogo(menus[0].logo, logo));
    // The app logos fetched earlier do not count towards this path; only the first of the two menu
    // logo calls does.
    EXPECT_EQ(Requests("/v3/api/zrfile/download.common.logo").size(), 1) << "an existing logo is not fetched again";

    OnlineDocBtnInfoList buttons;
    int32_t mode = 0;
    QString preview;
    ASSERT_TRUE(service.GetOnlineDocBtnCfg("onlineDocBtn", 0, version, value, buttons, mode, preview, error));
    EXPECT_EQ(version, 5);
    ASSERT_EQ(buttons.size(), 1U);
    EXPECT_EQ(mode, 1);
}

TEST_F(InfoServicesE2e, IdentityTokensReachOnlyTheEnterprisesOwnApps)
{
    CInfoService service;
    QString token;
    ASSERT_TRUE(service.GetEntIdentifyToken(token));
    // The server records the token it issued beside the request, so the test needs no fixed token
    // value.
    EXPECT_EQ(token, Requests("/v3/api/zrinfo/identify.gen")[0].toObject().value("identity_token").toString());

    Script("/v3/api/zrinfo/identify.gen", 1015);
    QString refused = "held";
    EXPECT_FALSE(service.GetEntIdentifyToken(refused));
    // A refused call leaves the caller's string as it was instead of emptying it.
    EXPECT_EQ(refused, "held");
    // SetUp runs only between tests, so the scripted refusal and the recorded requests are dropped
    // by hand here. The checks below count identify.gen requests from zero.
    g_server->Control("/control/config/reset");
    g_server->Control("/control/reset");

    // The notice page's host is not the server's and not configured: no token is fetched for it.
    QMap<QString, int32_t> counts;
    EntAppWebpageWndInfoList popups;
    CServiceError error;
    ASSERT_TRUE(service.GetEntAppNotice(counts, popups, error));
    EXPECT_EQ(counts.value("vm-notices"), 2);
    ASSERT_EQ(popups.size(), 1U);
    EXPECT_FALSE(popups[0].url.contains("ident-"));
    EXPECT_EQ(Requests("/v3/api/zrinfo/identify.gen").size(), 0);

    // The host list is the only thing changed between the two notice calls, so it alone decides
    // whether the page's URL receives a token.
    g_server->Context()->appHosts = QStringList{"apps.acme.example"};
    popups.clear();
    ASSERT_TRUE(service.GetEntAppNotice(counts, popups, error));
    ASSERT_EQ(popups.size(), 1U);
    const QString issued = Requests("/v3/api/zrinfo/identify.gen")[0].toObject().value("identity_token").toString();
    EXPECT_TRUE(popups[0].url.contains(issued)) << popups[0].url.toStdString();

    // The enterprise is its server's origin: the same host on another port is not it.
    const QUrl server(QString::fromStdString(g_server->Url("/apps/page")));
    QUrl otherPort = server;
    otherPort.setPort(server.port() + 1);
    QUrl otherName = server;
    // The host is compared by name, not by the machine it leads to. This needs Url() to use some
    // other name than localhost, otherwise the case would be the server itself.
    otherName.setHost(QStringLiteral("localhost"));
    EXPECT_TRUE(CInfoService::MayCarryIdentityToken(server.toString()));
    EXPECT_FALSE(CInfoService::MayCarryIdentityToken(otherPort.toString()));
    EXPECT_FALSE(CInfoService::MayCarryIdentityToken(otherName.toString()));
}

TEST_F(InfoServicesE2e, AccountChangesReachTheServer)
{
    CInfoService service;
    CServiceError error;
    // Starts as the opposite of the expected answer, so a call that left it untouched would be
    // noticed.
    bool allowed = true;
    ASSERT_TRUE(service.GetModifyPwdSwitch("10001", 55, allowed, error));
    EXPECT_FALSE(allowed);
    g_server->Control("/control/config", R"({"changepwd_switch":1})");
    ASSERT_TRUE(service.GetModifyPwdSwitch("10001", 55, allowed, error));
    EXPECT_TRUE(allowed);
    // toInt() gives 0 for a JSON string, so this also shows that the "10001" passed as text is
    // sent as a number.
    EXPECT_EQ(Sent("/v3/api/zrinfo/get.changepwd.switch").value("buin").toInt(), 10001);

    DisplayUserInfoAttr name;
    // The attribute is chosen by id: "13" is sent as the member "name".
    name.id = "13";
    name.value = "Alicia";
    ASSERT_TRUE(service.UpdateAccountInfo(55, {name}, error));
    EXPECT_EQ(Sent("/v3/api/zrorg/userinfo.update").value("req").toObject().value("name").toString(), "Alicia");

    AuthChangeInfo change{55, QString(32, 'a'), QString(32, 'b'), QString(32, 'c')};
    EXPECT_TRUE(service.UpdateAuthInfo(change, error));
    // The first call passed with three 32-character values; with the five characters of "plain" as
    // newStdPwd the same call fails with code 5.
    change.newStdPwd = "plain";
    EXPECT_FALSE(service.UpdateAuthInfo(change, error));
    EXPECT_EQ(error.code, 5);
}

TEST_F(InfoServicesE2e, FavouritesChangeAndListWithVersions)
{
    CWorkspaceService service;
    CServiceError error;
    int64_t version = 0;
    std::set<qint64> gids;
    ASSERT_TRUE(service.GetFavoriteUserGidList(version, gids, error));
    EXPECT_EQ(version, 5);
    EXPECT_EQ(gids, (std::set<qint64>{56}));

    // Held version: not changed, reported as -1 with true in this style.
    gids.clear();
    // Cleared so that the code read next belongs to this call. Since the return value is true
    // either way, error.code is the only sign that nothing was fetched.
    error = {};
    EXPECT_TRUE(service.GetFavoriteUserGidList(version, gids, error));
    EXPECT_EQ(error.code, -1);
    EXPECT_TRUE(gids.empty());

    error = {};
    ASSERT_TRUE(service.AddFavoriteUser(57, version, error));
    EXPECT_EQ(version, 5) << "the favourite-user calls do not hand the version back";
    EXPECT_EQ(Sent("/v3/api/zrinfo/freqcontact.add").value("add").toArray(), (QJsonArray{57}));
    // The held version is still 5 while the server is at 6, so the full list is returned and the
    // version moves on.
    ASSERT_TRUE(service.GetFavoriteUserGidList(version, gids, error));
    EXPECT_EQ(version, 6);
    EXPECT_EQ(gids, (std::set<qint64>{56, 57}));
    ASSERT_TRUE(service.RemFavoriteUser(56, version, error));
    gids.clear();
    ASSERT_TRUE(service.GetFavoriteUserGidList(version, gids, error));
    EXPECT_EQ(gids, (std::set<qint64>{57}));

    int64_t deptVersion = 3;
    QVector<int> depts;
    EXPECT_FALSE(service.GetFavoriteDepts(deptVersion, depts, error)) << "not changed fails in this style";
    EXPECT_EQ(error.code, -1);
    ASSERT_TRUE(service.AddFavoriteDept(3, deptVersion, error));
    EXPECT_EQ(deptVersion, 4);
    depts.clear();
    // AddFavoriteDept, unlike AddFavoriteUser, hands the new version back. Asking again with 4
    // would count as unchanged and fail, so 0 is used to get the list.
    deptVersion = 0;
    ASSERT_TRUE(service.GetFavoriteDepts(deptVersion, depts, error));
    EXPECT_EQ(depts, (QVector<int>{2, 3}));

    int64_t sessVersion = 0;
    ASSERT_TRUE(service.AddFavoriteSess("55-56", sessVersion, error));
    EXPECT_EQ(sessVersion, 3);
    ASSERT_TRUE(service.RemFavoriteSess("g-engineering", sessVersion, error));
    QVector<QString> sessions;
    sessVersion = 0;
    ASSERT_TRUE(service.GetFavoriteSessIdList(sessVersion, sessions, error));
    EXPECT_EQ(sessions, (QVector<QString>{"55-56"}));
    sessions.clear();
    // "g-engineering" is returned here although RemFavoriteSess named it and the list above lacks
    // it: the two lists are separate.
    ASSERT_TRUE(service.GetFavoriteGroupSessIdList(sessVersion, sessions, error));
    EXPECT_EQ(sessions, (QVector<QString>{"g-engineering"}));

    int64_t watchVersion = 9;
    gids.clear();
    ASSERT_TRUE(service.AddOnlineNotifyUser({56, 2000000077}, watchVersion, error));
    EXPECT_EQ(watchVersion, 2);
    // The full set arrives even though the caller holds the current version 2, because the request
    // goes out with version 0, as the last check confirms.
    ASSERT_TRUE(service.GetAllOnlineNotifyUserGidList(watchVersion, gids, error));
    EXPECT_EQ(gids, (std::set<qint64>{56, 57, 2000000077}));
    EXPECT_EQ(Sent("/v3/api/zrinfo/watch.user.get").value("req").toObject(), (QJsonObject{{"version", 0}}));
}

TEST_F(InfoServicesE2e, SignaturesAndTheSignallingServer)
{
    CWorkspaceService service;
    CServiceError error;
    std::list<UserSignInfo> answer;
    // Each entry gives a gid, the version held and the text held. Both users are asked about with
    // version 1, and only one has something newer.
    ASSERT_TRUE(service.GetUserSignList({{56, 1, "old"}, {57, 1, ""}}, answer, error));
    ASSERT_EQ(answer.size(), 1U) << "only newer signatures come back";
    EXPECT_EQ(answer.front().sign, "Shipping the client");
    int64_t version = 0;
    ASSERT_TRUE(service.SetUserSign("Back on Monday", version, error));
    EXPECT_EQ(version, 1);

    QStringList arguments;
    QStringList secrets;
    ASSERT_TRUE(service.GetSignalServerInfo(arguments, secrets));
    // Four options, each a name followed by its value, so the odd indexes hold the Base64 values.
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(arguments[0], "--rasignalServerAddr");
    EXPECT_TRUE(QString::fromUtf8(QByteArray::fromBase64(arguments[1].toLatin1())).startsWith("127.0.0.1:"));
    EXPECT_EQ(QByteArray::fromBase64(arguments[3].toLatin1()), "turn.acme.example:3478");
    EXPECT_EQ(QByteArray::fromBase64(arguments[7].toLatin1()), "alice-relay");
    // Values are Base64, so the password is searched for in that form. It may appear only in
    // secrets.
    EXPECT_FALSE(arguments.join(' ').contains(QString::fromLatin1(QByteArray("relay-secret-1").toBase64())));
    ASSERT_EQ(secrets.size(), 2);
    EXPECT_EQ(secrets[0], "--turnPassword");
    EXPECT_EQ(QByteArray::fromBase64(secrets[1].toLatin1()), "relay-secret-1");

    Script("/v3/api/rasignal/dec.key", 5);
    arguments.clear();
    EXPECT_FALSE(service.GetSignalServerInfo(arguments, secrets));
    // The one request stems from the successful call above. The key is fetched first, and its
    // refusal ends the second call before server.info is asked.
    EXPECT_EQ(Requests("/v3/api/rasignal/server.info").size(), 1) << "no second request after a refused key";
}

} // namespace

// The application object is created before any test runs and outlives them, since Qt's event
// handling depends on it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
