// The delegate's rows: conversion, insertion, look-ups, updates and the load-more requests.

#include "msg_list_delegate.h"

#include "msg_list_rules.h"

#include "ui/message_list/items/msg_text_item.h"

#include "model/model_hub.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QHash>

#include <algorithm>
#include <set>
#include <unordered_set>

using namespace msg_list_rules;

namespace {

// The key under which a row's tick is kept. The prefix keeps a request id made of digits apart
// from a message id: id 42 gives "i42", while an unanswered row with request id 42 gives "r42".
// Seventeen digits keep different doubles different.
QString RowKey(const CMsgInfo& msg)
{
    return msg.msgId > 0 ? QStringLiteral("i") + QString::number(msg.msgId, 'g', 17) : QStringLiteral("r") + msg.reqId;
}

// The pointer leads into the vector, so it holds only until rows are inserted or erased. Null when
// nothing matches.
template <typename Pred>
CMsgInfo* FindFirst(std::vector<CMsgInfo>& list, Pred pred)
{
    for (CMsgInfo& msg : list) {
        if (pred(msg)) {
            return &msg;
        }
    }
    return nullptr;
}

// The row of a message id: the shown one where the message is listed twice (its own row, settled
// where it was typed, and the copy the server pushed before the answer, hidden).
int RowOfId(const std::vector<CMsgInfo>& list, double msgId, bool exact)
{
    // The first hidden match is only a fallback. With the id hidden at row 3 and shown at row 7
    // the answer is 7; if both are hidden it is 3, and with no match -1.
    int hidden = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        const CMsgInfo& m = list[i];
        // Ticks, the played mark and IndexPathForMsgId compare ids exactly; updates of file state,
        // content and receipts go by SameId.
        if (exact ? m.msgId != msgId : !SameId(m.msgId, msgId)) {
            continue;
        }
        if (!m.isDelete) {
            return static_cast<int>(i);
        }
        if (hidden < 0) {
            hidden = static_cast<int>(i);
        }
    }
    return hidden;
}

CMsgInfo* RowById(std::vector<CMsgInfo>& list, double msgId, bool exact)
{
    const int row = RowOfId(list, msgId, exact);
    return row < 0 ? nullptr : &list[static_cast<size_t>(row)];
}

} // namespace

MsgListDelegate::MsgListDelegate() : QWidget(nullptr) {}

MsgListDelegate::~MsgListDelegate() = default;

int MsgListDelegate::NumberOfSectionsInTableView(CTableView* /*table*/)
{
    return 1;
}

// Hidden rows count too: isDelete leaves a row in the list, so a table row number is always the
// index into m_msgInfoList.
int MsgListDelegate::NumberOfRowsInSection(CTableView* /*table*/, int /*section*/)
{
    return static_cast<int>(m_msgInfoList.size());
}

void MsgListDelegate::DidPressRowAtIndexPath(CTableView* /*table*/, const CTableIndexPath& indexPath)
{
    Q_ASSERT(indexPath.row >= 0 && indexPath.row < static_cast<int>(m_msgInfoList.size()));
}

// The id set by the list's owner goes first. Otherwise the model context is asked and a nonzero
// answer is kept; as long as there is none, the result is 0 and the next call asks again.
qint64 MsgListDelegate::SelfGid() const
{
    if (m_context.selfGid != 0) {
        return m_context.selfGid;
    }
    if (m_selfGid == 0) {
        if (const auto context = GetModelContext()) {
            m_selfGid = context->GetGid();
        }
    }
    return m_selfGid;
}

void MsgListDelegate::SetMsgInfoList(const std::vector<CMsgInfo>& list, bool hideHistoryTip)
{
    m_hideHistoryTip = hideHistoryTip;
    m_msgInfoList.clear();
    m_checked.clear();
    m_heights.clear(); // another session: the measures of the last one go
    _releasePrepared();
    m_pairedPushes.clear();
    m_sendingFloors.clear();
    // Changes still waiting from the old list go before the pairing below, which records its own.
    m_shownChanged.clear();
    m_dividersShownChanged.clear();
    m_msgInfoList = ConvertMsgList(list, m_hideHistoryTip);
    // Sending rows that come with a page may be older than messages listed beside them, so they
    // get no floor from the newest id.
    _pairSendingRows(true);
}

