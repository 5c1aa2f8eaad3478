// The delegate's row heights, computed from the message alone (no item widget per height), and the
// text cells prepared while measuring so that the next fill reuses them.

#include "msg_list_delegate.h"

#include "msg_list_cell_kinds.h"
#include "msg_list_rules.h"

#include "client_utils/display_text.h"
#include "client_utils/gui/msg_digest.h"
#include "client_utils/gui/rich_text_render.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "data/content_segments.h"
#include "ui/chat/widgets/rich_edit.h"
#include "ui/message_list/items/msg_center.h"
#include "ui/message_list/items/msg_sys_item.h"
#include "ui/message_list/items/msg_text_item.h"
#include "ui/message_list/items/msg_vote.h"
#include "ui/message_list/table_view/table_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>

using namespace msg_list_rules;
using namespace msg_list_cells;

namespace {

constexpr int kDividerHeight = 40;
constexpr int kHistoryTipHeight = 30;
constexpr int kFileBubbleHeight = 66; // card 60 and the bubble's border
constexpr int kVoteBubbleHeight = 68;
constexpr int kOneLineVoteCard = 63;
// A text bubble's estimate: the width the bubble leaves the text (and an own bubble's receipt
// button), and the bubble's padding around its document.
constexpr int kTextReserve = 166;
constexpr int kReceiptReserve = 30;
constexpr int kBubblePadding = 18;

// A row whose height is the measured text bubble (the kinds no fixed rule covers).
bool IsTextRow(const CMsgInfo& msg)
{
    switch (msg.msgType) {
    case kMsgTypeVoice:
    case kMsgTypeRdp:
    case kMsgTypeNetDisk:
    case kMsgTypeOnlineDoc:
    case kMsgTypeAppNews:
    case kMsgTypeLinkCard:
    case kMsgTypeEntMail:
    case kMsgTypeHistoryTip:
    case kMsgTypePoll:
    case kMsgTypeBroadcast:
    case kMsgTypeSystem:
    case kMsgTypeChatRecord:
    case kMsgTypeRecall:
    case kMsgTypeOptNotice:
    case kMsgTypeLocalOptNotice:
        return false;
    default:
        return !IsDivider(msg) && !IsFileKind(msg.msgType) && !IsMediaKind(msg);
    }
}

QFont AppFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

int PopupHeight(const CMsgInfo& msg)
{
    CMsgInfo copy = msg;
    QTextDocument scratch;
    QTextCursor cursor(&scratch);
    ClientUtils::InsertMsgContentToCursor(cursor, copy, false);
    const QFont font = AppFont(14);
    const QString text = CSysMsgTextSummaryWidget::SummaryText(scratch.toPlainText(), font,
                                                               CSysMsgTextSummaryWidget::kWrapWidth);
    QTextDocument doc;
    CSysMsgTextSummaryWidget::PrepareDocument(doc, font, CSysMsgTextSummaryWidget::kWrapWidth);
    doc.setPlainText(text);
    return static_cast<int>(doc.size().height()) + 80;
}

int RecordHeight(const CMsgInfo& msg)
{
    QTextDocument doc;
    QFont font = AppFont(12);
    font.setWeight(QFont::Normal);
    CSysMsgTextSummaryWidget::PrepareDocument(doc, font, 295);
    doc.setMaximumBlockCount(3);
    QTextCursor cursor(&doc);
    ClientUtils::InsertMsgDigest(cursor, msg);
    return static_cast<int>(doc.size().height()) + 40;
}

int NoticeHeight(const QString& text)
{
    const int w = QFontMetrics(AppFont(12)).horizontalAdvance(text);
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    label.setStyleSheet(QStringLiteral("QLabel {        font-size: 12px;        border-radius: 4px;        "
                                       "padding-left: 6px;        padding-top: 5px;        padding-right: 6px;"
                                       "        padding-bottom: 5px;        background-color: #e6e7e8;    }"));
    label.setText(text);
    if (w <= CMsgCenter::kWrapWidth) {
        label.setWordWrap(false);
        label.setFixedWidth(w + 10);
    } else {
        label.setWordWrap(true);
        label.setFixedWidth(380);
    }
    label.ensurePolished();
    return (label.wordWrap() ? label.heightForWidth(380) : label.sizeHint().height()) + 10;
}

int NewsHeight(const CMsgInfo& msg)
{
    const auto news = msg.segments.empty() ? nullptr : SegmentAs<UINewsSegment>(msg.segments.front());
    const int n = news ? static_cast<int>(news->items.size()) : 0;
    if (n != 1) {
        return n * 80 + 170;
    }
    const NewsItem& article = news->items.front();
    const QFont font = AppFont(13);
    if (!article.mediaId.isEmpty()) {
        return QFontMetrics(font).horizontalAdvance(article.digest) < 371 ? 280 : 298;
    }
    QString digest = article.digest;
    if (digest.endsWith(QLatin1Char('\n'))) {
        digest.chop(1);
    }
    return QFontMetrics(font).boundingRect(QRect(0, 0, 380, 100), Qt::TextWordWrap, digest).height() + 80;
}

// A mail notice without its mail segment is as tall as an empty card: its title and sender lines.
int MailHeight(const CMsgInfo& msg)
{
    const auto mail = msg.segments.empty() ? nullptr : SegmentAs<UIEntMailSegment>(msg.segments.front());
    const QString sender = mail ? mail->sender : QString();
    const QString title = mail ? mail->title : QString();
    const int h = QFontMetrics(AppFont(13))
                      .boundingRect(QRect(0, 0, 380, 100), Qt::TextWrapAnywhere | Qt::TextWordWrap, sender)
                      .height();
    return h + (QFontMetrics(AppFont(14)).horizontalAdvance(title) < 371 ? 80 : 108);
}

} // namespace

