#pragma once

// Presence: the own state (set on the server, announced to the user interface), a cache of other
// users' states that any thread reads at once while missing ones are asked for in the background,
// the online notices of followed colleagues, and reconnecting when the network comes back.
//
// Main thread object (slots and signals); GetUserState, GetUserStateAsync and OnUserStateChanged
// may be called from any thread. One per process through GetInstance, owned by shared_ptrs and
// deleted on the main thread.

#include "model_meta_types.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class COrgDataMgr;
class CSettingDataMgr;
class CStateDataMgr;
class QNetworkConfigurationManager;

class CStateModel final : public QObject, public std::enable_shared_from_this<CStateModel> {
    Q_OBJECT

public:
    static constexpr int32_t kStateOffline = 0;
    static constexpr int32_t kStateOnline = 1;
    static constexpr int kOnlineNoticeDataType = 5;

    // Made on first use (on the main thread, once the application object exists).
    static std::shared_ptr<CStateModel> GetInstance();

    // watchNetwork false leaves out the platform's network watcher (tests).
    explicit CStateModel(bool watchNetwork = true);
    CStateModel(const CStateModel&) = delete;
    CStateModel& operator=(const CStateModel&) = delete;

    // Appends the cached states of gids in ascending order and asks the server for the others:
    // own-enterprise gids by the user-state request, global gids by the rca request.
    void GetUserState(const std::set<qint64>& gids, std::vector<zr_gen::UserState>& states);
    // The cached state, or -1 (the server has then been asked).
    int32_t GetUserState(qint64 gid);
    // GetUserState on a pool worker, then callback(true, states) on the main thread.
    void GetUserStateAsync(const std::set<qint64>& gids,
                           std::function<void(bool, std::vector<zr_gen::UserState>)> callback);
    // Main thread.
    void SetMyState(int32_t state);
    // Both presence callbacks of the core library, on its thread.
    void OnUserStateChanged(const std::vector<zr_gen::UserState>& states);

signals:
    void onUserStateChanged(std::set<qint64> gidList);
    void onMyStateChanged(int32_t state);
    void onNotifyOnline(RecentSessShowInfo info);

private slots:
    void _onLoginSucc(qint64 gid);
    void _onNoticeSucc(const zr_gen::NoticeInfo& noticeInfo);
    void _onlineStateChanged(bool isOnline);

private:
    // The gid of a valid online notice, or 0.
    static qint64 _parseOnlineNotify(const QByteArray& text);
    void _resumeNetwork();

    std::mutex m_mutex; // guards m_cache only; never held while the server is asked or a signal goes
    std::map<qint64, zr_gen::UserState> m_cache;
    QNetworkConfigurationManager* m_networkManager = nullptr;
    std::shared_ptr<CStateDataMgr> m_stateDataMgr;
    std::shared_ptr<COrgDataMgr> m_orgDataMgr;
    std::shared_ptr<CSettingDataMgr> m_settingDataMgr;
};
