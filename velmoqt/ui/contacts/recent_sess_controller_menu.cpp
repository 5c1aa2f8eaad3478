// The recent-session list's row click, its context menu, and pinning.

#include "recent_sess_controller.h"
#include "workspace_answer.h"

#include "ui/shared/popup_menu.h"
#include "recent_sess_list_view.h"
#include "recent_sess_roles.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "model/session_model.h"
#include "model/workspace_model.h"
#include "platform/log_stream_qt.h"

#include <QAction>
#include <QDateTime>

namespace {

const char kMenuWriter[] = "CRecentSessController::_onUIShowContextMenu";

} // namespace

namespace {

// A workspace answer, waited for (the menu is built from the current state); false on failure.

} // namespace

// A single click and a double click take the same path. The click that comes ahead of a double
// click has already asked for the session, so the second request is dropped in _itemClick if that
// session is current and the window is shown by then.
void CRecentSessController::_onUIRecentSessListNodeClick(const QModelIndex& index)
{
    _itemClick(index);
}

void CRecentSessController::_onUIRecentSessListNodeDbClick(const QModelIndex& index)
{
    _itemClick(index);
}

// Row clicks and the menu's "Send message" both end here. A set hook replaces the whole step, the
// SMS branch included; with neither a hook nor a session model the request is dropped without a
// message.
void CRecentSessController::_openSess(const QString& reqId, const QString& sessId)
{
    if (m_hooks.openSess) {
        m_hooks.openSess(reqId, sessId);
        return;
    }
    if (!m_models.session) {
        return;
    }
    // An SMS session is not opened by id: its message history is fetched instead, and reqId goes
    // unused on this path.
    if (ClientUtils::IsSmsSessId(sessId)) {
        m_models.session->GetSmsHistoryMsgInfoList(true);
    } else {
        m_models.session->OpenSess(reqId, sessId);
    }
}

// Works from the id stored in the row, not from the row number, so the order of the list does not
// matter here.
void CRecentSessController::_itemClick(const QModelIndex& index)
{
    if (!index.isValid()) {
        ZLOG_ERROR << "RecentSessionListView QModelIndex is invalid";
        return;
    }
    const QString sessId = index.data(RecentSessRole::SessIdRole).toString();
    // An empty hook counts as "not shown", so the click then goes through even for the current
    // session.
    const bool shown = m_hooks.isIMWndShown && m_hooks.isIMWndShown();
    // The current session is skipped only while its window is shown. If the window is hidden, the
    // same click must still open it.
    if (!m_curSessId.isEmpty() && sessId == m_curSessId && shown) {
        return;
    }
    // Each click gets a fresh request id, whereas the menu's "Send message" passes an empty one.
    _openSess(ClientUtils::CreateUuid(), sessId);
}

