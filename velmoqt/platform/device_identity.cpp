/*
 * Keeps two process-wide login values: the machine identifier, cached under a mutex, and a flag
 * that is atomic and so needs no lock.
 */
#include "platform/device_identity.h"

#include "native/system/machine_id.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <atomic>

namespace {

constexpr int kMaxDeviceIdLength = 54;

QMutex g_deviceIdMutex;
QString g_deviceId;

std::atomic<int32_t> g_customServerFlag{1};

} // namespace

std::string GetMachineDeviceId()
{
    QMutexLocker lock(&g_deviceIdMutex);
    if (g_deviceId.isEmpty()) {
        g_deviceId = velmo::native::MachineGuid();
    }
    // Cut before the UTF-8 conversion, so the limit counts UTF-16 units, not bytes.
    return g_deviceId.left(kMaxDeviceIdLength).toUtf8().toStdString();
}

int32_t GetCustomServerFlag()
{
    return g_customServerFlag;
}

void SetCustomServerFlag(int32_t flag)
{
    g_customServerFlag = flag;
}
