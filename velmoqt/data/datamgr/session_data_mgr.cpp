// Construction, the queues and the waits of the session data manager.

#include "session_data_mgr.h"

#include "data/net/avatar_service.h"
#include "data/net/info_service.h"
#include "data/net/session_service.h"
#include "data/store/session_store_proxy.h"

#include "core/log_message.h"
#include "core/task.h"
#include "platform/log_stream_qt.h"
#include "platform/thread_pool.h"

#include <QDateTime>

#include <chrono>

const char CSessionDataMgr::kSendQueue[] = "process_send_thread";
const char CSessionDataMgr::kMsgQueue[] = "process_msg_thread";
const char CSessionDataMgr::kConfigQueue[] = "config_file_thread";

CSessionDataMgr::CSessionDataMgr() = default;

CSessionDataMgr::~CSessionDataMgr() = default;

// The manager must already be owned by a std::shared_ptr, because the flush cycle started here
// takes a weak reference to it. The timing is stored first, as that cycle uses it. The result
// tells only whether the store opened; the services and the cycle are set up either way.
bool CSessionDataMgr::Init(qint64 gid, const QString& dbDir, const QString& password, SessionDataMgrTiming timing)
{
    m_gid = gid;
    m_timing = std::move(timing);
    m_store = std::make_shared<CSessionStoreProxy>(dbDir, password);
    m_avatar = CAvatarService::GetInstance();
    m_service = std::make_shared<CSessionService>();
    m_info = std::make_shared<CInfoService>();
    _doUpdateLastReadMsgId();
    return m_store->IsOpen();
}

void CSessionDataMgr::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        // Set under the mutex that _sleep waits with, so the change can't fall between a waiter's
        // check and its sleep and leave it waiting the full time.
        m_stopped = true;
    }
    m_stopWake.notify_all();
}

void CSessionDataMgr::SetSignInEnded(bool ended)
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_signInEnded = ended;
    }
    m_stopWake.notify_all();
}

// Waits for ms, but returns early on shutdown or once the sign-in has ended. If either already
// holds, it returns at once. A sleep function given in the timing replaces this wait entirely.
void CSessionDataMgr::_sleep(int ms)
{
    if (m_timing.sleep) {
        m_timing.sleep(ms);
        return;
    }
    std::unique_lock<std::mutex> lock(m_stopMutex);
    m_stopWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopped.load() || m_signInEnded.load(); });
}

// An exception thrown by fn comes out of get() and is turned into false here.
bool CSessionDataMgr::_runOnQueue(const char* queue, std::function<bool()> fn)
{
    // The closure keeps the manager alive; the caller's out-parameters live until it returns
    // because the caller waits.
    auto self = shared_from_this();
    try {
        return GetNamedThreadPool(QString::fromLatin1(queue))->enqueue([self, fn = std::move(fn)] { return fn(); }).get();
    } catch (const std::exception& e) {
        ZLOG_ERROR << "queue " << queue << " failed: " << e.what();
        return false;
    }
}

qint64 CSessionDataMgr::_nowMs() const
{
    return m_timing.nowMs ? m_timing.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void CSessionDataMgr::_doUpdateLastReadMsgId()
{
    // A weak reference: the cycle must not keep a manager of an earlier sign-in alive.
    std::weak_ptr<CSessionDataMgr> weak = weak_from_this();
    auto tick = [weak] {
        auto self = weak.lock();
        if (!self || self->_stopped()) {
            return;
        }
        try {
            // The timer callback only hands the work to the pool, so the flush does not run on the
            // main loop. The next delay starts after the flush is done, so a slow flush can't
            // overlap the next one.
            GetGlobalThreadPool()->enqueue([self] {
                self->FlushReadPositions();
                self->_doUpdateLastReadMsgId();
            });
        } catch (const std::exception& e) {
            ZLOG_ERROR << "read flush not queued: " << e.what();
        }
    };
    if (_stopped()) {
        return;
    }
    if (m_timing.runDelayed) {
        m_timing.runDelayed(std::move(tick), kReadFlushIntervalMs);
    } else {
        zr::RunOnMainLoopDelayed(std::move(tick), kReadFlushIntervalMs);
    }
}
