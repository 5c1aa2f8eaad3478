#include "frame_edge.h"

#include "window/x11_window.h"

#include <QEvent>
#include <QPainter>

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
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Show:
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
    QPainter painter(this);
    painter.setPen(parentWidget()->palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CFrameEdge::_follow()
{
    setGeometry(parentWidget()->rect());
    raise();
}
