/*
 * Builds a small fixed-size tip wholly covered by one button, which shows a capped count and
 * passes its clicks to onAtButtonClicked.
 */
#include "at_tip.h"

#include "ui/chat/widgets/msg_tip_widgets.h"

#include <QHBoxLayout>


CAtTip::CAtTip(int type, QWidget* parent) : CTip(parent)
{
    setObjectName(QStringLiteral("CAtTip"));
    // A child tip, not a window of its own: it floats over the message view.
    setWindowFlags(Qt::Widget);
    setFixedSize(kWidth, kHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_button = new CAtBtn(this);
    m_button->setObjectName(QStringLiteral("atButton"));
    m_button->setFixedSize(kWidth, kHeight);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->SetDirection(type);
    outer->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &CAtTip::onAtButtonClicked);
}

// The button face carries only the count, cut to stay short: 99 shows "99", 100 shows "99+". The
// text itself goes to the tooltip and the accessible name.
void CAtTip::SetText(const QString& text, int count)
{
    m_text = text;
    m_button->SetText(count > 99 ? QStringLiteral("99+") : QString::number(count));
    m_button->setToolTip(text);
    m_button->setAccessibleName(text);
}
