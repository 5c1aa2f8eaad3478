// The web engine's process flags and caches, set before the first view: the flags given in the
// environment stay and win, and a page still loads with ours.
#include "ui/login/web_engine_setup.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

TEST(WebEngineSetup, AddsItsFlagsBesideTheGivenOnesAndTheEngineStillLoadsAPage)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --renderer-process-limit=3 --disable-gpu");
    PrepareWebEngine();
    const QStringList flags =
        QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_EQ(flags.filter(QStringLiteral("--renderer-process-limit")), QStringList{"--renderer-process-limit=3"});
    EXPECT_EQ(flags.count(QStringLiteral("--disable-gpu")), 1);
    EXPECT_TRUE(flags.contains(QStringLiteral("--disable-gpu-compositing")));
    EXPECT_FALSE(flags.contains(QStringLiteral("--in-process-gpu"))); // no GPU at all: nothing to fold in
    EXPECT_TRUE(flags.contains(QStringLiteral("--no-zygote")));       // the sandbox was off already
    // The engine's own error lines stay off the terminal (it reports each connection that only the
    // client's certificate rule accepts).
    EXPECT_TRUE(flags.contains(QStringLiteral("--log-level=3")));
    // Without a GPU the views draw the engine's frames without OpenGL.
    EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));

    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    EXPECT_EQ(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
    EXPECT_LE(profile->httpCacheMaximumSize(), 4 * 1024 * 1024);

    PrepareWebEngine(); // once only
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).split(QLatin1Char(' '),
                                                                                  Qt::SkipEmptyParts),
              flags);

    QWebEngineView view;
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.setHtml(QStringLiteral("<p>ok</p>"));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
}

} // namespace
