#pragma once

// The forward picker: the user ticks recent sessions or search hits, or creates a new session
// from colleagues with the member picker, and OK hands the chosen session ids to the caller's
// callback. Made per forward action as a shared object; the window lives as long as it. Main thread.

#include "picker_backend.h"

#include "ui/contacts/search/search_list_item_info.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CMainSearchListView;
class COrgSelectWnd;
class COrgTreeView;
class QStandardItem;
class QStandardItemModel;

class CForwardSelectSessController final : public QObject,
                                           public std::enable_shared_from_this<CForwardSelectSessController> {
    Q_OBJECT

public:
    using SelectDone = std::function<void(const QSet<QString>& sessIds)>;
    // The rows of the recent-session list, in its order.
    using RecentSessSource = std::function<QVector<SessionItemInfo>()>;

    // Where every new forward picker takes the recent sessions from (the recent-session
    // controller's list in the program); empty: none.
    static void SetRecentSessSource(RecentSessSource source);
    [[nodiscard]] static bool HasRecentSessSource();

    CForwardSelectSessController();
    ~CForwardSelectSessController() override;

    // own: each caller that opens the picker sets the answer it waits for
    void SetSelectDoneCallback(SelectDone done) { m_selectDoneCallback = std::move(done); }
    void SetRcaForbidden(bool forbidden) { m_rcaForbidden = forbidden; }
    int ShowSelectWnd();

    [[nodiscard]] COrgSelectWnd* Window() const;
    [[nodiscard]] QSet<QString> ChosenSessIds() const;

private slots:
    void _onSearchUserDone(const QString& reqId, const QString& keyword, const SearchHotUserInfoList& searchUserInfoList);
    void _onSearchSessDone(const QString& reqId, const QString& keyword,
                           const SearchShowSessionInfoList& searchSessInfoList);
    void _onUiSearchForwardSessTextChanged(const QString& text);
    void _onUiForwardRecentSessItemClicked(const QModelIndex& index);
    void _onUiSearchItemClicked(const QModelIndex& index);
    void _onUiCancelBtnClick();
    void _onUiOkBtnClick();
    void _onUiCreateSessBtnClick();
    void _onUiRemoveSelectForwardSessItem(const QString& sessId);
    void _onCreateMultipleSessDone(const QString& reqId, const CSessionInfo& sessInfo);
    void _onCreateSingleSessDone(const QString& reqId, const CSessionInfo& sessInfo);
    void _onShowForwardSelectWndIfNeed();

private:
    void _fillRecentTree(const QVector<SessionItemInfo>& rows);
    // Presence of the people listed (the recent rows' and the search hits'), one source for both
    // parts: the presence model's states, asked again when it announces a change.
    void _askStates(const std::set<qint64>& gids);
    void _applyStates(const std::map<qint64, int32_t>& states);
    [[nodiscard]] int32_t _stateOf(qint64 gid) const;
    void _addChosen(const QString& sessId, const QString& name, const QString& icon);
    void _removeChosen(const QString& sessId);
    void _tickRecent(const QString& sessId, bool ticked);
    void _showRcaForbiddenTip();
    void _onCreatedSess(const QString& reqId, const QString& sessId);
    void _createSessOf(const QString& reqId, const std::vector<qint64>& gids);
    [[nodiscard]] bool _isRcaSearchRow(const QModelIndex& index) const;
    [[nodiscard]] bool _isSearchTextNow(const QString& keyword) const;
    [[nodiscard]] SearchListItemInfo _userRow(const SearchHotUserInfo& hit, const QString& keyword) const;
    [[nodiscard]] SearchListItemInfo _sessRow(const SearchShowSessionInfo& hit, const QString& keyword) const;
    [[nodiscard]] std::vector<SearchShowSessionInfo> _listableSessions() const;

    SelectDone m_selectDoneCallback;
    QPointer<COrgSelectWnd> m_selectWnd;
    std::shared_ptr<IPickerBackend> m_backend;
    COrgTreeView* m_recentView = nullptr;
    CMainSearchListView* m_searchListView = nullptr;
    QStandardItemModel* m_chosenModel = nullptr;
    QMap<QString, QStandardItem*> m_recentRows;
    QMap<QString, QStandardItem*> m_chosenRows;
    SearchHotUserInfoList m_searchUsers;
    SearchShowSessionInfoList m_searchSessions;
    QString m_searchKeyword;
    std::set<QString> m_pendingReqIds;
    std::map<qint64, int32_t> m_states;
    std::set<qint64> m_shownPeople;
    qint64 m_myGid = 0;
    bool m_rcaForbidden = false;
};
