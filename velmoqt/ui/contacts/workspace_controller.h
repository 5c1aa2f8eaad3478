#pragma once

// The Contacts page's favourites: the enterprise's group list on the "Group" tab and the four
// collapsible categories of the "Common" tab (common groups, common departments, frequent contacts,
// online reminders), and the one entry point through which the other controllers add and remove
// favourites. Category rows are held as persistent indexes: an answer that arrives after the tree
// was rebuilt fills the new row, or nothing when the row is gone. One per process; main thread.

#include "data/session_info.h"
#include "data/store/org_store_records.h"
#include "data/user_info.h"

#include "qtpromise/qpromise.h"

#include <QStringList>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class HookReport;
class CFavoriteSessionsListView;
class COrgTreeView;
class CSessionModel;
class CWorkspaceModel;

class CWorkspaceController final : public QObject, public std::enable_shared_from_this<CWorkspaceController> {
    Q_OBJECT

public:
    static constexpr int32_t kCommonGroup = -2;
    static constexpr int32_t kCommonDept = -3;
    static constexpr int32_t kFrequentContacts = -4;
    static constexpr int32_t kOnlineRemind = -5;

    struct Models {
        std::shared_ptr<CWorkspaceModel> workspace;
        std::shared_ptr<CSessionModel> session;
    };
    struct Hooks {
        std::function<COrgTreeView*()> frequentTreeView;
        // own: the signed-in gid when empty
        std::function<qint64()> myGid;
        std::function<int()> nameDisplayMode;
        // Sets the main window's watermark again (each switch to the Contacts tab).
        std::function<void()> refreshWaterMark;
        // Calls into the session model that tests watch.
        // own: the session model when empty; tests record it
        std::function<void(const QString& sessId)> openSess;
        // own: the session model when empty; tests record it
        std::function<void(qint64 gid)> createSingleSess;
    };
    // The workspace model's answers the controller waits for; left empty, the model's own.
    struct Answers {
        // own: the workspace model's answer, set as the controller is made
        std::function<QtPromise::QPromise<QVector<CSessionInfo>>()> commonGroups;
        // own: the workspace model's answer, set as the controller is made
        std::function<QtPromise::QPromise<QVector<CDeptInfo>>()> commonDepts;
        // Frequent contacts (-4) or online reminders (-5).
        // own: the workspace model's answer, set as the controller is made
        std::function<QtPromise::QPromise<QVector<CUserInfo>>(int32_t categoryId)> users;
        // own: the workspace model's answer, set as the controller is made
        std::function<QtPromise::QPromise<QVector<CSessionInfo>>()> entGroups;
        // own: the workspace model's answer, set as the controller is made
        std::function<QtPromise::QPromise<int32_t>(int32_t deptId)> remDept;
        // own: the workspace model's answer, set as the controller is made
        std::function<QtPromise::QPromise<QString>(const QString& sessId)> remSess;
        // own: the workspace model's answer, set as the controller is made
        std::function<QtPromise::QPromise<qint64>(qint64 gid)> remUser;
    };

    CWorkspaceController();
    ~CWorkspaceController() override;
    CWorkspaceController(const CWorkspaceController&) = delete;
    CWorkspaceController& operator=(const CWorkspaceController&) = delete;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    void SetAnswers(Answers answers) { m_answers = std::move(answers); }
    void Init(CFavoriteSessionsListView* groupListView);
    void Init(CFavoriteSessionsListView* groupListView, const Models& models);

    void AddFavoriteDept(int32_t deptId);
    void RemFavoriteDept(int32_t deptId);
    void AddFavoriteSess(const QString& sessId);
    void RemoveFavSess(const QString& sessId);
    void AddFavoriteUser(qint64 gid);
    void RemFavoriteUser(qint64 gid);
    void AddOnlineNotifyUserList(qint64 gid);
    void GetEntGroupSessList();

    [[nodiscard]] const QVector<CDeptInfo>& CommonDepts() const { return m_commonDepts; }
    [[nodiscard]] const QVector<CUserInfo>& FrequentContacts() const { return m_frequentContacts; }
    [[nodiscard]] const QVector<CUserInfo>& OnlineReminders() const { return m_onlineReminders; }
    [[nodiscard]] const QVector<CSessionInfo>& CommonGroups() const { return m_commonGroups; }
    // The tree row of a category (invalid before the first Contacts tab or once the row is gone).
    [[nodiscard]] QModelIndex CategoryIndex(int32_t categoryId) const;

signals:
    void onShowUserInfoTab(qint64 gid);
    void onShowSessInfoTab(QString sessId);

public slots:
    void _onUIFreqTabClick();
    void _onCommonContactItemClicked(const QModelIndex& index);
    void _onFreqItemDbClicked(const QModelIndex& index);
    void _onFavoriteGroupDbClicked(const QModelIndex& index);
    void _onSendMsgAction(qint64 gid);
    void _onSendMsgAction(const QString& sessId);
    void _onGroupSessClicked(const QModelIndex& index);

private:
    void _connectSignals();
    void _resetFrequentTree();
    void _loadFrequentCategory(int32_t categoryId);
    void _fillCommonGroupNode(const QVector<CSessionInfo>& sessions);
    void _fillCommonDeptNode(const QVector<CDeptInfo>& depts);
    void _fillUserNode(const QVector<CUserInfo>& users, int32_t categoryId);
    // Empties the category's row; null when the row is not there.
    class QStandardItem* _clearCategory(int32_t categoryId);
    // Removes the first child of the category that matches.
    void _removeFirstChild(int32_t categoryId, const std::function<bool(const QModelIndex&)>& match);
    void _openSess(const QString& sessId);
    void _createSingleSess(qint64 gid);
    [[nodiscard]] COrgTreeView* _tree();

    void _defaultAnswers();

    Models m_models;
    Hooks m_hooks;
    Answers m_answers;
    QVector<CDeptInfo> m_commonDepts;
    QVector<CUserInfo> m_frequentContacts;
    QVector<CUserInfo> m_onlineReminders;
    QVector<CSessionInfo> m_commonGroups;
    QPointer<CFavoriteSessionsListView> m_groupListView;
    QPointer<COrgTreeView> m_frequentTreeView;
    std::vector<std::pair<int32_t, QString>> m_categories;
    QMap<int32_t, QPersistentModelIndex> m_categoryRows;
};
