#pragma once

#include "zr_gen/api_client.h"

#include <QNetworkInterface>
#include <QString>
#include <QVector>

// Describes this client and device to the core library. Any thread.
class CApiClient final : public zr_gen::ApiClient {
public:
    // The facts of one network interface that choose the reported hardware address.
    struct InterfaceInfo {
        QNetworkInterface::InterfaceFlags flags;
        QString hardwareAddress;
    };

    std::string GetClientVersion() override;
    int32_t GetClientVersionCode() override;
    std::string GetOsVersion() override;
    std::string GetLcid() override;
    std::string GetDeviceId() override;
    int32_t GetDeviceType() override;
    std::string GetDeviceName() override;
    std::string GetLabelName() override;
    std::string GetMacAddress() override;
    std::string GetClientOs() override;
    std::string GetClientArch() override;

    // The version with every "." removed, read as a decimal number; 0 when that fails.
    static int32_t VersionCode(const QString& version);
    // The hardware address of the first interface that is up, running and not a loop-back.
    static QString PickMacAddress(const QVector<InterfaceInfo>& interfaces);
};
