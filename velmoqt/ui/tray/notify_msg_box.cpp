#include "notify_msg_box.h"

#include "notify_detail_card.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QX11Info>

#include <algorithm>

namespace {

bool CompositorRunning()
{
    return QX11Info::isPlatformX11() ? QX11Info::isCompositingManagerRunning() : true;
}

} // namespace

CNotifyMsgBox::CNotifyMsgBox(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(kWidth);
    // Transparent by the attribute alone, without a style sheet: a sheet on the box would reach
    // each card's widgets, polishing every new card against it and painting each one's background.
    setAutoFillBackground(false);
    resize(kWidth, 0);
    m_stack = new QWidget(this);
    m_stack->setGeometry(0, 0, kWidth, 0);
}

QList<CNotifyDetialCard*> CNotifyMsgBox::Cards() const
{
    QList<CNotifyDetialCard*> cards;
    for (const auto& card : m_cards) {
        if (card) {
            cards.append(card);
        }
    }
    return cards;
}

QRect CNotifyMsgBox::_boxTarget() const
{
    // Width and height of the available area, not its right and bottom edges.
    const QRect available = m_available ? m_available() : QGuiApplication::primaryScreen()->availableGeometry();
    const int height = std::min(m_stackHeight, std::max(0, available.height() - kGap));
    return {available.width() - kRightMargin, available.height() - height - kGap, kWidth, height};
}

QRect CNotifyMsgBox::_stackTarget(const QRect& box) const
{
    // Never shorter than it is: a card still sliding up from below a closed one stays whole.
    return {0, box.height() - m_stackHeight, kWidth, std::max(m_stackHeight, m_stack->height())};
}

void CNotifyMsgBox::_showCardsOnScreen()
{
    // A stack taller than the screen reaches above its top: those cards would still be painted
    // whole on every step of the box's animation and on every refresh, unseen.
    const QRect screen = m_available ? m_available() : QGuiApplication::primaryScreen()->virtualGeometry();
    const QPoint origin = geometry().topLeft();
    for (const auto& card : m_cards) {
        if (!card) {
            continue;
        }
        const QRect inBox = card->geometry().translated(m_stack->pos());
        const bool onScreen = inBox.intersects(rect()) && inBox.translated(origin).intersects(screen);
        if (card->isHidden() == onScreen) {
            card->setVisible(onScreen);
        }
    }
}

void CNotifyMsgBox::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    _showCardsOnScreen();
}

void CNotifyMsgBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _showCardsOnScreen();
}

void CNotifyMsgBox::_animate(QWidget* widget, const QRect& from, const QRect& to)
{
    auto* animation = new QPropertyAnimation(widget, "geometry", widget);
    connect(animation, &QVariantAnimation::valueChanged, this, &CNotifyMsgBox::_showCardsOnScreen);
    animation->setDuration(kAnimationMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CNotifyMsgBox::_animateBox()
{
    if (m_boxAnimation) {
        m_boxAnimation->stop();
    }
    const QRect target = _boxTarget();
    m_boxAnimation = new QPropertyAnimation(this, "geometry", this);
    m_boxAnimation->setDuration(kAnimationMs);
    m_boxAnimation->setStartValue(geometry());
    m_boxAnimation->setEndValue(target);
    m_boxAnimation->start(QAbstractAnimation::DeleteWhenStopped);

    // Once the box stands as tall as the screen, the stack slides inside it instead.
    if (m_stackAnimation) {
        m_stackAnimation->stop();
    }
    const QRect stack = _stackTarget(target);
    m_stack->resize(stack.size());
    if (m_stack->pos() != stack.topLeft()) {
        m_stackAnimation = new QPropertyAnimation(m_stack, "pos", m_stack);
        connect(m_stackAnimation, &QVariantAnimation::valueChanged, this, &CNotifyMsgBox::_showCardsOnScreen);
        m_stackAnimation->setDuration(kAnimationMs);
        m_stackAnimation->setStartValue(m_stack->pos());
        m_stackAnimation->setEndValue(stack.topLeft());
        m_stackAnimation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

CNotifyDetialCard* CNotifyMsgBox::ShowNotify(const RecentSessShowInfo& info, bool atMe, int closeTimeMs)
{
    for (const auto& card : m_cards) {
        if (card && card->GetSessId() == info.sessionId) {
            card->UpdateCard(info, atMe);
            card->RestartCloseTimer();
            return card;
        }
    }
    auto* card = new CNotifyDetialCard(m_stack, info, atMe, closeTimeMs);
    connect(card, &CNotifyDetialCard::onNewMsgTipShowDetail, this, &CNotifyMsgBox::_onNewMsgTipShowDetail);
    m_cards.append(card);
    connect(card, &CNotifyDetialCard::onNotifyClosed, this, &CNotifyMsgBox::_onNotifyClosed);
    card->show();
    m_stackHeight += card->size().height() + kGap;
    // The card grows out of the box's lower right corner as it stands now.
    const QPoint corner = m_stack->mapFrom(this, QPoint(width() - 1, height() - 1));
    _animateBox();
    _animate(card, QRect(corner, QSize(1, 1)),
             QRect(0, m_stackHeight - card->height() - 10, card->width(), card->height()));
    return card;
}

void CNotifyMsgBox::_onNotifyClosed(CNotifyDetialCard* card)
{
    const int index = m_cards.indexOf(card);
    if (!card || index < 0) {
        return;
    }
    m_cards.removeAt(index);
    m_stackHeight -= card->height() + kGap;
    _animateBox();
    int y = 0;
    for (const auto& other : m_cards) {
        if (!other) {
            continue;
        }
        _animate(other, other->geometry(), QRect(0, y, kWidth, other->height()));
        y += other->height() + kGap;
    }
    auto* closing = new QPropertyAnimation(card, "geometry", this);
    closing->setDuration(kAnimationMs);
    closing->setStartValue(card->geometry());
    closing->setEndValue(QRect(kWidth - 1, card->geometry().top(), 1, 1));
    connect(closing, &QPropertyAnimation::finished, card, &QObject::deleteLater);
    closing->start(QAbstractAnimation::DeleteWhenStopped);
    if (m_cards.isEmpty()) {
        hide();
    }
}

void CNotifyMsgBox::_onAdjustPosition()
{
    const QRect target = _boxTarget();
    move(target.topLeft());
}

void CNotifyMsgBox::_onNewMsgTipShowDetail(CNotifyDetialCard* card, QString sessId)
{
    if (!card) {
        return;
    }
    const qint64 peerGid = card->GetPeerGid();
    card->_onNotifyClosed();
    if (!sessId.isEmpty()) {
        emit onNotifyCardPressed(sessId);
    } else {
        emit onNotifyCardPressed(static_cast<int64_t>(peerGid));
    }
}

void CNotifyMsgBox::paintEvent(QPaintEvent* event)
{
    // Without a compositor a transparent window shows black where nothing is drawn. With one, the
    // transparent fill would leave every pixel as it is: it is skipped, as rasterising the rounded
    // rectangle of a tall stack for each repainted card costs more than the card itself.
    if (!CompositorRunning()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRegion(event->region());
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(QRectF(0, 0, width(), height()), 3, 3, Qt::AbsoluteSize);
        painter.fillPath(path, palette().window());
    }
    QWidget::paintEvent(event);
}
