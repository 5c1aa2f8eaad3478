/*
 * Builds the window for one message and fills it when ShowMsgInfo is called. The constructor makes
 * the fixed widgets, a rich text view above a recipients row, and wires their signals once.
 * ShowMsgInfo copies the message into m_msg and writes title, subtitle and body into the view. The
 * reply button, the whole-text link and the show and close events all read m_msg later, so
 * ShowMsgInfo has to run before the window is shown, or the signals carry the data of a default
 * message.
 */
#include "msg_view_wnd.h"

#include "data/json_read.h"
#include "whole_text_wnd.h"

#include "ui/shared/styled_buttons.h"
#include "win_titlebar.h"
#include "ui/chat/widgets/rich_edit.h"

#include "client_utils/display_text.h"
#include "client_utils/gui/rich_text_render.h"
#include "client_utils/time_text.h"
#include "client_utils/user_texts.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextDocumentFragment>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

// The lambdas connected here read m_msg at the time of the click, so one set of connections serves
// whatever message ShowMsgInfo put there last.
CMsgViewWnd::CMsgViewWnd(QWidget* parent) : CCustomWindow(parent)
{
    setIconVisible(false);
    QWidget* client = clientWidget();
    client->setStyleSheet(QStringLiteral(
        "background:white;"
        "QScrollBar:vertical{background:white;width:6px;}"));
    auto* layout = new QVBoxLayout(client);
    layout->setSpacing(0);
    layout->setContentsMargins(20, 10, 0, 10);
    m_textEdit = new CRichEdit(client);
    m_textEdit->setObjectName(QStringLiteral("msgViewWndtextEdit"));
    m_textEdit->setMaximumWidth(800);
    m_textEdit->setReadOnly(true);
    // With this policy the edit leaves a right click to its parents, and so it reaches
    // contextMenuEvent of this window, which shows the window's own menu.
    m_textEdit->setContextMenuPolicy(Qt::NoContextMenu);
    m_textEdit->setStyleSheet(QStringLiteral("border:none;background:white;"));
    layout->addWidget(m_textEdit);
    // The gap between text and recipients row. The layout owns the item; the pointer is kept so
    // that ShowMsgInfo can collapse it when there is no row below.
    m_spacer = new QSpacerItem(20, 50, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addSpacerItem(m_spacer);

    m_sendWidget = new QWidget(client);
    m_sendWidget->setFixedHeight(28);
    auto* row = new QHBoxLayout(m_sendWidget);
    row->setSpacing(5);
    row->setContentsMargins(0, 0, 22, 0);
    const QString grey = QStringLiteral("font-size:14px;font-weight:400;color:rgb(127,127,127);border:none;");
    auto* sendShowLabel = new QLabel(tr("Recipient:"), m_sendWidget);
    sendShowLabel->setMaximumWidth(800);
    sendShowLabel->setStyleSheet(grey);
    m_sendLabel = new QTextBrowser(m_sendWidget);
    m_sendLabel->setStyleSheet(grey);
    m_sendLabel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_replyBtn = new CButtonType2(m_sendWidget);
    m_replyBtn->setText(tr("Reply"));
    row->addWidget(sendShowLabel);
    row->addWidget(m_sendLabel, 1);
    row->addSpacerItem(new QSpacerItem(182, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_replyBtn);
    layout->addWidget(m_sendWidget);
    // The row starts hidden; ShowMsgInfo shows it for broadcasts.
    m_sendWidget->hide();

    connect(m_replyBtn, &QPushButton::clicked, this, [this] { emit onReplySender(m_msg.sender); });
    connect(m_textEdit, &CRichEdit::onCopyAction, this, &CMsgViewWnd::_onCopySelection);
    connect(m_textEdit, &CRichEdit::onOpenLinkAction, this, [this](const QString& url) {
        // The link written by CWholeTextWnd::AppendLink is handled here, with the text joined from
        // m_msg at the click. Any other address goes out as a signal for the owner to open. The
        // new window needs no pointer kept, since it deletes itself on closing.
        if (CWholeTextWnd::IsLink(url)) {
            (new CWholeTextWnd(CWholeTextWnd::TextOf(m_msg), this))->show();
        } else {
            emit onOpenLinkAction(url);
        }
    });
    connect(m_textEdit, &CRichEdit::onUIMsgLinkSingleSignOn, this, &CMsgViewWnd::onUIMsgLinkSingleSignOn);
    titleBar()->setStyleSheet(QStringLiteral("background:white;color:black;font-size:12px;font-weight:400;"));
    resize(740, 540);
}

void CMsgViewWnd::ShowMsgInfo(const CMsgInfo& msg, int nameMode)
{
    m_msg = msg;
    setWindowTitle(m_msg.msgType == kMsgTypeBroadcast ? tr("Broadcast") : tr("System message"));
    const QString time = ClientUtils::FormatMsgTime(m_msg.sendTime);
    // A system message names no sender, so its subtitle is the time alone. Other types get the
    // name in the form nameMode asks for, a space, then the time.
    const QString subtitle = m_msg.msgType == kMsgTypeSystem
                                 ? time
                                 : ClientUtils::FormatUserName(nameMode, m_msg.senderAccount, m_msg.senderName)
                                       + QLatin1Char(' ') + time;
    // Clearing first lets the same window show one message after another.
    m_textEdit->clear();
    QTextCursor cursor = m_textEdit->textCursor();
    QTextCharFormat title;
    QFont titleFont = QApplication::font();
    titleFont.setPixelSize(20);
    title.setFont(titleFont);
    cursor.insertText(ClientUtils::ShownText(m_msg.ContentString()), title);
    cursor.insertBlock();
    QTextCharFormat sub;
    QFont subFont = QApplication::font();
    subFont.setPixelSize(14);
    sub.setFont(subFont);
    sub.setForeground(QColor(QStringLiteral("#717b8b")));
    cursor.insertText(subtitle, sub);
    cursor.insertBlock();
    // A new block carries on the character format before it. Without this reset, body text
    // inserted with no format of its own would come out in the subtitle's grey.
    cursor.setCharFormat(QTextCharFormat());
    if (ClientUtils::InsertMsgContentToCursor(cursor, m_msg, false)) {
        CWholeTextWnd::AppendLink(cursor, subFont);
    }
    if (m_msg.msgType == kMsgTypeBroadcast) {
        m_sendWidget->show();
        const QJsonObject content = m_msg.ContentObject();
        m_sendLabel->setPlainText(JsonText(content.value(QLatin1String("displayReceivers")), ClientUtils::OutsideField::Text));
    } else {
        m_sendWidget->hide();
        m_spacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Changing a spacer's size does not tell the layout. Without the invalidation the old
        // 50-pixel gap would stay until something else caused a new layout.
        clientWidget()->layout()->invalidate();
    }
    // Moving the view's own cursor to the start scrolls to the title, so a long message opens at
    // its top.
    QTextCursor start = m_textEdit->textCursor();
    start.setPosition(0);
    m_textEdit->setTextCursor(start);
}

// Goes through the selection's fragment because QTextCursor::selectedText() would hand back
// Unicode paragraph separators where toPlainText() gives ordinary line breaks.
void CMsgViewWnd::_onCopySelection()
{
    QApplication::clipboard()->setText(m_textEdit->textCursor().selection().toPlainText());
}

void CMsgViewWnd::closeEvent(QCloseEvent* event)
{
    // The frame may deliver one close twice; the controller hears it once per opening.
    if (!m_closeReported) {
        // Set before the signal goes out, so a slot that closes the window again does not cause a
        // second report.
        m_closeReported = true;
        emit onSysViewClose(static_cast<int64_t>(m_msg.msgId));
    }
    CCustomWindow::closeEvent(event);
}

void CMsgViewWnd::showEvent(QShowEvent* event)
{
    // Each opening arms the close report anew. The window does not change readState itself, so a
    // message that is still unread is reported again at the next show, unless the holder updates
    // it through GetMsgInfo.
    m_closeReported = false;
    if (m_msg.readState != 1) {
        emit onMsgViewWndShow(static_cast<int64_t>(m_msg.msgId));
    }
    CCustomWindow::showEvent(event);
}

void CMsgViewWnd::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(tr("Copy"), this, &CMsgViewWnd::_onCopySelection);
    // exec() returns after the menu has closed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

void CMsgViewWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Going through close() reaches closeEvent, so Escape reports the closing just as the
        // title bar does.
        close();
        return;
    }
    CCustomWindow::keyPressEvent(event);
}
