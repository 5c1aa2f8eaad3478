/*
 * Decides how a message is sent and when to give up, which missing ids to ask the server for, and
 * how a fetched session combines with the stored one. The functions work on their arguments alone;
 * RunSendTries reaches the outside only through the callbacks it is given and consults
 * IsSendRefusal after a failed attempt. SessionPendingReads is the one part with state: Queue
 * fills its map and TakeAll empties it, both under the same mutex.
 */
#include "session_data_rules.h"

#include <algorithm>

namespace session_data {

SendPath ChooseSendPath(int32_t sessType, const QString& sessionId)
{
    if (sessType == 10 || sessType == 11) {
        return SendPath::Rca;
    }
    // The prefix test is case-sensitive, so type 6 with an id starting "VM" takes the client path.
    if (sessType == 6 && sessionId.startsWith(QLatin1String("vm"), Qt::CaseSensitive)) {
        return SendPath::App;
    }
    return SendPath::Client;
}

bool IsSendRefusal(int code)
{
    switch (code) {
    case 1001705: // sending forbidden
    case 1007:    // no such session, or not a member
    case 1002:    // too many members
    case 1003:    // no members
    case 1004:    // no right
    case 1009:    // not a friend
    case 1013:    // illegal operation
    case -5:      // accepted without an id: a retry would store it a second time
        return true;
    default:
        return false;
    }
}

bool RunSendTries(const std::function<bool(ErrInfo&)>& attempt, const std::function<void(int)>& sleep,
                  const std::function<bool()>& stopped, ErrInfo& error, int* tries)
{
    int pauseMs = 0;
    int made = 0;
    bool sent = false;
    for (;;) {
        // Cleared before each attempt, so that an old code cannot be taken for a refusal by the
        // new one.
        error = ErrInfo();
        ++made;
        sent = attempt(error);
        if (sent || IsSendRefusal(error.code)) {
            break;
        }
        pauseMs += kSendPauseStepMs;
        // The pauses run 1000, 2000 and so on to 10000 ms. The eleventh failure raises the value
        // to 11000 and ends the loop without sleeping.
        if (pauseMs > kSendPauseLimitMs || stopped()) {
            break;
        }
        sleep(pauseMs);
        // Asked again because the stop may have come during the pause.
        if (stopped()) {
            break;
        }
    }
    if (tries != nullptr) {
        *tries = made;
    }
    return sent;
}

MissingRange NarrowMissingRange(std::vector<qint64>& missingIds, double floor, double from, double to,
                                double& netFrom, double& netTo)
{
    missingIds.erase(std::remove_if(missingIds.begin(), missingIds.end(),
                                    [floor](qint64 id) { return static_cast<double>(id) <= floor; }),
                     missingIds.end());
    if (missingIds.empty()) {
        return MissingRange::Complete;
    }
    std::sort(missingIds.begin(), missingIds.end());
    // With ids 3, 8 and 12 missing, a floor of 5 and a range of 1 to 10, 3 is dropped and 8 to 10
    // is requested.
    netFrom = std::max(from, static_cast<double>(missingIds.front()));
    netTo = std::min(to, static_cast<double>(missingIds.back()));
    // The added 1 counts both ends: 1 to 10000 is fetched, 1 to 10001 is too large.
    if (netTo - netFrom + 1 > static_cast<double>(kMaxNetRange)) {
        return MissingRange::TooLarge;
    }
    return MissingRange::Fetch;
}

CSessionInfo MergeFetchedSession(const CSessionInfo& fetched, const CSessionInfo& stored)
{
    CSessionInfo merged = fetched;
    const qint64 gap = fetched.maxMsgId - stored.maxMsgId;
    // Both limits are exclusive, so a gap of exactly 10000 already leaves the server's values in
    // place.
    if (gap < kMaxNetRange && gap > -kMaxNetRange) {
        merged.maxMsgId = std::max(fetched.maxMsgId, stored.maxMsgId);
        merged.lastReadMsgId = std::max(fetched.lastReadMsgId, stored.lastReadMsgId);
        // The time goes with the newest message kept: a server record behind the store (one that
        // restarted without the latest messages) would date that message with its older activity.
        merged.activeTime = std::max(fetched.activeTime, stored.activeTime);
    }
    return merged;
}

bool MembersDiffer(const CSessionInfo& a, const CSessionInfo& b)
{
    return a.members != b.members;
}

bool IsReceiptConfirmed(const QString& receipt)
{
    return receipt.endsWith(QLatin1Char('+'));
}

bool IsSingleSessionId(const QString& sessionId)
{
    // "0-7" passes and "7-0" does not. A leading minus yields a third part, so "-5-7" fails at the
    // count.
    const QStringList parts = sessionId.split(QLatin1Char('-'));
    if (parts.size() != 2) {
        return false;
    }
    bool firstOk = false;
    bool secondOk = false;
    const qint64 first = parts[0].toLongLong(&firstOk);
    const qint64 second = parts[1].toLongLong(&secondOk);
    return firstOk && secondOk && first >= 0 && second > 0;
}

bool SessionPendingReads::Queue(const QString& sessionId, qint64 msgId, qint64 time, qint64* heldMsgId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(sessionId);
    // An equal id is refused too, so the entry keeps the time it was first queued with.
    if (it != m_entries.end() && it->second.msgId >= msgId) {
        if (heldMsgId != nullptr) {
            *heldMsgId = it->second.msgId;
        }
        return false;
    }
    m_entries[sessionId] = PendingRead{msgId, time};
    return true;
}

std::map<QString, PendingRead> SessionPendingReads::TakeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<QString, PendingRead> taken;
    // Swapping under the lock means a position queued afterwards lands in the emptied map and
    // waits for the next call.
    taken.swap(m_entries);
    return taken;
}

bool SessionPendingReads::IsEmpty() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.empty();
}

} // namespace session_data
