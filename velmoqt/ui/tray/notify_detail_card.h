#pragma once

#include "model/recent_session_row.h"

#include <QSize>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

// One desktop new-message card: the session's round avatar, its title and the newest message. It
// closes itself after its interval (the pointer resting on it stops the clock, leaving gives it
// 15 s more) and reports that once; its owner then removes it. Main thread.
class CNotifyDetialCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLeaveCloseMs = 15000;

    CNotifyDetialCard(QWidget* parent, const RecentSessShowInfo& info, bool isAtMe, int closeInterval);

    [[nodiscard]] QString GetSessId() const { return m_sessId; }
    [[nodiscard]] qint64 GetPeerGid() const { return m_peerGid; }
    [[nodiscard]] QSize GetCardSize() const { return m_cardSize; }
    void RestartCloseTimer();
    // A newer message of the same card; the first record is kept.
    void UpdateCard(const RecentSessShowInfo& info, bool isAtMe);

    [[nodiscard]] const QTimer& CloseTimer() const { return m_closeTimer; }

signals:
    void onNotifyClosed(CNotifyDetialCard* card);
    void onNewMsgTipShowDetail(CNotifyDetialCard* card, QString sessId);

public slots:
    void _onNotifyClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _show(const RecentSessShowInfo& info);

    QWidget* m_face = nullptr; // paints the frame and the labels' content
    QLabel* m_sessPicLabel = nullptr;
    QLabel* m_sessTitleLabel = nullptr;
    QLabel* m_msgTextEdit = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QString m_sessId;
    qint64 m_peerGid = 0;
    RecentSessShowInfo m_showInfo;
    bool m_isAtMe = false;
    int m_closeInterval = 0;
    QTimer m_closeTimer;
    QSize m_cardSize;
    bool m_closed = false;
    // What the labels show now.
    bool m_shown = false;
    bool m_showPending = false; // a newer record came while the card was hidden
    QString m_shownAvatar;
    QString m_shownText;
    QString m_shownTitle;
};
