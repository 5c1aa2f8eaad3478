// The session model's opening, settings, creation, group administration and announcements on the
// real data managers (stores in a temporary folder) against the fake enterprise, signed in as
// alice (gid 55): a group's life from creation to exit and dismissal, the two-phase open and its
// silent stop, file-assistant and rca routing, the server-version gates, announcements and who is
// shown as their author.

#include "client_utils/untrusted_json.h"
#include "model_e2e_env.h"
#include "session_model_admin_rules.h"

#include "client_utils/user_texts.h"
#include "setting_data_mgr.h"
#include "sqlcipher_loader.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using velmo::net_test::SignedInEnterprise;

// Filled through the pointers that main() passes to RunTestsSignedIn(); the static helpers below
// use the server directly, so they work only within a running test.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

constexpr qint64 kBob = 56;
constexpr qint64 kCarol = 57;
constexpr qint64 kDave = 58;
constexpr qint64 kErin = 59;
// Above the 32-bit range, and from another enterprise, which is what sends a one-to-one chat with
// him down the rca route.
constexpr qint64 kFrank = 20002000101LL; // another enterprise's
constexpr int kWaitMs = 10000;

// Gives each test a signed-in session model with settings, and helpers for three needs: scripting
// the server's replies, reading back the requests it received, and waiting for signals, callbacks
// or the message queue.
class SessionModelAdminE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // Skips and fatal failures in PrepareManagers() do not leave this function by themselves,
        // so without the check the next lines would use managers that may not exist.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        AddSettingManager();
        // Reads the enterprise's limits and name rule before sign-in. A test that scripts other
        // values later has to call it again, as the member limit test does.
        m_context->setting->GetEntComCfgLimitFromNet();
        SignIn();
    }

    static void Script(const QString& path, const QJsonObject& reply)
    {
        const QJsonObject config{{"path_replies", QJsonObject{{path, reply}}}};
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());
    }
    // Scripts the server information reply with the given version. It may be called again within a
    // test to move the server across a version gate.
    static void ServerVersion(qint32 version)
    {
        Script("/v3/api/zrinfo/serverinfo",
               QJsonObject{{"members", QJsonObject{{"ack", QJsonObject{{"type", "private"}, {"version", version}}}}}});
    }
    // All requests the server received on the path, oldest first. An empty list is how tests prove
    // that a refusal was made locally.
    static QJsonArray Sent(const char* path) { return g_server->Requests(QString::fromLatin1(path)); }
    // The request object of the index-th request of a path.
    static QJsonObject Req(const char* path, int index)
    {
        // An index past the end gives an undefined value and so an empty object: a missing request
        // shows up as a failed comparison, not as a crash.
        const QJsonObject envelope = Sent(path).at(index).toObject();
        // Sent bodies repeat "header" (the core's envelope follows ours): a parser that does not leak.
        const QJsonObject body = ClientUtils::ParseUntrustedJson(envelope.value("body").toString().toUtf8()).object();
        // Some bodies wrap their fields in "req" and others do not; callers get the fields either
        // way.
        return body.contains("req") ? body.value("req").toObject() : body;
    }
    // Waits until every task queued on the message queue so far has run and its queued signals
    // have been delivered.
    static bool DrainMsgQueue()
    {
        // The flag is shared with the queued task, so if the wait times out and this function
        // returns, the task still writes to live memory.
        auto done = std::make_shared<std::atomic<bool>>(false);
        model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [done] { *done = true; });
        const bool drained = QTest::qWaitFor([&] { return done->load(); }, kWaitMs);
        // The wait ends as soon as the flag is seen, when signals posted to this thread may still
        // be undelivered. This delivers them, so that exact counts after a drain can be relied on.
        QCoreApplication::processEvents();
        return drained;
    }
    static bool Wait(QSignalSpy& spy, int count)
    {
        // Satisfied by more signals than asked for; a test that must rule out extra ones compares
        // the size itself. The count is the total since the spy was made, not since the last wait.
        return QTest::qWaitFor([&] { return spy.size() >= count; }, kWaitMs);
    }
    // Creates an ordinary group as alice with the members and answers its record.
    CSessionInfo CreateGroup(const QString& title, bool isGroup, const std::vector<qint64>& members)
    {
        // The spy is made before the call, so an early answer is not missed.
        QSignalSpy created(m_model.get(), &CSessionModel::onCreateMultipleSessSucc);
        m_model->CreateMultipleSess("create-" + title, title, isGroup, members, true, false);
        EXPECT_TRUE(Wait(created, 1));
        // After a timeout an empty record is returned, recognisable by its empty session id.
        return created.isEmpty() ? CSessionInfo{} : created[0][1].value<CSessionInfo>();
    }
    GroupAnnouncementInfo ReadAnnouncement(const QString& sessId, bool* ok = nullptr)
    {
        // The callback writes to locals of this function, which therefore waits for it. The flag
        // is set last, so once it is seen the result and the record are complete.
        std::atomic<bool> called{false};
        GroupAnnouncementInfo read;
        bool result = false;
        m_model->GetAnnouncement(sessId, [&](bool success, const GroupAnnouncementInfo& info) {
            result = success;
            read = info;
            called = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return called.load(); }, kWaitMs));
        if (ok != nullptr) {
            *ok = result;
        }
        return read;
    }

};

