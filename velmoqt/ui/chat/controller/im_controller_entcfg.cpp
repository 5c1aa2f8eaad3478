// The chat controller and the enterprise's configuration: the remote-desktop relay and switch,
// the name display rule, and the receipt mode and SMS permission of the shown session.

#include "im_controller.h"

#include "ui/chat/im_wnd.h"

#include "client_utils/session_id.h"
#include "model/org_model.h"
#include "model/setting_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QTimer>

int CIMController::ReceiptModeFor(bool entReceiptOn, const QString& openList, const QString& sessId)
{
    if (entReceiptOn) {
        return 0;
    }
    return ReceiptListHas(openList, sessId) ? 2 : 1;
}

void CIMController::_connectEntCfg()
{
    if (m_settingModel) {
        _check(connect(m_settingModel.get(), &CSettingModel::onGetFrpServerAuthInfo, this,
                       &CIMController::_onGetFrpServerAuthInfo),
               "onGetFrpServerAuthInfo");
    }
    if (m_orgModel) {
        _check(connect(m_orgModel.get(), &COrgModel::onEntCommonCfgChanged, this,
                       &CIMController::_onEntCommonCfgChanged),
               "onEntCommonCfgChanged");
    }
}

void CIMController::_onGetFrpServerAuthInfo(QString json)
{
    if (CIMWnd* wnd = _imWnd()) {
        wnd->SetFrpServerAuthInfo(json);
    }
}

void CIMController::_onGetRemoteAssistanceOnOff(bool isOn)
{
    CIMWnd* wnd = _imWnd();
    if (!wnd) {
        return;
    }
    wnd->ShowVncBtn(isOn);
    // The switch is also the user's right to view a shared desktop, as when the session opened.
    wnd->SetRemoteDesktopPermission(1, isOn ? 1 : 0, std::string());
}

void CIMController::_onEntCommonCfgChanged()
{
    if (!m_settingModel) {
        return;
    }
    const QPointer<CIMController> self(this);
    m_settingModel->GetUserDisplaySortRule().then([self](int mode) {
        if (self) {
            self->m_nameDisplayMode = mode;
        }
    });
    // The settings copy follows the change on its own worker; read it a little later.
    QTimer::singleShot(kEntCfgRefreshDelayMs, this, [this] { _updateEntConfigState(); });
}

void CIMController::_updateEntConfigState()
{
    CIMWnd* wnd = _imWnd();
    if (!wnd || !m_settingModel) {
        return;
    }
    const QString sessId = wnd->GetSessionId();
    // Receipts belong to one-to-one and group sessions; an application session shows no button.
    const int type = wnd->GetSessType();
    if (!sessId.isEmpty() && (ClientUtils::IsSingleSessType(type) || ClientUtils::IsGroupSessType(type))) {
        wnd->SetReceiptMode(
            ReceiptModeFor(m_settingModel->GetEntReceiptSwitch(), m_settingModel->GetReceiptOpenSessList(), sessId));
    }
    emit wnd->onSendSMSPermissionChanged(_smsPermission());
}
