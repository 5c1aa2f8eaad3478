// The pickers over the real organisation, search and session models against the fake enterprise,
// signed in as alice (gid 55), driven as a user would from timers inside their modal loops: the
// main window's group-chat button opens the member picker, a ticked department lists its users
// once and OK creates the group on the server; the forward picker hands a recent session and a
// searched colleague to its callback; and "Create new chat session" creates a one-to-one session
// and closes both windows.

#include "model_e2e_env.h"

#include "ui/pickers/forward_select_sess_controller.h"
#include "ui/main_window/main_wnd_controller.h"
#include "ui/pickers/picker_backend.h"
#include "ui/application/application.h"
#include "ui/pickers/org_select_wnd.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/contacts/search/main_search_list_view.h"

#include "client_utils/session_id.h"
#include "org_model.h"
#include "search_data_mgr.h"
#include "search_model.h"
#include "sqlcipher_loader.h"
#include "state_data_mgr.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using velmo::net_test::SignedInEnterprise;

// main hands the addresses of these two variables to RunTestsSignedIn, and each SetUp passes their
// values on to PrepareManagers, so the tests in this program share one enterprise.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

// Limits two separate waits: the whole run of a Driver, counted once from Start and not afresh for
// each step, and the wait for the group-created signal after the picker has closed.
constexpr int kWaitMs = 20000;
constexpr qint64 kBob = 56;
constexpr qint64 kCarol = 57;
constexpr qint64 kDave = 58;

// The visible picker window of that type, if any.
COrgSelectWnd* ShownPicker(int type)
{
    // The main window opens its picker without giving the test a pointer, so the window is looked
    // up among the top-level widgets. Hidden pickers are passed over, which lets nullptr also mean
    // that a picker has been closed.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* wnd = qobject_cast<COrgSelectWnd*>(top);
        if (wnd && wnd->isVisible() && wnd->WndType() == type) {
            return wnd;
        }
    }
    return nullptr;
}

// Steps run one after the other from a timer, each until it says it is done; a step that never
// finishes fails the test when the deadline passes and closes every picker.
class Driver {
public:
    // Steps capture the test's locals by reference, so those locals must be declared before the
    // Driver: it is then destroyed first and its timer cannot run a step on dead variables.
    void Add(std::function<bool()> step) { m_steps.push_back(std::move(step)); }
    void Start()
    {
        m_deadline.start();
        // The timer fires in whichever event loop is running, including a picker's modal loop.
        // That is how steps go on while the test body is blocked in the call that opened the
        // window.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // At most one step completes per tick. A step that returns false is called again on
            // the next tick, so everything it does before returning false must bear repeating.
            if (m_next < m_steps.size() && m_steps[m_next]()) {
                ++m_next;
            }
            // Checked after the step has had its try, so a step that succeeds on a late tick hands
            // over to the next one, which is then reported if steps remain. The message needs
            // m_next before it is moved to the end, where no step runs any more.
            if (m_next < m_steps.size() && m_deadline.elapsed() > kWaitMs) {
                ADD_FAILURE() << "step " << m_next << " did not finish";
                m_next = m_steps.size();
                // Closing the visible pickers ends their modal loops, so the blocked test body
                // gets control back instead of hanging.
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (qobject_cast<COrgSelectWnd*>(top) && top->isVisible()) {
                        top->close();
                    }
                }
            }
        });
        m_timer.start(30);
    }
    // False when the modal loop returned before all steps had run: a picker that closes itself
    // after the first of five steps leaves m_next at 1.
    [[nodiscard]] bool Finished() const { return m_next == m_steps.size(); }

private:
    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_deadline;
};