TEST_F(SessionModelAdminE2e, AGroupIsCreatedChangedHandedOverAndLeftAndAnOwnGroupIsDismissed)
{
    // The creator is a member without being named: the request carries bob and carol only, while
    // the stored record also has alice.
    const CSessionInfo group = CreateGroup("Launch", true, {kBob, kCarol});
    const QString sid = group.sessionId;
    ASSERT_FALSE(sid.isEmpty());
    EXPECT_EQ(group.members, (std::set<qint64>{kAlice, kBob, kCarol}));
    EXPECT_EQ(Req("/v3/api/zrmsg/client.session.open.multiple", 0).value("member").toArray(),
              (QJsonArray{kBob, kCarol}));

    // Members: dave in, carol out; the answer carries the new header.
    QSignalSpy changed(m_model.get(), &CSessionModel::onRecvSessChangedSucc);
    // The first set is added, the second removed: 55, 56, 57 becomes 55, 56, 58. The signal also
    // carries three user records and the header with the unchanged title.
    m_model->UpdateSessMember("", sid, {kDave}, {kCarol}, false);
    ASSERT_TRUE(Wait(changed, 1));
    EXPECT_EQ(changed[0][0].value<CSessionInfo>().members, (std::set<qint64>{kAlice, kBob, kDave}));
    EXPECT_EQ(changed[0][2].value<CUserInfoList>().size(), 3u);
    EXPECT_EQ(changed[0][1].value<IMShowInfo>().title, "Launch");

    // Renaming answers both ways.
    QSignalSpy renamed(m_model.get(), &CSessionModel::onUpdateSessInfoSucc);
    QSignalSpy failed(m_model.get(), &CSessionModel::onSessFail);
    CSessionInfo rename = changed[0][0].value<CSessionInfo>();
    rename.title = "Launch 2";
    // Both renames are sent without waiting in between, so their answers may come in either order.
    // The request ids tell which one failed.
    m_model->UpdateSessInfo("rename", rename);
    CSessionInfo stranger;
    stranger.sessionId = "g-not-mine";
    stranger.type = 1;
    m_model->UpdateSessInfo("rename-stranger", stranger);
    ASSERT_TRUE(Wait(renamed, 1) && Wait(failed, 1));
    EXPECT_EQ(renamed[0][1].value<CSessionInfo>().title, "Launch 2");
    EXPECT_EQ(failed[0][0].toString(), "rename-stranger");
    EXPECT_EQ(failed[0][1].toString(), "Failed to modify");

    // Administrators need a server newer than 20206999; nothing is asked of an older one.
    QSignalSpy admins(m_model.get(), &CSessionModel::onUpdateMultiSessAdminRsp);
    // The highest version still refused; 20207000 below is the first one accepted. The refusal
    // comes back on the same signal as a success, with false and the local error code.
    ServerVersion(20206999);
    m_model->UpdateMultiSessAdmin(sid, {kBob}, {});
    ASSERT_TRUE(Wait(admins, 1));
    EXPECT_FALSE(admins[0][1].toBool());
    EXPECT_EQ(admins[0][2].value<ErrInfo>().code, session_rules::kServerTooOldCode);
    EXPECT_TRUE(Sent("/v3/api/zrmsg/session.updateadmin").isEmpty());
    ServerVersion(20207000);
    m_model->UpdateMultiSessAdmin(sid, {kBob}, {});
    // The spy still holds the refusal, so this waits for a second entry and reads index 1.
    ASSERT_TRUE(Wait(admins, 2));
    EXPECT_TRUE(admins[1][1].toBool());
    EXPECT_EQ(Req("/v3/api/zrmsg/session.updateadmin", 0).value("addAdminList").toArray(), (QJsonArray{kBob}));

    // Handing the group to bob; alice can then no longer dismiss it, but she can leave.
    QSignalSpy handedOver(m_model.get(), &CSessionModel::onUpdateSessAdminRsp);
    // The answer names the former owner and the new one, then the success flag.
    m_model->UpdateSessAdmin(sid, kBob);
    ASSERT_TRUE(Wait(handedOver, 1));
    EXPECT_EQ(handedOver[0][1].toLongLong(), kAlice);
    EXPECT_EQ(handedOver[0][2].toLongLong(), kBob);
    EXPECT_TRUE(handedOver[0][3].toBool());
    QSignalSpy exitAnswers(m_model.get(), &CSessionModel::onExitMultiSessRsp);
    QSignalSpy dismissed(m_model.get(), &CSessionModel::onDestoryMultipleSessSuss);
    // Alice no longer owns the group. The refusal does not come as a failed dismissal: it arrives
    // on the exit signal, with the text for a failed leave.
    m_model->DestoryMultipleSess("dismiss", sid);
    ASSERT_TRUE(Wait(exitAnswers, 1));
    EXPECT_EQ(exitAnswers[0][0].toString(), sid);
    EXPECT_FALSE(exitAnswers[0][1].toBool());
    EXPECT_EQ(exitAnswers[0][2].toString(), "Failed to leave");

    m_model->ExitMultiSess(sid);
    CSessionInfo gone;
    // A successful exit gives no signal to wait for, so the test watches its two effects: the
    // request at the server and the record gone from the local store.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return Sent("/v3/api/zrmsg/session.exit").size() == 1
            && !m_context->session->GetSessionInfoFromLocal(sid, gone);
    }, kWaitMs));
    // Delivers anything still queued, so that an unwanted exit answer would be counted in the next
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(exitAnswers.size(), 1) << "leaving emits nothing";

    // A group of her own she can dismiss.
    const QString own = CreateGroup("Short-lived", true, {kBob}).sessionId;
    // The spy has been listening since before the refused dismissal, so finding this one at index
    // 0 also shows that the refused one did not report success.
    m_model->DestoryMultipleSess("dismiss-own", own);
    ASSERT_TRUE(Wait(dismissed, 1));
    EXPECT_EQ(dismissed[0][0].toString(), "dismiss-own");
    EXPECT_EQ(dismissed[0][1].toString(), own);
}

