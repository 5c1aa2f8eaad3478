/*
 * Shows a list of messages in a window of its own and updates single file rows in it. The window
 * keeps its own copy in m_msgInfoList and hands the messages to the delegate, from which the table
 * view builds its rows. A later file change therefore goes into the copy, then the delegate, then
 * the row.
 */
#include "msg_list_record_wnd.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/table_view/table_view.h"
#include "win_titlebar.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <algorithm>

CMsgListRecordWnd::CMsgListRecordWnd(QWidget* parent) : CCustomWindow(parent), m_delegate(new MsgListDelegate())
{
    setIconVisible(false);
    QWidget* client = clientWidget();
    client->setStyleSheet(QStringLiteral("background:white;"));
    auto* layout = new QVBoxLayout(client);
    layout->setSpacing(0);
    layout->setContentsMargins(10, 0, 10, 0);
    m_messageListView = new CTableView(client);
    m_messageListView->setObjectName(QStringLiteral("messageListView"));
    layout->addWidget(m_messageListView);
    m_messageListView->SetDelegate(m_delegate);
    titleBar()->setStyleSheet(
        QStringLiteral("background:white;color:black;font-size:12px;font-weight:400;"));
    resize(500, 570);
}

CMsgListRecordWnd::~CMsgListRecordWnd()
{
    // The view asks its delegate while it goes: it goes first.
    delete m_messageListView;
    // Deleting the view has already taken it out of its parent, so the base class does not delete
    // it a second time.
    delete m_delegate;
}

// The delegate must hold the new messages before the view lays out and reloads its cells.
void CMsgListRecordWnd::SetMsgInfoList(const QString& key, const QString& title, const std::vector<CMsgInfo>& msgList)
{
    m_msgInfoList = msgList;
    m_key = key;
    setWindowTitle(title);
    m_delegate->SetMsgInfoList(m_msgInfoList, false);
    m_delegate->SetShowSenderName(true);
    m_messageListView->LayoutCells();
    m_messageListView->ReloadData();
}

void CMsgListRecordWnd::UpdateFileState(const QString& reqId, qint64 subMsgId, int fileState, const QString& filePath)
{
    // Every message of a record carries the record's own id: only the request id or the place in
    // the record tells them apart.
    const auto it = std::find_if(m_msgInfoList.begin(), m_msgInfoList.end(), [&](const CMsgInfo& msg) {
        // Request ids decide when both sides have one: "r1" never matches "r2", even with equal
        // subMsgId. If either is empty, subMsgId decides.
        return msg.reqId.isEmpty() || reqId.isEmpty() ? msg.subMsgId == subMsgId : msg.reqId == reqId;
    });
    if (it == m_msgInfoList.end()) {
        return;
    }
    it->fileInfo.fileState = fileState;
    it->fileInfo.filePath = filePath;
    // Rows are looked up by request id, so a message without one is changed in m_msgInfoList
    // alone.
    if (it->reqId.isEmpty()) {
        return;
    }
    const CTableIndexPath row = m_delegate->IndexPathForReqId(it->reqId);
    if (!row.IsValid()) {
        return;
    }
    // Comes before the reload, which would otherwise draw the old state.
    m_delegate->UpdateMsgInfo(it->reqId, *it);
    m_messageListView->ReloadRowAtIndexPath(row);
}

void CMsgListRecordWnd::closeEvent(QCloseEvent* event)
{
    // Names the window by the key last given to SetMsgInfoList.
    emit onCloseWnd(m_key);
    CCustomWindow::closeEvent(event);
}
