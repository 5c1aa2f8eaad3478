#pragma once

// Reading the status of a REST reply body and judging a reply. Stateless: any thread.

#include "cipher_http_rsp.h"
#include "err_info.h"

#include <QString>

// "status"."code"/"message" of the body, else its top-level "code"/"message"; code -1 when
// there is none. Code and status code both take it; json is the body's object, text the body.
CCipherHttpRsp ParseReplyStatus(const QString& body);

// True when the reply is usable; otherwise the error becomes -2 "Network error, code: <the
// reply's code>" or -3 "Not json response error".
bool CheckHttpResult(const CCipherHttpRsp& reply, ErrInfo& error);

// A reply was accepted but its data could not be read: code -5, message kept.
void SetReplyParseError(ErrInfo& error);