TEST_F(SessionModelAdminE2e, TheMemberLimitCountsTheCreatorOfAnOrdinaryGroupButNotOfAnRcaGroup)
{
    Script("/v3/api/zrinfo/ent.common.cfg.get",
           QJsonObject{{"members", QJsonObject{{"cfg", QJsonObject{{"creategroup",
                QJsonObject{{"onoff", 1}, {"value", 5}, {"tip", ""}}}}}}}});
    // The set-up has already read the limits, so the scripted value takes effect only after
    // reading them again.
    m_context->setting->GetEntComCfgLimitFromNet();
    ASSERT_EQ(m_context->setting->GetGroupMemberLimit(), 5);

    QSignalSpy failed(m_model.get(), &CSessionModel::onSessFail);
    QSignalSpy created(m_model.get(), &CSessionModel::onCreateMultipleSessSucc);
    // Five others and alice make six, one over the limit of 5.
    m_model->CreateMultipleSess("five", "", false, {kBob, kCarol, kDave, kErin, kFrank}, true, false);
    ASSERT_TRUE(Wait(failed, 1));
    EXPECT_EQ(failed[0][1].toString(), "Failed to create, more than 5 of group participants is not supported");
    // The same five are accepted here because alice is not counted. The earlier attempt left no
    // success behind, so this answer is the first entry of the spy.
    m_model->CreateRcaMultipleSess("rca-five", "", false, {kBob, kCarol, kDave, kErin, kFrank}, true, false);
    ASSERT_TRUE(Wait(created, 1));
    EXPECT_EQ(created[0][0].toString(), "rca-five");
    EXPECT_EQ(created[0][1].value<CSessionInfo>().type, 11);

    // A discussion of five: one more member is refused unless the check is skipped.
    const CSessionInfo discussion = CreateGroup("Five", false, {kBob, kCarol, kDave, kErin});
    ASSERT_EQ(discussion.members.size(), 5u);
    QSignalSpy memberFail(m_model.get(), &CSessionModel::onUpdateSessMemberFail);
    QSignalSpy changed(m_model.get(), &CSessionModel::onRecvSessChangedSucc);
    // A sixth member is refused before the server is asked, as the empty request list shows. The
    // last argument, true in the second call, leaves out this check, and the server takes frank.
    m_model->UpdateSessMember("", discussion.sessionId, {kFrank}, {}, false);
    ASSERT_TRUE(Wait(memberFail, 1));
    EXPECT_EQ(memberFail[0][1].toString(),
              "Failed to update chat session members. More than 5 of group participants is not supported");
    EXPECT_TRUE(Sent("/v3/api/zrmsg/client.session.update.member").isEmpty());
    m_model->UpdateSessMember("", discussion.sessionId, {kFrank}, {}, true);
    ASSERT_TRUE(Wait(changed, 1));
    EXPECT_EQ(changed[0][0].value<CSessionInfo>().members.count(kFrank), 1u);

    // A one-to-one session has no members to change.
    m_model->UpdateSessMember("", "55-56", {kCarol}, {}, true);
    ASSERT_TRUE(Wait(memberFail, 2));
    EXPECT_EQ(memberFail[1][1].toString(), "Failed to update member of chat session, errcode: 0");
}

