/*
 * Keeps one announcement window per session id and turns its signals into calls on the session
 * model. ShowAnnouncementDetail creates or refills the window, then starts requests whose answers
 * arrive later and update it. Posting, deleting and confirming start from the window's signals,
 * and the close signal removes the window from the table. Later answers look the window up by
 * session id again, because it may have been closed meanwhile, and they hold a shared pointer to
 * the controller, so the controller must itself be owned by a shared_ptr.
 */
#include "announcement_sub_controller.h"

#include "check_detail_sub_controller.h"
#include "announcement_detail_wnd.h"

#include "custom_message_box.h"

#include "client_utils/gui/widget_helpers.h"
#include "model/app_model.h"
#include "model/session_model.h"
#include "model/workspace_model.h"

CAnnouncementSubController::CAnnouncementSubController(std::shared_ptr<CSessionModel> session,
                                                       std::shared_ptr<CWorkspaceModel> workspace)
    : m_sessionModel(std::move(session)), m_workspaceModel(std::move(workspace))
{
    // Models passed in by the caller win; the application's own fill just the gaps. Without an
    // application object they may stay null, which is why later uses test them.
    if (AppModel* app = AppModel::GetInstance()) {
        if (!m_sessionModel) {
            m_sessionModel = app->GetSessionModel();
        }
        if (!m_workspaceModel) {
            m_workspaceModel = app->GetWorkspaceModel();
        }
    }
    m_checkDetail = std::make_shared<CCheckDetailSubController>(m_sessionModel);
}

CAnnouncementSubController::~CAnnouncementSubController() = default;

qint64 CAnnouncementSubController::_selfGid() const
{
    if (m_hooks.selfGid) {
        return m_hooks.selfGid();
    }
    AppModel* app = AppModel::GetInstance();
    return app ? app->GetGid() : 0;
}

CAnnouncementDetailWnd* CAnnouncementSubController::Window(const QString& sessId) const
{
    return m_windows.Find(sessId);
}

void CAnnouncementSubController::ShowAnnouncementDetail(bool editable, const GroupAnnouncementInfo& info,
                                                        bool openInEditMode, bool deletable)
{
    // A copy, because the callbacks below run after the referenced info may be gone.
    const QString sessId = info.sessionId;
    CAnnouncementDetailWnd* wnd = Window(sessId);
    if (!wnd) {
        wnd = new CAnnouncementDetailWnd();
        wnd->SetSelfGid(_selfGid());
        wnd->setFixedSize(CAnnouncementDetailWnd::kWidth, CAnnouncementDetailWnd::kHeight);
        m_windows.Add(sessId, wnd);
        // Connected only when the window is created; doing it again on reuse would make one click
        // run its slot twice.
        connect(wnd, &CAnnouncementDetailWnd::onAnncouncementDetailWndClose, this,
                &CAnnouncementSubController::_onAnncouncementDetailWndClose);
        connect(wnd, &CAnnouncementDetailWnd::onAnncouncementChanged, this,
                &CAnnouncementSubController::_onAnnouncementChanged);
        connect(wnd, &CAnnouncementDetailWnd::onCheckedNumLabelClicked, this,
                &CAnnouncementSubController::_onCheckDetailBtnClicked);
        connect(wnd, &CAnnouncementDetailWnd::onCheckBtnClicked, this, &CAnnouncementSubController::_onCheckBtnClicked);
        wnd->SetAnnouncement(info);
        wnd->SetEditBtnVisible(editable);
        wnd->SetDeleteBtnVisible(deletable);
        if (QWidget* main = m_hooks.mainWindow ? m_hooks.mainWindow() : nullptr) {
            ClientUtils::MoveToParentCenter(wnd, main);
        }
        wnd->show();
    } else {
        wnd->SetAnnouncement(info);
        wnd->SetEditBtnVisible(editable);
        wnd->SetDeleteBtnVisible(deletable);
        if (wnd->isHidden()) {
            wnd->show();
        }
        wnd->activateWindow();
    }
    // Captured by the callbacks to keep the controller alive until they have run. shared_from_this
    // throws if no shared_ptr owns the controller.
    auto self = shared_from_this();
    if (m_workspaceModel) {
        m_workspaceModel->GetGroupAnnouncementSwitch().then([self, sessId, deletable](bool enabled) {
            if (CAnnouncementDetailWnd* found = self->Window(sessId)) {
                // The confirmation box needs both the workspace switch and the right to delete:
                // enabled true with deletable false still hides it.
                found->SetNeedCheckBoxVisible(enabled && deletable);
            }
        });
    }
    if (openInEditMode) {
        wnd->_onToEditAnnouncement();
    } else {
        wnd->ShowViewPage();
    }
    // An announcement that asks for no confirmation has no state or count to fetch.
    if (!info.isNeedCheck || !m_sessionModel) {
        return;
    }
    m_sessionModel->GetAnnouncementCheckStatus(sessId, _selfGid())
        .then([self, sessId](const std::pair<bool, bool>& status) {
            if (CAnnouncementDetailWnd* found = self->Window(sessId)) {
                found->SetCheckState(status.second);
            }
        });
    m_sessionModel->GetAnnouncementConfirmCount(sessId).then([self, sessId](int count) {
        if (CAnnouncementDetailWnd* found = self->Window(sessId)) {
            found->SetCheckedNum(count);
        }
    });
}

