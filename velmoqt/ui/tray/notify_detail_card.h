#pragma once

#include "model/recent_session_row.h"

#include <QDeadlineTimer>
#include <QPixmap>
#include <QSize>
#include <QWidget>

class QPainter;
class QPushButton;
class QRegion;

// One desktop new-message card: the session's round avatar, its title and the newest message. It
// closes itself after its interval (the pointer resting on it stops the clock, leaving gives it
// 15 s more) and reports that once; its owner then removes it. Main thread.
//
// A burst makes dozens of cards and moves them all many times a second: the card paints its
// avatar and texts into one picture made when they change, and only its close button is a widget of
// its own. In a CNotifyCardStack the stack paints that picture; the card paints itself only while
// the pointer is on it, or when asked for its picture alone.
class CNotifyDetialCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLeaveCloseMs = 15000;

    CNotifyDetialCard(QWidget* parent, const RecentSessShowInfo& info, bool isAtMe, int closeInterval);
    ~CNotifyDetialCard() override;

    [[nodiscard]] QString GetSessId() const { return m_sessId; }
    [[nodiscard]] qint64 GetPeerGid() const { return m_peerGid; }
    [[nodiscard]] QSize GetCardSize() const { return m_cardSize; }
    void RestartCloseTimer();
    // A newer message of the same card; the first record is kept.
    void UpdateCard(const RecentSessShowInfo& info, bool isAtMe);

    // Whether the close clock runs (the pointer resting on the card stops it), and the interval it
    // was last given.
    [[nodiscard]] bool CloseClockRunning() const { return m_closeClockRunning; }
    [[nodiscard]] int CloseClockInterval() const { return m_closeClockInterval; }
    // What the card shows: the title and the message as elided for it, and whether it has a picture.
    [[nodiscard]] QString ShownTitle() const { return m_title; }
    [[nodiscard]] QString ShownText() const { return m_text; }
    [[nodiscard]] bool HasAvatar() const { return !m_avatar.isNull(); }

    // Paints the card's picture where region (card coordinates) asks, with painter's origin at the
    // card's top left.
    void PaintFace(QPainter& painter, const QRegion& region);

signals:
    void onNotifyClosed(CNotifyDetialCard* card);
    void onNewMsgTipShowDetail(CNotifyDetialCard* card, QString sessId);

public slots:
    void _onNotifyClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum Part { kAvatarPart = 1, kTitlePart = 2, kTextPart = 4 };

    friend class CardCloseClock;

    void _show(const RecentSessShowInfo& info);
    void _startCloseClock(int ms);
    void _stopCloseClock();
    // Draws a part into the picture over a white ground.
    void _drawPart(QPainter& painter, Part part) const;
    // Asks for a repaint of rect (card coordinates) from whoever paints the card now.
    void _repaint(const QRect& rect);
    [[nodiscard]] bool _stackPaints() const;

    QPushButton* m_closeBtn = nullptr;
    QString m_sessId;
    qint64 m_peerGid = 0;
    RecentSessShowInfo m_showInfo;
    bool m_isAtMe = false;
    int m_closeInterval = 0;
    // When the card closes. Every card's clock is kept by one timer (see the source).
    QDeadlineTimer m_closeDue;
    bool m_closeClockRunning = false;
    int m_closeClockInterval = 0;
    QSize m_cardSize;
    bool m_closed = false;
    // What the card shows now.
    bool m_shown = false;
    bool m_showPending = false; // a newer record came while the card was hidden
    QString m_shownAvatar;
    QString m_shownText;
    QString m_shownTitle;
    QPixmap m_avatar;
    QString m_title;
    QString m_text;
    QFont m_titleFont;
    QFont m_textFont;
    // The card's face; the parts changed since it was drawn are drawn again at the next paint.
    QPixmap m_face;
    int m_changed = 0;
    // Whether the parent is a CNotifyCardStack, which paints the card while the pointer is elsewhere.
    bool m_inStack = false;
};

// Holds cards and paints them all in one pass, each below the ones added after it. The cards move
// many times a second while a burst slides in; a widget painting itself costs a paint event, a
// painter and its clip each time, for every card a move reaches. Main thread.
class CNotifyCardStack final : public QWidget {
    Q_OBJECT

public:
    explicit CNotifyCardStack(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
