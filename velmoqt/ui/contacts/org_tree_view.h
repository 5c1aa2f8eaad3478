#pragma once

// The tree of the organisation, of the frequent contacts and of the pickers' sessions: rows are
// plain QStandardItems carrying a COrgItemData (and a CSessItemData for session and favourite
// rows) that producers append to GetModel(). The view dispatches context menus by row kind and,
// once StartStateRefresh is called, keeps the presence of the users it shows current with at
// most one request per second. Main thread.

#include "org_item_data.h"

#include "zr_gen/user_state.h"

#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <map>
#include <set>
#include <vector>

class HookReport;
class QTimer;

class COrgItemModel final : public QStandardItemModel {
    Q_OBJECT

public:
    using QStandardItemModel::QStandardItemModel;

    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void SetRowWidth(int width) { m_rowWidth = width; }
    [[nodiscard]] int RowWidth() const { return m_rowWidth; }
    [[nodiscard]] static int RowHeight(int32_t kind);

private:
    int m_rowWidth = 0;
};

class COrgItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The check box of kinds -10 and -8 in a row, and the strip cell its state and flag select
    // (a null rect: no box).
    [[nodiscard]] static QRect CheckBoxRect(const QStyleOptionViewItem& option);
    [[nodiscard]] static QRect CheckBoxCell(int state, bool enabled);
    // The 32 x 32 avatar square of a user row.
    [[nodiscard]] static QRect UserAvatarRect(const QRect& row);
};

class COrgTreeView final : public QTreeView {
    Q_OBJECT

public:
    static constexpr int kTickMs = 1000;

    // What the owner lends the view for its presence cycle: the presence of a set of users
    // answered on the main thread, the enterprise's user-order rule (-1 none) answered on the
    // main thread, and whether the user has signed in.
    struct StateSource {
        std::function<void(const std::set<qint64>&, std::function<void(std::vector<zr_gen::UserState>)>)> queryStates;
        std::function<void(std::function<void(int)>)> sortRule;
        std::function<bool()> isLoggedIn;
    };

    explicit COrgTreeView(QWidget* parent = nullptr);

    [[nodiscard]] COrgItemModel* GetModel() const { return m_model; }
    [[nodiscard]] COrgItemDelegate* GetDelegate() const { return m_delegate; }
    void SetStateSource(StateSource source) { m_source = std::move(source); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    // Starts the 1000 ms presence cycle, which runs while the tree is shown; once, for the
    // organisation tree only.
    void StartStateRefresh();
    void RefreshVisibleStates();
    [[nodiscard]] int32_t GetCachedState(qint64 gid) const;
    void AddQueryGid(qint64 gid);
    [[nodiscard]] const std::set<qint64>& QueryGids() const { return m_queryGids; }
    [[nodiscard]] bool IsDirty() const { return m_dirty; }
    [[nodiscard]] QTimer* Timer() const { return m_timer; }

signals:
    void onSendMsgAction(qint64 gid);
    void onSendMsgAction(QString sessId);
    void onUiShowDeptMenu(int32_t deptId, bool isRca, QPoint pos);
    void onUiShowUserMenu(qint64 gid, QPoint pos);
    void onUiShowFavUserMenu(qint64 gid, QPoint pos);
    void onUiShowFavSessMenu(QString sessId, QPoint pos);
    void onUiShowUpdateSortExpanded();

public slots:
    // A presence push: marks the view dirty when it concerns a user it asks for.
    void _onUserStateChanged(std::set<qint64> gidList);

protected slots:
    void _onShowContextMenu(const QPoint& pos);
    void _onTimer();
    void _onOrgDepExpanded(const QModelIndex& index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void _collectQueryGids();
    void _queryStates();
    void _applyUserStates(const std::vector<zr_gen::UserState>& states);

    std::map<qint64, int32_t> m_stateCache;
    std::set<qint64> m_queryGids;
    bool m_dirty = false;
    int32_t m_lastSortRule = 0;
    COrgItemDelegate* m_delegate = nullptr;
    COrgItemModel* m_model = nullptr;
    QTimer* m_timer = nullptr;
    StateSource m_source;
};

namespace OrgTreeText {
// The text with every "·"-separated segment equal to oldState replaced by newState; with
// keepFirst the first segment (a display name's name) stays whatever it reads.
QString ReplacePresenceSegment(const QString& text, const QString& oldState, const QString& newState,
                               bool keepFirst);
} // namespace OrgTreeText
