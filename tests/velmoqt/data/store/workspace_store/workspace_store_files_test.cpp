/*
 * Runs CWorkspaceStore against its JSON files: the chat extension entrance, the list of apps and
 * the menus per app. Apps and menus also live in the store's memory, and GetEntAppInfo and
 * GetAppMenuCfg still answer from there when the file could not be written. Where a test has to
 * prove what is on disk, it therefore compares raw bytes or opens a second store. Damaged input is
 * planted with WriteAll, and unreachable paths are made by putting a plain file where a folder
 * belongs.
 */
#include "workspace_store_test_env.h"

#include "data/store/workspace_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace velmo::store_test;

namespace {

class WorkspaceFilesTest : public StoreTest {
protected:
    QString ChatExtPath() const { return UserDir() + "/common/chatExt.store"; }
    QString EntAppPath() const { return UserDir() + "/entApp/entAppSessionInfo.store"; }
    QString AppMenusPath() const { return UserDir() + "/entApp/appMenus.store"; }

    // App parameters travel as Base64 of compact JSON. Base64 is plain ASCII, so fromLatin1 loses
    // nothing.
    static QString Params(const QJsonObject& params)
    {
        return QString::fromLatin1(QJsonDocument(params).toJson(QJsonDocument::Compact).toBase64());
    }

