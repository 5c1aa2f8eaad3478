#pragma once

// A real key press through the X server (XTest), as a user's hand gives it; the pointer's are
// tests/framix/x11_pointer.h. Apart from the tests because Xlib's macros clash with GoogleTest.
// Main thread.

namespace shell_test {

void TapReturn();
// Presses the keys named as X key symbols ("Control_L", "F9") in order and lets them go in reverse.
void TapCombo(const char* const* keysyms, int count);

} // namespace shell_test
