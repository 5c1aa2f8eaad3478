#pragma once

// What the pickers ask of the models, in one place: the organisation's departments and users, the
// searches, the creation of sessions, and the signed-in user's ids and display settings. The
// program's backend goes to the application model's models; tests put a backend of their own in
// its place. Every answer comes on the main thread, through the callback or a signal of this
// object. Main thread.

#include "model/model_meta_types.h"

#include "client_utils/protected_fields.h"
#include "data/store/org_store_records.h"
#include "data/user_info.h"

#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

class COrgModel;
class CSearchModel;
class CSessionModel;
class CStateModel;
class QWidget;

class IPickerBackend : public QObject {
    Q_OBJECT

public:
    using DeptPaths = std::vector<std::list<int32_t>>;
    using UserHits = std::function<void(SearchHotUserInfoList)>;

    // The process-wide backend; the program's own unless a test set one.
    static std::shared_ptr<IPickerBackend> Get();
    static void Set(std::shared_ptr<IPickerBackend> backend);

    // --- the organisation; the own organisation's ids
    virtual void GetChildUserAndDepts(const QString& reqId, int32_t deptId,
                                      std::function<void(CDeptInfoList, CUserInfoList)> done) = 0;
    // ok false: the lookup failed.
    virtual void GetDeptInfoList(const std::set<int32_t>& ids, std::function<void(bool, CDeptInfoList)> done) = 0;
    virtual void GetChildDeptInfoList(int32_t deptId, std::function<void(CDeptInfoList)> done) = 0;
    virtual void GetUserInfoList(const std::set<qint64>& gids, std::function<void(bool, CUserInfoList)> done) = 0;
    virtual void GetDeptAllUserInfoList(int32_t deptId, std::function<void(bool, CUserInfoList)> done) = 0;
    virtual void GetDeptAllUserGids(int32_t deptId, std::function<void(bool, std::set<qint64>)> done) = 0;
    // Every department the user is in; answered by onGetUserInAllDeptListSucc, nothing on failure.
    virtual void GetUserInAllDeptList(const QString& reqId, qint64 gid) = 0;
    // The same for many users in one look-up; called back also when it fails (with what was read).
    virtual void GetUsersInAllDeptList(const std::vector<qint64>& gids,
                                       std::function<void(std::map<qint64, std::vector<int32_t>>)> done) = 0;
    virtual void GetUserFullDeptIdList(qint64 gid, std::function<void(DeptPaths)> done) = 0;
    virtual void GetUsersFullDeptIdList(const std::vector<qint64>& gids,
                                        std::function<void(std::map<qint64, DeptPaths>)> done) = 0;
    // Interconnected companies; called back on success only.
    virtual void GetRcaInfoListFromNet(std::function<void(std::list<ClientUtils::RcaInfo>)> done) = 0;
    virtual void ExpandRcaDept(int32_t entId, int32_t deptId, std::function<void(CDeptInfoList, CUserInfoList)> done) = 0;

    // --- searches
    virtual void SearchUserInUserSelector(const QString& keyword, UserHits done) = 0;
    virtual void SearchUserInParticipants(const QString& keyword, const std::set<qint64>& gids, UserHits done) = 0;
    // Answered by onSearchUserSucc and then onSearchSessSucc under the request id.
    virtual void SearchUserAndSessAndEntApp2(const QString& reqId, const QString& keyword) = 0;

    // --- presence: the colleagues' states as the presence model knows them now (0 offline, 1 online,
    // ...); those it does not know yet are asked for and come with onUserStateChanged.
    virtual void GetUserStates(const std::set<qint64>& gids, std::function<void(std::map<qint64, int32_t>)> done) = 0;

    // --- sessions; answered by onCreate...Succ under the request id
    virtual void PrepareCreateSingleSess(const QString& reqId, qint64 meGid, qint64 peerGid) = 0;
    virtual void CreateSingleSess(const QString& reqId, qint64 peerGid, bool isFromForward) = 0;
    virtual void CreateRcaSingleSession(const QString& reqId, qint64 meGid, qint64 peerGid, const QString& title,
                                        bool isFromForward) = 0;
    virtual void CreateMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                                    const std::vector<qint64>& members, bool notifyResult, bool isFromForward) = 0;
    virtual void CreateRcaMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                                       const std::vector<qint64>& members, bool notifyResult, bool isFromForward) = 0;

    // --- the signed-in user and the display
    [[nodiscard]] virtual qint64 MyGid() const = 0;
    [[nodiscard]] virtual int NameDisplayMode() const = 0;
    [[nodiscard]] virtual QString AvatarPath(qint64 gid) const = 0;
    // The window the pickers centre over; may be null.
    [[nodiscard]] virtual QWidget* MainWindow() const = 0;
    // The chat controller's record of a session (the announcement picker's search scope).
    [[nodiscard]] virtual CSessionInfo SessionInfo(const QString& sessId) const = 0;

