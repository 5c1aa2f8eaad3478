// Remote desktop from the chat window: the viewer side and the sharing side.

#include "controller/im_controller.h"

#include "view/im_wnd.h"

void CIMController::StopRemoteDesktopHelpers()
{
    if (CIMWnd* wnd = _imWnd()) {
        wnd->StopRemoteDesktopHelpers();
    }
}