// The block is converted by itself and put whole at one end; unlike AddMsgInfo, no position is
// looked up for it.
void MsgListDelegate::InsertMsgInfoList(std::vector<CMsgInfo> list, bool atEnd)
{
    std::vector<CMsgInfo> block = ConvertMsgList(list, m_hideHistoryTip);
    m_msgInfoList.insert(atEnd ? m_msgInfoList.end() : m_msgInfoList.begin(), std::make_move_iterator(block.begin()),
                         std::make_move_iterator(block.end()));
    _pairSendingRows(true);
}

bool MsgListDelegate::AddMsgInfo(CMsgInfo msg, bool atFront)
{
    if (atFront) {
        m_msgInfoList.insert(m_msgInfoList.begin(), std::move(msg));
        _pairSendingRows();
        return true;
    }
    // InsertPosition also decides whether the message is taken at all: a negative answer leaves
    // the list unchanged and the caller gets false. An insertion at the front skips this question.
    const int at = InsertPosition(m_msgInfoList, msg);
    if (at < 0) {
        return false;
    }
    m_msgInfoList.insert(m_msgInfoList.begin() + at, std::move(msg));
    _pairSendingRows();
    return true;
}

// Messages of other types in the list are passed over without a word; one of these types that is
// not listed is logged by UpdateMsgInfo.
void MsgListDelegate::UpdateTextMsgInfoList(const std::vector<CMsgInfo>& list)
{
    for (const CMsgInfo& msg : list) {
        if (msg.msgType == 0 || msg.msgType == 1 || msg.msgType == 10 || msg.msgType == 15) {
            UpdateMsgInfo(msg);
        }
    }
}

void MsgListDelegate::UpdateFileStateByMsgId(double msgId, int fileState, const QString& localPath)
{
    if (CMsgInfo* row = RowById(m_msgInfoList, msgId, false)) {
        row->fileInfo.fileState = fileState;
        // The path is replaced along with the state, even by an empty one. The look-up by request
        // id changes the state alone.
        row->fileInfo.filePath = localPath;
    }
}

void MsgListDelegate::UpdateFileStateByReqId(const QString& reqId, int fileState)
{
    if (CMsgInfo* row = FindFirst(m_msgInfoList, [&reqId](const CMsgInfo& m) { return m.reqId == reqId; })) {
        row->fileInfo.fileState = fileState;
    }
}

void MsgListDelegate::UpdateFileIdByReqId(const QString& reqId, const QString& fileId)
{
    if (CMsgInfo* row = FindFirst(m_msgInfoList, [&reqId](const CMsgInfo& m) { return m.reqId == reqId; })) {
        row->fileInfo.fileId = fileId;
    }
}

// Replaces the whole row but not its place, also when the answer brings the message id.
void MsgListDelegate::UpdateMsgInfo(const QString& reqId, const CMsgInfo& newMsgInfo)
{
    if (CMsgInfo* row = FindFirst(m_msgInfoList, [&reqId](const CMsgInfo& m) { return m.reqId == reqId; })) {
        *row = newMsgInfo;
        // Settling comes before the pairing pass. The answered row no longer counts as sending, so
        // the pass alone would show the pushed copy again and the message would stand in the list
        // twice.
        if (newMsgInfo.msgId > 0) {
            _settleInPlace(static_cast<size_t>(row - m_msgInfoList.data()));
        }
        _pairSendingRows();
        return;
    }
    ZLOG_WARNING << "update msg cache error:" << reqId << "msgId:" << static_cast<qint64>(newMsgInfo.msgId);
}

void MsgListDelegate::UpdateMsgInfo(const CMsgInfo& newMsgInfo)
{
    const auto id = static_cast<qint64>(newMsgInfo.msgId);
    ZLOG_DEBUG << " UpdateMsgInfo(const CMsgInfo &newMsgInfo " << id;
    if (CMsgInfo* row = RowById(m_msgInfoList, newMsgInfo.msgId, false)) {
        *row = newMsgInfo;
        // The new copy brings its own isDelete; if the message is paired with a row still sending,
        // this pass hides it again.
        _pairSendingRows();
        return;
    }
    ZLOG_WARNING << "update msg by msgid error:" << id << "msgId:" << id;
}

