// The settings and workspace data managers against the fake enterprise: settings round trips and
// their synced flags, the enterprise configuration, favourites with versions and their throttle,
// the app list with logos and unread counts, signatures and the remote-assistance options.

#include "client_utils/untrusted_json.h"
#include "setting_data_mgr.h"
#include "upgrade_data_mgr.h"
#include "workspace_data_mgr.h"

#include "signed_in_enterprise.h"
#include "workspace_store_test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <cstdlib>

namespace {

using velmo::net_test::SignedInEnterprise;
using velmo::store_test::Scalar;

// One enterprise serves the whole run. When it could not be started the pointer stays null, and
// each test's SetUp reports the reason held in g_startFailure.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

class SettingWorkspaceE2e : public velmo::store_test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_NE(g_server, nullptr) << g_startFailure;
        // The server outlives each test, so scripted replies, changed enterprise data and recorded
        // requests have to be cleared here. Otherwise the exact request counts below would depend
        // on the order of the tests.
        g_server->Control("/control/config/reset");
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/reset");
    }
    static int Count(const char* path) { return g_server->Requests(QString::fromLatin1(path)).size(); }
    // The recorded entry holds the body as text, so it is parsed a second time. The index must
    // name an existing request.
    static QJsonObject Sent(const char* path, int index)
    {
        const QJsonObject envelope = g_server->Requests(QString::fromLatin1(path))[index].toObject();
        // Sent bodies repeat "header" (the core's envelope follows ours): a parser that does not leak.
        return ClientUtils::ParseUntrustedJson(envelope.value("body").toString().toUtf8()).object();
    }
    // At least one request must have been recorded, because with none the index would be -1. Some
    // calls wrap their fields in "req" and others send them at the top level; both forms are
    // returned alike.
    static QJsonObject LastReq(const char* path)
    {
        const QJsonObject body = Sent(path, Count(path) - 1);
        return body.contains("req") ? body.value("req").toObject() : body;
    }
    // The scripted reply answers every call to the path until the configuration is reset, so a
    // test that wants the normal answer back has to send /control/config/reset itself.
    static void Script(const QString& path, const QJsonObject& reply)
    {
        const QJsonObject config{{"path_replies", QJsonObject{{path, reply}}}};
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());
    }
    std::shared_ptr<CSettingDataMgr> Settings()
    {
        auto mgr = std::make_shared<CSettingDataMgr>();
        // The pause is added up instead of waited for, so a test can compare its length without
        // taking that long. It has to be installed before any call that may pause.
        mgr->SetSleep([this](int ms) { m_slept += ms; });
        mgr->Init(55);
        return mgr;
    }
    std::shared_ptr<CWorkspaceDataMgr> Workspace()
    {
        // The manager reads the time from m_nowMs, so a test passes an interval by adding to it.
        auto mgr = std::make_shared<CWorkspaceDataMgr>([this] { return m_nowMs.load(); });
        mgr->Init(55, 10001);
        return mgr;
    }
    QVariant SyncedFlag(const QString& key)
    {
        return Scalar(Inspect(DbDir() + "/setting.db"),
                      QStringLiteral("SELECT synced FROM t_setting WHERE key = '%1'").arg(key));
    }
    // The pairs hold the value first and the key second. The marker keeps a missing key apart from
    // one with an empty value.
    static QString Value(const SettingPairList& pairs, const QString& key)
    {
        for (const auto& [value, k] : pairs) {
            if (k == key) {
                return value;
            }
        }
        return QStringLiteral("<absent>");
    }

    std::atomic<qint64> m_nowMs{1'000'000'000};
    int m_slept = 0;
};

