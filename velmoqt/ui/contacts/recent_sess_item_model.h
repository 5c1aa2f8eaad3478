#pragma once

// The rows of the recent-session list in display order: pinned rows first, then the others by
// their last activity, newest first. Filled and changed by the list view for its controller;
// rows move, enter and leave with the proper model notifications so views and selections follow.
// Main thread.

#include "client_utils/time_text.h"
#include "model/model_meta_types.h"
#include "recent_sess_roles.h"

#include <QAbstractListModel>
#include <QMap>
#include <QSet>
#include <QVector>

struct RecentSessShowInfo;
class CSessionInfo;

// Session id to the ids of its recalled messages that were still unread.
using RecallUnreadMap = QMap<QString, QSet<qint64>>;

// A row from a session's show info, less the recalled unread messages the map records for it;
// its time text as of nowMs (0: the clock's now).
SessionItemInfo MakeSessionItemInfo(const RecentSessShowInfo& info, const RecallUnreadMap& recallMap,
                                    qint64 nowMs = 0);
// The same with a null time text: a full load leaves it to the model, which formats a row's when
// a view first shows the row (AppendItems).
SessionItemInfo MakeUntimedSessionItemInfo(const RecentSessShowInfo& info, const RecallUnreadMap& recallMap);

class CRecentSessItemModel final : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 64;

    explicit CRecentSessItemModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void SetRowWidth(int width) { m_rowWidth = width; }
    [[nodiscard]] int RowWidth() const { return m_rowWidth; }

    // Refused for an empty session id or one already listed.
    void AppendItem(const SessionItemInfo& item);
    // AppendItem for each, announced to views as one insertion. A row whose time text is null
    // gets it from loadTime when a view first asks for it (a thousand rows' texts are not made
    // for the dozen shown), the same text as formatting it now; so does such a row written back
    // later (its time and text only ever change together).
    void AppendItems(QVector<SessionItemInfo> items, const ClientUtils::RecentSessTimeFormat& loadTime);
    // The row's time text, formatted now when it was left to the model.
    [[nodiscard]] QString TimeTextOf(const SessionItemInfo& item) const;
    void InsertItem(int row, const SessionItemInfo& item);
    // Replaces an unpinned row and places it below the pinned rows by its time.
    void UpdateItem(const SessionItemInfo& item);
    // Replaces a row and places it where the list order puts it.
    void RelocateItem(const SessionItemInfo& item);
    // Replaces a row and puts it on top.
    void StickItem(const SessionItemInfo& item);
    void RemoveItem(const SessionItemInfo& item);
    void Clear();
    [[nodiscard]] int IndexOfItem(const SessionItemInfo& item) const;
    [[nodiscard]] const SessionItemInfo& ItemAt(int row) const { return m_items.at(row); }
    [[nodiscard]] const QVector<SessionItemInfo>& Items() const { return m_items; }

private:
    // Row to put item before among the rows (item itself not among them); m_items.size() appends.
    [[nodiscard]] int _placeFor(const SessionItemInfo& item) const;
    // Writes item over row from and moves it to where _placeFor says.
    void _moveTo(int from, const SessionItemInfo& item, int to);

    int m_rowWidth = 0;
    // Mutable: a row's time text left to the model is kept once a view has asked for it.
    mutable QVector<SessionItemInfo> m_items;
    ClientUtils::RecentSessTimeFormat m_loadTime{0};
    QSet<QString> m_ids; // the rows' session ids, so a full load checks each new row at once
};
