// The real screenshot kit on the X server: a region of a known picture on the screen is picked
// with the pointer and confirmed with Return, and lands in the chat input that asked.

#include "ui/shared/niuniuscreenshot.h"
#include "ui/shared/application_helpers.h"
#include "test_support.h"

#include "../x11_input.h"
#include "x11_pointer.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Four coloured quarters around (200, 200) of the screen.
class Quarters final : public QWidget {
public:
    // Without a frame and with the window manager bypassed, nothing shifts or decorates the
    // window, so its own coordinates are also the screen's.
    Quarters() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint) { setGeometry(0, 0, 400, 400); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, 200, 200, Qt::red);
        painter.fillRect(200, 0, 200, 200, Qt::green);
        painter.fillRect(0, 200, 200, 200, Qt::blue);
        painter.fillRect(200, 200, 200, 200, Qt::yellow);
    }
};

// Keeps the picture of the latest paste. The base handler is not called, so the document itself
// stays empty.
class RecordingEdit final : public QTextEdit {
public:
    QImage pasted;

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source->hasImage()) {
            pasted = qvariant_cast<QImage>(source->imageData());
        }
    }
};

TEST(ScreenshotKitOnScreen, APickedRegionIsPastedIntoTheChatInput)
{
    // The pointer and the Return key are driven through X11 helpers, so the test stops here on any
    // other platform plugin.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    Quarters quarters;
    quarters.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&quarters));
    QApplication::processEvents();

    // Set before GetInstance, so that the kit's folder is known when the instance is asked for.
    setHelperProgramDir(velmo::test::BuildPath("KIT_DIR"));
    CNiuNiuScreenshotInstance* screenshot = CNiuNiuScreenshotInstance::GetInstance();
    ASSERT_TRUE(screenshot->IsKitLoaded());
    int raises = 0;
    CNiuNiuScreenshotInstance::SetMainWndRaiser([&raises] { ++raises; });

    RecordingEdit input;
    ASSERT_TRUE(screenshot->Shot(&input));
    // The kit's overlay is reached only through its object name among the top-level windows,
    // polled for up to five seconds.
    QWidget* overlay = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&overlay] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() == "captureOverlay" && window->isVisible()) {
                    overlay = window;
                }
            }
            return overlay != nullptr;
        },
        5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));

    // A drag across the middle of the picture: 60 x 40 of each quarter.
    framix_test::PointerTo({140, 160});
    QTest::qWait(20);
    framix_test::PointerButton(true);
    // Four steps of (30, 20) lead from (140, 160) to (260, 240): a region of 120 x 80 with its
    // centre at (200, 200).
    for (int step = 1; step <= 4; ++step) {
        framix_test::PointerTo({140 + 30 * step, 160 + 20 * step});
        QTest::qWait(10);
    }
    framix_test::PointerButton(false);
    // Return confirms the selection, so it is sent only once the overlay shows its done button.
    ASSERT_TRUE(QTest::qWaitFor([overlay] { return overlay->findChild<QWidget*>("captureDoneBtn")->isVisible(); }, 5000));
    shell_test::TapReturn();

    ASSERT_TRUE(QTest::qWaitFor([screenshot] { return !screenshot->IsCapturing(); }, 5000));
    EXPECT_EQ(raises, 1);
    ASSERT_FALSE(input.pasted.isNull());
    // RGB32 has no alpha, so the pixels can be compared for equality with the opaque Qt colours.
    const QImage picture = input.pasted.convertToFormat(QImage::Format_RGB32);
    // The picture is expected in device pixels: at a ratio of 1.5 the region of 120 x 80 gives 180
    // x 120.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    EXPECT_EQ(picture.size(), QSize(qRound(120 * ratio), qRound(80 * ratio)));
    // Each sample lies about five pixels inside a corner, so a shifted, mirrored or wrongly scaled
    // region would show a wrong colour in at least one of them.
    EXPECT_EQ(QColor(picture.pixel(5, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(picture.pixel(picture.width() - 5, 5)), QColor(Qt::green));
    EXPECT_EQ(QColor(picture.pixel(5, picture.height() - 5)), QColor(Qt::blue));
    EXPECT_EQ(QColor(picture.pixel(picture.width() - 5, picture.height() - 5)), QColor(Qt::yellow));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), picture.size());
    // The raiser refers to the local counter and is set through a static call, so it must be gone
    // before the counter is.
    CNiuNiuScreenshotInstance::SetMainWndRaiser(nullptr);
    setHelperProgramDir({});
}

} // namespace