TEST_F(SettingWorkspaceE2e, ASyncedSettingReachesTheServerAndTheServersCopyIsMergedButLocalOnlyKeysStayLocal)
{
    auto mgr = Settings();
    ErrInfo err;
    ASSERT_TRUE(mgr->SetField("kSettingAwayTime", "9", true, err)) << AllLog();
    EXPECT_EQ(SyncedFlag("kSettingAwayTime").toInt(), 1);
    // Exactly one request so far; the local-only write that follows must leave the count as it is.
    ASSERT_EQ(Count("/v3/api/zrinfo/usercfg.set"), 1);
    ASSERT_TRUE(mgr->SetField("kSettingRecvFilePath", "/home/me/in", true, err));
    EXPECT_EQ(Count("/v3/api/zrinfo/usercfg.set"), 1) << "a local-only key is never sent";

    // Another computer of the same user stored its own receive folder on the server.
    std::vector<SettingPair> foreign{{"/mnt/other", "kSettingRecvFilePath"}};
    int64_t version = 0;
    ASSERT_TRUE(CInfoService().SetSettings(foreign, version, err));

    SettingPairList out;
    ASSERT_TRUE(mgr->LoadAllSettings(out, err));
    EXPECT_EQ(Value(out, "kSettingAwayTime"), "9");
    // This key was never set here, so it can come only from the server's copy.
    EXPECT_EQ(Value(out, "notify.sound"), "1");
    // The local folder wins over the server's "/mnt/other", and the count below shows that the key
    // is not listed a second time with the foreign value.
    EXPECT_EQ(Value(out, "kSettingRecvFilePath"), "/home/me/in");
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const SettingPair& p) { return p.second == "kSettingRecvFilePath"; }),
              1);
    // The version of the latest server change is stored with the merged settings, so that the next
    // fetch can ask from there.
    EXPECT_EQ(Scalar(Inspect(DbDir() + "/setting.db"), "SELECT version FROM t_ver WHERE name = 'globalVer'").toLongLong(),
              version);
}

TEST_F(SettingWorkspaceE2e, ASettingTheServerRefusedStaysUnsyncedAndIsSentBeforeTheNextFetch)
{
    auto mgr = Settings();
    ErrInfo err;
    Script("/v3/api/zrinfo/usercfg.set", {{"status", 500}});
    // True says that the local write worked; the refusal is reported in err alone. A caller that
    // wants to know about the server has to look at err.code.
    ASSERT_TRUE(mgr->SetField("kSettingPlayMessgaeTone", "1", true, err));
    EXPECT_EQ(err.code, 500);
    EXPECT_EQ(SyncedFlag("kSettingPlayMessgaeTone").toInt(), 0);

    SettingPairList out;
    ASSERT_TRUE(mgr->LoadAllSettings(out, err));
    // The push goes first, and a failed push stops the fetch, so server values are not brought in
    // over a local change that is still owed. Loading succeeds all the same, with the local rows.
    EXPECT_EQ(Count("/v3/api/zrinfo/usercfg.get"), 0) << "no fetch while the push fails";
    EXPECT_EQ(Value(out, "kSettingPlayMessgaeTone"), "1");
    EXPECT_EQ(Value(out, "notify.sound"), "<absent>");

    g_server->Control("/control/config/reset");
    ASSERT_TRUE(mgr->LoadAllSettings(out, err));
    EXPECT_EQ(SyncedFlag("kSettingPlayMessgaeTone").toInt(), 1);
    // One entry: just the row still owed is pushed, and its flag turns to 1 afterwards.
    EXPECT_EQ(LastReq("/v3/api/zrinfo/usercfg.set").value("cfgs").toArray().size(), 1);
    EXPECT_GT(LastReq("/v3/api/zrinfo/usercfg.get").value("version").toInt(), 7) << "the push's version";
    EXPECT_EQ(Value(out, "notify.sound"), "1");
}

