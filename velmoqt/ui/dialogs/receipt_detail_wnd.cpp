/*
 * Shows a message above a splitter and, below it, two tabs with the members who have not read it
 * and those who have. SetMsgContent writes the message and also divides the height between the two
 * areas. Read map, names and own gid are only stored until Refresh() passes them to the tabs. A
 * click on a member and the create button send the same signal, with one gid or several, and
 * closing reports the ids the owner keeps the window under.
 */
#include "receipt_detail_wnd.h"
#include "named_widget.h"

#include "ui/chat/widgets/input_textedit.h"
#include "ui/message_list/items/flow_layout_list_view.h"
#include "ui/shared/styled_buttons.h"

#include "client_utils/gui/msg_digest.h"
#include "client_utils/gui/rich_text_render.h"
#include "client_utils/gui/widget_helpers.h"

#include "win_titlebar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QSplitter>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

bool IsFileMsg(const CMsgInfo& msg) { return msg.msgType == 3 || msg.msgType == 29; }
bool IsRecordMsg(const CMsgInfo& msg) { return msg.msgType == 12; }

// What the message area shows of the message, into an editor's cursor.
void WriteMessage(QTextCursor& cursor, CMsgInfo msg)
{
    // Type 12 appears as a digest, other types with their content.
    if (IsRecordMsg(msg)) {
        ClientUtils::InsertMsgDigest(cursor, msg);
    } else {
        ClientUtils::InsertMsgContentToCursor(cursor, msg, false);
    }
}

} // namespace

CReceiptDetailWnd::CReceiptDetailWnd(const QString& sessId, qint64 msgId, QWidget* parent)
    : CCustomWindow(parent), m_sessId(sessId), m_msgId(msgId)
{
    QWidget* client = clientWidget();
    client->setObjectName(QStringLiteral("CReceiptDetailWnd"));
    setIconVisible(false);
    setWindowTitle(tr("Read receipts info"));
    setMinimumSize(410, 560);
    client->setStyleSheet(QStringLiteral("background:#f1f4f7;"));
    titleBar()->setStyleSheet(
        QStringLiteral("QWidget {background:#f1f4f7;}QLabel {color:black;font-size:12px;font-weight:400;}"));
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    m_splitter = MakeNamed<QSplitter>(client, "splitter");
    m_splitter->setOrientation(Qt::Vertical);
    // Keeps both areas visible however far the user drags the handle.
    m_splitter->setChildrenCollapsible(false);
    m_msgContentWidget = MakeNamed<QWidget>(m_splitter, "msgContentWidget");
    m_msgContentWidget->setMinimumHeight(50);
    m_msgContentWidget->setMaximumHeight(420);
    auto* message = new QVBoxLayout(m_msgContentWidget);
    m_msgSendStrLabel = MakeNamed<QLabel>(m_msgContentWidget, "msgSendStrLabel");
    m_msgSendStrLabel->setFixedHeight(20);
    // Account and name come from user data, so markup in them must appear as typed.
    m_msgSendStrLabel->setTextFormat(Qt::PlainText);
    message->addWidget(m_msgSendStrLabel);
    m_textEdit = MakeNamed<CInputTextEdit>(m_msgContentWidget, "textEdit");
    m_textEdit->setReadOnly(true);
    m_textEdit->setMinimumHeight(50);
    m_textEdit->setMaximumHeight(420);
    message->addWidget(m_textEdit, 1);
    m_tabs = new ReceiptMemberTabs({"unreadTabBtn", "readTabBtn", "unreadUserListView", "readUserListView",
                                    tr("Unread"), tr("Read"), tr("All members have read"), tr("No member read")},
                                   m_splitter);
    // The order matters: the message becomes index 0 and the tabs index 1, which SetContentStretch
    // relies on.
    m_splitter->addWidget(m_msgContentWidget);
    m_splitter->addWidget(m_tabs);
    column->addWidget(m_splitter);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/receiptdetailwnd.qss"), client);

    connect(m_tabs, &ReceiptMemberTabs::onUserItemClicked, this, &CReceiptDetailWnd::_onUserItemClicked);
    connect(m_tabs->CreateSessionButton(), &QPushButton::clicked, this, &CReceiptDetailWnd::_onCreateSessionBtnClicked);
}

