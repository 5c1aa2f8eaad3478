#pragma once
// A dialog's control by its object name; a missing one fails the test.
#include <QWidget>

#include <gtest/gtest.h>

template <class T = QWidget>
T* Child(QWidget* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}