TEST_F(SettingWorkspaceE2e, TheEnterpriseConfigurationIsCachedAndAFailedFetchKeepsItAfterAPause)
{
    auto mgr = Settings();
    // Before the first fetch the getters answer with built-in defaults, -1 for no limit, and send
    // nothing, as the count of 0 below shows.
    EXPECT_EQ(mgr->GetGroupMemberLimit(), -1);
    EXPECT_TRUE(mgr->IsOutsideNetDownloadFileAllowed());
    EXPECT_EQ(mgr->GetEntComCfgLimit(true), 2);
    EXPECT_EQ(Count("/v3/api/zrinfo/ent.common.cfg.get"), 0);

    const QJsonObject cfg{
        {"contactShow", QJsonObject{{"onoff", 1}, {"value", 3}}},
        {"creategroup", QJsonObject{{"onoff", 0}, {"value", 500}}},
        {"orgSortRule", QJsonObject{{"onoff", 0}, {"value", 4}}},
        {"sms", QJsonObject{{"onoff", 1}, {"value", 0}}},
        {"outsideNetDownloadFile", QJsonObject{{"onoff", 0}, {"value", 0}}},
        {"orgShowModify", QJsonObject{{"value", "x,,z,w"}}},
        {"mobileModify", QJsonObject{{"onoff", 1}, {"value", 1}}},
        {"customAttrs", QJsonArray{QJsonObject{{"key", "employeeNo"}, {"onoff", 0}}}},
    };
    Script("/v3/api/zrinfo/ent.common.cfg.get", {{"status", 0}, {"members", QJsonObject{{"cfg", cfg}}}});
    // The call with false is the one that goes to the server; those with true above sent no
    // request. The getters after it read the configuration it has cached.
    EXPECT_EQ(mgr->GetEntComCfgLimit(false), 3);
    EXPECT_EQ(mgr->GetGroupMemberLimit(), -1) << "switched off";
    EntComCfgItem item;
    ASSERT_TRUE(mgr->GetEntComCfgItem(9, item));
    EXPECT_EQ(item.value, 0) << "zero rule";
    ASSERT_TRUE(mgr->GetEntComCfgItem(21, item));
    EXPECT_EQ(item.value, 4) << "no zero rule for the sort rule";
    // The item keeps its value of 4 although the rule is switched off, and the getter turns "off"
    // into -1. Code that reads the item directly must look at onoff itself.
    EXPECT_EQ(mgr->GetOrgSortRule(), -1);
    EXPECT_TRUE(mgr->IsSmsEnabled());
    EXPECT_FALSE(mgr->IsOutsideNetDownloadFileAllowed());
    EXPECT_FALSE(mgr->IsWaterMarkShown());
    // "x,,z,w" is split by position. The empty second part keeps its place, so 25 is empty and 26
    // is "z"; dropping empty parts would shift "z" to 25.
    EXPECT_EQ(mgr->GetEntComCfgString(24), "x");
    EXPECT_EQ(mgr->GetEntComCfgString(25), "");
    EXPECT_EQ(mgr->GetEntComCfgString(26), "z");
    ASSERT_TRUE(mgr->GetEntComCfgItem(19, item));
    EXPECT_EQ(item.onoff, 1) << "no infoModify in the reply";
    EntComCfgMap modify;
    mgr->GetUserInfoModifyCfg(modify);
    // Just the entries present in the reply are listed, here mobileModify. The default used for a
    // missing item is not added to the map.
    EXPECT_EQ(modify.size(), 1U);
    EntCustomAttrList attrs;
    mgr->GetEntCustomAttrList(attrs);
    // An attribute is listed even with onoff 0.
    ASSERT_EQ(attrs.size(), 1U);
    EXPECT_EQ(attrs[0].first, "employeeNo");
    EXPECT_EQ(m_slept, 0);

    Script("/v3/api/zrinfo/ent.common.cfg.get", {{"status", 500}});
    mgr->GetEntComCfgLimitFromNet();
    EXPECT_EQ(m_slept, 0) << "never on the main thread";
    // The pause after a failed fetch is taken on other threads but not on the main one, which it
    // would block. The join has to come before m_slept is read, as that is a plain int written by
    // the worker.
    std::thread worker([&] { mgr->GetEntComCfgLimitFromNet(); });
    worker.join();
    EXPECT_EQ(m_slept, CSettingDataMgr::kEntCfgRetryPauseMs);
    EXPECT_EQ(mgr->GetEntComCfgLimit(false), 3) << "the previous configuration stays";
}

