/*
 * Checks how CInfoService reads configuration, menus, buttons, apps and notices, how it builds the
 * profile update, and when an address may carry the identity token. Most tests hand JSON text to a
 * static reader that fills a list or map owned by the caller, and then look at both what was added
 * and what was left alone. Post replies pass through CCipherHttp::ReplyOfPost first, the step that
 * gives _checkStatus its codes. The InfoServiceNotices fixture adds the list of known hosts.
 */
#include "client_cipher_http.h"
#include "info_service.h"
#include "net_test_env.h"
#include "reply_test_helpers.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using velmo::net_test::LogCapture;
using velmo::net_test::MakeReply;
using velmo::net_test::TestServiceContext;

// Text that does not parse gives an empty object and no error, so a typing mistake in a test's
// JSON shows up as missing members.
QJsonObject Json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

TEST(InfoServiceLimits, PermissionTableReadsMegabytesClearsSwitchedOffValuesAndFillsTheSpecialEntries)
{
    const QJsonObject cfg = Json(R"({
        "img": 7,
        "file": {"onoff": 1, "value": 20, "tip": "files"},
        "video": {"onoff": 0, "value": 20},
        "rcafile": 5,
        "orgSortRule": {"onoff": 0, "value": 2},
        "revokeMsgTime": {"onoff": 0, "value": 120},
        "creategroup": {"onoff": 1, "value": 200},
        "customAttrs": [{"key": "employeeNo", "onoff": 1}, {"key": "room", "onoff": 0}],
        "orgShowModify": {"value": "a,,c,d"},
        "appManageIndex": {"tip": "apps first"}})");
    EntComCfgMap limits;
    // Both entries are filled in advance. Entry 3 belongs to "video", which is switched off, so
    // size and tip must be cleared; entry 6 has no member in the configuration and must stay as it
    // is.
    limits[3] = {5, 5, "kept?"};
    limits[6] = {0, 0, "untouched"};
    std::vector<CustomAttrSwitch> attrs;
    CInfoService::ReadEntComCfg(cfg, limits, attrs);

    // For example, "file" has the value 20 and ends as 20 * 1048576 = 20971520 in entry 1. "video"
    // also has 20 but is off, so it ends as 0. "orgSortRule" and "revokeMsgTime" are off too, yet
    // keep 2 and 120, because their values are not sizes to be cleared.
    const struct {
        int entry;
        int onoff;
        int64_t value;
        const char* tip;
    } expected[] = {
        {0, 0, 0, ""},                       // a number where an object belongs: off
        {1, 1, 20 * 1048576LL, "files"},     // megabytes become bytes
        {3, 0, 0, ""},                       // switched off: no size
        {21, 0, 2, ""},                      // kept as sent
        {29, 0, 120, ""},
        {9, 1, 200, ""},
        {19, 1, -1, ""},                     // no "infoModify": the profile may be edited
        {24, 1, -1, "a"},
        {25, 1, -1, ""},
        {26, 1, -1, "c"},
        {30, 1, -1, "apps first"},
        {6, 0, 0, "untouched"},              // absent members leave their entries
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.entry);
        // Checked before operator[] is used, which would insert a default entry and hide that one
        // was missing.
        ASSERT_EQ(limits.count(e.entry), 1U);
        EXPECT_EQ(limits[e.entry].onoff, e.onoff);
        EXPECT_EQ(limits[e.entry].value, e.value);
        EXPECT_EQ(limits[e.entry].tip, QString::fromUtf8(e.tip));
    }
    EXPECT_EQ(limits.count(18), 0U) << "rcafile must be an object";
    // "a,,c,d" has four parts, but just the first three are stored, in entries 24 to 26. The empty
    // second part still takes its place, so "c" lands in 26 and not in 25.
    EXPECT_EQ(limits.count(27), 0U);
    // Attributes that are switched off are listed as well, in the order sent; a missing value
    // reads as -1.
    ASSERT_EQ(attrs.size(), 2U);
    EXPECT_EQ(attrs[0].first, "employeeNo");
    EXPECT_EQ(attrs[1].second.onoff, 0);
    EXPECT_EQ(attrs[1].second.value, -1);

    EntComCfgMap withInfoModify;
    CInfoService::ReadEntComCfg(Json(R"({"infoModify": {"onoff": 1, "value": 3}})"), withInfoModify, attrs);
    // "infoModify" works in reverse for entry 19: switched on, it sets the entry to 0, and without
    // it the entry is 1.
    EXPECT_EQ(withInfoModify[19].onoff, 0);
    // Its value goes to entry 7 unscaled: 3 stays 3 and is not taken as megabytes.
    EXPECT_EQ(withInfoModify[7].value, 3);
}

