/*
 * Turns the raw progress reports of one transfer into receiver calls: each report is reduced to
 * the pair of its direction, compared with the pair remembered from the last one, and dropped when
 * equal.
 */
#include "model/transfer_progress.h"

#include "zr_gen/cipher_http_callback.h"

namespace zr {

TransferProgress::TransferProgress(std::shared_ptr<zr_gen::CipherHttpCallback> callback, std::string requestId,
                                   std::string progressTag, bool upload)
    : m_callback(std::move(callback)), m_requestId(std::move(requestId)), m_progressTag(std::move(progressTag)),
      m_upload(upload)
{
}

void TransferProgress::operator()(double downloadTotal, double downloaded, double uploadTotal, double uploaded)
{
    // After 50 of 200 bytes, an all-zero report would differ from the remembered pair and show a
    // fall to 0, so it is dropped before the comparison.
    if (downloadTotal == 0 && downloaded == 0 && uploadTotal == 0 && uploaded == 0) {
        return;
    }
    const double total = m_upload ? uploadTotal : downloadTotal;
    const double done = m_upload ? uploaded : downloaded;
    if (total == m_lastTotal && done == m_lastDone) {
        return;
    }
    m_lastTotal = total;
    m_lastDone = done;
    if (m_callback) {
        m_callback->OnProgress(m_requestId, m_progressTag, downloadTotal, downloaded, uploadTotal, uploaded, m_upload,
                               0);
    }
}

} // namespace zr