TEST_F(SettingWorkspaceE2e, CustomMenusAreStoredWithTheirLogosAndServedFromTheStoreWhenTheServerFails)
{
    auto mgr = Settings();
    ErrInfo err;
    // The version is both input and output: it goes in as the caller's last known one and comes
    // back as the server's, here from 0 to 4.
    qint64 version = 0;
    CustomMenuInfoList menus;
    ASSERT_TRUE(mgr->GetCustomMenuInfoList("customMenu:msg", version, menus, err)) << err.message.toStdString();
    ASSERT_EQ(menus.size(), 1U);
    EXPECT_EQ(version, 4);
    const QString logo = UserDir() + "/customMenu/menu-logo-translate";
    EXPECT_TRUE(QFileInfo::exists(logo));

    // The list starts empty, so its one entry must come from the store and not from the earlier
    // call.
    CustomMenuInfoList unchanged;
    ASSERT_TRUE(mgr->GetCustomMenuInfoList("customMenu:msg", version, unchanged, err));
    EXPECT_EQ(unchanged.size(), 1U) << "not changed keeps the stored menus";
    EXPECT_EQ(version, 4);

    QFile::remove(logo);
    Script("/v3/api/zrinfo/get.ent.common.cfg.single", {{"status", 500}});
    CustomMenuInfoList stored;
    // False reports the failed request, yet the list is filled from the store. A caller should not
    // throw the list away because of the return value.
    EXPECT_FALSE(mgr->GetCustomMenuInfoList("customMenu:msg", version, stored, err));
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].menuName, "Translate");
    EXPECT_EQ(LastReq("/v3/api/zrinfo/get.ent.common.cfg.single").value("version").toInt(), 4);
    EXPECT_TRUE(QFileInfo::exists(logo)) << "the stored menus' logos are fetched again";

    bool needClear = false;
    qint64 newVersion = 0;
    // An unknown key is turned down locally, without a request.
    EXPECT_FALSE(mgr->GetNeedToClearCacheCfgFromNet("otherKey", 0, needClear, newVersion, err));
    EXPECT_EQ(Count("/v3/api/zrinfo/cfg.changed"), 0);
    ASSERT_TRUE(mgr->GetNeedToClearCacheCfgFromNet("browserCacheNeedClean", 0, needClear, newVersion, err));
    EXPECT_TRUE(needClear);
    mgr->WriteClearCacheCfgVersion(newVersion, 77);
    // Both start at -1, so matching values show that the read really filled them.
    qint64 readVersion = -1;
    qint64 stamp = -1;
    mgr->ReadClearCacheCfgVersion(readVersion, stamp);
    EXPECT_EQ(readVersion, newVersion);
    EXPECT_EQ(stamp, 77);
}