TEST(InfoServiceChecks, ARefusalOrNothingReadableIsAFailureWithACode)
{
    // A code from the server is passed on with its text. When there is none, the error code is -2
    // and the reply's own code shows only in the message: -1 for a body without a usable code, -2
    // for a failed transfer. The "busy" prompt does not reach the caller.
    const struct {
        const char* name;
        int result;
        int http;
        const char* body;
        bool ok;
        int code;
        const char* message;
    } cases[] = {
        {"success", 0, 200, R"({"status":{"code":0,"message":""}})", true, 0, ""},
        {"refusal", 0, 200, R"({"status":{"code":1002,"message":"no"}})", false, 1002, "no"},
        {"not changed is still a refusal here", 0, 200, R"({"status":{"code":4,"message":"same"}})", false, 4, "same"},
        {"prompt without code", 0, 200, R"({"status":{},"prompt":"busy"})", false, -2, "Network error, code: -1"},
        {"no reply", 28, 0, "", false, -2, "Network error, code: -2"},
        {"not JSON", 0, 200, "<html/>", false, -2, "Network error, code: -1"},
    };
    CInfoService service;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a value left by one case cannot satisfy the next.
        CServiceError error;
        const CCipherHttpRsp reply = CCipherHttp::ReplyOfPost(MakeReply(c.result, c.http, "application/json", c.body));
        EXPECT_EQ(service._checkStatus(reply, error), c.ok);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, QString(c.message));
    }
}

TEST(InfoServiceMenus, ACustomMenuLogoIsWrittenAsPngAndBadDataWritesNothing)
{
    QTemporaryDir dir;
    // Width and height differ, so swapping them would be noticed.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    // The logo is supplied as JPEG so that the test can tell a real conversion to PNG from a plain
    // copy of the bytes.
    ASSERT_TRUE(image.save(&buffer, "JPG"));

    const QString path = dir.filePath("menu.png");
    ASSERT_TRUE(CInfoService::SaveCustomMenuLogo(QString::fromLatin1(jpeg.toBase64()), path));
    QImage written;
    // Naming the format makes the load fail if JPEG bytes had been stored under the .png name.
    ASSERT_TRUE(written.load(path, "PNG"));
    EXPECT_EQ(written.size(), QSize(3, 2));

    const auto log = LogCapture::Install();
    EXPECT_FALSE(CInfoService::SaveCustomMenuLogo(QStringLiteral("bm90IGFuIGltYWdl"), dir.filePath("bad.png")));
    // Data that cannot be read as an image must leave no file behind, not even an empty one.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bad.png")));
    EXPECT_TRUE(log->Contains("save custom menu logo png error"));

    // The list starts with one empty menu so that appending can be seen: 1 + 2 = 3, and the first
    // menu read is at index 1.
    CustomMenuInfoList menus{CustomMenuInfo{}};
    CInfoService::ReadCustomMenus(
        R"([{"menu_id":"m","menu_name":"n","logo":"l","menu_type":"t","open_type":2,"pop_height":3,"pop_width":4,"pop_position":5,"plugin_url":"p"},{"menu_url":"u"}])",
        menus);
    ASSERT_EQ(menus.size(), 3U) << "the reader appends; the operation empties the list first";
    EXPECT_EQ(menus[1].pluginUrl, "p");
    EXPECT_EQ(menus[1].popPosition, 5);
    // The second menu has nothing but an address; members that are missing do not make the reader
    // skip it.
    EXPECT_EQ(menus[2].menuUrl, "u");
}

TEST(InfoServiceMenus, LogoFilesStayInsideTheirFolder)
{
    // An ordinary id is used as the file name unchanged.
    EXPECT_EQ(CInfoService::LogoPath("/data/entApp", "logo-expenses-000000001"), "/data/entApp/logo-expenses-000000001");
    for (const char* id : {"../../.bashrc", "a/b", "..", ".hidden", "", "x\\y"}) {
        SCOPED_TRACE(id);
        const QString path = CInfoService::LogoPath("/data/entApp", QString::fromUtf8(id));
        EXPECT_TRUE(path.startsWith("/data/entApp/")) << path.toStdString();
        // fileName returns what follows the last slash. If "a/b" were kept as it is, this would be
        // "b" with a size of 1; instead each of these ids, the empty one included, gets a name of
        // 40 characters.
        EXPECT_EQ(QFileInfo(path).fileName().size(), 40);
    }
    CInfoService service;
    // The caller's target path matters too: one that climbs out of its folder with ".." must end
    // in false.
    EXPECT_FALSE(service.GetEntAppLogo("x", "/data/entApp/../../etc/x"));
    EXPECT_FALSE(service.GetEntCustomMenuLogo("x", "/data/customMenu/../x"));
}