TEST_F(SessionModelAdminE2e, OpeningAnswersFromTheStoresFirstAndAgainOnlyWhenTheServerShowsMore)
{
    QSignalSpy opened(m_model.get(), &CSessionModel::onOpenSessSucc);
    QSignalSpy failed(m_model.get(), &CSessionModel::onSessFail);

    // Unknown to the store: the one answer comes from the server.
    m_model->OpenSess("first", "g-engineering");
    ASSERT_TRUE(DrainMsgQueue());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), "first");
    EXPECT_EQ(opened[0][2].value<IMShowInfo>().title, "Engineering");
    EXPECT_EQ(opened[0][3].value<CUserInfoList>().size(), 3u);

    // Stored now, and the server shows nothing new: exactly one answer.
    m_model->OpenSess("second", "g-engineering");
    ASSERT_TRUE(DrainMsgQueue());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1][0].toString(), "second");

    // Opening another session before the earlier ones' server phases: they stop silently, the
    // one the server knows without an answer, the unknown one without a failure.
    m_model->OpenSess("stale-known", "g-sales");
    m_model->OpenSess("stale-unknown", "g-nowhere");
    m_model->OpenSess("current", "g-engineering");
    ASSERT_TRUE(DrainMsgQueue());
    EXPECT_TRUE(failed.isEmpty());
    // Only "current" has added an answer, taking the total from 2 to 3. Neither outdated request
    // may report success or failure.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.last()[0].toString(), "current");

    // The same unknown session while it is current fails.
    m_model->OpenSess("alone", "g-nowhere");
    ASSERT_TRUE(Wait(failed, 1));
    EXPECT_EQ(failed[0][0].toString(), "alone");
    EXPECT_EQ(failed[0][1].toString(), "Failed to open chat session");

    // A row shown with a draft gets its time stored; a row of an unknown session is still answered.
    QSignalSpy rows(m_model.get(), &CSessionModel::onUpdateItemSessItemInfo);
    // The number is the time of the draft. It has to end up as the active time of the stored
    // session, checked below.
    m_model->GetSessInfo(SessionItemInfo{"g-engineering", 1800000000000LL});
    m_model->GetSessInfo(SessionItemInfo{"g-nowhere", 1800000000001LL});
    ASSERT_TRUE(Wait(rows, 2));
    CSessionInfo stored;
    ASSERT_TRUE(m_context->session->GetSessionInfoFromLocal("g-engineering", stored));
    EXPECT_EQ(stored.activeTime, 1800000000000LL);

    // The session records for controllers: unknown ids are simply missing.
    bool resolved = false;
    // The future is fulfilled even when nothing is found; the caller has to look at the session id
    // to tell.
    m_model->GetSessInfoFromLocal("g-nowhere").then([&](const CSessionInfo& info) {
        EXPECT_TRUE(info.sessionId.isEmpty());
        resolved = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolved; }, kWaitMs));
}

