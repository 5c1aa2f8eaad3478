// The chat window's message view: pages, single messages, hiding, recall, receipts, locating.

#include "im_wnd.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/items/msg_base_item.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/message_list/table_view/table_view_cell.h"

#include "client_utils/time_dividers.h"
#include "client_utils/user_lookup.h"
#include "core/log_message.h"
#include "data/msg_type.h"
#include "model/app_model.h"
#include "platform/log_stream_qt.h"

#include <QTimer>

namespace {
// Keeps the delegate's message list and the table view's rows in step: a change goes into
// m_delegate first, and then the view is told to insert, reload or lay out again. New messages
// arrive one by one with time dividers between distant ones, history comes in pages at either end,
// and a message id is turned into a row and a pixel offset for scrolling. The inserting methods
// share m_lastEntryTime, the send time of the list's last entry. A value of -1 means it has to be
// read from the list again, so code that changes the end of the list must set or reset it.
constexpr qint64 kDividerGapMs = 60000;
constexpr int kFollowMarginPx = 100;

// A divider is an ordinary list entry told apart by its type. Its id of 0 fails the checks for ids
// above 0 that mark real messages.
CMsgInfo Divider(qint64 sendTime)
{
    CMsgInfo divider;
    divider.msgType = kMsgTypeTimeDivider;
    divider.sendTime = sendTime;
    divider.msgId = 0;
    return divider;
}

} // namespace

void CIMWnd::InitMsgList(const CMsgInfoList& list)
{
    // Down while the list is swapped and laid out, and up again before the scroll, so whatever the
    // scroll sets off sees a loaded list.
    m_msgListLoaded = false;
    m_delegate->SetMsgInfoList(list, false);
    m_lastEntryTime = -1;
    m_msgView->ReloadData();
    m_msgListLoaded = true;
    m_msgView->ScrollToBottom();
    _refreshAtTip();
    _refreshUnreadTip(m_topTip, true);
}

void CIMWnd::ClearMsgList()
{
    m_delegate->ClearMsgInfoList();
    m_lastEntryTime = -1;
    m_msgView->ReloadData();
}

void CIMWnd::SetOnlineDocBtnInfoList(const std::vector<OnlineDocBtnInfo>& list)
{
    m_onlineDocBtns = list;
    m_delegate->SetOnlineDocBtnInfoList(list);
    m_msgView->ReloadData();
}

void CIMWnd::InsertMsg(const CMsgInfo& msg)
{
    const int count = m_delegate->NumberOfRowsInSection(m_msgView, 0);
    // The first message needs the section itself, then a divider at row 0 and the message at row
    // 1. Each entry is in the delegate before the view hears of its row.
    if (count == 0) {
        m_msgView->InsertSection(0);
        m_delegate->AddMsgInfo(Divider(msg.sendTime), false);
        m_msgView->InsertRowAtIndexPath(CTableIndexPath(0, 0));
        m_delegate->AddMsgInfo(msg, false);
        m_msgView->InsertRowAtIndexPath(CTableIndexPath(0, 1));
        m_msgView->ScrollToBottom();
        return;
    }
    // The delegate hands out only copies of its whole list, so the window keeps the last entry's
    // time itself; every change of the list goes through the window.
    if (m_lastEntryTime < 0)
        m_lastEntryTime = m_delegate->GetMsgInfoList().back().sendTime;
    const qint64 gap = msg.sendTime - m_lastEntryTime;
    // The gap must exceed a minute: 60000 ms adds no divider, 60001 does. The divider takes index
    // count, the row after the old end, and becomes the last entry.
    if (gap > kDividerGapMs && m_delegate->AddMsgInfo(Divider(msg.sendTime), false)) {
        m_msgView->InsertRowAtIndexPath(CTableIndexPath(0, count));
        m_lastEntryTime = msg.sendTime;
    }

    // Taken before the message's row is inserted, since that row raises the maximum. With a
    // maximum of 2000, a value of 1901 counts as the bottom and 1900 does not.
    const bool atBottom = m_msgView->GetScrollValue() + kFollowMarginPx > m_msgView->GetScrollMaximum();
    if (m_myGid == 0)
        m_myGid = AppModel::GetInstance()->GetGid();
    const bool own = msg.sender == m_myGid;
    if (!atBottom && !own) {
        m_newMsgIds.append(static_cast<qint64>(msg.msgId));
        _refreshUnreadTip(m_bottomTip, false);
    }

    if (m_delegate->AddMsgInfo(msg, false)) {
        const int last = m_delegate->NumberOfRowsInSection(m_msgView, 0) - 1;
        int row = last;
        // The delegate may place a message above the end, so its row is looked up by id. Without a
        // positive id, or when the lookup fails, the last row is assumed.
        if (msg.msgId > 0) {
            const CTableIndexPath placed = m_delegate->IndexPathForMsgId(msg.msgId);
            if (placed.IsValid())
                row = placed.row;
        }
        // A message placed further up leaves the end of the list as it was, so the stored time
        // must not change.
        if (row == last)
            m_lastEntryTime = msg.sendTime;
        m_msgView->InsertRowAtIndexPath(CTableIndexPath(0, row));
        if (atBottom || own)
            m_msgView->ScrollToBottom();
        _refreshAtTip();
    }
    update();
}

