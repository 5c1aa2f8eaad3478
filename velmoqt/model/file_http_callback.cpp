/*
 * Turns raw byte counts into a percent, a speed and a remaining time. Busy reports and finished
 * transfers go out at once, while a running transfer is held back until its interval has passed
 * since the stamp kept for its file id. The first unfinished report of a file id only sets that
 * stamp, because a speed needs two points. Signals are emitted after the mutex is released, so a
 * directly connected receiver can report again without a deadlock.
 */
#include "file_http_callback.h"

#include "client_utils/time_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kNoTimeLeft = QStringLiteral("99:59:59");

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The whole percent of done in total; 0 while the total is not known (0, negative or not a number).
int Percent(double total, double done)
{
    // Negated comparisons also catch NaN, for which a plain "<= 0.0" would be false.
    if (!(total > 0.0) || !(done > 0.0)) {
        return 0;
    }
    const double percent = std::floor(done / total * 100.0);
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

qint64 Bytes(double amount)
{
    if (!(amount > 0.0)) {
        return 0;
    }
    // Casting a double beyond the range of qint64 is undefined, so large amounts are clamped
    // first.
    return amount >= static_cast<double>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                             : static_cast<qint64>(amount);
}

} // namespace

CHttpCallback::CHttpCallback() = default;

void CHttpCallback::SetClock(std::function<qint64()> nowMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(nowMs);
}

qint64 CHttpCallback::_nowMs() const
{
    // OnProgress calls this with m_mutex held, so a clock that is set must not call back into this
    // object.
    return m_clock ? m_clock() : ClientUtils::GetCurrentMSecsSinceEpoch();
}

void CHttpCallback::OnProgress(const std::string& reqId, const std::string& fileId, double downloadTotal,
                               double downloaded, double uploadTotal, double uploaded, bool isUpload, int32_t kind)
{
    const double total = isUpload ? uploadTotal : downloadTotal;
    const double done = isUpload ? uploaded : downloaded;
    if (kind >= kProgressZip) {
        // The work before a transfer: how far it got when its reporter knows (0 when not), never
        // a speed or a time.
        emit onProgress(FromUtf8(reqId), FromUtf8(fileId), std::min(Percent(total, done), 99), QString(), QString(),
                        isUpload, kind);
        return;
    }
    const int percent = Percent(total, done);
    if (percent >= 100) {
        {
            // Dropping the stamp lets a later transfer of the same file id start its speed afresh.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stamps.remove(fileId);
        }
        emit onProgress(FromUtf8(reqId), FromUtf8(fileId), 100, QString(), QString(), isUpload, kind);
        return;
    }

    const qint64 doneBytes = Bytes(done);
    qint64 speed = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const qint64 now = _nowMs();
        auto stamp = m_stamps.find(fileId);
        if (stamp == m_stamps.end()) {
            m_stamps.insert(fileId, Stamp{now, doneBytes});
            return;
        }
        const qint64 interval = m_stamps.size() > kBusyTransfers ? kBusyReportIntervalMs : kReportIntervalMs;
        const qint64 elapsed = now - stamp->lastMs;
        if (elapsed < 0 || elapsed <= interval) {
            return;
        }
        // Whole bytes per millisecond, then per second: 1,500,000 bytes in 600 ms give 2500, so
        // 2,500,000 bytes/s. A count that went back gives 0.
        speed = std::max<qint64>(0, (doneBytes - stamp->lastBytes) / elapsed * 1000);
        *stamp = Stamp{now, doneBytes};
    }
    const QString speedText = ClientUtils::FormatFileSize(speed) + QStringLiteral("/s");
    const qint64 left = Bytes(total) - doneBytes;
    // Rounded up by one second: 10,000,000 bytes left at 2,500,000 bytes/s give 4 + 1 = 5.
    const QString timeText =
        speed != 0 && left >= 0 ? ClientUtils::FormatRemainingTime(left / speed + 1) : kNoTimeLeft;
    emit onProgress(FromUtf8(reqId), FromUtf8(fileId), percent, speedText, timeText, isUpload, kProgressTransfer);
}
