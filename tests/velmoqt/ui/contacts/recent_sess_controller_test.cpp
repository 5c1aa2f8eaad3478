// The recent-session controller over a real session model (its signals emitted as the model would)
// and a real list view, offscreen. The chat controller is the plain class, its signals emitted
// here as the chat window would; the main window's parts and the presence lookup are hooks.

#include "ui/chat/controller/im_controller.h"
#include "ui/contacts/recent_sess_controller.h"
#include "ui/contacts/recent_sess_item_model.h"
#include "ui/contacts/recent_sess_list_view.h"
#include "ui/contacts/recent_sess_roles.h"

#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "data/ent_app_info.h"
#include "data/net/session_service_records.h"
#include "data/revoke_msg_show_info.h"
#include "model/model_hub.h"
#include "model/session_model.h"
#include "ui/shared/avatar_loader.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 kMe = 5000000001;
constexpr qint64 kBob = 5000000002;
constexpr qint64 kCarol = 5000000003;
constexpr qint64 kNow = 1700000000000;

RecentSessShowInfo Info(const QString& id, int32_t type, int32_t unread, qint64 time, bool muted = false)
{
    RecentSessShowInfo info;
    info.sessionId = id;
    info.sessType = type;
    info.unreadCount = unread;
    info.time = time;
    info.title = id;
    info.lastMsgText = QStringLiteral("last of ") + id;
    info.noDisturb = muted;
    info.lastMsgId = 4294967296.0 + 100;
    info.lastReadMsgId = 4294967296.0 + 100 - unread;
    return info;
}

CSessionInfo Session(const QString& id, int32_t type, qint64 maxId, qint64 readId, qint64 activeTime)
{
    CSessionInfo session;
    session.sessionId = id;
    session.type = type;
    session.title = id;
    session.maxMsgId = maxId;
    session.lastReadMsgId = readId;
    session.activeTime = activeTime;
    session.lastMsgText = QStringLiteral("new text");
    return session;
}

QStringList Ids(const RecentSessShowInfoList& list)
{
    QStringList ids;
    for (const RecentSessShowInfo& info : list) {
        ids << info.sessionId;
    }
    return ids;
}

class RecentSessControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bobSess = ClientUtils::MakeSingleSessId(kMe, kBob);
        carolSess = ClientUtils::MakeSingleSessId(kMe, kCarol);
        session = std::make_shared<CSessionModel>();
        im = std::make_shared<CIMController>();
        view = std::make_unique<CRecentSessListView>();
        new QAbstractItemModelTester(view->GetModel(), QAbstractItemModelTester::FailureReportingMode::Warning,
                                     view.get());
        view->resize(280, 640);
        view->show();
        controller = std::make_shared<CRecentSessController>();
        CRecentSessController::Hooks hooks;
        hooks.listView = [this] { return view.get(); };
        hooks.isIMWndShown = [this] { return imShown; };
        hooks.switchToChatsTab = [this] { ++chatsTab; };
        hooks.showDefaultPage = [this] { ++defaultPages; };
        hooks.smsEnabled = [this] { return sms; };
        hooks.imController = [this] { return im; };
        hooks.stopRemoteDesktop = [this](const QString& id) { stopped << id; };
        hooks.myGid = [] { return kMe; };
        hooks.now = [] { return kNow; };
        hooks.userInfo = [](qint64 gid, CUserInfo& user) {
            if (gid != kBob) {
                return false;
            }
            user.gid = gid;
            user.account = QStringLiteral("bob");
            user.chsName = QStringLiteral("鲍勃");
            return true;
        };
        hooks.specialUnreadCount = [this](const QString&, int32_t& count) {
            count = specialCount;
            return true;
        };
        hooks.appInfo = [this](const QString& id, EntAppInfo& app) {
            app.appName = apps.value(id);
            return apps.contains(id);
        };
        hooks.sessAvatar = [](const CSessionInfo&, const EntAppInfo&) { return QString(); };
        hooks.userStates = [this](const std::set<qint64>& gids, auto answer) {
            polled.push_back(gids);
            answer(states);
        };
        hooks.openSess = [this](const QString& reqId, const QString& id) { opened << (reqId.isEmpty() ? "" : "r:") + id; };
        hooks.setSticky = [this](int32_t op, const QString& id, qint64, std::function<void(bool)> done) {
            stickyOps << QStringLiteral("%1 %2").arg(op).arg(id);
            done(true);
        };
        hooks.addFavoriteSess = [this](const QString& id) { favActions << "addSess " + id; };
        hooks.removeFavSess = [this](const QString& id) { favActions << "remSess " + id; };
        hooks.addFavoriteUser = [this](qint64 gid) { favActions << QStringLiteral("addUser %1").arg(gid); };
        hooks.remFavoriteUser = [this](qint64 gid) { favActions << QStringLiteral("remUser %1").arg(gid); };
        hooks.isCommonGroupSess = [this](const QString&) { return commonGroup; };
        hooks.isFavoriteUser = [this](qint64) { return favouriteUser; };
        hooks.menuShown = [this](QMenu* menu) {
            menuTexts.clear();
            for (QAction* action : menu->actions()) {
                menuTexts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            }
            menuWidth = menu->width();
            QTimer::singleShot(0, menu, &QMenu::close);
        };
        controller->SetHooks(hooks);
        CRecentSessController::Models models;
        models.session = session;
        controller->Init(models);
    }
    void TearDown() override
    {
        controller.reset();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void ShowView() { controller->_onMainWndInitDone(); }
    void LoadLocal(const RecentSessShowInfoList& list) { emit session->onGetRecentSessListSucc(0, {}, list); }
    QStringList Rows() const
    {
        QStringList ids;
        for (const SessionItemInfo& item : controller->GetRecentSessItemList()) {
            ids << item.sessionId;
        }
        return ids;
    }
    SessionItemInfo Row(const QString& id) const
    {
        for (const SessionItemInfo& item : controller->GetRecentSessItemList()) {
            if (item.sessionId == id) {
                return item;
            }
        }
        return SessionItemInfo();
    }
    // The time text the list shows for the row.
    QString TimeText(const QString& id) const
    {
        return view->GetModel()->index(Rows().indexOf(id)).data(RecentSessRole::TimeTextRole).toString();
    }
    QPoint PosOf(const QString& id) const
    {
        const int row = Rows().indexOf(id);
        return view->visualRect(view->GetModel()->index(row)).center();
    }

    QString bobSess;
    QString carolSess;
    std::shared_ptr<CSessionModel> session;
    std::shared_ptr<CIMController> im;
    std::unique_ptr<CRecentSessListView> view;
    std::shared_ptr<CRecentSessController> controller;
    bool imShown = false;
    bool sms = false;
    bool commonGroup = false;
    bool favouriteUser = false;
    int chatsTab = 0;
    int defaultPages = 0;
    int32_t specialCount = 0;
    QMap<QString, QString> apps;
    QStringList stopped;
    QStringList opened;
    QStringList stickyOps;
    QStringList favActions;
    QStringList menuTexts;
    int menuWidth = 0;
    std::vector<std::set<qint64>> polled;
    std::vector<std::pair<qint64, int32_t>> states;
};

TEST_F(RecentSessControllerTest, TheLocalListThenTheServersMergedWithRemovedSessionsAndNoType5)
{
    ShowView();
    QSignalSpy unread(controller.get(), &CRecentSessController::onRefreshUnreadList);
    LoadLocal({Info(bobSess, 0, 2, 300), Info("g1", 1, 0, 200), Info("hidden", 5, 4, 400)});
    EXPECT_EQ(Rows(), (QStringList{bobSess, "g1"}));
    EXPECT_EQ(controller->TotalUnread(), 2);

    CSessionInfo removed;
    removed.sessionId = bobSess;
    RecentSessShowInfo g1 = Info("g1", 1, 3, 500);
    emit session->onGetRecentSessListSucc(1, {removed}, {g1, Info("g2", 1, 1, 100), Info("other5", 5, 1, 900)});
    EXPECT_EQ(Rows(), (QStringList{"g1", "g2"}));
    EXPECT_EQ(Ids(controller->ShowInfoList()), (QStringList{"g1", "g2"}));
    EXPECT_EQ(controller->TotalUnread(), 4);
    EXPECT_EQ(Ids(controller->UnreadList()), (QStringList{"g1", "g2"}));
    EXPECT_EQ(unread.count(), 2);
    EXPECT_EQ(controller->GetRecentSessItemList().size(), 2);
}

