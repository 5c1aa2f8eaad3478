// The rules behind opening, creating and administering sessions and behind announcements: the
// member-limit outcomes, the server-version gates, when a second open answer is due, the
// no-disturb difference, the announcement texts and whose authorship is believed. And the model
// answering every request when it has no data managers to ask.

#include "model_tasks.h"
#include "session_model_admin_rules.h"
#include "session_model_test_access.h"
#include "state_model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace session_rules;

// Checks the session rules as plain functions on literal values, then drives a session model whose
// context has no data managers. The rule tests need neither a server nor an event loop: each
// call's result is compared directly. The fixture tests get their answers later, through signals
// and future continuations, so they set up the receiving side first, send the requests and then
// wait while events are processed. The model context has to be installed before the model is made
// and cleared only after both models are released.
const QString kNoPermission = "Failed to create, permission was not obtained";
const QString kNoGroups = "No permission to create groups, please contact the administrator.";

TEST(SessionModelRules, AMemberLimitRefusesByPermissionByGroupRightAndByCount)
{
    struct Case {
        int limit;
        qint64 count;
        QString create; // the refusal when creating ("" when allowed)
    };
    // The limit is read before the count: -1 refuses even 0 members, 0 sets no bound, and 1 or 2
    // refuse as a missing group right although the count does not exceed them. From 3 on the count
    // may equal the limit, so 5 of 5 passes and 6 of 5 is refused with the limit in the text.
    const Case cases[] = {
        {-1, 1, kNoPermission},
        {-1, 0, kNoPermission},
        {0, 0, ""},
        {0, 100000, ""},
        {1, 1, kNoGroups},
        {2, 2, kNoGroups},
        {3, 3, ""},
        {5, 5, ""},
        {5, 6, "Failed to create, more than 5 of group participants is not supported"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemberLimitRefusal(c.limit, c.count, LimitUse::Create), c.create) << c.limit << "/" << c.count;
    }
    // The count rule is the same for both uses, but the wording differs, so the use has to be
    // passed through to the text.
    EXPECT_EQ(MemberLimitRefusal(10, 11, LimitUse::UpdateMembers),
              "Failed to update chat session members. More than 10 of group participants is not supported");
    // One member is below the limit of 2 and is still refused: the limit itself takes away the
    // right to groups, whatever the count.
    EXPECT_EQ(MemberLimitRefusal(2, 1, LimitUse::UpdateMembers), kNoGroups);
}

TEST(SessionModelRules, MuteNeedsServer20207073AndSeveralAdministratorsANewerOneThan20206999)
{
    EXPECT_FALSE(MuteSupported(0)) << "an unreadable version counts as 0";
    // Both sides of the boundary are tested, since the named version itself must already pass:
    // 20207072 fails and 20207073 succeeds.
    EXPECT_FALSE(MuteSupported(20207072));
    EXPECT_TRUE(MuteSupported(20207073));
    EXPECT_FALSE(MultiAdminSupported(0));
    EXPECT_FALSE(MultiAdminSupported(20206999));
    EXPECT_TRUE(MultiAdminSupported(20207000));
}

TEST(SessionModelRules, ASecondOpenAnswerIsDueOnlyWhenMembersTheirOrderOrTheTitleChanged)
{
    // Only the gid is set and the given order is kept, so a difference between two lists comes
    // from membership or order alone.
    auto users = [](std::initializer_list<qint64> gids) {
        CUserInfoList list;
        for (const qint64 gid : gids) {
            CUserInfo user;
            user.gid = gid;
            list.push_back(user);
        }
        return list;
    };
    IMShowInfo title;
    title.title = "Team";
    IMShowInfo renamed;
    renamed.title = "Team 2";
    EXPECT_FALSE(OpenAnswerChanged(users({1, 2}), title, users({1, 2}), title));
    EXPECT_TRUE(OpenAnswerChanged(users({1, 2}), title, users({2, 1}), title)) << "same set, other order";
    EXPECT_TRUE(OpenAnswerChanged(users({1, 2}), title, users({1, 2, 3}), title));
    EXPECT_TRUE(OpenAnswerChanged(users({1, 2}), title, users({1, 2}), renamed));
    EXPECT_TRUE(OpenAnswerChanged({}, IMShowInfo{}, users({1}), title)) << "no local answer was given";
}

