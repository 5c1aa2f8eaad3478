#pragma once

// The program's whole run: the attributes that must precede the application object, the
// application object (which may find that this start only hands its request over), the
// process-wide look, the crash handler, the application's start and the event loop. Returns 0.

#include <functional>

class CApplication;

// afterInit, when given, runs once the application has started (a benchmark's hook).
int RunVelmoqt(int argc, char** argv, const std::function<void(CApplication&)>& afterInit = {});
