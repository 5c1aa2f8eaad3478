/*
 * Turns the general file card into a poll card and passes its clicks on with the message attached.
 * TitleLines does the text measuring: it breaks a title into the lines that fit the box, and
 * CardHeightFor and SetTitle both size the card from its result, so a list can ask for a height
 * before a cell exists. The file widget's own signals end in three small slots, which add
 * m_msgInfo and emit the cell's signals.
 */
#include "msg_vote.h"

#include "file_widget.h"
#include "ui/shared/small_widgets.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextLayout>

// The identifier decides the side: kLeftId means left, anything else right. The comparison is made
// twice because the base class is constructed before m_isLeft has a value.
CMsgVote::CMsgVote(QWidget* parent, const QString& reuseIdentifier)
    : CFileFormItem(parent, reuseIdentifier, reuseIdentifier == QLatin1String(kLeftId)),
      m_isLeft(reuseIdentifier == QLatin1String(kLeftId))
{
    m_form.downloadBtn->hide();
    connect(m_form.fileWidget, &CFileWidget::onDeleteFailedMsg, this, &CMsgVote::_onDeleteFailedMsg);
    connect(m_form.fileWidget, &CFileWidget::onShowFileContextMenu, this, &CMsgVote::_onUiShowFileContextMenu);
    connect(m_form.fileWidget, &CFileWidget::onItemClicked, this, &CMsgVote::_onVoteDetailClick);
    m_form.fileWidget->SetIconPath(QStringLiteral(":/im_wnd/400_028_40.png"));
    m_form.fileWidget->SetState(kFileSucc, false, false, false);
    m_form.fileWidget->SetHighlightOnClick(false);
    setFixedHeight(120);
}

QString CMsgVote::TitleFromSummary(const QString& summary)
{
    const QString poll = tr("Poll");
    if (!summary.contains(poll)) {
        return summary;
    }
    QString title = summary;
    // The tag goes only from the very start, with one space after it if there is one: "[Poll]
    // Lunch" gives "Lunch", while "Best [Poll] ever" stays whole. The word is the translated one,
    // so it is escaped in case a translation holds characters special to a pattern.
    title.remove(QRegularExpression(QStringLiteral("^(\\[%1\\][ ]?)").arg(QRegularExpression::escape(poll))));
    return title;
}

namespace {

// One font for breaking lines and for computing heights; if the two differed, the lines would not
// fit the height reserved for them.
QFont TitleFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(14);
    return font;
}

QTextOption TitleOption()
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

QStringList CMsgVote::TitleLines(const QString& title)
{
    // A title from outside may hold line breaks: they would give the card a third line.
    const QString text = title.simplified();
    const QFont font = TitleFont();
    QTextLayout layout(text, font);
    layout.setTextOption(TitleOption());
    layout.beginLayout();
    QStringList lines;
    int lastStart = 0;
    int shownEnd = 0;
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < kTitleMaxLines;
         line = layout.createLine()) {
        line.setLineWidth(kTitleBoxWidth);
        lastStart = line.textStart();
        // The end of the last line kept. If it falls short of the text's end, the title goes on
        // beyond the allowed lines.
        shownEnd = line.textStart() + line.textLength();
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (shownEnd < text.size() && !lines.isEmpty()) {
        // The last line is cut anew from its start to the end of the whole title, so the ellipsis
        // stands for all that is left. If line two covers characters 30 to 58 of 90, the text from
        // 30 on is squeezed into the box width.
        lines.last() = QFontMetrics(font).elidedText(text.mid(lastStart), Qt::ElideRight, kTitleBoxWidth);
    }
    return lines;
}

int CMsgVote::CardHeightFor(const QString& title)
{
    // With a font height of 20, a two-line card is 87 high and a one-line card 63.
    return TitleLines(title).size() > 1 ? QFontMetrics(TitleFont()).height() + 67 : 63;
}

void CMsgVote::SetTitle(const QString& title)
{
    const int h = QFontMetrics(TitleFont()).height();
    const QStringList lines = TitleLines(title);
    if (lines.size() > 1) {
        m_form.fileWidget->SetCardHeight(h + 67);
        setFixedHeight(h + 75);
    } else {
        m_form.fileWidget->SetCardHeight(63);
    }
    m_form.fileWidget->setFixedWidth(297);
    m_form.widget->setFixedWidth(m_isLeft ? 302 : 303);
    // Read after SetCardHeight above, as the frame is the card plus a margin: a card of 87 gives
    // 92 on the left and 93 on the right.
    m_form.widget->setFixedHeight(m_form.fileWidget->CardHeight() + (m_isLeft ? 5 : 6));
    // Each line fits the box, so the painter breaks at the separators only.
    m_form.fileWidget->SetFileName(lines.join(QChar::LineSeparator),
                                   QRect(60, 10, kTitleBoxWidth, qMax(1, lines.size()) * (h + 5)));
    // The full title, since the drawn one may end in an ellipsis.
    m_form.fileWidget->setAccessibleName(title);
}

void CMsgVote::SetDeadline(const QString& time)
{
    m_form.fileWidget->SetSizeText(tr("Deadline:") + time);
    m_form.fileWidget->setAccessibleDescription(m_form.fileWidget->SizeText());
    m_form.fileWidget->repaint();
}

void CMsgVote::_onVoteDetailClick()
{
    emit onVoteWidgetClick(m_msgInfo);
}

// The file state is dropped: the constructor gives a poll card one fixed state, so the menu does
// not depend on it.
void CMsgVote::_onUiShowFileContextMenu(int /*fileState*/)
{
    emit onUiShowAppLinkWidgetContextMenu(m_msgInfo, m_form.fileWidget);
}

void CMsgVote::_onDeleteFailedMsg()
{
    emit onDeleteFailedMsg(m_msgInfo);
}
