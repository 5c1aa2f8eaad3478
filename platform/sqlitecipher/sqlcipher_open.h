#pragma once

#include "sqlcipher_api.h"
#include "sqlcipher_options.h"

#include <QSqlError>
#include <QString>

namespace velmo::sqlcipher {

struct OpenOutcome final {
    sqlite3* db = nullptr;  // open, keyed and checked; null on failure
    QSqlError error;
};

// Opens path with the password as SQLCipher key and applies the key options:
// - it refuses a connection on which "PRAGMA cipher_version" is empty (plain SQLite engine);
// - it proves the key by reading the schema, so a wrong key fails here and not at the first
//   statement (the error's native code is then SQLITE_NOTADB);
// - with QSQLITE_CREATE_KEY or QSQLITE_UPDATE_KEY, a plain database file is encrypted in place
//   (a new encrypted copy, then an atomic rename); QSQLITE_UPDATE_KEY re-keys an encrypted one;
// - with QSQLITE_USE_CIPHER (the client's own files) a new file gets 4 KiB pages, else SQLCipher's
//   default of 1 KiB; an existing file is read in the page size it was made with, either of the two.
// Keys never appear in error texts.
// Thread of the connection being opened.
OpenOutcome OpenDatabase(const SqlCipherApi* api, const QString& path, const QString& password,
                         const ConnectOptions& options);

} // namespace velmo::sqlcipher
