#include "app/opengl_mode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(OpenGlMode, AGpuIsADriNodeOrTheNvidiaControlDevice)
{
    struct Case {
        QStringList files;
        bool gpu;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{QStringLiteral("dri/by-path/.keep"), QStringLiteral("null")}, false},
        {{QStringLiteral("dri/card0")}, true},
        {{QStringLiteral("dri/renderD128")}, true},
        {{QStringLiteral("nvidiactl")}, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dev;
        ASSERT_TRUE(dev.isValid());
        for (const QString& name : c.files) {
            const QString path = dev.filePath(name);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(HasGpuDevice(dev.path()), c.gpu) << c.files.join(QLatin1Char(',')).toStdString();
    }
}

QStringList g_heard;

void Hear(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_heard.append(message);
}

// Without OpenGL the start-up's one expected warning stays out of the output; the rest comes
// through to the handler there was before.
TEST(OpenGlMode, OnlyTheNoContextWarningIsKeptQuiet)
{
    const QtMessageHandler before = qInstallMessageHandler(Hear);
    QuietNoGlContextWarning();
    QuietNoGlContextWarning(); // once is enough; a second call changes nothing
    qWarning("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled");
    qWarning("QXcbIntegration: something else");
    qInfo("an ordinary line");
    EXPECT_EQ(g_heard, (QStringList{QStringLiteral("QXcbIntegration: something else"), QStringLiteral("an ordinary line")}));
    qInstallMessageHandler(before);
}

} // namespace
