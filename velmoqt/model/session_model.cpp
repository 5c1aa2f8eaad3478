/*
 * Ties the session model to the current sign-in and guards the state its worker tasks share. Init
 * subscribes to the hub; each sign-in then swaps in the context's data managers, lowers the
 * signed-in-ended flags, settles the sends left over, subscribes to the remaining hub signals and
 * queues a catch-up of read receipts on the pool. The small accessors at the end copy or change
 * shared members under m_mutex, so tasks work on their own copies while a new sign-in replaces the
 * originals.
 */
#include "session_model.h"

#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/time_text.h"
#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"
#include "workspace_data_mgr.h"

namespace {

const QString kReceiptVersionKey = QStringLiteral("ReceiptVer");

} // namespace

std::shared_ptr<CSessionModel> CSessionModel::GetInstance()
{
    return model_tasks::ProcessWide<CSessionModel>();
}

CSessionModel::CSessionModel()
{
    // Queued signals can carry only registered types, so this comes before anything can connect or
    // emit.
    RegisterModelMetaTypes();
}

CSessionModel::~CSessionModel() = default;

void CSessionModel::Init()
{
    connect(CModelHub::Instance(), &CModelHub::onLoginSucc, this, &CSessionModel::_onLoginSucc);
    // At once, on the thread that heard it: a send waiting between its tries stops now.
    connect(CModelHub::Instance(), &CModelHub::onKickedOut, this, &CSessionModel::_onKickedOut,
            Qt::DirectConnection);
}

void CSessionModel::SetClock(std::function<qint64()> nowMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(nowMs);
}

qint64 CSessionModel::_nowMs() const
{
    // The clock is copied under the lock and called after it is released, so a replaced clock may
    // itself call into the model without deadlocking on m_mutex.
    std::function<qint64()> clock;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clock = m_clock;
    }
    return clock ? clock() : ClientUtils::GetCurrentMSecsSinceEpoch();
}

void CSessionModel::_onLoginSucc(qint64 gid)
{
    m_loginUserId = gid;
    const auto context = GetModelContext();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Without a context all four managers become null, and the tasks that fetch them later
        // take their failure paths.
        m_sessionDataMgr = context ? context->SessionDataMgr() : nullptr;
        m_orgDataMgr = context ? context->OrgDataMgr() : nullptr;
        m_workspaceDataMgr = context ? context->WorkspaceDataMgr() : nullptr;
        m_settingDataMgr = context ? context->SettingDataMgr() : nullptr;
        m_signInEnded = false;
    }
    // Must stay outside the block above: _sessionDataMgr() locks m_mutex itself, and a std::mutex
    // cannot be locked twice by one thread.
    if (const auto sessions = _sessionDataMgr()) {
        sessions->SetSignInEnded(false);
    }
    _settleSendsAwaitingSignIn();
    // This slot runs again at each sign-in; UniqueConnection keeps a second sign-in from
    // delivering every signal twice.
    connect(CModelHub::Instance(), &CModelHub::onSessionChanged, this, &CSessionModel::_onSessionChanged,
            Qt::UniqueConnection);
    connect(CModelHub::Instance(), &CModelHub::onNoticeSvrPush, this, &CSessionModel::_onNoticeSucc,
            Qt::UniqueConnection);
    connect(CModelHub::Instance(), &CModelHub::onMsgHasRead, this, &CSessionModel::_onMsgHasRead, Qt::UniqueConnection);
    const qint64 buin = context ? context->GetBuin() : 0;
    // Pins are kept apart by enterprise and user: buin 7 and gid 42 give "sticky_session:7:42".
    m_stickyKey = QStringLiteral("sticky_session:%1:%2").arg(buin).arg(gid);

    // Receipts read while this client was away.
    auto self = weak_from_this().lock();
    if (!self) {
        return; // the last owner let go; deletion is pending
    }
    model_tasks::PostToPool([self] {
        const auto sessions = self->_sessionDataMgr();
        const auto settings = self->_settingDataMgr();
        if (!sessions || !settings) {
            return;
        }
        qint64 version = settings->GetVersion(kReceiptVersionKey);
        QVector<MsgReceiptState> states;
        if (!sessions->GetNewReceiptList(version, states)) {
            ZLOG_WARNING << "receipt catch-up failed, version stays";
            return;
        }
        // The receipts go in before the version moves, so that a failed write is fetched again.
        if (!sessions->UpdateMsgReceiptToLocal(states)) {
            ZLOG_ERROR << "receipt catch-up: saving " << states.size() << " receipts failed";
            return;
        }
        settings->SetVersion(kReceiptVersionKey, version);
    });
}

QtPromise::QPromise<bool> CSessionModel::GetSmsEnabled()
{
    // The captured pointer keeps the model alive until the pool task has resolved the promise.
    auto self = shared_from_this();
    return QtPromise::QPromise<bool>([self](const QtPromise::QPromiseResolve<bool>& resolve) {
        (void)GetGlobalThreadPool()->enqueue([self, resolve] {
            const auto settings = self->_settingDataMgr();
            resolve(settings ? settings->IsSmsEnabled() : false);
        });
    });
}

std::shared_ptr<CSessionDataMgr> CSessionModel::_sessionDataMgr() const
{
    // The returned copy shares ownership, so a caller's manager outlives its replacement by a
    // later sign-in.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessionDataMgr;
}

std::shared_ptr<COrgDataMgr> CSessionModel::_orgDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_orgDataMgr;
}

std::shared_ptr<CWorkspaceDataMgr> CSessionModel::_workspaceDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workspaceDataMgr;
}

std::shared_ptr<CSettingDataMgr> CSessionModel::_settingDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settingDataMgr;
}

bool CSessionModel::_isAtMeSession(const QString& sessId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_atMeSessIds.contains(sessId);
}

void CSessionModel::_addAtMeSession(const QString& sessId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Repeated ids are kept; _isAtMeSession only asks whether an id occurs at all.
    m_atMeSessIds.append(sessId);
}
