/*
 * Answers questions about the running client and its machine from Qt and the platform helpers,
 * mostly as UTF-8 std::string. The two answers that need a decision, the version number and the
 * network address, are worked out by helpers that depend only on their arguments.
 */
#include "platform/api_client.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include "native/system/os_release.h"
#include "platform/device_identity.h"
#include "platform/localization.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostInfo>
#include <QSysInfo>

std::string CApiClient::GetClientVersion()
{
    return QCoreApplication::applicationVersion().toStdString();
}

int32_t CApiClient::GetClientVersionCode()
{
    return VersionCode(QCoreApplication::applicationVersion());
}

std::string CApiClient::GetOsVersion()
{
    return velmo::native::OsVersionText().toStdString();
}

std::string CApiClient::GetLcid()
{
    return CLocalization::GetLangLocaleName().toStdString();
}

std::string CApiClient::GetDeviceId()
{
    return GetMachineDeviceId();
}

int32_t CApiClient::GetDeviceType()
{
    return 0;
}

std::string CApiClient::GetDeviceName()
{
    return QHostInfo::localHostName().toStdString();
}

std::string CApiClient::GetLabelName()
{
    return {};
}

std::string CApiClient::GetMacAddress()
{
    QVector<InterfaceInfo> interfaces;
    // Reduces each interface to flags and address, the two things PickMacAddress looks at.
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        interfaces.append({networkInterface.flags(), networkInterface.hardwareAddress()});
    }
    const QString address = PickMacAddress(interfaces);
    ZLOG_INFO << "Mac:" << address;
    return address.toStdString();
}

std::string CApiClient::GetClientOs()
{
    return velmo::native::OsName().toStdString();
}

std::string CApiClient::GetClientArch()
{
    return QSysInfo::currentCpuArchitecture().toStdString();
}

// Drops the dots and reads the rest as a decimal number: "2.10.3" becomes 2103. Empty text,
// letters or a value too large for int give 0.
int32_t CApiClient::VersionCode(const QString& version)
{
    bool ok = false;
    const int32_t code = QString(version).remove(QLatin1Char('.')).toInt(&ok, 10);
    return ok ? code : 0;
}

// Takes the first match in the given order, and an empty string if no interface qualifies.
QString CApiClient::PickMacAddress(const QVector<InterfaceInfo>& interfaces)
{
    for (const InterfaceInfo& info : interfaces) {
        if (info.flags.testFlag(QNetworkInterface::IsUp) && info.flags.testFlag(QNetworkInterface::IsRunning) &&
            !info.flags.testFlag(QNetworkInterface::IsLoopBack)) {
            return info.hardwareAddress;
        }
    }
    return {};
}
