#include "framix_log.h"

Q_LOGGING_CATEGORY(lcFramix, "framix")
