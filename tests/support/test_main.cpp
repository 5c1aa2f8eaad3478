#include <gtest/gtest.h>

#ifdef VELMO_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

// The application object lives for the whole run so tests can use event loops, timers and
// queued connections; tests that need the loop spin it themselves (QSignalSpy::wait, QTest::qWaitFor).
int main(int argc, char** argv)
{
    TestApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