TEST_F(RecentSessControllerTest, TheServersRowsAreMergedIntoTheStoredOnesAndSortedAgain)
{
    ShowView();
    LoadLocal({Info(bobSess, 0, 0, 300), Info("g1", 1, 0, 200)});
    EXPECT_EQ(Rows(), (QStringList{bobSess, "g1"}));
    emit session->onGetRecentSessListSucc(1, {}, {Info("g1", 1, 0, 500)});
    EXPECT_EQ(Rows(), (QStringList{"g1", bobSess}));
    EXPECT_EQ(Ids(controller->ShowInfoList()), (QStringList{"g1", bobSess}));
}

TEST_F(RecentSessControllerTest, UnreadTotalsLeaveOutMutedAndTypes4And5AndSubtractRecalledIds)
{
    using Recalls = QMap<QString, QSet<qint64>>;
    constexpr qint64 kNew = 4294967296 + 100; // every Info's newest message: above its read mark when unread
    constexpr qint64 kOld = 4294967296 + 10; // at or below it: read already
    struct Case {
        const char* name;
        RecentSessShowInfoList infos;
        Recalls recalled;
        int total;
        QStringList ids;
    };
    const Case cases[] = {
        {"plain", {Info("a", 0, 2, 100), Info("b", 1, 3, 200)}, {}, 5, {"b", "a"}},
        {"muted left out", {Info("a", 0, 2, 100), Info("b", 1, 3, 200, true)}, {}, 2, {"a"}},
        {"types 4 and 5", {Info("a", 4, 2, 100), Info("b", 5, 3, 200), Info("c", 2, 1, 50)}, {}, 1, {"c"}},
        {"recalled ids", {Info("a", 0, 2, 100), Info("b", 1, 3, 200)}, {{"b", {kNew, kNew - 1}}}, 3, {"b", "a"}},
        {"never below 0 per session", {Info("a", 0, 1, 100), Info("b", 1, 2, 50)}, {{"a", {kNew, kNew + 1, kNew + 2}}},
         2, {"a", "b"}},
        {"a muted session's recalls", {Info("a", 0, 2, 100), Info("b", 1, 3, 200, true)}, {{"b", {kNew, kNew - 1}}},
         2, {"a"}},
        {"a session read elsewhere", {Info("a", 0, 5, 100), Info("b", 1, 0, 200)}, {{"b", {kNew, kNew - 1}}}, 5, {"a"}},
        {"recalls already read", {Info("a", 0, 5, 100)}, {{"a", {kOld}}}, 5, {"a"}},
        {"nothing unread", {Info("a", 0, 0, 100), Info("b", 0, -3, 100)}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        int total = -1;
        const RecentSessShowInfoList list = CRecentSessController::UnreadListOf(c.infos, c.recalled, total);
        EXPECT_EQ(total, c.total) << c.name;
        EXPECT_EQ(Ids(list), c.ids) << c.name;
    }
}

TEST_F(RecentSessControllerTest, ASessionsUnreadCountComesFromIdsIn64BitsOrFromTheSpecialStates)
{
    ShowView();
    constexpr qint64 k2p32 = 4294967296;
    struct Case {
        const char* name;
        CSessionInfo session;
        int32_t special;
        int32_t unread;
    };
    CSessionInfo visible = Session("g1", 1, k2p32 + 10, k2p32 + 4, 1000);
    visible.firstMsgIdLocal = k2p32 + 6;
    visible.visibility = 1;
    CSessionInfo gap = Session("g2", 1, k2p32 + 10, 20, 1000); // a gap the low 32 bits would turn negative
    CSessionInfo ahead = Session("g3", 1, k2p32 + 1, k2p32 + 3, 1000);
    const Case cases[] = {
        {"read mark and visibility", visible, 0, 3},
        {"64-bit gap", gap, 0, std::numeric_limits<int32_t>::max()},
        {"read beyond the newest", ahead, 0, 0},
        {"broadcast from its states", Session(ClientUtils::MakeBroadcastSessId(7), 2, 90, 0, 1000), 4, 4},
        {"system from its states", Session(ClientUtils::MakeSystemSessId(7), 3, 90, 0, 1000), 6, 6},
    };
    for (const Case& c : cases) {
        specialCount = c.special;
        emit session->onSessionChanged(c.session);
        const auto it = std::find_if(controller->ShowInfoList().begin(), controller->ShowInfoList().end(),
                                     [&](const RecentSessShowInfo& i) { return i.sessionId == c.session.sessionId; });
        ASSERT_NE(it, controller->ShowInfoList().end()) << c.name;
        EXPECT_EQ(it->unreadCount, c.unread) << c.name;
        EXPECT_TRUE(Rows().contains(c.session.sessionId)) << c.name;
    }
    emit session->onSessionChanged(Session("t5", 5, 10, 0, 1000));
    EXPECT_FALSE(Rows().contains("t5"));
}

TEST_F(RecentSessControllerTest, ARowPreviewsTheNewestMessageOfABurstSentInOneMillisecond)
{
    ShowView();
    CSessionInfo notices = Session("vm-notices-1", 6, 10, 7, 5000);
    notices.lastMsgText = QStringLiteral("notice 1");
    emit session->onSessionChanged(notices);
    notices.maxMsgId = 11;
    notices.lastMsgText = QStringLiteral("notice 2");
    emit session->onSessionChanged(notices);
    EXPECT_EQ(Row("vm-notices-1").lastMsgText, QStringLiteral("notice 2"));
    // The server's record knew the burst's newest id before its message came.
    notices.maxMsgId = 12;
    emit session->onSessionChanged(notices);
    notices.lastMsgText = QStringLiteral("notice 3");
    emit session->onSessionChanged(notices);
    EXPECT_EQ(Row("vm-notices-1").lastMsgText, QStringLiteral("notice 3"));
    EXPECT_EQ(view->GetModel()->index(Rows().indexOf("vm-notices-1")).data(RecentSessRole::LastMsgRole).toString(),
              QStringLiteral("notice 3"));
    EXPECT_EQ(Row("vm-notices-1").unreadCount, 5);
}

TEST_F(RecentSessControllerTest, ARenamedGroupsRowShowsItsNewTitle)
{
    // A rename brings no message: the record's time, newest id and preview stay as they were.
    ShowView();
    CSessionInfo group = Session("g-club", 1, 10, 10, 5000);
    group.title = QStringLiteral("Book club");
    group.lastMsgText = QStringLiteral("see you");
    emit session->onSessionChanged(group);
    group.title = QStringLiteral("Zeta club");
    emit session->onSessionChanged(group);
    EXPECT_EQ(Row("g-club").title, QStringLiteral("Zeta club"));
    EXPECT_EQ(view->GetModel()->index(Rows().indexOf("g-club")).data(RecentSessRole::TitleRole).toString(),
              QStringLiteral("Zeta club"));
    EXPECT_EQ(Row("g-club").lastMsgText, QStringLiteral("see you"));
}

// The server keeps one title for an application's session; the row names it as the application is
// named in the user's language, before and after the chat is opened and read.
TEST_F(RecentSessControllerTest, AnApplicationsRowKeepsTheApplicationsNameInTheUsersLanguage)
{
    ShowView();
    apps.insert(QStringLiteral("vm-notices-9"), QStringLiteral("公司通知"));
    CSessionInfo notices = Session(QStringLiteral("vm-notices-9"), 6, 10, 7, 5000);
    notices.title = QStringLiteral("Notices");
    emit session->onSessionChanged(notices);
    EXPECT_EQ(Row(notices.sessionId).title, QStringLiteral("公司通知"));
    notices.lastReadMsgId = 10; // opened and read
    emit session->onSessionChanged(notices);
    EXPECT_EQ(Row(notices.sessionId).title, QStringLiteral("公司通知"));
    EXPECT_EQ(view->GetModel()->index(Rows().indexOf(notices.sessionId)).data(RecentSessRole::TitleRole).toString(),
              QStringLiteral("公司通知"));
    // An application the list does not know keeps the record's title.
    CSessionInfo unknown = Session(QStringLiteral("vm-other-9"), 6, 3, 3, 4000);
    unknown.title = QStringLiteral("Other app");
    emit session->onSessionChanged(unknown);
    EXPECT_EQ(Row(unknown.sessionId).title, QStringLiteral("Other app"));
}

TEST_F(RecentSessControllerTest, TheFileAssistantsRowIsTitledByItsIdWhateverItsType)
{
    ShowView();
    for (const int32_t type : {0, 6}) {
        CSessionInfo files = Session(QStringLiteral("sysFileAssistant-%1").arg(kMe), type, 5, 5, 1000 + type);
        files.title = QString();
        emit session->onSessionChanged(files);
        EXPECT_EQ(Row(files.sessionId).title, QStringLiteral("File transfer")) << type;
    }
}

TEST_F(RecentSessControllerTest, APeerUnknownToTheOrganisationGivesAnEmptyTitle)
{
    ShowView();
    emit session->onSessionChanged(Session(bobSess, 0, 10, 10, 1000));
    emit session->onSessionChanged(Session(carolSess, 0, 10, 10, 900));
    EXPECT_EQ(Row(bobSess).title, QStringLiteral("鲍勃"));
    EXPECT_EQ(Row(carolSess).title, QString());
}

TEST_F(RecentSessControllerTest, DraftMarksKeepTheTimeAtLoadAndTakeNowWhenTypedLater)
{
    ShowView();
    LoadLocal({Info("g1", 1, 0, 1000), Info("g2", 1, 0, 900)});
    const QString loadTime = TimeText("g1");
    EXPECT_FALSE(loadTime.isEmpty());
    emit im->onShowDraftIfNeed("g1", QStringLiteral("half a thought"), true);
    EXPECT_TRUE(Row("g1").hasDraft);
    EXPECT_EQ(Row("g1").lastMsgText, QStringLiteral("half a thought"));
    EXPECT_EQ(TimeText("g1"), loadTime);

    emit im->onShowDraftIfNeed("g1", QStringLiteral("half a thought"), false); // unchanged
    EXPECT_EQ(TimeText("g1"), loadTime);
    emit im->onShowDraftIfNeed("g1", QStringLiteral("a whole thought"), false);
    EXPECT_EQ(TimeText("g1"), ClientUtils::FormatMsgTime(kNow));

    // Selecting the session returns its second line to the last message.
    CSessionInfo g1 = Session("g1", 1, 4294967396, 4294967396, 1000);
    g1.lastMsgText = QStringLiteral("last of g1");
    emit im->onSessSelectedChanged(g1);
    EXPECT_FALSE(Row("g1").hasDraft);
    EXPECT_EQ(Row("g1").lastMsgText, QStringLiteral("last of g1"));
    EXPECT_EQ(chatsTab, 1);
}

TEST_F(RecentSessControllerTest, LeavingASessionShowsItsDraftOrStopsARemoteDesktopDraft)
{
    ShowView();
    LoadLocal({Info("g1", 1, 0, 1000), Info("g2", 1, 0, 900), Info("g3", 1, 0, 800)});
    CMsgInfo text;
    text.text = QStringLiteral("unsent words");
    CMsgInfo rdp;
    rdp.msgType = 27;
    im->SetSessDraftList({{"g1", {text}}, {"g2", {rdp}}});
    emit im->onSessSelectedChanged(Session("g1", 1, 1, 1, 1000));
    emit im->onSessSelectedChanged(Session("g2", 1, 1, 1, 900));
    EXPECT_TRUE(Row("g1").hasDraft);
    EXPECT_EQ(Row("g1").lastMsgText, QStringLiteral("unsent words"));
    emit im->onSessSelectedChanged(Session("g3", 1, 1, 1, 800));
    EXPECT_EQ(stopped, QStringList{"g2"});
    EXPECT_FALSE(Row("g2").hasDraft);
    EXPECT_EQ(controller->CurSessId(), QStringLiteral("g3"));
    EXPECT_EQ(controller->GetSelectedSessId(), QStringLiteral("g3"));
}

TEST_F(RecentSessControllerTest, PinsFromTheServerGoOnTopInAscendingIdOrderTheLastOnTop)
{
    ShowView();
    LoadLocal({Info("a", 1, 0, 500), Info("b", 1, 0, 400), Info("c", 1, 0, 300), Info("d", 1, 0, 200)});
    emit session->onGetStickChangedUpdate({{"d", 10}, {"c", 20}});
    EXPECT_EQ(Rows(), (QStringList{"d", "c", "a", "b"}));
    EXPECT_EQ(Row("d").isSticky, true);
    // c unpinned: below the pinned rows by its time; b newly pinned: on top.
    emit session->onGetStickChangedUpdate({{"d", 10}, {"b", 30}});
    EXPECT_EQ(Rows(), (QStringList{"b", "d", "a", "c"}));
    EXPECT_FALSE(Row("c").isSticky);
}

TEST_F(RecentSessControllerTest, PinAndUnpinFromTheMenuMoveTheRow)
{
    ShowView();
    LoadLocal({Info("a", 1, 0, 500), Info("b", 1, 0, 400), Info("c", 1, 0, 300)});
    controller->SetSticky("c", true);
    EXPECT_EQ(Rows(), (QStringList{"c", "a", "b"}));
    const auto stored = [this](const QString& id) {
        return *std::find_if(controller->ShowInfoList().begin(), controller->ShowInfoList().end(),
                             [&](const RecentSessShowInfo& i) { return i.sessionId == id; });
    };
    EXPECT_TRUE(stored("c").isSticky);
    controller->SetSticky("c", false);
    EXPECT_EQ(Rows(), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(stored("c").isSticky);
    controller->SetSticky("missing", true);
    EXPECT_EQ(stickyOps, (QStringList{"22 c", "21 c"}));
}

TEST_F(RecentSessControllerTest, MutingTakesTheCountOutAndUnmutingPutsItBack)
{
    ShowView();
    LoadLocal({Info("a", 1, 2, 500), Info("b", 1, 3, 400)});
    QSignalSpy totals(controller.get(), &CRecentSessController::onTotalUnreadCountChange);
    emit session->onSetSessNoDisturbDone("a", true, true);
    EXPECT_EQ(controller->TotalUnread(), 3);
    EXPECT_TRUE(Row("a").isNoDisturb);
    emit session->onSetSessNoDisturbDone("a", true, true); // already muted: nothing
    emit session->onSetSessNoDisturbDone("b", true, false); // failed: nothing
    EXPECT_EQ(controller->TotalUnread(), 3);
    emit session->onSetSessNoDisturbDone("a", false, true);
    EXPECT_EQ(controller->TotalUnread(), 5);
    EXPECT_FALSE(Row("a").isNoDisturb);
    ASSERT_FALSE(totals.isEmpty());
    EXPECT_EQ(totals.last().at(0).toInt(), 5);
}

TEST_F(RecentSessControllerTest, RecalledUnreadMessagesLowerTheCountUntilTheSessionIsSelected)
{
    ShowView();
    RecentSessShowInfo g1 = Info("g1", 1, 5, 500);
    LoadLocal({g1});
    for (qint64 id : {qint64(4294967296 + 97), qint64(4294967296 + 98)}) {
        EventInfo event;
        event.eventType = 11;
        event.sessionId = "g1";
        event.msgId = static_cast<double>(id);
        emit session->onGetRevokeEvent(event, RevokeMsgShowInfo());
    }
    EXPECT_EQ(Row("g1").unreadCount, 3);
    EXPECT_EQ(controller->TotalUnread(), 3);
    emit im->onSessSelectedChanged(Session("g1", 1, 4294967396, 4294967391, 500));
    EXPECT_EQ(controller->TotalUnread(), 5);
}

TEST_F(RecentSessControllerTest, AvatarChangesBeforeTheLoadAreAppliedAgainAfterIt)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("bob.png");
    QImage(8, 8, QImage::Format_ARGB32).save(picture);
    view->SetAvatarPathSource([&](bool single, const QString&, qint64 gid) {
        return single && gid == kBob ? picture : QString();
    });
    ShowView();
    controller->_onAvatarChanged(QString(), kBob);
    LoadLocal({Info(bobSess, 0, 0, 500)});
    EXPECT_EQ(Row(bobSess).avatarPath, picture);
}

TEST_F(RecentSessControllerTest, ThePresencePollTouchesOnlyRowsWhoseStateChanged)
{
    ShowView();
    // The file assistant is a type-0 session without a peer: nobody's presence is asked for it.
    LoadLocal({Info(bobSess, 0, 0, 500), Info(carolSess, 0, 0, 400), Info("g1", 1, 0, 300),
               Info(ClientUtils::MakeFileAssistantSessId(kMe), 0, 0, 200)});
    ASSERT_FALSE(polled.empty());
    EXPECT_EQ(polled.back(), (std::set<qint64>{kBob, kCarol}));
    QSignalSpy changed(view->GetModel(), &QAbstractItemModel::dataChanged);
    states = {{kBob, 1}, {kCarol, 0}};
    controller->_onGetSingleSessUserStates();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Row(bobSess).userState, 1);
    controller->_onGetSingleSessUserStates();
    EXPECT_EQ(changed.count(), 1);
    states = {{kBob, 1}, {kCarol, 2}};
    controller->_onGetSingleSessUserStates();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(Row(carolSess).userState, 2);
}

