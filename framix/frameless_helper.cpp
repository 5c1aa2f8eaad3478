/*
 * Lets the user move and resize frameless widgets with the mouse. The helper installs itself as
 * event filter on each registered widget and hands mouse and hover events to that widget's record.
 * A press fixes the grab point and the edges under it, later moves drag or resize from that state,
 * and the release clears it. Records read the helper's settings through a shared private struct,
 * while border width and title height are shared by all helpers in the process.
 */
#include "frameless_helper.h"

#include "frameless_shared.h"

#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QHoverEvent>
#include <QMargins>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QWidget>

namespace {

// The edges a point lies on. Two neighbouring flags together mean a corner, so the corner tests
// must come before the single edges.
struct Zones {
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;

    bool topLeft() const { return top && left; }
    bool bottomLeft() const { return bottom && left; }
    bool topRight() const { return top && right; }
    bool bottomRight() const { return bottom && right; }
    bool onEdge() const { return left || right || top || bottom; }
};

// Both arguments are in screen coordinates. With an inner rectangle at (100, 100) of 400 x 300 and
// a border of 5, left covers x 95 to 105, right 495 to 505, top y 95 to 105 and bottom y 400 to
// 405. The point (98, 402) is therefore left and bottom, the bottom left corner.
Zones ZonesAt(const QPoint& p, const QRect& inner)
{
    const int b = int(framix_detail::SharedBorderWidth());
    const int x = inner.x();
    const int y = inner.y();
    const int w = inner.width();
    const int h = inner.height();
    Zones z;
    z.left = p.x() >= x - b && p.x() <= x + b;
    z.right = p.x() >= x + w - b && p.x() <= x + w + b;
    // The top zone reaches a fixed 5 pixels inwards whatever the border width, so a wider border
    // does not take more of the title strip.
    z.top = p.y() >= y - b && p.y() <= y + 5;
    z.bottom = p.y() >= y + h && p.y() <= y + h + b;
    return z;
}

} // namespace

namespace framix_detail {

// Returned by reference so that setBorderWidth can write through it; the change applies to all
// helpers at once.
unsigned int& SharedBorderWidth()
{
    static unsigned int width = 5;
    return width;
}

unsigned int& SharedTitleHeight()
{
    static unsigned int height = 30;
    return height;
}

// Converts the horizontal grab offset of a maximised window to its restored width. From 1000 to
// 600 pixels, an offset of 200 stays 200, 500 becomes 300 as the same share of the width, and 900
// becomes 500, still 100 from the right edge.
int RestoreDragOffsetX(int offsetX, int pressWidth, int restoredWidth)
{
    // Avoids a division by zero and leaves the offset as it is.
    if (pressWidth <= 0) {
        return offsetX;
    }
    const double relative = double(offsetX) / double(pressWidth);
    if (relative > 0.3 && relative < 0.7) {
        return int(restoredWidth * relative);
    }
    if (relative >= 0.7) {
        return restoredWidth - (pressWidth - offsetX);
    }
    return offsetX;
}

} // namespace framix_detail

struct CFramelessHelperPrivate;

// The state of one registered widget. Deleting it gives the widget back as it was.
class CWidgetRecord {
public:
    CWidgetRecord(CFramelessHelperPrivate* data, QWidget* widget, QWidget* contentWidget);
    ~CWidgetRecord();

    // The widget is being destroyed: the record must not touch it any more.
    void Detach() { m_widget = nullptr; }
    void UpdateRubberBand();
    void SetShadowWidth(int width);
    void Press(QMouseEvent* event);
    void Release(QMouseEvent* event);
    void Move(QMouseEvent* event);
    void Leave();
    void Hover(QHoverEvent* event);

private:
    // The widget's frame without the shadow margin, in screen coordinates; the zones are measured
    // against it.
    [[nodiscard]] QRect _innerRect() const;
    void _updateCursor(const QPoint& global);
    void _moveWidget(const QPoint& global);
    void _resizeWidget(const QPoint& global);
    // True only when maximised is the sole state flag, so a window that is also minimised or full
    // screen does not count.
    [[nodiscard]] bool _exactlyMaximized() const { return m_widget->windowState() == Qt::WindowMaximized; }

