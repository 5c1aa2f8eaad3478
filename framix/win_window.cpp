/*
 * Puts a frameless window's public interface on top of a CWinFrame, which does the work for title
 * bar, client widget, size and hit testing. Native messages come in through nativeEvent, are
 * narrowed to the frame's own handle, and go by way of mainWindowEvent to the frame's
 * HandleMessage. The event filter tells the frame when the native handle changes and ties the new
 * handle's screen changes to a recalculation of the frame.
 */
#include "win_window.h"

#include "win_frame.h"
#include "win_titlebar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

using namespace velmo::native::win;

CWinWindow::CWinWindow(QWidget* parent)
    : QWidget(parent)
    , m_frame(new CWinFrame(this, CWinFrame::Kind::Window,
                            [this](const QByteArray& type, void* msg, long* result) {
                                // A virtual call, so once construction is over an override of
                                // nativeEvent in a derived class sees the frame's messages first.
                                return nativeEvent(type, msg, result);
                            }))
{
    // Run only after m_frame has been assigned: nativeEvent reads that pointer, so a message
    // arriving during the build finds it set.
    m_frame->Build();
}

CWinWindow::~CWinWindow() = default;

CWinTitlebar* CWinWindow::titleBar() const { return m_frame->TitleBar(); }
QWidget* CWinWindow::clientWidget() { return m_frame->ClientWidget(); }
void CWinWindow::setClientWidget(QWidget* w) { m_frame->SetClientWidget(w); }
void CWinWindow::addNonClientWidget(QWidget* w) { m_frame->AddNonClientWidget(w); }
void CWinWindow::setResizable(bool resizable) { m_frame->SetResizable(resizable); }
void CWinWindow::setFixedSize(int w, int h) { m_frame->SetFixedSize(w, h); }
void CWinWindow::setFixedSize(const QSize& size) { m_frame->SetFixedSize(size.width(), size.height()); }
void CWinWindow::setTitleBarHeight(int h) { titleBar()->setFixedHeight(h); }
void CWinWindow::setTitleBarVisible(bool visible) { titleBar()->setVisible(visible); }
void CWinWindow::setIconVisible(bool visible) { titleBar()->titleIcon()->setVisible(visible); }
void CWinWindow::setMinimizeButtonVisible(bool visible) { titleBar()->minimizeButton()->setVisible(visible); }
void CWinWindow::setMaximizeButtonVisible(bool visible) { titleBar()->maximizeButton()->setVisible(visible); }
void CWinWindow::setCloseButtonVisible(bool visible) { titleBar()->closeButton()->setVisible(visible); }
void CWinWindow::setWindowIcon(const QString& file) { m_frame->SetWindowIcon(file); }
QString CWinWindow::iconFileName() const { return m_frame->IconFileName(); }
void CWinWindow::setWindowTitle(const QString& title) { m_frame->SetWindowTitle(title); }
bool CWinWindow::isMaximized() const { return m_frame->IsMaximized(); }
void CWinWindow::showInTaskbar(bool show) { m_frame->ShowInTaskbar(show); }

bool CWinWindow::mainWindowEvent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, long* result)
{
    return m_frame->HandleMessage(hwnd, message, wParam, lParam, result);
}

bool CWinWindow::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == this && event->type() == QEvent::WinIdChange) {
        m_frame->OnWinIdChange();
        // Null while the widget has no native window. The id can change again with the same
        // QWindow, and the unique connection then keeps one screen change from recalculating the
        // frame twice.
        if (QWindow* window = windowHandle()) {
            connect(window, &QWindow::screenChanged, this, &CWinWindow::_onScreenChanged, Qt::UniqueConnection);
        }
        // Returning true ends the event here; the widget's own event() does not get it.
        return true;
    }
    if (obj == this && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
    }
    return false;
}

void CWinWindow::moveEvent(QMoveEvent*)
{
}

bool CWinWindow::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType != kGenericMessageType) {
        return false;
    }
    const auto* msg = static_cast<const MSG*>(message);
    // Emitted before the handle check, so a non-client press on another window counts too if its
    // message is delivered here.
    if (msg->message == WM_NCLBUTTONDOWN) {
        Q_EMIT _onHideInfoWnd();
    }
    if (msg->hwnd != m_frame->Handle()) {
        return false;
    }
    return mainWindowEvent(msg->hwnd, msg->message, msg->wParam, msg->lParam, result);
}

long CWinWindow::hitTest(int x, int y)
{
    return m_frame->HitTest(x, y);
}

void CWinWindow::_onScreenChanged(QScreen*)
{
    m_frame->RecalcFrame();
}