TEST(InfoServiceDocButtons, TheButtonNameFollowsTheInterfaceLanguage)
{
    // sendFileMsgMode arrives as a string and must come out as the number 2. The second button has
    // only an address, which tests the defaults.
    const QString value = QString::fromUtf8(
        R"({"sendFileMsgMode":"2","previewUrl":"https://p","btns":[{"url":"https://n","openWay":1,"simplified":"新建","english":"New","traditional":"新建文檔"},{"url":"https://o"}]})");
    // The language is matched without regard to case, and one without a name of its own, such as
    // ja, gets the simplified one.
    const struct {
        const char* lang;
        const char* name;
    } cases[] = {{"EN-US", "New"}, {"en-us", "New"}, {"zh-cn", "新建"}, {"zh-HK", "新建文檔"}, {"ja", "新建"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        OnlineDocBtnInfoList buttons;
        int32_t mode = 0;
        QString preview;
        CInfoService::ReadOnlineDocBtns(value, c.lang, buttons, mode, preview);
        ASSERT_EQ(buttons.size(), 2U);
        EXPECT_EQ(buttons[0].name, QString::fromUtf8(c.name));
        EXPECT_EQ(buttons[0].openWay, 1);
        EXPECT_EQ(buttons[1].openWay, 0);
        EXPECT_TRUE(buttons[0].extra.isEmpty());
        EXPECT_EQ(mode, 2);
        EXPECT_EQ(preview, "https://p");
    }
}

TEST(InfoServiceAccount, TheProfileUpdateSendsOnlyKnownFieldsPositionsAndCustomAttributes)
{
    // Builds one line of the profile form; kind and id together decide where the value goes in the
    // request.
    const auto line = [](int kind, const char* id, const char* value) {
        DisplayUserInfoAttr attr;
        attr.kind = kind;
        attr.id = QString::fromUtf8(id);
        attr.value = QString::fromUtf8(value);
        return attr;
    };
    // With kind 0 the id picks a fixed field: 13 is the name and 15 the gender, sent as a number.
    // Id 20 and the line of kind 2 are dropped. Id 13 comes twice and the later value, "Alicia",
    // wins.
    const QJsonObject plain =
        CInfoService::BuildAccountInfoRequest(55, {line(0, "13", "Alice"), line(0, "15", "1"), line(0, "20", "x"),
                                                   line(2, "13", "ignored"), line(0, "13", "Alicia")});
    // The whole object is compared, so a member that should not be sent makes the test fail.
    EXPECT_EQ(plain, (QJsonObject{{"gid", 55}, {"name", "Alicia"}, {"gender", 1}}));

    // Kind 3 gives positions with the id as department number: "12" becomes 12, and "dept", which
    // is not a number, becomes 0. Kind 1 gives a custom attribute with the id as its key.
    const QJsonObject full = CInfoService::BuildAccountInfoRequest(
        7, {line(3, "12", "Lead"), line(1, "room", "4.02"), line(3, "dept", "Helper"), line(0, "33", "8001")});
    EXPECT_EQ(full.value("shortCode").toString(), "8001");
    EXPECT_EQ(full.value("posInfo").toArray(),
              (QJsonArray{QJsonObject{{"deptId", 12}, {"position", "Lead"}},
                          QJsonObject{{"deptId", 0}, {"position", "Helper"}}}));
    // The custom attributes travel as base64 of a JSON array, not as a nested array, so they are
    // decoded before the comparison.
    const QByteArray attrs = QByteArray::fromBase64(full.value("customAttr").toString().toLatin1());
    EXPECT_EQ(attrs, QByteArray(R"([{"key":"room","value":"4.02"}])"));
}

TEST(InfoServiceApps, TheAppListSkipsAppsWithoutATypeAndKeepsTheParamText)
{
    EntAppInfoList apps;
    CInfoService::ReadEntApps(
        R"([{"appType":0,"appId":"a"},{"appType":1,"appId":"b","isSso":true,"sortId":4,"param":"e30=","logoId":"l"},{"appId":"c"}])",
        apps);
    // Of three apps one remains: a type of 0 is treated like a missing type, and both are skipped.
    ASSERT_EQ(apps.size(), 1U);
    EXPECT_EQ(apps[0].appId, "b");
    EXPECT_TRUE(apps[0].isSso);
    // The parameter stays in the form it was sent; it is not decoded here.
    EXPECT_EQ(apps[0].param, "e30=");
    // The JSON gives no duration, so this is the default.
    EXPECT_EQ(apps[0].popDuration, 6);
    CInfoService::ReadEntApps("not json", apps);
    // Text that does not parse leaves the list as it was instead of emptying it.
    EXPECT_EQ(apps.size(), 1U);
}

// Installs a context with one known host for the tests about tokens and notices, and clears it
// after each of them.
class InfoServiceNotices : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context = std::make_shared<TestServiceContext>();
        // Written in mixed case on purpose: the addresses below use other spellings of the same
        // host and must still match.
        m_context->appHosts = QStringList{"Apps.Acme.Example"};
        SetServiceContext(m_context);
    }
    void TearDown() override { SetServiceContext(nullptr); }

    std::shared_ptr<TestServiceContext> m_context;
};

