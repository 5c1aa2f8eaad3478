// The shared precompiled headers of targets that link Qt Widgets (cmake/velmo.cmake).
#pragma once
#include "velmo_pch.h"
#ifdef __cplusplus
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>
#endif
