#include "notify_msg_box.h"

#include "notify_detail_card.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QAbstractAnimation>
#include <QScreen>
#include <QX11Info>

#include <algorithm>

namespace {

bool CompositorRunning()
{
    // Asked at every step of a move: the platform is looked up once.
    static const bool x11 = QX11Info::isPlatformX11();
    return x11 ? QX11Info::isCompositingManagerRunning() : true;
}

// Runs for the length of one move and hands each step's time to its owner.
class StackMotion final : public QAbstractAnimation {
public:
    StackMotion(QObject* parent, std::function<void(int)> step) : QAbstractAnimation(parent), m_step(std::move(step)) {}
    int duration() const override { return CNotifyMsgBox::kAnimationMs; }

protected:
    void updateCurrentTime(int ms) override { m_step(ms); }

private:
    std::function<void(int)> m_step;
};

// While a burst flies more cards in at once than this, each step moves them all and repaints the
// whole box, many times a second: the motion then steps at most this often, every other frame of
// the animation timer. A card or two moves with every frame.
constexpr int kBusyMoves = 4;
constexpr int kBusyStepMs = 30;

// The straight-line steps of a geometry animation, rounded as it rounds them.
int Between(int from, int to, qreal progress)
{
    return int(from + (to - from) * progress);
}

QPoint Between(const QPoint& from, const QPoint& to, qreal progress)
{
    return {Between(from.x(), to.x(), progress), Between(from.y(), to.y(), progress)};
}

QRect Between(const QRect& from, const QRect& to, qreal progress)
{
    QRect rect;
    rect.setCoords(Between(from.left(), to.left(), progress), Between(from.top(), to.top(), progress),
                   Between(from.right(), to.right(), progress), Between(from.bottom(), to.bottom(), progress));
    return rect;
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
    m_view = new QWidget(this);
    m_view->setGeometry(0, 0, kWidth, 0);
    m_stack = new CNotifyCardStack(m_view);
    m_stack->setGeometry(0, 0, kWidth, 0);
    m_motion = new StackMotion(this, [this](int ms) { _onMotionStep(ms); });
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
    const QPoint origin = ShownGeometry().topLeft();
    for (const auto& card : m_cards) {
        if (!card) {
            continue;
        }
        const QRect inBox = card->geometry().translated(m_stack->pos());
        const bool onScreen = inBox.intersects(m_view->rect()) && inBox.translated(origin).intersects(screen);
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

void CNotifyMsgBox::_changeMotion(const std::function<void()>& change)
{
    const int ms = m_motion->state() == QAbstractAnimation::Running ? m_motion->currentTime() : 0;
    for (Move& move : m_moves) {
        move.doneMs = std::min(kAnimationMs, move.doneMs + ms);
    }
    change();
    // What a change starts moving is placed where it starts; all else takes its next step with the
    // animation's next frame, once for all the cards of a burst's frame. Stepping at each change
    // moved every moving card, and resized the window, for each new card.
    for (const Move& move : m_moves) {
        if (move.doneMs == 0 && move.widget) {
            move.widget->move(move.from);
        }
    }
    m_stepDeferred = true;
    // A running motion starts over where it is: stopping and starting it would hand the animation
    // timer two queued calls for each card of a burst.
    if (m_motion->state() == QAbstractAnimation::Running) {
        m_motion->setCurrentTime(0);
    } else {
        m_motion->start();
    }
    m_stepDeferred = false;
}

void CNotifyMsgBox::_onMotionStep(int ms)
{
    if (m_stepDeferred) {
        return;
    }
    if (ms < kAnimationMs && m_moves.size() > kBusyMoves && m_lastStep.isValid() &&
        m_lastStep.elapsed() < kBusyStepMs) {
        return;
    }
    m_lastStep.start();
    const qreal progress = qreal(ms) / kAnimationMs;
    if (m_boxMoving) {
        _placeBox(ms >= kAnimationMs ? m_boxTo : Between(m_boxFrom, m_boxTo, progress));
    }
    if (m_stackMoving) {
        m_stack->move(Between(m_stackFrom, m_stackTo, progress));
    }
    for (auto move = m_moves.begin(); move != m_moves.end();) {
        const int done = std::min(kAnimationMs, move->doneMs + ms);
        if (move->widget) {
            move->widget->move(Between(move->from, move->to, qreal(done) / kAnimationMs));
        }
        if (done < kAnimationMs) {
            ++move;
            continue;
        }
        if (move->deleteAtEnd && move->widget) {
            move->widget->deleteLater();
        }
        move = m_moves.erase(move);
    }
    if (ms >= kAnimationMs) {
        m_boxMoving = false;
        m_stackMoving = false;
    }
    _showCardsOnScreen();
}

QRect CNotifyMsgBox::ShownGeometry() const
{
    return {geometry().topLeft() + m_view->pos(), m_view->size()};
}

void CNotifyMsgBox::_placeBox(const QRect& shown)
{
    // Resizing the window costs a new backing store, and the platform's expose of it paints the
    // whole window once more: while the box moves, the window stays as tall as where it comes
    // from and where it goes together, and only the view inside it moves. Without a compositor
    // what the window leaves transparent shows black, so there the window follows the box.
    QRect window = shown;
    if (shown != m_boxTo && CompositorRunning()) {
        window = shown | m_boxTo | geometry();
    }
    if (window != geometry()) {
        setGeometry(window);
    }
    m_view->setGeometry(shown.translated(-window.topLeft()));
}

void CNotifyMsgBox::_moveCard(QWidget* card, const QPoint& from, const QPoint& to, bool deleteAtEnd)
{
    for (auto move = m_moves.begin(); move != m_moves.end(); ++move) {
        if (move->widget == card) {
            m_moves.erase(move);
            break;
        }
    }
    m_moves.push_back(Move{card, from, to, 0, deleteAtEnd});
}

void CNotifyMsgBox::_animateBox()
{
    const QRect target = _boxTarget();
    m_boxMoving = true;
    m_boxFrom = ShownGeometry();
    m_boxTo = target;
    // Once the box stands as tall as the screen, the stack slides inside it instead.
    const QRect stack = _stackTarget(target);
    m_stack->resize(stack.size());
    m_stackMoving = m_stack->pos() != stack.topLeft();
    m_stackFrom = m_stack->pos();
    m_stackTo = stack.topLeft();
}

CNotifyDetialCard* CNotifyMsgBox::ShowNotify(const RecentSessShowInfo& info, bool atMe, int closeTimeMs)
{
    // A burst refreshes each of dozens of cards many times: they are found by session, not by
    // comparing every card's.
    if (CNotifyDetialCard* shown = m_cardBySession.value(info.sessionId)) {
        shown->UpdateCard(info, atMe);
        shown->RestartCloseTimer();
        return shown;
    }
    auto* card = new CNotifyDetialCard(m_stack, info, atMe, closeTimeMs);
    m_cardBySession.insert(info.sessionId, card);
    connect(card, &CNotifyDetialCard::onNewMsgTipShowDetail, this, &CNotifyMsgBox::_onNewMsgTipShowDetail);
    m_cards.append(card);
    connect(card, &CNotifyDetialCard::onNotifyClosed, this, &CNotifyMsgBox::_onNotifyClosed);
    card->show();
    m_stackHeight += card->size().height() + kGap;
    // The card grows out of the box's lower right corner as it stands now.
    const QPoint corner = m_stack->mapFrom(m_view, QPoint(m_view->width() - 1, m_view->height() - 1));
    _changeMotion([&] {
        _animateBox();
        _moveCard(card, corner, QPoint(0, m_stackHeight - card->height() - 10));
    });
    return card;
}

void CNotifyMsgBox::_onNotifyClosed(CNotifyDetialCard* card)
{
    const int index = m_cards.indexOf(card);
    if (!card || index < 0) {
        return;
    }
    m_cards.removeAt(index);
    if (m_cardBySession.value(card->GetSessId()) == card) {
        m_cardBySession.remove(card->GetSessId());
    }
    m_stackHeight -= card->height() + kGap;
    _changeMotion([&] {
        _animateBox();
        int y = 0;
        for (const auto& other : m_cards) {
            if (!other) {
                continue;
            }
            _moveCard(other, other->pos(), QPoint(0, y));
            y += other->height() + kGap;
        }
        // It slides off to the right (its size is fixed).
        _moveCard(card, card->pos(), QPoint(kWidth - 1, card->y()), true);
    });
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
