// The forward picker: the recent sessions with "File Transfer" first, ticks mirrored between the
// recent list and the search hits, interconnected targets refused, the sections of five, created
// sessions matched by request id, and the announcement-editor picker beside it.

#include "fake_picker_backend.h"
#include "message_box_answer.h"

#include "ui/pickers/announcement_editer_select_controller.h"
#include "ui/pickers/forward_select_sess_controller.h"
#include "ui/pickers/org_select_user_controller.h"
#include "ui/contacts/org_item_data.h"
#include "ui/pickers/org_select_wnd.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/contacts/search/main_search_list_view.h"

#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmo::picker_test;

namespace {

SessionItemInfo Recent(const QString& sessId, int32_t type, const QString& title, bool isGroup = false)
{
    SessionItemInfo row(sessId, 0);
    row.sessType = type;
    row.title = title;
    row.isGroup = isGroup;
    return row;
}

// The session id stands in two places, on the hit and in its session info. Changing one later does
// not change the other.
SearchShowSessionInfo SessHit(const QString& sessId, int32_t type, const QString& title)
{
    SearchShowSessionInfo hit;
    hit.sessionId = sessId;
    hit.title = title;
    hit.sessionInfo.sessionId = sessId;
    hit.sessionInfo.type = type;
    hit.sessionInfo.isGroup = true;
    return hit;
}

class ForwardPicker : public ::testing::Test {
protected:
    // Backend and session source are set statically for the controller class, so each test
    // installs its own and TearDown takes them out again.
    void SetUp() override
    {
        RegisterModelMetaTypes();
        backend = std::make_shared<FakePickerBackend>();
        IPickerBackend::Set(backend);
        peerSess = ClientUtils::MakeSingleSessId(kMe, 11);
        // The source reads the member when it is called, so a test that changes the recent
        // sessions has to do so before Make.
        CForwardSelectSessController::SetRecentSessSource([this] { return recent; });
        recent = {Recent(peerSess, 0, QStringLiteral("Ann")), Recent(QStringLiteral("g1"), 1, QStringLiteral("Team"), true),
                  Recent(QStringLiteral("rca1"), 11, QStringLiteral("Partner group"), true),
                  Recent(QStringLiteral("app"), 2, QStringLiteral("Notices"))};
        SessionItemInfo hidden = Recent(ClientUtils::MakeSingleSessId(kMe, 12), 0, QStringLiteral("Bob"));
        // This row, like the one of type 2 above, is expected to stay out of the picker.
        hidden.peerFlag = true;
        recent.push_back(hidden);
    }
    void TearDown() override
    {
        // The controller goes first, while its source and backend are still in place. The source
        // must then be cleared because it captures this fixture.
        picker.reset();
        CForwardSelectSessController::SetRecentSessSource({});
        IPickerBackend::Set(nullptr);
    }
    // May be called again in a test: the new controller is built before the assignment releases
    // the old one. The collected results are not cleared, so they add up over both.
    void Make()
    {
        picker = std::make_shared<CForwardSelectSessController>();
        picker->SetSelectDoneCallback([this](const QSet<QString>& ids) { done.push_back(ids); });
    }
    QStandardItemModel* RecentModel() { return picker->Window()->GetForwardSessTreeView()->GetModel(); }
    CMainSearchListView* SearchList() { return picker->Window()->GetForwardSessSearchListView(); }
    // Finds the row by session id, because File Transfer and the left-out sessions shift the
    // positions. The callers use the result unchecked, so they must name a listed session.
    int RecentRow(const QString& sessId)
    {
        for (int row = 0; row < RecentModel()->rowCount(); ++row) {
            if (RecentModel()->item(row)->data(OrgItemRole::SessDataRole).value<CSessItemData>().sessId == sessId) {
                return row;
            }
        }
        return -1;
    }
    void ClickRecent(const QString& sessId)
    {
        // Emits the view's own signal instead of sending a mouse event, so the window need not be
        // shown.
        emit picker->Window()->GetForwardSessTreeView()->clicked(RecentModel()->index(RecentRow(sessId), 0));
    }
    int RecentTick(const QString& sessId)
    {
        // The number is a Qt::CheckState: 0 is unticked, 2 is ticked.
        return RecentModel()->item(RecentRow(sessId))->data(OrgItemRole::CheckStateRole).toInt();
    }
    // Types the text and answers its search with these hits.
    void Search(const QString& text, const SearchHotUserInfoList& users, const SearchShowSessionInfoList& sessions)
    {
        picker->Window()->GetSearchLineEdit()->setText(text);
        ASSERT_FALSE(backend->forwardSearches.empty());
        // The newest request is the one for the text just set; the picker is expected to ignore
        // answers that carry an older id.
        const QString reqId = backend->forwardSearches.back().first;
        emit backend->onSearchUserSucc(reqId, text, users);
        emit backend->onSearchSessSucc(reqId, text, sessions);
    }
    int SearchRowOf(SearchItemType type, int nth = 0)
    {
        const auto& rows = SearchList()->GetModel()->Rows();
        for (int i = 0; i < rows.size(); ++i) {
            // nth counts rows of this type only, because the decrement runs just when the type
            // matches. For nth 2 it takes the values 2, 1, 0 and the third such row is returned;
            // with fewer rows the result is -1.
            if (rows[i].type == int32_t(type) && nth-- == 0) {
                return i;
            }
        }
        return -1;
    }
    void ClickSearch(int row) { emit SearchList()->itemClicked(SearchList()->GetModel()->index(row)); }