TEST_F(RecentSessControllerTest, EventsBeforeTheViewAreKeptAndShownWhenItArrives)
{
    auto early = std::make_shared<CRecentSessController>();
    CRecentSessController::Hooks hooks;
    hooks.myGid = [] { return kMe; };
    hooks.userInfo = [](qint64, CUserInfo&) { return false; };
    hooks.sessAvatar = [](const CSessionInfo&, const EntAppInfo&) { return QString(); };
    hooks.userStates = [](const std::set<qint64>&, auto) {};
    CRecentSessListView* later = nullptr;
    hooks.listView = [&later] { return later; };
    early->SetHooks(hooks);
    early->Init(CRecentSessController::Models{session, nullptr, nullptr, nullptr});
    emit session->onSessionChanged(Session("g9", 1, 10, 8, 1000));
    emit session->onOneRecentSessUpdateSucc("g9", 1, Info("g9", 1, 2, 1000));
    emit session->onSetSessNoDisturbDone("g9", true, true);
    emit session->onGetStickChangedUpdate({{"g9", 5}});
    emit session->onShowUncheckedAnnoce("g9", true);
    EXPECT_TRUE(early->GetRecentSessItemList().isEmpty());
    CRecentSessListView arrived;
    later = &arrived;
    early->_onMainWndInitDone();
    ASSERT_EQ(early->GetRecentSessItemList().size(), 1);
    const SessionItemInfo row = early->GetRecentSessItemList().front();
    EXPECT_TRUE(row.isSticky);
    EXPECT_TRUE(row.isNoDisturb);
    EXPECT_TRUE(row.isUncheckedAnnoce);
}

