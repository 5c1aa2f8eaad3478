/*
 * Writes small JSON files through CSettingStore and reads them back, both through the store and as
 * raw bytes. Three files under the user folder are covered: the clear-cache version, the custom
 * menus and the online document buttons. The path helpers of the fixture repeat the store's own
 * layout, so moving a file in the store breaks the raw checks here. Damaged files and files of an
 * earlier layout are planted with WriteAll before the store reads them. The literal byte
 * comparisons rely on QJsonObject keeping its keys in sorted order.
 */
#include "workspace_store_test_env.h"

#include "data/store/setting_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace velmo::store_test;

namespace {

class SettingFilesTest : public StoreTest {
protected:
    QString ClearCachePath() const { return UserDir() + "/ClearCacheCfgVersion/velmoDocVersion.store"; }
    QString CustomMenuPath() const { return UserDir() + "/customMenu/customMenuInfoList.store"; }
    QString OnlineDocBtnPath() const { return UserDir() + "/onlineDocBtn/onlineDocBtnList.store"; }

    // The store takes a menu list as JSON text, so the tests build an array and turn it into that
    // text here.
    static QString MenuText(const QJsonArray& menus)
    {
        return QString::fromUtf8(QJsonDocument(menus).toJson(QJsonDocument::Compact));
    }
};

TEST_F(SettingFilesTest, ClearCacheVersionRoundTrips)
{
    CSettingStore store;
    qint64 version = -1;
    qint64 timestamp = -1;
    EXPECT_FALSE(store.ReadClearCacheCfgVersionJson(version, timestamp));
    ASSERT_TRUE(store.WriteClearCacheCfgVersionJson(8589934592LL, 1700000000123LL));
    // "timestamp" stands before "version" because the keys are sorted. Both numbers need more than
    // 32 bits: 8589934592 is 2^33 and would read as 0 if it passed through a 32-bit integer.
    EXPECT_EQ(ReadAll(ClearCachePath()), QByteArray(R"({"timestamp":1700000000123,"version":8589934592})"));
    ASSERT_TRUE(store.ReadClearCacheCfgVersionJson(version, timestamp));
    EXPECT_EQ(version, 8589934592LL);
    EXPECT_EQ(timestamp, 1700000000123LL);

    // An empty file and an unparsable one are told apart: the first is a failed and logged read,
    // the second a successful read that yields zeros.
    WriteAll(ClearCachePath(), "");
    EXPECT_FALSE(store.ReadClearCacheCfgVersionJson(version, timestamp));
    EXPECT_TRUE(Logged("the json str is empty"));
    WriteAll(ClearCachePath(), "not json");
    EXPECT_TRUE(store.ReadClearCacheCfgVersionJson(version, timestamp));
    // The variables still held the large numbers of the earlier read, so zero shows that they were
    // overwritten.
    EXPECT_EQ(version, 0);
    EXPECT_EQ(timestamp, 0);
}

TEST_F(SettingFilesTest, CustomMenusCarryEitherAPluginOrAMenuUrl)
{
    // The three entries cover both URLs, a menu URL alone and neither of them.
    const QJsonArray menus{
        QJsonObject{{"menu_id", "m1"}, {"menu_name", "Both"}, {"logo", "logo1"}, {"menu_type", "2"},
                    {"plugin_url", "https://plugin.example"}, {"menu_url", "https://menu.example"},
                    {"open_type", 1}, {"pop_height", 400}, {"pop_width", 300}, {"pop_position", 2}},
        QJsonObject{{"menu_id", "m2"}, {"menu_url", "https://menu.example/2"}},
        QJsonObject{{"menu_id", "m3"}},
    };
    CSettingStore store;
    ASSERT_TRUE(store.WriteEntCustomMenuListJson(5, MenuText(menus), "chatMsgMenuCfg"));
    qint64 version = 0;
    CustomMenuInfoList read;
    ASSERT_TRUE(store.ReadEntCustomMenuListJson(version, read, "chatMsgMenuCfg"));
    EXPECT_EQ(version, 5);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].menuId, "m1");
    EXPECT_EQ(read[0].menuName, "Both");
    EXPECT_EQ(read[0].logo, "logo1");
    EXPECT_EQ(read[0].menuType, "2");
    // With both URLs present the plugin wins and menuUrl stays empty, although the entry carries a
    // "menu_url".
    EXPECT_EQ(read[0].pluginUrl, "https://plugin.example");
    EXPECT_EQ(read[0].menuUrl, "");
    EXPECT_EQ(read[0].openType, 1);
    EXPECT_EQ(read[0].popHeight, 400);
    EXPECT_EQ(read[0].popWidth, 300);
    EXPECT_EQ(read[0].popPosition, 2);
    EXPECT_EQ(read[1].menuUrl, "https://menu.example/2");
    EXPECT_EQ(read[1].pluginUrl, "");
    // An entry without a URL is still listed, which is why three menus are expected above.
    EXPECT_EQ(read[2].menuUrl, "");
}

