#pragma once

// Finds users, stored sessions and enterprise applications for a keyword without asking the
// server. User searches run on "main_org_db_thread" and wait for it (never call them there);
// session and application searches run on the caller's thread. Session records are kept for the
// sign-in and read again when their session changed; the cache is guarded, so several searches
// may run at once.
// Owned through std::shared_ptr.

#include "data/ent_app_info.h"
#include "data/session_info.h"
#include "data/store/org_store_records.h"
#include "data/store/session_store_read_records.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>
#include <set>

class COrgDataMgr;
class COrgStore;
class CSessionStoreProxy;

// One application hit.
struct SearchEntAppInfo {
    std::shared_ptr<ClientUtils::SearchMatchInfo> match;
    QString appId;
    QString iconPath;
    QString appName;
    int32_t reserved = 0;
};
using SearchEntAppInfoList = QVector<SearchEntAppInfo>;

class CSearchDataMgr final : public std::enable_shared_from_this<CSearchDataMgr> {
public:
    // A session found through a member who matched the keyword.
    static constexpr int kMatchMember = 7;

    // Where the searched records come from; any may be empty (nothing of that kind is found).
    struct Sources {
        // own: the application model fills it as it makes the manager
        std::function<std::shared_ptr<COrgDataMgr>()> orgDataMgr;
        // own: the application model fills it as it makes the manager
        std::function<std::shared_ptr<CSessionStoreProxy>()> sessionStore;
        // own: the application model fills it as it makes the manager
        std::function<QVector<EntAppInfo>()> entApps;
        QString entAppDir; // where application logos are kept, by logo id
    };

    explicit CSearchDataMgr(Sources sources);

    // Reads the stored sessions' records into the cache, so that the first session search does
    // not; the model starts it at sign-in. Any thread but the session store's.
    void PrepareSessions();

    bool SearchUserFromLocal(const QString& keyword, SearchHotUserInfoList& hits, bool includePhone);
    bool SearchUserInParticipantsFromLocal(const QString& keyword, const std::set<qint64>& gids,
                                           SearchHotUserInfoList& hits);
    // Sessions whose titles match, then group sessions holding a matched user; false without a
    // session store.
    bool SearchSessFromLocal(const QString& keyword, const SearchHotUserInfoList& userHits,
                             SearchShowSessionInfoList& sessionHits);
    bool SearchEntAppFromLocal(const QString& keyword, SearchEntAppInfoList& hits);

private:
    bool _onOrgStore(const std::function<void(COrgStore&)>& fn);
    QString _appIcon(const EntAppInfo& app) const;
    // Reads the records of the titled sessions not cached yet or changed since. Under m_cacheMutex.
    void _cacheSessions(CSessionStoreProxy& proxy, const SearchShowSessionInfoList& titles);

    Sources m_sources;
    std::mutex m_cacheMutex; // guards m_sessionCache and serialises the session searches
    QHash<QString, CSessionInfo> m_sessionCache;
};