TEST_F(RecentSessControllerTest, AClickOnTheOpenSessionSendsNothingAndOtherwiseOpensIt)
{
    ShowView();
    LoadLocal({Info("g1", 1, 0, 500), Info("g2", 1, 0, 400)});
    emit im->onSessSelectedChanged(Session("g1", 1, 1, 1, 500));
    imShown = true;
    controller->_onUIRecentSessListNodeClick(view->GetModel()->index(0));
    EXPECT_TRUE(opened.isEmpty());
    imShown = false; // another page of the main window is shown
    controller->_onUIRecentSessListNodeClick(view->GetModel()->index(0));
    controller->_onUIRecentSessListNodeClick(view->GetModel()->index(1));
    controller->_onUIRecentSessListNodeClick(QModelIndex());
    EXPECT_EQ(opened, (QStringList{"r:g1", "r:g2"}));
}

TEST_F(RecentSessControllerTest, MenuItemsAndWidthFollowTheSessionType)
{
    const QString fileAssistant = ClientUtils::MakeFileAssistantSessId(kMe);
    const QString broadcast = ClientUtils::MakeBroadcastSessId(9);
    const QString rca = ClientUtils::MakeSingleSessId(kMe, 1005000000007);
    ShowView();
    RecentSessShowInfo pinned = Info("gp", 1, 0, 50);
    pinned.isSticky = true;
    pinned.stickTime = 1;
    LoadLocal({Info("g1", 1, 0, 900), Info(bobSess, 0, 0, 800), Info(fileAssistant, 6, 0, 700),
               Info(broadcast, 2, 0, 600), Info(rca, 10, 0, 500), Info("m1", 1, 0, 400, true), pinned});
    const QString mute = QStringLiteral("Enable \"Mute Notificaitons\"");
    struct Case {
        QString sessId;
        bool sms;
        bool common;
        bool favourite;
        QStringList items;
        int width;
    };
    const Case cases[] = {
        {"g1", false, false, false,
         {"Send message", "-", "Sticky on Top", "-", "Add to Common Group", "-", mute, "Remove from list"}, 200},
        {"g1", true, true, false,
         {"Send message", "Send SMS", "-", "Sticky on Top", "-", "Remove from Common Group", "-", mute,
          "Remove from list"},
         200},
        {bobSess, false, false, true,
         {"Send message", "-", "Sticky on Top", "-", "Remove from frequent contacts", "-", mute, "Remove from list"},
         200},
        {fileAssistant, true, false, false, {"Send message", "-", "Sticky on Top"}, 160},
        {broadcast, true, false, false, {"Send message", "-", "Sticky on Top"}, 160},
        {rca, true, false, false, {"Send message", "Send SMS", "-", "Sticky on Top", "-", mute, "Remove from list"}, 200},
        {"m1", false, false, false,
         {"Send message", "-", "Sticky on Top", "-", "Add to Common Group", "-",
          "Cancel \"Mute Notificaitons\"", "Remove from list"},
         200},
        {"gp", false, false, false,
         {"Send message", "-", "Remove from Top", "-", "Add to Common Group", "-", mute, "Remove from list"}, 200},
    };
    for (const Case& c : cases) {
        sms = c.sms;
        commonGroup = c.common;
        favouriteUser = c.favourite;
        menuTexts.clear();
        controller->_onUIShowContextMenu(PosOf(c.sessId));
        EXPECT_EQ(menuTexts, c.items) << c.sessId.toStdString();
        EXPECT_EQ(menuWidth, c.width) << c.sessId.toStdString();
        EXPECT_FALSE(view->currentIndex().isValid()) << "a right click makes no row current";
    }
    menuTexts.clear();
    controller->_onUIShowContextMenu(QPoint(5, 630)); // below the rows
    EXPECT_TRUE(menuTexts.isEmpty());
}

