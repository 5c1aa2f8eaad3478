#pragma once

#include <QLoggingCategory>

// The library logs through Qt's logging under the category "framix". Any thread.
Q_DECLARE_LOGGING_CATEGORY(lcFramix)
