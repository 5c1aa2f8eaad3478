#pragma once

// The kit's entry points, resolved by name by the client. Call them on the thread of a
// QApplication; the picking window itself always runs on that application's thread.

#include <cstdint>

extern "C" {

// Called with 1 when a picture was taken and put on the clipboard, 0 when the user cancelled.
// Runs on the application's thread.
using CaptureDoneCallback = void (*)(int result);

// Once, before any parameter is set. The argument is unused (null is fine). Returns 1.
int InitScreenCaptureW(const char16_t* reserved);
// Sets one option (capture_options.h). Text options take a pointer to a zero-terminated UTF-16
// text, copied at once. Returns 0 for an unknown index.
int InitCaptureParamW(int index, std::intptr_t value);
// Starts an interactive capture and returns at once: 1 when it was started, 0 when there is no
// application or a capture of the kit is already running (the callback then never comes).
// The text and the last seven arguments are unused.
int StartScreenCaptureW(const char16_t* reserved, CaptureDoneCallback callback, std::intptr_t, std::intptr_t,
                        std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);
}