TEST_F(RecentSessControllerTest, RemovingFromTheListDropsTheRowAndTheSelection)
{
    ShowView();
    LoadLocal({Info("g1", 1, 2, 500), Info("g2", 1, 1, 400)});
    emit im->onSessSelectedChanged(Session("g1", 1, 4294967396, 4294967394, 500));
    QSignalSpy unread(controller.get(), &CRecentSessController::onRefreshUnreadList);
    controller->RemoveSessFromList("g1");
    EXPECT_EQ(Rows(), QStringList{"g2"});
    EXPECT_TRUE(controller->CurSessId().isEmpty());
    EXPECT_EQ(defaultPages, 1);
    EXPECT_EQ(controller->TotalUnread(), 1);
    EXPECT_EQ(unread.count(), 1);
}

} // namespace

namespace {

// The avatar folder of the signed-in user, and nothing else of the models.
class AvatarFolder final : public IModelContext {
public:
    explicit AvatarFolder(QString dir) : m_dir(std::move(dir)) {}
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return nullptr; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return nullptr; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return nullptr; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return nullptr; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }
    qint64 GetGid() const override { return kMe; }
    QString GetAvatarPath(const QString& name) const override { return m_dir + QLatin1Char('/') + name; }

private:
    QString m_dir;
};

} // namespace

TEST_F(RecentSessControllerTest, AOneToOneRowTakesThePeersPictureWhenItArrives)
{
    QTemporaryDir dir;
    SetModelContext(std::make_shared<AvatarFolder>(dir.path()));
    ShowView();
    LoadLocal({Info(bobSess, 0, 0, kNow)});
    ASSERT_EQ(Rows(), QStringList{bobSess});
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = dir.filePath(QString::number(kBob));
    ASSERT_TRUE(picture.save(file, "PNG"));
    emit AvatarLoader::GetInstance()->onAvatarChanged(QString(), kBob);
    EXPECT_EQ(view->GetItem(bobSess).avatarPath, file);
    SetModelContext(nullptr);
}
