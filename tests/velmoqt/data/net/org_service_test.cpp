/*
 * Checks how COrgService turns server replies into its own types, with no real server involved. A
 * test registers a JSON reply for a path on server.api, calls the service, and then examines the
 * outputs, the error and the request that was posted. The current buin is process-wide and
 * influences which path a detail request takes, so the fixture sets it to 0 before and after each
 * test.
 */
#include "canned_api.h"
#include "org_service.h"
#include "session_id.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using velmo::net_test::CannedServer;
using velmo::net_test::LogCapture;

const std::string kDetail = "/v3/api/zrorg/user.detail";
const std::string kRcaDetail = "/v3/api/zrrca/userdetail";
const std::string kExpand = "/v3/api/zrorg/dept.expand";
// "13800000003" enciphered by the fake server under the default field key.
const char kEncipheredMobile[] = "xw==lz7tK6VdB6ZFKeq6aUhA";

// Also installs a fresh log capture, which lets a test look for a message written while a reply
// was being parsed.
class OrgServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = LogCapture::Install();
        ClientUtils::SetCurrentBuin(0);
    }
    void TearDown() override { ClientUtils::SetCurrentBuin(0); }

    // Declared before the service, so it is constructed first and destroyed last.
    CannedServer server;
    COrgService service;
    CServiceError error;
    std::shared_ptr<LogCapture> m_log;
};

// Each row gives the server's status, the service's own code and its message. A status without a
// mapping, such as 1001, becomes -4 and its number is put into the text.
TEST_F(OrgServiceTest, StatusCodesAreMappedAndOnlyZeroSucceeds)
{
    const struct {
        int status;
        int code;
        const char* message;
    } cases[] = {
        {0, 0, ""},
        {4, -6, "Dept or user is not upgraded"},
        {1002, -1, "Org does not exist"},
        {1008, -3, "Network error"},
        {1020, -2, "org is unchanged"},
        {1025, -7, "get user position error"},
        {1001, -4, "Unknown status code error, statusCode:1001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.api->Reply("/v3/api/zrorg/deptinfo.list", QString(R"({"status":{"code":%1,"message":""}})")
                                                              .arg(c.status).toStdString());
        QVector<CDeptInfo> depts;
        // Cleared for each row so that a code from the previous one cannot pass for this one's.
        error = {};
        EXPECT_EQ(service.GetDeptInfoList({3, 1}, depts, error), c.status == 0);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, QString(c.message));
    }
    // The ids keep the caller's order, 3 before 1; GetUserInfoList, by contrast, sends them
    // sorted.
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrorg/deptinfo.list"), (QJsonObject{{"deptIds", QJsonArray{3, 1}}}));
}

TEST_F(OrgServiceTest, ExpansionMergesRelationsIntoUsersComparedAsSets)
{
    server.api->Reply(kExpand, R"({"status":{"code":0},"deptExpandAck":{
        "dept":[{"id":4,"pid":3,"name":"North","sortId":2}],
        "relation":[{"gid":57,"sortId":1,"position":"First","weight":1},{"gid":57,"sortId":5,"position":"Later","weight":2},
                    {"gid":58,"sortId":2,"position":"Lead","weight":9}],
        "user":[{"gid":57,"account":"carol"},{"gid":58,"account":"dave"},{"gid":60,"account":"gus"}]}})");
    int32_t nest = 0;
    QVector<CDeptInfo> depts;
    // Begins with one default user. Only the three users of the reply are found afterwards, so the
    // call replaces the contents.
    QVector<CUserInfo> users{CUserInfo()};
    QVector<CDeptUser> relations;
    ASSERT_TRUE(service.GetChildUserAndDepts(3, 1, nest, depts, users, relations, error));
    EXPECT_EQ(server.api->LastRequest(kExpand), (QJsonObject{{"req", QJsonObject{{"orgId", 1}, {"deptId", 3}}}}));
    EXPECT_EQ(nest, -2);
    ASSERT_EQ(depts.size(), 1);
    EXPECT_EQ(depts[0].deptId, 4);
    EXPECT_EQ(depts[0].parentId, 3);
    EXPECT_EQ(relations.size(), 3);
    // The relations in the reply carry no department; it is filled in from the one requested, 3.
    EXPECT_EQ(relations[0].deptId, 3);

    std::vector<std::tuple<qint64, QString, int>> got;
    for (const CUserInfo& user : users) {
        got.emplace_back(user.gid, user.position, user.sortId);
    }
    // Sorted by gid first, so the comparison does not depend on the order in which the service
    // returns the users.
    std::sort(got.begin(), got.end());
    // User 57 has two relations and takes position and sortId from the second, which is also the
    // heavier. User 60 has none and keeps an empty position and 0.
    EXPECT_EQ(got, (std::vector<std::tuple<qint64, QString, int>>{{57, "Later", 5}, {58, "Lead", 2}, {60, "", 0}}));

    server.api->Reply(kExpand, R"({"status":{"code":0}})");
    ASSERT_TRUE(service.GetChildUserAndDepts(3, 1, nest, depts, users, relations, error));
    EXPECT_TRUE(users.isEmpty());
    // A reply without "deptExpandAck" empties the users but leaves the department from the first
    // call in place.
    EXPECT_EQ(depts.size(), 1);
}