    std::shared_ptr<FakePickerBackend> backend;
    std::shared_ptr<CForwardSelectSessController> picker;
    QVector<SessionItemInfo> recent;
    std::vector<QSet<QString>> done;
    QString peerSess;
};

TEST_F(ForwardPicker, FileTransferComesFirstThenTheListableRecentSessions)
{
    Make();
    // Fatal mode turns any breach of the item model's rules into an abort rather than a log line.
    QAbstractItemModelTester tester(RecentModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Five sessions go in. The one of type 2 and the one with peerFlag are left out, and File
    // Transfer is added: 5 - 2 + 1 = 4.
    ASSERT_EQ(RecentModel()->rowCount(), 4);
    const CSessItemData first = RecentModel()->item(0)->data(OrgItemRole::SessDataRole).value<CSessItemData>();
    EXPECT_EQ(first.sessId, ClientUtils::MakeFileAssistantSessId(kMe));
    EXPECT_EQ(first.title, QStringLiteral("File Transfer"));
    const CSessItemData peer = RecentModel()->item(1)->data(OrgItemRole::SessDataRole).value<CSessItemData>();
    // Recent sets no gid, so the 11 has to come from the session id, which was made from kMe and
    // 11.
    EXPECT_EQ(peer.gid, 11);
    EXPECT_EQ(RecentModel()->item(1)->data(OrgItemRole::OrgDataRole).value<COrgItemData>().type, OrgItemKind::CheckPerson);
    EXPECT_TRUE(RecentModel()->item(3)->data(OrgItemRole::SessDataRole).value<CSessItemData>().interconnected);

    recent.clear();
    Make();
    // File Transfer does not depend on the source: it is there even with no recent session.
    EXPECT_EQ(RecentModel()->rowCount(), 1);
}

TEST_F(ForwardPicker, TheFileAssistantIsListedOnceAndHitsAreMarkedAsTheSearchMatchedThem)
{
    // The title differs in case from the picker's own entry, so only the session id can show that
    // the two are the same.
    recent.push_back(Recent(ClientUtils::MakeFileAssistantSessId(kMe), 0, QStringLiteral("File transfer")));
    Make();
    int assistants = 0;
    for (int row = 0; row < RecentModel()->rowCount(); ++row) {
        const QString id = RecentModel()->item(row)->data(OrgItemRole::SessDataRole).value<CSessItemData>().sessId;
        assistants += ClientUtils::IsFileAssistantSessId(id) ? 1 : 0;
    }
    EXPECT_EQ(assistants, 1);

    // An initials match ("zs" for 张三) marks the name's characters, not a substring of the keyword.
    SearchHotUserInfo zhang = Hit(13, QStringLiteral("张三"));
    zhang.match = std::make_shared<ClientUtils::SearchMatchInfo>();
    zhang.match->matchType = 5;
    zhang.match->start = 0;
    zhang.match->length = 2;
    zhang.match->visible = true;
    SearchShowSessionInfo team = SessHit(QStringLiteral("g7"), 1, QStringLiteral("张三的组"));
    team.match = std::make_shared<ClientUtils::SearchMatchInfo>();
    team.match->matchType = 5;
    team.match->start = 0;
    team.match->length = 2;
    Search(QStringLiteral("zs"), {zhang}, {team});
    const auto& rows = SearchList()->GetModel()->Rows();
    // Checked first because -1 would index outside the rows.
    ASSERT_GE(SearchRowOf(SearchItemType::SelectUser), 0);
    EXPECT_EQ(rows[SearchRowOf(SearchItemType::SelectUser)].text, QStringLiteral("<mark>张三</mark>"));
    ASSERT_GE(SearchRowOf(SearchItemType::SelectSession), 0);
    EXPECT_EQ(rows[SearchRowOf(SearchItemType::SelectSession)].text, QStringLiteral("<mark>张三</mark>的组"));
}

TEST_F(ForwardPicker, RecentAndSearchTicksMirrorEachOther)
{
    Make();
    // Ticked before any search, so the hits built later have to pick up a choice that already
    // exists.
    ClickRecent(peerSess);
    EXPECT_EQ(RecentTick(peerSess), 2);
    SearchHotUserInfo ann11 = Hit(11, QStringLiteral("Ann"));
    ann11.match = std::make_shared<ClientUtils::SearchMatchInfo>();
    // Start 0 and length 2 cover the "An" of "Ann", which is the part expected between the marks
    // below.
    ann11.match->start = 0;
    ann11.match->length = 2;
    ann11.match->visible = true;
    Search(QStringLiteral("an"), {ann11, Hit(kMe, QStringLiteral("Me"))}, {});
    const int ann = SearchRowOf(SearchItemType::SelectUser);
    ASSERT_GE(ann, 0);
    EXPECT_TRUE(SearchList()->GetModel()->Rows()[ann].isChecked);
    EXPECT_EQ(SearchList()->GetModel()->Rows()[ann].text, QStringLiteral("<mark>An</mark>n"));
    // The own hit is the file assistant.
    EXPECT_EQ(SearchList()->GetModel()->Rows()[ann + 1].itemId, ClientUtils::MakeFileAssistantSessId(kMe));

    // The hit arrived ticked, so the first click takes the choice away and the second brings it
    // back; both must show in the recent list.
    ClickSearch(ann);
    EXPECT_EQ(RecentTick(peerSess), 0);
    EXPECT_TRUE(picker->ChosenSessIds().isEmpty());
    ClickSearch(ann);
    EXPECT_EQ(RecentTick(peerSess), 2);
    EXPECT_EQ(picker->ChosenSessIds(), QSet<QString>{peerSess});
    // The same target ticked in two lists is still one chosen row.
    EXPECT_EQ(picker->Window()->GetSelectedModel()->rowCount(), 1);

    // Removing it from the chosen list unticks both.
    picker->Window()->RemoveSelectedRow(picker->Window()->GetSelectedModel()->index(0, 0));
    EXPECT_EQ(RecentTick(peerSess), 0);
    EXPECT_FALSE(SearchList()->GetModel()->Rows()[ann].isChecked);
    EXPECT_TRUE(picker->ChosenSessIds().isEmpty());
}

TEST_F(ForwardPicker, RecentRowsAndSearchHitsShowTheColleaguesOwnPresence)
{
    // Ann is online; the session list had her offline when the picker opened. Nobody is taken
    // for online (or offline) because of where the picker lists them.
    recent[0].userState = 0;
    // The peer of the first recent row is 1, 13 is 7, and 14 is left out so that its presence is
    // unknown.
    backend->states = {{11, 1}, {13, 7}};
    Make();
    const auto recentState = [this] {
        return RecentModel()->item(RecentRow(peerSess))->data(OrgItemRole::SessDataRole).value<CSessItemData>().state;
    };
    // Gives -1 when there is no such row, so a missing hit cannot be taken for one with state 0.
    const auto searchState = [this](qint64 gid) {
        for (const SearchListItemInfo& row : SearchList()->GetModel()->Rows()) {
            if (row.gid == gid && row.type == int32_t(SearchItemType::SelectUser)) {
                return row.state;
            }
        }
        return -1;
    };
    // The backend answers through the event loop, so the state changes only while events are
    // processed; the limit is two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recentState() == 1; }, 2000));
    Search(QStringLiteral("a"), {Hit(11, QStringLiteral("Ann")), Hit(13, QStringLiteral("Al")), Hit(14, QStringLiteral("Amy"))}, {});
    EXPECT_EQ(searchState(11), 1); // known from the recent rows' answer at once
    EXPECT_TRUE(QTest::qWaitFor([&] { return searchState(13) == 7; }, 2000));
    // The backend gave no answer for 14, so the row stays at 0.
    EXPECT_EQ(searchState(14), 0);

    // A change the presence model announces reaches both parts.
    backend->states[11] = 0;
    backend->states[14] = 1;
    // The signal carries gids without states, so the picker has to ask again and the new states
    // must be stored before this. 99 is listed nowhere and must do no harm.
    emit backend->onUserStateChanged({11, 14, 99});
    EXPECT_TRUE(QTest::qWaitFor([&] { return recentState() == 0 && searchState(11) == 0 && searchState(14) == 1; }, 2000));

    // The chosen entry shows the presence the row shows.
    ClickSearch(SearchRowOf(SearchItemType::SelectUser, 2));
    // Index 2 among the user hits is gid 14, whose state has just gone from 0 to 1, hence the icon
    // for 1.
    const auto chosen = picker->Window()->GetSelectedModel()->item(0)->data(kParticipantInfoRole).value<ParticipantItemInfo>();
    EXPECT_EQ(chosen.avatarPath, ClientUtils::GetStateIconPath(true, 1));
}

TEST_F(ForwardPicker, InterconnectedTargetsAreRefusedEverywhereWhenForbidden)
{
    Make();
    // Set on a picker that is already filled: the rows stay listed, and it is the click that is
    // refused.
    picker->SetRcaForbidden(true);
    {
        // Must exist before the click, because the box comes up during it. The scope ends this
        // answer before the search part creates its own.
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        ClickRecent(QStringLiteral("rca1"));
        EXPECT_TRUE(answer.asked);
        EXPECT_EQ(answer.title, QStringLiteral("提示"));
    }
    EXPECT_EQ(RecentTick(QStringLiteral("rca1")), 0);
    // The two hits are interconnected for different reasons: the user by a gid above 10^9, the
    // session by its type 11.
    Search(QStringLiteral("p"), {Hit(kGlobal, QStringLiteral("Pat"))}, {SessHit(QStringLiteral("rca1"), 11, QStringLiteral("Partner group"))});
    for (const SearchItemType type : {SearchItemType::SelectUser, SearchItemType::SelectSession}) {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        ClickSearch(SearchRowOf(type));
        EXPECT_TRUE(answer.asked);
        // The row is looked up again after the click, so the check does not depend on the rows
        // keeping their places.
        EXPECT_FALSE(SearchList()->GetModel()->Rows()[SearchRowOf(type)].isChecked);
    }
    EXPECT_TRUE(picker->ChosenSessIds().isEmpty());
}

TEST_F(ForwardPicker, SectionsShowFiveThenAnExpander)
{
    Make();
    // Five is the last count that fits without an expander, six the first that needs one.
    for (const int n : {5, 6}) {
        SCOPED_TRACE(n);
        SearchHotUserInfoList users;
        SearchShowSessionInfoList sessions{SessHit(QStringLiteral("bc-1"), 1, QStringLiteral("Broadcast"))};
        for (int i = 0; i < n; ++i) {
            users.append(Hit(20 + i, QStringLiteral("User %1").arg(i)));
            sessions.append(SessHit(QStringLiteral("g%1").arg(i), 1, QStringLiteral("Group %1").arg(i)));
        }
        // Only the id on the hit becomes a broadcast one; the session info keeps bc-1.
        sessions.first().sessionId = QStringLiteral("broadcast-1");
        // The text differs in each round, u5 and then u6, so each round starts a search of its
        // own.
        Search(QStringLiteral("u%1").arg(n), users, sessions);
        const int more = SearchRowOf(SearchItemType::MoreUser);
        EXPECT_EQ(more >= 0, n == 6);
        // With n = 5 there are six session hits, yet no expander may appear: the broadcast has to
        // be dropped before the hits are counted.
        EXPECT_EQ(SearchRowOf(SearchItemType::MoreSession) >= 0, n == 6);
        // Index 5 is the sixth user, which stays hidden until the section is opened.
        EXPECT_EQ(SearchRowOf(SearchItemType::SelectUser, 5), -1);
        // The current row starts at 1, below the top row of the list.
        EXPECT_EQ(SearchList()->currentIndex().row(), 1);
        if (n == 6) {
            // The expander gives the total of six, not the one hit it hides.
            EXPECT_EQ(SearchList()->GetModel()->Rows()[more].count, 6);
            ClickSearch(more);
            // Opening puts the sixth user, gid 20 + 5 = 25, where the expander was and moves the
            // expander down one row.
            EXPECT_EQ(SearchRowOf(SearchItemType::MoreUser), more + 1);
            EXPECT_EQ(SearchList()->GetModel()->Rows()[more].gid, 25);
            EXPECT_FALSE(SearchList()->GetModel()->Rows()[more + 1].isCollapsed);
            // The second click has to hit the expander at its new row; closing brings it back to
            // the old one.
            ClickSearch(more + 1);
            EXPECT_EQ(SearchRowOf(SearchItemType::MoreUser), more);
            EXPECT_TRUE(SearchList()->GetModel()->Rows()[more].isCollapsed);
        }
    }
}

TEST_F(ForwardPicker, OnlyHitsOfTheCurrentTextAndNoTitleForUnlistableSessions)
{
    Make();
    picker->Window()->GetSearchLineEdit()->setText(QStringLiteral("a"));
    // Keeps the id of the first search, which is still unanswered when the text changes, to send
    // its answer late.
    const QString old = backend->forwardSearches.back().first;
    Search(QStringLiteral("ab"), {}, {SessHit(QStringLiteral("broadcast-1"), 1, QStringLiteral("News")),
                                      SessHit(QStringLiteral("system-1"), 1, QStringLiteral("System"))});
    // Both sessions are unlistable, so not even a section title may remain; a title alone would
    // make the count 1.
    EXPECT_EQ(SearchList()->GetItemCount(), 0);
    // Would add a row if it were accepted: the hit itself is good, and only the request id and
    // text are out of date.
    emit backend->onSearchUserSucc(old, QStringLiteral("a"), {Hit(11, QStringLiteral("Ann"))});
    EXPECT_EQ(SearchList()->GetItemCount(), 0);
}

TEST_F(ForwardPicker, OkHandsTheChosenIdsOrNothing)
{
    Make();
    // Shown first, so that being hidden after OK proves the window was closed.
    picker->Window()->show();
    emit picker->Window()->onUiOkBtnClicked();
    // With nothing chosen the callback is not run at all, not even with an empty set.
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(picker->Window()->isVisible());
    Make();
    ClickRecent(QStringLiteral("g1"));
    // File Transfer can be chosen like any other row and is handed over under its own session id.
    ClickRecent(ClientUtils::MakeFileAssistantSessId(kMe));
    emit picker->Window()->onUiOkBtnClicked();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], (QSet<QString>{QStringLiteral("g1"), ClientUtils::MakeFileAssistantSessId(kMe)}));
}