    // Not owned; the helper deletes its records before this struct.
    CFramelessHelperPrivate* m_data;
    QRubberBand* m_rubberBand = nullptr;
    // From the top left corner of the frame, shadow included, to the grab point.
    QPoint m_dragOffset;
    // The inner width at the press, which RestoreDragOffsetX needs to tell which part of the
    // window was grabbed.
    int m_pressWidth = 0;
    Zones m_pressZones;
    Zones m_hoverZones;
    bool m_leftPressed = false;
    bool m_pressedInTitle = false;
    bool m_cursorChanged = false;
    Qt::WindowFlags m_savedFlags;
    int m_shadowWidth = 0;
    // Keeps the last width above zero after the shadow was set to 0, so that title strip and
    // restore offset can still count on it.
    int m_lastPositiveShadowWidth = 0;
    QMargins m_savedMargins;
    QWidget* m_widget;
    // Guarded, because the content widget may be destroyed before the record.
    QPointer<QWidget> m_contentWidget;
};

// The settings all records of one helper share. Records look here at each event, so a change to
// movable or resizable acts on the next mouse move.
struct CFramelessHelperPrivate {
    QHash<QWidget*, CWidgetRecord*> records;
    int shadowWidth = 0;
    bool movable = true;
    bool resizable = true;
    bool rubberBandOnResize = false;
    bool rubberBandOnMove = false;
};

CWidgetRecord::CWidgetRecord(CFramelessHelperPrivate* data, QWidget* widget, QWidget* contentWidget)
    : m_data(data)
    , m_widget(widget)
    , m_contentWidget(contentWidget)
{
    // Saved first, for the destructor to put back.
    m_savedFlags = widget->windowFlags();
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // change over an edge.
    widget->setAttribute(Qt::WA_MouseTracking);
    widget->setAttribute(Qt::WA_Hover);
    if (contentWidget) {
        m_savedMargins = contentWidget->contentsMargins();
    }
    UpdateRubberBand();
    SetShadowWidth(data->shadowWidth);
}

CWidgetRecord::~CWidgetRecord()
{
    // Null after Detach, when the widget is already being destroyed.
    if (m_widget) {
        m_widget->setAttribute(Qt::WA_MouseTracking, false);
        // If the flags of a visible window really change here, Qt hides it, and it must be shown
        // again by whoever still needs it.
        m_widget->setWindowFlags(m_savedFlags);
        m_widget->setAttribute(Qt::WA_Hover, false);
    }
    delete m_rubberBand;
}

// One band serves both moving and resizing, and exists exactly while at least one of the two
// options is on. It has no parent, so its geometry is in screen coordinates and the record has to
// delete it.
void CWidgetRecord::UpdateRubberBand()
{
    const bool wanted = m_data->rubberBandOnMove || m_data->rubberBandOnResize;
    if (wanted && !m_rubberBand) {
        m_rubberBand = new QRubberBand(QRubberBand::Rectangle);
    } else if (!wanted && m_rubberBand) {
        delete m_rubberBand;
        m_rubberBand = nullptr;
    }
}

void CWidgetRecord::SetShadowWidth(int width)
{
    m_shadowWidth = width;
    if (width > 0) {
        m_lastPositiveShadowWidth = width;
    }
}

QRect CWidgetRecord::_innerRect() const
{
    const int s = m_shadowWidth;
    return m_widget->frameGeometry().adjusted(s, s, -s, -s);
}

