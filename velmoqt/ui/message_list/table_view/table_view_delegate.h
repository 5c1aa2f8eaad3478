#pragma once

#include "table_index_path.h"

#include "data/msg_info.h"

#include <QString>

#include <vector>

class CTableView;
class CTableViewCell;
class CTableViewHeader;
struct OnlineDocBtnInfo;

// The data source of a CTableView. The table calls the first group; the list's owner edits the
// messages through the second (first the delegate, then the table). Main thread.
class ITableViewDelegate {
public:
    virtual ~ITableViewDelegate() = default;

    // --- asked by the table
    virtual int NumberOfSectionsInTableView(CTableView* table) = 0;
    virtual int NumberOfRowsInSection(CTableView* table, int section) = 0;
    // Dequeued from the table's pool or made with the table as parent; null leaves the row empty.
    virtual CTableViewCell* CellForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath) = 0;
    virtual int HeightForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath) = 0;
    // The identifier of the cell the row would be given, without making or filling one; empty for
    // a row without a cell or a delegate that does not say. With NewCellForRowAtIndexPath (an
    // empty cell of that kind, parented to the table) it lets the table make cells ahead of need.
    virtual QString ReuseIdentifierForRowAtIndexPath(CTableView* /*table*/, const CTableIndexPath& /*indexPath*/)
    {
        return {};
    }
    virtual CTableViewCell* NewCellForRowAtIndexPath(CTableView* /*table*/, const CTableIndexPath& /*indexPath*/)
    {
        return nullptr;
    }
    // A delegate whose heights cost a measurement may let the table lay out with cheap estimates
    // and ask HeightForRowAtIndexPath only for the rows that come near the view.
    [[nodiscard]] virtual bool EstimatesRowHeights() const { return false; }
    virtual int EstimatedHeightForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath)
    {
        return HeightForRowAtIndexPath(table, indexPath);
    }
    virtual int HeightForHeaderInSection(int /*section*/) { return 0; }
    virtual CTableViewHeader* ViewForHeaderInSection(CTableView* /*table*/, int /*section*/) { return nullptr; }
    virtual void DidSelectHeaderInSection(CTableView* /*table*/, int /*section*/) {}
    virtual void DidSelectRowAtIndexPath(CTableView* /*table*/, const CTableIndexPath& /*indexPath*/) {}
    virtual void DidPressRowAtIndexPath(CTableView* /*table*/, const CTableIndexPath& /*indexPath*/) {}
    virtual void DidDeselectRowAtIndexPath(CTableView* /*table*/, const CTableIndexPath& /*indexPath*/) {}
    virtual void DidDoubleClickRowAtIndexPath(CTableView* /*table*/, const CTableIndexPath& /*indexPath*/) {}
    virtual void LoadMoreMsgAtTop(CTableView* /*table*/) {}
    virtual void LoadMoreMsgAtBottom(CTableView* /*table*/) {}

    // --- the message list, edited by its owner
    virtual void SetMsgInfoList(const std::vector<CMsgInfo>& /*list*/, bool /*hideHistoryTip*/) {}
    virtual void UpdateTextMsgInfoList(const std::vector<CMsgInfo>& /*list*/) {}
    virtual bool AddMsgInfo(CMsgInfo /*msg*/, bool /*atFront*/) { return false; }
    virtual void InsertMsgInfoList(std::vector<CMsgInfo> /*list*/, bool /*atEnd*/) {}
    [[nodiscard]] virtual std::vector<CMsgInfo> GetMsgInfoList() { return {}; }
    virtual void UpdateFileStateByMsgId(double /*msgId*/, int /*fileState*/, const QString& /*localPath*/) {}
    virtual void UpdateFileStateByReqId(const QString& /*reqId*/, int /*fileState*/) {}
    virtual void UpdateMsgInfo(const QString& /*reqId*/, const CMsgInfo& /*newMsgInfo*/) {}
    virtual void UpdateMsgInfo(const CMsgInfo& /*newMsgInfo*/) {}
    virtual void SetMsgCheckedByReqId(const QString& /*reqId*/, bool /*checked*/) {}
    virtual void SetMsgChecked(double /*msgId*/, bool /*checked*/) {}
    virtual void SetAudioMsgPlayed(double /*msgId*/) {}
    virtual void SetMsgCheckState(double msgId, bool checked) { SetMsgChecked(msgId, checked); }
    virtual void SetMultiSelectMode(bool /*on*/) {}
    [[nodiscard]] virtual CTableIndexPath IndexPathForMsgId(double /*msgId*/) { return {0, 0}; }
    [[nodiscard]] virtual CTableIndexPath IndexPathForReqId(const QString& /*reqId*/) { return {0, 0}; }
    virtual void ClearMsgInfoList() {}
    virtual void SetOnlineDocBtnInfoList(const std::vector<OnlineDocBtnInfo>& /*list*/) {}
    virtual void UpdateFileIdByReqId(const QString& /*reqId*/, const QString& /*fileId*/) {}
};
