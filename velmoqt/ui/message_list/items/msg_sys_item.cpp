/*
 * Turns a message into a short painted text and shows system messages as a panel with icon, title,
 * summary and recipients. CSysMsgTextSummaryWidget has two modes: SetSysMsgInfo shortens the full
 * content and fixes its own height, while SetRecordMsgInfo elides a digest in small grey type.
 * Both only store the text to show; paintEvent lays it out anew each time. CMsgSysItem passes the
 * message on to that widget, and SetReceiversVisible reads the copy that SetSysMsgInfo keeps, so
 * the message has to be set first. Hover and clicks on the panel come in through eventFilter.
 */
#include "msg_sys_item.h"

#include "data/json_read.h"
#include "ui/shared/view_text.h"

#include "client_utils/gui/rich_text_render.h"
#include "client_utils/gui/msg_digest.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Marks a text cut because of its line count, where elidedText has not already added its own
// ellipsis.
const QString kMiddleDots = QString(3, QChar(0x00B7));

// Forces the normal weight, so a bolder application font does not change the measured widths.
QFont PixelFont(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    return font;
}

// Counts lines after wrapping, so one long paragraph may count several times. A block that has not
// been laid out reports 0 lines; the caller must lay the document out first.
int LineCount(QTextDocument& doc)
{
    int lines = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.layout()) {
            lines += block.layout()->lineCount();
        }
    }
    return lines;
}

// The two styles differ only in background, so hovering does not move anything. The selector names
// the panel itself; without it the labels inside would take on the border and background.
const char* const kPanelWhite = "#sysItemWidget{background:white;border:1px solid #e8e8e8;border-radius:4px;}";
const char* const kPanelHover =
    "#sysItemWidget{background:rgb(229,243,255);border:1px solid #e8e8e8;border-radius:4px;}";

} // namespace

// Line counting, height measuring and painting all prepare their documents here, so that the same
// text at the same width breaks at the same places. The document margin is set to 0 because Qt's
// default one would narrow the lines and add to the height.
void CSysMsgTextSummaryWidget::PrepareDocument(QTextDocument& doc, const QFont& font, int width)
{
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setIndentWidth(0);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    doc.setTextWidth(width);
}

CSysMsgTextSummaryWidget::CSysMsgTextSummaryWidget(QWidget* parent) : QWidget(parent), m_font(PixelFont(14)) {}

// Shortens in two ways: by width through elidedText, and by marking a text that is narrow enough
// but has too many lines. "a", "b", "c" and "d" on four lines pass the width test unchanged, count
// 4 and get the dots appended; a text already elided gets none.
QString CSysMsgTextSummaryWidget::SummaryText(const QString& plainText, const QFont& font, int wrapWidth)
{
    // Leading breaks would show as empty lines at the top and use up the lines counted below. A
    // text made only of breaks ends up empty.
    QString text = plainText;
    while (text.startsWith(QLatin1Char('\n')) || text.startsWith(QChar::ParagraphSeparator)
           || text.startsWith(QChar::LineSeparator)) {
        text.remove(0, 1);
    }
    QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, kElideWidth);
    QTextDocument doc;
    PrepareDocument(doc, font, wrapWidth);
    doc.setPlainText(text);
    doc.documentLayout(); // lays the blocks out
    (void)doc.size();
    // Comparing with the stripped text tells whether elidedText cut anything; comparing with
    // plainText would fail as soon as a leading break was removed.
    if (LineCount(doc) > 3 && shown == text) {
        shown += kMiddleDots;
    }
    return shown;
}

void CSysMsgTextSummaryWidget::SetSysMsgInfo(const CMsgInfo& msg)
{
    m_msg = msg;
    // The content is written into a throwaway document because the helper works on a cursor; only
    // its plain text is kept.
    QTextDocument scratch;
    QTextCursor cursor(&scratch);
    ClientUtils::InsertMsgContentToCursor(cursor, m_msg, false);
    m_plainText = scratch.toPlainText();
    m_color = Qt::black;
    m_displayText = SummaryText(m_plainText, m_font, kWrapWidth);
    setAccessibleName(m_displayText); // painted: said this way to screen readers
    // SummaryText drops the leading breaks of what it shows; the kept text follows it.
    while (m_plainText.startsWith(QLatin1Char('\n')) || m_plainText.startsWith(QChar::ParagraphSeparator)) {
        m_plainText.remove(0, 1);
    }
    // As tall as the row heights measure it.
    QTextDocument doc;
    PrepareDocument(doc, m_font, kWrapWidth);
    doc.setPlainText(m_displayText);
    // The height is measured at kWrapWidth, while paintEvent wraps at the widget's actual width. A
    // narrower widget could need more lines than the height measured here allows.
    setFixedHeight(static_cast<int>(doc.size().height()));
    update();
}

