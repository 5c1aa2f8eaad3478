#include "native/system/machine_id.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>

namespace velmo::native {

namespace {

// This application's own id: the message of the keyed hash, fixed for all releases so that the
// device id stays the same across updates.
const QByteArray kApplicationId = QByteArray::fromHex("90c65d99bc8f438fa508f457d13b768b");

// The 16 bytes of a machine-id file, or empty when it holds no valid id.
QByteArray ReadMachineIdBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray text = file.read(64).trimmed();
    if (text.size() != 32) {
        return {};
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return {};
        }
    }
    const QByteArray bytes = QByteArray::fromHex(text);
    return bytes == QByteArray(16, '\0') ? QByteArray() : bytes;
}

QString FormatGuid(QByteArray bytes)
{
    // Marked as a random (version 4) UUID so that it reads like any other GUID.
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20, 12);
}

} // namespace

QString MachineGuidFromFiles(const QStringList& candidates)
{
    for (const QString& path : candidates) {
        const QByteArray machineId = ReadMachineIdBytes(path);
        if (!machineId.isEmpty()) {
            const QByteArray digest =
                QMessageAuthenticationCode::hash(kApplicationId, machineId, QCryptographicHash::Sha256);
            return FormatGuid(digest.left(16));
        }
    }
    return {};
}

QString MachineGuid()
{
    return MachineGuidFromFiles({QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")});
}

} // namespace velmo::native