TEST_F(SessionModelAdminE2e, OwnChatsGoToTheFileAssistantOtherEnterprisesToRcaAndKnownChatsAreOpened)
{
    QSignalSpy failed(m_model.get(), &CSessionModel::onSessFail);
    QSignalSpy single(m_model.get(), &CSessionModel::onCreateSingleSessSucc);
    QSignalSpy opened(m_model.get(), &CSessionModel::onOpenSessSucc);
    QSignalSpy assistant(m_model.get(), &CSessionModel::onCreateAppSessionSucc);

    // The own gid, and the own account, open the file assistant: an application session of no
    // enterprise app (this enterprise lists none of that id), whose header is its own.
    m_model->PrepareCreateSingleSess("self", kAlice, kAlice);
    m_model->OpenSessByAccount("alice");
    ASSERT_TRUE(Wait(assistant, 2)) << "failed: " << failed.size();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(assistant[i][0].value<CSessionInfo>().sessionId, QString("sysFileAssistant-%1").arg(kAlice));
        EXPECT_EQ(assistant[i][1].value<IMShowInfo>().title, CSessionModel::AssistantTitle(
                                                                 assistant[i][0].value<CSessionInfo>()));
    }
    // The second may find the session the first one stored.
    ASSERT_GE(Sent("/v3/api/zrmsg/appsession.open").size(), 1);
    EXPECT_EQ(Req("/v3/api/zrmsg/appsession.open", 0).value("appId").toString(), "sysFileAssistant");
    // No account of this name exists. Its silence is proved only by the last check of the test,
    // after later requests have been answered.
    m_model->OpenSessByAccount("nobody-here");

    // Another enterprise's user: an rca one-to-one session; the second time it is opened.
    m_model->PrepareCreateSingleSess("rca", kAlice, kFrank);
    ASSERT_TRUE(Wait(single, 1));
    EXPECT_EQ(single[0][0].toString(), "rca");
    const CSessionInfo rca = single[0][1].value<CSessionInfo>();
    EXPECT_EQ(rca.type, 10);
    EXPECT_EQ(single[0][3].value<CUserInfo>().gid, kFrank);
    EXPECT_EQ(Req("/v3/api/zrrca/sessionopen", 0).value("member").toArray(), (QJsonArray{kAlice, kFrank}));
    // The session is stored by now, so it is opened, not created: the answer moves to the open
    // signal, the session id is the same, and the number of creation requests stays at 1.
    m_model->PrepareCreateSingleSess("rca-again", kAlice, kFrank);
    ASSERT_TRUE(Wait(opened, 1));
    EXPECT_EQ(opened[0][0].toString(), "rca-again");
    EXPECT_EQ(opened[0][1].value<CSessionInfo>().sessionId, rca.sessionId);
    EXPECT_EQ(Sent("/v3/api/zrrca/sessionopen").size(), 1);

    // A colleague: created (here found in the server's list), then opened.
    m_model->PrepareCreateSingleSess("bob", kAlice, kBob);
    ASSERT_TRUE(Wait(single, 2));
    EXPECT_EQ(single[1][1].value<CSessionInfo>().sessionId, "55-56");
    EXPECT_EQ(single[1][2].value<IMShowInfo>().peerAccount, "bob");
    m_model->PrepareCreateSingleSess("bob-again", kAlice, kBob);
    ASSERT_TRUE(Wait(opened, 2));
    EXPECT_EQ(opened[1][0].toString(), "bob-again");
    EXPECT_TRUE(failed.isEmpty()) << "the unknown account answered nothing";
}

