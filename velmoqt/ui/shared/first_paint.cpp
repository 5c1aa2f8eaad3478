// Work that a window's first screen does not need, held back until that screen has been drawn.

#include "first_paint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Lives on the window's native window until the first expose or the fallback, whichever comes first.
class FirstPaintWaiter final : public QObject {
public:
    FirstPaintWaiter(QWidget* window, std::function<void()> work, int fallbackMs)
        : QObject(window), m_window(window), m_work(std::move(work))
    {
        window->windowHandle()->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, [this] { _release(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_window && m_window->windowHandle() == watched
            && m_window->windowHandle()->isExposed()) {
            _release();
        }
        return false;
    }

private:
    // The expose being filtered is painted when the filter returns: the work goes behind it.
    void _release()
    {
        if (m_released) {
            return;
        }
        m_released = true;
        if (m_window && m_window->windowHandle()) {
            m_window->windowHandle()->removeEventFilter(this);
        }
        QTimer::singleShot(0, m_window.data(), std::move(m_work));
        deleteLater();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_released = false;
};

} // namespace

void RunAfterFirstPaint(QWidget* window, std::function<void()> work, int fallbackMs)
{
    if (!work) {
        return;
    }
    QWindow* native = window ? window->windowHandle() : nullptr;
    if (!window || !window->isVisible() || !native || native->isExposed()) {
        work();
        return;
    }
    new FirstPaintWaiter(window, std::move(work), fallbackMs);
}
