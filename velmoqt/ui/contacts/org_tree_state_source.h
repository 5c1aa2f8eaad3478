#pragma once

// The organisation tree's presence cycle wired to the process's presence and setting models: what
// the organisation controller calls once for the organisation tree. Main thread.

#include "org_tree_view.h"

#include <functional>
#include <memory>

class CSettingModel;
class CStateModel;

// The tree's state source over the two models; isLoggedIn is the main window controller's flag.
COrgTreeView::StateSource MakeOrgTreeStateSource(std::shared_ptr<CStateModel> states,
                                                 std::shared_ptr<CSettingModel> settings,
                                                 std::function<bool()> isLoggedIn);

// Sets that source, routes the presence model's pushes to the tree and starts its 1000 ms cycle.
void StartOrgTreePresence(COrgTreeView* tree, const std::shared_ptr<CStateModel>& states,
                          const std::shared_ptr<CSettingModel>& settings, std::function<bool()> isLoggedIn);
