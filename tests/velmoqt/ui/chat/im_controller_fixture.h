#pragma once
// The chat controller wired to a test's chat window, shown, as the main window would wire it.

#include "ui/chat/controller/im_controller.h"
#include "ui/chat/im_wnd.h"

inline void WireToWindow(CIMController& ctrl, CIMWnd& wnd)
{
    wnd.resize(900, 700);
    wnd.show();
    CIMController::Hooks hooks;
    hooks.imWnd = [&wnd] { return &wnd; };
    hooks.mainWnd = [&wnd]() -> QWidget* { return &wnd; };
    ctrl.SetHooks(hooks);
}
