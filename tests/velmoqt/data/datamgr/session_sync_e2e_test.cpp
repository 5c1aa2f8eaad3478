// The session data manager's server-kept values, recent-session list and avatars on a real session
// store (temporary folder) against the fake enterprise server, signed in as alice (gid 55).

#include "session_data_mgr.h"
#include "user_folder.h"

#include "client_utils/app_context.h"
#include "data/net/avatar_service.h"
#include "data/net/info_service.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonDocument>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

using velmo::datamgr_test::UserFolder;
using velmo::net_test::SignedInEnterprise;

// Null when the fake server did not start; the fixture then skips with the text in g_startFailure.
// Both are filled through the pointers main passes on.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
constexpr qint64 kAlice = 55;
const QString kGroup = QStringLiteral("g-engineering");

// Counts the requests the server has recorded since its last /control/reset, so a test that wants
// the count of one step resets right before it.
int RequestCount(const char* path)
{
    return g_server->Requests(QString::fromLatin1(path)).size();
}

// Runs the manager on a clock the test moves by hand and without timed work, so each request on
// the server comes from a call in the test. Folder, store and server data start fresh for each
// test.
class SessionSyncE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        ASSERT_TRUE(m_dir.isValid());
        ClientUtils::SetAppContext(std::make_shared<UserFolder>(m_dir.path()));
        // Two resets with different reach: this one restores the enterprise's data, while the next
        // clears what was recorded and leaves changes to that data in place.
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/reset");
        SessionDataMgrTiming timing;
        // Delayed work is dropped, so no timed cycle can add requests behind the counts the tests
        // make.
        timing.runDelayed = [](std::function<void()>, int) {};
        // Reads m_now at each call, so a test that adds to it moves the manager's time at once. It
        // is atomic because the manager may ask from another thread.
        timing.nowMs = [this] { return m_now.load(); };
        m_mgr = std::make_shared<CSessionDataMgr>();
        ASSERT_TRUE(m_mgr->Init(kAlice, m_dir.path() + QStringLiteral("/db"), QStringLiteral("sync_test_key"), timing));
    }
    void TearDown() override
    {
        if (g_server != nullptr) {
            // Takes back replies forced by a test, which would otherwise outlive it on the shared
            // server.
            g_server->Control("/control/config", R"({"path_replies": {}})");
        }
        if (m_mgr) {
            m_mgr->Shutdown();
        }
        m_mgr.reset();
        ClientUtils::SetAppContext(nullptr);
    }

    // The store lies in this folder, so it is declared first and removed last, after the manager
    // has gone.
    QTemporaryDir m_dir;
    // A day ahead of the system clock, so a record stamped by the system clock is due at once.
    std::atomic<qint64> m_now{QDateTime::currentMSecsSinceEpoch() + 86'400'000};
    std::shared_ptr<CSessionDataMgr> m_mgr;
};

TEST_F(SessionSyncE2e, AFetchedMuteValueIsKeptWithItsVersionAndServesTheNotChangedReply)
{
    SessMuteInfo info;
    ErrInfo error;
    ASSERT_TRUE(m_mgr->GetSessIdMute(kGroup, info, error)) << "a key the server lacks is unmuted";
    EXPECT_FALSE(info.mute);

    SessMuteInfo muted;
    muted.mute = true;
    // The second gid does not fit in a signed 32-bit number, so it would come back changed if any
    // step on the way narrowed it.
    muted.gids = {56, 3000000001LL};
    qint64 version = 0;
    ASSERT_TRUE(m_mgr->SetSessIdMute(kGroup, muted, version, error)) << error.code;
    ASSERT_GT(version, 0);

    // The same read twice: both must give the full value, even when the server answers only that
    // nothing has changed and the value has to come from the store.
    for (const char* pass : {"fresh", "not changed"}) {
        SCOPED_TRACE(pass);
        SessMuteInfo read;
        ASSERT_TRUE(m_mgr->GetSessIdMute(kGroup, read, error));
        EXPECT_TRUE(read.mute);
        EXPECT_EQ(read.gids, muted.gids);
        EXPECT_EQ(read.version, version);
        EXPECT_EQ(read.sessionId, kGroup);
    }
    const QJsonArray asked = g_server->Requests("/v3/api/zrinfo/get.common.cfg");
    // One read before the value was set and two in the loop. The third names the version already
    // held, which is what lets the server leave the value out.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_TRUE(asked[2].toObject().value("body").toString().contains(QStringLiteral("\"version\":%1").arg(version)));
}