TEST_F(ForwardPicker, CreatingASessionForwardsToItAloneAndIgnoresForeignReports)
{
    Make();
    ClickRecent(QStringLiteral("g1"));
    // The member picker opens modally; Bob is ticked through its search and OK pressed.
    backend->hits[QStringLiteral("bob")] = {Hit(12, QStringLiteral("Bob"))};
    // Scheduled before the button signal, because the modal picker runs its own event loop inside
    // that call and the test cannot go on until it closes. The timer fires in that inner loop.
    QTimer::singleShot(30, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* wnd = qobject_cast<COrgSelectWnd*>(top);
            // Picks out the visible member picker among all top-level windows; the forward picker
            // is a top-level window too.
            if (wnd && wnd->isVisible() && wnd->WndType() == COrgSelectWnd::Members) {
                ParticipantItemInfo bob;
                bob.userId = 12;
                // Puts the entry straight into the chosen list; the user id is the only field
                // filled in.
                wnd->AddSelectedRow(bob);
                emit wnd->onUiOkBtnClicked();
            }
        }
    });
    emit picker->Window()->onUiCreateSessBtnClick();
    ASSERT_EQ(backend->created.size(), 1u);
    // One chosen member leads to a single session rather than a group.
    EXPECT_EQ(backend->created[0].call, "CreateSingleSess");
    const QString reqId = backend->created[0].reqId;
    CSessionInfo made;
    made.sessionId = ClientUtils::MakeSingleSessId(kMe, 12);
    // Carries the right session under a foreign request id, so the id alone can be the reason it
    // is ignored.
    emit backend->onCreateSingleSessSucc(QStringLiteral("someone else"), made, IMShowInfo(), CUserInfo(), true);
    EXPECT_TRUE(done.empty());
    emit backend->onCreateSingleSessSucc(reqId, made, IMShowInfo(), CUserInfo(), true);
    ASSERT_EQ(done.size(), 1u);
    // The group ticked at the start is not in the result: the new session is the only target.
    EXPECT_EQ(done[0], QSet<QString>{made.sessionId});
}