// Builds the menu for the row under pos, runs it and deletes it before returning. The workspace
// questions and exec() both run event loops, during which the view, the row and the menu can
// vanish, so the view and the menu are held by QPointer and checked again after each wait.
void CRecentSessController::_onUIShowContextMenu(const QPoint& pos)
{
    const QPointer<CRecentSessListView> view = m_listView;
    if (view.isNull()) {
        return;
    }
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid()) {
        ZLOG_WARNING << "RecentSessionListView QModelIndex is invalid";
        return;
    }
    // All that the entries need is copied out of the index now. A QModelIndex must not be kept
    // across an event loop, because a change in the list can make it stale.
    const QString sessId = index.data(RecentSessRole::SessIdRole).toString();
    const int type = index.data(RecentSessRole::SessTypeRole).toInt();
    const bool pinned = index.data(RecentSessRole::StickyRole).toInt() != 0;
    const bool muted = index.data(RecentSessRole::NoDisturbRole).toBool();
    // Keeps the controller alive through the nested event loops, and the entries' lambdas hold it
    // too. shared_from_this() needs the controller to be owned by a shared_ptr already; otherwise
    // it throws.
    auto self = shared_from_this();

    // The menu is a child of the view, so it dies with the view. In that case guard turns null and
    // the deletes below do nothing.
    auto* menu = new CMenu(view);
    // Closing must not delete the menu, since this function deletes it itself on every path out.
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    menu->setFixedWidth(kMenuWidth);
    const QPointer<CMenu> guard = menu;
    connect(menu->addAction(tr("Send message")), &QAction::triggered, this, [self, sessId] {
        const bool shown = self->m_hooks.isIMWndShown && self->m_hooks.isIMWndShown();
        if (!self->m_curSessId.isEmpty() && sessId == self->m_curSessId && shown) {
            return;
        }
        self->_openSess(QString(), sessId);
    });
    const bool sms = m_hooks.smsEnabled && m_hooks.smsEnabled();
    // Offered for group types and for types 0 and 10, and only when the hook is set and answers
    // true.
    if (sms && (ClientUtils::IsGroupSessType(type) || type == 0 || type == 10)) {
        connect(menu->addAction(tr("Send SMS")), &QAction::triggered, this, [self, sessId] {
            if (self->m_models.session) {
                self->m_models.session->OpenSendSMS(sessId);
            }
        });
    }
    menu->addSeparator();
    // The entry does the opposite of the state read when the menu was opened: a row pinned then is
    // unpinned, even if its pin has changed meanwhile.
    connect(menu->addAction(pinned ? tr("Remove from Top") : tr("Sticky on Top")), &QAction::triggered, this,
            [self, sessId, pinned] { self->SetSticky(sessId, !pinned); });
    if (type == 1) {
        menu->addSeparator();
        const auto ask = [&] { return m_models.workspace->IsCommonGroupSess(sessId); };
        // The hook answers first, then the workspace model. With neither, the answer is false and
        // the menu offers "Add to Common Group".
        const bool common = m_hooks.isCommonGroupSess ? m_hooks.isCommonGroupSess(sessId)
                            : m_models.workspace      ? WaitWorkspaceAnswer(ask, kMenuWriter)
                                                      : false;
        // The answer came through an event loop: the list or its row may be gone.
        if (guard.isNull() || view.isNull() || !_hasRow(sessId)) {
            delete guard.data();
            return;
        }
        if (common) {
            menu->setFixedWidth(kWideMenuWidth);
            connect(menu->addAction(tr("Remove from Common Group")), &QAction::triggered, this, [self, sessId] {
                if (self->m_hooks.removeFavSess) {
                    self->m_hooks.removeFavSess(sessId);
                }
            });
        } else {
            connect(menu->addAction(tr("Add to Common Group")), &QAction::triggered, this, [self, sessId] {
                if (self->m_hooks.addFavoriteSess) {
                    self->m_hooks.addFavoriteSess(sessId);
                }
            });
        }
    }
    if (type == 0) {
        menu->addSeparator();
        // The favourite actions work on a gid, not on a session, so the other side's gid is taken
        // from the session id with the help of our own.
        const qint64 peer = ClientUtils::GetPeerGidFromSessId(sessId, _myGid());
        const auto ask = [&] { return m_models.workspace->IsFavoriteUser(peer); };
        const bool favourite = m_hooks.isFavoriteUser ? m_hooks.isFavoriteUser(peer)
                               : m_models.workspace   ? WaitWorkspaceAnswer(ask, kMenuWriter)
                                                      : false;
        // This is a second wait with its own event loop, so the same check is needed before the
        // menu is touched again.
        if (guard.isNull() || view.isNull() || !_hasRow(sessId)) {
            delete guard.data();
            return;
        }
        if (favourite) {
            menu->setFixedWidth(kWideMenuWidth);
            connect(menu->addAction(tr("Remove from frequent contacts")), &QAction::triggered, this, [self, peer] {
                if (self->m_hooks.remFavoriteUser) {
                    self->m_hooks.remFavoriteUser(peer);
                }
            });
        } else {
            connect(menu->addAction(tr("Add to frequent contacts")), &QAction::triggered, this, [self, peer] {
                if (self->m_hooks.addFavoriteUser) {
                    self->m_hooks.addFavoriteUser(peer);
                }
            });
        }
    }
    // File assistant, system and broadcast sessions can be neither muted nor removed, so they get
    // neither entry.
    if (!ClientUtils::IsFileAssistantSessId(sessId) && !ClientUtils::IsSystemSessId(sessId) &&
        !ClientUtils::IsBroadcastSessId(sessId)) {
        menu->addSeparator();
        menu->setFixedWidth(kWideMenuWidth);
        connect(menu->addAction(muted ? tr("Cancel &quot;Mute Notificaitons&quot;")
                                      : tr("Enable &quot;Mute Notificaitons&quot;")),
                &QAction::triggered, this, [self, sessId, muted] {
                    if (self->m_models.session) {
                        self->m_models.session->SetSessNoDisturb(sessId, !muted);
                    }
                });
        connect(menu->addAction(tr("Remove from list")), &QAction::triggered, this, [self, sessId] {
            // The row goes at once, without waiting for the session model, which is told next.
            self->RemoveSessFromList(sessId);
            if (self->m_models.session) {
                self->m_models.session->RemoveRecentSessList({sessId});
            }
        });
    }
    // The texts keep their entities as written; the menu shows them as the quotes they stand for.
    for (QAction* action : menu->actions()) {
        action->setText(action->text().replace(QLatin1String("&quot;"), QLatin1String("\"")));
    }
    if (m_hooks.menuShown) {
        m_hooks.menuShown(menu);
    }
    // pos is in viewport coordinates, as indexAt() above expects, so it is mapped through the
    // viewport and not through the view.
    menu->exec(view->viewport()->mapToGlobal(pos));
    // The right click may have moved the selection to another row; this puts it back on the
    // current session. The view is checked because exec() may have outlived it.
    if (!view.isNull()) {
        view->SelectSess(m_curSessId, false);
    }
    // Also frees the lambdas, and with them their shared hold on the controller.
    delete guard.data();
}

