#pragma once

#include <cstdint>
#include <string>

namespace zr_gen {

// Receives the progress of a file transfer. Called on the transferring thread; the receiver posts
// to its own thread.
class CipherHttpCallback {
public:
    virtual ~CipherHttpCallback() = default;
    // Amounts in bytes as the transfer reports them; code is always 0.
    virtual void OnProgress(const std::string& requestId, const std::string& progressTag, double downloadTotal,
                            double downloaded, double uploadTotal, double uploaded, bool upload, int32_t code) = 0;
};

} // namespace zr_gen