void CIMWnd::InsertHistoryMsgList(const CMsgInfoList& page, bool atTop)
{
    if (page.empty())
        return;
    const std::vector<CMsgInfo> converted = InsertTimeDividers(page);
    int value = m_msgView->GetScrollValue();
    if (atTop) {
        // Going backwards while inserting at row 0 keeps the page's order: A, B, C go in as C, B,
        // A and end with A on top.
        for (int i = int(converted.size()) - 1; i >= 0; --i) {
            m_delegate->AddMsgInfo(converted[size_t(i)], true);
            m_msgView->InsertRowAtIndexPath(CTableIndexPath(0, 0));
            // The rows above the old top push it down; the page's own top row is not made up for.
            if (i > 0) {
                // Row 0 is the one just inserted, so its height is what the old rows moved down
                // by. For page rows of 20, 50 and 60 pixels the value grows by 60 and 50, not by
                // 20.
                const auto heights = m_msgView->GetRowHeights();
                if (!heights.isEmpty() && heights.first() && !heights.first()->isEmpty())
                    value += heights.first()->first();
            }
        }
        m_msgView->SetScrollValue(value);
    } else {
        for (const CMsgInfo& entry : converted) {
            // The size before the append is the index of the new row; an entry the delegate turns
            // down gets no row.
            const int rows = int(m_delegate->GetMsgInfoList().size());
            if (m_delegate->AddMsgInfo(entry, false))
                m_msgView->InsertRowAtIndexPath(CTableIndexPath(0, rows));
        }
    }
    m_lastEntryTime = -1;
    m_msgView->ReloadVisibleCells();
    m_msgView->UpdateScrollBar();
}

void CIMWnd::DeleteMsg(double msgId, const QString& reqId)
{
    // A positive id is used alone; otherwise the message is found by its request id. The affected
    // rows are reloaded, not removed from the view, so the indexes of the others hold.
    _hideRows(m_delegate->HideMsgInfos(msgId > 0 ? std::vector<double>{msgId} : std::vector<double>{},
                                       msgId > 0 ? QString() : reqId));
}

void CIMWnd::DeleteMsgList(const QString& sessId, const std::vector<double>& msgIds)
{
    if (sessId != m_sessionId)
        return;
    _hideRows(m_delegate->HideMsgInfos(msgIds));
}

// One row is reloaded in place; many at once lay the list out once.
void CIMWnd::_hideRows(const std::vector<int>& rows)
{
    if (rows.size() == 1) {
        m_msgView->ReloadRowAtIndexPath(CTableIndexPath(0, rows.front()));
    } else if (!rows.empty()) {
        m_msgView->ReloadVisibleCells();
    }
}