TEST_F(SettingWorkspaceE2e, FavouritesFollowTheServersVersionAtMostEveryFiveSeconds)
{
    auto mgr = Workspace();
    // Group sessions wait one interval after construction.
    std::vector<QString> groups;
    // This list counts its first interval from construction, so the call sends nothing, while the
    // session and contact lists below are fetched on their first call.
    mgr->GetFavoriteGroupSessIdList(groups);
    EXPECT_EQ(Count("/v3/api/zrinfo/freqsession.list"), 0);
    std::vector<QString> sessions;
    ASSERT_TRUE(mgr->GetFavoriteSessIdList(sessions));
    EXPECT_EQ(sessions, std::vector<QString>({"g-engineering"}));

    std::set<qint64> users;
    ASSERT_TRUE(mgr->GetFavoriteUserGidList(users));
    EXPECT_EQ(users, std::set<qint64>({56}));
    EXPECT_EQ(Count("/v3/api/zrinfo/freqcontact.list"), 1);

    // One millisecond short of the interval the store still answers. The single millisecond added
    // further down completes it, and the server is asked again with the stored version 5.
    m_nowMs += CWorkspaceDataMgr::kSyncIntervalMs - 1;
    // Emptied before each call, so that a result left over from the last one cannot satisfy the
    // comparison.
    users.clear();
    ASSERT_TRUE(mgr->GetFavoriteUserGidList(users));
    EXPECT_EQ(users, std::set<qint64>({56})) << "from the store";
    EXPECT_EQ(Count("/v3/api/zrinfo/freqcontact.list"), 1);

    m_nowMs += 1;
    users.clear();
    ASSERT_TRUE(mgr->GetFavoriteUserGidList(users)) << "not changed answers from the store";
    EXPECT_EQ(users, std::set<qint64>({56}));
    EXPECT_EQ(Count("/v3/api/zrinfo/freqcontact.list"), 2);
    EXPECT_EQ(LastReq("/v3/api/zrinfo/freqcontact.list").value("version").toInt(), 5);

    ErrInfo err;
    Script("/v3/api/zrinfo/freqcontact.add", {{"status", 500}});
    // The server is asked before the local list changes: after the refusal 58 must not appear, as
    // the unchanged {56} further down shows.
    EXPECT_FALSE(mgr->AddFavoriteUser(58, err));
    EXPECT_EQ(err.code, 500);
    // A full interval has to pass, or the throttle would answer from the store and the scripted
    // failure would never be met.
    m_nowMs += CWorkspaceDataMgr::kSyncIntervalMs;
    Script("/v3/api/zrinfo/freqcontact.list", {{"status", 500}});
    users.clear();
    EXPECT_TRUE(mgr->GetFavoriteUserGidList(users)) << "a failed sync falls back to the store";
    EXPECT_EQ(users, std::set<qint64>({56}));

    g_server->Control("/control/config/reset");
    // Unlike a department change, a session change brings back a new version that is stored at
    // once, so the next list request asks with 3.
    ASSERT_TRUE(mgr->AddFavoriteSess("s-new", err)) << err.message.toStdString();
    sessions.clear();
    m_nowMs += CWorkspaceDataMgr::kSyncIntervalMs;
    ASSERT_TRUE(mgr->GetFavoriteSessIdList(sessions));
    EXPECT_EQ(sessions, std::vector<QString>({"g-engineering", "s-new"}));
    EXPECT_EQ(LastReq("/v3/api/zrinfo/favosession.list").value("version").toInt(), 3)
        << "the add's version was stored";

    ASSERT_TRUE(mgr->AddFavoriteDept(3, err));
    std::vector<int32_t> depts;
    // No step of the clock is needed, as departments have not been synced yet in this test. Asking
    // with version 0 brings the whole list, with the new 3 next to the server's own 2.
    ASSERT_TRUE(mgr->GetFavoriteDeptIdList(depts));
    EXPECT_EQ(LastReq("/v3/api/zrinfo/freqdept.list").value("version").toInt(), 0)
        << "a department change leaves the list's version";
    EXPECT_EQ(depts, std::vector<int32_t>({2, 3}));

    ASSERT_TRUE(mgr->AddOnlineNotifyUser(58, err));
    std::set<qint64> watched;
    ASSERT_TRUE(mgr->GetOnlineNotifyUserGidList(watched));
    EXPECT_EQ(watched, std::set<qint64>({57, 58}));
}

TEST_F(SettingWorkspaceE2e, TheAppListComesWithItsLogosAndAnUnchangedListKeepsTheStoredOne)
{
    auto mgr = Workspace();
    ASSERT_TRUE(mgr->GetEntAppInfoListFromNet()) << AllLog();
    EXPECT_EQ(LastReq("/v3/api/zrinfo/get.common.cfg").value("version").toInt(), 0);
    // One request for each listed app; the disabled one costs no download.
    EXPECT_EQ(Count("/v3/api/zrapp/get.logo"), 2);
    EntAppInfoList apps;
    ASSERT_TRUE(mgr->GetEntAppInfoListFromLocal(apps));
    ASSERT_EQ(apps.size(), 2U) << "the disabled app is not listed";
    EXPECT_EQ(apps[0].logoPath, UserDir() + "/entApp/logo-expenses-000000001");
    EXPECT_TRUE(QFileInfo::exists(apps[0].logoPath));

    Script("/v3/api/zrinfo/get.common.cfg", {{"status", 6001}});
    // Status 6001 means "not changed" and counts as success. The stored version 3 is sent only
    // while the logo files exist, and no logo is fetched again.
    EXPECT_TRUE(mgr->GetEntAppInfoListFromNet());
    EXPECT_EQ(LastReq("/v3/api/zrinfo/get.common.cfg").value("version").toInt(), 3) << "logos present";
    EXPECT_EQ(Count("/v3/api/zrapp/get.logo"), 2);

    // Without logo files the whole list is asked for again.
    QDir(UserDir() + "/entApp").removeRecursively();
    g_server->Control("/control/config/reset");
    EXPECT_TRUE(mgr->GetEntAppInfoListFromNet());
    EXPECT_EQ(LastReq("/v3/api/zrinfo/get.common.cfg").value("version").toInt(), 0);
    EXPECT_EQ(Count("/v3/api/zrapp/get.logo"), 4);
    // False says that the reply brought nothing newer, not that the call failed.
    EXPECT_FALSE(mgr->GetEntAppInfoListFromNet()) << "the same version";

    EntAppInfo app;
    // Takes a session id and cuts the suffix of the own gid, 55, to find the app. ReportEntAppOpen
    // does the same and sends the bare app id.
    ASSERT_TRUE(mgr->GetEntAppInfo("vm-notices-55", app));
    EXPECT_EQ(app.appName, "Notices");
    ASSERT_TRUE(mgr->ReportEntAppOpen("app-expenses-55"));
    EXPECT_EQ(LastReq("/v3/api/zrapp/ent.app.open").value("appId").toString(), "app-expenses");
}

