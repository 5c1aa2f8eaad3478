/*
 * Checks that work given to RunAfterFirstPaint waits for a shown window's first paint and then
 * runs once, runs before the call returns when there is nothing to wait for, and is dropped if the
 * window dies first.
 */
#include "ui/shared/first_paint.h"

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class CountingWidget final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

TEST(RunAfterFirstPaint, AShownWindowRunsTheWorkOnlyAfterItsFirstPaint)
{
    CountingWidget window;
    window.resize(200, 100);
    window.show();
    int ran = 0;
    int paintsWhenRun = -1;
    RunAfterFirstPaint(&window, [&] {
        ++ran;
        paintsWhenRun = window.paints;
    });
    // Painting needs the event loop, which has not run since show().
    EXPECT_EQ(ran, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran > 0; }, 5000));
    EXPECT_GE(paintsWhenRun, 1);
    QTest::qWait(50);
    EXPECT_EQ(ran, 1);

    // On screen already, or never shown: nothing to wait for.
    RunAfterFirstPaint(&window, [&] { ++ran; });
    EXPECT_EQ(ran, 2);
    QWidget hidden;
    RunAfterFirstPaint(&hidden, [&] { ++ran; });
    EXPECT_EQ(ran, 3);
}

TEST(RunAfterFirstPaint, AWindowDestroyedFirstRunsNothing)
{
    bool ran = false;
    {
        QWidget window;
        window.show();
        RunAfterFirstPaint(&window, [&] { ran = true; }, 10);
    }
    // Gives work that outlived its window time to run and be noticed.
    QTest::qWait(100);
    EXPECT_FALSE(ran);
}
