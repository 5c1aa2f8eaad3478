#pragma once

#include "data/msg_info.h"
#include "model/recent_session_row.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

// The desktop card of one broadcast or system message, with "Show detail" and "Mark as read". It
// deletes itself (deferred) when its display time runs out, when it is closed, or after either
// button; owners keep it by QPointer or listen to destroyed(). Main thread.
class CNotifyPopupCard final : public QWidget {
    Q_OBJECT

public:
    CNotifyPopupCard(QWidget* parent, const RecentSessShowInfo& info, const CMsgInfo& msg);

    [[nodiscard]] const QTimer& CloseTimer() const { return m_closeTimer; }

signals:
    void onViewDetails(QString sessId, qint64 msgId);
    void onMarkAsRead(QString sessId, qint64 msgId);
    void onOpenLinkAction(QString url);
    void onUIMsgLinkSingleSignOn(int32_t openMode, QString url, int32_t application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _finish();
    void _onAnchorClicked(const QUrl& url);

    QLabel* m_picLabel = nullptr;
    QLabel* m_msgTypeLabel = nullptr;
    QLabel* m_msgTitleLabel = nullptr;
    QTextBrowser* m_msgTextEdit = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QPushButton* m_viewDetailsBtn = nullptr;
    QPushButton* m_markAsReadBtn = nullptr;
    RecentSessShowInfo m_showInfo;
    CMsgInfo m_msgInfo;
    QTimer m_closeTimer;
    QPoint m_releasedAt; // where the text's last click ended, in its viewport
};
