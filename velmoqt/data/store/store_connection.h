#pragma once

// Qt keeps database connections by name for the whole process: a store opened under the name of
// another would take that connection over, and closing it would end the other's. Every store
// therefore opens its connection under a name of its own. Any thread.
// A store that keeps a table's rows in memory checks them against the connection's change stamp.

#include <QString>
#include <QtGlobal>

class QSqlDatabase;

namespace store_connection {

// kind followed by "_" and a number that no earlier call of this process gave.
[[nodiscard]] QString UniqueName(const QString& kind);

// Total changes, schema version and data version of a connection: any write through it or
// another connection moves one of them. The default stamp (a closed connection, or counters
// that could not be read) equals no stamp read from an open one.
struct ChangeStamp {
    qint64 changes = -1;
    qint64 schema = -1;
    qint64 data = -1;
    [[nodiscard]] bool IsKnown() const { return changes >= 0; }
    bool operator==(const ChangeStamp& o) const { return changes == o.changes && schema == o.schema && data == o.data; }
    bool operator!=(const ChangeStamp& o) const { return !(*this == o); }
};
// On the connection's own thread; a failure is logged.
[[nodiscard]] ChangeStamp ReadChangeStamp(const QSqlDatabase& db);

} // namespace store_connection