void CWidgetRecord::Press(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_leftPressed = true;
    // With a shadow of 10 and a title height of 30, a press at y 0 to 39 counts as in the title.
    m_pressedInTitle = event->pos().y() < m_lastPositiveShadowWidth + int(framix_detail::SharedTitleHeight());
    const QRect inner = _innerRect();
    // A maximised window cannot be resized by its edges; the zones then stay empty, as the last
    // release left them.
    if (!_exactlyMaximized()) {
        m_pressZones = ZonesAt(event->globalPos(), inner);
    }
    // The inner rectangle starts one shadow width inside the frame, so adding the shadow gives the
    // offset from the frame: frame at 100, shadow 10 and cursor at 160 give 160 - 110 + 10 = 60.
    m_dragOffset = QPoint(event->globalX() - inner.left() + m_shadowWidth,
                          event->globalY() - inner.top() + m_shadowWidth);
    m_pressWidth = inner.width();

    if (!m_rubberBand) {
        return;
    }
    if (m_pressZones.onEdge()) {
        if (m_data->rubberBandOnResize) {
            m_rubberBand->setGeometry(inner);
            m_rubberBand->show();
        }
    } else if (m_data->rubberBandOnMove && !_exactlyMaximized()) {
        m_rubberBand->setGeometry(inner);
        m_rubberBand->show();
    }
}

void CWidgetRecord::Release(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_leftPressed = false;
    m_pressedInTitle = false;
    m_pressZones = Zones();
    // A visible band means the drag was only previewed, and the widget takes the new geometry now.
    if (m_rubberBand && m_rubberBand->isVisible()) {
        m_rubberBand->hide();
        const int s = m_shadowWidth;
        // Each side grows by the shadow width: with a shadow of 10, a band of 400 x 300 gives a
        // widget of 420 x 320.
        m_widget->setGeometry(m_rubberBand->geometry().adjusted(-s, -s, s, s));
    }
}

void CWidgetRecord::Move(QMouseEvent* event)
{
    if (m_leftPressed) {
        // Edges are tested before the title, because the top zone overlaps the title strip and
        // would otherwise start a move.
        if (m_data->resizable && m_pressZones.onEdge() && !m_widget->isMaximized()) {
            _resizeWidget(event->globalPos());
        } else if (m_data->movable && m_pressedInTitle) {
            _moveWidget(event->globalPos());
        }
    } else if (m_data->resizable) {
        _updateCursor(event->globalPos());
    }
}

void CWidgetRecord::Leave()
{
    // During a drag the cursor may leave the widget, and the resize shape has to stay until the
    // button is released.
    if (!m_leftPressed) {
        m_widget->unsetCursor();
    }
}

void CWidgetRecord::Hover(QHoverEvent* event)
{
    if (m_data->resizable && !m_leftPressed) {
        // Hover positions are relative to the widget, while the zones are in screen coordinates.
        _updateCursor(m_widget->mapToGlobal(event->pos()));
    }
}

void CWidgetRecord::_updateCursor(const QPoint& global)
{
    if (m_widget->isFullScreen() || m_widget->isMaximized()) {
        if (m_cursorChanged) {
            m_widget->unsetCursor();
        }
        return;
    }
    m_hoverZones = ZonesAt(global, _innerRect());
    Qt::CursorShape shape;
    if (m_hoverZones.topLeft() || m_hoverZones.bottomRight()) {
        shape = Qt::SizeFDiagCursor;
    } else if (m_hoverZones.topRight() || m_hoverZones.bottomLeft()) {
        shape = Qt::SizeBDiagCursor;
    } else if (m_hoverZones.left || m_hoverZones.right) {
        shape = Qt::SizeHorCursor;
    } else if (m_hoverZones.top || m_hoverZones.bottom) {
        shape = Qt::SizeVerCursor;
    } else {
        // Unset only if this record set a shape, so that a cursor given to the widget elsewhere is
        // kept.
        if (m_cursorChanged) {
            m_widget->unsetCursor();
            m_cursorChanged = false;
        }
        return;
    }
    m_widget->setCursor(shape);
    m_cursorChanged = true;
}

