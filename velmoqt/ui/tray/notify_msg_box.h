#pragma once

// The stack of new-message cards in the lower right corner of the desktop: the newest card at the
// bottom, older ones above it 5 pixels apart, the box growing and shrinking with them. A card of a
// session already shown is refreshed instead of added; online notices (no session) share one card.
// Hidden when its last card closes. The box never grows taller than the screen: a taller stack
// slides up inside it, and a card wholly above its top is hidden until the stack brings it back.
// Main thread.

#include "model/recent_session_row.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class CNotifyDetialCard;
class QPropertyAnimation;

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
    [[nodiscard]] QList<CNotifyDetialCard*> Cards() const;
    // The area the box stands in (the default screen's available geometry by default).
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
    void _animate(QWidget* widget, const QRect& from, const QRect& to);
    void _animateBox();

    // Holds the cards in stack coordinates; only the box is a window, so a stack taller than
    // the screen costs no larger backing store.
    QWidget* m_stack = nullptr;
    QList<QPointer<CNotifyDetialCard>> m_cards;
    int m_stackHeight = kGap;
    // The box's running move; a newer one replaces it rather than fight it frame by frame.
    QPointer<QPropertyAnimation> m_boxAnimation;
    QPointer<QPropertyAnimation> m_stackAnimation;
    std::function<QRect()> m_available;
};
