#include "msg_vote.h"

#include "file_widget.h"
#include "ui/shared/small_widgets.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>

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
    title.remove(QRegularExpression(QStringLiteral("^(\\[%1\\][ ]?)").arg(QRegularExpression::escape(poll))));
    return title;
}

namespace {

QFontMetrics TitleMetrics()
{
    QFont font = QApplication::font();
    font.setPixelSize(14);
    return QFontMetrics(font);
}

// A title that fits 446 pixels still wraps in the 228-pixel title box: it needs two lines too.
bool TwoLineTitle(const QString& title, const QFontMetrics& metrics)
{
    return metrics.elidedText(title, Qt::ElideRight, CMsgVote::kTitleWidth) != title ||
           metrics.horizontalAdvance(title) > CMsgVote::kTitleBoxWidth;
}

} // namespace

int CMsgVote::CardHeightFor(const QString& title)
{
    const QFontMetrics metrics = TitleMetrics();
    return TwoLineTitle(title, metrics) ? metrics.height() + 67 : 63;
}

void CMsgVote::SetTitle(const QString& title)
{
    const QFontMetrics metrics = TitleMetrics();
    const int h = metrics.height();
    const QString elided = metrics.elidedText(title, Qt::ElideRight, kTitleWidth);
    int textHeight = 0;
    if (TwoLineTitle(title, metrics)) {
        m_form.fileWidget->SetCardHeight(h + 67);
        setFixedHeight(h + 75);
        textHeight = 2 * (h + 5);
    } else {
        m_form.fileWidget->SetCardHeight(63);
        textHeight = h + 5;
    }
    m_form.fileWidget->setFixedWidth(297);
    m_form.widget->setFixedWidth(m_isLeft ? 302 : 303);
    m_form.widget->setFixedHeight(m_form.fileWidget->CardHeight() + (m_isLeft ? 5 : 6));
    m_form.fileWidget->SetFileName(elided, QRect(60, 10, kTitleBoxWidth, textHeight));
}

void CMsgVote::SetDeadline(const QString& time)
{
    m_form.fileWidget->SetSizeText(tr("Deadline:") + time);
    m_form.fileWidget->repaint();
}

void CMsgVote::_onVoteDetailClick()
{
    emit onVoteWidgetClick(m_msgInfo);
}

void CMsgVote::_onUiShowFileContextMenu(int /*fileState*/)
{
    emit onUiShowAppLinkWidgetContextMenu(m_msgInfo, m_form.fileWidget);
}

void CMsgVote::_onDeleteFailedMsg()
{
    emit onDeleteFailedMsg(m_msgInfo);
}
