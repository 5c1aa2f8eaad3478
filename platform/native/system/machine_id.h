#pragma once

#include <QString>
#include <QStringList>

namespace velmo::native {

// A stable identifier of this machine for this application, as a lower-case GUID text
// (8-4-4-4-12, 36 characters). It is derived from the systemd machine id by a keyed hash, as the
// machine-id documentation asks of applications, so the raw id itself never leaves the host.
// Empty when no machine id can be read.
// Any thread.
QString MachineGuid();

// The same from the first of the given files that holds a machine id (32 hexadecimal digits).
QString MachineGuidFromFiles(const QStringList& candidates);

} // namespace velmo::native