    // Six entries, of which the reader keeps four: appType 0 and a missing appType are dropped.
    // The kept ones are a system app without parameters, one with them, an ordinary app, and a
    // system app whose parameters decode to something that is not JSON.
    static QString AppListText()
    {
        const QJsonArray apps{
            QJsonObject{{"appType", 0}, {"appId", "typeZero"}},
            QJsonObject{{"appId", "noType"}},
            QJsonObject{{"appType", 1}, {"appId", "system-plain"}, {"appName", "Plain"}, {"isSso", true},
                        {"enable", true}, {"edit", true}, {"isSysApp", true}, {"sortId", 4}, {"logoId", "L1"},
                        {"intro", "about"}},
            QJsonObject{{"appType", 2}, {"appId", "system-params"},
                        {"param", Params({{"url", "https://app.example/x"}, {"openType", 2}, {"popWidth", 300},
                                          {"popHeight", 200}, {"popPosition", 1}, {"clickGoUrl", 1}})}},
            QJsonObject{{"appType", 3}, {"appId", "vmOrdinary"}, {"param", Params({{"popDuration", 9}})}},
            QJsonObject{{"appType", 4}, {"appId", "system-badParams"},
                        {"param", QString::fromLatin1(QByteArray("not json").toBase64())}},
        };
        return QString::fromUtf8(QJsonDocument(apps).toJson(QJsonDocument::Compact));
    }
};

TEST_F(WorkspaceFilesTest, ChatExtensionEntranceRoundTrips)
{
    CWorkspaceStore store;
    qint64 version = -1;
    QString entrance = "untouched";
    // Without a file the read fails and the version stays as the caller set it.
    EXPECT_FALSE(store.ReadChatExtVoteJSON(version, entrance));
    EXPECT_EQ(version, -1);

    ASSERT_TRUE(store.WriteChatExtVoteJSON(8589934592LL, "https://vote.example/entry"));
    // The version lies inside "extInfo", beside "chatexts", and not at the top level of the file.
    EXPECT_EQ(ReadAll(ChatExtPath()),
              QByteArray(R"({"extInfo":{"chatexts":{"ChatExtVote":{"entrance":"https://vote.example/entry"}},)"
                         R"("version":8589934592}})"));
    EXPECT_TRUE(store.ReadChatExtVoteJSON(version, entrance));
    EXPECT_EQ(version, 8589934592LL);
    EXPECT_EQ(entrance, "https://vote.example/entry");

    WriteAll(ChatExtPath(), "");
    EXPECT_FALSE(store.ReadChatExtVoteJSON(version, entrance));
    // Unlike the empty file, broken JSON counts as a successful read and resets both outputs, here
    // from 8589934592 to 0 and from the URL to an empty text.
    WriteAll(ChatExtPath(), "{broken");
    EXPECT_TRUE(store.ReadChatExtVoteJSON(version, entrance));
    EXPECT_EQ(version, 0);
    EXPECT_EQ(entrance, "");
}

TEST_F(WorkspaceFilesTest, AppListIsReadFromValueOrJsonWithItsParameterRules)
{
    // The list may stand under either key. Each pass overwrites the file and opens a new store, so
    // nothing read under "value" can help the pass for "json".
    for (const char* key : {"value", "json"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(QDir().mkpath(UserDir() + "/entApp"));
        WriteAll(EntAppPath(), QJsonDocument(QJsonObject{{"version", 12}, {key, AppListText()}}).toJson());
        CWorkspaceStore store;
        qint64 version = 0;
        EntAppInfoList apps;
        ASSERT_TRUE(store.ReadEntAppJson(version, apps));
        EXPECT_EQ(version, 12);
        ASSERT_EQ(apps.size(), 4u);

        // The first two entries of the text were dropped, so index 0 is its third entry.
        const EntAppInfo& plain = apps[0];
        EXPECT_EQ(plain.appId, "system-plain");
        EXPECT_EQ(plain.appName, "Plain");
        EXPECT_TRUE(plain.isSso && plain.enable && plain.edit && plain.isSysApp);
        EXPECT_EQ(plain.sortId, 4);
        EXPECT_EQ(plain.appType, 1);
        EXPECT_EQ(plain.logoId, "L1");
        EXPECT_EQ(plain.intro, "about");
        EXPECT_EQ(plain.popDuration, 6); // a system app without parameters

        const EntAppInfo& withParams = apps[1];
        EXPECT_EQ(withParams.url, "https://app.example/x");
        EXPECT_EQ(withParams.openType, 2);
        EXPECT_EQ(withParams.popWidth, 300);
        EXPECT_EQ(withParams.popHeight, 200);
        EXPECT_EQ(withParams.popPosition, 1);
        EXPECT_EQ(withParams.clickGoUrl, 1);
        EXPECT_EQ(withParams.popDuration, 0); // parameters without a duration

        EXPECT_EQ(apps[2].appId, "vmOrdinary");
        // The entry does carry a popDuration of 9, but it is not taken over.
        EXPECT_EQ(apps[2].popDuration, 0); // only system apps keep one
        EXPECT_EQ(apps[3].appId, "system-badParams");
        // Unreadable parameters do not cost the app its place in the list; it gets the same 6 as a
        // system app without parameters. This entry has no "isSysApp", so that flag is not what
        // decides.
        EXPECT_EQ(apps[3].popDuration, 6);
        EXPECT_TRUE(Logged("parser app params json error"));

        // The read also filled the store's list.
        EntAppInfo found;
        // The first argument is the session number and matters for ids that end in it. This id has
        // no such ending and is matched as it stands.
        EXPECT_TRUE(store.GetEntAppInfo(1, "vmOrdinary", found));
    }
}

TEST_F(WorkspaceFilesTest, AppListWithoutItsArrayIsRefused)
{
    ASSERT_TRUE(QDir().mkpath(UserDir() + "/entApp"));
    CWorkspaceStore store;
    qint64 version = -1;
    EntAppInfoList apps;
    EXPECT_FALSE(store.ReadEntAppJson(version, apps));

    // The missing file above and the empty one here both leave the version alone.
    WriteAll(EntAppPath(), "");
    EXPECT_FALSE(store.ReadEntAppJson(version, apps));
    EXPECT_EQ(version, -1);

    WriteAll(EntAppPath(), "not json");
    EXPECT_FALSE(store.ReadEntAppJson(version, apps));
    // The read still returns false, but this time the version has been set. After a failure,
    // callers cannot count on their old value.
    EXPECT_EQ(version, 0);
    EXPECT_TRUE(apps.empty());
}

TEST_F(WorkspaceFilesTest, WrittenAppListIsIndentedAndReadsBack)
{
    {
        CWorkspaceStore store;
        EntAppInfo app;
        app.appId = "vmWritten";
        // The text for the file and the list for memory are separate arguments. They differ on
        // purpose here: "vmWritten" is in the list but not in the text.
        ASSERT_TRUE(store.WriteEntAppJson(7, AppListText(), {app}));
        // Looks at the raw bytes because a reader would accept compact JSON just as well.
        EXPECT_TRUE(ReadAll(EntAppPath()).contains("\n    \"version\": 7"));
        EntAppInfo found;
        EXPECT_TRUE(store.GetEntAppInfo(1, "vmWritten", found));
    }

    // A new store has no list in memory, so its four apps come from the file: six in the text less
    // the two that are dropped.
    CWorkspaceStore later;
    qint64 version = 0;
    EntAppInfoList apps;
    ASSERT_TRUE(later.ReadEntAppJson(version, apps));
    EXPECT_EQ(version, 7);
    EXPECT_EQ(apps.size(), 4u);
}

TEST_F(WorkspaceFilesTest, WritesThatCannotReachTheDiskFailButKeepTheMemoryCopies)
{
    // A file where the "entApp" folder belongs.
    WriteAll(UserDir() + "/entApp", "in the way");
    CWorkspaceStore store;
    EntAppInfo app;
    app.appId = "vmKept";
    // The write fails, yet the lookup below finds the app: the memory list is taken over whatever
    // happens to the file.
    EXPECT_FALSE(store.WriteEntAppJson(1, "[]", {app}));
    EntAppInfo found;
    EXPECT_TRUE(store.GetEntAppInfo(1, "vmKept", found));

    // appMenus.store lies in the same blocked folder, so this write fails too, and its version 3
    // is again kept in memory.
    EXPECT_FALSE(store.UpdateAppMenuCfg("vmKept-1", 3, "{}"));
    qint64 version = 0;
    QString button;
    EXPECT_TRUE(store.GetAppMenuCfg("vmKept-1", version, button));
    EXPECT_EQ(version, 3);

    // The chat extension file has a folder of its own and needs its own obstacle.
    WriteAll(UserDir() + "/common", "in the way");
    EXPECT_FALSE(store.WriteChatExtVoteJSON(1, "x"));
    EXPECT_TRUE(Logged("open file error,filePath:"));
}

TEST_F(WorkspaceFilesTest, AppIsFoundByAppIdOrByAppSessionId)
{
    struct Case {
        const char* id;
        const char* expected; // empty: not found
    };
    // With session 42, "abc-42-42" loses one "-42" and finds "abc-42". "abc-420" does not end in
    // "-42", so it is looked up whole and matches nothing.
    const Case cases[] = {
        {"abc-42", "abc"},
        {"abc", "abc"},
        {"x-42y", "x-42y"}, // only a trailing "-42" is the session's
        {"abc-420", ""},
        {"abc-42-42", "abc-42"},
    };
    CWorkspaceStore store;
    // "abc" and "abc-42" are both stored, so the id "abc-42" could mean either; "abc" is the
    // expected answer. "xy" is there to catch a lookup that cuts "-42" out of the middle of
    // "x-42y".
    for (const char* appId : {"abc", "x-42y", "abc-42", "xy"}) {
        EntAppInfo app;
        app.appId = appId;
        ASSERT_TRUE(store.AddEntAppInfo(app));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EntAppInfo found;
        const bool ok = store.GetEntAppInfo(42, c.id, found);
        EXPECT_EQ(ok, c.expected[0] != '\0');
        // A missed lookup leaves nothing worth comparing in found.
        if (ok) {
            EXPECT_EQ(found.appId, c.expected);
        }
    }
}

TEST_F(WorkspaceFilesTest, AppMenusAreKeptPerKeyAndReloadedByTheNextStore)
{
    {
        CWorkspaceStore store;
        qint64 version = 0;
        QString button;
        EXPECT_FALSE(store.GetAppMenuCfg("vmB-1", version, button));
        ASSERT_TRUE(store.UpdateAppMenuCfg("vmB-1", 2, R"([{"name":"b"}])"));
        ASSERT_TRUE(store.UpdateAppMenuCfg("vmA-1", 8589934592LL, "[]"));
        ASSERT_TRUE(store.UpdateAppMenuCfg("vmB-1", 3, R"([{"name":"b2"}])"));
    }
    // "vmA-1" comes first because the keys are sorted, although it was written after "vmB-1". The
    // second update of "vmB-1" replaced the first, and the button is kept as text, hence the
    // escaped quotes.
    EXPECT_EQ(ReadAll(AppMenusPath()),
              QByteArray(R"({"vmA-1":{"button":"[]","version":8589934592},)"
                         R"("vmB-1":{"button":"[{\"name\":\"b2\"}]","version":3}})"));
    // This store has updated nothing itself, so what it returns was loaded from the file.
    CWorkspaceStore later;
    qint64 version = 0;
    QString button;
    ASSERT_TRUE(later.GetAppMenuCfg("vmB-1", version, button));
    EXPECT_EQ(version, 3);
    EXPECT_EQ(button, R"([{"name":"b2"}])");
    ASSERT_TRUE(later.GetAppMenuCfg("vmA-1", version, button));
    EXPECT_EQ(version, 8589934592LL);
}

} // namespace
