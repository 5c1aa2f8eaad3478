#pragma once

// A widget built in code under the object name its style sheet selects it by, as a designer form
// would name it.

#include <QLatin1String>
#include <QWidget>

template <class T>
T* MakeNamed(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}
