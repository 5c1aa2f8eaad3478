/*
 * Draws a remote-help invitation as a message item and decides what a click on it leads to.
 * CRdpWidget paints the icon, the request line and the state line from stored values and turns
 * mouse events into signals. CMsgRdp builds the avatar, bubble and card in a left or a right form,
 * sizes them from the text and answers those signals. A click runs from mouseReleaseEvent through
 * onItemClicked to _onOpenRemoteDesktop, which either warns or emits onConnectRemoteDesktop;
 * connecting is left to the receiver of that signal.
 */
#include "msg_rdp.h"

#include "custom_message_box.h"
#include "file_msg_forms.h"
#include "ui/shared/small_widgets.h"
#include "client_utils/untrusted_json.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// SetRequestText measures with the 14-pixel font and paintEvent draws the request line with it;
// the two sizes must stay equal, or the measured width no longer fits the drawn text.
QFont PixelFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

} // namespace

CRdpWidget::CRdpWidget(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void CRdpWidget::SetText(const QString& text, const QRect& rect)
{
    m_text = text;
    m_textRect = rect;
    // Painted, so said to screen readers (and to the whole-day test) this way.
    setAccessibleName(text);
    update();
}

void CRdpWidget::SetStateText(const QString& text)
{
    m_stateText = text;
    setAccessibleDescription(text);
    update();
}

// Keeps the widget's height and m_cardHeight equal, because paintEvent places the state line from
// m_cardHeight and not from height().
void CRdpWidget::SetCardHeight(int h)
{
    setFixedHeight(h);
    m_cardHeight = h;
}

void CRdpWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(QRect(0, 0, width() - 1, height() - 1), 1, 1);
    painter.restore();
    painter.save();
    const QImage icon(QStringLiteral(":/im_wnd/60000_001.png"), "PNG");
    if (icon.isNull()) {
        // An icon that fails to load is only logged; both text lines are still drawn in their
        // usual places.
        ZLOG_DEBUG << "load img fail";
    } else {
        painter.drawImage(QRect(10, 10, 40, 40), icon);
    }
    painter.restore();
    painter.save();
    painter.setFont(PixelFont(12));
    painter.setPen(QColor(127, 127, 127));
    // A QPoint gives the baseline, not the top edge. With the height of 60 that SetRequestText
    // sets, the baseline lies at 60 - 20 = 40, below the request line, whose rectangle starts at
    // 10.
    painter.drawText(QPoint(60, m_cardHeight - 20), m_stateText);
    painter.restore();
    painter.save();
    painter.setFont(PixelFont(14));
    painter.setPen(Qt::black);
    painter.drawText(m_textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text);
    painter.restore();
}

void CRdpWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_clickPos = event->pos();
        emit onItemClicked();
        m_clickState = 1;
    }
}

void CRdpWidget::contextMenuEvent(QContextMenuEvent* /*event*/)
{
    // The state is 0 until a left button release has been handled, and 1 from then on; nothing
    // here sets it back.
    emit onShowRdpContextMenu(m_clickState);
}

