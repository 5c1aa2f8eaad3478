/*
 * Joins three answers that arrive one after another (who confirmed, who belongs to the session,
 * how they are named) into one window per session. ShowCheckDetail runs the chain, and _showCheck
 * turns the results into a map from gid to confirmed, making the window on a first request and
 * refilling it while it is open. The window's close signal comes back here to release its table
 * entry.
 */
#include "check_detail_sub_controller.h"

#include "check_detail_wnd.h"

#include "screen_placement.h"

#include <QPointer>
#include "model/app_model.h"

CCheckDetailSubController::CCheckDetailSubController(std::shared_ptr<CSessionModel> session)
    : m_sessionModel(std::move(session))
{
    // With no model passed in and none from AppModel the pointer stays null, and ShowCheckDetail
    // then does nothing.
    if (!m_sessionModel) {
        if (AppModel* app = AppModel::GetInstance()) {
            m_sessionModel = app->GetSessionModel();
        }
    }
}

CCheckDetailSubController::~CCheckDetailSubController() = default;

CCheckDetailWnd* CCheckDetailSubController::Window(const QString& sessId) const
{
    return m_windows.Find(sessId);
}

void CCheckDetailSubController::ShowCheckDetail(const QString& sessId, qint64 leaveOut)
{
    if (!m_sessionModel) {
        return;
    }
    // Each step holds this pointer, so the controller outlives the requests; it must therefore
    // itself be owned by a shared_ptr.
    auto self = shared_from_this();
    m_sessionModel->GetAnnouncementCheckedList(sessId).then([self, sessId, leaveOut](const std::set<qint64>& confirmed) {
        // The members of the announcement's own group, whatever the chat window shows meanwhile.
        auto members = self->m_hooks.sessionMembers
                           ? self->m_hooks.sessionMembers(sessId)
                           : self->m_sessionModel->GetSessInfoFromLocal(sessId).then(
                                 [](const CSessionInfo& info) { return info.members; });
        members.then([self, sessId, leaveOut, confirmed](const std::set<qint64>& gids) {
            self->m_sessionModel->GetNameAndImgFromGidList(gids).then(
                [self, sessId, leaveOut, confirmed, gids](const CSessionModel::MemberNameMap& names) {
                    self->_showCheck(sessId, leaveOut, confirmed, gids, names);
                });
        });
    });
}

void CCheckDetailSubController::_showCheck(const QString& sessId, qint64 leaveOut, const std::set<qint64>& confirmed,
                                           const std::set<qint64>& members, const CSessionModel::MemberNameMap& names)
{
    CCheckDetailWnd* wnd = Window(sessId);
    const bool made = wnd == nullptr;
    if (made) {
        wnd = new CCheckDetailWnd(sessId);
        connect(wnd, &CCheckDetailWnd::onCheckedDetailWndClose, this,
                &CCheckDetailSubController::_onCheckedDetailWndClose);
        m_windows.Add(sessId, wnd);
    } else {
        wnd->activateWindow();
    }
    // Confirmed {1, 2}, members {2, 3, 4} and leaveOut 4 give 1 and 2 true and 3 false: someone
    // who confirmed but is not among the members stays listed.
    QMap<qint64, bool> checkMap;
    for (qint64 gid : confirmed) {
        checkMap.insert(gid, true);
    }
    for (qint64 gid : members) {
        if (!confirmed.count(gid)) {
            checkMap.insert(gid, false);
        }
    }
    checkMap.remove(leaveOut);
    // The two setters only store their maps; Refresh hands them to the tabs and so must follow
    // both.
    wnd->SetCheckMap(checkMap);
    wnd->SetNameImgMap(names);
    wnd->Refresh();
    wnd->show();
    // Placed over the chat once the window manager has the window: one it maps takes its own
    // place over a position asked for before.
    if (QWidget* chat = made && m_hooks.chatWindow ? m_hooks.chatWindow() : nullptr) {
        const QPointer<CCheckDetailWnd> shown = wnd;
        const QPointer<QWidget> over = chat;
        (void)framix::ScreenGeometry(wnd);
        if (shown && over) {
            shown->move(framix::CentredOver(over, shown->size()));
        }
    }
}

void CCheckDetailSubController::_onCheckedDetailWndClose(QString sessId)
{
    // Runs inside the window's own closeEvent, which still uses the window after this returns.
    m_windows.Release(sessId);
}
