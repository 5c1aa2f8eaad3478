#pragma once

// Qt keeps database connections by name for the whole process: a store opened under the name of
// another would take that connection over, and closing it would end the other's. Every store
// therefore opens its connection under a name of its own. Any thread.

#include <QString>

namespace store_connection {

// kind followed by "_" and a number that no earlier call of this process gave.
[[nodiscard]] QString UniqueName(const QString& kind);

} // namespace store_connection