void MsgListDelegate::SetMsgReceipt(double msgId, const QMap<qint64, bool>& receipts)
{
    if (CMsgInfo* row = RowById(m_msgInfoList, msgId, false)) {
        row->receiptMap = receipts;
    }
}

void MsgListDelegate::RemoveMsgInfoByReqId(const QString& reqId)
{
    for (auto it = m_msgInfoList.begin(); it != m_msgInfoList.end(); ++it) {
        if (it->reqId == reqId) {
            m_msgInfoList.erase(it);
            // A message that was hidden behind the removed row is shown again by this pass. The
            // erase ends the walk, since it invalidates the iterator.
            _pairSendingRows();
            return;
        }
    }
}

// Hides rows without erasing them, so other row numbers stay as they are. Returns the rows hidden
// by this call, in ascending order and including dividers left with nothing under them.
std::vector<int> MsgListDelegate::HideMsgInfos(const std::vector<double>& msgIds, const QString& reqId)
{
    const std::unordered_set<double> ids(msgIds.begin(), msgIds.end());
    for (const double id : ids) {
        m_pairedPushes.erase(id); // gone for good: not shown again when its row is answered
    }
    std::vector<int> changed = _hideRows([&](size_t /*i*/, const CMsgInfo& row) {
        // A row with a message id is matched by that alone, and the request id serves only rows
        // without one. An empty request id matches nothing, or it would hide every unanswered row
        // that lacks one.
        return row.msgId > 0 ? ids.count(row.msgId) != 0 : !reqId.isEmpty() && row.reqId == reqId;
    });
    _pairSendingRows();
    return changed;
}

// Walks the list group by group, a group being a divider and the rows down to the next one. A
// divider is hidden when this call hid a row under it and none there is shown any more; rows above
// the first divider have none to hide.
std::vector<int> MsgListDelegate::_hideRows(const std::function<bool(size_t, const CMsgInfo&)>& hit)
{
    std::vector<int> changed;
    int divider = -1; // the divider above the rows being walked
    bool shows = false; // a row under it is still shown
    bool hitUnder = false; // a row under it was hidden now
    const auto closeDivider = [&] {
        if (divider >= 0 && hitUnder && !shows && !m_msgInfoList[static_cast<size_t>(divider)].isDelete) {
            m_msgInfoList[static_cast<size_t>(divider)].isDelete = true;
            changed.push_back(divider);
        }
    };
    for (int i = 0; i < static_cast<int>(m_msgInfoList.size()); ++i) {
        CMsgInfo& row = m_msgInfoList[static_cast<size_t>(i)];
        if (IsDivider(row)) {
            closeDivider();
            divider = i;
            shows = false;
            hitUnder = false;
            continue;
        }
        // A row hidden earlier is no hit, so it neither appears in the result nor takes its
        // divider away.
        if (!row.isDelete && hit(static_cast<size_t>(i), row)) {
            row.isDelete = true;
            changed.push_back(i);
            hitUnder = true;
        }
        // A message hidden behind its sending row shows through it.
        shows = shows || !row.isDelete || (row.msgId > 0 && m_pairedPushes.count(row.msgId) != 0);
    }
    // No divider follows the last group, so it is closed here.
    closeDivider();
    // A divider is added after its own rows: hiding both rows under a divider at 0 collects 1, 2,
    // 0.
    std::sort(changed.begin(), changed.end());
    return changed;
}

// Works in two passes: the first frees the copies from their pairings and marks them shown, the
// second hides them through _hideRows, leaving out the settled row by its index because it has the
// same id.
void MsgListDelegate::_settleInPlace(size_t at)
{
    // The row stays where it was typed: one's own messages keep the order typed until the list is
    // read again. A copy of the same message the server pushed before its answer goes.
    const double msgId = m_msgInfoList[at].msgId;
    bool copies = false;
    for (size_t i = 0; i < m_msgInfoList.size(); ++i) {
        if (i != at && !IsDivider(m_msgInfoList[i]) && SameId(m_msgInfoList[i].msgId, msgId)) {
            // Hidden anew below, so that a divider left over nothing goes with it.
            m_pairedPushes.erase(m_msgInfoList[i].msgId);
            m_msgInfoList[i].isDelete = false;
            copies = true;
        }
    }
    if (!copies) {
        return;
    }
    const std::vector<int> hidden = _hideRows(
        [&](size_t i, const CMsgInfo& row) { return i != at && SameId(row.msgId, msgId); });
    if (hidden.empty()) {
        return;
    }
    for (const int row : hidden) {
        const CMsgInfo& entry = m_msgInfoList[static_cast<size_t>(row)];
        if (IsDivider(entry)) {
            // A divider is remembered by its time and a message by its id, not by row number,
            // since rows may move before TakeRowsShownChanged looks them up.
            m_dividersShownChanged.push_back(entry.sendTime);
        } else {
            m_shownChanged.push_back(entry.msgId);
        }
    }
    // The signal carries no rows; the receiver gets them from TakeRowsShownChanged.
    emit onRowsShownChanged();
}

