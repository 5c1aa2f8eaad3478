/*
 * Gives the window an object name by which style sheets can select it.
 */
#include "custom_window.h"

CCustomWindow::CCustomWindow(QWidget* parent)
    : CWinWindow(parent)
{
    setObjectName("CCustomWindow");
}

CCustomWindow::~CCustomWindow() = default;
