#pragma once

// The client's local searches: the main window's quick search (users, sessions, enterprise apps,
// each answered by its own signal), the member search of a chat's participant list and the user
// search of the member pickers. Nothing here asks the server beyond what the data managers do.
//
// Public calls: any thread; they return at once and the work runs on the worker pool. The user
// and session signals are emitted on a worker, the app signal and the callbacks on the main
// thread. One per process through GetInstance, owned by shared_ptrs, deleted on the main thread;
// a search task keeps the model alive until it has answered.

#include "data/datamgr/search_data_mgr.h"
#include "data/store/org_store_records.h"
#include "data/store/session_store_read_records.h"
#include "data/user_info.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>
#include <set>

class COrgDataMgr;

class CSearchModel final : public QObject, public std::enable_shared_from_this<CSearchModel> {
    Q_OBJECT

public:
    // The store returns at most this many users for one keyword.
    static constexpr int kMaxUserHits = 200;
    // Keywords of fewer digits are matched as text, never as phone numbers.
    static constexpr int kMinNumberKeywordLength = 5;

    using UserHitsCallback = std::function<void(SearchHotUserInfoList)>;

    // Made on first use (on the main thread, once the application object exists).
    static std::shared_ptr<CSearchModel> GetInstance();

    CSearchModel();
    CSearchModel(const CSearchModel&) = delete;
    CSearchModel& operator=(const CSearchModel&) = delete;

    // Listens for sign-ins. Main thread, once.
    void Init();

    void SearchUserAndSessAndEntApp2(const QString& reqId, const QString& keyword);
    void SearchUserInParticipants(const QString& keyword, const std::set<qint64>& gids, UserHitsCallback callback);
    void SearchUserInUserSelector(const QString& keyword, UserHitsCallback callback);

    // Pure helpers, public for the tests.
    [[nodiscard]] static bool IsNumberKeyword(const QString& keyword);
    // Runs of neighbouring users with the same gid collapse to the first of the run.
    static void CollapseSameGidRuns(QVector<CUserInfo>& users);
    // Display names of the members joined by U+3001, at most 2 (name rules 0 and 1) or 3 of them,
    // then "..." when some are left out.
    [[nodiscard]] static QString MakeTitleFromMembers(const QVector<CUserInfo>& members, int nameRule);
    // How many names such a title shows.
    [[nodiscard]] static int TitleNameCount(int nameRule);
    // Distinct non-empty department paths (leading "/" removed) and positions, each joined by ";".
    static void JoinDeptsAndPositions(const QVector<CUserDeptPosition>& memberships, QString& depts,
                                      QString& positions);

signals:
    void onSearchUserSucc(QString reqId, QString keyword, SearchHotUserInfoList hits);
    void onSearchSessSucc(QString reqId, QString keyword, SearchShowSessionInfoList hits);
    void onSearchEntAppSucc(QString reqId, QString keyword, SearchEntAppInfoList hits);

private slots:
    void _onLoginSucc(qint64 gid);

private:
    struct Managers {
        std::shared_ptr<COrgDataMgr> org;
        std::shared_ptr<CSearchDataMgr> search;
    };
    [[nodiscard]] Managers _managers() const;
    static int _nameRule();
    static bool _searchUsers(const Managers& managers, const QString& keyword, bool isNumber,
                             QVector<CUserInfo>& users);
    void _quickSearch(const QString& reqId, const QString& keyword);
    // False when the members of an untitled session cannot be read.
    bool _completeSessionHits(const Managers& managers, int nameRule, SearchShowSessionInfoList& hits);
    void _answerOnMain(std::function<void()> fn);

    mutable std::mutex m_mutex; // guards m_managers: replaced on the main thread, read by workers
    Managers m_managers;
};