void CReceiptDetailWnd::SetMsgSendStr(const QString& text) { m_msgSendStrLabel->setText(text); }

// Splits 255 parts between message and tabs. A document 100 high counts as 165, and 165 * 255 /
// 530 + 1 gives 80, so the result is {80, 175}. The 1 makes up for the integer division rounding
// down. Above 420, the message area's maximum height, the split is fixed.
std::pair<int, int> CReceiptDetailWnd::ContentStretch(int documentHeight)
{
    const int height = documentHeight + 65;
    if (height > 420) {
        return {202, 53};
    }
    const int message = height * 255 / 530 + 1;
    return {message, 255 - message};
}

void CReceiptDetailWnd::SetMsgContent(const CMsgInfo& msg)
{
    // The window is reused for the same message, so the earlier text has to go first.
    m_textEdit->clear();
    // Never shown; it serves to measure the message at a set font and text width, independent of
    // the window's present size.
    QTextEdit scratch;
    QFont font = QApplication::font();
    font.setPixelSize(14);
    scratch.document()->setDefaultFont(font);
    scratch.document()->setTextWidth(kMessageTextWidth);
    // Nothing is written to the scratch editor for a file, so the split comes from the height of
    // an empty document. Without a local path, the file name is passed instead.
    if (IsFileMsg(msg)) {
        const LocalFileInfo& file = msg.fileInfo;
        static_cast<CInputTextEdit*>(m_textEdit)->InsertFileObject(
            file.filePath.isEmpty() ? file.fileName : file.filePath, file.fileSize);
    } else {
        QTextCursor shown = m_textEdit->textCursor();
        WriteMessage(shown, msg);
        QTextCursor measured = scratch.textCursor();
        // Must match what was written to the visible editor, or the measured height would belong
        // to another text.
        WriteMessage(measured, msg);
    }
    const auto [message, receipts] = ContentStretch(static_cast<int>(scratch.document()->size().height()));
    SetContentStretch(message, receipts);
}

void CReceiptDetailWnd::SetContentStretch(int message, int receipts)
{
    m_stretch = {message, receipts};
    // The stretches only share out the height in proportion; the minimum and maximum heights set
    // in the constructor still apply.
    for (auto [widget, stretch] : {std::pair<QWidget*, int>{m_msgContentWidget, message}, {m_tabs, receipts}}) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setVerticalStretch(stretch);
        widget->setSizePolicy(policy);
    }
    m_splitter->setStretchFactor(0, message);
    m_splitter->setStretchFactor(1, receipts);
}

void CReceiptDetailWnd::Refresh() { m_tabs->Refresh(m_readMap, m_names, m_selfGid); }

void CReceiptDetailWnd::_onReadBtnClicked() { m_tabs->ShowDone(); }
void CReceiptDetailWnd::_onUnReadBtnClicked() { m_tabs->ShowNotDone(); }

void CReceiptDetailWnd::_onUserItemClicked(const QModelIndex& index)
{
    // value() gives a default-constructed item if the index holds no such data.
    const auto item = index.data(CFlowLayoutListView::kDataRole).value<ReceiptItemData>();
    emit onUiReceiptDetailWndOpenSess({item.gid});
}

void CReceiptDetailWnd::_onCreateSessionBtnClicked()
{
    QList<qint64> gids;
    // Takes the members who have not read the message, whichever tab is showing; the list may be
    // empty.
    for (qint64 gid : m_tabs->NotDoneList()->GetUserIdList()) {
        gids << gid;
    }
    emit onUiReceiptDetailWndOpenSess(gids);
}

void CReceiptDetailWnd::closeEvent(QCloseEvent* event)
{
    // Sent before the base class handles the event, with the same two ids the window was created
    // for.
    emit onReceiptDetailWndClose(m_sessId, m_msgId);
    CCustomWindow::closeEvent(event);
}
