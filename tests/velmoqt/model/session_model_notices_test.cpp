// How the session model reads the server's notices: which action a changed configuration key
// asks for (first match wins, case-sensitive), the contents of each notice type, and the notices a
// signed-in model without data managers answers on the main thread.

#include "model_tasks.h"
#include "session_model_notice_rules.h"
#include "session_model_test_access.h"
#include "state_model.h"

#include "net_test_env.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using notice_rules::CfgAction;

const QString kSticky = QStringLiteral("sticky_session:10001:55");

struct KeyCase {
    const char* key;
    CfgAction action;
    const char* sessionId;
    const char* menuType;
};

TEST(NoticeRules, AChangedKeyTakesTheFirstRuleItMeetsInTheFixedOrder)
{
    const KeyCase cases[] = {
        {"remoteAssistanceDisplay", CfgAction::RemoteAssistance, "", ""},
        {"announcement:g-sales", CfgAction::Announcement, "g-sales", ""},
        {"announcementModifiers:g-sales", CfgAction::AnnouncementModifiers, "g-sales", ""},
        {"sticky_session:10001:55", CfgAction::StickySessions, "", ""},
        {"sticky_session:10001:55:more", CfgAction::StickySessions, "", ""},
        {"sensitiveWordCfg", CfgAction::SensitiveWords, "", ""},
        {"chatMsgMenuCfg", CfgAction::CustomMenu, "", "chatMsgMenuCfg"},
        {"userInfoMenuCfg", CfgAction::CustomMenu, "", "userInfoMenuCfg"},
        {"chatToolbarCfg", CfgAction::CustomMenu, "", "chatToolbarCfg"},
        {"mute:g-sales", CfgAction::Mute, "g-sales", ""},
        {"mute:g-sales:extra", CfgAction::Mute, "g-sales", ""},
        {"mute:", CfgAction::Mute, "", ""},
        // First match wins: an earlier rule takes a key that also meets a later one.
        {"remoteAssistanceDisplay:mute:g-1", CfgAction::RemoteAssistance, "", ""},
        {"mute:announcement:g-1", CfgAction::Announcement, "announcement", ""},
        {"announcementModifiers:announcement:g-1", CfgAction::Announcement, "announcement", ""},
        {"sticky_session:10001:55:mute:g-1", CfgAction::StickySessions, "", ""},
        {"sensitiveWordCfg:chatToolbarCfg", CfgAction::SensitiveWords, "", ""},
        {"chatToolbarCfg:chatMsgMenuCfg", CfgAction::CustomMenu, "", "chatMsgMenuCfg"},
        {"chatToolbarCfg:mute:g-1", CfgAction::CustomMenu, "", "chatToolbarCfg"},
        // The sticky key only at the start; another user's or enterprise's key is not ours.
        {"copy:sticky_session:10001:55", CfgAction::NotFound, "", ""},
        {"sticky_session:10001:56", CfgAction::NotFound, "", ""},
        // Case-sensitive, and nothing for an empty or unknown key.
        {"Mute:g-1", CfgAction::NotFound, "", ""},
        {"Announcement:g-1", CfgAction::NotFound, "", ""},
        {"SensitiveWordCfg", CfgAction::NotFound, "", ""},
        {"", CfgAction::NotFound, "", ""},
        {"browserCacheNeedClean", CfgAction::NotFound, "", ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        const notice_rules::CfgMatch match = notice_rules::MatchCommonCfgKey(QString::fromUtf8(c.key), kSticky);
        EXPECT_EQ(match.action, c.action);
        EXPECT_EQ(match.sessionId, QString::fromUtf8(c.sessionId));
        EXPECT_EQ(match.menuType, QString::fromUtf8(c.menuType));
    }
    EXPECT_EQ(notice_rules::MatchCommonCfgKey("sensitiveWordCfg", QString()).action, CfgAction::SensitiveWords)
        << "before sign-in no key passes for the sticky one";
}

TEST(NoticeRules, AConfigurationEventReadsItsKeyAndA64BitVersionAndOnlyNonJsonFails)
{
    struct Case {
        const char* text;
        bool parsed;
        const char* key;
        qint64 version;
    } const cases[] = {
        {R"({"key":"mute:g-sales","version":12})", true, "mute:g-sales", 12},
        {R"({"key":"mute:g-sales","version":8589934593})", true, "mute:g-sales", 8589934593LL},
        {R"({"key":"mute:g-sales","version":"77"})", true, "mute:g-sales", 77},
        {R"({"key":"mute:g-sales"})", true, "mute:g-sales", 0},
        {R"({"version":3})", true, "", 3},
        {"[]", true, "", 0},
        {"not json", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        notice_rules::CommonCfgEvent event;
        EXPECT_EQ(notice_rules::ParseCommonCfgEvent(QString::fromUtf8(c.text), event), c.parsed);
        EXPECT_EQ(event.key, QString::fromUtf8(c.key));
        EXPECT_EQ(event.version, c.version);
    }
}

TEST(NoticeRules, NoticeContentsReadAsTheirTypesSayAndMalformedOnesGiveNothing)
{
    notice_rules::NoDisturbChange change;
    EXPECT_TRUE(notice_rules::ParseNoDisturbNotice(QByteArray(R"({"sessionId":"g-sales","on":true})").toBase64(), change));
    EXPECT_EQ(change.sessionId, "g-sales");
    EXPECT_TRUE(change.on);
    EXPECT_TRUE(notice_rules::ParseNoDisturbNotice(QByteArray(R"({"sessionId":"g-1","on":false})").toBase64(), change));
    EXPECT_FALSE(change.on);
    EXPECT_FALSE(notice_rules::ParseNoDisturbNotice(QByteArray(R"({"sessionId":"g-1"})").toBase64(), change));
    EXPECT_FALSE(notice_rules::ParseNoDisturbNotice(R"({"sessionId":"g-1","on":true})", change)) << "not Base64";

    const QByteArray read = QJsonDocument(QJsonObject{
        {"content", R"({"sessionid":"broadcast-55","msgid":[5,6,3000000000,"4294967297"]})"}}).toJson();
    const notice_rules::SpecialRead special = notice_rules::ParseSpecialReadNotice(read);
    EXPECT_EQ(special.sessionId, "broadcast-55");
    EXPECT_EQ(special.msgIds, (std::vector<qint64>{5, 6, 3000000000LL, 4294967297LL})) << "in order, none cut to 32 bits";
    EXPECT_TRUE(notice_rules::ParseSpecialReadNotice(R"({"content":"not json"})").msgIds.empty());
    EXPECT_TRUE(notice_rules::ParseSpecialReadNotice("garbage").sessionId.isEmpty());

    for (const auto& [type, clears] : std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, false}, {0, false}}) {
        QString sessId;
        const QByteArray content = QJsonDocument(QJsonObject{{"type", type}, {"sessionId", "g-sales"}}).toJson();
        EXPECT_EQ(notice_rules::ParseAnnounceCheckNotice(content, sessId), clears) << type;
        EXPECT_EQ(sessId, "g-sales");
    }
}

