#pragma once

#include <functional>

class QWidget;

// How long a window that was shown may take to reach the screen before the work waiting for its
// first paint runs anyway (a window manager that never maps it, a minimised start).
constexpr int kFirstPaintFallbackMs = 1000;

// Runs work on the event loop's turn after window's first paint: once its native window has been
// exposed (the paint happens while the expose is handled), or after fallbackMs. A window that is
// already on screen, or not shown at all, has no first paint to wait for: work runs at once.
// Nothing runs when window is destroyed first. Main thread.
void RunAfterFirstPaint(QWidget* window, std::function<void()> work, int fallbackMs = kFirstPaintFallbackMs);