TEST_F(SettingWorkspaceE2e, UnreadCountsFollowTheNoticesAndSurviveAFailedSync)
{
    auto mgr = Workspace();
    ASSERT_TRUE(mgr->SyncEntAppNotice());
    const QMap<QString, int32_t> expected{{"vm-notices", 2}, {"app-expenses", 1}};
    EXPECT_EQ(mgr->GetEntAppUnreadCount(), expected);
    EXPECT_EQ(mgr->GetEntAppPendingNotices().size(), 1U);
    // Sets the count to the given number; it is not a difference to add.
    ASSERT_TRUE(mgr->UpdateEntAppUnreadCount("vm-notices", 0));
    EXPECT_EQ(mgr->GetEntAppUnreadCount().value("vm-notices"), 0);

    Script("/v3/api/zrapp/ent.app.notice", {{"http", 503}, {"status", 500}});
    // A failed sync must leave both the counts and the pending notices alone, or the unread marks
    // would vanish whenever the server is away.
    EXPECT_FALSE(mgr->SyncEntAppNotice());
    EXPECT_EQ(mgr->GetEntAppUnreadCount().value("app-expenses"), 1);
    EXPECT_EQ(mgr->GetEntAppPendingNotices().size(), 1U);
}

TEST_F(SettingWorkspaceE2e, SignaturesAreAskedForAtMostEveryFiveMinutesUnlessForced)
{
    auto mgr = Workspace();
    std::list<UserSignInfo> signs;
    // Each gid asked for gets an entry, 99 included, so the size follows the request.
    ASSERT_TRUE(mgr->GetUserSignList({56, 57, 99}, signs, false));
    ASSERT_EQ(signs.size(), 3U);
    EXPECT_EQ(signs.front().sign, "Shipping the client");
    EXPECT_EQ(Count("/v3/api/zrinfo/sign.list"), 1);

    // The limit is kept in seconds and the clock in milliseconds, hence the factor. One second
    // before the limit the store still answers.
    m_nowMs += (CWorkspaceDataMgr::kSignRefetchSecs - 1) * 1000;
    ASSERT_TRUE(mgr->GetUserSignList({56, 57}, signs, false));
    EXPECT_EQ(Count("/v3/api/zrinfo/sign.list"), 1);
    // The list was not emptied in between, so 2 instead of 5 shows that the call replaces its
    // content.
    ASSERT_EQ(signs.size(), 2U);
    EXPECT_EQ(signs.back().sign, "On leave") << "from the store";

    // Forcing skips the time limit but not the versions: the request still carries the stored
    // version 1 for this user, so the server can tell whether the signature has changed.
    ASSERT_TRUE(mgr->GetUserSignList({57}, signs, true));
    EXPECT_EQ(Count("/v3/api/zrinfo/sign.list"), 2);
    EXPECT_EQ(LastReq("/v3/api/zrinfo/sign.list").value("gidList").toArray()[0].toObject().value("version").toInt(), 1);

    ASSERT_TRUE(mgr->SetUserSign("Back on Monday"));
    ASSERT_TRUE(mgr->GetUserSignList({55}, signs, false));
    // The own signature is updated in the store as well, so it can be read back through the same
    // list call.
    EXPECT_EQ(signs.front().sign, "Back on Monday");
}

