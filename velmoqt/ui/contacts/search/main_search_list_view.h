#pragma once

// The search result list: group titles, colleagues, sessions, applications, the expanders that
// open and close a group, the pickers' check rows and the advanced-search entry. It shows what
// its callers insert and never searches, sorts or filters. Main thread.

#include "search_list_item_info.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>
#include <QVector>

#include <functional>

class HookReport;
class SearchListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    ~SearchListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    [[nodiscard]] static int RowHeight(int32_t type);
    void SetWidth(int width) { m_width = width; }
    [[nodiscard]] int Width() const { return m_width; }
    [[nodiscard]] QVector<SearchListItemInfo>& Rows() { return m_rows; }
    [[nodiscard]] const QVector<SearchListItemInfo>& Rows() const { return m_rows; }
    // Every change of the rows resets the model.
    void Reset(const std::function<void(QVector<SearchListItemInfo>&)>& change);

private:
    int m_width = 0;
    QVector<SearchListItemInfo> m_rows;
};

class SearchListItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~SearchListItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The row's parts (0 to 7) in the row rect.
    [[nodiscard]] static QRect AreaRect(int area, const QRect& row);
    // The info spot of a user row that asks for the user card.
    [[nodiscard]] static QRect InfoSpotRect(const QRect& row);
    // Whether the user has left the enterprise, as cached when the row was inserted.
    void SetDimission(qint64 gid, bool dimission) { m_dimission.insert(gid, dimission); }
    [[nodiscard]] bool HasDimission(qint64 gid) const { return m_dimission.contains(gid); }
    [[nodiscard]] bool IsDimission(qint64 gid) const { return m_dimission.value(gid, false); }
    void ClearDimission() { m_dimission.clear(); }

signals:
    void itemClicked(QModelIndex index);
    void onShowUserInfoCard(qint64 gid, QPoint pos);

private:
    void paintSearchUser(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void _paintSession(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void _paintSelect(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void _paintEntApp(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void _paintMore(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void _paintAdvanced(QPainter* painter, const QStyleOptionViewItem& option) const;

    QHash<qint64, bool> m_dimission;
};

class CMainSearchListView final : public QListView {
    Q_OBJECT

public:
    // Reads whether a user left the enterprise (both dimission flags of the record); false when
    // the record cannot be read.
    using DimissionLookup = std::function<bool(qint64 gid, bool& dimission)>;

    explicit CMainSearchListView(QWidget* parent = nullptr);
    ~CMainSearchListView() override;

    [[nodiscard]] SearchListModel* GetModel() const { return m_model; }
    [[nodiscard]] SearchListItemDelegate* GetDelegate() const { return m_delegate; }
    void SetDimissionLookup(DimissionLookup lookup) { m_lookup = std::move(lookup); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;

    void AddItem(const SearchListItemInfo& item);
    void InsertItem(const SearchListItemInfo& item, int row);
    void ClearItems();
    [[nodiscard]] int GetItemCount() const;
    void RemoveItem(int row);
    void SetCurrentRow(int row);
    void SetItemData(int row, bool value, int role);
    void SetItemChecked(const SearchListItemInfo& item, bool checked);
    // The presence of every user row of that colleague.
    void SetUserState(qint64 gid, int32_t state);
    // 0 up, 1 down, 2 activate.
    void DoKeyPress(int type);

signals:
    void itemClicked(QModelIndex index);
    void itemDbClicked(QModelIndex index);

protected slots:
    void _onItemClicked(const QModelIndex& index);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _cacheDimission(const SearchListItemInfo& item);
    [[nodiscard]] bool _isTitle(int row) const;

    SearchListItemDelegate* m_delegate = nullptr;
    SearchListModel* m_model = nullptr;
    DimissionLookup m_lookup;
};