signals:
    void onGetUserInAllDeptListSucc(QString reqId, std::vector<int32_t> deptIdList);
    void onUserStateChanged(std::set<qint64> gids);
    void onSearchUserSucc(QString reqId, QString keyword, SearchHotUserInfoList hits);
    void onSearchSessSucc(QString reqId, QString keyword, SearchShowSessionInfoList hits);
    void onCreateSingleSessSucc(QString reqId, CSessionInfo session, IMShowInfo showInfo, CUserInfo user,
                                bool isFromForward);
    void onCreateMultipleSessSucc(QString reqId, CSessionInfo session, IMShowInfo showInfo, CUserInfoList users,
                                  bool isFromForward);
};

// The backend over the application's models.
class CPickerBackend final : public IPickerBackend {
    Q_OBJECT

public:
    struct Models {
        std::shared_ptr<COrgModel> org;
        std::shared_ptr<CSearchModel> search;
        std::shared_ptr<CSessionModel> session;
        std::shared_ptr<CStateModel> state;
    };
    // The program's: the application model's models, ids and avatars.
    CPickerBackend();
    // Given models; the ids and display settings from these functions (empty: the application's).
    CPickerBackend(Models models, std::function<qint64()> myGid, std::function<int32_t()> orgId);
    ~CPickerBackend() override;

    // The chat controller's name display mode, main window and session records; empty: defaults.
    std::function<int()> nameDisplayMode;
    std::function<QWidget*()> mainWindow;
    // own: the session model's record when empty
    std::function<CSessionInfo(const QString&)> sessionInfo;

    void GetChildUserAndDepts(const QString& reqId, int32_t deptId,
                              std::function<void(CDeptInfoList, CUserInfoList)> done) override;
    void GetDeptInfoList(const std::set<int32_t>& ids, std::function<void(bool, CDeptInfoList)> done) override;
    void GetChildDeptInfoList(int32_t deptId, std::function<void(CDeptInfoList)> done) override;
    void GetUserInfoList(const std::set<qint64>& gids, std::function<void(bool, CUserInfoList)> done) override;
    void GetDeptAllUserInfoList(int32_t deptId, std::function<void(bool, CUserInfoList)> done) override;
    void GetDeptAllUserGids(int32_t deptId, std::function<void(bool, std::set<qint64>)> done) override;
    void GetUserInAllDeptList(const QString& reqId, qint64 gid) override;
    void GetUsersInAllDeptList(const std::vector<qint64>& gids,
                               std::function<void(std::map<qint64, std::vector<int32_t>>)> done) override;
    void GetUserFullDeptIdList(qint64 gid, std::function<void(DeptPaths)> done) override;
    void GetUsersFullDeptIdList(const std::vector<qint64>& gids,
                                std::function<void(std::map<qint64, DeptPaths>)> done) override;
    void GetRcaInfoListFromNet(std::function<void(std::list<ClientUtils::RcaInfo>)> done) override;
    void ExpandRcaDept(int32_t entId, int32_t deptId, std::function<void(CDeptInfoList, CUserInfoList)> done) override;
    void SearchUserInUserSelector(const QString& keyword, UserHits done) override;
    void SearchUserInParticipants(const QString& keyword, const std::set<qint64>& gids, UserHits done) override;
    void SearchUserAndSessAndEntApp2(const QString& reqId, const QString& keyword) override;
    void GetUserStates(const std::set<qint64>& gids, std::function<void(std::map<qint64, int32_t>)> done) override;
    void PrepareCreateSingleSess(const QString& reqId, qint64 meGid, qint64 peerGid) override;
    void CreateSingleSess(const QString& reqId, qint64 peerGid, bool isFromForward) override;
    void CreateRcaSingleSession(const QString& reqId, qint64 meGid, qint64 peerGid, const QString& title,
                                bool isFromForward) override;
    void CreateMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                            const std::vector<qint64>& members, bool notifyResult, bool isFromForward) override;
    void CreateRcaMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                               const std::vector<qint64>& members, bool notifyResult, bool isFromForward) override;
    [[nodiscard]] qint64 MyGid() const override;
    [[nodiscard]] int NameDisplayMode() const override;
    [[nodiscard]] QString AvatarPath(qint64 gid) const override;
    [[nodiscard]] QWidget* MainWindow() const override;
    [[nodiscard]] CSessionInfo SessionInfo(const QString& sessId) const override;

private:
    void _connect();
    [[nodiscard]] int32_t _orgId() const;

    Models m_models;
    // own: the signed-in gid when empty
    std::function<qint64()> m_myGid;
    // own: the signed-in account's when empty
    std::function<int32_t()> m_orgId;
    // Child loads awaited, by request id.
    std::map<QString, std::function<void(CDeptInfoList, CUserInfoList)>> m_childLoads;
};
