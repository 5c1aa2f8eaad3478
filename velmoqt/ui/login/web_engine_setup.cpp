#include "web_engine_setup.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>
#include <QWebEngineProfile>

namespace {

constexpr int kHttpCacheBytes = 2 * 1024 * 1024;

bool EnvSet(const char* name)
{
    const QByteArray value = qgetenv(name);
    return !value.isEmpty() && value != "0";
}

bool SoftwareRendering()
{
    return QCoreApplication::testAttribute(Qt::AA_UseSoftwareOpenGL) || EnvSet("LIBGL_ALWAYS_SOFTWARE") ||
           EnvSet("QT_XCB_FORCE_SOFTWARE_OPENGL") || qgetenv("QT_OPENGL") == "software";
}

} // namespace

void PrepareWebEngine()
{
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;

    // Flags the user or the environment set stay, and win over ours.
    const QString given = QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
    QStringList flags = given.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto add = [&flags](const QString& flag) {
        const QString name = flag.section(QLatin1Char('='), 0, 0);
        for (const QString& present : flags) {
            if (present.section(QLatin1Char('='), 0, 0) == name) {
                return;
            }
        }
        flags << flag;
    };
    // Our pages are few and our own: one renderer process holds them all.
    add(QStringLiteral("--renderer-process-limit=1"));
    // The engine's own lines below fatal stay off the terminal: it refuses and reports as an error
    // every first connection to an enterprise server whose certificate only the client's own rule
    // accepts (NotifyWebPage::ChainTrustedBy), then connects once it is accepted.
    add(QStringLiteral("--log-level=3"));
    // No GPU process: off when there is no real GPU, else on a thread of this process.
    if (SoftwareRendering() || flags.contains(QStringLiteral("--disable-gpu"))) {
        add(QStringLiteral("--disable-gpu"));
        add(QStringLiteral("--disable-gpu-compositing"));
        // The engine's frames come as pictures then: the views show them without OpenGL, which
        // spares the software rasteriser's contexts and their memory (tens of MB).
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    } else {
        add(QStringLiteral("--in-process-gpu"));
    }
    // Without the sandbox the zygote only costs a process; the sandbox is never turned off here.
    if (flags.contains(QStringLiteral("--no-sandbox")) || EnvSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        add(QStringLiteral("--no-zygote"));
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(QLatin1Char(' ')).toLocal8Bit());

    // The pages come from the program's resources: a small cache in memory is enough.
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setHttpCacheMaximumSize(kHttpCacheBytes);
}