// Ticks are stored by key, not by row number, so they stay with their messages when rows are
// inserted above.
void MsgListDelegate::SetMsgCheckedByReqId(const QString& reqId, bool checked)
{
    if (CMsgInfo* row = FindFirst(m_msgInfoList, [&reqId](const CMsgInfo& m) { return m.reqId == reqId; })) {
        m_checked.insert(RowKey(*row), checked);
    }
}

void MsgListDelegate::SetMsgChecked(double msgId, bool checked)
{
    if (CMsgInfo* row = RowById(m_msgInfoList, msgId, true)) {
        m_checked.insert(RowKey(*row), checked);
    }
}

bool MsgListDelegate::IsRowChecked(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_msgInfoList.size())) {
        return false;
    }
    return m_checked.value(RowKey(m_msgInfoList[static_cast<size_t>(row)]), false);
}

void MsgListDelegate::SetAudioMsgPlayed(double msgId)
{
    if (CMsgInfo* row = RowById(m_msgInfoList, msgId, true)) {
        row->readState = 1;
    }
}

// Leaving the mode forgets every tick; entering it keeps what is there.
void MsgListDelegate::SetMultiSelectMode(bool on)
{
    m_multiSelectMode = on;
    if (!on) {
        m_checked.clear();
    }
}

CTableIndexPath MsgListDelegate::IndexPathForMsgId(double msgId)
{
    return {0, RowOfId(m_msgInfoList, msgId, true)};
}

// Takes the first row with the request id, hidden or not, whereas the look-up by message id
// prefers a shown one. Row -1 means not found.
CTableIndexPath MsgListDelegate::IndexPathForReqId(const QString& reqId)
{
    for (size_t i = 0; i < m_msgInfoList.size(); ++i) {
        if (m_msgInfoList[i].reqId == reqId) {
            return {0, static_cast<int>(i)};
        }
    }
    return {0, -1};
}

// Emits nothing and keeps m_hideHistoryTip, which later insertions still use.
void MsgListDelegate::ClearMsgInfoList()
{
    m_msgInfoList.clear();
    m_pairedPushes.clear();
    m_sendingFloors.clear();
    m_shownChanged.clear();
    m_dividersShownChanged.clear();
    m_checked.clear();
    m_heights.clear();
    _releasePrepared();
}