void CSysMsgTextSummaryWidget::SetRecordMsgInfo(const CMsgInfo& msg)
{
    m_msg = msg;
    QTextDocument scratch;
    QTextCursor cursor(&scratch);
    ClientUtils::InsertMsgDigest(cursor, m_msg);
    m_plainText = scratch.toPlainText();
    // Changes the font for good: SetSysMsgInfo does not return to 14 pixels, so one widget should
    // serve only one of the two modes. The height is left to the surrounding layout.
    m_font.setPixelSize(12);
    m_color = QColor(QStringLiteral("#A0A0A0"));
    // The digest is elided by its total width only; unlike SummaryText, nothing here counts lines
    // or strips leading breaks.
    m_displayText = QFontMetrics(m_font).elidedText(m_plainText, Qt::ElideRight, kRecordElideWidth);
    setAccessibleName(m_displayText); // painted: said this way to screen readers
    update();
}

void CSysMsgTextSummaryWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QTextDocument doc;
    PrepareDocument(doc, m_font, width());
    doc.setPlainText(m_displayText);
    QAbstractTextDocumentLayout::PaintContext context;
    // The text layout takes its colour from this palette and not from the painter's pen, so
    // without this line the grey of record mode would be lost.
    context.palette.setColor(QPalette::Text, m_color);
    doc.documentLayout()->draw(&painter, context);
}

CMsgSysItem::CMsgSysItem(QWidget* parent, const QString& reuseIdentifier) : CMsgBareItem(parent, reuseIdentifier)
{
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(20, 10, 20, 10);
    m_sysItemWidget = new QWidget(this);
    m_sysItemWidget->setObjectName(QStringLiteral("sysItemWidget"));
    m_sysItemWidget->setAttribute(Qt::WA_StyledBackground);
    m_sysItemWidget->setMinimumWidth(500);
    m_sysItemWidget->setMaximumWidth(620);
    m_sysItemWidget->setCursor(Qt::PointingHandCursor);
    m_sysItemWidget->setMouseTracking(true);
    outer->addWidget(m_sysItemWidget, 0, Qt::AlignHCenter);

    m_panelLayout = new QVBoxLayout(m_sysItemWidget);
    m_panelLayout->setSpacing(0);
    // The bottom margin is 0 because the recipients' strip normally closes the panel;
    // SetReceiversVisible enlarges it when the strip is hidden.
    m_panelLayout->setContentsMargins(17, 10, 17, 0);

    auto* top = new QWidget(m_sysItemWidget);
    top->setFixedHeight(30);
    auto* topRow = new QHBoxLayout(top);
    topRow->setSpacing(8);
    topRow->setContentsMargins(0, 0, 0, 0);
    m_iconLabel = new QLabel(top);
    m_iconLabel->setFixedSize(17, 14);
    m_titleLabel = new QLabel(top);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // Plain text, so that markup inside a title is shown and not rendered.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setStyleSheet(QStringLiteral("font-size:15px;color:rgb(1,1,1);background:transparent;"));
    topRow->addWidget(m_iconLabel);
    topRow->addWidget(m_titleLabel);
    topRow->addStretch();
    m_panelLayout->addWidget(top);

    m_summaryText = new CSysMsgTextSummaryWidget(m_sysItemWidget);
    // The fixed width is what paintEvent wraps the summary to, so changing it moves the line
    // breaks away from those measured in SetSysMsgInfo.
    m_summaryText->setFixedWidth(590);
    m_summaryText->setMinimumHeight(20);
    m_panelLayout->addWidget(m_summaryText, 1);
    m_panelLayout->addSpacing(1);

    m_recvWidget = new QWidget(m_sysItemWidget);
    m_recvWidget->setFixedHeight(40);
    auto* recvColumn = new QVBoxLayout(m_recvWidget);
    recvColumn->setSpacing(0);
    recvColumn->setContentsMargins(0, 5, 0, 0);
    auto* line = new QFrame(m_recvWidget);
    line->setFrameShape(QFrame::HLine);
    line->setMaximumHeight(1);
    line->setStyleSheet(QStringLiteral("background:#e8e8e8;border:none;"));
    recvColumn->addWidget(line);
    auto* recvRow = new QHBoxLayout();
    recvRow->setSpacing(5);
    const QString grey = QStringLiteral("font-size:13px;color:rgb(160,160,160);background:transparent;");
    auto* recvLabel = new QLabel(tr("Recipient:"), m_recvWidget);
    recvLabel->setStyleSheet(grey);
    m_revcer = new QLabel(m_recvWidget);
    m_revcer->setTextFormat(Qt::PlainText);
    m_revcer->setStyleSheet(grey);
    recvRow->addWidget(recvLabel);
    recvRow->addWidget(m_revcer);
    recvRow->addStretch();
    recvColumn->addLayout(recvRow);
    m_panelLayout->addWidget(m_recvWidget);

    // The panel is a plain QWidget, so its hover and clicks are picked up by this filter instead
    // of a subclass. Labels ignore mouse events and Qt passes these on to the parent, so a click
    // on the title counts too.
    m_sysItemWidget->installEventFilter(this);
}