TEST(SessionModelRules, TheNoDisturbRefreshReportsExactlyTheIdsThatWereDropped)
{
    // The first list is the old one. "a" and "c" are missing from the second and are reported; "e"
    // is new there and is not.
    EXPECT_EQ(RemovedIds({"a", "b", "c", "d"}, {"b", "d", "e"}), (std::vector<QString>{"a", "c"}));
    EXPECT_TRUE(RemovedIds({}, {"a"}).empty());
}

TEST(SessionModelRules, AnAnnouncementTextRoundTripsAndADeletionCarriesItsFlagInstead)
{
    // The value 20002000101 exceeds 4294967295, so a gid that passed through a 32-bit integer on
    // its way to or from the text would come back changed.
    const qint64 gid = 20002000101LL; // beyond 32 bits
    const QString text = MakeAnnouncementJson(gid, 1700000000123LL, "Title", "hi", true);
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole list
    // also shows that an ordinary announcement carries no deleteFlag.
    EXPECT_EQ(object.keys(), (QStringList{"content", "gid", "isNeedCheck", "time", "title"}));
    EXPECT_TRUE(text.contains('\n')) << "written indented";

    GroupAnnouncementInfo info;
    ASSERT_TRUE(ParseAnnouncementJson(text, info));
    EXPECT_EQ(info.gid, gid);
    EXPECT_EQ(info.time, 1700000000123LL);
    EXPECT_EQ(info.title, "Title");
    EXPECT_EQ(info.content, "hi");
    EXPECT_TRUE(info.isNeedCheck);

    // Empty title and content make this a deletion. The check request is passed as true and still
    // left out, because the deletion flag takes its place.
    const QJsonObject deleted =
        QJsonDocument::fromJson(MakeAnnouncementJson(1, 2, "", "", true).toUtf8()).object();
    EXPECT_TRUE(deleted.value("deleteFlag").toBool());
    EXPECT_FALSE(deleted.contains("isNeedCheck"));

    // Parsing writes into the object it is given instead of starting from a blank one, so a caller
    // that wants no leftovers must pass a fresh object.
    GroupAnnouncementInfo partial;
    partial.title = "kept";
    ASSERT_TRUE(ParseAnnouncementJson(R"({"content":"only"})", partial));
    EXPECT_EQ(partial.title, "kept") << "absent keys leave their fields";
    EXPECT_FALSE(ParseAnnouncementJson("not json", partial));
}

TEST(SessionModelRules, ModifiersAreWrittenAscendingAndCompactAndNeedTheirKeyToParse)
{
    // The text depends on the set and not on the order of the arguments: 3, 1, 2 is written as 1,
    // 2, 3.
    EXPECT_EQ(MakeModifiersJson({3, 1, 2}), R"({"gids":[1,2,3]})");
    std::set<qint64> gids;
    ASSERT_TRUE(ParseModifiersJson(R"({"gids":[20002000101,5]})", gids));
    EXPECT_EQ(gids, (std::set<qint64>{5, 20002000101LL}));
    std::set<qint64> none;
    // Well-formed JSON is not enough: without the gids key the parse fails just as it does for the
    // unfinished array below.
    EXPECT_FALSE(ParseModifiersJson(R"({"other":[1]})", none));
    EXPECT_FALSE(ParseModifiersJson("[", none));
}

TEST(SessionModelRules, AnAnnouncementAuthorIsBelievedOnlyForTheOwnerAnAdministratorOrAModifier)
{
    CSessionInfo group;
    // Each of the three grounds for authorship gets a gid of its own, 1 as initiator, 2 as
    // administrator and 3 as modifier, so each passing check rests on one ground.
    group.initiator = 1;
    group.adminList = {2};
    const std::set<qint64> modifiers{3};
    EXPECT_TRUE(MayWriteAnnouncement(1, group, modifiers));
    EXPECT_TRUE(MayWriteAnnouncement(2, group, modifiers));
    EXPECT_TRUE(MayWriteAnnouncement(3, group, modifiers));
    EXPECT_FALSE(MayWriteAnnouncement(4, group, modifiers)) << "a plain member";
    // A gid of 0 matches none of the three grounds and is refused like any other stranger.
    EXPECT_FALSE(MayWriteAnnouncement(0, group, modifiers));
}

