#pragma once

// The switch between hardware and software rendering, applied before the application object
// exists and again when the OpenGL probe finds no usable context. On Linux OpenGL ES is never
// asked for (it breaks GLX); the software path is Mesa's software rasteriser.
void ApplyOpenGlMode(bool software);
