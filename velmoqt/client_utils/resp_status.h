#pragma once

// Reading the status part of a REST reply into an error record. Stateless: any thread.

#include "err_info.h"

#include <QJsonObject>

namespace ClientUtils {

// True when the reply carries "status" with a "code": the error then takes that code and
// "status"."message". A "prompt" beside "status" is the message while no code replaces it.
bool ParseRespStatus(const QJsonObject& reply, ErrInfo& error);

} // namespace ClientUtils
