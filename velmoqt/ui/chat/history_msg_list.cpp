/*
 * Feeds a table view from a vector of messages held in memory, one cell per message. Each change
 * of the vector is followed at once by ReloadData, after which the table calls back by row index
 * for heights and cells. A request for more rows at the top is passed on as onLoadMoreMsg; nothing
 * is loaded here.
 */
#include "history_msg_list.h"

#include "ui/message_list/items/history_items.h"
#include "ui/message_list/table_view/table_view.h"

#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "model/app_model.h"
#include "platform/log_stream_qt.h"

#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const QString kFileCell = QStringLiteral("typeFile");
const QString kTextCell = QStringLiteral("typeText");

bool IsFileMsg(const CMsgInfo& msg)
{
    return msg.msgType == kMsgTypeFile || msg.msgType == kMsgTypeLargeFile;
}
} // namespace

CHistoryMsgList::CHistoryMsgList(QWidget* parent) : QWidget(parent)
{
    QElapsedTimer timer;
    timer.start();
    setObjectName(QStringLiteral("CHistoryList"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new CTableView(this);
    m_table->setObjectName(QStringLiteral("widget"));
    layout->addWidget(m_table);
    m_table->SetDelegate(this);
    ZLOG_INFO << "history time:" << timer.elapsed() << "ms";
}

void CHistoryMsgList::ClearMsgList()
{
    m_messages.clear();
    m_table->ReloadData();
}

void CHistoryMsgList::SetMessages(const std::vector<CMsgInfo>& list)
{
    m_messages = list;
    m_table->ReloadData();
}

CTableViewCell* CHistoryMsgList::CellForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath)
{
    const int row = indexPath.row;
    if (row < 0 || row >= int(m_messages.size()))
        return nullptr;
    const CMsgInfo msg = m_messages[size_t(row)];
    const QString name = ClientUtils::FormatUserName(m_nameMode, msg.senderInfo.account, msg.senderInfo.chsName);
    const bool file = IsFileMsg(msg);
    // The identifier fixes the class: typeFile cells are made as CHistoryMsgFileItem and typeText
    // cells as CHistoryTextItem, so a reused cell already has the right layout. Null means that
    // none is free and one is created.
    auto* cell = static_cast<CHistoryBaseItem*>(table->DequeueReusableCell(file ? kFileCell : kTextCell));
    if (!cell) {
        if (file)
            cell = new CHistoryMsgFileItem(table, kFileCell);
        else
            cell = new CHistoryTextItem(table, kTextCell);
    }
    cell->SetTimeText(msg.GetSendTimeStr());
    cell->SetSenderName(name);
    // A negative id means not asked yet: the user's id is read from the model with the first cell
    // and then kept.
    if (m_myGid < 0)
        m_myGid = AppModel::GetInstance()->GetGid();
    if (msg.sender == m_myGid)
        cell->SetOwnMessageStyle();
    return cell;
}

int CHistoryMsgList::HeightForRowAtIndexPath(CTableView*, const CTableIndexPath& indexPath)
{
    const int row = indexPath.row;
    if (row >= 0 && row < int(m_messages.size()) && IsFileMsg(m_messages[size_t(row)]))
        return 112;
    QTextEdit plain;
    QTextDocument doc;
    doc.setDefaultFont(plain.font());
    doc.setDefaultTextOption(plain.document()->defaultTextOption());
    doc.setTextWidth(width() - 25);
    return int(doc.size().height()) + 30;
}

void CHistoryMsgList::LoadMoreMsgAtTop(CTableView*)
{
    // Without rows there is no message to start from; otherwise the first row's session and id
    // mark the point above which more is wanted.
    if (m_messages.empty())
        return;
    const CMsgInfo& first = m_messages.front();
    emit onLoadMoreMsg(first.sessionId, static_cast<qlonglong>(first.msgId), 1);
}