TEST_F(SettingFilesTest, EachMenuTypeKeepsItsOwnList)
{
    CSettingStore store;
    ASSERT_TRUE(store.WriteEntCustomMenuListJson(5, MenuText({QJsonObject{{"menu_id", "msg"}}}), "chatMsgMenuCfg"));
    ASSERT_TRUE(store.WriteEntCustomMenuListJson(7, MenuText({QJsonObject{{"menu_id", "bar"}}}), "chatToolbarCfg"));
    // Written last and with a version below the toolbar's 7, so it shows that one type's write
    // neither touches the other type nor is held back by a higher version there.
    ASSERT_TRUE(store.WriteEntCustomMenuListJson(6, MenuText({QJsonObject{{"menu_id", "msg2"}}}), "chatMsgMenuCfg"));

    struct Case {
        const char* type;
        qint64 version;
        const char* menuId;
    };
    for (const Case& c : {Case{"chatMsgMenuCfg", 6, "msg2"}, Case{"chatToolbarCfg", 7, "bar"}}) {
        SCOPED_TRACE(c.type);
        qint64 version = 0;
        CustomMenuInfoList menus;
        ASSERT_TRUE(store.ReadEntCustomMenuListJson(version, menus, c.type));
        EXPECT_EQ(version, c.version);
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0].menuId, c.menuId);
    }
    qint64 version = -1;
    CustomMenuInfoList menus;
    // A type that was never written fails and leaves both outputs alone. It must not fall back to
    // the list at the top level of the file, which at this point holds "msg2".
    EXPECT_FALSE(store.ReadEntCustomMenuListJson(version, menus, "userInfoMenuCfg"));
    EXPECT_EQ(version, -1);
    EXPECT_TRUE(menus.empty());

    // The file still holds the last list written at its top level, as files written before did.
    const QJsonObject file = QJsonDocument::fromJson(ReadAll(CustomMenuPath())).object();
    // 6 and not 7: the latest write counts here, not the highest version.
    EXPECT_EQ(file.value("version").toInt(), 6);
    EXPECT_TRUE(file.value("value").toString().contains("msg2"));
}

TEST_F(SettingFilesTest, AFileOfTheEarlierLayoutIsReadAndRewrittenInTheCurrentOne)
{
    // The earlier layout: one list, {"version", "value"}, without a type.
    ASSERT_TRUE(QDir().mkpath(UserDir() + "/customMenu"));
    // The folder is made by hand because no store has written yet. The value is JSON text inside a
    // JSON string, hence the escaped quotes.
    WriteAll(CustomMenuPath(), R"({"version":3,"value":"[{\"menu_id\":\"earlier\"}]"})");
    CSettingStore store;
    // Without a type in the file, its single list answers for both types asked.
    for (const char* type : {"chatMsgMenuCfg", "chatToolbarCfg"}) {
        SCOPED_TRACE(type);
        qint64 version = -1;
        CustomMenuInfoList menus;
        ASSERT_TRUE(store.ReadEntCustomMenuListJson(version, menus, type));
        EXPECT_EQ(version, 3);
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0].menuId, "earlier");
    }

    ASSERT_TRUE(store.WriteEntCustomMenuListJson(4, MenuText({QJsonObject{{"menu_id", "bar"}}}), "chatToolbarCfg"));
    const QJsonObject file = QJsonDocument::fromJson(ReadAll(CustomMenuPath())).object();
    // After a write the list sits under its type inside "menus", which the planted file did not
    // have.
    EXPECT_TRUE(file.value("menus").toObject().contains("chatToolbarCfg"));
    qint64 version = -1;
    CustomMenuInfoList menus;
    ASSERT_TRUE(store.ReadEntCustomMenuListJson(version, menus, "chatToolbarCfg"));
    EXPECT_EQ(version, 4);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menuId, "bar");

    // Reset so that a failed read that still changes the version would be noticed. The menus still
    // hold "bar" from the read above and are not checked again.
    version = -1;
    WriteAll(CustomMenuPath(), "");
    EXPECT_FALSE(store.ReadEntCustomMenuListJson(version, menus, "chatMsgMenuCfg"));
    EXPECT_EQ(version, -1);
}

TEST_F(SettingFilesTest, OnlineDocumentButtonsAreReplacedOnEachWrite)
{
    CSettingStore store;
    ASSERT_TRUE(store.WriteOnlineDocBtnListJson(1, "[1]"));
    ASSERT_TRUE(store.WriteOnlineDocBtnListJson(2, "[2]"));
    // Nothing of the first write is left. The list is stored as the text it was given, so "[2]"
    // appears as a string and not as an array.
    EXPECT_EQ(ReadAll(OnlineDocBtnPath()), QByteArray(R"({"value":"[2]","version":2})"));
}

TEST_F(SettingFilesTest, AWriteThatCannotReachTheDiskFails)
{
    // A plain file takes the name of the folder, so the folder cannot be made and the file below
    // it cannot be opened.
    WriteAll(UserDir() + "/ClearCacheCfgVersion", "in the way");
    CSettingStore store;
    EXPECT_FALSE(store.WriteClearCacheCfgVersionJson(1, 2));
    EXPECT_TRUE(Logged(", no open error,"));
    // The other way to fail: the parent folder exists here, and the file's own name is taken.
    ASSERT_TRUE(QDir().mkpath(OnlineDocBtnPath())); // a folder where the file belongs
    EXPECT_FALSE(store.WriteOnlineDocBtnListJson(1, "[]"));
}

} // namespace