CMsgRdp::CMsgRdp(QWidget* parent, const QString& reuseIdentifier) : CMsgFormItem(parent, reuseIdentifier)
{
    // The identifier alone picks the form: kLeftId gives the one with name and time labels, any
    // other value the one with the receipt button.
    const bool left = reuseIdentifier == QLatin1String(kLeftId);
    m_multiSelectWidget = BuildCheckBoxColumn(this, left ? "checkBoxWidget" : "selectCheckBoxWidget", &m_checkBox);
    m_avatarLabel = BuildAvatarLabel(this);
    m_bubble = new QWidget(this);
    m_bubble->setObjectName(QStringLiteral("widget"));
    m_bubble->setAttribute(Qt::WA_StyledBackground);
    m_bubble->setMinimumSize(180, left ? 0 : 70);
    m_bubble->setMaximumSize(355, 1000);
    m_bubble->setStyleSheet(left ? QStringLiteral("#widget{margin:0 0 0 4px;border:1px solid #e3e3e3;border-radius:2px;}")
                                 : QStringLiteral("#widget{margin:0 4px 0 0;border:1px solid #e3e3e3;border-radius:2px;}"));
    auto* bubbleLayout = new QVBoxLayout(m_bubble);
    // The style sheet puts a 4-pixel margin and a 1-pixel border on the avatar side, hence 5
    // there; the other sides have only the border, hence 1. A change to the style's margin needs
    // the same change here.
    bubbleLayout->setContentsMargins(left ? 5 : 1, 1, left ? 1 : 5, 1);
    m_card = new CRdpWidget(m_bubble);
    m_card->setObjectName(QStringLiteral("rdpWidget"));
    m_card->setFocusPolicy(Qt::StrongFocus);
    bubbleLayout->addWidget(m_card);
    auto* avatarColumn = new QVBoxLayout();
    avatarColumn->addWidget(m_avatarLabel);
    avatarColumn->addStretch();
    if (left) {
        auto* row = new QHBoxLayout(this);
        row->setSpacing(0);
        row->setContentsMargins(20, 0, 0, 0);
        row->addWidget(m_multiSelectWidget);
        avatarColumn->setContentsMargins(0, 5, 0, 0);
        row->addLayout(avatarColumn);
        auto* content = new QVBoxLayout();
        content->setContentsMargins(5, 0, 0, 0);
        auto* nameRow = new QHBoxLayout();
        nameRow->setSpacing(5);
        nameRow->setContentsMargins(5, 0, 0, 0);
        m_nameLabel = new CNameLabel(this);
        m_nameLabel->setFixedHeight(20);
        m_nameLabel->setStyleSheet(QStringLiteral("color:#717B8B;font-size:12px;"));
        m_timeLabel = new QLabel(this);
        m_timeLabel->setFixedHeight(20);
        m_timeLabel->setStyleSheet(QStringLiteral("color:rgb(144,158,177);background:transparent;"));
        nameRow->addWidget(m_nameLabel);
        nameRow->addWidget(m_timeLabel);
        nameRow->addStretch();
        content->addLayout(nameRow);
        auto* bubbleRow = new QHBoxLayout();
        bubbleRow->addWidget(m_bubble);
        bubbleRow->addStretch();
        content->addLayout(bubbleRow);
        row->addLayout(content, 1);
    } else {
        // Set only in this form; _onUiShowRdpContextMenu depends on it.
        m_isSelf = true;
        auto* row = new QHBoxLayout(this);
        row->setSpacing(0);
        row->setContentsMargins(20, 5, 20, 0);
        row->addWidget(m_multiSelectWidget);
        row->addStretch();
        auto* marks = new QVBoxLayout();
        marks->setContentsMargins(0, 0, 5, 3);
        marks->addStretch();
        auto* receipt = new QPushButton(this);
        receipt->setObjectName(QStringLiteral("readStatusBtn"));
        receipt->setStyleSheet(QStringLiteral("#readStatusBtn{color:#69b0f8;background:transparent;border:none;"
                                              "font-size:11px;}#readStatusBtn:hover{text-decoration:underline;}"));
        marks->addWidget(receipt, 0, Qt::AlignRight);
        m_receiptButton = receipt;
        row->addLayout(marks);
        row->addWidget(m_bubble);
        row->addLayout(avatarColumn);
    }
    connect(m_card, &CRdpWidget::onItemClicked, this, &CMsgRdp::_onOpenRemoteDesktop);
    connect(m_card, &CRdpWidget::onShowRdpContextMenu, this, &CMsgRdp::_onUiShowRdpContextMenu);
    // As tall as its row, so that it never covers the row below.
    setFixedHeight(kRowHeight);
}

QSize CMsgRdp::UpdateSize(QSize viewSize)
{
    // Reads the bubble's present height, which SetRequestText fixes, so the text has to be set
    // before the size is asked for.
    return {viewSize.width(), m_bubble->height() + 50};
}