// Builds the organisation and search models on top of the base fixture's session model and
// installs them as the process-wide picker backend. TearDown has to undo both, since the backend
// and the recent-session source are static and would reach into the next test.
class PickersE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // A skip or fatal failure inside PrepareManagers only returns from that function, so it
        // has to be checked here before the managers are used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        QVector<CSessionInfo> sessions;
        QVector<CSessionInfo> dropped;
        int code = 0;
        bool listed = false;
        // The thread is joined at once, so the call is still synchronous and the lambda may write
        // to the locals by reference.
        std::thread([&] { listed = m_context->session->GetRecentSessListFromNet(sessions, dropped, 100, code); })
            .join();
        ASSERT_TRUE(listed) << code;
        AddSearchManager();
        m_context->state = std::make_shared<CStateDataMgr>();
        m_search = model_tasks::MakeSharedQObject<CSearchModel>();
        m_search->Init();
        m_org = model_tasks::MakeSharedQObject<COrgModel>();
        m_org->SetStateModel(m_states);
        m_org->Init();
        // The group member limit comes from the settings.
        AddSettingManager();
        SignIn();
        // Comes last, when all three models exist and the sign-in has been made.
        CPickerBackend::Models models{m_org, m_search, m_model};
        IPickerBackend::Set(std::make_shared<CPickerBackend>(models, [] { return kAlice; }, [] { return 1; }));
    }
    void TearDown() override
    {
        // The backend was built from the models, so it is taken away before they are released and
        // waited for. The managers in the context go after the models, and the base fixture cleans
        // up last.
        IPickerBackend::Set(nullptr);
        CForwardSelectSessController::SetRecentSessSource({});
        velmo::model_test::ReleaseAndWait(m_search);
        velmo::model_test::ReleaseAndWait(m_org);
        m_context->search.reset();
        m_context->state.reset();
        SignedInModelTest::TearDown();
    }

    std::shared_ptr<CSearchModel> m_search;
    std::shared_ptr<COrgModel> m_org;
};

TEST_F(PickersE2e, GroupChatButtonTicksADepartmentAndCreatesTheGroup)
{
    // Both spies must exist before the picker opens, because the answer may come while its modal
    // loop is still running.
    QSignalSpy created(m_model.get(), &CSessionModel::onCreateMultipleSessSucc);
    QSignalSpy failed(m_model.get(), &CSessionModel::onSessFail);
    std::vector<qint64> listed;
    COrgSelectWnd* wnd = nullptr;
    OrgSelectTreeModel* tree = nullptr;
    Driver driver;
    // Retried until the window is up and its tree holds department 1; until the window exists,
    // tree stays null and the step returns false.
    driver.Add([&] {
        wnd = ShownPicker(COrgSelectWnd::Members);
        tree = wnd ? wnd->GetOrgTreeView()->GetModel() : nullptr;
        return tree && tree->DeptNode(0, 1);
    });
    driver.Add([&] {
        // Emits the view's own signal, as a user opening the branch would cause. The children may
        // come later, so the next step keeps asking for department 3.
        emit wnd->GetOrgTreeView()->itemDeptExpand(tree->IndexOf(tree->DeptNode(0, 1)), true);
        return true;
    });
    driver.Add([&] {
        TreeNode* sales = tree->DeptNode(0, 3);
        if (sales == nullptr) {
            return false;
        }
        // A click on the tick box has two halves, the model's state and the view's signal, and the
        // test performs both.
        tree->Toggle(tree->IndexOf(sales));
        emit wnd->GetOrgTreeView()->onUIDeptSelIconClick(0, 3, 0);
        return true;
    });
    driver.Add([&] {
        listed = wnd->GetSelectedUserGids();
        return listed.size() >= 2 && wnd->IsOkBtnEnabled();
    });
    driver.Add([&] {
        // Late answers would add a user twice.
        QTest::qWait(300);
        // Read again after the pause and before the click. A late duplicate would make the list
        // 57, 57, 58 and fail the comparison below, which the earlier reading could have missed.
        listed = wnd->GetSelectedUserGids();
        wnd->findChild<QPushButton*>(QStringLiteral("okBtn"))->click();
        return true;
    });
    driver.Start();

    CMainWndController main;
    CMainWndController::Hooks hooks;
    hooks.groupMemberLimit = [] { return -1; };
    hooks.openMemberPicker = &CApplication::OpenMemberPicker;
    main.SetHooks(hooks);
    // Called directly, so it does not return until the picker is done. The driver must therefore
    // already be started.
    QMetaObject::invokeMethod(&main, "_onUICreateSessBtnClick", Qt::DirectConnection);

    EXPECT_TRUE(driver.Finished());
    // Sorted because the order in which users were added is not what is being tested.
    std::vector<qint64> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    // Sales holds carol and dave (also in Sales North); erin has left.
    EXPECT_EQ(sorted, (std::vector<qint64>{kCarol, kDave}));
    // QSignalSpy::wait only notices new emissions, so a signal already recorded during the modal
    // loop is looked for first. On a timeout the message carries the text of the failure signal,
    // if one came.
    ASSERT_TRUE(!created.isEmpty() || created.wait(kWaitMs)) << (failed.isEmpty() ? "" : failed.at(0).at(1).toString().toStdString());
    const CSessionInfo group = created.at(0).at(1).value<CSessionInfo>();
    EXPECT_FALSE(group.sessionId.isEmpty());
    for (const qint64 gid : {kCarol, kDave}) {
        EXPECT_EQ(group.members.count(gid), 1u) << gid;
    }
}

