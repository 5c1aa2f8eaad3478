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

} // namespace