void CMsgSysItem::SetTitle(const QString& title)
{
    // The tooltip holds the full title, since the label may show only its beginning.
    m_titleLabel->setToolTip(PlainToolTip(title));
    // Uses the label's font as it is now. SetReadState changes the weight, and bold is wider, but
    // it does not elide again.
    m_titleLabel->setText(m_titleLabel->fontMetrics().elidedText(title, Qt::ElideRight, kTitleWidth));
}

void CMsgSysItem::SetReadState(bool read)
{
    m_read = read;
    m_iconLabel->setPixmap(QPixmap(QLatin1String(read ? kReadIcon : kUnreadIcon)));
    QFont font = m_titleLabel->font();
    font.setPixelSize(15);
    font.setWeight(read ? QFont::Normal : QFont::Bold);
    m_titleLabel->setFont(font);
}

void CMsgSysItem::SetSysMsgInfo(const CMsgInfo& msg)
{
    // Kept for SetReceiversVisible, which reads the recipients from its content.
    m_sysMsg = msg;
    m_summaryText->SetSysMsgInfo(msg);
}

void CMsgSysItem::SetReceiversVisible(bool visible)
{
    m_recvWidget->setVisible(visible);
    const QJsonObject content = m_sysMsg.ContentObject();
    if (content.contains(QLatin1String("displayReceivers"))) {
        const QString receivers = JsonText(content.value(QLatin1String("displayReceivers")), ClientUtils::OutsideField::Text);
        m_revcer->setToolTip(PlainToolTip(receivers));
        m_revcer->setText(receivers);
    }
    if (!visible) {
        // With the strip gone, the summary would end right at the panel's lower border; 20 pixels
        // take the strip's place.
        QMargins margins = m_panelLayout->contentsMargins();
        margins.setBottom(20);
        m_panelLayout->setContentsMargins(margins);
    }
}

void CMsgSysItem::showEvent(QShowEvent* event)
{
    // The constructor gives the panel no style, so this is where it first gets its border and
    // white background. It also clears a hover colour left from before the item was hidden.
    m_sysItemWidget->setStyleSheet(QLatin1String(kPanelWhite));
    CMsgBareItem::showEvent(event);
}

bool CMsgSysItem::eventFilter(QObject* watched, QEvent* event)
{
    // The hover and click handling below is meant for the panel alone; events of other watched
    // objects go to the base class.
    if (watched != m_sysItemWidget) {
        return CMsgBareItem::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Enter:
        m_sysItemWidget->setStyleSheet(QLatin1String(kPanelHover));
        break;
    case QEvent::Leave:
        m_sysItemWidget->setStyleSheet(QLatin1String(kPanelWhite));
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The signal carries m_msgInfo, whereas the summary and the recipients come from
            // m_sysMsg.
            emit onOpenSysMessageWnd(m_msgInfo);
        }
        break;
    default:
        break;
    }
    // The panel only reports: paint and layout still run through its own handlers.
    return event->type() == QEvent::Enter || event->type() == QEvent::Leave
           || event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
           || event->type() == QEvent::MouseButtonDblClick;
}
