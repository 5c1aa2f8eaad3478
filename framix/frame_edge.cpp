#include "frame_edge.h"

#include "window/x11_window.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>

CFrameEdge::CFrameEdge(QWidget* window, bool always)
    : QWidget(window)
    , m_always(always)
{
    setObjectName(QStringLiteral("frameEdge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    window->installEventFilter(this);
    _follow();
}

bool CFrameEdge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        // The window's own resize, before its widget hears of it: a filter installed on the widget
        // after this one (a title bar of the window's own) may swallow the widget's resize event.
        setGeometry(QRect(QPoint(), static_cast<QResizeEvent*>(event)->size()));
        raise();
        return false;
    }
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Show:
            _watchWindow();
            // A compositor may have come or gone since the window was last shown.
            setVisible(m_always || !velmo::native::IsCompositionEnabled());
            _follow();
            break;
        case QEvent::Resize:
        case QEvent::ChildAdded:
        case QEvent::LayoutRequest:
            _follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFrameEdge::paintEvent(QPaintEvent*)
{
    // Filled strips rather than an outline: at fractional scales an outline's far sides fall half
    // a device pixel inside and leave the outermost row blank.
    QPainter painter(this);
    const QColor colour = parentWidget()->palette().color(QPalette::Mid);
    const int w = width();
    const int h = height();
    painter.fillRect(0, 0, w, 1, colour);
    painter.fillRect(0, h - 1, w, 1, colour);
    painter.fillRect(0, 0, 1, h, colour);
    painter.fillRect(w - 1, 0, 1, h, colour);
}

void CFrameEdge::_watchWindow()
{
    QWindow* window = parentWidget()->windowHandle();
    if (window == m_window) {
        return;
    }
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = window;
    if (window) {
        window->installEventFilter(this);
    }
}

void CFrameEdge::_follow()
{
    setGeometry(parentWidget()->rect());
    raise();
}