// --- the announcement-editor picker

class AnnouncementPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend = std::make_shared<FakePickerBackend>();
        IPickerBackend::Set(backend);
        // The same three gids go into the session info from the backend and into the show info
        // below, which adds icons and names.
        backend->sessionInfo.members = {kMe, 11, 12};
        info.members = {{kMe, QStringLiteral(":/common_res/status/10000_006.png"), QStringLiteral("Me")},
                        {11, QStringLiteral(":/common_res/status/10000_006.png"), QStringLiteral("Ann")},
                        {12, QStringLiteral(":/common_res/status/10000_005.png"), QStringLiteral("Bob")}};
        // 11 and 99 are allowed beforehand. 99 is not a member, so the picker has to drop it.
        picker = std::make_shared<CSessAllowListGidsSelectController>(nullptr, info, QStringLiteral("g1"),
                                                                      std::set<qint64>{11, 99});
        // Each call adds an entry, so the size of results also shows how often the callback ran.
        picker->SetAllowDoneCallback([this](const QSet<qint64>& gids, bool) { results.push_back(gids); });
    }
    void TearDown() override
    {
        picker.reset();
        IPickerBackend::Set(nullptr);
    }
    QStandardItemModel* Members() { return picker->Window()->GetForwardSessTreeView()->GetModel(); }

    std::shared_ptr<FakePickerBackend> backend;
    IMShowInfo info;
    std::shared_ptr<CSessAllowListGidsSelectController> picker;
    std::vector<QSet<qint64>> results;
};