TEST_F(SettingWorkspaceE2e, RemoteAssistanceSecretsGoOnlyToTheSecretArguments)
{
    auto mgr = Workspace();
    QStringList arguments;
    QStringList secrets;
    ASSERT_TRUE(mgr->GetSignalServerInfo(arguments, secrets));
    // The token is taken from the server's record of the call, so the comparison does not depend
    // on the manager's own output.
    const QString token = g_server->Requests("/v3/api/zrinfo/identify.gen")[0].toObject().value("identity_token").toString();
    ASSERT_FALSE(token.isEmpty());
    ASSERT_GE(secrets.size(), 4);
    // Names and values follow each other in the list, so the value of "--token" is the next entry,
    // in Base64.
    EXPECT_EQ(secrets[0], "--token");
    EXPECT_EQ(secrets[1], QString::fromLatin1(token.toUtf8().toBase64()));
    EXPECT_TRUE(secrets.contains("--turnPassword"));
    EXPECT_FALSE(arguments.contains("--token"));
    // Searching the joined text also finds a token that is part of a longer argument, which
    // contains() on the list would miss.
    EXPECT_FALSE(arguments.join(' ').contains(QString::fromLatin1(token.toUtf8().toBase64())));

    Script("/v3/api/zrinfo/identify.gen", {{"status", 500}});
    QStringList none;
    QStringList noSecrets;
    // On failure neither list is filled, so a caller cannot start the tool with half of its
    // options.
    EXPECT_FALSE(mgr->GetSignalServerInfo(none, noSecrets));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(noSecrets.isEmpty());
}

TEST_F(SettingWorkspaceE2e, AProfileChangeOfOnlyACustomAttributeSendsGidAndTheAttribute)
{
    auto mgr = Settings();
    ErrInfo err;
    // No changes means success without a request.
    EXPECT_TRUE(mgr->UpdateSelfInfo(55, {}, err));
    EXPECT_EQ(Count("/v3/api/zrorg/userinfo.update"), 0);
    DisplayUserInfoAttr attr;
    attr.kind = DisplayUserInfoAttr::kCustomAttr;
    attr.id = "employeeNo";
    attr.value = "E-7";
    ASSERT_TRUE(mgr->UpdateSelfInfo(55, {attr}, err)) << err.message.toStdString();
    const QJsonObject sent = LastReq("/v3/api/zrorg/userinfo.update");
    // keys() returns the names sorted, which is why customAttr comes before gid. Standard fields
    // that did not change are left out altogether, since sending them empty could overwrite the
    // stored ones.
    EXPECT_EQ(sent.keys(), QStringList({"customAttr", "gid"}));
}

TEST_F(SettingWorkspaceE2e, TheUpgradeDataManagerHandsOnTheServersAnswer)
{
    CUpgradeDataMgr mgr;
    ServerInfo info;
    CServiceError error;
    ASSERT_TRUE(mgr.GetServerInfo(info, error)) << error.message.toStdString();
    EXPECT_EQ(info.type, "private");
    EXPECT_EQ(info.version, 30307);

    // The body reports success with status 0 while HTTP says 500; the transport error decides.
    Script("/v3/api/zrinfo/serverinfo", QJsonObject{{"status", 0}, {"http", 500}});
    ServerInfo untouched = info;
    error = {};
    EXPECT_FALSE(mgr.GetServerInfo(untouched, error));
    EXPECT_NE(error.code, 0);
    // The result argument keeps its old content on failure, here the version copied from the first
    // answer.
    EXPECT_EQ(untouched.version, 30307);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's event loop needs the application object, so it is created before the enterprise is
    // started and lives until the tests are done.
    QCoreApplication app(argc, argv);
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
