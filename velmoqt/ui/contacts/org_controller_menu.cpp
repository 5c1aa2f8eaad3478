// The organisation trees' menus, the double click and the send-message action.

#include "org_controller.h"
#include "workspace_answer.h"

#include "ui/chat/controller/im_controller.h"
#include "workspace_controller.h"
#include "org_item_data.h"
#include "ui/shared/popup_menu.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "model/app_model.h"
#include "model/session_model.h"
#include "model/workspace_model.h"
#include "platform/log_stream_qt.h"

#include <QAction>

namespace {

// Builds the context menus of departments, users and groups for both trees, and opens chats from a
// menu or a double click. Each menu handler creates a menu, fills it through AddEntry() and gives
// it to _runMenu(), which shows and deletes it. Entries that depend on the workspace, such as
// adding or removing a favourite, are chosen while the menu is being filled, so that answer has to
// be there before the menu opens. The commands hold a shared pointer to the controller or to the
// model they need, which keeps it alive while the menu is open.
const char kWriter[] = "COrgController";


// Adds an entry that runs command when chosen.
template <class Command>
void AddEntry(QMenu* menu, const QString& text, Command command)
{
    QAction* action = menu->addAction(text);
    action->setShortcut(QKeySequence());
    // The menu is the context object, so deleting it ends the connection and releases what the
    // command captured, including the shared pointer to the controller.
    QObject::connect(action, &QAction::triggered, menu, command);
}

} // namespace

// Asks the session model for a one-to-one chat between the signed-in user and gid, under a fresh
// request id. Without a session model nothing happens.
void COrgController::_createSingleSess(qint64 gid)
{
    if (!m_models.session) {
        return;
    }
    const qint64 me = m_hooks.myGid ? m_hooks.myGid() : AppModel::GetInstance()->GetGid();
    m_models.session->PrepareCreateSingleSess(ClientUtils::CreateUuid(), me, gid);
}

void COrgController::_onSendMsgAction(qint64 gid)
{
    _createSingleSess(gid);
}

// Opens a chat for user rows of either tree; departments and other rows are left to the single
// click. It goes through the chat controller, while the menu's "Send messages" goes through the
// session model.
void COrgController::_onUITreeNodeDbClick(const QModelIndex& index)
{
    if (!index.isValid()) {
        ZLOG_ERROR << "onUIOrgTreeNodeDbClick QModelIndex is invalid";
        return;
    }
    const COrgItemData data = index.data(OrgItemRole::OrgDataRole).value<COrgItemData>();
    if (data.type != OrgItemKind::User && data.type != OrgItemKind::FreqDeptUser) {
        return;
    }
    // The chat controller lives on the main thread: it is called here, never from a worker.
    const auto im = m_hooks.imController ? m_hooks.imController() : nullptr;
    if (im) {
        im->_onSendMsg(data.gid);
    } else {
        ZLOG_INFO << "no chat controller to open the chat with" << data.gid;
    }
}

// Takes ownership of the menu. exec() returns only after the menu has closed, and a chosen command
// has run by then, so the menu can be deleted directly. The hook comes before exec(), since
// nothing after that call runs while the menu is open.
void COrgController::_runMenu(CMenu* menu, QPoint pos)
{
    if (m_hooks.menuShown) {
        m_hooks.menuShown(menu);
    }
    menu->exec(pos);
    delete menu;
}

// Departments of connected companies get no menu. Own ones get the two chat entries, SMS if
// enabled, and one entry to add or remove the favourite.
void COrgController::_onUiShowDeptMenu(int32_t deptId, bool isRca, QPoint pos)
{
    ZLOG_INFO << "show deptId:" << deptId;
    if (isRca) {
        return;
    }
    // Needs the controller to be owned by a shared_ptr; otherwise shared_from_this() throws.
    auto self = shared_from_this();
    auto* menu = new CMenu();
    AddEntry(menu, tr("Start a chat with direct members"), [self, deptId] {
        if (self->m_models.session) {
            self->m_models.session->CreateDeptSess(QString(), deptId, false);
        }
    });
    AddEntry(menu, tr("Start a chat with all members"), [self, deptId] {
        if (self->m_models.session) {
            self->m_models.session->CreateDeptSess(QString(), deptId, true);
        }
    });
    // SMS is offered only if the hook is set and says yes; an unset hook counts as no.
    if (m_hooks.smsEnabled && m_hooks.smsEnabled()) {
        AddEntry(menu, tr("Send SMS"), [self, deptId] {
            if (self->m_models.session) {
                self->m_models.session->CreateDeptSessForSMS(deptId);
            }
        });
    }
    const auto workspace = m_models.workspace;
    // The hook answers first, then the workspace model, whose reply is waited for. With neither,
    // the department counts as no favourite and the menu offers to add it.
    const bool favourite = m_hooks.isFavoriteDept ? m_hooks.isFavoriteDept(deptId)
                           : workspace ? WaitWorkspaceAnswer([&] { return workspace->IsFavoriteDept(deptId); }, kWriter)
                                       : false;
    if (favourite) {
        AddEntry(menu, tr("Remove from common department"), [self, deptId] {
            // The workspace controller is fetched when the entry is chosen, not when the menu is
            // built; if there is none, the entry does nothing.
            if (const auto w = self->m_hooks.workspaceController ? self->m_hooks.workspaceController() : nullptr) {
                w->RemFavoriteDept(deptId);
            }
        });
    } else {
        AddEntry(menu, tr("Add to common department"), [self, deptId] {
            if (const auto w = self->m_hooks.workspaceController ? self->m_hooks.workspaceController() : nullptr) {
                w->AddFavoriteDept(deptId);
            }
        });
    }
    _runMenu(menu, pos);
}

