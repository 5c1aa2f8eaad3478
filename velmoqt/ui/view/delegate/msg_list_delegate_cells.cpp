// The delegate's cells and row heights for the item kinds built so far: time dividers, history
// tips, file, poll and text messages; the text cell stands in for every other kind.

#include "msg_list_delegate.h"

#include "msg_list_rules.h"

#include "message_item/msg_center.h"
#include "message_item/msg_file.h"
#include "message_item/msg_history_tip.h"
#include "message_item/msg_text_item.h"
#include "message_item/msg_vote.h"
#include "table_view/table_view.h"

#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "widget/rich_edit.h"

#include <QAbstractButton>
#include <QCheckBox>

using namespace msg_list_rules;

namespace {

// Both CellForRowAtIndexPath and HeightForRowAtIndexPath ask this function, so a type added here
// gets the file cell and the file row height together.
bool IsFileKind(int32_t type)
{
    return type == kMsgTypeFile || type == 18 || type == 29;
}

// Rows other than text have fixed heights, so the height pass needs no cell for them. When one of
// these cells changes its layout, its constant has to follow, or the row clips or gaps.
constexpr int kDividerHeight = 40;
constexpr int kHistoryTipHeight = 30;
constexpr int kFileBubbleHeight = 66; // card 60 and the bubble's border
constexpr int kVoteBubbleHeight = 68;

// Takes a cell from the table's reuse pool, or makes one when the pool gives none. One identifier
// has to stand for one class: a pooled cell of another class fails the cast, and a new cell is
// made instead. A pooled cell still holds its former row's values, so the caller must set them
// again.
template <typename Item>
Item* Dequeue(CTableView* table, const QString& identifier)
{
    if (auto* cell = qobject_cast<Item*>(table->DequeueReusableCell(identifier))) {
        return cell;
    }
    return new Item(table, identifier);
}

} // namespace

// Item signals go to the delegate's signals of the same names, once per item however often the
// item is reused.
static void ConnectItem(IMsgBaseItem* item, MsgListDelegate* list)
{
    // Cells are bound again each time they are reused. Without the unique flag a cell bound three
    // times would relay one click three times. Qt honours the flag for member functions but not
    // for lambdas, so a relay added here has to name a slot or signal of the delegate.
    constexpr auto unique = Qt::UniqueConnection;
    QObject::connect(item, &IMsgBaseItem::onResendMsg, list, &MsgListDelegate::onResendMsg, unique);
    QObject::connect(item, &IMsgBaseItem::onUICopy, list, &MsgListDelegate::onUICopy, unique);
    item->InitItemConnections();
    QObject::connect(item, &IMsgBaseItem::onMsgSelectStateChange, list, &MsgListDelegate::_onMsgSelectStateChange,
                     unique);
    QObject::connect(item, &IMsgBaseItem::onVoteWidgetClick, list, &MsgListDelegate::onVoteWidgetClick, unique);
    QObject::connect(item, &IMsgBaseItem::onDeleteFailedMsg, list, &MsgListDelegate::onDeleteFailedMsg, unique);
    QObject::connect(item, &IMsgBaseItem::onRevokeSelfMsg, list, &MsgListDelegate::onRevokeSelfMsg, unique);
    QObject::connect(item, &IMsgBaseItem::onDeleteLocalMsgList, list, &MsgListDelegate::onDeleteLocalMsgList, unique);
    QObject::connect(item, &IMsgBaseItem::onForwardOneMsg, list, &MsgListDelegate::onForwardOneMsg, unique);
    QObject::connect(item, &IMsgBaseItem::onUIReDownloadFile, list, &MsgListDelegate::onUIReDownloadFile, unique);
    QObject::connect(item, &IMsgBaseItem::onUserImgClicked, list, &MsgListDelegate::onUserImgClicked, unique);
    QObject::connect(item, &IMsgBaseItem::onMultiSelectAction, list, &MsgListDelegate::onMultiSelectAction, unique);
    QObject::connect(item, qOverload<CMsgInfo, int, QWidget*, QPoint>(&IMsgBaseItem::onShowMsgContextMenu), list,
                     &MsgListDelegate::onShowMsgContextMenu, unique);
    QObject::connect(item, qOverload<CMsgInfo, int, QWidget*>(&IMsgBaseItem::onShowMsgFileWidgetContextMenu), list,
                     qOverload<CMsgInfo, int, QWidget*>(&MsgListDelegate::onShowMsgFileWidgetContextMenu), unique);
    QObject::connect(item, qOverload<CMsgInfo, QWidget*>(&IMsgBaseItem::onUiShowAppLinkWidgetContextMenu), list,
                     qOverload<CMsgInfo, QWidget*>(&MsgListDelegate::onUiShowAppLinkWidgetContextMenu), unique);
    QObject::connect(item, &IMsgBaseItem::onAvatarMenu, list, &MsgListDelegate::onAvatarMenu, unique);
    QObject::connect(item, &IMsgBaseItem::onRelpyMsgClicked, list, &MsgListDelegate::onRelpyMsgClicked, unique);
    QObject::connect(item, &IMsgBaseItem::onUIRelpyBtnClicked, list, &MsgListDelegate::onUIRelpyBtnClicked, unique);
    QObject::connect(item, &IMsgBaseItem::onReceiptDetailBtnClicked, list, &MsgListDelegate::onReceiptDetailBtnClicked,
                     unique);
    QObject::connect(item, &IMsgBaseItem::onUIMsgLinkSingleSignOn, list, &MsgListDelegate::onUIMsgLinkSingleSignOn,
                     unique);
    QObject::connect(item, &IMsgBaseItem::onUIJumpToAppLinkUrl, list, &MsgListDelegate::onUIJumpToAppLinkUrl, unique);
    QObject::connect(item, &IMsgBaseItem::onUiJumpToMpNewsLinkUrl, list, &MsgListDelegate::onUiJumpToMpNewsLinkUrl,
                     unique);
    QObject::connect(item, &IMsgBaseItem::onUIJumpToEntMailUrl, list, &MsgListDelegate::onUIJumpToEntMailUrl, unique);
    QObject::connect(item, &IMsgBaseItem::onUIExlinkClick, list, &MsgListDelegate::onUIExlinkClick, unique);
}