TEST_F(SessionSyncE2e, AnnouncementsKeepTheirCopyAndAFailedEventFetchMarksNothingRead)
{
    const QString key = QStringLiteral("announcement:") + kGroup;
    ErrInfo error;
    ASSERT_TRUE(m_mgr->SetAnnouncement(key, QStringLiteral("{\"title\":\"Hello\"}"), kGroup, error)) << error.code;
    QString local;
    // Setting the announcement also stored it locally, before any fetch.
    ASSERT_TRUE(m_mgr->GetAnnouncementFromLocal(key, local));
    EXPECT_EQ(local, QStringLiteral("{\"title\":\"Hello\"}"));
    QString fetched;
    ASSERT_TRUE(m_mgr->GetAnnouncement(key, fetched, error));
    EXPECT_EQ(fetched, local);

    // Another member changes it, and the server fails the next fetch.
    CInfoService other;
    int64_t newer = 0;
    // Goes past the manager, as gid 56, so the manager's stored copy is now out of date without
    // its knowledge.
    ASSERT_TRUE(other.SetCommonCfg(key, 1, QStringLiteral("{\"title\":\"Bye\"}"), kGroup, 56, newer, error));
    g_server->Control("/control/config", R"({"path_replies": {"/v3/api/zrinfo/get.common.cfg": {"status": 9}}})");
    // A copy is in the store, yet the call reports the failure: handing out the old text as a
    // success would hide that it may have changed, as it has here.
    EXPECT_FALSE(m_mgr->GetAnnouncement(key, fetched, error)) << "a plain failure is a failure";
    QString modifiers;
    EXPECT_FALSE(m_mgr->GetAnnouncementModifiers(QStringLiteral("announcementModifiers:") + kGroup, modifiers, error))
        << "nothing stored to fall back on";

    QVector<EventInfo> events;
    ASSERT_TRUE(m_mgr->GetEventInfoListFromNet(events, error));
    // A successful fetch of the list also reports the events as read, in one request.
    EXPECT_EQ(RequestCount("/v3/api/zrinfo/event.read"), 1);
    g_server->Control("/control/config", R"({"path_replies": {"/v3/api/zrinfo/event.list": {"status": 9}}})");
    EXPECT_FALSE(m_mgr->GetEventInfoListFromNet(events, error));
    // Still one: events that never arrived must not be marked as read on the server, so the failed
    // fetch stops before that step.
    EXPECT_EQ(RequestCount("/v3/api/zrinfo/event.read"), 1);
}

// Sorted, because the lists are compared as sets and their order is not under test.
QStringList Ids(const QVector<CSessionInfo>& sessions)
{
    QStringList ids;
    for (const CSessionInfo& s : sessions) {
        ids << s.sessionId;
    }
    ids.sort();
    return ids;
}

