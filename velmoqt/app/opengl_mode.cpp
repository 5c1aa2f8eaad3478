#include "opengl_mode.h"

#include <QCoreApplication>

void ApplyOpenGlMode(bool software)
{
    if (!software) {
        return;
    }
    // Inherited by the web engine's renderer processes.
    qputenv("QMLSCENE_DEVICE", "softwarecontext");
    qputenv("QT_OPENGL", "software");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL, true);
}