// A model signed in without data managers: the notices answered on the main thread still answer;
// the ones that need the stores or the server end quietly.
class SessionModelNotices : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context->gid = 55;
        m_context->buin = 10001;
        SetModelContext(m_context);
        m_model = model_tasks::MakeSharedQObject<CSessionModel>();
        m_model->Init();
        m_model->SetStateModel(m_states);
        emit CModelHub::Instance()->onLoginSucc(55);
    }
    void TearDown() override
    {
        velmo::model_test::ReleaseAndWait(m_model);
        velmo::model_test::ReleaseAndWait(m_states);
        SetModelContext(nullptr);
    }
    static void Notice(int32_t dataType, const QByteArray& content)
    {
        zr_gen::NoticeInfo notice;
        notice.dataType = dataType;
        notice.content.assign(content.begin(), content.end());
        emit CModelHub::Instance()->onNoticeSvrPush(notice);
    }
    static QByteArray Json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

    std::shared_ptr<velmo::model_test::TestModelContext> m_context =
        std::make_shared<velmo::model_test::TestModelContext>();
    std::shared_ptr<CSessionModel> m_model;
    std::shared_ptr<CStateModel> m_states = model_tasks::MakeSharedQObject<CStateModel>(false);
};

TEST_F(SessionModelNotices, NoDisturbAndAnnouncementNoticesAnswerOnlyWhenComplete)
{
    QSignalSpy noDisturb(m_model.get(), &CSessionModel::onSetSessNoDisturbDone);
    QSignalSpy unchecked(m_model.get(), &CSessionModel::onShowUncheckedAnnoce);

    Notice(6, Json({{"sessionId", "g-sales"}}).toBase64());
    Notice(21, Json({{"type", 3}, {"sessionId", "g-sales"}}));
    Notice(21, "not json");
    QCoreApplication::processEvents();
    EXPECT_TRUE(noDisturb.isEmpty()) << "no \"on\": nothing";
    EXPECT_TRUE(unchecked.isEmpty()) << "type 3 is not a confirmation change";

    // A second sign-in keeps one connection: each notice answers once.
    emit CModelHub::Instance()->onLoginSucc(55);
    Notice(6, Json({{"sessionId", "g-sales"}, {"on", true}}).toBase64());
    Notice(21, Json({{"type", 2}, {"sessionId", "g-eng"}}));
    ASSERT_EQ(noDisturb.size(), 1) << "answered on the main thread at once";
    EXPECT_EQ(noDisturb[0][0].toString(), "g-sales");
    EXPECT_TRUE(noDisturb[0][1].toBool());
    EXPECT_TRUE(noDisturb[0][2].toBool());
    ASSERT_EQ(unchecked.size(), 1);
    EXPECT_EQ(unchecked[0][0].toString(), "g-eng");
    EXPECT_FALSE(unchecked[0][1].toBool());
}

