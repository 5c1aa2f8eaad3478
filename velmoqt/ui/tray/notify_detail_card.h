#pragma once

#include "model/recent_session_row.h"

#include <QDeadlineTimer>
#include <QPixmap>
#include <QSize>
#include <QWidget>

struct CardFace;
class QPainter;
class QPushButton;
class QRegion;

// One desktop new-message card: the session's round avatar, its title and the newest message. It
// closes itself after its interval (the pointer resting on it stops the clock, leaving gives it
// 15 s more) and reports that once; its owner then removes it. Main thread.
//
// A burst makes dozens of cards and moves them all many times a second: the card's avatar and texts
// are one picture made when they change (in a CNotifyCardStack on another thread), and only its
// close button is a widget of its own. In a stack the stack paints that picture; the card paints
// itself only while the pointer is on it, or when asked for its picture alone.
class CNotifyDetialCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLeaveCloseMs = 15000;

    CNotifyDetialCard(QWidget* parent, const RecentSessShowInfo& info, bool isAtMe, int closeInterval);
    ~CNotifyDetialCard() override;

    [[nodiscard]] QString GetSessId() const { return m_sessId; }
    [[nodiscard]] qint64 GetPeerGid() const { return m_peerGid; }
    [[nodiscard]] QSize GetCardSize() const { return m_cardSize; }
    // Starts the close clock over, unless the pointer rests on the card: it closes only after
    // the pointer leaves.
    void RestartCloseTimer();
    // A newer message of the same card; the first record is kept.
    void UpdateCard(const RecentSessShowInfo& info, bool isAtMe);

    // Whether the close clock runs (the pointer resting on the card stops it), and the interval it
    // was last given.
    [[nodiscard]] bool CloseClockRunning() const { return m_closeClockRunning; }
    [[nodiscard]] int CloseClockInterval() const { return m_closeClockInterval; }
    // What the card shows: the title and the message as elided for it, and whether it has a picture.
    [[nodiscard]] QString ShownTitle() const;
    [[nodiscard]] QString ShownText() const;
    [[nodiscard]] bool HasAvatar() const { return !m_avatar.isNull(); }

    // Paints the card's picture where region (card coordinates) asks, with painter's origin at the
    // card's top left: the face last painted, or with current, its present content.
    void PaintFace(QPainter& painter, const QRegion& region, bool current);
    // Whether the face shown is of the card's present content.
    [[nodiscard]] bool FaceReady() const { return m_faceHeld == m_faceWanted; }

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
    friend class CardCloseClock;
    friend class CardFacePainter;

    void _show(const RecentSessShowInfo& info);
    void _startCloseClock(int ms);
    void _stopCloseClock();
    [[nodiscard]] CardFace _faceContent() const;
    // The content changed: its face is to be painted.
    void _wantFace();
    void _takeFace(quint64 version, QImage face);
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
    bool m_pointerOver = false;
    // What the card shows now.
    bool m_shown = false;
    bool m_showPending = false; // a newer record came while the card was hidden
    QString m_shownAvatar;
    QString m_shownText;
    QString m_shownTitle;
    QPixmap m_avatar;
    // The card's face: the content of version m_faceHeld, while m_faceWanted counts the changes.
    QPixmap m_face;
    quint64 m_faceHeld = 0;
    quint64 m_faceWanted = 0;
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
