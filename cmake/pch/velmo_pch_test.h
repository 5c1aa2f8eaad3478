// The shared precompiled headers of the test programs (cmake/velmo.cmake).
#pragma once
#include "velmo_pch_widgets.h"
#ifdef __cplusplus
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#endif