// Picks the cell by message kind, fills what that kind needs, then falls through to the setters
// and relays shared by all kinds. A row outside the list gives nullptr. The tests must stay in the
// same order as in HeightForRowAtIndexPath, so that a row gets the height of the cell it shows.
CTableViewCell* MsgListDelegate::CellForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_msgInfoList.size())) {
        return nullptr;
    }
    const CMsgInfo& msg = m_msgInfoList[static_cast<size_t>(indexPath.row)];
    // A sender of 0 is never taken as own, even while SelfGid() is 0 too.
    const bool own = msg.sender != 0 && msg.sender == SelfGid();
    IMsgBaseItem* item = nullptr;
    if (IsDivider(msg)) {
        auto* center = Dequeue<CMsgCenter>(table, QStringLiteral("CMsgCenter"));
        center->SetMsgInfo(msg);
        // This cell class has a re-edit button, which has no place in a time divider.
        center->GetReEditButton()->hide();
        center->SetNoticeText(ClientUtils::FormatDateTimeMinutes(msg.sendTime));
        item = center;
    } else if (msg.msgType == kMsgTypeHistoryTip) {
        item = Dequeue<CMsgHistoryTip>(table, QStringLiteral("CMsgHistoryTip"));
        item->SetMsgInfo(msg);
    } else if (IsFileKind(msg.msgType)) {
        // Own and received messages use different identifiers, so the pool never hands a
        // right-hand cell to a received message. Polls and texts below do the same.
        auto* file = Dequeue<CMsgFile>(table, own ? QStringLiteral("CMsgFileRight") : QLatin1String(CMsgFile::kLeftId));
        file->SetFileMsgInfo(msg);
        file->UpdateFileMsgInfo(msg);
        connect(file, &CMsgFile::onDownloadBtnClicked, this, &MsgListDelegate::onDownloadBtnClicked,
                Qt::UniqueConnection);
        connect(file, &CMsgFile::onCancelBtnClicked, this, &MsgListDelegate::onCancelBtnClicked, Qt::UniqueConnection);
        item = file;
    } else if (msg.msgType == kMsgTypePoll) {
        auto* vote = Dequeue<CMsgVote>(table, own ? QStringLiteral("CMsgVoteRight") : QLatin1String(CMsgVote::kLeftId));
        vote->SetTitle(CMsgVote::TitleFromSummary(msg.ContentString()));
        if (!msg.segments.empty()) {
            if (const auto segment = SegmentAs<UIVoteSegment>(msg.segments.front())) {
                // The deadline is scaled by 1000 to match sendTime, which goes to the same
                // formatter unscaled: a deadline of 5 is passed as 5000.
                vote->SetDeadline(ClientUtils::FormatDateTimeMinutes(segment->deadLine * 1000));
            }
        }
        vote->SetSenderId(msg.sender);
        vote->SetMsgInfo(msg);
        vote->SetReqId(msg.reqId);
        item = vote;
    } else {
        auto* text = Dequeue<CMsgTextItem>(table, own ? QStringLiteral("CMsgTextRightItem")
                                                      : QLatin1String(CMsgTextItem::kLeftId));
        // The row is a const reference into m_msgInfoList, so the text cell works on a copy.
        CMsgInfo shown = msg;
        text->SetMsgInfo(shown);
        text->SetPlainText(shown.ContentString());
        text->SetReqId(shown.reqId);
        text->SetSenderId(shown.sender);
        text->SetContent(shown, false);
        // The size follows from the content and the table's width, so this comes after SetContent.
        // _textHeight takes the same two steps with its measuring item; if one place changes and
        // the other doesn't, bubbles and row heights drift apart.
        text->UpdateSize(table->size());
        connect(text, &CMsgTextItem::onOpenLinkAction, this, &MsgListDelegate::onOpenLinkAction, Qt::UniqueConnection);
        item = text;
    }
    // From here on the setters run for all kinds and at each bind, as a reused cell would
    // otherwise show the name, avatar or check mark of its former row.
    item->SetTimeText(ClientUtils::FormatDateTimeMinutes(msg.sendTime));
    item->SetNameVisible(_showsName(msg, own));
    item->SetAvatarVisible(true);
    item->SetNameAndTime(msg.senderName, QString());
    item->SetAvatar(msg.senderAvatar);
    item->SetMultiSelectVisible(m_multiSelectMode);
    item->SetChecked(IsRowChecked(indexPath.row));
    item->UpdateSendState();
    ConnectItem(item, this);
    return item;
}

