/*
 * Asks the session model for a message's receipt state and puts the answer into the window kept
 * under the pair of session id and message id, making and connecting one when there is none. The
 * window's signals come back here: closing releases the table entry, and a list of gids opens a
 * chat. A shared_ptr must own the controller, since a pending answer holds a reference to it.
 */
#include "receipt_detail_sub_controller.h"

#include "receipt_detail_wnd.h"

#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "model/app_model.h"
#include "model/login_info.h"
#include "platform/log_stream_qt.h"

CReceiptDetailSubController::CReceiptDetailSubController(std::shared_ptr<CSessionModel> session)
    : m_sessionModel(std::move(session))
{
    // May still be null without an AppModel; the methods check for that before each use.
    if (!m_sessionModel) {
        if (AppModel* app = AppModel::GetInstance()) {
            m_sessionModel = app->GetSessionModel();
        }
    }
}

CReceiptDetailSubController::~CReceiptDetailSubController() = default;

qint64 CReceiptDetailSubController::_selfGid() const
{
    if (m_hooks.selfGid) {
        return m_hooks.selfGid();
    }
    AppModel* app = AppModel::GetInstance();
    return app ? app->GetLoginInfo().gid : 0;
}

CReceiptDetailWnd* CReceiptDetailSubController::Window(const QString& sessId, qint64 msgId) const
{
    return m_windows.Find({sessId, msgId});
}

void CReceiptDetailSubController::ShowReceiptDetail(qint64 msgId, const QString& sessId)
{
    if (!m_sessionModel) {
        return;
    }
    auto self = shared_from_this();
    m_sessionModel->GetReceiptStatus(sessId, msgId,
        [self, sessId, msgId](const CMsgInfo& msg, const CSessionModel::MemberNameMap& names) {
            self->_showReceipt(sessId, msgId, msg, names);
        });
}

void CReceiptDetailSubController::_showReceipt(const QString& sessId, qint64 msgId, const CMsgInfo& msg,
                                               const CSessionModel::MemberNameMap& names)
{
    CReceiptDetailWnd* wnd = Window(sessId, msgId);
    if (!wnd) {
        wnd = new CReceiptDetailWnd(sessId, msgId);
        connect(wnd, &CReceiptDetailWnd::onUiReceiptDetailWndOpenSess, this,
                &CReceiptDetailSubController::_onReceiptDetailWndOpenSess);
        connect(wnd, &CReceiptDetailWnd::onReceiptDetailWndClose, this,
                &CReceiptDetailSubController::_onReceiptDetailWndClose);
        // Centred only when created, so a window that is already open stays where the user put it.
        if (QWidget* chat = m_hooks.chatWindow ? m_hooks.chatWindow() : nullptr) {
            ClientUtils::MoveToParentCenter(wnd, chat);
        }
        m_windows.Add({sessId, msgId}, wnd);
    } else {
        wnd->activateWindow();
    }
    // The hook is read for each answer, so a refreshed window follows the current name mode; 2
    // applies when no hook is set.
    const int nameMode = m_hooks.nameDisplayMode ? m_hooks.nameDisplayMode() : 2;
    wnd->SetMsgSendStr(ClientUtils::FormatUserName(nameMode, msg.senderInfo.account, msg.senderInfo.chsName) +
                       QLatin1Char(' ') + ClientUtils::FormatFullDateTime(msg.sendTime));
    wnd->SetMsgContent(msg);
    wnd->SetSelfGid(_selfGid());
    wnd->SetReadMap(msg.receiptMap);
    wnd->SetNameImgMap(names);
    // Has to follow the setters: it hands the stored gid, read map and names to the tabs.
    wnd->Refresh();
    wnd->show();
}

void CReceiptDetailSubController::_onReceiptDetailWndClose(QString sessId, qint64 msgId)
{
    m_windows.Release({sessId, msgId});
}

void CReceiptDetailSubController::_onReceiptDetailWndOpenSess(QList<qint64> gids)
{
    // An empty list arrives when the create button is pressed with nobody left unread; the main
    // window is not brought forward either.
    if (gids.isEmpty()) {
        ZLOG_WARNING << "the receipt gidList is empty";
        return;
    }
    if (m_sessionModel) {
        // One gid opens the one-to-one chat with that member; two or more go into a new group
        // together.
        if (gids.size() == 1) {
            m_sessionModel->PrepareCreateSingleSess(QString(), _selfGid(), gids.first());
        } else {
            m_sessionModel->CreateMultipleSess(QString(), QString(), false,
                                               std::vector<qint64>(gids.begin(), gids.end()), true, false);
        }
    }
    if (m_hooks.activateMainWindow) {
        m_hooks.activateMainWindow();
    }
}
