#pragma once

// A real wheel notch through the X server (XTest): buttons 4 (up) and 5 (down). Apart from the
// tests because Xlib's macros clash with GoogleTest. Main thread.

namespace msg_list_test {

void WheelNotch(bool down);

} // namespace msg_list_test
