#include "at_tip.h"

#include "ui/chat/widgets/msg_tip_widgets.h"

#include <QHBoxLayout>

#include <algorithm>

CAtTip::CAtTip(int type, QWidget* parent) : CTip(parent)
{
    setObjectName(QStringLiteral("CAtTip"));
    // A child tip, not a window of its own: it floats over the message view.
    setWindowFlags(Qt::Widget);
    resize(140, 30);
    setMinimumSize(0, 30);
    setMaximumSize(QWIDGETSIZE_MAX, 30);
    setStyleSheet(QStringLiteral("* { color: rgb(0, 127, 254); }"
                                 "#atButton { background: white; border: 1px solid #F4F4F4; border-radius: 14px; }"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("widget"));
    outer->addWidget(row);
    auto* inner = new QHBoxLayout(row);
    inner->setObjectName(QStringLiteral("horizontalLayout"));
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addStretch();
    m_button = new CAtBtn(row);
    m_button->setObjectName(QStringLiteral("atButton"));
    m_button->setFixedSize(120, 28);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->SetDirection(type);
    inner->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &CAtTip::onAtButtonClicked);
}

void CAtTip::SetText(const QString& text)
{
    m_text = text;
    m_button->SetText(text);
    // Longer texts widen the pill and the tip; its right edge stays where it was.
    const int width = std::max(120, m_button->PillWidth());
    if (width != m_button->width()) {
        const int right = geometry().right();
        m_button->setFixedWidth(width);
        resize(width + 20, height());
        if (isVisible() || right > 0)
            move(right - this->width() + 1, y());
    }
}