TEST_F(InfoServiceNotices, TheIdentityTokenGoesOnlyToHttpsAddressesOfKnownHosts)
{
    // The address must use https on the default port, name no user, and have exactly a known host.
    // A known name in the query or at the front of a longer host does not count, while a closing
    // dot, other case or an explicit 443 does no harm.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://apps.acme.example/x", true},
        {"apps.acme.example/x", true},
        {"//apps.acme.example/x", true},
        {"http://apps.acme.example/x", false},
        {"https://evil.example/?h=apps.acme.example", false},
        {"https://apps.acme.example.evil.example/", false},
        {"/relative/only", false},
        {"https://apps.acme.example:8443/x", false},
        {"https://apps.acme.example:443/x", true},
        {"https://APPS.Acme.Example./x", true},
        {"https://user@apps.acme.example/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The scheme is completed first, so "apps.acme.example/x" becomes an https address and is
        // allowed. An address that already says http keeps it and is refused.
        const QString url = CInfoService::WithDefaultScheme(c.url);
        if (QUrl(c.url).scheme().isEmpty()) {
            EXPECT_TRUE(url.startsWith("https:")) << url.toStdString();
        }
        EXPECT_EQ(CInfoService::MayCarryIdentityToken(url), c.allowed);
    }
}

TEST_F(InfoServiceNotices, NoticesCountPerAppAndPopUpsOfForeignHostsGetNoToken)
{
    CInfoService service;
    QMap<QString, int32_t> counts{{"old", 9}};
    EntAppWebpageWndInfoList popups;
    service._parseEntAppNotice(Json(R"({"status":{"code":0}})"), counts, popups);
    // A missing "notices" member differs from an empty list: the first keeps the old counts, the
    // second, at the end of this test, clears them.
    EXPECT_EQ(counts.value("old"), 9) << "a reply without notices keeps the counts";

    service._parseEntAppNotice(Json(R"({"notices":[
        {"appId":"a","count":1,"pop_wind":{"req_id":"r","url":"","duration":"12","position":1,"width":2,"height":3,"notice_id":7}},
        {"appId":"a","count":4,"pop_wind":{"url":"evil.example/p?$TOKEN$"}},
        {"appId":"b","count":2}]})"),
                               counts, popups);
    // A reply with notices replaces the whole map, so "old" is gone. App "a" comes twice with 1
    // and 4; the last count stands and they are not added up to 5.
    EXPECT_EQ(counts, (QMap<QString, int32_t>{{"a", 4}, {"b", 2}}));
    // Three notices give two pop-ups, since "b" has no pop_wind member.
    ASSERT_EQ(popups.size(), 2U);
    // An empty address stays empty and is not given a scheme.
    EXPECT_EQ(popups[0].url, "");
    // Number and text may be swapped in the reply: the duration comes as "12" and is read as a
    // number, while the notice id comes as 7 and is kept as text.
    EXPECT_EQ(popups[0].duration, 12);
    EXPECT_EQ(popups[0].noticeId, "7");
    EXPECT_EQ(popups[0].height, 3);
    const QUrl foreign(popups[1].url);
    EXPECT_EQ(foreign.scheme(), "https");
    EXPECT_EQ(foreign.host(), "evil.example");
    // The address had no scheme and a host that is not on the list, so it gets https, but the
    // token placeholder must be gone and not merely left unfilled.
    EXPECT_FALSE(popups[1].url.contains("TOKEN", Qt::CaseInsensitive));

    service._parseEntAppNotice(Json(R"({"notices":[]})"), counts, popups);
    EXPECT_TRUE(counts.isEmpty());
}

} // namespace
