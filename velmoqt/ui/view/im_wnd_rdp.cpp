// Remote desktop from the chat window: the relay client and viewer this window starts.

#include "im_wnd.h"
#include "ui_im_wnd.h"

void CIMWnd::SetFrpServerAuthInfo(const QString& /*json*/) {}

void CIMWnd::ShowVncBtn(bool allowed)
{
    m_rdpBtnAllowed = allowed;
}

void CIMWnd::StopRemoteDesktopHelpers() {}
