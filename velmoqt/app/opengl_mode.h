#pragma once

#include <QString>

// The switch between hardware and software rendering, applied before the application object
// exists and again when the OpenGL probe finds no usable context. On Linux OpenGL ES is never
// asked for (it breaks GLX); the software path is Mesa's software rasteriser.
void ApplyOpenGlMode(bool software);

// Whether devDir ("/dev") holds a graphics device node OpenGL could run on: a DRI card or render
// node, or the NVIDIA driver's control device.
bool HasGpuDevice(const QString& devDir);

// Without any GPU, OpenGL would be Mesa's software rasteriser: it loads LLVM (tens of MB resident)
// only to draw what Qt draws without OpenGL. Turns OpenGL off for the X connection (unless the
// environment chose an integration) and asks for software rendering; returns whether it did.
bool ApplyNoGpuMode(const QString& devDir);

// Takes out of the program's output the one warning that turning OpenGL off earns: xcb saying it
// cannot make the context the web engine asks for at start-up (and never uses). Every other
// message goes on as before.
void QuietNoGlContextWarning();