// Sends the request first and changes the row and the stored show info only once it has succeeded,
// so a refused pin leaves the list as it was. A session without a row is ignored.
void CRecentSessController::SetSticky(const QString& sessId, bool pin)
{
    ZLOG_INFO << "to set sticky sess at the top" << sessId;
    CRecentSessListView* view = _view();
    if (view == nullptr) {
        return;
    }
    SessionItemInfo item = _row(sessId);
    if (item.sessionId.isEmpty()) {
        return;
    }
    // One time serves the request, the row and the stored show info, so all three agree on when
    // the session was pinned.
    const qint64 now = _now();
    // The answer may come late. A weak pointer keeps a pending request from prolonging the
    // controller's life.
    const std::weak_ptr<CRecentSessController> weak = weak_from_this();
    auto done = [weak, item, pin, now](bool ok) mutable {
        const auto self = weak.lock();
        CRecentSessListView* list = self ? self->_view() : nullptr;
        // The row may have been removed while the request was under way; without the lookup, the
        // update could bring it back.
        if (!ok || list == nullptr || !list->GetItemMap().contains(item.sessionId)) {
            return;
        }
        item.isSticky = pin;
        if (pin) {
            item.stickyTime = now;
        }
        // The presence poll may have run since the row was copied, so the state is taken from the
        // map again, with 0 when nothing is recorded.
        if (item.sessType == 0 || item.sessType == 10) {
            item.userState = self->m_userStateMap.value(item.sessionId, 0);
        }
        // A pinned row is placed by StickItem, while an unpinned one has to find its place by time
        // again.
        if (pin) {
            list->StickItem(item);
        } else {
            list->UpdateItemByTime(item);
        }
        list->SelectSess(self->m_curSessId, false);
        // The show info kept by the controller must follow the row. There an unpinned session has
        // stick time 0.
        if (RecentSessShowInfo* stored = self->_findShowInfo(item.sessionId)) {
            stored->isSticky = pin;
            stored->stickTime = pin ? now : 0;
        }
    };
    const int32_t op = pin ? CSessionModel::kStickyAdd : CSessionModel::kStickyRemove;
    // With neither a hook nor a session model nothing is sent, done never runs and the row stays
    // unchanged.
    if (m_hooks.setSticky) {
        m_hooks.setSticky(op, sessId, now, done);
    } else if (m_models.session) {
        m_models.session->SetStickySession(op, sessId, now, done);
    }
}
