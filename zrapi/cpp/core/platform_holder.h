#pragma once

#include <memory>

namespace zr_gen {
class PlatformApi;
}

namespace zr {

// The process-wide holder of the host's platform object. Empty until the API is created; every
// post made before that is dropped. Lives until the process ends.
// Any thread.
class PlatformHolder final {
public:
    static PlatformHolder* GetInstance();

    // Replaces any earlier platform; an empty pointer clears it.
    void SetPlatform(std::shared_ptr<zr_gen::PlatformApi> platform);
    [[nodiscard]] std::shared_ptr<zr_gen::PlatformApi> GetPlatform() const;

private:
    PlatformHolder() = default;

    // Accessed through std::atomic_load/atomic_store (see LogQueueHolder).
    std::shared_ptr<zr_gen::PlatformApi> m_platform;
};

} // namespace zr
