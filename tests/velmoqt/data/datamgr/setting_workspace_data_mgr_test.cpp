// Settings and workspace data managers without a server: synced flags, local-only keys, version
// counters, the profile patch and app session ids.

#include "setting_data_mgr.h"
#include "workspace_data_mgr.h"

#include "data/user_info.h"
#include "workspace_store_test_env.h"

#include <gtest/gtest.h>

namespace {

using velmo::store_test::Scalar;

class SettingDataMgrTest : public velmo::store_test::StoreTest {};

// The flag means that nothing is owed to the server, not that the server has the value. A write
// that asks for no sync and a write to a local-only key are therefore both stored as synced, and
// SetField succeeds even when the sync it tried has failed.
TEST_F(SettingDataMgrTest, ALocalWriteIsFlaggedSyncedOnlyWhenNoServerCopyIsOwed)
{
    auto mgr = std::make_shared<CSettingDataMgr>();
    mgr->Init(55);
    ErrInfo err;
    // No server is reachable here: an asked-for sync fails and leaves the row owed.
    ASSERT_TRUE(mgr->SetField("kSettingAwayTime", "7", true, err));
    ASSERT_TRUE(mgr->SetField("kSettingImOpenReceiptList", "a,b", false, err));
    ASSERT_TRUE(mgr->SetField("kSettingMainFrameRect", "1,2,3,4", true, err));
    // The flags are read from the database itself, as the manager's answers do not show them.
    const auto db = Inspect(DbDir() + "/setting.db");
    EXPECT_EQ(Scalar(db, "SELECT synced FROM t_setting WHERE key = 'kSettingAwayTime'").toInt(), 0);
    EXPECT_EQ(Scalar(db, "SELECT synced FROM t_setting WHERE key = 'kSettingImOpenReceiptList'").toInt(), 1);
    EXPECT_EQ(Scalar(db, "SELECT synced FROM t_setting WHERE key = 'kSettingMainFrameRect'").toInt(), 1);

    SettingPairList out;
    ASSERT_TRUE(mgr->LoadAllSettings(out, err));
    EXPECT_EQ(out.size(), 3U) << "the local rows, each once";

    // A counter that was never written reads as 0, not as an error.
    EXPECT_EQ(mgr->GetVersion("ReceiptVer"), 0);
    ASSERT_TRUE(mgr->SetVersion("ReceiptVer", 7));
    EXPECT_EQ(mgr->GetVersion("ReceiptVer"), 7);
}

// The whole key must match: the same name with a trailing X is an ordinary setting.
TEST(SettingDataMgrRules, OnlyTheWindowRectangleAndTheReceiveFolderAreLocalOnly)
{
    EXPECT_TRUE(CSettingDataMgr::IsLocalOnlyKey("kSettingMainFrameRect"));
    EXPECT_TRUE(CSettingDataMgr::IsLocalOnlyKey("kSettingRecvFilePath"));
    EXPECT_FALSE(CSettingDataMgr::IsLocalOnlyKey("kSettingAwayTime"));
    EXPECT_FALSE(CSettingDataMgr::IsLocalOnlyKey("kSettingRecvFilePathX"));
}

TEST(SettingDataMgrRules, TheProfilePatchAppliesTheKnownStandardFieldsOnly)
{
    struct Case {
        int32_t kind;
        const char* id;
        const char* value;
    };
    // Fields are chosen by kind and id together. The last two rows reuse id 13 with other kinds
    // and come after "Alice B", so code that looked at the id alone would leave "a position" as
    // the name.
    const Case cases[] = {{0, "12", "555-1"}, {0, "13", "Alice B"}, {0, "14", "0101"}, {0, "15", "2"},
                          {0, "16", "a@b.example"}, {0, "33", "801"}, {0, "17", "ignored"},
                          {1, "13", "custom attribute"}, {3, "13", "a position"}};
    DisplayUserInfoAttrList changes;
    for (const Case& c : cases) {
        DisplayUserInfoAttr change;
        change.kind = c.kind;
        change.id = c.id;
        change.value = c.value;
        changes.push_back(change);
    }
    CUserInfo user;
    // Set beforehand to show that neither the kind 3 entry nor the unknown id 17 reaches this
    // field.
    user.position = "kept";
    CSettingDataMgr::ApplyProfileChanges(changes, user);
    EXPECT_EQ(user.mobile, "555-1");
    EXPECT_EQ(user.chsName, "Alice B");
    EXPECT_EQ(user.phone, "0101");
    EXPECT_EQ(user.gender, 2);
    EXPECT_EQ(user.email, "a@b.example");
    EXPECT_EQ(user.shortCode, "801");
    EXPECT_EQ(user.position, "kept");
}

// The suffix is the dash plus the exact gid, taken from the end. The inner dash of vm-notices
// stays, and "1234-56789" is left whole because its last part is a different gid from 5678. An id
// without a suffix comes back as it is.
TEST(WorkspaceDataMgrRules, AnAppSessionIdLosesOnlyItsOwnGidSuffix)
{
    EXPECT_EQ(CWorkspaceDataMgr::AppIdOfSession("1234-5678", 5678), "1234");
    EXPECT_EQ(CWorkspaceDataMgr::AppIdOfSession("vm-notices-55", 55), "vm-notices");
    EXPECT_EQ(CWorkspaceDataMgr::AppIdOfSession("1234-56789", 5678), "1234-56789");
    EXPECT_EQ(CWorkspaceDataMgr::AppIdOfSession("app", 55), "app");
}

} // namespace
