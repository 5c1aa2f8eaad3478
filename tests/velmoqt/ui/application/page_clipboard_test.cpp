// Clipboard access of web pages: the client's own pages and nothing else without an enterprise
// signed in, following the page as it moves (Xvfb: a web page needs the engine).

#include "ui/application/page_clipboard.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <gtest/gtest.h>

namespace {

// True only when scripts may both reach the clipboard and paste from it.
bool ClipboardOn(QWebEnginePage& page)
{
    return page.settings()->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard) &&
           page.settings()->testAttribute(QWebEngineSettings::JavascriptCanPaste);
}

// The scheme decides: qrc pages ship inside the program, while web, loopback, local file and empty
// addresses are refused.
TEST(PageClipboard, OnlyTheClientsOwnPagesWithoutAnEnterprise)
{
    EXPECT_TRUE(MayPageUseClipboard(QUrl("qrc:/login/index.html")));
    EXPECT_FALSE(MayPageUseClipboard(QUrl("https://apps.example.com/")));
    EXPECT_FALSE(MayPageUseClipboard(QUrl("http://127.0.0.1/")));
    EXPECT_FALSE(MayPageUseClipboard(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(MayPageUseClipboard(QUrl()));
}

// The permission sits in the page's own settings and is taken back when the page moves elsewhere.
// The defaults must stay off, as other pages inherit from them.
TEST(PageClipboard, FollowsThePageAndNeverTouchesTheDefaults)
{
    QWebEnginePage page;
    FollowPageClipboardRule(&page);
    EXPECT_FALSE(ClipboardOn(page));
    page.setUrl(QUrl("qrc:/login/index.html"));
    // Loading is asynchronous, so the change is polled for, not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ClipboardOn(page); }, 20000));
    page.setUrl(QUrl("data:text/html,<p>elsewhere</p>"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ClipboardOn(page); }, 20000));
    EXPECT_FALSE(QWebEngineSettings::defaultSettings()->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
    EXPECT_FALSE(QWebEngineSettings::defaultSettings()->testAttribute(QWebEngineSettings::JavascriptCanPaste));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute takes effect only if set before
    // the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
