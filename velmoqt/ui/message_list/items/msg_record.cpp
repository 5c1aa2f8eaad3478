/*
 * Shows a forwarded chat record as a fixed-size card with a title and a digest, in a left or a
 * right form. The constructor builds the layout once; SetTitle and SetSummary then fill it, the
 * digest being painted by CSysMsgTextSummaryWidget in its record mode. Mouse handling goes through
 * eventFilter, which watches both the card and the item itself: it greys the card, emits the
 * signal for the record's window or the context menu, and turns the card white again on a loss of
 * focus.
 */
#include "msg_record.h"

#include "file_msg_forms.h"
#include "msg_sys_item.h"
#include "ui/shared/small_widgets.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The second argument that this card passes to onShowMsgContextMenu.
constexpr int kContextMenuRecord = 4;

} // namespace

CMsgRecord::CMsgRecord(QWidget* parent, const QString& reuseIdentifier)
    : CMsgFormItem(parent, reuseIdentifier), m_left(reuseIdentifier == QLatin1String(kLeftId))
{
    // The own form leaves isSelf false: the card has no own-side behaviour of its own.
    auto* row = new QHBoxLayout(this);
    // The left form drops the right margin because its content column stretches to the item's
    // edge.
    row->setSpacing(0);
    row->setContentsMargins(20, 0, m_left ? 0 : 20, 0);
    m_multiSelectWidget = BuildCheckBoxColumn(this, "verticalWidget", &m_checkBox);
    row->addWidget(m_multiSelectWidget);

    m_avatarLabel = BuildAvatarLabel(this);
    auto* avatarColumn = new QVBoxLayout();
    avatarColumn->setContentsMargins(0, 3, 0, 0);
    avatarColumn->addWidget(m_avatarLabel);
    avatarColumn->addStretch();

    m_bubble = new QWidget(this);
    m_bubble->setObjectName(QStringLiteral("msgrecordwidget"));
    m_bubble->setFixedSize(320, 100);
    m_bubble->setCursor(Qt::PointingHandCursor);
    m_bubble->setAttribute(Qt::WA_StyledBackground);
    m_bubble->setStyleSheet(
        QStringLiteral("#msgrecordwidget{background:white;border:1px solid #E3E3E3;border-radius:4px;}"));
    m_cardLayout = new QVBoxLayout(m_bubble);
    m_cardLayout->setSpacing(3);
    m_cardLayout->setContentsMargins(13, 5, 1, 0);
    m_titleLabel = new QLabel(m_bubble);
    m_titleLabel->setObjectName(QStringLiteral("recordTitleLabel"));
    // Plain text keeps markup in a title from being rendered; it appears as typed.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFixedHeight(30);
    m_titleLabel->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    m_summaryWidget = new CSysMsgTextSummaryWidget(m_bubble);
    m_summaryWidget->setObjectName(QStringLiteral("recordSummaryWidget"));
    m_cardLayout->addWidget(m_titleLabel);
    // The stretch gives the summary all the height the 30-pixel title leaves in the fixed card,
    // since record mode sets no height of its own.
    m_cardLayout->addWidget(m_summaryWidget, 1);

    m_stateLabel = new CClickableLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("sendStatusLabel"));
    m_stateLabel->setFixedSize(16, 16);
    m_stateLabel->setAlignment(Qt::AlignCenter);
    // With this policy Qt emits customContextMenuRequested from the label instead of calling its
    // context menu handler.
    m_stateLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* stateColumn = new QVBoxLayout();
    stateColumn->setSpacing(5);
    stateColumn->addStretch();
    stateColumn->addWidget(m_stateLabel);

    auto* content = new QVBoxLayout();
    // Name label and receipt button exclude each other: m_nameLabel is created only in this branch
    // and m_receiptButton only in the other, so code shared by both forms has to check them for
    // null.
    if (m_left) {
        m_nameLabel = new QLabel(this);
        m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
        m_nameLabel->setTextFormat(Qt::PlainText);
        m_nameLabel->setMinimumHeight(20);
        m_nameLabel->setMaximumHeight(30);
        m_nameLabel->setStyleSheet(QStringLiteral("color:#717B8B;font-size:12px;background:transparent;"));
        content->setContentsMargins(9, 0, 0, 0);
        content->addWidget(m_nameLabel);
        auto* cardRow = new QHBoxLayout();
        cardRow->addWidget(m_bubble, 0, Qt::AlignTop);
        cardRow->addLayout(stateColumn);
        cardRow->addStretch();
        content->addLayout(cardRow);
        row->addLayout(avatarColumn);
        row->addLayout(content, 1);
    } else {
        auto* receipt = new QPushButton(this);
        receipt->setObjectName(QStringLiteral("readStatusBtn"));
        receipt->setFixedWidth(30);
        receipt->setCursor(Qt::PointingHandCursor);
        receipt->setStyleSheet(QStringLiteral("color:#69b0f8;background:transparent;border:none;"));
        receipt->hide();
        stateColumn->addWidget(receipt, 0, Qt::AlignRight);
        m_receiptButton = receipt;
        auto* cardRow = new QHBoxLayout();
        cardRow->addStretch();
        cardRow->addLayout(stateColumn);
        cardRow->addWidget(m_bubble, 0, Qt::AlignTop);
        cardRow->addSpacing(9);
        content->addLayout(cardRow);
        row->addLayout(content, 1);
        row->addLayout(avatarColumn);
    }
    // The card's events arrive as those of m_bubble; filtering the item as well lets eventFilter
    // see the item's own loss of focus.
    m_bubble->installEventFilter(this);
    installEventFilter(this);
}

