// The chat window's shake (of the main window) and its water mark.

#include "im_wnd.h"
#include "ui_im_wnd.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

constexpr int kShakeMs = 750;
constexpr int kShakeRetryMs = 500;

} // namespace

bool CIMWnd::ShakeWnd()
{
    // A Wayland client cannot place its own windows: the shake would do nothing visible.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        ZLOG_INFO << "shake skipped: windows cannot be moved on Wayland";
        return false;
    }
    if (!QApplication::focusWidget()) {
        if (m_raiseMainWnd) {
            m_raiseMainWnd();
        }
        QTimer::singleShot(kShakeRetryMs, this, [this] { ShakeWnd(); });
        return false;
    }
    QWidget* target = m_shakeTarget ? m_shakeTarget() : window();
    if (!target) {
        return false;
    }
    auto* animation = new QPropertyAnimation(target, "pos");
    animation->setDuration(kShakeMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->setLoopCount(2);
    // The animated property is "pos" (the frame's corner): the key values start from it too, so
    // that a framed window comes to rest 3 px off where it was, not off by its frame.
    const int x = target->pos().x();
    const int y = target->pos().y();
    animation->setKeyValueAt(0, QPoint(x - 3, y - 3));
    for (int step = 1; step <= 9; ++step) {
        // Four corners in turn: down-right, down-left, up-right, up-left.
        static const int kDx[] = {6, -6, 6, -6};
        static const int kDy[] = {6, 6, -6, -6};
        animation->setKeyValueAt(step / 10.0, QPoint(x + kDx[(step - 1) % 4], y + kDy[(step - 1) % 4]));
    }
    animation->setKeyValueAt(1, QPoint(x - 3, y - 3));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return true;
}

void CIMWnd::SetWaterMark(const QString& imagePath)
{
    ui->imMainFrame->setStyleSheet(QStringLiteral("#imMainFrame{         background-image:url(") + imagePath +
                                   QStringLiteral(");}"));
}