// Turns the remembered ids and divider times into present row numbers and forgets them, so a
// second call gives an empty list. Entries no longer listed drop out, and the numbers hold only
// until the list changes again.
std::vector<int> MsgListDelegate::TakeRowsShownChanged()
{
    std::vector<int> rows;
    const std::set<double> ids(m_shownChanged.begin(), m_shownChanged.end());
    const std::set<qint64> dividers(m_dividersShownChanged.begin(), m_dividersShownChanged.end());
    for (size_t i = 0; i < m_msgInfoList.size(); ++i) {
        const CMsgInfo& entry = m_msgInfoList[i];
        // Every row of the id: a settled row and the hidden copy of its message share it.
        if ((entry.msgId > 0 && ids.count(entry.msgId) != 0) ||
            (IsDivider(entry) && dividers.count(entry.sendTime) != 0)) {
            rows.push_back(static_cast<int>(i));
        }
    }
    m_shownChanged.clear();
    m_dividersShownChanged.clear();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Keeps one's own message from standing twice while its send is unanswered: a pushed message that
// may be the send of a sending row is hidden behind that row. Existing pairs are checked first and
// undone where they no longer hold, then sending rows without a partner look for one. Methods that
// add, replace, remove or hide rows end with this pass.
void MsgListDelegate::_pairSendingRows(bool pageRows)
{
    const auto sending = [](const CMsgInfo& row) {
        // A row is in flight while it has no message id, is in send state 1 and is shown. It needs
        // a request id, the key for its floor and its pairing.
        return row.msgId <= 0 && row.sendState == 1 && !row.isDelete && !row.reqId.isEmpty() && !IsDivider(row);
    };
    double newest = 0;
    std::set<QString> sendingRows;
    for (const CMsgInfo& row : m_msgInfoList) {
        if (!IsDivider(row)) {
            newest = std::max(newest, row.msgId);
        }
        if (sending(row)) {
            sendingRows.insert(row.reqId);
        }
    }
    // With no row in flight there may still be pairs to undo or floors to drop, so all three must
    // be empty to stop here.
    if (sendingRows.empty() && m_pairedPushes.empty() && m_sendingFloors.empty()) {
        return;
    }
    // A row that stops sending loses its floor; if it is sent again, it gets a new one.
    for (auto it = m_sendingFloors.begin(); it != m_sendingFloors.end();) {
        it = sendingRows.count(it->first) != 0 ? std::next(it) : m_sendingFloors.erase(it);
    }
    for (const QString& reqId : sendingRows) {
        // A row drawn now (not brought by a page) came after every message listed.
        m_sendingFloors.emplace(reqId, pageRows ? 0.0 : newest);
    }
    const auto findMsg = [this](double msgId) {
        return FindFirst(m_msgInfoList, [msgId](const CMsgInfo& m) { return m.msgId > 0 && SameId(m.msgId, msgId); });
    };
    const auto findRow = [this](const QString& reqId) {
        return FindFirst(m_msgInfoList, [&reqId](const CMsgInfo& m) { return m.msgId <= 0 && m.reqId == reqId; });
    };
    std::vector<double> changed;
    std::set<QString> pairedRows;
    for (auto it = m_pairedPushes.begin(); it != m_pairedPushes.end();) {
        CMsgInfo* msg = findMsg(it->first);
        const CMsgInfo* row = findRow(it->second);
        // A pair holds only while both sides are listed, the row is still sending and MayBeSendOf
        // still agrees, since an update may have changed either side.
        const bool holds = msg && row && sendingRows.count(row->reqId) != 0 &&
                           MayBeSendOf(*msg, *row, m_sendingFloors[row->reqId]);
        // Only a real change is recorded, so a pass that alters nothing emits no signal.
        if (msg && msg->isDelete != holds) {
            // Answered, failed or gone, it shows again; an update that brought a new copy hides it anew.
            msg->isDelete = holds;
            changed.push_back(msg->msgId);
        }
        if (holds) {
            pairedRows.insert(row->reqId);
            ++it;
        } else {
            it = m_pairedPushes.erase(it);
        }
    }
    // The oldest rows first, each with the first message that may be its send. A send carries the
    // row's words, so a row looks only at the messages of its content or text: with many rows in
    // flight and their answers listed, a look at every message for every row made each change of
    // the list cost the square of its length.
    QHash<QString, std::vector<size_t>> byContent;
    QHash<QString, std::vector<size_t>> byText;
    bool indexed = false;
    // Built at most once per pass, and only when a sending row still lacks a partner. Hidden and
    // paired messages are left out; the row numbers hold because the pass neither inserts nor
    // erases rows.
    const auto index = [&] {
        for (size_t i = 0; i < m_msgInfoList.size(); ++i) {
            const CMsgInfo& msg = m_msgInfoList[i];
            if (msg.msgId > 0 && !msg.isDelete && m_pairedPushes.count(msg.msgId) == 0) {
                byContent[msg.content].push_back(i);
                if (!msg.text.isEmpty()) {
                    byText[msg.text].push_back(i);
                }
            }
        }
        indexed = true;
    };
    static const std::vector<size_t> kNone;
    for (const CMsgInfo& row : m_msgInfoList) {
        if (!sending(row) || pairedRows.count(row.reqId) != 0) {
            continue;
        }
        if (!indexed) {
            index();
        }
        const double floor = m_sendingFloors[row.reqId];
        const auto content = byContent.constFind(row.content);
        // Messages with empty text are not indexed by text, so a row without text goes by content
        // alone.
        const auto text = row.text.isEmpty() ? byText.constEnd() : byText.constFind(row.text);
        const std::vector<size_t>& a = content == byContent.constEnd() ? kNone : *content;
        const std::vector<size_t>& b = text == byText.constEnd() ? kNone : *text;
        // Both lists in list order, merged: the first that may be the send wins, as in a walk of the list.
        for (size_t i = 0, j = 0; i < a.size() || j < b.size();) {
            size_t at = 0;
            // A message found by both content and text is tried once. With a = 2, 7 and b = 2, 5
            // the order is 2, 5, 7, the shared 2 moving both positions on.
            if (j >= b.size() || (i < a.size() && a[i] <= b[j])) {
                at = a[i];
                j += j < b.size() && b[j] == at ? 1 : 0;
                ++i;
            } else {
                at = b[j++];
            }
            CMsgInfo& msg = m_msgInfoList[at];
            // Checked again because an earlier row in this pass may have taken the message since
            // the index was built. One message hides behind one row, and the break gives each row
            // one message.
            if (!msg.isDelete && m_pairedPushes.count(msg.msgId) == 0 && MayBeSendOf(msg, row, floor)) {
                msg.isDelete = true;
                m_pairedPushes.emplace(msg.msgId, row.reqId);
                changed.push_back(msg.msgId);
                break;
            }
        }
    }
    if (!changed.empty()) {
        // Appended, not assigned: changes from earlier passes may still be waiting to be taken.
        m_shownChanged.insert(m_shownChanged.end(), changed.begin(), changed.end());
        emit onRowsShownChanged();
    }
}

void MsgListDelegate::SetOnlineDocBtnInfoList(const std::vector<OnlineDocBtnInfo>& list)
{
    m_onlineDocBtnInfoList = list;
}

void MsgListDelegate::LoadMoreMsgAtTop(CTableView* /*table*/)
{
    if (m_msgInfoList.empty()) {
        return;
    }
    QString sessionId;
    double msgId = 0;
    // The first row that is no divider and has no negative id gives the place to load from. If
    // there is none, the session stays empty and the id 0.
    for (const CMsgInfo& msg : m_msgInfoList) {
        if (!IsDivider(msg) && msg.msgId >= 0) {
            sessionId = msg.sessionId;
            msgId = msg.msgId;
            break;
        }
    }
    // Scrolling can ask for the same page repeatedly; a key equal to m_loadMoreMsgId keeps the
    // request from going out again. The key is only compared here, not stored.
    if (TopLoadKey(sessionId, msgId) != m_loadMoreMsgId) {
        emit onLoadMoreMsgAtTop(sessionId, msgId, 0);
    }
}

void MsgListDelegate::LoadMoreMsgAtBottom(CTableView* /*table*/)
{
    if (m_msgInfoList.empty()) {
        return;
    }
    int fromType = 6;
    QString sessionId;
    qint64 msgId = 0;
    // The walk goes through the whole list: the last row with a non-negative id gives the place to
    // load from, and a row of type 6 anywhere changes fromType from 6 to 3.
    for (const CMsgInfo& msg : m_msgInfoList) {
        if (msg.msgType == 6) {
            fromType = 3;
        }
        // A system message is a row to page below like any other.
        if (IsDivider(msg) || msg.msgType == kMsgTypeHistoryTip) {
            continue;
        }
        if (msg.msgId >= 0) {
            sessionId = msg.sessionId;
            msgId = static_cast<qint64>(msg.msgId);
        }
    }
    if (BottomLoadKey(sessionId, msgId) != m_loadMoreMsgId) {
        emit onLoadMoreMsgAtBottom(sessionId, static_cast<double>(msgId), fromType);
    }
}

void MsgListDelegate::_onMsgSelectStateChange(CMsgInfo msg, int state)
{
    // An unanswered message has no id yet, so its tick is set through the request id. Any nonzero
    // state counts as ticked.
    if (msg.msgId > 0) {
        SetMsgChecked(msg.msgId, state != 0);
    } else {
        SetMsgCheckedByReqId(msg.reqId, state != 0);
    }
}

void MsgListDelegate::_onResendMsg(CMsgInfo /*msg*/) {}
