#pragma once

// The session data manager's decisions that need no store and no server: which send request a
// message takes, which failures end a send, the retry loop, the missing-id range of a history
// page, the merge of a fetched session with the stored one and the coalescing of read positions.
// Pure functions are safe on any thread; SessionPendingReads guards itself.

#include "client_utils/err_info.h"
#include "data/session_info.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace session_data {

enum class SendPath { Client, App, Rca };

// Types 10 and 11 go to the connected-enterprise path; 6 with an id starting "vm" to the app path.
[[nodiscard]] SendPath ChooseSendPath(int32_t sessType, const QString& sessionId);

// Server answers that will not change on a retry (the session is gone, the sender may not post),
// and an acceptance without a message id, which a retry would only store again.
[[nodiscard]] bool IsSendRefusal(int code);

// The pause grows by kSendPauseStepMs after each failure; past kSendPauseLimitMs the send gives up.
constexpr int kSendPauseStepMs = 1000;
constexpr int kSendPauseLimitMs = 10000;
constexpr int kMaxSendTries = kSendPauseLimitMs / kSendPauseStepMs + 1;

// Calls attempt until it succeeds, a refusal comes back, stopped() turns true or kMaxSendTries
// failed, pausing through sleep(ms) between tries. The error holds the last failure; tries (when
// given) the number of attempts made.
bool RunSendTries(const std::function<bool(ErrInfo&)>& attempt, const std::function<void(int)>& sleep,
                  const std::function<bool()>& stopped, ErrInfo& error, int* tries = nullptr);

// A server range may hold at most this many ids.
constexpr qint64 kMaxNetRange = 10000;

enum class MissingRange { Complete, TooLarge, Fetch };

// Drops the missing ids at or below the floor and narrows [from, to] to the rest. Complete: nothing
// to fetch; TooLarge: the narrowed range exceeds kMaxNetRange; Fetch: ask for [netFrom, netTo].
MissingRange NarrowMissingRange(std::vector<qint64>& missingIds, double floor, double from, double to,
                                double& netFrom, double& netTo);

// The fetched record with the read positions merged: when the two highest ids lie within
// kMaxNetRange of each other both positions and the activity time take the larger value, else
// the server's stand.
[[nodiscard]] CSessionInfo MergeFetchedSession(const CSessionInfo& fetched, const CSessionInfo& stored);

// Whether the two member sets differ.
[[nodiscard]] bool MembersDiffer(const CSessionInfo& a, const CSessionInfo& b);

// A stored receipt text ending in "+" marks a receipt the user already confirmed.
[[nodiscard]] bool IsReceiptConfirmed(const QString& receipt);

// The id is a one-to-one session id "<gid>-<gid>" with the first part >= 0 and the second > 0.
[[nodiscard]] bool IsSingleSessionId(const QString& sessionId);

struct PendingRead {
    qint64 msgId = 0;
    qint64 time = 0;
};

// The newest read position per session, waiting for the next flush. Any thread.
class SessionPendingReads final {
public:
    // False (and nothing changes) when an entry at the same or a higher id waits already; the
    // held id is given back in heldMsgId.
    bool Queue(const QString& sessionId, qint64 msgId, qint64 time, qint64* heldMsgId = nullptr);
    // Empties the map and hands out what it held, in session-id order.
    std::map<QString, PendingRead> TakeAll();
    [[nodiscard]] bool IsEmpty() const;

private:
    mutable std::mutex m_mutex;
    std::map<QString, PendingRead> m_entries;
};

} // namespace session_data