TEST_F(SessionModelAdminE2e, MuteIsSentOnlyToANewEnoughServerAndNoDisturbAndPinsReachTheServer)
{
    QSignalSpy muteFailed(m_model.get(), &CSessionModel::onSessMuteUpdateFailed);
    SessMuteInfo mute;
    mute.sessionId = "g-engineering";
    mute.mute = true;
    mute.gids = {kBob};
    // Atomic so that the test does not depend on which thread runs the callback. The version is
    // written before the counter goes up, so it can be read once the count is seen.
    std::atomic<int> muted{0};
    qint64 muteVersion = 0;
    auto onMuted = [&](bool on, const SessMuteInfo& info, qint64 version) {
        EXPECT_TRUE(on);
        EXPECT_EQ(info.gids, std::set<qint64>{kBob});
        muteVersion = version;
        ++muted;
    };
    // Below the required version the refusal is a signal, no request goes out, and the callback is
    // not used.
    m_model->SetSessIdMute("g-engineering", mute, onMuted); // the fixture's server: 30307
    ASSERT_TRUE(Wait(muteFailed, 1));
    EXPECT_EQ(muteFailed[0][1].value<ErrInfo>().code, session_rules::kServerTooOldCode);
    EXPECT_TRUE(Sent("/v3/api/zrinfo/set.common.cfg").isEmpty());
    // Exactly the lowest version that is enough, so the gate has to include its own bound.
    ServerVersion(session_rules::kMuteMinServerVersion);
    m_model->SetSessIdMute("g-engineering", mute, onMuted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return muted.load() == 1; }, kWaitMs));
    EXPECT_GT(muteVersion, 0);
    EXPECT_EQ(Req("/v3/api/zrinfo/set.common.cfg", 0).value("key").toString(), "mute:g-engineering");

    QSignalSpy quietDone(m_model.get(), &CSessionModel::onSetSessNoDisturbDone);
    QSignalSpy quietList(m_model.get(), &CSessionModel::onGetSessNoDisturbSucc);
    // Each change is confirmed before the list is read, since the list should show the new state.
    m_model->SetSessNoDisturb("g-engineering", true);
    ASSERT_TRUE(Wait(quietDone, 1));
    EXPECT_TRUE(quietDone[0][2].toBool());
    m_model->GetSessNoDisturb();
    ASSERT_TRUE(Wait(quietList, 1));
    EXPECT_EQ(quietList[0][0].value<std::vector<QString>>(), std::vector<QString>{"g-engineering"});
    m_model->SetSessNoDisturb("g-engineering", false);
    ASSERT_TRUE(Wait(quietDone, 2));
    m_model->GetSessNoDisturb();
    ASSERT_TRUE(Wait(quietList, 2));
    // The list signal has two parts, the sessions that are quiet and those switched back. Turning
    // it off moves the session from the first part to the second; it does not simply vanish.
    EXPECT_TRUE(quietList[1][0].value<std::vector<QString>>().empty());
    EXPECT_EQ(quietList[1][1].value<std::vector<QString>>(), std::vector<QString>{"g-engineering"});

    std::atomic<int> pinned{0};
    m_model->SetStickySession(CSessionModel::kStickyAdd, "g-sales", 1234, [&](bool ok) { EXPECT_TRUE(ok); ++pinned; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pinned.load() == 1; }, kWaitMs));
    // The mute above was request 0 on this path, so the pin is 1 and its removal 2. A further
    // write to this path earlier in the test would shift these indexes.
    const QJsonObject pin = Req("/v3/api/zrinfo/set.common.cfg", 1);
    EXPECT_EQ(pin.value("key").toString(), m_model->StickyKey());
    EXPECT_TRUE(pin.value("value").toString().contains("g-sales"));
    // Removing sends the remaining value under the same key, so the test looks for the absence of
    // the session id.
    m_model->SetStickySession(CSessionModel::kStickyRemove, "g-sales", 0, [&](bool ok) { EXPECT_TRUE(ok); ++pinned; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pinned.load() == 2; }, kWaitMs));
    EXPECT_FALSE(Req("/v3/api/zrinfo/set.common.cfg", 2).value("value").toString().contains("g-sales"));
}

