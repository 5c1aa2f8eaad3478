#include "opengl_mode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// The line xcb writes for each OpenGL context asked for without a GL integration: the web engine
// asks for one at start-up, and never uses it when it draws without a GPU.
constexpr char kNoGlContext[] = "QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled";
QtMessageHandler g_nextHandler = nullptr;

// An X error about a window that was gone by the time the server read the request (a popup or a
// drag image closed meanwhile): a race of the display's, harmless, and nothing a user should read.
bool IsGoneWindowRace(const QMessageLogContext& context, const QString& message)
{
    return context.category != nullptr && qstrcmp(context.category, "qt.qpa.xcb") == 0 &&
           message.startsWith(QLatin1String("QXcbConnection: XCB error: 3 (BadWindow)"));
}

void WithoutNoGlContextWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A hidden page the engine may not put to sleep while its debugging port is open stays awake.
    const bool devToolsKeepAwake = message.startsWith(QLatin1String("setLifecycleState: failed to transition")) &&
                                   message.endsWith(QLatin1String("DevTools open"));
    if (type == QtWarningMsg &&
        (message == QLatin1String(kNoGlContext) || IsGoneWindowRace(context, message) || devToolsKeepAwake)) {
        return;
    }
    if (g_nextHandler) {
        g_nextHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    std::fflush(stderr);
}

} // namespace

void QuietNoGlContextWarning()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        g_nextHandler = qInstallMessageHandler(WithoutNoGlContextWarning);
    }
}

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
        QuietNoGlContextWarning();
    }
    ApplyOpenGlMode(true);
    return true;
}
