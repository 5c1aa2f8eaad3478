#pragma once

// The Contacts page's organisation tree, built lazily: the own enterprise's header, then one header
// per connected company the server lets the user see; a department is loaded when opened, from the
// local store and then again from the server. Each request remembers its row as a persistent
// index, so a reply whose row is gone (headers rebuilt, the parent reloaded, the Common tree
// cleared) is dropped. Also the department rows of the frequent-contacts tree, the rows' menus and
// the double click. One per process; main thread.

#include "client_utils/protected_fields.h"
#include "data/store/org_store_records.h"
#include "data/user_info.h"

#include <QStringList>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <list>
#include <map>
#include <memory>

class HookReport;
class CIMController;
class CMenu;
class COrgModel;
class COrgTreeView;
class CSessionModel;
class CWorkspaceController;
class CWorkspaceModel;
class QMenu;
class QStandardItem;

class COrgController final : public QObject, public std::enable_shared_from_this<COrgController> {
    Q_OBJECT

public:
    static constexpr int32_t kOwnHeaderDeptId = -10;
    static constexpr int32_t kUnsortedDeptId = -1;

    struct Models {
        std::shared_ptr<COrgModel> org;
        std::shared_ptr<CSessionModel> session;
        std::shared_ptr<CWorkspaceModel> workspace;
    };
    // The program around the controller; left empty, the application model's and main window's.
    struct Hooks {
        std::function<COrgTreeView*()> frequentTreeView;
        // The main window controller's signed-in flag (the tree asks presence only then).
        std::function<bool()> isLoggedIn;
        // own: the signed-in account's when empty
        std::function<int32_t()> orgId;
        // own: the signed-in gid when empty
        std::function<qint64()> myGid;
        // own: the chat controller's mode when empty
        std::function<int()> nameDisplayMode;
        // Enterprise settings 24, 25 and 26: the user fields shown beside a name and below it.
        std::function<QString(int number)> entCfg;
        // own: the avatar model when empty; tests give a file
        std::function<QString(qint64 gid)> userAvatar;
        std::function<bool()> smsEnabled;
        std::function<std::shared_ptr<CIMController>()> imController;
        std::function<std::shared_ptr<CWorkspaceController>()> workspaceController;
        // Calls into the organisation model that tests answer themselves.
        // own: the organisation model when empty; tests answer it
        std::function<void(const QString& reqId, int32_t deptId, int32_t orgId, int32_t fromNet, bool frequent)>
            childQuery;
        // own: the organisation model when empty; tests answer it
        std::function<void(std::function<void(const std::list<ClientUtils::RcaInfo>&)>)> rcaList;
        // own: the organisation model when empty; tests answer it
        std::function<void(int32_t entId, int32_t deptId,
                           std::function<void(const CDeptInfoList&, const CUserInfoList&)>)>
            rcaExpand;
        // The workspace answers the menus wait for (the workspace model's promises by default).
        // own: the workspace model when empty; tests answer it
        std::function<bool(int32_t deptId)> isFavoriteDept;
        // own: the workspace model when empty; tests answer it
        std::function<bool(qint64 gid)> isFavoriteUser;
        // own: the workspace model when empty; tests answer it
        std::function<bool(qint64 gid)> isOnlineNotifyUser;
        // Called with each menu just before it runs (tests close it).
        // own: the menu runs when empty; tests look at it
        std::function<void(QMenu* menu)> menuShown;
    };

    COrgController();
    ~COrgController() override;
    COrgController(const COrgController&) = delete;
    COrgController& operator=(const COrgController&) = delete;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    void Init(COrgTreeView* orgTree);
    void Init(COrgTreeView* orgTree, const Models& models);

    [[nodiscard]] QStandardItem* RootItem() const;
    [[nodiscard]] int PendingRequests() const { return static_cast<int>(m_pending.size()); }

signals:
    void onShowDeptInfoTab(QString deptName);
    void onShowDeptNestUserCount(int32_t nestUserCount);
    void onShowUserInfoTab(qint64 gid);
    void onSyncOrgFinished(bool suc); // own: a relay; the main window controller hears the model itself

public slots:
    void _onUIOrgTabClick();
    void _onEntNameChanged(const QString& name);
    void _onOrgItemClicked(const QModelIndex& index);
    void _onFavoriteDeptClicked(const QModelIndex& index);
    void _onUiReSortUserList(const QModelIndex& parent);
    void _onGetChildUserAndDeptsDone(QString reqId, int32_t deptId, int32_t count, CDeptInfoList depts,
                                     CUserInfoList users, int32_t fromNet, QModelIndex index, bool inFrequentTree);
    void _onUITreeNodeDbClick(const QModelIndex& index);
    void _onUiShowDeptMenu(int32_t deptId, bool isRca, QPoint pos);
    void _onUiShowUserMenu(qint64 gid, QPoint pos);
    void _onUiShowFavSessMenu(QString sessId, QPoint pos);
    void _onSendMsgAction(qint64 gid);

private:
    struct Pending {
        QPersistentModelIndex row;
        bool frequent = false;
    };

    void _connectSignals();
    void _deptExpand(int32_t deptId, const QModelIndex& index, bool inFrequentTree);
    // Loads a connected company's row (header, department or "Unsorted") through its own request.
    void _rcaExpand(int32_t entId, int32_t deptId, const QModelIndex& index);
    void _query(int32_t deptId, const QModelIndex& index, bool inFrequentTree, int32_t fromNet);
    void _insertRcaHeaderToTree();
    void _onRcaList(const std::list<ClientUtils::RcaInfo>& list);
    void _insertChildDeptAndUserInfoToTree(int32_t entId, int32_t deptId, const CDeptInfoList& depts,
                                           const CUserInfoList& users, const QModelIndex& index);
    // User rows below parent, as the tree shows them.
    void _appendUsers(QStandardItem* parent, CUserInfoList& users, int32_t kind, bool ownOrg);
    // A user's avatar arrived after the rows were drawn with the default picture.
    void _onAvatarChanged(const QString& sessionId, qint64 gid);
    void _appendDepts(QStandardItem* parent, const CDeptInfoList& depts, int32_t entId, bool isRca);
    void _setNestUserCount(QStandardItem* item, int32_t count);
    void _removeChildren(QStandardItem* parent);
    QStandardItem* _itemOf(const QModelIndex& index) const;
    void _runMenu(CMenu* menu, QPoint pos);
    void _createSingleSess(qint64 gid);
    [[nodiscard]] COrgTreeView* _frequentTree();

    Models m_models;
    Hooks m_hooks;
    std::map<QString, Pending> m_pending;
    QPointer<COrgTreeView> m_orgTree;
    QPointer<COrgTreeView> m_frequentTree;
    QPersistentModelIndex m_root;
    QString m_entName;
    std::list<ClientUtils::RcaInfo> m_rcaInfoList;
};