void CAnnouncementSubController::_onAnnouncementChanged(QString sessId, bool notifyAll, bool needCheck, bool lastAsk)
{
    // A QPointer, since the questions below wait for the user and the window can be destroyed in
    // that time.
    const QPointer<CAnnouncementDetailWnd> wnd = Window(sessId);
    if (!wnd) {
        return;
    }
    const GroupAnnouncementInfo edited = wnd->GetEditedAnnouncement();
    // Copied so that the model's callback depends on neither this controller nor the window, which
    // is closed before a late answer comes.
    const auto handle = m_hooks.handleSetAnnouncement;
    // One filled field is enough to post: an empty title with content "x" is posted, while both
    // fields empty means delete and leads to the other question.
    if (!edited.title.isEmpty() || !edited.content.isEmpty()) {
        if (notifyAll && lastAsk) {
            const auto answer = CCustomMessageBox::showQuestion(
                wnd, tr("Tip"), tr("The announcement will be visible to all members of the group.Sure to post?"),
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
            // Cancelling leaves the window open with the user's text in it.
            if (answer != QMessageBox::Ok || !wnd) {
                return;
            }
        }
        if (m_sessionModel) {
            m_sessionModel->SetAnnouncement(sessId, edited.title, edited.content, needCheck,
                [handle, notifyAll](bool ok, const GroupAnnouncementInfo& stored) {
                    if (handle) {
                        handle(ok, stored, notifyAll);
                    }
                });
        }
    } else {
        const auto answer = CCustomMessageBox::showQuestion(wnd, tr("Tip"), tr("Are you sure to delete the announcement?"),
                                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes || !wnd) {
            return;
        }
        if (m_sessionModel) {
            m_sessionModel->DeleteAnnouncement(sessId, QString(), QString(), needCheck,
                [handle](bool ok, const GroupAnnouncementInfo& stored) {
                    if (handle) {
                        // notifyAll is passed as false for a deletion, whatever the box said.
                        handle(ok, stored, false);
                    }
                });
        }
    }
    wnd->close();
}

void CAnnouncementSubController::_onCheckBtnClicked(QString sessId, qint64 gid)
{
    if (!m_sessionModel) {
        return;
    }
    auto self = shared_from_this();
    m_sessionModel->SetAnnouncementChecked(sessId, gid).then([self, sessId](bool checked) {
        if (CAnnouncementDetailWnd* found = self->Window(sessId)) {
            found->SetCheckState(checked);
        }
        // The signal carries the opposite of the new state: checked true is sent as unchecked
        // false.
        emit self->m_sessionModel->onShowUncheckedAnnoce(sessId, !checked);
        // Fetched only after the confirmation was answered, so the count is asked for once that
        // step is over.
        self->m_sessionModel->GetAnnouncementConfirmCount(sessId).then([self, sessId](int count) {
            if (CAnnouncementDetailWnd* found = self->Window(sessId)) {
                found->SetCheckedNum(count);
            }
        });
    });
}

void CAnnouncementSubController::_onCheckDetailBtnClicked(QString sessId, qint64 gid)
{
    m_checkDetail->ShowCheckDetail(sessId, gid);
}

void CAnnouncementSubController::_onAnncouncementDetailWndClose(QString sessId)
{
    m_windows.Release(sessId);
}
