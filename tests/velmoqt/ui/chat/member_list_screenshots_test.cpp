// Pictures of the chat window's member panel as the chat controller fills it: a group with its
// owner, administrators and members, an interconnected group by enterprise, and a member search;
// kept in <build>/screenshots/app_shell at the run's scale (QT_SCALE_FACTOR).

#include "ui/chat/controller/im_controller.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/participant_list.h"

#include "client_utils/session_id.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// This is 2^32 + 4, so an id cut to 32 bits on the way to the list would become 4 and match
// nobody.
constexpr qint64 kMe = 4294967300LL;

// Puts a session straight into the controller's caches, with no server answer needed. The using
// declaration makes the search handler callable from the test body.
class ShotController : public CIMController {
public:
    // Both caches take the same session id as key, and the later _resetMultiPaticipantList call
    // passes that id again. This stores data and sets no widget, so the list has to be reset
    // afterwards.
    void Show(const CSessionInfo& sess, const IMShowInfo& show)
    {
        m_sessInfoCache[sess.sessionId] = sess;
        m_imShowInfoCache[sess.sessionId] = show;
        m_myGid = kMe;
        m_entName = QStringLiteral("Acme Engineering");
    }
    using CIMController::_onSearchParticipantChanged;
};

void Save(CIMWnd& wnd, const QString& name)
{
    // Runs the event loop for 150 ms, so that queued layout and paint work is done before the
    // window is grabbed.
    QTest::qWait(150);
    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR") + QStringLiteral("/screenshots/app_shell");
    QDir().mkpath(dir);
    // With QT_SCALE_FACTOR unset the first picture is named member_list_group_1.png; runs at
    // another scale get names of their own and don't overwrite it.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    EXPECT_TRUE(wnd.grab().save(dir + QStringLiteral("/%1_%2.png").arg(name, scale)));
}

TEST(MemberListScreenshots, GroupInterconnectedGroupAndSearch)
{
    CIMWnd wnd;
    wnd.resize(900, 700);
    ShotController ctrl;
    CIMController::Hooks hooks;
    // The hook holds a reference to the window, which is declared before the controller and so is
    // destroyed after it.
    hooks.imWnd = [&wnd] { return &wnd; };
    ctrl.SetHooks(hooks);

    const char* names[] = {"Li Na", "Wu Bo", "Qian Li", "Sun Yu", "Zhao Lei", "Zhou Min",
                           "A colleague with a very long name indeed", "Chen Jie", "Lin Mei", "Guo Tao"};
    CSessionInfo group;
    group.sessionId = QStringLiteral("g-shots");
    group.type = 1;
    group.isGroup = true;
    group.title = QStringLiteral("Release planning");
    IMShowInfo show;
    for (int i = 0; i < 10; ++i) {
        const qint64 gid = kMe + i;
        group.members.insert(gid);
        IMShowMemberRow row;
        row.gid = gid;
        // Odd rows get 10000_005.png and even rows 10000_006.png, so both icons appear five times.
        row.stateIconPath = QStringLiteral(":/common_res/status/10000_00%1.png").arg(i % 2 ? 5 : 6);
        row.displayName = QString::fromLatin1(names[i]);
        show.members.push_back(row);
    }
    // The owner is row 3, Sun Yu. The administrators are rows 1 and 6, and row 6 has the very long
    // name, so the picture shows how a long name and a role go together.
    group.initiator = kMe + 3;
    group.adminList = {kMe + 1, kMe + 6};
    show.onlineCount = 6;
    wnd.SetMyGid(kMe);
    wnd.ResetWnd();
    wnd.SetCurSession(group);
    wnd.SetMainTitle(group.title);
    wnd.SetSidePage(1);
    wnd.ShowSidePanel(true);
    ctrl.Show(group, show);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    ctrl._resetMultiPaticipantList(group.sessionId);
    Save(wnd, QStringLiteral("member_list_group"));

    auto* box = wnd.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));
    ASSERT_NE(box, nullptr);
    box->setText(QStringLiteral("li"));
    SearchHotUserInfoList hits;
    // Rows 0, 2 and 8 are Li Na, Qian Li and Lin Mei, the names in the list that contain "li" when
    // case is ignored.
    for (const int i : {0, 2, 8}) {
        SearchHotUserInfo hit;
        hit.gid = kMe + i;
        hit.account = QString::fromLatin1(names[i]).toLower().remove(QLatin1Char(' '));
        hit.chsName = QString::fromLatin1(names[i]);
        hit.stateIcon = QStringLiteral(":/common_res/status/10000_005.png");
        hits.push_back(hit);
    }
    ctrl._onSearchParticipantChanged(group.sessionId, box->text(), hits);
    Save(wnd, QStringLiteral("member_search"));
    box->clear();

    // An interconnected group: the own enterprise's block, then another's.
    ClientUtils::SetCurrentBuin(7);
    CSessionInfo rca = group;
    rca.sessionId = QStringLiteral("g-shots-rca");
    rca.type = 11;
    rca.members.clear();
    IMShowInfo rcaShow;
    for (int i = 0; i < 6; ++i) {
        // Rows 0 to 2 get ids 7 * base + 10 to 12, in the enterprise made current above; rows 3 to
        // 5 get 9 * base + 13 to 15. The owner, 7 * base + 11, is therefore in the first block and
        // the administrator, 9 * base + 14, in the second.
        const qint64 gid = (i < 3 ? 7 : 9) * ClientUtils::kGlobalGidBase + 10 + i;
        rca.members.insert(gid);
        IMShowMemberRow row;
        row.gid = gid;
        row.stateIconPath = QStringLiteral(":/common_res/status/10000_005.png");
        row.displayName = QString::fromLatin1(names[i]);
        rcaShow.members.push_back(row);
    }
    rca.initiator = 7 * ClientUtils::kGlobalGidBase + 11;
    rca.adminList = {9 * ClientUtils::kGlobalGidBase + 14};
    rcaShow.onlineCount = 4;
    wnd.ResetWnd();
    wnd.SetCurSession(rca);
    wnd.SetSidePage(1);
    wnd.ShowSidePanel(true);
    ctrl.Show(rca, rcaShow);
    ctrl._resetMultiPaticipantList(rca.sessionId);
    Save(wnd, QStringLiteral("member_list_interconnected"));
    // The current enterprise is set outside the window and the controller, so it would stay at 7
    // for later tests in the same process.
    ClientUtils::SetCurrentBuin(0);
}

} // namespace