TEST_F(OrgServiceTest, UserListsLeaveDeletedGidsOutOfTheAbsentOnes)
{
    server.api->Reply("/v3/api/zrorg/userinfo.list", R"({"status":{"code":0},"userInfoListAck":{
        "user":[{"gid":55}],"deleteList":[{"gid":59}],"absence":[59,61]}})");
    QVector<CUserInfo> users;
    QVector<CUserInfo> deleted;
    std::vector<qint64> absent;
    ASSERT_TRUE(service.GetUserInfoList({61, 55, 59}, users, deleted, absent, error));
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrorg/userinfo.list"), (QJsonObject{{"gids", QJsonArray{55, 59, 61}}}));
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_TRUE(deleted[0].isDeleted);
    // Gid 59 is listed both as deleted and as absent and is reported only as deleted, which leaves
    // 61.
    EXPECT_EQ(absent, std::vector<qint64>{61});
}

TEST_F(OrgServiceTest, DetailPathFollowsTheGidsEnterprise)
{
    CUserInfo user;
    QVector<CDeptUser> positions;
    EXPECT_TRUE(service.GetUserInfoWithDept(0, user, positions, error));
    // Gid 0 succeeds without any request being sent.
    EXPECT_TRUE(server.api->Posted().empty());

    const struct {
        qint64 gid;
        bool rca;
    } before[] = {{1200000001, true}, {150000000, false}, {1234, false}};
    for (const auto& c : before) {
        EXPECT_TRUE(service.GetUserInfoWithDept(c.gid, user, positions, error));
        EXPECT_EQ(server.api->Posted().back().uri, c.rca ? kRcaDetail : kDetail) << c.gid;
    }
    // 1234 is the last row of the table, so it is the latest request on this path. The gid is sent
    // as a number and "dd" as the string "0".
    EXPECT_EQ(server.api->LastRequest(kDetail), (QJsonObject{{"gid", 1234}, {"dd", "0"}}));

    std::list<ClientUtils::RcaInfo> list;
    server.api->Reply("/v3/api/zrrca/rcalist", R"({"status":{"code":0},"myId":10001,"lst":[]})");
    ASSERT_TRUE(service.GetRcaList(list, error));
    // An empty "lst" leaves the current buin at 0 even though the reply names myId 10001.
    EXPECT_EQ(ClientUtils::GetCurrentBuin(), 0);
    server.api->Reply("/v3/api/zrrca/rcalist",
                      R"({"status":{"code":0},"myId":10001,"lst":[{"entId":20002,"sortId":1,"name":"P","show":true}]})");
    ASSERT_TRUE(service.GetRcaList(list, error));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().entId, 20002);
    EXPECT_TRUE(service.GetUserInfoWithDept(1234, user, positions, error));
    // The same gid went to kDetail before the list was read. What GetRcaList leaves behind changes
    // the route, so the order of these calls matters.
    EXPECT_EQ(server.api->Posted().back().uri, kRcaDetail);
}

