#include "store_connection.h"

#include <atomic>

namespace store_connection {

QString UniqueName(const QString& kind)
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("%1_%2").arg(kind).arg(++counter);
}

} // namespace store_connection