const CMsgInfo* MsgListDelegate::_shownRow(const CTableIndexPath& indexPath) const
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_msgInfoList.size())) {
        return nullptr;
    }
    const CMsgInfo& msg = m_msgInfoList[static_cast<size_t>(indexPath.row)];
    return msg.isDelete ? nullptr : &msg;
}

int MsgListDelegate::HeightForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_msgInfoList.size())) {
        return 0;
    }
    const CMsgInfo& msg = m_msgInfoList[static_cast<size_t>(indexPath.row)];
    if (msg.isDelete) {
        return 0;
    }
    const int width = table ? table->width() : 0;
    const auto cached = m_heights.constFind(_heightKey(msg));
    int height = 0;
    const HeightKey key = _heightKeyOf(msg, width);
    if (cached != m_heights.constEnd() && cached->key == key) {
        height = cached->height;
    } else {
        CMsgTextItem::Fit fit;
        height = _preparesCell(table, indexPath, msg) ? _prepareTextCell(table, msg, key, &fit)
                                                      : _measureHeight(table, msg, &fit);
        m_heights.insert(_heightKey(msg), {key, height, fit});
    }
    // The last row of an interconnected session leaves room for the enterprise line below it.
    if (msg.sessType == 10 && indexPath.row == static_cast<int>(m_msgInfoList.size()) - 1) {
        height += 26;
    }
    return height;
}

int MsgListDelegate::EstimatedHeightForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_msgInfoList.size())) {
        return 0;
    }
    const CMsgInfo& msg = m_msgInfoList[static_cast<size_t>(indexPath.row)];
    if (msg.isDelete || !IsTextRow(msg)) {
        return HeightForRowAtIndexPath(table, indexPath);
    }
    const auto cached = m_heights.constFind(_heightKey(msg));
    int height = 0;
    if (cached != m_heights.constEnd() && cached->key == _heightKeyOf(msg, table ? table->width() : 0)) {
        height = cached->height;
    } else {
        height = _estimatedTextHeight(table, msg, msg.sender != 0 && msg.sender == SelfGid());
    }
    if (msg.sessType == 10 && indexPath.row == static_cast<int>(m_msgInfoList.size()) - 1) {
        height += 26;
    }
    return height;
}

// Lines of the text at the bubble's wrap width, laid out as the bubble's document lays out one
// line and each further one; pictures and emoticons inside the text are left to the measurement.
int MsgListDelegate::_estimatedTextHeight(CTableView* table, const CMsgInfo& msg, bool own) const
{
    static const struct Lines {
        QFontMetrics metrics{QFont()};
        double first = 0;
        double next = 0;
    } lines = [] {
        QFont font = AppFont(14);
        font.setHintingPreference(ClientUtils::TextHinting());
        QTextDocument document;
        document.setDefaultFont(font);
        document.setPlainText(QStringLiteral("x"));
        const double one = document.size().height();
        document.setPlainText(QStringLiteral("x\nx"));
        return Lines{QFontMetrics(font), one, document.size().height() - one};
    }();
    const int wrap = qMax(40, (table ? table->width() : 700) - kTextReserve - (own ? kReceiptReserve : 0));
    // The bubble shows the bounded form of the text (and a line for the way to the whole text).
    bool cut = false;
    const QString text = ClientUtils::ShownText(msg.text.isEmpty() ? msg.plainInfo.text : msg.text, &cut);
    int count = cut ? 1 : 0;
    for (const QStringRef& line : text.splitRef(QLatin1Char('\n'))) {
        count += qMax(1, (lines.metrics.horizontalAdvance(line.toString()) + wrap - 1) / wrap);
    }
    const double document = lines.first + (qMax(1, count) - 1) * lines.next;
    return static_cast<int>(document + kBubblePadding) + (_showsName(msg, own) ? 30 : 10);
}