TEST_F(SessionModelNotices, ReadElsewhereMarksEachMessageWithARequestIdOfItsOwn)
{
    QSignalSpy failed(m_model.get(), &CSessionModel::onUpdateSpecialMsgHasReadFail);
    const QString inner = R"({"sessionid":"broadcast-55","msgid":[5,6,3000000000]})";
    Notice(10, Json({{"content", inner}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() >= 3; }, 5000)) << "no data manager: each one fails";
    QSet<QString> reqIds;
    for (const QList<QVariant>& answer : failed) {
        reqIds.insert(answer[0].toString());
    }
    EXPECT_EQ(reqIds.size(), 3);
    EXPECT_FALSE(reqIds.contains(QString()));
}

TEST_F(SessionModelNotices, OtherTypesAndNoticesNeedingTheServerAnswerNothingWithoutDataManagers)
{
    QSignalSpy noDisturb(m_model.get(), &CSessionModel::onSetSessNoDisturbDone);
    QSignalSpy unchecked(m_model.get(), &CSessionModel::onShowUncheckedAnnoce);
    QSignalSpy mute(m_model.get(), &CSessionModel::onSessMuteStateUpdate);

    // Another model's kinds carry the same shapes; this one leaves them alone.
    Notice(3, Json({{"type", 2}, {"sessionId", "g-1"}}));
    Notice(7, Json({{"sessionId", "g-1"}, {"on", true}}).toBase64());
    Notice(-1, Json({{"key", "mute:g-1"}, {"version", 4}}));
    // The event list and receipts end quietly without a session data manager.
    Notice(4, {});
    Notice(5, Json({{"type", 6}, {"content", QJsonObject{{"version", 3}, {"gid", 56}, {"msgId", 4},
                                                           {"sessionId", "g-1"}}}}));
    Notice(5, Json({{"type", 0}, {"content", QJsonObject{{"gid", 56}}}})); // an online notice
    // Mute needs no data manager: it shows the dispatch reached the configuration task.
    Notice(9, Json({{"key", "mute:g-1"}, {"version", 4}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mute.isEmpty(); }, 5000));
    // No key: said, then looked up as an empty key, which nothing takes.
    const auto log = velmo::net_test::LogCapture::Install();
    Notice(9, Json({{"version", 5}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->Contains("key not found"); }, 5000));
    EXPECT_TRUE(log->Contains("CommonCfgEvent no key"));
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
    EXPECT_EQ(mute[0][0].toString(), "g-1");
    EXPECT_EQ(mute[0][1].toLongLong(), 4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(noDisturb.isEmpty());
    EXPECT_TRUE(unchecked.isEmpty());
    EXPECT_EQ(mute.size(), 1);
}

} // namespace
