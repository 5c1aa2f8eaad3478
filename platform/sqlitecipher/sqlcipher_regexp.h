#pragma once

#include "sqlcipher_api.h"

#include <QCache>
#include <QRegularExpression>
#include <QString>

namespace velmo::sqlcipher {

// The SQL function regexp(pattern, text) behind "text REGEXP pattern": true when the Perl-style
// pattern matches anywhere in the text, NULL when either is NULL, an error for a pattern that
// does not compile. Compiled patterns are cached per connection.
// Thread of its connection (SQLite calls it there).
class RegexpFunction final {
public:
    // Installs the function on db; the connection owns it from then on.
    static bool Register(const SqlCipherApi* api, sqlite3* db, int cacheSize, QString* error);

private:
    explicit RegexpFunction(int cacheSize);

    static void _call(sqlite3_context* context, int argc, sqlite3_value** argv);
    static void _destroy(void* self);

    QCache<QString, QRegularExpression> m_cache;
};

} // namespace velmo::sqlcipher
