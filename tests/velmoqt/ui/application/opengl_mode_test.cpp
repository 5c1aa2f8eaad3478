#include "app/opengl_mode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace {

TEST(OpenGlMode, AGpuIsADriNodeOrTheNvidiaControlDevice)
{
    struct Case {
        QStringList files;
        bool gpu;
    };
    // A dri folder alone does not count, only a card or render node in it does.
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
            // Opening a file for writing does not create its folders.
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(HasGpuDevice(dev.path()), c.gpu) << c.files.join(QLatin1Char(',')).toStdString();
    }
}

// Global because a Qt message handler is a plain function and cannot carry state.
QStringList g_heard;

void Hear(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_heard.append(message);
}

// Without OpenGL the start-up's one expected warning stays out of the output; the rest comes
// through to the handler there was before.
TEST(OpenGlMode, OnlyTheNoContextWarningIsKeptQuiet)
{
    // Hear must be installed before the filter, which passes on to the handler it finds.
    const QtMessageHandler before = qInstallMessageHandler(Hear);
    QuietNoGlContextWarning();
    QuietNoGlContextWarning(); // once is enough; a second call changes nothing
    qWarning("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled");
    qWarning("QXcbIntegration: something else");
    const QLoggingCategory xcb("qt.qpa.xcb");
    qCWarning(xcb, "QXcbConnection: XCB error: 3 (BadWindow), sequence: 863, resource id: 4194991, major code: 40 "
                   "(TranslateCoords), minor code: 0");
    qCWarning(xcb, "QXcbConnection: XCB error: 2 (BadValue)");
    qInfo("an ordinary line");
    // Of five messages two are dropped: the missing context and the BadWindow error. BadValue from
    // the same category gets through.
    EXPECT_EQ(g_heard, (QStringList{QStringLiteral("QXcbIntegration: something else"),
                                    QStringLiteral("QXcbConnection: XCB error: 2 (BadValue)"),
                                    QStringLiteral("an ordinary line")}));
    qInstallMessageHandler(before);
}

} // namespace