void CWidgetRecord::_moveWidget(const QPoint& global)
{
    // With the band on, only the band follows the mouse; Release moves the widget.
    if (m_data->rubberBandOnMove && m_rubberBand && !_exactlyMaximized()) {
        m_rubberBand->move(global - m_dragOffset);
        return;
    }
    if (_exactlyMaximized()) {
        // Keep the grab point's distance from the nearer edge, or its share in the middle.
        const QRect normal = m_widget->normalGeometry();
        m_dragOffset.setX(framix_detail::RestoreDragOffsetX(m_dragOffset.x(), m_pressWidth, normal.width()));
        // Moves the grab point down by the shadow's height: an offset of 12 with a shadow of 10
        // becomes 22.
        m_dragOffset.setY(m_dragOffset.y() + m_lastPositiveShadowWidth);
        if (m_contentWidget) {
            m_contentWidget->setContentsMargins(m_savedMargins);
        }
        // Restore first: resizing a maximised widget drops its maximised state in Qt alone, after
        // which showNormal() would no longer ask the window manager to restore it.
        m_widget->showNormal();
        m_widget->resize(normal.size());
        if (m_data->rubberBandOnMove && m_rubberBand) {
            m_rubberBand->setGeometry(m_widget->geometry());
            m_rubberBand->move(global - m_dragOffset);
            m_rubberBand->show();
        }
    } else if (m_contentWidget) {
        // Remembers the margins of the normal state at each move, so that a later drag out of the
        // maximised state can put them back.
        m_savedMargins = m_contentWidget->contentsMargins();
    }
    m_widget->move(global - m_dragOffset);
}

// Moves only the edges grabbed at the press and leaves the others where they are.
void CWidgetRecord::_resizeWidget(const QPoint& global)
{
    const bool band = m_data->rubberBandOnResize && m_rubberBand;
    const QRect source = band ? m_rubberBand->frameGeometry() : m_widget->frameGeometry();
    const int s = m_shadowWidth;
    int l = source.left();
    int t = source.top();
    int r = source.right();
    int b = source.bottom();
    const Zones& z = m_pressZones;
    if (z.topLeft()) {
        // The shadow width is taken off so that the inner edge, not the shadow's, follows the
        // cursor: with a shadow of 10 and the cursor at x 200, the widget starts at 190.
        l = global.x() - s;
        t = global.y() - s;
    } else if (z.bottomLeft()) {
        l = global.x() - s;
        b = global.y() + s;
    } else if (z.topRight()) {
        t = global.y() - s;
        r = global.x() + s;
    } else if (z.bottomRight()) {
        r = global.x() + s;
        b = global.y() + s;
    } else if (z.left) {
        l = global.x() - s;
    } else if (z.right) {
        r = global.x() + s;
    } else if (z.top) {
        t = global.y() - s;
    } else if (z.bottom) {
        b = global.y() + s;
    }
    QRect rect(QPoint(l, t), QPoint(r, b));
    // The cursor was dragged past the opposite edge; the last valid geometry stays.
    if (!rect.isValid()) {
        return;
    }
    // Below the minimum the moving edge returns to its previous place instead of stopping exactly
    // at the limit. An unchanged left side means the right edge is the one being dragged. Without
    // this the opposite edge could be pushed along.
    if (rect.width() < m_widget->minimumWidth()) {
        if (l == source.left()) {
            rect.setRight(source.right());
        } else {
            rect.setLeft(source.left());
        }
    }
    if (rect.height() < m_widget->minimumHeight()) {
        if (t == source.top()) {
            rect.setBottom(source.bottom());
        } else {
            rect.setTop(source.top());
        }
    }
    if (band) {
        m_rubberBand->setGeometry(rect);
    } else {
        m_widget->setGeometry(rect);
    }
}

CFramelessHelper::CFramelessHelper(QObject* parent)
    : QObject(parent)
    , d(new CFramelessHelperPrivate)
{
}

