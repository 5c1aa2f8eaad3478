// CSettingDataMgr: construction, the queue and the personal settings with their server copy.

#include "setting_data_mgr.h"

#include "org_data_mgr_queue.h"

#include "avatar_service.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QThread>

#include <algorithm>

const char* const CSettingDataMgr::kQueue = "setting_db_thread";

namespace {

const char* const kLocalOnlyKeys[] = {"kSettingMainFrameRect", "kSettingRecvFilePath"};

void RemoveLocalOnly(SettingPairList& pairs)
{
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [](const SettingPair& pair) { return CSettingDataMgr::IsLocalOnlyKey(pair.second); }),
                pairs.end());
}

bool HasKey(const SettingPairList& pairs, const QString& key)
{
    return std::any_of(pairs.begin(), pairs.end(), [&](const SettingPair& pair) { return pair.second == key; });
}

} // namespace

CSettingDataMgr::CSettingDataMgr()
    : m_infoService(std::make_shared<CInfoService>()), m_sleep([](int ms) { QThread::msleep(ulong(ms)); })
{
}

CSettingDataMgr::~CSettingDataMgr()
{
    // The store's connection belongs to the queue's thread: end it there.
    org_queue::DestroyOn(kQueue, std::move(m_store));
}

void CSettingDataMgr::Init(qint64 gid)
{
    m_gid = gid;
    // Opening derives the database key, which takes a while: the queue does it beside the other
    // stores' opens, and whatever is asked of the store later on the same queue finds it open. A
    // manager given up before then opens nothing, so no later sign-in's folder is touched.
    std::weak_ptr<CSettingDataMgr> weak = weak_from_this();
    org_queue::Post(kQueue, [weak] {
        if (const auto self = weak.lock()) {
            self->m_store = std::make_unique<CSettingStore>();
        }
    });
    m_avatarService = CAvatarService::GetInstance();
}

void CSettingDataMgr::SetOrgDataMgr(std::weak_ptr<COrgDataMgr> orgDataMgr)
{
    m_orgDataMgr = std::move(orgDataMgr);
}

void CSettingDataMgr::SetSleep(std::function<void(int)> sleep)
{
    m_sleep = std::move(sleep);
}

bool CSettingDataMgr::IsLocalOnlyKey(const QString& key)
{
    return std::any_of(std::begin(kLocalOnlyKeys), std::end(kLocalOnlyKeys),
                       [&](const char* localKey) { return key == QLatin1String(localKey); });
}

template <class R>
R CSettingDataMgr::_onQueue(std::function<R(CSettingStore&)> fn, R fallback)
{
    auto self = shared_from_this();
    return org_queue::Run<R>(kQueue, [self, fn = std::move(fn), fallback] {
        return self->m_store ? fn(*self->m_store) : fallback;
    }, fallback);
}

void CSettingDataMgr::_postToQueue(std::function<void(CSettingStore&)> fn)
{
    auto self = shared_from_this();
    org_queue::Post(kQueue, [self, fn = std::move(fn)] {
        if (self->m_store) {
            fn(*self->m_store);
        }
    });
}

bool CSettingDataMgr::LoadLocalSettings(SettingPairList& out)
{
    SettingPairList* target = &out;
    _onQueue<bool>([target](CSettingStore& store) { return store.GetAllSettings(*target, false); }, false);
    return true;
}

bool CSettingDataMgr::LoadAllSettings(SettingPairList& out, ErrInfo& err)
{
    int64_t version = 0;
    SettingPairList unsynced;
    _onQueue<bool>([&unsynced](CSettingStore& store) { return store.GetAllSettings(unsynced, true); }, false);

    bool pushed = true;
    if (!unsynced.empty()) {
        pushed = m_infoService->SetSettings(unsynced, version, err);
        if (!pushed) {
            ZLOG_ERROR << "Sync unsynced settings to server failed";
        }
    }
    if (pushed) {
        // The request runs here rather than on the global pool: the settings model's caller is
        // itself a pool task, and waiting there for another pool task can starve the pool.
        SettingPairList server;
        const bool fetched = m_infoService->GetAllSettings(server, version, err);
        RemoveLocalOnly(server);
        if (fetched && !server.empty()) {
            const qint64 fetchedVersion = version;
            _onQueue<bool>([&server, fetchedVersion](CSettingStore& store) {
                return store.SetSettings(server, true, fetchedVersion);
            }, false);
        }
    }

    out.clear();
    SettingPairList* target = &out;
    const bool read =
        _onQueue<bool>([target](CSettingStore& store) { return store.GetAllSettings(*target, false); }, false);
    // Local-only rows are in the local read already; add an unsynced one only where it is missing.
    for (const SettingPair& pair : unsynced) {
        if (IsLocalOnlyKey(pair.second) && !HasKey(out, pair.second)) {
            out.push_back(pair);
        }
    }
    return read;
}

bool CSettingDataMgr::SetField(const QString& key, const QString& value, bool syncToServer, ErrInfo& err)
{
    const SettingPairList pairs{{value, key}};
    int64_t version = 0;
    bool synced = true;
    if (syncToServer && !IsLocalOnlyKey(key)) {
        synced = m_infoService->SetSettings(pairs, version, err);
    }
    const qint64 globalVersion = version;
    const bool written = _onQueue<bool>([pairs, synced, globalVersion](CSettingStore& store) {
        return store.SetSettings(pairs, synced, globalVersion);
    }, false);
    if (!written) {
        ZLOG_ERROR << "Save settings to local failed";
    }
    return written;
}

qint64 CSettingDataMgr::GetVersion(const QString& name)
{
    return _onQueue<qint64>([name](CSettingStore& store) {
        qint64 version = 0;
        return store.GetVersion(name, version) ? version : 0;
    }, 0);
}

bool CSettingDataMgr::SetVersion(const QString& name, qint64 version)
{
    return _onQueue<bool>([name, version](CSettingStore& store) { return store.SetVersion(name, version); }, false);
}

template bool CSettingDataMgr::_onQueue<bool>(std::function<bool(CSettingStore&)>, bool);
template qint64 CSettingDataMgr::_onQueue<qint64>(std::function<qint64(CSettingStore&)>, qint64);
