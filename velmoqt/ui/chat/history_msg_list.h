#pragma once

#include "ui/message_list/table_view/table_view_delegate.h"

#include <QWidget>

#include <vector>

class CTableView;

// The compact message list of the chat window's side history: send time and sender per row.
// Its own table view's data source. Main thread.
class CHistoryMsgList : public QWidget, public ITableViewDelegate {
    Q_OBJECT
public:
    explicit CHistoryMsgList(QWidget* parent = nullptr);

    void ClearMsgList();
    // Shows these rows (the side history's owner fills it).
    void SetMessages(const std::vector<CMsgInfo>& list);
    void SetNameDisplayMode(int mode) { m_nameMode = mode; }
    [[nodiscard]] CTableView* TableView() const { return m_table; }

    int NumberOfSectionsInTableView(CTableView*) override { return 1; }
    int NumberOfRowsInSection(CTableView*, int) override { return int(m_messages.size()); }
    CTableViewCell* CellForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath) override;
    int HeightForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath) override;
    void LoadMoreMsgAtTop(CTableView* table) override;
    bool AddMsgInfo(CMsgInfo, bool) override { return true; }

signals:
    void onLoadMoreMsg(QString sessId, qlonglong msgId, int fromType);

private:
    CTableView* m_table = nullptr;
    std::vector<CMsgInfo> m_messages;
    qint64 m_myGid = -1;
    int m_nameMode = 2;
};