TEST_F(SessionSyncE2e, TheRecentListIsMergedWithTheStoreAndNamesTheClearedSessions)
{
    QVector<CSessionInfo> sessions;
    QVector<CSessionInfo> dropped;
    int code = 0;
    // The third argument is the page size. The store is empty at this point, so the details of the
    // sessions have to be fetched, and a single request covers them.
    ASSERT_TRUE(m_mgr->GetRecentSessListFromNet(sessions, dropped, 100, code)) << code;
    const QStringList all = Ids(sessions);
    EXPECT_TRUE(all.contains(kGroup));
    EXPECT_EQ(RequestCount("/v3/api/zrmsg/client.session.info.list"), 1);
    QVector<CSessionInfo> stored;
    ASSERT_TRUE(m_mgr->GetRecentSessInfoList(stored, 100));
    EXPECT_FALSE(stored.isEmpty());

    // Clearing a session on the server: it comes back as dropped; the others merge without a fetch.
    CSessionInfo group;
    ASSERT_TRUE(m_mgr->GetSessionInfoFromLocal(kGroup, group));
    ErrInfo error;
    ASSERT_TRUE(m_mgr->RemoveSessionList({group}, error)) << error.code;
    // Clears the recorded requests but not the clearing just made on the server, so the checks
    // below see only what the second load asks for.
    g_server->Control("/control/reset");
    sessions.clear();
    dropped.clear();
    ASSERT_TRUE(m_mgr->GetRecentSessListFromNet(sessions, dropped, 100, code)) << code;
    // The cleared session is named in both lists: as dropped, so that the caller can act on the
    // clearing, and among the sessions, since it is still a recent one.
    EXPECT_TRUE(Ids(dropped).contains(kGroup));
    EXPECT_TRUE(Ids(sessions).contains(kGroup)) << "a cleared session is fetched again and stays in the list";
    EXPECT_TRUE(Ids(sessions).contains(QStringLiteral("g-sales")));
    // Sessions the store already holds are merged from there. Only the request bodies can show
    // this, as the resulting list would look the same after a fetch.
    for (const QJsonValue& request : g_server->Requests("/v3/api/zrmsg/client.session.info.list")) {
        EXPECT_FALSE(request.toObject().value("body").toString().contains("g-sales")) << "merged, not fetched";
    }
}

TEST_F(SessionSyncE2e, EveryPageOfTheRecentListIsAskedFor)
{
    // The sessions a load names, listed or dropped (cleared by the user).
    const auto named = [](const QVector<CSessionInfo>& listed, const QVector<CSessionInfo>& dropped) {
        // A session can be in both lists, as a cleared one is, so duplicates go before anything is
        // counted.
        QStringList ids = Ids(listed) + Ids(dropped);
        ids.removeDuplicates();
        ids.sort();
        return ids;
    };
    // Pages of one: the older sessions come from the later pages, each asked for once, until a
    // short page.
    const int before = RequestCount("/v3/api/zrmsg/client.session.history.snippet");
    QVector<CSessionInfo> paged;
    QVector<CSessionInfo> dropped;
    int code = 0;
    ASSERT_TRUE(m_mgr->GetRecentSessListFromNet(paged, dropped, 1, code)) << code;
    const QStringList all = named(paged, dropped);
    ASSERT_GE(all.size(), 2) << "the fixture holds sessions enough for pages of one";
    const QJsonArray asked = g_server->Requests(QStringLiteral("/v3/api/zrmsg/client.session.history.snippet"));
    // With pages of one, a short page is an empty one. Three sessions would take four requests,
    // from 0, 1, 2 and 3, and the last one finds nothing and ends the loading.
    EXPECT_EQ(asked.size() - before, all.size() + 1);
    QStringList froms;
    for (int i = before; i < asked.size(); ++i) {
        const QString body = asked.at(i).toObject().value("body").toString();
        froms << QString::number(QJsonDocument::fromJson(body.toUtf8()).object().value("req").toObject()
                                     .value("from").toInt());
    }
    QStringList expected;
    // Runs up to and including the number of sessions, because the closing empty page is asked for
    // too.
    for (int i = 0; i <= all.size(); ++i) {
        expected << QString::number(i);
    }
    EXPECT_EQ(froms, expected);

    // One page of a hundred names the same sessions.
    QVector<CSessionInfo> whole;
    dropped.clear();
    ASSERT_TRUE(m_mgr->GetRecentSessListFromNet(whole, dropped, 100, code)) << code;
    // The page size changes the number of requests, not the result: a page lost or read twice at
    // the borders would show up here.
    EXPECT_EQ(named(whole, dropped), all);
}

