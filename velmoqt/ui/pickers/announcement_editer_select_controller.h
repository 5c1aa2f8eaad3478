#pragma once

// The announcement-editor picker: the members of a group session with a tick box each, a member
// search, and the chosen members; OK hands the chosen user ids to the caller's callback. Made per
// use as a shared object by the chat window controller. Main thread.

#include "ui/shared/if_utils_singleton.h"
#include "picker_backend.h"

#include "model/session_header_info.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <set>

class CMainSearchListView;
class COrgSelectWnd;
class COrgTreeView;
class QStandardItem;
class QStandardItemModel;

class CSessAllowListGidsSelectController final
    : public QObject,
      public ifUtils::Singleton<CSessAllowListGidsSelectController>,
      public std::enable_shared_from_this<CSessAllowListGidsSelectController> {
    Q_OBJECT

public:
    using AllowDone = std::function<void(const QSet<qint64>& gids, bool)>;

    CSessAllowListGidsSelectController(QObject* parent, const IMShowInfo& imShowInfo, const QString& sessId,
                                       const std::set<qint64>& allowGids);
    ~CSessAllowListGidsSelectController() override;

    // own: each caller that opens the picker sets the answer it waits for
    void SetAllowDoneCallback(AllowDone done) { m_allowDoneCallback = std::move(done); }
    // The chat controller's record of the session, when the caller has it at hand; otherwise the
    // backend's is used. Its members are the search scope.
    void SetSessInfo(const CSessionInfo& info) { m_sessInfo = info; }
    int ShowSelectWnd();

    [[nodiscard]] COrgSelectWnd* Window() const;
    [[nodiscard]] QSet<qint64> ChosenGids() const;

public slots:
    void _onSearchUserTextChanged(const QString& text);
    void _onUiOkBtnClicked();
    void _onUiCancelClicked();
    void _onUiParticipantItemClicked(const QModelIndex& index);
    void _onUiSearchItemClicked(const QModelIndex& index);
    void _onUiRemoveSelectUserItem(qint64 gid);

private:
    void _fillMembers();
    void _addChosen(qint64 gid, const QString& name, const QString& icon);
    void _removeChosen(qint64 gid);
    void _tickMember(qint64 gid, bool ticked);
    void _releaseWindow();
    [[nodiscard]] std::set<qint64> _searchScope() const;

    QPointer<COrgSelectWnd> m_selectWnd;
    std::shared_ptr<IPickerBackend> m_backend;
    QStandardItemModel* m_chosenModel = nullptr;
    QMap<qint64, QStandardItem*> m_chosenRows;
    QMap<qint64, QStandardItem*> m_memberRows;
    COrgTreeView* m_memberView = nullptr;
    CMainSearchListView* m_searchListView = nullptr;
    AllowDone m_allowDoneCallback;
    CSessionInfo m_sessInfo;
    QString m_sessId;
    IMShowInfo m_imShowInfo;
    qint64 m_myGid = 0;
    std::set<qint64> m_allowGids;
};