// Gives the row height without building the row's cell. A row outside the list has height 0,
// matching the nullptr from CellForRowAtIndexPath.
int MsgListDelegate::HeightForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_msgInfoList.size())) {
        return 0;
    }
    const CMsgInfo& msg = m_msgInfoList[static_cast<size_t>(indexPath.row)];
    const bool own = msg.sender != 0 && msg.sender == SelfGid();
    if (IsDivider(msg)) {
        return kDividerHeight;
    }
    if (msg.msgType == kMsgTypeHistoryTip) {
        return kHistoryTipHeight;
    }
    if (IsFileKind(msg.msgType)) {
        // An own file row is 66 + 20 = 86 high, a received one 66 + 50 = 116. Polls below come to
        // 88 and 118.
        return kFileBubbleHeight + (own ? 20 : 50);
    }
    if (msg.msgType == kMsgTypePoll) {
        return kVoteBubbleHeight + (own ? 20 : 50);
    }
    return _textHeight(table, msg, own);
}

// Own messages never show a name. Others show it in group sessions, or in any session once
// m_showSenderName is set. _textHeight reserves the name row by this same answer.
bool MsgListDelegate::_showsName(const CMsgInfo& /*msg*/, bool own) const
{
    return !own && (m_showSenderName || ClientUtils::IsGroupSessType(m_context.sessType));
}

// Measures a text row by laying its content out in a hidden item and reading the height of the
// edit inside. Own messages are measured in the left-hand item as well; own matters just for the
// name row. An edit 40 high gives a row of 70 with the name and 50 without.
int MsgListDelegate::_textHeight(CTableView* table, const CMsgInfo& msg, bool own)
{
    // One item is made at the first measurement and kept for the later ones. It has no parent, so
    // m_measureItem is its sole owner.
    if (!m_measureItem) {
        m_measureItem = std::make_unique<CMsgTextItem>(nullptr, QLatin1String(CMsgTextItem::kLeftId));
        m_measureItem->setAttribute(Qt::WA_DontShowOnScreen);
    }
    CMsgInfo measured = msg;
    m_measureItem->SetSenderId(measured.sender);
    m_measureItem->SetContent(measured, true);
    // Without a table a nominal 700 by 600 stands in, so the text can still be wrapped and
    // measured.
    m_measureItem->UpdateSize(table ? table->size() : QSize(700, 600));
    // The bubble, and the name row of a received message in a group.
    return m_measureItem->RichEdit()->height() + (_showsName(msg, own) ? 30 : 10);
}
