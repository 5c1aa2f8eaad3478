// The shared precompiled headers of the test programs (cmake/velmo.cmake).
#pragma once
#include "velmo_pch_widgets.h"
#ifdef __cplusplus
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtGui/QWindow>
#include <QtTest/qtestsystem.h>
#include <QtWidgets/QWidget>

#include <cstdlib>

namespace QTest {

// A wait ends when its event comes; its deadline only bounds a failure. VELMO_TEST_DEADLINE_SCALE
// (scripts/test sets it) stretches every deadline for a machine slower or busier than a developer's.
inline int VelmoDeadline(int ms)
{
    static const double scale = [] {
        const char* text = std::getenv("VELMO_TEST_DEADLINE_SCALE");
        const double value = text ? std::atof(text) : 1.0;
        return value > 1.0 ? value : 1.0;
    }();
    return static_cast<int>(ms * scale);
}

template <typename Functor>
bool VelmoWaitFor(Functor predicate, int timeout = 5000)
{
    return qWaitFor(predicate, VelmoDeadline(timeout));
}

inline bool VelmoWaitForWindowExposed(QWindow* window, int timeout = 5000)
{
    return qWaitForWindowExposed(window, VelmoDeadline(timeout));
}

inline bool VelmoWaitForWindowExposed(QWidget* widget, int timeout = 5000)
{
    return qWaitForWindowExposed(widget, VelmoDeadline(timeout));
}

inline bool VelmoWaitForWindowActive(QWindow* window, int timeout = 5000)
{
    return qWaitForWindowActive(window, VelmoDeadline(timeout));
}

inline bool VelmoWaitForWindowActive(QWidget* widget, int timeout = 5000)
{
    return qWaitForWindowActive(widget, VelmoDeadline(timeout));
}

} // namespace QTest

// A spy whose wait has the scaled deadline too.
class VelmoSignalSpy : public QSignalSpy {
public:
    using QSignalSpy::QSignalSpy;
    bool wait(int timeout = 5000) { return QSignalSpy::wait(QTest::VelmoDeadline(timeout)); }
};

// Every test's waits go through the scaled deadline.
#define qWaitFor VelmoWaitFor
#define qWaitForWindowExposed VelmoWaitForWindowExposed
#define qWaitForWindowActive VelmoWaitForWindowActive
#define QSignalSpy VelmoSignalSpy
#endif