MsgListDelegate::HeightKey MsgListDelegate::_heightKeyOf(const CMsgInfo& msg, int width)
{
    return {width,        msg.content,  msg.text,     msg.fileInfo.fileState,
            msg.sendState, static_cast<int>(msg.receiptMap.keys(false).size()), msg.readState, msg.msgType,
            msg.sessType,  msg.sender};
}

QString MsgListDelegate::_heightKey(const CMsgInfo& msg)
{
    return msg.msgId > 0 ? QString::number(msg.msgId, 'f', 6) : msg.reqId + QString::number(msg.sendTime);
}

int MsgListDelegate::_measureHeight(CTableView* table, const CMsgInfo& msg, CMsgTextItem::Fit* fit)
{
    const bool own = msg.sender != 0 && msg.sender == SelfGid();
    const bool compact = own || ClientUtils::IsSingleSessType(msg.sessType);
    if (IsDivider(msg)) {
        return kDividerHeight;
    }
    switch (msg.msgType) {
    case kMsgTypeVoice:
        return compact ? 50 : 70;
    case kMsgTypeRdp:
        return 70;
    case kMsgTypeNetDisk:
        return own ? 90 : 110;
    case kMsgTypeOnlineDoc:
        return 130 - (own ? 20 : 0) - (m_onlineDocBtnInfoList.empty() ? 40 : 0);
    case kMsgTypeAppNews:
    case kMsgTypeLinkCard:
        return ExlinkType(msg.content) == 5 ? 136 : NewsHeight(msg);
    case kMsgTypeEntMail:
        return ExlinkType(msg.content) == 5 ? 136 : MailHeight(msg);
    case kMsgTypeHistoryTip:
        return kHistoryTipHeight;
    case kMsgTypePoll:
        // A two-line title makes the card taller.
        return kVoteBubbleHeight + CMsgVote::CardHeightFor(CMsgVote::TitleFromSummary(ClientUtils::ShownText(msg.ContentString()))) -
               kOneLineVoteCard + (own ? 20 : 50);
    case kMsgTypeBroadcast:
        return PopupHeight(msg) + 20;
    case kMsgTypeSystem:
        return PopupHeight(msg);
    case kMsgTypeChatRecord:
        return RecordHeight(msg) + (compact ? 50 : 60);
    case kMsgTypeRecall:
    case kMsgTypeOptNotice:
    case kMsgTypeLocalOptNotice:
        return NoticeHeight(_noticeText(msg));
    default:
        break;
    }
    if (IsFileKind(msg.msgType)) {
        return kFileBubbleHeight + (own ? 20 : 50);
    }
    if (IsMediaKind(msg)) {
        CMsgInfo copy = msg;
        if (copy.msgType == kMsgTypeVideo) {
            copy.fileInfo.filePath = VideoCoverPath(copy);
        }
        const bool image = !copy.segments.empty() && SegmentAs<UIImageSegment>(copy.segments.front());
        int picture = MediaThumbnail(copy).height();
        if (image) {
            picture = qMax(picture, 35);
        }
        return picture + (compact ? 28 : 73);
    }
    return _textHeight(table, msg, own, fit);
}

bool MsgListDelegate::_showsName(const CMsgInfo& /*msg*/, bool own) const
{
    return !own && (m_showSenderName || ClientUtils::IsGroupSessType(m_context.sessType));
}

void MsgListDelegate::_fillText(CTableView* table, CMsgTextItem* text, CMsgInfo& msg,
                                const CMsgTextItem::Fit& measured, bool measureOnly)
{
    _setTextFields(text, msg);
    text->SetContent(msg, measureOnly, measured);
    text->UpdateSize(table->size());
}

void MsgListDelegate::_setTextFields(CMsgTextItem* text, const CMsgInfo& msg)
{
    text->SetMsgInfo(msg);
    text->SetPlainText(msg.ContentString());
    text->SetMsgId(static_cast<qint64>(msg.msgId));
    text->SetReqId(msg.reqId);
    text->SetTimeText(ClientUtils::FormatDateTimeMinutes(msg.sendTime));
    text->SetSenderId(msg.sender);
}

bool MsgListDelegate::_preparesCell(CTableView* table, const CTableIndexPath& indexPath, const CMsgInfo& msg) const
{
    // Only the rows the table asks about for itself, and only those without a cell: a shown row
    // keeps its cell.
    return table && table->GetDelegate() == this && IsTextRow(msg) && !IsRichTextKind(msg.msgType)
           && !table->CellForIndexPath(indexPath);
}

