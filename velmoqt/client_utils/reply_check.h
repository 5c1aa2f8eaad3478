#pragma once

// Reading the status of a REST reply body and judging a reply. Stateless: any thread.

#include "cipher_http_rsp.h"
#include "err_info.h"

#include <QJsonValue>
#include <QString>

// The code of a malformed reply: its status code is there but is not a whole number.
constexpr int kMalformedReplyCode = -3;

// A status code as the server sent it. False when it is not a whole number of 32 bits (a text
// such as "1007" included): such a reply is malformed, never a success; code is then -3.
bool ReadStatusCode(const QJsonValue& value, int& code);

// "status"."code"/"message" of the body, else its top-level "code"/"message"; code -1 when
// there is none. Code and status code both take it; json is the body's object, text the body.
CCipherHttpRsp ParseReplyStatus(const QString& body);

// True when the reply is usable; otherwise the error becomes -2 "Network error, code: <the
// reply's code>" or -3 "Not json response error" (a malformed status code too).
bool CheckHttpResult(const CCipherHttpRsp& reply, ErrInfo& error);

// A reply was accepted but its data could not be read: code -5, message kept.
void SetReplyParseError(ErrInfo& error);