TEST_F(SessionSyncE2e, AvatarsAreDownloadedOnceUntilDueAndAgainWhenChanged)
{
    QStringList refreshed;
    std::mutex mutex;
    // Records each key the manager reports. The lock is there because the report may come from
    // another thread than the test's.
    m_mgr->SetAvatarRefreshed([&](const QString& key) {
        std::lock_guard<std::mutex> lock(mutex);
        refreshed << key;
    });
    CSessionInfo single;
    single.sessionId = QStringLiteral("55-56");
    single.type = 0;
    CSessionInfo group;
    group.sessionId = kGroup;
    group.type = 1;
    CAvatarInfoList avatars;
    // With no sessions there is nothing to look up, and the call says so by returning false.
    EXPECT_FALSE(m_mgr->GetAvatarInfo({}, avatars));
    ASSERT_TRUE(m_mgr->GetAvatarInfo({single, group}, avatars));
    QStringList keys;
    for (const CAvatarInfo& a : avatars) {
        keys << a.keyId;
        EXPECT_TRUE(QFileInfo::exists(a.filePath)) << a.filePath.toStdString();
        EXPECT_TRUE(a.filePath.startsWith(g_server->Context()->avatarDir));
    }
    // A single session stands for its two users, so 55-56 yields the keys 55 and 56, while a group
    // has one picture under its own id. Three keys come from two sessions, and each was reported
    // once.
    EXPECT_EQ(keys, (QStringList{"55", "56", kGroup}));
    EXPECT_EQ(refreshed, keys);

    // A second on, not due yet: no server request at all.
    m_now += 1000;
    g_server->Control("/control/reset");
    avatars.clear();
    ASSERT_TRUE(m_mgr->GetAvatarInfo({single, group}, avatars));
    // Nothing being due is still a success, with an empty list. Callers must not read the empty
    // list as a failure.
    EXPECT_TRUE(avatars.empty());
    EXPECT_EQ(RequestCount("/v3/api/zrfile/avatar.fileid.list"), 0);
    EXPECT_EQ(RequestCount("/v3/api/zrfile/get.session.avatar"), 0);

    // Unchanged and on disk: nothing downloaded even when asked without the period.
    EXPECT_FALSE(m_mgr->GetAvatarInfoList(kGroup, avatars));
    // A picture gone from disk is fetched again.
    ASSERT_TRUE(QFile::remove(CAvatarService::AvatarPath(QStringLiteral("56"))));
    // The last argument turns the waiting period off. Without that, the record of the lookup a
    // moment ago would hold back the check that finds the file missing.
    ASSERT_TRUE(m_mgr->GetChangedAvatarInfoList({56}, avatars, false));
    ASSERT_EQ(avatars.size(), 1u);

    // A new own avatar on the server replaces the stored one.
    const QString picture = m_dir.filePath("me.png");
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Any bytes will do: the test follows the file and its id, and the picture is never drawn.
    file.write(QByteArray(500, 'x'));
    file.close();
    ErrInfo error;
    // Uploaded through the service directly, so the manager still holds the old file id and has to
    // discover the change by comparing it with the server's.
    ASSERT_TRUE(CAvatarService::GetInstance()->UploadSelfAvatarSmall(picture, QStringLiteral("avatar-alice-new"), error));
    avatars.clear();
    ASSERT_TRUE(m_mgr->GetChangedAvatarInfoList({kAlice}, avatars, false));
    ASSERT_EQ(avatars.size(), 1u);
    EXPECT_EQ(avatars[0].fileId, QStringLiteral("avatar-alice-new"));
    EXPECT_TRUE(QFileInfo::exists(avatars[0].filePath));

    // Five hours on, the group and users are looked up again.
    m_now += 18'000'000;
    // The clock has moved on by 18,000,000 milliseconds, or five hours, and the records are due
    // again. The reset comes first, so the counts below belong to this call alone.
    g_server->Control("/control/reset");
    avatars.clear();
    ASSERT_TRUE(m_mgr->GetAvatarInfo({single, group}, avatars));
    // One request to each of the two paths is enough for all three keys; the lookup is not
    // repeated for each user.
    EXPECT_EQ(RequestCount("/v3/api/zrfile/avatar.fileid.list"), 1);
    EXPECT_EQ(RequestCount("/v3/api/zrfile/get.session.avatar"), 1);
}

} // namespace

int main(int argc, char** argv)
{
    // The application object comes first, since Qt's plugin loading and event handling depend on
    // it, and the plugin path must be known before the first store is opened.
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
