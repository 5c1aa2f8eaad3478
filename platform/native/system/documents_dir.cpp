/*
 * Takes the first of Qt's documents locations, or an empty string without any.
 */
#include "native/system/documents_dir.h"

#include <QStandardPaths>

namespace velmo::native {

QString DocumentsDir()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return locations.isEmpty() ? QString() : locations.first();
}

} // namespace velmo::native