// The results build on what the caller passes in, so all three must start at 0. minId takes the
// first positive id in list order, which is the smallest as long as ids ascend: a divider followed
// by 7, 8 and 12 gives 7, 12 and a count of 3.
void CIMWnd::GetMsgIdRange(qint64& minId, qint64& maxId, int& count) const
{
    for (const CMsgInfo& msg : m_delegate->GetMsgInfoList()) {
        if (msg.msgType >= kMsgTypeTimeDivider)
            continue;
        if (msg.msgId > 0) {
            ++count;
            if (minId == 0)
                minId = static_cast<qint64>(msg.msgId);
        }
        if (msg.msgId > double(maxId))
            maxId = static_cast<qint64>(msg.msgId);
    }
}

// The row of a listed message and the offset of its top in the view.
bool CIMWnd::_locateMsg(qint64 msgId, CTableIndexPath& path, int& y) const
{
    path = m_delegate->IndexPathForMsgId(double(msgId));
    if (!path.IsValid()) {
        ZLOG_WARNING << "can not location msg";
        return false;
    }
    y = 0;
    const auto heights = m_msgView->GetRowHeights();
    if (!heights.isEmpty() && heights.first()) {
        // Adds up the rows above the target: with heights 20, 50 and 60, row 2 starts at 70.
        // Without known heights the offset stays 0.
        for (int i = 0; i < path.row && i < heights.first()->size(); ++i)
            y += heights.first()->at(i);
    }
    return true;
}

bool CIMWnd::ScrollToMsg(qint64 msgId)
{
    CTableIndexPath path;
    int y = 0;
    if (!_locateMsg(msgId, path, y))
        return false;
    m_msgView->SetScrollValue(y);
    m_msgView->SelectRow(path, true);
    const QString sessId = m_sessionId;
    QTimer::singleShot(1500, this, [this, path, sessId] {
        // The path is only a row number, so after a change of session it would name a row of
        // another chat.
        if (m_sessionId == sessId)
            m_msgView->DeselectRow(path);
    });
    return true;
}

bool CIMWnd::PosToMsg(qint64 msgId)
{
    CTableIndexPath path;
    int y = 0;
    if (!_locateMsg(msgId, path, y))
        return false;
    // Leaves 100 pixels of earlier messages above the target: a row at 640 puts the view at 540.
    m_msgView->SetScrollValue(y - 100);
    m_msgView->HighlightRow(path);
    return true;
}

void CIMWnd::ScrollMsgListToBottom()
{
    m_msgView->ScrollToBottom();
}

void CIMWnd::SetMsgRevoked(const EventInfo& event, const RevokeMsgShowInfo& info)
{
    for (const CMsgInfo& listed : m_delegate->GetMsgInfoList()) {
        if (listed.msgId != event.msgId)
            continue;
        CMsgInfo msg = listed;
        msg.msgType = kMsgTypeRecall;
        msg.text = ClientUtils::GetRecallTipText(info);
        msg.adminRevoke = info.adminRevoke;
        msg.isMyselfAdmin = info.isMyselfAdmin;
        // The loop walks a copy of the list, so the changed message has to be written back.
        m_delegate->UpdateMsgInfo(msg);
        // Unchecked so that a recalled message no longer counts among the selected ones.
        m_delegate->SetMsgChecked(event.msgId, false);
        const CTableIndexPath path = m_delegate->IndexPathForMsgId(event.msgId);
        if (path.IsValid())
            m_msgView->ReloadRowAtIndexPath(path);
        return;
    }
}

void CIMWnd::UpdateReceiptStatus(const QMap<qint64, bool>& receipts, qint64 msgId)
{
    m_delegate->SetMsgReceipt(double(msgId), receipts);
    int unread = 0;
    for (auto it = receipts.cbegin(); it != receipts.cend(); ++it)
        unread += it.value() ? 0 : 1;
    for (CTableViewCell* cell : m_msgView->GetVisibleCells()) {
        auto* item = dynamic_cast<IMsgBaseItem*>(cell);
        if (item && static_cast<qint64>(item->GetMsgInfo()->msgId) == msgId)
            item->UpdateReceiptButton(unread);
    }
}