int MsgListDelegate::_prepareTextCell(CTableView* table, const CMsgInfo& msg, const HeightKey& key,
                                      CMsgTextItem::Fit* fit)
{
    const bool own = msg.sender != 0 && msg.sender == SelfGid();
    const QString identifier = KindOf(msg, own).identifier;
    const QString rowKey = _heightKey(msg);
    CMsgTextItem* cell = nullptr;
    // A row measured again (its text changed) fills its own cell again.
    const auto earlier = m_prepared.find(rowKey);
    if (earlier != m_prepared.end()) {
        if (earlier->cell && !earlier->cell->IsRecycled() && earlier->cell->parentWidget() == table
            && earlier->cell->ReuseIdentifier() == identifier) {
            cell = earlier->cell;
        } else if (earlier->cell) {
            earlier->cell->SetRecycled(true);
        }
        m_prepared.erase(earlier);
        m_preparedOrder.erase(std::find(m_preparedOrder.begin(), m_preparedOrder.end(), rowKey));
    }
    if (!cell) {
        cell = qobject_cast<CMsgTextItem*>(table->DequeueReusableCell(identifier));
    }
    if (!cell) {
        cell = new CMsgTextItem(table, identifier);
        cell->hide();
        // Polished now rather than as its row comes into view, and measured in its own style.
        cell->ensurePolished();
        table->AdoptCell(cell);
    }
    // Out of reuse until its row takes it; a cell still shown from the last row it held goes.
    cell->SetRecycled(false);
    if (!cell->isHidden()) {
        cell->hide();
    }
    CMsgInfo filled = msg;
    _fillText(table, cell, filled, {}, true);
    if (fit) {
        *fit = cell->LastFit();
    }
    m_prepared.insert(rowKey, {key, cell, filled});
    m_preparedOrder.push_back(rowKey);
    while (static_cast<int>(m_preparedOrder.size()) > kMostPrepared) {
        const PreparedCell oldest = m_prepared.take(m_preparedOrder.front());
        m_preparedOrder.pop_front();
        if (oldest.cell) {
            oldest.cell->SetRecycled(true);
        }
    }
    return cell->RichEdit()->height() + (_showsName(msg, own) ? 30 : 10);
}

CMsgTextItem* MsgListDelegate::_takePrepared(CTableView* table, const CMsgInfo& msg, CMsgInfo* filledFrom)
{
    const auto found = m_prepared.find(_heightKey(msg));
    if (found == m_prepared.end()) {
        return nullptr;
    }
    const PreparedCell prepared = *found;
    m_prepared.erase(found);
    m_preparedOrder.erase(std::find(m_preparedOrder.begin(), m_preparedOrder.end(), _heightKey(msg)));
    // A cell the table took back (a reload recycles every cell it keeps, and deletes them) is
    // not the row's any more.
    if (!prepared.cell || prepared.cell->IsRecycled()) {
        return nullptr;
    }
    // Filled from another form of the message (changed since) or at another width: it is only
    // given back for reuse, and the row is filled afresh.
    if (prepared.cell->parentWidget() != table || !(prepared.key == _heightKeyOf(msg, table->width()))
        || prepared.msg.msgId != msg.msgId || prepared.msg.reqId != msg.reqId || prepared.msg.sendTime != msg.sendTime) {
        prepared.cell->SetRecycled(true);
        return nullptr;
    }
    *filledFrom = prepared.msg;
    return prepared.cell;
}

void MsgListDelegate::_releasePrepared()
{
    for (const PreparedCell& prepared : qAsConst(m_prepared)) {
        if (prepared.cell) {
            prepared.cell->SetRecycled(true);
        }
    }
    m_prepared.clear();
    m_preparedOrder.clear();
}

int MsgListDelegate::_textHeight(CTableView* table, const CMsgInfo& msg, bool own, CMsgTextItem::Fit* fit)
{
    std::unique_ptr<CMsgTextItem>& slot = own ? m_measureOwnItem : m_measureItem;
    if (!slot) {
        slot = std::make_unique<CMsgTextItem>(nullptr, own ? QStringLiteral("CMsgTextRightItem")
                                                           : QLatin1String(CMsgTextItem::kLeftId));
        slot->setAttribute(Qt::WA_DontShowOnScreen);
    }
    CMsgTextItem* item = slot.get();
    item->SetListView(table);
    CMsgInfo measured = msg;
    // As the cell is built: the receipt button's text (and so its width) comes with the message.
    item->SetMsgInfo(measured);
    item->SetSenderId(measured.sender);
    // Measured on what the cell draws: the kinds shown as their summary line are not laid out
    // from their segments.
    if (IsRichTextKind(msg.msgType)) {
        item->SetSimpleText(msg.ContentString());
    } else {
        item->SetContent(measured, true);
    }
    item->UpdateSize(table ? table->size() : QSize(700, 600));
    item->SetListView(nullptr);
    if (fit) {
        *fit = item->LastFit();
    }
    // The bubble, and the name row of a received message in a group.
    return item->RichEdit()->height() + (_showsName(msg, own) ? 30 : 10);
}