TEST_F(SessionModelAdminE2e, ARefusedMuteWriteAndANewGroupWhoseMembersCannotBeReadAreStillAnswered)
{
    // The version passes the mute gate, so that the failure comes from the refused write. The
    // refused user list is for the second half, where the new member's record cannot be fetched.
    const QJsonObject replies{
        {"/v3/api/zrinfo/serverinfo",
         QJsonObject{{"members", QJsonObject{{"ack", QJsonObject{{"type", "private"}, {"version", 20300000}}}}}}},
        {"/v3/api/zrinfo/set.common.cfg", QJsonObject{{"status", 9}, {"message", "busy"}}},
        {"/v3/api/zrorg/userinfo.list", QJsonObject{{"status", 9}, {"message", "busy"}}}};
    const QJsonObject config{{"path_replies", replies}};
    g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());

    QSignalSpy muteFailed(m_model.get(), &CSessionModel::onSessMuteUpdateFailed);
    bool calledBack = false;
    // A refusal by the server is reported by signal with its status, 9, and the callback given
    // here must stay unused.
    m_model->SetSessIdMute("g-engineering", SessMuteInfo{},
                           [&](bool, const SessMuteInfo&, qint64) { calledBack = true; });
    ASSERT_TRUE(Wait(muteFailed, 1));
    EXPECT_EQ(muteFailed[0][1].value<ErrInfo>().code, 9);
    EXPECT_FALSE(calledBack);

    QSignalSpy failed(m_model.get(), &CSessionModel::onSessFail);
    QSignalSpy created(m_model.get(), &CSessionModel::onCreateMultipleSessSucc);
    // No user with this gid is known locally and the fetch is refused. The group exists on the
    // server, as the one request shows, but without its members' records the caller is told that
    // creation failed.
    m_model->CreateMultipleSess("strangers", "", true, {777001}, true, false);
    ASSERT_TRUE(Wait(failed, 1));
    EXPECT_EQ(failed[0][0].toString(), "strangers");
    EXPECT_EQ(failed[0][1].toString(), "Failed to create a new chat session");
    EXPECT_EQ(Sent("/v3/api/zrmsg/client.session.open.multiple").size(), 1) << "the server made it";
    EXPECT_TRUE(created.isEmpty());
}

