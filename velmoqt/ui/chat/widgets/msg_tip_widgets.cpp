/*
 * Paints the two message tip widgets directly, without child widgets. The setters store state and
 * call update(), so drawing happens later from the members. For the notification, SetTipText cuts
 * the string to length, Html escapes and colours it, and paintEvent lays that markup out in a
 * temporary document on each paint.
 */
#include "msg_tip_widgets.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

namespace {

// Elision budget for both lines together: 2 x 196 is 392, and 390 stays just below it.
constexpr int kTipTextWidth = 390;
constexpr int kTipLineWidth = 196;

QFont PixelFont(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

CAtBtn::CAtBtn(QWidget* parent) : QPushButton(parent) {}

void CAtBtn::SetText(const QString& text)
{
    m_text = text;
    update();
}

void CAtBtn::SetDirection(int direction)
{
    m_direction = direction;
    update();
}

void CAtBtn::paintEvent(QPaintEvent*)
{
    raise();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(QColor(QStringLiteral("#e3e3e3")));
    painter.setBrush(QColor(QStringLiteral("#ffffff")));
    // A narrow pill standing upright: the arrow above the count.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the width makes both ends half circles: a 20 px wide button has a 19 px pill and a
    // radius of 9.5.
    const qreal radius = pill.width() / 2;
    painter.drawRoundedRect(pill, radius, radius);
    const QString icon = m_direction == 0 ? QStringLiteral(":/im_wnd/notice/20000_020.png")
                                          : QStringLiteral(":/im_wnd/notice/20000_026.png");
    painter.drawPixmap(QRect((width() - 14) / 2, 6, 14, 14), QPixmap(icon));
    QFont font = PixelFont(11);
    const QFontMetrics metrics(font);
    // A count that would not fit shrinks to the pill.
    if (metrics.horizontalAdvance(m_text) > width() - 4) {
        font.setPixelSize(9);
    }
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#007fff")));
    painter.drawText(QRect(0, 20, width(), height() - 22), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

CNewMsgTipTextWidget::CNewMsgTipTextWidget(QWidget* parent)
    : QWidget(parent)
    , m_font(PixelFont(12))
    , m_prefix(QCoreApplication::translate("QObject", "[You're mentioned]") + QLatin1Char(' '))
{
    m_font.setWeight(50);
}

void CNewMsgTipTextWidget::SetTipText(const QString& text, bool mentioned)
{
    m_mentioned = mentioned;
    // The prefix is cut together with the text and uses up part of the 390 px.
    m_text = QFontMetrics(m_font).elidedText(mentioned ? m_prefix + text : text, Qt::ElideRight, kTipTextWidth);
    update();
}

QString CNewMsgTipTextWidget::Html() const
{
    // The text is a peer's message: escaped so that markup in it shows as typed.
    if (m_mentioned && m_text.startsWith(m_prefix)) {
        // If elision cut into the prefix itself, startsWith fails and the whole text is painted
        // grey instead.
        return QStringLiteral("<font color=\"#ff3636\">") + m_prefix.toHtmlEscaped()
               + QStringLiteral("</font><font color=\"#7f7f7f\">") + m_text.mid(m_prefix.size()).toHtmlEscaped()
               + QStringLiteral("</font>");
    }
    return QStringLiteral("<font color=\"#7f7f7f\">") + m_text.toHtmlEscaped() + QStringLiteral("</font>");
}

void CNewMsgTipTextWidget::paintEvent(QPaintEvent*)
{
    QTextDocument document;
    document.setDefaultFont(m_font);
    document.setIndentWidth(0);
    document.setDocumentMargin(0);
    QTextOption option;
    // Breaks inside words too, so a long link does not run past the right edge.
    option.setWrapMode(QTextOption::WrapAnywhere);
    option.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    document.setDefaultTextOption(option);
    document.setTextWidth(kTipLineWidth);
    document.setHtml(Html());
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Wrapping can leave a gap at a line's end: if the first line holds only 190 of 390 px, the
    // other 200 do not fit in 196 and a third line starts. The clip hides it.
    painter.setClipRect(QRect(0, 0, kTipLineWidth, 34));
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, 0, kTipLineWidth, 34);
    document.documentLayout()->draw(&painter, context);
}
