#pragma once

#include "framix_global.h"

#include <QRect>

class QWidget;

namespace framix {

// A widget's rectangle in global coordinates, taken from where its window really is. A window
// the window manager places itself is somewhere Qt learns of only with the window manager's
// configure notice; until then mapToGlobal answers from the position Qt asked for (often 0,0).
// A window that was shown but is not on the screen yet is waited for, up to waitMs, with the
// event loop running (user input excluded). Main thread.
FRAMIX_EXPORT QRect ScreenGeometry(const QWidget* widget, int waitMs = 1000);

// The top-left corner that centres a rectangle of the given size over the widget as it is on the
// screen, kept inside the screen's work area.
FRAMIX_EXPORT QPoint CentredOver(const QWidget* widget, const QSize& size);

} // namespace framix
