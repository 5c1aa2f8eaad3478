/*
 * Lets the user cut a rectangle out of a still picture of the primary screen and puts it on the
 * clipboard. Open grabs the screen and shows the window; the mouse handlers then turn a drag into
 * m_selection, in logical coordinates, which the painting, the buttons and SelectedImage all read.
 * Choices by button or key end in _finish, which reports through m_done and closes. An empty
 * m_done means the outcome has been told, so _finish and the destructor both test it and clear it
 * before calling.
 */
#include "capture_overlay.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace screenshot {

namespace {

// The rectangle a drag spans: from one corner to the other, the end point outside it.
QRect Span(const QPoint& from, const QPoint& to)
{
    // Dragging from (30,10) back to (10,40) gives the top left corner (10,10) and the size 20 x
    // 30, so right() is 29.
    return QRect(QPoint(qMin(from.x(), to.x()), qMin(from.y(), to.y())),
                 QSize(qAbs(to.x() - from.x()), qAbs(to.y() - from.y())));
}

} // namespace

CaptureOverlay::CaptureOverlay(const QPixmap& grab, const CaptureOptions& options, std::function<void(bool)> done)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint),
      m_grab(grab),
      m_options(options),
      m_done(std::move(done))
{
    // The window must live on the heap, and a pointer got from Open is stale once the window has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("captureOverlay"));
    setWindowTitle(options.title);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    const QString buttonSheet = QStringLiteral("QPushButton{color:%1;background:#333333;border:none;padding:4px 10px;}")
                                    .arg(options.textColor.name());
    m_doneBtn = new QPushButton(options.doneCaption, this);
    m_doneBtn->setObjectName(QStringLiteral("captureDoneBtn"));
    m_cancelBtn = new QPushButton(options.cancelCaption, this);
    m_cancelBtn->setObjectName(QStringLiteral("captureCancelBtn"));
    for (QPushButton* button : {m_doneBtn, m_cancelBtn}) {
        button->setStyleSheet(buttonSheet);
        button->setCursor(Qt::ArrowCursor);
        // Without focus the buttons cannot take Return or Escape away from keyPressEvent.
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
    }
    connect(m_doneBtn, &QPushButton::clicked, this, [this] { _finish(true); });
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { _finish(false); });
}

CaptureOverlay::~CaptureOverlay()
{
    // Closed by other means than a choice (the application quitting): the caller still hears.
    if (m_done) {
        // A moved-from std::function has no specified content, so it is emptied by hand before the
        // call.
        auto done = std::move(m_done);
        m_done = nullptr;
        done(false);
    }
}

CaptureOverlay* CaptureOverlay::Open(std::function<void(bool)> done)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return nullptr;
    }
    // The grab is taken before the window exists, so the window is not in its own picture. With no
    // screen, done is dropped without being called and the null return is the only sign.
    auto* overlay = new CaptureOverlay(screen->grabWindow(0), Options(), std::move(done));
    overlay->setGeometry(screen->geometry());
    overlay->show();
    return overlay;
}

QImage CaptureOverlay::SelectedImage() const
{
    if (m_selection.isEmpty()) {
        return {};
    }
    const qreal ratio = m_grab.devicePixelRatio();
    // The grab counts device pixels and the selection logical ones. At a ratio of 1.5, a selection
    // at (10,20) of 100 x 50 copies from (15,30) an area of 150 x 75.
    const QRect device(qRound(m_selection.x() * ratio), qRound(m_selection.y() * ratio),
                       qRound(m_selection.width() * ratio), qRound(m_selection.height() * ratio));
    return m_grab.copy(device).toImage();
}

void CaptureOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    activateWindow();
    raise();
    // Without a window manager nothing else gives a bypassing window the keys.
    grabKeyboard();
}

void CaptureOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_grab);
    // The selection is cut out of the clip, so the grab shows there undimmed; with no selection
    // the whole window is dimmed.
    QRegion dimmed(rect());
    if (!m_selection.isEmpty()) {
        dimmed -= QRegion(m_selection);
    }
    painter.setClipRegion(dimmed);
    painter.fillRect(rect(), QColor(0, 0, 0, m_options.maskAlpha));
    painter.setClipping(false);
    if (m_selection.isEmpty()) {
        return;
    }
    painter.setPen(QPen(m_options.borderColor, 1));
    // A one-pixel pen draws drawRect one pixel beyond the rectangle's width and height, so the
    // shrink keeps the frame inside the selection.
    painter.drawRect(m_selection.adjusted(0, 0, -1, -1));
    const QImage image = SelectedImage();
    painter.setPen(m_options.textColor);
    // This is the text's baseline: a selection with its top at 100 gets it at 94, above the frame;
    // one at 10 has no room there and gets it at 24, inside.
    const QPoint labelAt = m_selection.topLeft() + QPoint(2, m_selection.top() > 20 ? -6 : 14);
    painter.drawText(labelAt, QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
}

void CaptureOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        _finish(false);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_dragging = true;
    m_anchor = event->pos();
    m_selection = QRect();
    m_doneBtn->hide();
    m_cancelBtn->hide();
    update();
}

void CaptureOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        return;
    }
    // Move events keep coming while the button is held outside the window, so the span is cut to
    // the window and cannot reach beyond the grab.
    m_selection = Span(m_anchor, event->pos()).intersected(rect());
    update();
}

void CaptureOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        return;
    }
    m_dragging = false;
    m_selection = Span(m_anchor, event->pos()).intersected(rect());
    // A click without a drag chooses nothing.
    if (m_selection.width() < 2 || m_selection.height() < 2) {
        m_selection = QRect();
    } else {
        _placeButtons();
    }
    update();
}

void CaptureOverlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_selection.contains(event->pos())) {
        _finish(true);
    }
}

void CaptureOverlay::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        _finish(false);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_selection.isEmpty()) {
            _finish(true);
        }
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CaptureOverlay::_placeButtons()
{
    // The widths are read before the buttons are first shown, so they must be sized here.
    m_doneBtn->adjustSize();
    m_cancelBtn->adjustSize();
    const int width = m_doneBtn->width() + m_cancelBtn->width() + 4;
    const int height = qMax(m_doneBtn->height(), m_cancelBtn->height());
    // Aligns the row with the selection's right edge: with right() at 299 and a row 120 wide, x is
    // 180. The inner qMax keeps the upper bound from falling below 0 in a window narrower than the
    // row.
    int x = qBound(0, m_selection.right() - width + 1, qMax(0, this->width() - width));
    int y = m_selection.bottom() + 4;
    if (y + height > this->height()) {
        // No room below, so the row goes above, or to the window's top edge over the selection
        // when there is no room there either.
        y = qMax(0, m_selection.top() - height - 4);
    }
    m_cancelBtn->move(x, y);
    m_doneBtn->move(x + m_cancelBtn->width() + 4, y);
    m_cancelBtn->show();
    m_doneBtn->show();
}

void CaptureOverlay::_finish(bool confirmed)
{
    if (!m_done) {
        return;
    }
    bool taken = false;
    if (confirmed) {
        const QImage image = SelectedImage();
        if (!image.isNull()) {
            QGuiApplication::clipboard()->setImage(image);
            taken = true;
        }
    }
    releaseKeyboard();
    // The callback moves to a local first: the destructor then finds m_done empty and does not
    // report again, and the call after close() needs no member of the window.
    auto done = std::move(m_done);
    m_done = nullptr;
    close();
    done(taken);
}

} // namespace screenshot