QWidget* CMsgRdp::GetMultiSelectWidget()
{
    // Invitations cannot be selected: the box shows, grey and disabled.
    m_multiSelectWidget->hide();
    m_multiSelectWidget->setEnabled(false);
    m_multiSelectWidget->setStyleSheet(QStringLiteral("color: gray;"));
    return m_multiSelectWidget;
}

void CMsgRdp::SetRequestText(const QString& format, const QString& name)
{
    const QFontMetrics metrics(PixelFont(14));
    // The card grows with its line up to the widest bubble; only a longer one is elided. The words
    // start right of the icon (60) and keep a margin at the card's edge.
    const QString whole = format.arg(name).trimmed();
    // The line takes its own width, capped at kTextWidth: 100 pixels stay 100, while 400 become
    // 270 and the text is elided to that.
    const int room = qMin(metrics.horizontalAdvance(whole), kTextWidth);
    const QString text = metrics.elidedText(whole, Qt::ElideRight, room);
    // Must come before the bubble's height is set below, which reads the card's height back: 60
    // plus the layout's top and bottom margins of 1 gives 62.
    m_card->SetCardHeight(60);
    // Only the left form creates these labels, and it creates both, so one check covers the two.
    // Height 0 takes their line out of the layout.
    if (m_nameLabel) {
        m_nameLabel->setFixedHeight(0);
        m_timeLabel->setFixedHeight(0);
    }
    // 60 is the text's left edge and 10 the margin behind it. A text of 100 would need 170 and
    // gets the minimum of 265; one of 270 gives 340, and the bubble 345, still inside its maximum
    // of 355.
    const int cardWidth = qMax(265, 60 + room + 10);
    m_bubble->setFixedWidth(cardWidth + 5);
    m_card->setFixedWidth(cardWidth);
    m_bubble->setFixedHeight(m_card->height() + 2);
    // The rectangle is one pixel wider than the measured text, so that a line which just fits is
    // not clipped at its end.
    m_card->SetText(text, QRect(60, 10, room + 1, metrics.height()));
}

void CMsgRdp::SetStateText(const QString& text)
{
    m_card->SetStateText(text);
}

bool CMsgRdp::IsUsed(const QString& content)
{
    // Only the presence of the key counts, not its value: {"invalid":false} is used as well.
    // Content whose top level is not an object yields an empty object and so counts as unused.
    return ClientUtils::ParseUntrustedJson(content.toUtf8()).object().contains(QLatin1String("invalid"));
}

void CMsgRdp::_onUpdateRdpMsg(CMsgInfo msg)
{
    // The item shows one message, so an update for another one must leave it alone.
    if (msg.msgId != m_msgInfo.msgId) {
        return;
    }
    SetMsgInfo(msg);
    // Changes the painted words only; a later click is judged by the message's content through
    // IsUsed, not by this text.
    SetStateText(tr("This message has invalid"));
}

void CMsgRdp::ShowWarning(const QString& text)
{
    CCustomMessageBox::showWarning(window(), tr("Tip"), text);
}

void CMsgRdp::_onOpenRemoteDesktop()
{
    // The card stays quiet while a warning box is open; the box's loop may delete the item.
    QPointer<CRdpWidget> card(m_card);
    QPointer<CMsgRdp> self(this);
    // While blocked, the card's click and context menu signals reach nobody, so a second click
    // cannot open another box or ask for a second connection.
    card->blockSignals(true);
    // Tested before the used state, so an own invitation that was also used gets the warning about
    // connecting to oneself.
    if (m_msgInfo.sender == OwnGid()) {
        ShowWarning(tr("You can't to connect to yourself desktop"));
    } else if (IsUsed(m_msgInfo.content)) {
        ShowWarning(tr("This message has invalid"));
    } else {
        emit onConnectRemoteDesktop(m_msgInfo);
    }
    if (card) {
        card->blockSignals(false);
    }
}

void CMsgRdp::_onUiShowRdpContextMenu(int state)
{
    // Only the right form has a menu; a request on a received invitation ends here.
    if (m_isSelf) {
        emit onShowMsgRdpWidgetContextMenu(m_msgInfo, state);
    }
}