TEST_F(OrgServiceTest, ProtectedFieldsAreDecipheredWhenTheReplyHasTheFlagWhateverItsValue)
{
    const QString body = QString(R"({"status":{"code":0},%1"userDetail":{"deleted":true,"userInfo":{"gid":58,
        "mobile":"%2","position":"Lead","customAttr":"%3"},"positions":[{"deptId":3,"sortId":2,"position":"AM","weight":10}]}})");
    // The attributes are plain Base64 over JSON, and the same text is read correctly with and
    // without the flag.
    const QString attrs = QString::fromLatin1(QByteArray(R"([{"key":"room","name":"Room","value":"B-12","check":true}])").toBase64());
    // Each flag text brings its own trailing comma, so the last row, with no flag, still produces
    // valid JSON. Its mobile number then comes out exactly as it was sent.
    const struct {
        const char* flag;
        const char* mobile;
    } cases[] = {
        {R"("isEncrypted":true,)", "13800000003"},
        {R"("isEncrypted":false,)", "13800000003"},
        {R"("isEncrypted":1,)", "13800000003"},
        {R"("isEncrypted":null,)", "13800000003"},
        {"", kEncipheredMobile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        // One arg() call with three values fills the markers in a single pass, so text inserted
        // for one is not searched for another.
        server.api->Reply(kDetail, body.arg(c.flag, kEncipheredMobile, attrs).toStdString());
        CUserInfo user;
        QVector<CDeptUser> positions;
        ASSERT_TRUE(service.GetUserInfoWithDept(58, user, positions, error));
        EXPECT_EQ(user.mobile, QString(c.mobile));
        EXPECT_TRUE(user.isDeleted);
        // The single "deleted" member of the reply sets both isDeleted and isLeft.
        EXPECT_TRUE(user.isLeft);
        // The user keeps the position from "userInfo"; the "AM" of the positions list is not
        // merged in, unlike in a department expansion.
        EXPECT_EQ(user.position, "Lead");
        ASSERT_EQ(user.customAttrs.size(), 1u);
        EXPECT_TRUE(user.customAttrs[0].check);
        ASSERT_EQ(positions.size(), 1);
        // The position entry has no gid in the reply and receives the user's.
        EXPECT_EQ(positions[0].gid, 58);
        EXPECT_EQ(positions[0].posWeight, 10);
    }

    // The Base64 itself is valid, so the failure comes from parsing the decoded text as JSON. It
    // fails the whole call with -5 instead of skipping the attributes.
    server.api->Reply(kDetail, body.arg("", "", QString::fromLatin1(QByteArray("not json").toBase64())).toStdString());
    CUserInfo user;
    QVector<CDeptUser> positions;
    error = {};
    EXPECT_FALSE(service.GetUserInfoWithDept(58, user, positions, error));
    EXPECT_EQ(error.code, -5);
    EXPECT_TRUE(m_log->Contains("parser customAttrJsonObj error"));
}

TEST_F(OrgServiceTest, OrgDbInfoReadsWaitOnlyWhenPresent)
{
    server.api->Reply("/v3/api/zrorg/org.db", R"({"status":{"code":0},"fileId":"f-1"})");
    const OrgDbInfo info = service.GetOrgDbInfo(1, 3, error);
    EXPECT_TRUE(info.ok);
    // The reply has no "wait" member, which reads as false.
    EXPECT_FALSE(info.wait);
    EXPECT_EQ(info.fileId, "f-1");
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrorg/org.db"), (QJsonObject{{"orgId", 1}, {"version", 3}}));
    server.api->Reply("/v3/api/zrorg/org.db", R"({"status":{"code":1020}})");
    // The status decides ok: 1020 makes it false.
    EXPECT_FALSE(service.GetOrgDbInfo(1, 3, error).ok);
}

} // namespace