TEST_F(PickersE2e, ForwardPickerHandsARecentSessionAndASearchedColleague)
{
    SessionItemInfo engineering(QStringLiteral("g-engineering"), 0);
    engineering.sessType = 1;
    engineering.isGroup = true;
    engineering.title = QStringLiteral("Engineering");
    CForwardSelectSessController::SetRecentSessSource([engineering] { return QVector<SessionItemInfo>{engineering}; });
    auto picker = std::make_shared<CForwardSelectSessController>();
    std::vector<QSet<QString>> done;
    // Collected in a vector rather than a single set, so that a size of 1 proves the callback ran
    // exactly once.
    picker->SetSelectDoneCallback([&done](const QSet<QString>& ids) { done.push_back(ids); });
    COrgSelectWnd* wnd = picker->Window();
    CMainSearchListView* hits = wnd->GetForwardSessSearchListView();
    Driver driver;
    driver.Add([&] { return wnd->isVisible(); });
    driver.Add([&] {
        QStandardItemModel* recent = wnd->GetForwardSessTreeView()->GetModel();
        // The source supplies a single session, yet the click goes to row 1: row 0 is not that
        // session.
        emit wnd->GetForwardSessTreeView()->clicked(recent->index(1, 0));
        wnd->GetSearchLineEdit()->setText(QStringLiteral("carol"));
        return true;
    });
    driver.Add([&] {
        // Search results arrive some time after the text is set, so the rows are scanned on each
        // tick until carol turns up as a user hit.
        const auto& rows = hits->GetModel()->Rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].type == int32_t(SearchItemType::SelectUser) && rows[i].gid == kCarol) {
                emit hits->itemClicked(hits->GetModel()->index(i));
                return true;
            }
        }
        return false;
    });
    driver.Add([&] {
        wnd->findChild<QPushButton*>(QStringLiteral("okBtn"))->click();
        return true;
    });
    driver.Start();
    picker->ShowSelectWnd();

    EXPECT_TRUE(driver.Finished());
    ASSERT_EQ(done.size(), 1u);
    // The recent session comes back under its own id, while the colleague comes back as the id of
    // the one-to-one session between alice and carol.
    EXPECT_EQ(done[0], (QSet<QString>{QStringLiteral("g-engineering"), ClientUtils::MakeSingleSessId(kAlice, kCarol)}));
}

TEST_F(PickersE2e, CreateNewChatFromTheForwardPickerOpensAOneToOneSessionAndClosesBoth)
{
    auto picker = std::make_shared<CForwardSelectSessController>();
    std::vector<QSet<QString>> done;
    picker->SetSelectDoneCallback([&done](const QSet<QString>& ids) { done.push_back(ids); });
    COrgSelectWnd* forward = picker->Window();
    COrgSelectWnd* members = nullptr;
    Driver driver;
    driver.Add([&] { return forward->isVisible(); });
    driver.Add([&] {
        // The member picker's modal loop must not run inside this timer, which would stop firing.
        QTimer::singleShot(0, forward->findChild<QToolButton*>(QStringLiteral("createSessionBtn")), &QToolButton::click);
        return true;
    });
    driver.Add([&] {
        // Null until the second window is visible. The search text is set only on the tick that
        // finds it, since the step then returns true.
        members = ShownPicker(COrgSelectWnd::Members);
        if (members) {
            members->GetSearchLineEdit()->setText(QStringLiteral("bob"));
        }
        return members != nullptr;
    });
    driver.Add([&] {
        CParticipantItemModel* rows = members->GetSearchModel();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->item(row)->data(kParticipantInfoRole).value<ParticipantItemInfo>().userId == kBob) {
                // The check state is set in the model and the window's handler is then called by
                // hand, in the order a tick in the list would have them.
                rows->setData(rows->index(row, 0), true, Qt::CheckStateRole);
                members->_onUserSelChanged(rows->index(row, 0));
                return true;
            }
        }
        return false;
    });
    driver.Add([&] {
        members->findChild<QPushButton*>(QStringLiteral("okBtn"))->click();
        return true;
    });
    driver.Start();
    picker->ShowSelectWnd();

    EXPECT_TRUE(driver.Finished());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], QSet<QString>{ClientUtils::MakeSingleSessId(kAlice, kBob)});
    // One OK in the member picker must finish both windows; the forward picker's own OK button is
    // never clicked.
    EXPECT_FALSE(forward->isVisible());
    EXPECT_EQ(ShownPicker(COrgSelectWnd::Members), nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Widgets need a QApplication, so it is created before any test can run.
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