// Before any sign-in there is nothing to ask: every request that promises an answer gives one.
class SessionModelWithoutManagers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context goes in before the model is constructed, so the model never works with one
        // left by another test.
        SetModelContext(m_context);
        m_model = model_tasks::MakeSharedQObject<CSessionModel>();
        m_model->SetStateModel(m_states);
    }
    void TearDown() override
    {
        // Both models are released and waited for while the context is still installed, so that
        // work they have under way does not find it gone.
        velmo::model_test::ReleaseAndWait(m_model);
        velmo::model_test::ReleaseAndWait(m_states);
        SetModelContext(nullptr);
    }

    std::shared_ptr<velmo::model_test::TestModelContext> m_context =
        std::make_shared<velmo::model_test::TestModelContext>();
    std::shared_ptr<CSessionModel> m_model;
    std::shared_ptr<CStateModel> m_states = model_tasks::MakeSharedQObject<CStateModel>(false);
};

TEST_F(SessionModelWithoutManagers, OpenRenameCreateAndAdministrationAnswerWithTheirFailures)
{
    // A spy records only what is emitted after it is made, so all four exist before the first
    // request.
    QSignalSpy fails(m_model.get(), &CSessionModel::onSessFail);
    QSignalSpy memberFails(m_model.get(), &CSessionModel::onUpdateSessMemberFail);
    QSignalSpy adminFails(m_model.get(), &CSessionModel::onUpdateMultiSessAdminRsp);
    QSignalSpy muteFails(m_model.get(), &CSessionModel::onSessMuteUpdateFailed);
    CSessionInfo group;
    group.sessionId = "g1";
    group.type = 1;

    m_model->OpenSess("open", "g1");
    m_model->UpdateSessInfo("rename", group);
    m_model->CreateMultipleSess("create", "T", true, {2, 3}, true, false);
    m_model->UpdateSessMember("", "g1", {4}, {}, false);
    m_model->UpdateMultiSessAdmin("g1", {2}, {});
    m_model->SetSessIdMute("g1", SessMuteInfo{}, {});

    // Opening, renaming and creating share onSessFail, which makes three; the other requests
    // answer on signals of their own. The wait processes events, without which queued signals
    // would not arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return fails.size() == 3 && memberFails.size() == 1 && adminFails.size() == 1 && muteFails.size() == 1;
    }, 5000));
    QStringList reqIds;
    for (const auto& args : fails) {
        reqIds << args[0].toString();
    }
    // The answers may come in any order, so the ids are sorted before they are compared.
    reqIds.sort();
    EXPECT_EQ(reqIds, (QStringList{"create", "open", "rename"}));
    EXPECT_EQ(memberFails[0][1].toString(), "get session info error");
    EXPECT_FALSE(adminFails[0][1].toBool());
    EXPECT_EQ(adminFails[0][2].value<ErrInfo>().code, kServerTooOldCode) << "no server: version 0";
    EXPECT_EQ(muteFails[0][1].value<ErrInfo>().code, kServerTooOldCode);
}

TEST_F(SessionModelWithoutManagers, AnnouncementQueriesResolveWithTheirDefaults)
{
    // Each variable starts at the opposite of its expected default, so a continuation that never
    // ran cannot look like a correct answer: count must move from -1 to 0 and both flags from true
    // to false.
    bool checkedOk = true;
    int count = -1;
    bool confirmed = true;
    bool calledBack = false;
    m_model->GetAnnouncementConfirmCount("g1").then([&](int value) { count = value; });
    m_model->GetAnnouncementCheckStatus("g1", 5).then([&](std::pair<bool, bool> value) {
        checkedOk = value.first;
        confirmed = value.second;
    });
    m_model->GetAnnouncement("g1", [&](bool ok, const GroupAnnouncementInfo& info) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(info.sessionId, "g1");
        EXPECT_TRUE(info.content.isEmpty());
        calledBack = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return count == 0 && !checkedOk && calledBack; }, 5000));
    EXPECT_FALSE(confirmed);
}

} // namespace
