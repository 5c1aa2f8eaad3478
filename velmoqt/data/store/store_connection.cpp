#include "store_connection.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace store_connection {

QString UniqueName(const QString& kind)
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("%1_%2").arg(kind).arg(++counter);
}

ChangeStamp ReadChangeStamp(const QSqlDatabase& db)
{
    if (!db.isOpen()) {
        return ChangeStamp(); // a closed store reads with its statements, which report the failure
    }
    // Three statements: the pragmas are not all readable as tables in every build of SQLite.
    qint64 values[3] = {-1, -1, -1};
    const QString statements[3] = {QStringLiteral("SELECT total_changes()"), QStringLiteral("PRAGMA schema_version"),
                                   QStringLiteral("PRAGMA data_version")};
    QSqlQuery query(db);
    for (int i = 0; i < 3; ++i) {
        if (!query.exec(statements[i]) || !query.next()) {
            ZLOG_ERROR << "read the change counters failed: " << query.lastError().text();
            return ChangeStamp();
        }
        values[i] = query.value(0).toLongLong();
    }
    ChangeStamp stamp;
    stamp.changes = values[0];
    stamp.schema = values[1];
    stamp.data = values[2];
    return stamp;
}

} // namespace store_connection