// Used for user rows of both trees. The frequent-contact and reminder entries each depend on an
// answer of their own, so a user can be one without the other.
void COrgController::_onUiShowUserMenu(qint64 gid, QPoint pos)
{
    auto self = shared_from_this();
    auto* menu = new CMenu();
    AddEntry(menu, tr("Send messages"), [self, gid] { self->_createSingleSess(gid); });
    if (m_hooks.smsEnabled && m_hooks.smsEnabled()) {
        AddEntry(menu, tr("Send SMS"), [self, gid] {
            if (self->m_models.session) {
                self->m_models.session->OpenSendSMS(gid);
            }
        });
    }
    // Users of a connected company get only the message and SMS entries; the workspace is not
    // asked about them.
    if (!ClientUtils::IsConnectedEnterpriseGid(gid)) {
        const auto workspace = m_models.workspace;
        const auto workspaceController = [self] {
            return self->m_hooks.workspaceController ? self->m_hooks.workspaceController() : nullptr;
        };
        const bool favourite =
            m_hooks.isFavoriteUser ? m_hooks.isFavoriteUser(gid)
            : workspace            ? WaitWorkspaceAnswer([&] { return workspace->IsFavoriteUser(gid); }, kWriter)
                                   : false;
        if (favourite) {
            AddEntry(menu, tr("Remove from frequent contacts"), [workspaceController, gid] {
                if (const auto w = workspaceController()) {
                    w->RemFavoriteUser(gid);
                }
            });
        } else {
            AddEntry(menu, tr("Add to frequent contacts"), [workspaceController, gid] {
                if (const auto w = workspaceController()) {
                    w->AddFavoriteUser(gid);
                }
            });
        }
        const bool reminded =
            m_hooks.isOnlineNotifyUser ? m_hooks.isOnlineNotifyUser(gid)
            : workspace                ? WaitWorkspaceAnswer([&] { return workspace->IsOnlineNotifyUser(gid); }, kWriter)
                                       : false;
        if (reminded) {
            AddEntry(menu, tr("Remove online reminder"), [workspace, gid] {
                if (workspace) {
                    // The reminder goes straight to the workspace model, not through the workspace
                    // controller. If the request fails, the handler just returns the gid and
                    // nothing is shown to the user.
                    workspace->RemOnlineNotifyUserList(gid).fail([gid] { return gid; });
                }
            });
        } else {
            AddEntry(menu, tr("Set as online reminder"), [workspace, gid] {
                if (workspace) {
                    workspace->AddOnlineNotifyUserList(gid).fail([gid] { return gid; });
                }
            });
        }
    }
    _runMenu(menu, pos);
}

// The rows behind this menu are already common groups, so the workspace is not asked and removal
// is offered without a check. Groups are known by session id, not by gid.
void COrgController::_onUiShowFavSessMenu(QString sessId, QPoint pos)
{
    auto self = shared_from_this();
    auto* menu = new CMenu();
    AddEntry(menu, tr("Send messages"), [self, sessId] {
        if (self->m_models.session) {
            self->m_models.session->OpenSess(QString(), sessId);
        }
    });
    if (m_hooks.smsEnabled && m_hooks.smsEnabled()) {
        AddEntry(menu, tr("Send SMS"), [self, sessId] {
            if (self->m_models.session) {
                self->m_models.session->OpenSendSMS(sessId);
            }
        });
    }
    AddEntry(menu, tr("Remove from Common Group"), [self, sessId] {
        if (const auto w = self->m_hooks.workspaceController ? self->m_hooks.workspaceController() : nullptr) {
            w->RemoveFavSess(sessId);
        }
    });
    _runMenu(menu, pos);
}
