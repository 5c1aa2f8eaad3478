/*
 * Hands Qt a new driver for one exact, case-sensitive name, otherwise null.
 */
#include "sqlcipher_plugin.h"

#include "sqlcipher_driver.h"

namespace velmo::sqlcipher {

QSqlDriver* SqlCipherPlugin::create(const QString& name)
{
    if (name == QLatin1String("SQLITECIPHER"))
        return new SqlCipherDriver();
    return nullptr;
}

} // namespace velmo::sqlcipher
