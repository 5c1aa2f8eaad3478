/*
 * Lays out a fixed separator row: a caption between two line images, centred by stretches at both
 * ends. Everything is built in the constructor, and UpdateSize only reports the space the row
 * needs.
 */
#include "msg_history_tip.h"

#include <QHBoxLayout>
#include <QLabel>

CMsgHistoryTip::CMsgHistoryTip(QWidget* parent, const QString& reuseIdentifier) : CMsgBareItem(parent, reuseIdentifier)
{
    // The selectors work by object name, so the names given to the labels below must stay equal to
    // them or the images and the grey text disappear.
    setStyleSheet(QStringLiteral("#messageLabel{color:grey; background:transparent;}"
                                 "#line_left{image:url(:/im_wnd/22000_045.png); background:transparent;}"
                                 "#line_right{image:url(:/im_wnd/22000_046.png); background:transparent;}"));
    auto* top = new QHBoxLayout(this);
    top->setSpacing(0);
    top->setContentsMargins(0, 0, 0, 0);
    m_widget = new QWidget(this);
    m_widget->setObjectName(QStringLiteral("widget"));
    m_widget->setFixedHeight(30);
    top->addWidget(m_widget);
    auto* row = new QHBoxLayout(m_widget);
    row->setSpacing(15);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QLabel(m_widget);
    left->setObjectName(QStringLiteral("line_left"));
    left->setMinimumWidth(65);
    auto* text = new QLabel(tr("Above is history messages"), m_widget);
    text->setObjectName(QStringLiteral("messageLabel"));
    text->setAlignment(Qt::AlignCenter);
    auto* right = new QLabel(m_widget);
    right->setObjectName(QStringLiteral("line_right"));
    right->setMinimumWidth(65);
    row->addStretch();
    row->addWidget(left);
    row->addWidget(text);
    row->addWidget(right);
    row->addStretch();
    setFixedHeight(30);
}

QSize CMsgHistoryTip::UpdateSize(QSize viewSize)
{
    // Takes the view's width and adds 5 pixels to the 30 of the content: a view 480 wide gives 480
    // x 35.
    return {viewSize.width(), m_widget->height() + 5};
}