CFramelessHelper::~CFramelessHelper()
{
    // A copy of the keys, because the loop removes entries from the hash.
    const QList<QWidget*> widgets = d->records.keys();
    for (QWidget* widget : widgets) {
        // Taken out before it is deleted, so that events caused by restoring the widget's flags
        // find no record in eventFilter.
        delete d->records.take(widget);
    }
    delete d;
}

// Null or an already registered widget is ignored, so a second call cannot change the content
// widget.
void CFramelessHelper::activateOn(QWidget* widget, QWidget* contentWidget)
{
    if (!widget || d->records.contains(widget)) {
        return;
    }
    d->records.insert(widget, new CWidgetRecord(d, widget, contentWidget));
    widget->installEventFilter(this);
    // A widget destroyed before the helper leaves no record behind: its address may be reused.
    connect(widget, &QObject::destroyed, this, [this, widget] {
        if (CWidgetRecord* record = d->records.take(widget)) {
            record->Detach();
            delete record;
        }
    });
}

// The widget is touched only if a record was found, so an unknown pointer does no more than a
// failed lookup.
void CFramelessHelper::removeFrom(QWidget* widget)
{
    CWidgetRecord* record = d->records.take(widget);
    if (!record) {
        return;
    }
    widget->removeEventFilter(this);
    // Otherwise registering the widget again would add a second handler to the same signal.
    disconnect(widget, &QObject::destroyed, this, nullptr);
    delete record;
}

void CFramelessHelper::setWidgetMovable(bool movable) { d->movable = movable; }
bool CFramelessHelper::widgetMoable() const { return d->movable; }
void CFramelessHelper::setWidgetResizable(bool resizable) { d->resizable = resizable; }
bool CFramelessHelper::widgetResizable() const { return d->resizable; }

void CFramelessHelper::setRubberBandOnMove(bool on)
{
    d->rubberBandOnMove = on;
    for (CWidgetRecord* record : qAsConst(d->records)) {
        record->UpdateRubberBand();
    }
}

bool CFramelessHelper::rubberBandOnMove() const { return d->rubberBandOnMove; }

void CFramelessHelper::setRubberBandOnResize(bool on)
{
    d->rubberBandOnResize = on;
    for (CWidgetRecord* record : qAsConst(d->records)) {
        record->UpdateRubberBand();
    }
}

bool CFramelessHelper::rubberBandOnResize() const { return d->rubberBandOnResize; }

// Zero is a valid width and negative ones are ignored. Existing records are told here; those added
// later take the stored value in their constructor.
void CFramelessHelper::setShadowWidth(int width)
{
    if (width < 0) {
        return;
    }
    d->shadowWidth = width;
    for (CWidgetRecord* record : qAsConst(d->records)) {
        record->SetShadowWidth(width);
    }
}

// Zero is ignored, so a border once set cannot be switched off this way; setWidgetResizable does
// that.
void CFramelessHelper::setBorderWidth(unsigned int width)
{
    if (width > 0) {
        framix_detail::SharedBorderWidth() = width;
    }
}

unsigned int CFramelessHelper::borderWidth() const { return framix_detail::SharedBorderWidth(); }

void CFramelessHelper::setTitleHeight(unsigned int height)
{
    if (height > 0) {
        framix_detail::SharedTitleHeight() = height;
    }
}

unsigned int CFramelessHelper::titleHeight() const { return framix_detail::SharedTitleHeight(); }

// Returning true ends the event here, so a registered widget's own handlers do not see the mouse,
// leave and hover move events below. Other events, and objects without a record, go on to the base
// class.
bool CFramelessHelper::eventFilter(QObject* obj, QEvent* event)
{
    CWidgetRecord* record = obj->isWidgetType() ? d->records.value(static_cast<QWidget*>(obj)) : nullptr;
    if (!record) {
        return QObject::eventFilter(obj, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        record->Press(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        record->Release(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        record->Move(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::Leave:
        record->Leave();
        return true;
    case QEvent::HoverMove:
        record->Hover(static_cast<QHoverEvent*>(event));
        return true;
    default:
        return QObject::eventFilter(obj, event);
    }
}
