#pragma once

#include <memory>
#include <string>

namespace zr_gen {
class CipherHttpCallback;
}

namespace zr {

// The progress closure of one upload or download: passes the transfer's amounts on to the
// receiver, but only when the amounts of its own direction changed. Called on the transferring
// thread only.
class TransferProgress final {
public:
    TransferProgress(std::shared_ptr<zr_gen::CipherHttpCallback> callback, std::string requestId,
                     std::string progressTag, bool upload);

    void operator()(double downloadTotal, double downloaded, double uploadTotal, double uploaded);

private:
    std::shared_ptr<zr_gen::CipherHttpCallback> m_callback;
    std::string m_requestId;
    std::string m_progressTag;
    bool m_upload;
    double m_lastTotal = 0;
    double m_lastDone = 0;
};

} // namespace zr
