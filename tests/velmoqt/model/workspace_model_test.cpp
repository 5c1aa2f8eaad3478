// The workspace model's pure parts and its answers before sign-in: menu JSON, the app-manager
// export, the language item of app URLs, app and pop-up notices, the signal table, and that every
// operation settles its promise without data managers.

#include "model_tasks.h"
#include "recording_api.h"
#include "session_model_test_access.h"
#include "workspace_model_test_access.h"

#include "info_service.h"
#include "platform/localization.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using velmo::model_test::RecordingApi;
using velmo::model_test::TestModelContext;

// Each test gets a fresh model over a recording API and a temporary folder that serves as the
// enterprise app folder. The model's sleep is replaced by a counter, so no test really pauses, and
// a test can assert from m_slept that no pause was asked for.
class WorkspaceModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_context->api = std::make_shared<RecordingApi>();
        m_context->entAppDir = m_dir.path();
        // The context goes in before the model is made and initialised, so that whatever either
        // step looks up there belongs to this test.
        SetModelContext(m_context);
        m_model = model_tasks::MakeSharedQObject<CWorkspaceModel>();
        // Set before Init, so that a pause asked for from then on is counted in milliseconds
        // instead of being waited out.
        m_model->SetSleep([this](int ms) { m_slept += ms; });
        m_model->Init();
    }
    void TearDown() override
    {
        // The sleep hook captures this fixture, so the model is let go while the fixture and the
        // context still stand; only then is the context taken out.
        velmo::model_test::ReleaseAndWait(m_model);
        SetModelContext(nullptr);
    }
    // Runs the event loop for up to five seconds until the promise is no longer pending. True
    // means fulfilled or rejected alike; only a timeout gives false.
    template <class T>
    static bool Settles(const QtPromise::QPromise<T>& promise)
    {
        return QTest::qWaitFor([&] { return !promise.isPending(); }, 5000);
    }
    // Reads a fulfilled value synchronously. The handler writes into a local by reference, which
    // holds because wait() returns only after the promise has settled. A rejected promise skips
    // the handler and gives T{}, so false or an empty result can also mean a rejection; tests that
    // care check isRejected() themselves.
    template <class T>
    static T Value(const QtPromise::QPromise<T>& promise)
    {
        T value{};
        promise.then([&value](const T& v) { value = v; }).wait();
        return value;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<TestModelContext> m_context = std::make_shared<TestModelContext>();
    std::shared_ptr<CWorkspaceModel> m_model;
    int m_slept = 0;
};

TEST_F(WorkspaceModelTest, MenuJsonGivesTypedButtonsWithNestedSubButtonsInServerOrder)
{
    const QString json = QStringLiteral(R"({"button":[
        {"type":"view","name":"Site","url":"https://apps.example/site"},
        {"type":"menu","name":"More","sub_button":[
            {"type":"click","name":"Latest","key":"latest"},
            {"type":"home","name":"Home","sub_button":[{"type":"scan","name":"Deep"}]}]},
        {"name":"Untyped"}]})");
    AppMenuInfoList menus;
    ASSERT_TRUE(WorkspaceModelTestAccess::ParseMenus(json, menus));
    ASSERT_EQ(menus.size(), 3U);
    EXPECT_EQ(menus[0].type, AppMenuInfo::kView);
    EXPECT_EQ(menus[0].url, "https://apps.example/site");
    EXPECT_TRUE(menus[0].subButtons.empty());
    EXPECT_EQ(menus[1].type, AppMenuInfo::kMenu);
    ASSERT_EQ(menus[1].subButtons.size(), 2U);
    EXPECT_EQ(menus[1].subButtons[0].type, AppMenuInfo::kClick);
    EXPECT_EQ(menus[1].subButtons[0].key, "latest");
    EXPECT_TRUE(menus[1].subButtons[0].url.isEmpty());
    EXPECT_EQ(menus[1].subButtons[1].type, AppMenuInfo::kHome);
    ASSERT_EQ(menus[1].subButtons[1].subButtons.size(), 1U);
    // The third level is parsed like the first two, so nesting is not cut off at one submenu. A
    // type text that is not known gives 0 but keeps the button, the same result as a button with
    // no type at all.
    EXPECT_EQ(menus[1].subButtons[1].subButtons[0].type, 0) << "an unknown type text";
    EXPECT_EQ(menus[2].type, 0);
    EXPECT_EQ(menus[2].name, "Untyped");

    // Without "button" (or without JSON) the list stays as it was.
    for (const QString& bad : {QStringLiteral(R"([{"type":"view"}])"), QStringLiteral("{}"), QStringLiteral("x")}) {
        // A new copy for each text, so a parser that emptied the list before failing would show as
        // 0 instead of 3. The texts are valid JSON that is not an object, an object without the
        // member, and no JSON at all.
        AppMenuInfoList kept = menus;
        EXPECT_FALSE(WorkspaceModelTestAccess::ParseMenus(bad, kept)) << bad.toStdString();
        EXPECT_EQ(kept.size(), 3U);
    }
    // An empty array is a real answer, unlike a missing one: the call succeeds and the three old
    // entries go. This also shows that parsing replaces the list and does not append to it.
    AppMenuInfoList cleared = menus;
    ASSERT_TRUE(WorkspaceModelTestAccess::ParseMenus(QStringLiteral(R"({"button":[]})"), cleared));
    EXPECT_TRUE(cleared.empty());
}

