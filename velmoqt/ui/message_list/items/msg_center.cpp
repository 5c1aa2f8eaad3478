/*
 * Builds one centred line that is either bare text or a grey bubble, with room for a link-like
 * button. The constructor makes the widgets once for a cell that is reused. SetNoticeText then
 * stores the text and clears the previous geometry, and SetNoticeBubble can follow it to add the
 * grey look and fixed widths. UpdateSize comes last, as it takes the height from the finished
 * content. A click on the button leaves as a signal carrying m_msgInfo.
 */
#include "msg_center.h"

#include "client_utils/gui/widget_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Measures with the application font at 12 pixels, so the result fits only text styled with
// font-size:12px. A change of the size in the style sheets has to be made here too.
int TextWidth(const QString& text)
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return QFontMetrics(font).horizontalAdvance(text);
}

// Setting a style sheet re-polishes the widget and its children even when the text is the same;
// a reused cell sets them on every scroll step.
void SetSheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet) {
        widget->setStyleSheet(sheet);
    }
}

constexpr int kBubblePadding = 6;  // the left and right padding of kGreyBox
const char* const kGreyBox = "font-size:12px; border-radius:4px; padding-left:6px; padding-right:6px; "
                             "padding-top:5px; padding-bottom:5px; background-color:#e6e7e8;";

} // namespace

CMsgCenter::CMsgCenter(QWidget* parent, const QString& reuseIdentifier) : CMsgBareItem(parent, reuseIdentifier)
{
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    m_widget = new QWidget(this);
    m_widget->setObjectName(QStringLiteral("widget"));
    top->addWidget(m_widget);
    auto* row = new QHBoxLayout(m_widget);
    row->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one after the centre widget share the spare width equally, which keeps
    // the block in the middle.
    row->addStretch();
    m_centerWidget = new QWidget(m_widget);
    m_centerWidget->setObjectName(QStringLiteral("centerWidget"));
    m_centerWidget->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(m_centerWidget, 0, Qt::AlignVCenter);
    row->addStretch();
    m_centerLayout = new QHBoxLayout(m_centerWidget);
    m_centerLayout->setContentsMargins(0, 0, 0, 0);
    m_messageLabel = new QLabel(m_centerWidget);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    // Without this QLabel would guess the format and render a notice that looks like HTML as rich
    // text.
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_reeditBtn = new QPushButton(tr("Re-edit"), m_centerWidget);
    m_reeditBtn->setObjectName(QStringLiteral("reeditBtn"));
    m_reeditBtn->setMinimumWidth(100);
    m_reeditBtn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_centerLayout->addWidget(m_messageLabel);
    m_centerLayout->addWidget(m_reeditBtn);
    m_widget->setStyleSheet(QStringLiteral("QPushButton{color:#0066cc; background:transparent; border:none; font-size:12px; "
                                 "margin:0px; padding:0px;} QPushButton:hover{color:#ee0066cc; "
                                 "text-decoration:underline;}"));
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/messagecenter.qss"), this);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_reeditBtn->hide();
    m_reeditBtn->setMinimumWidth(0);
    // The fixed width replaces the minimum set above, so the button is exactly as wide as its
    // caption.
    m_reeditBtn->setFixedWidth(TextWidth(tr("Re-edit")));
    m_centerWidget->setStyleSheet(styleSheet());
    connect(m_reeditBtn, &QPushButton::clicked, this, &CMsgCenter::_onOptMsgBtnClicked);
}

QAbstractButton* CMsgCenter::GetReEditButton()
{
    return m_reeditBtn;
}

void CMsgCenter::SetNoticeText(const QString& text)
{
    // A reused cell drops the bubble's fixed widths and margins: a divider sizes to its own text.
    m_centerWidget->setMinimumWidth(0);
    // setFixedWidth sets the minimum and the maximum, so both have to be lifted here.
    m_centerWidget->setMaximumWidth(QWIDGETSIZE_MAX);
    m_messageLabel->setMinimumWidth(0);
    m_messageLabel->setMaximumWidth(QWIDGETSIZE_MAX);
    m_messageLabel->setWordWrap(false);
    m_centerLayout->setContentsMargins(0, 0, 0, 0);
    m_messageLabel->setText(text);
    SetSheet(m_messageLabel, QStringLiteral("#messageLabel{background: transparent}"));
    SetSheet(m_centerWidget, QStringLiteral("#centerWidget{background-color: transparent;}"));
}

// Only measures the text and styles the cell: the label's text, the caption and the visibility of
// the button are not set here. A caption other than "Re-edit" must be on the button before the
// call, since its width is read from there.
void CMsgCenter::SetNoticeBubble(const QString& text, bool withButton)
{
    SetSheet(m_centerWidget, QStringLiteral("#centerWidget{%1}").arg(QLatin1String(kGreyBox)));
    SetSheet(m_messageLabel, QStringLiteral("QLabel{%1}").arg(QLatin1String(kGreyBox)));
    const int w = TextWidth(text);
    const QString reedit = tr("Re-edit");
    if (w <= kWrapWidth) {
        // With a text of 100 pixels and a caption of 45, extra is 50 and the bubble 50 + 100 + 12
        // + 10 = 172: a label of 112, the button, and margins of 5 and 10.
        const int extra = withButton ? TextWidth(reedit) + 5 : 0;
        // The label's style pads it by 6 pixels on each side: its width holds the text and both.
        m_centerWidget->setFixedWidth(extra + w + 2 * kBubblePadding + 10);
        if (withButton) {
            m_centerLayout->setContentsMargins(5, 0, 10, 0);
        }
        m_messageLabel->setFixedWidth(w + 2 * kBubblePadding);
        m_messageLabel->setWordWrap(false);
    } else {
        m_centerWidget->setFixedWidth(400);
        m_messageLabel->setFixedWidth(380);
        m_messageLabel->setWordWrap(true);
    }
    const QString caption = m_reeditBtn->text();
    if (!caption.isEmpty() && caption != reedit) {
        const int cw = TextWidth(caption);
        m_centerWidget->setFixedWidth(cw + w + 2 * kBubblePadding + 15);
        m_reeditBtn->setFixedWidth(cw);
        m_centerLayout->setContentsMargins(5, 0, 10, 0);
    }
}

// Fixes the cell's height to what the content asks for and hands the view's size back unchanged,
// so the text and look must be set before.
QSize CMsgCenter::UpdateSize(QSize viewSize)
{
    setFixedHeight(m_widget->sizeHint().height());
    return viewSize;
}

// Only the first segment decides: a UIOptSegment with a nonzero voteId opens the vote, while no
// segments, another kind or a zero voteId means re-editing.
void CMsgCenter::_onOptMsgBtnClicked()
{
    if (!m_msgInfo.segments.empty()) {
        const auto opt = SegmentAs<UIOptSegment>(m_msgInfo.segments.front());
        if (opt && opt->voteId != 0) {
            emit onVoteWidgetClick(m_msgInfo);
            return;
        }
    }
    emit onReEditMsg(m_msgInfo);
}
