#pragma once

#include <cstdint>
#include <string>

namespace zr_gen {

// Describes this client and device for the login requests and the HTTP clients. Any thread.
class ApiClient {
public:
    virtual ~ApiClient() = default;
    virtual std::string GetClientVersion() = 0;
    virtual int32_t GetClientVersionCode() = 0;
    virtual std::string GetOsVersion() = 0;
    virtual std::string GetLcid() = 0;
    virtual std::string GetDeviceId() = 0;
    virtual int32_t GetDeviceType() = 0;
    virtual std::string GetDeviceName() = 0;
    virtual std::string GetLabelName() = 0;
    virtual std::string GetMacAddress() = 0;
    virtual std::string GetClientOs() = 0;
    virtual std::string GetClientArch() = 0;
};

} // namespace zr_gen
