/*
 * Turns the presence and setting models into the callbacks a COrgTreeView polls, and starts its
 * cycle. Presence then reaches the tree two ways: a push only signals a change, and the tree
 * fetches the states through queryStates.
 */
#include "org_tree_state_source.h"

#include "model/setting_model.h"
#include "model/state_model.h"

COrgTreeView::StateSource MakeOrgTreeStateSource(std::shared_ptr<CStateModel> states,
                                                 std::shared_ptr<CSettingModel> settings,
                                                 std::function<bool()> isLoggedIn)
{
    COrgTreeView::StateSource source;
    // The lambdas hold the models by shared_ptr, so a model lives at least as long as the source.
    // Without a model done never runs, and the tree simply gets no answer.
    source.queryStates = [states](const std::set<qint64>& gids,
                                  std::function<void(std::vector<zr_gen::UserState>)> done) {
        if (states) {
            states->GetUserStateAsync(gids, [done](bool, std::vector<zr_gen::UserState> answer) { done(answer); });
        }
    };
    source.sortRule = [settings](std::function<void(int)> done) {
        if (settings) {
            // The tree's callback checks that the tree still exists.
            settings->GetOrgSortRule().then([done](int rule) { done(rule); });
        }
    };
    source.isLoggedIn = std::move(isLoggedIn);
    return source;
}

void StartOrgTreePresence(COrgTreeView* tree, const std::shared_ptr<CStateModel>& states,
                          const std::shared_ptr<CSettingModel>& settings, std::function<bool()> isLoggedIn)
{
    if (!tree) {
        return;
    }
    tree->SetStateSource(MakeOrgTreeStateSource(states, settings, std::move(isLoggedIn)));
    if (states) {
        // With the tree as receiver, Qt drops the connection when the tree is destroyed.
        QObject::connect(states.get(), &CStateModel::onUserStateChanged, tree, &COrgTreeView::_onUserStateChanged);
    }
    tree->StartStateRefresh();
}
