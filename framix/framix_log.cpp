#include "framix_log.h"

// Debug lines stay off unless a logging rule turns them on.
Q_LOGGING_CATEGORY(lcFramix, "framix", QtInfoMsg)
