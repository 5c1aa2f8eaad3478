#pragma once

// Real pointer input through the X server (XTest), as a user's hand would give it. Kept apart
// from the tests because Xlib's macros clash with GoogleTest. Main thread.

class QPoint;

namespace framix_test {

void PointerTo(const QPoint& global);
void PointerButton(bool down);

} // namespace framix_test
