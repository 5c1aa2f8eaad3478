#pragma once

#include <cstdint>

namespace zr {

// libcurl's process-wide initialisation, undone when the instance goes. The core library makes
// one at start, before the first request. Main thread (at start).
class CUrlAutoInit final {
public:
    CUrlAutoInit();
    ~CUrlAutoInit();
    CUrlAutoInit(const CUrlAutoInit&) = delete;
    CUrlAutoInit& operator=(const CUrlAutoInit&) = delete;

    [[nodiscard]] int32_t Result() const { return m_result; }

    // Makes a new instance, keeps it process-wide (replacing the one before) and tells whether
    // the initialisation succeeded.
    static bool Create();

private:
    int32_t m_result;
};

} // namespace zr
