#pragma once

// The main window's quick search: every keystroke asks the search model for colleagues, group
// sessions and enterprise apps; the answers of the text still in the box and of a request still
// awaited fill the popup in groups of five (the rest behind an expander), with the matched
// characters marked on the escaped names; a picked row opens the chat or the app. Also the
// advanced-search tiles and the user card from a hit. One per process; main thread.

#include "data/datamgr/search_data_mgr.h"
#include "data/store/org_store_records.h"
#include "data/store/session_store_read_records.h"

#include <QStringList>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <set>

class HookReport;
class CMainSearchListView;
class CMainSearchWnd;
class CSearchModel;
class CSessionModel;
class QWidget;
struct SearchListItemInfo;

class CSearchController final : public QObject, public std::enable_shared_from_this<CSearchController> {
    Q_OBJECT

public:
    static constexpr int kGroupRows = 5;

    struct Hooks {
        // Starts a search (the search model's by default).
        // own: the search model when empty; tests answer it
        std::function<void(const QString& reqId, const QString& keyword)> search;
        std::function<QString()> searchText;
        std::function<void()> clearSearchText;
        // own: the signed-in gid when empty
        std::function<qint64()> myGid;
        std::function<int()> nameDisplayMode;
        // own: the avatar model when empty; tests give a file
        std::function<QString(qint64 gid)> userAvatar;
        // own: the avatar model when empty; tests give a file
        std::function<QString(const QString& sessId)> sessAvatar;
        // What a picked row opens (the session model and the app manager by default).
        // own: the session model when empty; tests record it
        std::function<void(const QString& reqId, qint64 gid)> openSingle;
        // own: the session model when empty; tests record it
        std::function<void(const QString& reqId, const QString& sessId)> openSess;
        // The enterprise-app manager: "sysExmailAssistant" opens the mail app, others their session.
        std::function<void()> openEntApp;
        std::function<void(const QString& appId, const QString& params)> openEntAppSess;
        // The user card beside the popup.
        std::function<void(qint64 gid, QPoint pos, bool fromSearch)> showUserInfoTip;
    };

    CSearchController();
    ~CSearchController() override;
    CSearchController(const CSearchController&) = delete;
    CSearchController& operator=(const CSearchController&) = delete;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    void Init(QWidget* mainWnd);
    void Init(QWidget* mainWnd, std::shared_ptr<CSearchModel> searchModel, std::shared_ptr<CSessionModel> sessionModel);

    void ShowGlobalSearchEnter(QPoint pos, bool show);
    void MoveSearchWnd(QPoint pos);

    [[nodiscard]] CMainSearchWnd* SearchWnd() const { return m_searchWnd.get(); }
    [[nodiscard]] CMainSearchListView* ResultList() const { return m_searchList; }
    [[nodiscard]] QString Keyword() const { return m_keyword; }

signals:
    void onOpenGlobalSearchView();
    void onCloseGlobalSearchEnter();

public slots:
    void _onUISearchEditTextChange(const QString& text);
    void _onSearchUserDone(QString reqId, QString keyword, SearchHotUserInfoList users);
    void _onSearchSessDone(QString reqId, QString keyword, SearchShowSessionInfoList sessions);
    void _onSearchEntAppDone(QString reqId, QString keyword, SearchEntAppInfoList apps);
    void _onItemDbClicked(const QModelIndex& index);
    void _onItemClicked(const QModelIndex& index);
    void _onLineEditKeyPress(int type);
    void _onShowUserInfoCard(qint64 gid, QPoint pos);

private:
    [[nodiscard]] bool _isAwaited(const QString& reqId, const QString& keyword) const;
    [[nodiscard]] SearchListItemInfo _userRow(const SearchHotUserInfo& hit) const;
    [[nodiscard]] SearchListItemInfo _sessRow(const SearchShowSessionInfo& hit) const;
    [[nodiscard]] SearchListItemInfo _appRow(const SearchEntAppInfo& hit) const;
    // The group's title, its first rows and its expander; nothing for an empty group.
    void _addGroup(int32_t expanderType, const QString& title, int count,
                   const std::function<SearchListItemInfo(int)>& row);
    [[nodiscard]] SearchListItemInfo _hitRow(int32_t expanderType, int i) const;
    [[nodiscard]] int _hitCount(int32_t expanderType) const;
    void _toggleGroup(int row, const SearchListItemInfo& expander);
    void _open(const SearchListItemInfo& item);

    Hooks m_hooks;
    QString m_keyword;
    std::set<QString> m_reqIds;
    SearchHotUserInfoList m_users;
    SearchShowSessionInfoList m_sessions;
    SearchEntAppInfoList m_apps;
    std::shared_ptr<CMainSearchWnd> m_searchWnd;
    CMainSearchListView* m_searchList = nullptr;
    CMainSearchListView* m_enterList = nullptr;
    QPointer<QWidget> m_mainWnd;
    std::shared_ptr<CSessionModel> m_sessionModel;
    std::shared_ptr<CSearchModel> m_searchModel;
};
