#include "app_main.h"

#include "core/log_message.h"
#include "core/heap_policy.h"
#include "platform/log_stream_qt.h"

#include "opengl_mode.h"
#include "qt_messages.h"

#include "ui/application/application.h"
#include "ui/shared/app_translations.h"
#include "ui/shared/caret_rest.h"
#include "client_utils/gui/widget_helpers.h"

#include "crashdump/qbreakpad_handler.h"
#include "platform/app_paths.h"
#include "platform/localization.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QOpenGLContext>
#include <QPixmapCache>
#include <QTextCodec>

#include <memory>
#include <unistd.h>

namespace {

// Without the Windows font the texts fall back to the CJK fonts Debian ships.
void SetApplicationFont()
{
    const QString family = QStringLiteral("Microsoft YaHei UI");
    QFont::insertSubstitutions(family, {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                        QStringLiteral("Droid Sans Fallback"), QStringLiteral("DejaVu Sans")});
    QFont font;
    font.setHintingPreference(ClientUtils::TextHinting());
    font.setFamily(family);
    QApplication::setFont(font);
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

int RunVelmoqt(int argc, char** argv, const std::function<void(CApplication&)>& afterInit)
{
    zr::ApplyHeapPolicy();
    SendQtMessagesToLog();
    // No driver probe on Linux: without a GPU device OpenGL stays off; with one, the OpenGL probe
    // below can still ask for software rendering.
    const bool noGpu = ApplyNoGpuMode(QStringLiteral("/dev"));
    // The web engine's views share the application's contexts; it must be set before the object.
    // Without OpenGL there is no context to share (asking for one only earns a warning).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, !noGpu);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setApplicationName(QCoreApplication::translate("main", "Velmo"));
    // The browser's sandbox cannot start as root; any other user keeps it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    auto app = std::make_unique<CApplication>(argc, argv);
    std::unique_ptr<QOpenGLContext> glContext;
    if (!noGpu) {
        glContext = std::make_unique<QOpenGLContext>();
        glContext->create();
        if (glContext->format().majorVersion() < 2) {
            ApplyOpenGlMode(true);
        }
    }
    QApplication::setStyle(QStringLiteral("windows"));
    if (app->IsNeedToAbort()) {
        glContext.reset();
        app.reset();
        return 0;
    }

    app->setStyleSheet(ReadText(QStringLiteral(":/qss/style.qss")));
    SetApplicationFont();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QCoreApplication::setOrganizationName(QStringLiteral("brenz"));
    QBreakpadHandler::instance()->setDumpPath(GetCrashDumpDir());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/main_wnd/300_050.ico")));

    app->Init();
    CaretRest::Install();
    if (afterInit) {
        afterInit(*app);
    }

    QPixmapCache::setCacheLimit(20000);
    // Qt's own dialogs in the language the user chose (none is needed for English).
    AppTranslations::InstallQt(CLocalization::GetLangCode());
    app->setStyleSheet(app->styleSheet());

    QApplication::exec();
    glContext.reset();
    app.reset();
    return 0;
}
