// Pictures of the picker windows for people to look at: the member picker with a loaded tree, a
// search and a selection, the forward picker with its recent sessions, and the announcement-editor
// picker, written to <build>/screenshots/pickers/ as "<name>@<scale>.png". ctest runs the program
// at QT_SCALE_FACTOR 1 and 1.5.

#include "fake_picker_backend.h"
#include "test_support.h"

#include "ui/pickers/announcement_editer_select_controller.h"
#include "ui/pickers/forward_select_sess_controller.h"
#include "ui/pickers/org_select_user_controller.h"
#include "ui/pickers/org_select_wnd.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/search/main_search_line_edit.h"

#include "client_utils/session_id.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo::picker_test;

namespace {

QString ShotPath(const QString& name)
{
    const QString dir = velmo::test::BinaryDir() + QStringLiteral("/screenshots/pickers");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QLatin1Char('@') + qEnvironmentVariable("QT_SCALE_FACTOR", "1")
           + QStringLiteral(".png");
}

// The ASSERT macros return only from this function, so after a failed picture the calling test
// still carries on with its next one.
void Shoot(QWidget* w, const QString& name)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << name.toStdString();
    // Exposure only means the window has reached the screen; the short pause lets pending layout
    // and painting happen before the grab.
    QTest::qWait(100);
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // An EXPECT, so that the window is still hidden when the file cannot be written.
    EXPECT_TRUE(image.save(ShotPath(name))) << ShotPath(name).toStdString();
    w->hide();
}

// Gives each test a fresh fake backend with one root department and two below it. It is installed
// process-wide, hence the reset in TearDown.
class PickerShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend = std::make_shared<FakePickerBackend>();
        backend->AddDept(1, 0, QStringLiteral("Acme Trading"));
        backend->AddDept(2, 1, QStringLiteral("Engineering"));
        backend->AddDept(3, 1, QStringLiteral("Sales and a department name long enough to be elided"));
        backend->AddUser(2, User(11, QStringLiteral("Ann Lee")));
        // The markup in this name makes the picture show whether a row draws names as plain text
        // or as formatting.
        backend->AddUser(2, User(12, QStringLiteral("Bob <b>Stone</b>")));
        backend->AddUser(2, User(kMe, QStringLiteral("Me")));
        backend->AddUser(3, User(13, QStringLiteral("张三")));
        backend->AddUser(3, User(14, QStringLiteral("李四")));
        IPickerBackend::Set(backend);
    }
    void TearDown() override { IPickerBackend::Set(nullptr); }

    std::shared_ptr<FakePickerBackend> backend;
};

TEST_F(PickerShots, MemberPicker)
{
    auto picker = std::make_shared<COrgSelectUserController>();
    // The fixed and preselected users are set before the window is initialised.
    picker->SetFixedUserGids({kMe});
    picker->SetSelectedUserGids({13});
    picker->_onUIInitWnd();
    COrgSelectWnd* wnd = picker->Window();
    OrgSelectTreeModel* tree = wnd->GetOrgTreeView()->GetModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->DeptNode(0, 1) != nullptr; }));
    // Parents come before children: departments 2 and 3 lie under 1, so 1 is expanded first. Each
    // round waits for the node, expands it and waits for its children.
    for (const int32_t dept : {1, 2, 3}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree->DeptNode(0, dept) != nullptr; }));
        emit wnd->GetOrgTreeView()->itemDeptExpand(tree->IndexOf(tree->DeptNode(0, dept)), true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree->DeptNode(0, dept)->ChildCount() > 0; }));
    }
    tree->Toggle(tree->IndexOf(tree->DeptNode(0, 2)));
    emit wnd->GetOrgTreeView()->onUIDeptSelIconClick(0, 2, 0);
    // The result is ignored on purpose, because the ASSERT after it reports the actual count.
    // Three rows are expected: 13 from the preselection plus 11 and 12 from department 2, with the
    // fixed kMe adding none.
    QTest::qWaitFor([&] { return wnd->GetSelectedModel()->rowCount() == 3; });
    ASSERT_EQ(wnd->GetSelectedModel()->rowCount(), 3);
    Shoot(wnd, QStringLiteral("member_picker_tree"));

    // The hits must be in place before the text is set, since the text is what starts the search.
    backend->hits[QStringLiteral("a")] = {Hit(11, QStringLiteral("Ann Lee")), Hit(kMe, QStringLiteral("Me")),
                                          Hit(15, QStringLiteral("Anna <i>Long</i> Name"))};
    wnd->GetSearchLineEdit()->setText(QStringLiteral("a"));
    QTest::qWaitFor([&] { return wnd->GetSearchModel()->rowCount() == 3; });
    ASSERT_EQ(wnd->GetSearchModel()->rowCount(), 3);
    Shoot(wnd, QStringLiteral("member_picker_search"));
}

TEST_F(PickerShots, ForwardPicker)
{
    SessionItemInfo peer(ClientUtils::MakeSingleSessId(kMe, 11), 0);
    peer.title = QStringLiteral("Ann Lee");
    peer.gender = 1;
    SessionItemInfo group(QStringLiteral("g-1"), 0);
    group.sessType = 1;
    group.isGroup = true;
    group.title = QStringLiteral("Engineering");
    // The sessions are captured by value, so the static source does not depend on this test's
    // locals.
    CForwardSelectSessController::SetRecentSessSource([peer, group] { return QVector<SessionItemInfo>{peer, group}; });
    auto picker = std::make_shared<CForwardSelectSessController>();
    QStandardItemModel* recent = picker->Window()->GetForwardSessTreeView()->GetModel();
    // Row 2 is the second of the two sessions, as the sessions start at row 1.
    emit picker->Window()->GetForwardSessTreeView()->clicked(recent->index(2, 0));
    Shoot(picker->Window(), QStringLiteral("forward_picker"));
    CForwardSelectSessController::SetRecentSessSource({});
}

TEST_F(PickerShots, AnnouncementPicker)
{
    IMShowInfo info;
    info.members = {{kMe, QStringLiteral(":/common_res/status/10000_006.png"), QStringLiteral("Me")},
                    {11, QStringLiteral(":/common_res/status/10000_006.png"), QStringLiteral("Ann Lee")},
                    {12, QStringLiteral(":/common_res/status/10000_005.png"), QStringLiteral("Bob Stone")}};
    // The set names 11, which is one of the three members listed in info.
    auto picker = std::make_shared<CSessAllowListGidsSelectController>(nullptr, info, QStringLiteral("g-1"),
                                                                       std::set<qint64>{11});
    Shoot(picker->Window(), QStringLiteral("announcement_picker"));
}

} // namespace
