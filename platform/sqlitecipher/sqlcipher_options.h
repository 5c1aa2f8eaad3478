#pragma once

#include <QString>

namespace velmo::sqlcipher {

// The connect options the driver understands, parsed from QSqlDatabase::connectOptions():
//   QSQLITE_USE_CIPHER=sqlcipher   the only cipher there is; any other value is refused. Given
//                                  for the client's own files (not for copies of the server's),
//                                  which get the client's own page size
//   QSQLITE_CREATE_KEY             key a new file with the password; a plain file is encrypted
//   QSQLITE_UPDATE_KEY=<key>       open with the password, then re-key to <key>; the key is the
//                                  rest of the text as written (any character), so it comes last
//   QSQLITE_BUSY_TIMEOUT=<ms>      how long a statement waits for a lock (default 5000)
//   QSQLITE_ENABLE_REGEXP[=<n>]    the REGEXP operator, with a cache of n patterns (default 25)
//   QSQLITE_OPEN_READONLY
// Options are separated by ';'. No option's name or value is repeated in a message or the log.
// Any thread.
struct ConnectOptions final {
    enum class KeyMode { Open, Create, Update };

    KeyMode keyMode = KeyMode::Open;
    QString newKey;
    bool ownFile = false;
    bool readOnly = false;
    int busyTimeoutMs = 5000;
    bool regexp = false;
    int regexpCacheSize = 25;

    // False with the reason in *error when an option is malformed or two options conflict.
    static bool Parse(const QString& text, ConnectOptions* out, QString* error);
};

} // namespace velmo::sqlcipher
