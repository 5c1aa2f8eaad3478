#include "opengl_mode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

bool HasGpuDevice(const QString& devDir)
{
    const QDir dri(devDir + QStringLiteral("/dri"));
    return !dri.entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty() ||
           QFileInfo::exists(devDir + QStringLiteral("/nvidiactl"));
}

bool ApplyNoGpuMode(const QString& devDir)
{
    if (HasGpuDevice(devDir)) {
        return false;
    }
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    ApplyOpenGlMode(true);
    return true;
}