TEST_F(WorkspaceModelTest, TheAppManagerExportListsVisibleAppsWithTheirLogosAsPngAndLeavesOutTheDocAssistant)
{
    // The uneven 3 by 2 size makes the later size check notice swapped sides or another picture.
    // Saving as BMP means that a PNG signature in the export can only come from re-encoding, not
    // from copying the file's bytes.
    QImage logo(3, 2, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    // A logo file as the data manager names it (the logo id itself), in another image format.
    ASSERT_TRUE(logo.save(CInfoService::LogoPath(m_dir.path(), "logo-a-0000000000000001"), "BMP"));

    // The sort id is derived from the type, so type 1 gives 10 and type 2 gives 20; that keeps the
    // two numbers apart in the export.
    auto app = [](const char* id, int type, const char* logoId, bool sys) {
        EntAppInfo info;
        info.appId = id;
        info.appName = QString::fromLatin1(id).toUpper();
        info.appType = type;
        info.sortId = type * 10;
        info.logoId = logoId;
        info.isSysApp = sys;
        return info;
    };
    // Two of the four must drop out: "hidden" for its type 0, and the doc assistant for its id,
    // although its type 1 would let it through. "a" and "b" stay in this order, and "b" names a
    // logo that has no file.
    const EntAppInfoList apps{app("a", 1, "logo-a-0000000000000001", false), app("hidden", 0, "", false),
                              app("sysDocAssistant", 1, "", true), app("b", 2, "logo-b-missing-0000001", true)};
    const QString json = WorkspaceModelTestAccess{*m_model}.AppListJson(apps);
    EXPECT_FALSE(json.contains('\n')) << "compact";

    const QJsonObject document = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonArray list = document.value("appList").toArray();
    ASSERT_EQ(list.size(), 2);
    const QJsonObject first = list[0].toObject();
    EXPECT_EQ(first.value("appId").toString(), "a");
    EXPECT_EQ(first.value("appName").toString(), "A");
    EXPECT_EQ(first.value("appType").toInt(), 1);
    EXPECT_EQ(first.value("sortId").toInt(), 10);
    // The fallback differs from the expected value here and in the badge and isSys checks, so a
    // missing member fails instead of passing as 0 or false.
    EXPECT_EQ(first.value("activeSortId").toInt(-1), 0);
    EXPECT_EQ(first.value("badge").toInt(-1), 0);
    EXPECT_TRUE(first.value("isActive").toBool());
    EXPECT_FALSE(first.value("isSys").toBool(true));
    // The logo travels as Base64 text inside the JSON and has to be decoded before its bytes can
    // be looked at.
    const QByteArray png = QByteArray::fromBase64(first.value("logoStr").toString().toLatin1());
    EXPECT_TRUE(png.startsWith("\x89PNG")) << "re-encoded as PNG";
    EXPECT_EQ(QImage::fromData(png).size(), QSize(3, 2));

    const QJsonObject second = list[1].toObject();
    EXPECT_EQ(second.value("appId").toString(), "b");
    EXPECT_TRUE(second.value("isSys").toBool());
    // toString() gives an empty string for a missing member too, so this check comes first: the
    // member must be present even when there is no logo.
    EXPECT_TRUE(second.value("logoStr").isString());
    EXPECT_TRUE(second.value("logoStr").toString().isEmpty()) << "no logo file";
}

TEST_F(WorkspaceModelTest, TheLanguageIsAQueryItemOfTheAppUrl)
{
    // Taken from the running localization instead of being written out, so the cases hold under
    // whichever language the tests run. An empty name would make the expected addresses
    // meaningless.
    const QString lang = CLocalization::GetLangLocaleName();
    ASSERT_FALSE(lang.isEmpty());
    // The item starts a query with "?" when there is none and joins an existing one with "&". With
    // a fragment it must go in before the "#", because text after that sign is no longer part of
    // the query.
    const std::vector<std::pair<QString, QString>> cases{
        {"https://apps.example/x", "https://apps.example/x?lang=" + lang},
        {"https://apps.example/x?a=1", "https://apps.example/x?a=1&lang=" + lang},
        {"https://apps.example/x?a=1#/route", "https://apps.example/x?a=1&lang=" + lang + "#/route"},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(WorkspaceModelTestAccess::WithLang(url), expected) << url.toStdString();
    }
}

TEST_F(WorkspaceModelTest, AppAndPopUpNoticesAreReadOnlyWhenWellFormed)
{
    WorkspaceModelTestAccess access{*m_model};
    // Starting values that the notice does not contain, so a member that was not read would show.
    int32_t type = -1;
    QString appId;
    qint64 version = -1;
    ASSERT_TRUE(access.ParseNotice(R"({"type":8,"appId":"vm-notices","version":12345678901})", type, appId, version));
    EXPECT_EQ(type, 8);
    EXPECT_EQ(appId, "vm-notices");
    // The number is larger than 32 bits can hold, so the version has to be read as a 64-bit value.
    EXPECT_EQ(version, 12345678901LL);
    // Outputs are written only for members that are present: type still holds the 8 of the call
    // before. A caller that reuses its variables therefore has to reset them first.
    EXPECT_TRUE(access.ParseNotice("{}", type, appId, version)) << "every member is optional";
    EXPECT_EQ(type, 8);
    EXPECT_FALSE(access.ParseNotice("[8]", type, appId, version));
    EXPECT_FALSE(access.ParseNotice("{\"type\":", type, appId, version));

    struct Case {
        const char* content;
        bool ok;
        bool browser;
    };
    // Type 8 is required, and a missing type is refused just like a 7, even with a usable address.
    // Among accepted notices pop_mode 1 chooses the browser and 0 fills the window record.
    const Case cases[] = {
        {R"({"type":8,"url":"https://elsewhere.example/p?t=$TOKEN$","pop_mode":1,"tip":"t"})", true, true},
        {R"({"type":8,"url":"https://elsewhere.example/p","pop_mode":0,"req_id":"r","notice_id":"n",
             "duration":30,"position":2,"width":400,"height":300,"tip":"New","title":"Notice"})", true, false},
        {R"({"type":7,"url":"https://elsewhere.example/p"})", false, false},
        {R"({"url":"https://elsewhere.example/p"})", false, false},
        {"not json", false, false},
    };
    for (const Case& c : cases) {
        // Record and flag are new for each case, so nothing carries over from the one before, and
        // a refused notice must leave the flag false.
        EntAppWebpageWndInfo record;
        bool browser = false;
        EXPECT_EQ(access.ParsePopWnd(c.content, record, browser), c.ok) << c.content;
        EXPECT_EQ(browser, c.browser) << c.content;
        if (c.browser) {
            EXPECT_EQ(record.url, "https://elsewhere.example/p?t=$TOKEN$") << "no token for a foreign host";
            EXPECT_TRUE(record.tip.isEmpty()) << "nothing more is read for the browser";
        } else if (c.ok) {
            EXPECT_EQ(record.reqId, "r");
            EXPECT_EQ(record.noticeId, "n");
            EXPECT_EQ(record.duration, 30);
            EXPECT_EQ(record.position, 2);
            EXPECT_EQ(record.width, 400);
            EXPECT_EQ(record.height, 300);
            EXPECT_EQ(record.tip, "New");
            EXPECT_EQ(record.title, "Notice");
            EXPECT_TRUE(record.appId.isEmpty()) << "the notice road leaves the app id";
        }
    }
    EXPECT_EQ(m_slept, 0) << "no token was asked for";
}

TEST_F(WorkspaceModelTest, EverySignalCarriesRegisteredTypes)
{
    // In the order in which the class declares its signals, because the meta-object lists them
    // that way. Adding, renaming or moving a signal means changing this table and the count below.
    const char* names[] = {"onUpdateEntAppsUnreadCount", "onNewAppNotice", "onEntAppInfoChangeSucc",
                           "onGetAppMenuInfoListSucc", "onPopWndNotice", "onPopNoticeNotOpened"};
    const QMetaObject& meta = CWorkspaceModel::staticMetaObject;
    int found = 0;
    // Starts at the class's own methods, so signals inherited from QObject are not counted.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Signal) {
            continue;
        }
        // Stops the test before a seventh signal would read past the end of names.
        ASSERT_LT(found, 6);
        EXPECT_EQ(method.name(), QByteArray(names[found]));
        for (const QByteArray& type : method.parameterTypes()) {
            // Qt can copy an argument into a queued call between threads only if its type is
            // registered; without that the connection fails at run time, not when compiling.
            EXPECT_NE(QMetaType::type(type.constData()), QMetaType::UnknownType) << type.constData();
        }
        ++found;
    }
    EXPECT_EQ(found, 6);
}

TEST_F(WorkspaceModelTest, BeforeSignInEveryOperationSettlesWithItsFailureAnswer)
{
    emit CModelHub::Instance()->onLoginSucc(100); // no data managers in the context

    // All operations are started before the first wait, so they are under way together. The
    // promises are kept because later lines read some of them more than once.
    const auto url = m_model->GetCEntAppUrl("app");
    const auto menus = m_model->GetAppMenuInfoList("vm-app-100");
    const auto fullUrl = m_model->GetEntFullUrl("/v3/api/x");
    const auto appMgr = m_model->GetEntAppMgrFullUrl();
    const auto announcement = m_model->GetGroupAnnouncementSwitch();
    const auto signs = m_model->GetUserSignList({1, 2});
    const auto add = m_model->AddFavoriteUser(7);
    const auto token = m_model->GetEntIdentifyToken();
    const auto ra = m_model->GetRAsignalServerInfo();
    const auto counts = m_model->SyncEntAppInfoData();
    const auto stored = m_model->AddEntAppInfo("x", EntAppInfo());

    // This comes before the calls to Value on these promises, because its wait() has no time limit
    // and would hang on one that never settles.
    for (bool settled : {Settles(url), Settles(menus), Settles(fullUrl), Settles(appMgr), Settles(announcement),
                         Settles(signs), Settles(add), Settles(token), Settles(ra), Settles(counts), Settles(stored)}) {
        EXPECT_TRUE(settled);
    }
    // Failure has two forms: some operations fulfil with false or an empty answer, others reject.
    // Callers need to handle the form of the operation they use, so both are pinned down here.
    EXPECT_EQ(Value(url), std::make_pair(false, QString()));
    // The session id comes back even on failure, so a caller can tell which session the empty menu
    // list belongs to.
    EXPECT_EQ(Value(menus).first, "vm-app-100");
    EXPECT_TRUE(Value(menus).second.empty());
    EXPECT_TRUE(fullUrl.isRejected()) << "no HTTP object";
    EXPECT_TRUE(appMgr.isRejected());
    EXPECT_TRUE(announcement.isRejected());
    EXPECT_TRUE(signs.isRejected());
    EXPECT_TRUE(add.isRejected());
    EXPECT_FALSE(Value(m_model->IsFavoriteUser(7)));
    EXPECT_FALSE(Value(token).first);
    EXPECT_TRUE(Value(ra).first.isEmpty() && Value(ra).second.isEmpty());
    EXPECT_TRUE(Value(counts).isEmpty());
    EXPECT_FALSE(Value(stored));
    EXPECT_TRUE(Value(m_model->GetEntAppInfoList()).empty()) << "a refused app is not cached";
    EXPECT_EQ(m_slept, 0);

    bool called = false;
    // Starts as the opposite of the expected answer, so the callback must overwrite both halves.
    std::pair<bool, QString> answer{true, "x"};
    m_model->AsyncGetCEntAppUrl("app", [&](bool ok, QString text) {
        called = true;
        answer = {ok, text};
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    });
    // The wait keeps processing events, which lets a callback queued to the application's thread
    // run at all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 5000));
    EXPECT_EQ(answer, std::make_pair(false, QString()));
}

} // namespace
