/*
 * Makes request identifiers and reads platform values for the HTTP clients. The platform is
 * fetched anew on each call and every pointer on the way is tested, so a missing platform leads to
 * a fallback value.
 */
#include "model/request_ids.h"

#include "core/platform_holder.h"
#include "zr_gen/api_client.h"
#include "zr_gen/guid_gen.h"
#include "zr_gen/platform_api.h"

#include <openssl/rand.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <random>

namespace zr {

std::string NewBracedUuid()
{
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // Reached only when OpenSSL cannot fill the buffer. Each byte is then drawn again, keeping
        // the low eight bits of a device value.
        std::random_device device;
        for (auto& byte : bytes) {
            byte = static_cast<unsigned char>(device());
        }
    }
    // Sets the version and variant bits and keeps the other random ones: 0xab in byte 6 becomes
    // 0x4b, 0xff in byte 8 becomes 0xbf.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    // 32 digits, 4 dashes, 2 braces and the terminating zero.
    char text[39];
    std::snprintf(text, sizeof(text),
                  "{%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x}", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string NewPlatformGuid()
{
    const auto platform = PlatformHolder::GetInstance()->GetPlatform();
    const auto guids = platform ? platform->GetGuidGen() : nullptr;
    return guids ? guids->CreateGuid() : NewBracedUuid();
}

int32_t PlatformClientVersion()
{
    const auto platform = PlatformHolder::GetInstance()->GetPlatform();
    const auto client = platform ? platform->GetApiClient() : nullptr;
    return client ? client->GetClientVersionCode() : 0;
}

std::string PlatformCaBundlePath()
{
    const auto platform = PlatformHolder::GetInstance()->GetPlatform();
    return platform ? platform->GetCaBundlePath() : std::string();
}

int64_t NowSeconds()
{
    using namespace std::chrono;
    // Wall-clock time, which can step backwards when the system clock is set.
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace zr