void CMsgRecord::SetNameVisible(bool visible)
{
    // The right form has no name label and leaves here, so its card margins stay as built.
    if (!m_nameLabel) {
        return;
    }
    m_nameLabel->setVisible(visible);
    // Moves the card's content one pixel to the right without changing its width: 13 + 1 and 14 +
    // 0 both take 14 pixels. This happens whether the name is shown or hidden.
    m_cardLayout->setContentsMargins(14, 5, 0, 0);
}

void CMsgRecord::SetTitle(const QString& title)
{
    // Measured with the label's font at this moment; a later font change does not elide the title
    // again.
    const QString elided = m_titleLabel->fontMetrics().elidedText(title, Qt::ElideMiddle, kTitleWidth);
    // Records in sessions named "<a>-<b>" carry no sender line.
    if (m_left && m_msgInfo.sessionId.split(QLatin1Char('-')).size() == 2) {
        m_nameLabel->setFixedHeight(0);
    }
    m_titleLabel->setText(elided);
}

void CMsgRecord::SetSummary(const CMsgInfo& msg)
{
    m_summaryWidget->SetRecordMsgInfo(msg);
}

void CMsgRecord::_setCardGrey(bool grey)
{
    // Both styles carry the same border, so switching them changes the colour and not the
    // geometry. The selector by object name keeps the labels inside the card from getting a border
    // too.
    m_bubble->setStyleSheet(grey ? QStringLiteral("#msgrecordwidget{background-color:#f0f0f0;border:1px solid "
                                                  "#E3E3E3;border-radius:4px;}")
                                 : QStringLiteral("#msgrecordwidget{background-color:white;border:1px solid "
                                                  "#E3E3E3;border-radius:4px;}"));
}

bool CMsgRecord::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bubble && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position arrives in the card's coordinates and is mapped to the item's, because the
        // test is against the item's rectangle: a release that slid off the card but stayed within
        // the item still counts as a click.
        if (mouse->button() == Qt::LeftButton && rect().contains(m_bubble->mapTo(this, mouse->pos()))) {
            _setCardGrey(true);
            emit onShowMsgListRecordDetailWnd(m_msgInfo);
            // Consumes the release, so neither the card nor the base class handles it a second
            // time.
            return true;
        }
    }
    if (watched == m_bubble && event->type() == QEvent::ContextMenu) {
        _setCardGrey(true);
        emit onShowMsgContextMenu(m_msgInfo, kContextMenuRecord, nullptr, QPoint(0, 0));
        return true;
    }
    // Applies to a loss of focus by the item or the card. With the pointer still over the card the
    // grey stays.
    if (event->type() == QEvent::FocusOut && !m_bubble->underMouse()) {
        _setCardGrey(false);
    }
    return CMsgFormItem::eventFilter(watched, event);
}