TEST_F(AnnouncementPicker, OwnRowFixedAllowedPreselectedOutsidersDropped)
{
    ASSERT_EQ(Members()->rowCount(), 3);
    EXPECT_EQ(Members()->item(0)->data(OrgItemRole::CheckStateRole).toInt(), 2);
    // The own row is ticked and locked at the same time.
    EXPECT_FALSE(Members()->item(0)->data(OrgItemRole::CheckEnabledRole).toBool());
    EXPECT_EQ(Members()->item(1)->data(OrgItemRole::CheckStateRole).toInt(), 2);
    picker->_onUiParticipantItemClicked(Members()->index(0, 0));
    // The click on the locked row changed nothing, and the own gid is not among the chosen ones
    // although its row is ticked; 99 is gone as well.
    EXPECT_EQ(picker->ChosenGids(), QSet<qint64>{11});
    picker->_onUiOkBtnClicked();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], QSet<qint64>{11});
    // The controller gives up its window on OK, so nothing may go through Window() after this
    // point.
    EXPECT_EQ(picker->Window(), nullptr);
}

TEST_F(AnnouncementPicker, SearchTicksTheMemberAndRemovalUnticksBoth)
{
    // The second hit, 77, is no member. The backend filters by the scope it is given, so only 12
    // can come back.
    backend->hits[QStringLiteral("bo")] = {Hit(12, QStringLiteral("Bob")), Hit(77, QStringLiteral("Bobby"))};
    picker->Window()->GetSearchLineEdit()->setText(QStringLiteral("bo"));
    CMainSearchListView* list = picker->Window()->GetForwardSessSearchListView();
    // The answer is queued, so the loop has to run. A timeout is not checked here; the assertion
    // after it reports it.
    QTest::qWaitFor([&] { return list->GetItemCount() == 1; });
    ASSERT_EQ(list->GetItemCount(), 1);
    // The scope is the whole membership, own gid included.
    EXPECT_EQ(backend->participantScopes.back(), (std::set<qint64>{kMe, 11, 12}));
    // Row 0 is the hit itself, as this list shows one row in all. The tick then has to reach the
    // third member row.
    emit list->itemClicked(list->GetModel()->index(0));
    EXPECT_EQ(Members()->item(2)->data(OrgItemRole::CheckStateRole).toInt(), 2);
    EXPECT_EQ(picker->ChosenGids(), (QSet<qint64>{11, 12}));
    // Bob is the second chosen row.
    picker->Window()->RemoveSelectedRow(picker->Window()->GetSelectedModel()->index(1, 0));
    EXPECT_EQ(Members()->item(2)->data(OrgItemRole::CheckStateRole).toInt(), 0);
    // Removing the chosen row has to reach the member row, the search row and the set of gids, and
    // leave 11 alone.
    EXPECT_FALSE(list->GetModel()->Rows()[0].isChecked);
    EXPECT_EQ(picker->ChosenGids(), QSet<qint64>{11});
}

TEST_F(AnnouncementPicker, OkWithNothingChosenReportsAnEmptySet)
{
    // Row 1 is the one preselected member, so this click unticks it and leaves nothing chosen.
    picker->_onUiParticipantItemClicked(Members()->index(1, 0));
    picker->_onUiOkBtnClicked();
    // Unlike the forward picker, this one reports an empty choice too, so a caller can tell that
    // the last allowed member was taken off.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].isEmpty());
}

} // namespace
