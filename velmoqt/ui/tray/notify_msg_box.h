#pragma once

// The stack of new-message cards in the lower right corner of the desktop: the newest card at the
// bottom, older ones above it 5 pixels apart, the box growing and shrinking with them. A card of a
// session already shown is refreshed instead of added; online notices (no session) share one card.
// Hidden when its last card closes. The box never grows taller than the screen: a taller stack
// slides up inside it, and a card wholly above its top is hidden until the stack brings it back.
// Main thread.

#include "model/recent_session_row.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class CNotifyDetialCard;
class QAbstractAnimation;

class CNotifyMsgBox final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 300;
    static constexpr int kRightMargin = 320;
    static constexpr int kGap = 5;
    static constexpr int kAnimationMs = 300;

    explicit CNotifyMsgBox(QWidget* parent = nullptr);

    CNotifyDetialCard* ShowNotify(const RecentSessShowInfo& info, bool atMe, int closeTimeMs);

    [[nodiscard]] int StackHeight() const { return m_stackHeight; }
    // Where the box shows on the screen: while it moves, its window may reach further.
    [[nodiscard]] QRect ShownGeometry() const;
    [[nodiscard]] QList<CNotifyDetialCard*> Cards() const;
    // The area the box stands in (the default screen's available geometry by default).
    // own: the primary screen's when empty; tests set theirs
    void SetAvailableSource(std::function<QRect()> available) { m_available = std::move(available); }

signals:
    void onNotifyCardPressed(QString sessId);
    void onNotifyCardPressed(int64_t peerGid);

public slots:
    void _onNotifyClosed(CNotifyDetialCard* card);
    void _onAdjustPosition();
    void _onNewMsgTipShowDetail(CNotifyDetialCard* card, QString sessId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QRect _boxTarget() const;
    // Where the stack stands in a box of the target's height: its newest card at the bottom.
    [[nodiscard]] QRect _stackTarget(const QRect& box) const;
    // Hides the cards that lie wholly off the screen and shows those that came back onto it.
    void _showCardsOnScreen();
    // Moves a card to a place of the stack (a closing card off its right edge, then deletes it).
    void _moveCard(QWidget* card, const QPoint& from, const QPoint& to, bool deleteAtEnd = false);
    // Sends the box and the stack to where the cards now need them.
    void _animateBox();
    // Changes what moves and starts the motion over: what already moved goes on from where it stands.
    void _changeMotion(const std::function<void()>& change);
    void _onMotionStep(int ms);
    void _placeBox(const QRect& shown);

    // Holds the cards in stack coordinates; only the box is a window, so a stack taller than
    // the screen costs no larger backing store. The view is the part of the box that shows.
    QWidget* m_view = nullptr;
    QWidget* m_stack = nullptr;
    QList<QPointer<CNotifyDetialCard>> m_cards;
    QHash<QString, QPointer<CNotifyDetialCard>> m_cardBySession;
    int m_stackHeight = kGap;
    // One animation moves the box, the stack and every moving card, so that each step sets
    // them all and repaints once. A newer move of a widget replaces its running one rather than
    // fight it frame by frame; each move takes kAnimationMs of its own.
    struct Move {
        QPointer<QWidget> widget;
        QPoint from;
        QPoint to;
        int doneMs = 0; // how far it had come when the motion last started over
        bool deleteAtEnd = false;
    };
    QAbstractAnimation* m_motion = nullptr;
    bool m_stepDeferred = false; // the motion starts over without a step
    QElapsedTimer m_lastStep;
    std::vector<Move> m_moves;
    bool m_boxMoving = false;
    QRect m_boxFrom;
    QRect m_boxTo;
    bool m_stackMoving = false;
    QPoint m_stackFrom;
    QPoint m_stackTo;
    std::function<QRect()> m_available;
};