TEST_F(SessionModelAdminE2e, AnAnnouncementIsPostedReadDeletedAndConfirmedAndItsAuthorShownOnlyIfAllowed)
{
    // Formatted with the rule in force, so the test does not depend on how names are shown at the
    // moment.
    const QString ownName = ClientUtils::FormatUserName(m_context->setting->GetEntComCfgLimit(true), "alice", "Alice");
    std::atomic<bool> written{false};
    // The callback gets the announcement with its author filled in. The flag is set after the
    // checks, so the wait ends only when they are done.
    m_model->SetAnnouncement("g-engineering", "Plan", "hi", true, [&](bool ok, const GroupAnnouncementInfo& info) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(info.gid, kAlice);
        EXPECT_EQ(info.senderStr, ownName);
        written = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.load(); }, kWaitMs));
    // The stored value is JSON text inside the request's JSON, so it is parsed a second time.
    const QJsonObject sent =
        QJsonDocument::fromJson(Req("/v3/api/zrinfo/set.common.cfg", 0).value("value").toString().toUtf8()).object();
    EXPECT_EQ(sent.value("isNeedCheck"), QJsonValue(true));
    EXPECT_EQ(sent.value("gid").toVariant().toLongLong(), kAlice);

    bool ok = false;
    GroupAnnouncementInfo read = ReadAnnouncement("g-engineering", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read.title, "Plan");
    EXPECT_EQ(read.content, "hi");
    EXPECT_EQ(read.senderStr, ownName);

    // Written by another client in bob's name: bob, a plain member, may not write it.
    ErrInfo error;
    // Goes through the data manager, past the model, because the model writes in the name of the
    // signed-in user. The text is still shown afterwards, but the author is left blank: gid 0 and
    // no name.
    ASSERT_TRUE(m_context->session->SetAnnouncement(
        "announcement:g-engineering", session_rules::MakeAnnouncementJson(kBob, 1, "Forged", "x", false),
        "g-engineering", error));
    read = ReadAnnouncement("g-engineering");
    EXPECT_EQ(read.content, "x");
    EXPECT_EQ(read.gid, 0);
    EXPECT_TRUE(read.senderStr.isEmpty());
    std::atomic<bool> modifiersSet{false};
    // The set orders the gids, so 57, 56 is sent as 56, 57. It is request 2 on this path, after
    // alice's announcement and the one in bob's name.
    m_model->SetAnnouncementModifiers("g-engineering", {kCarol, kBob}, [&](bool set) {
        EXPECT_TRUE(set);
        modifiersSet = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return modifiersSet.load(); }, kWaitMs));
    EXPECT_EQ(Req("/v3/api/zrinfo/set.common.cfg", 2).value("value").toString(), R"({"gids":[56,57]})");
    // Nobody has rewritten the announcement: the right of its author is judged when it is read, so
    // making bob a modifier is enough for his name to appear.
    read = ReadAnnouncement("g-engineering");
    EXPECT_EQ(read.gid, kBob) << "a modifier now";
    EXPECT_EQ(read.senderStr, ClientUtils::FormatUserName(m_context->setting->GetEntComCfgLimit(true), "bob", "Bob"));

    // One call, two callbacks, so callers must be ready to be called again. Here both answers hold
    // the same gids.
    std::atomic<int> modifierAnswers{0};
    m_model->GetAnnouncementModifiers("g-engineering", [&](bool got, const std::set<qint64>& gids) {
        EXPECT_TRUE(got);
        EXPECT_EQ(gids, (std::set<qint64>{kBob, kCarol}));
        ++modifierAnswers;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return modifierAnswers.load() == 2; }, kWaitMs)) << "the local and the server's";

    std::atomic<bool> deleted{false};
    // Success is reported with an empty announcement, and reading it afterwards gives empty
    // content too.
    m_model->DeleteAnnouncement("g-engineering", "", "", false, [&](bool done, const GroupAnnouncementInfo& info) {
        EXPECT_TRUE(done);
        EXPECT_TRUE(info.content.isEmpty());
        deleted = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return deleted.load(); }, kWaitMs));
    EXPECT_TRUE(ReadAnnouncement("g-engineering").content.isEmpty());

    // Confirmations (g-sales carries one, confirmed by carol).
    std::atomic<int> steps{0};
    m_model->SetAnnouncementChecked("g-sales", kAlice).then([&](bool done) {
        EXPECT_TRUE(done);
        // Carol's confirmation and alice's new one make 2.
        m_model->GetAnnouncementConfirmCount("g-sales").then([&](int count) { EXPECT_EQ(count, 2); ++steps; });
        m_model->GetAnnouncementCheckedList("g-sales").then([&](const std::set<qint64>& gids) {
            EXPECT_EQ(gids, (std::set<qint64>{kAlice, kCarol}));
            ++steps;
        });
        m_model->GetAnnouncementCheckStatus("g-sales", kAlice).then([&](std::pair<bool, bool> status) {
            EXPECT_TRUE(status.first && status.second);
            ++steps;
        });
    });
    // The announcement here was deleted above, so there is nothing confirmed and the count is 0.
    m_model->GetAnnouncementConfirmCount("g-engineering").then([&](int count) { EXPECT_EQ(count, 0); ++steps; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.load() == 4; }, kWaitMs));
}

} // namespace

int main(int argc, char** argv)
{
    // Created first because the waits in the tests need an application's event handling; the
    // plugin path follows before a test opens an encrypted store.
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
