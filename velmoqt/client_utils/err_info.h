#pragma once

// The error record of a failed REST call: the server's status code or a client code (-2 network
// failure, -3 a reply that is not JSON, -5 a reply whose data could not be read) and a text.
// Plain value: any thread.

#include <QString>

struct CServiceError {
    int code = 0;
    QString message;
};

// The client helpers' name for the same record.
using ErrInfo = CServiceError;
