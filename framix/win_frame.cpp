#include "win_frame.h"

#include "frame_edge.h"
#include "frameless_shared.h"
#include "framix_log.h"
#include "win_titlebar.h"
#include "window_keeper.h"
#include "window/frame_geometry.h"
#include "window/hit_test.h"
#include "window/x11_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

using namespace velmo::native;
using namespace velmo::native::win;

namespace {

constexpr int kTitleBarHeight = 30;
const char kInitialIcon[] = ":/resources/300_050.ico";

UINT NonClientButtonMessage(Qt::MouseButton button, QEvent::Type type)
{
    const bool dbl = type == QEvent::MouseButtonDblClick;
    const bool up = type == QEvent::MouseButtonRelease;
    switch (button) {
    case Qt::LeftButton: return up ? WM_NCLBUTTONUP : (dbl ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN);
    case Qt::RightButton: return up ? WM_NCRBUTTONUP : WM_NCRBUTTONDOWN;
    case Qt::MiddleButton: return up ? WM_NCMBUTTONUP : WM_NCMBUTTONDOWN;
    default: return up ? WM_NCXBUTTONUP : (dbl ? WM_NCXBUTTONDBLCLK : WM_NCXBUTTONDOWN);
    }
}

} // namespace

CWinFrame::CWinFrame(QWidget* host, Kind kind, Dispatch dispatch)
    : QObject(host)
    , m_host(host)
    , m_kind(kind)
    , m_dispatch(std::move(dispatch))
{
}

CWinFrame::~CWinFrame() = default;

void CWinFrame::Build()
{
    const bool dialog = m_kind == Kind::Dialog;
    m_screen = m_host->screen();
    m_titleBar = new CWinTitlebar(m_host);
    m_layout = new QVBoxLayout;
    m_clientWidget = new QWidget(m_host);
    m_resizable = !dialog;
    m_host->installEventFilter(m_host);
    m_host->setWindowFlags(dialog ? (Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::FramelessWindowHint)
                                  : (Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint
                                     | Qt::WindowCloseButtonHint));
    // The native window is created when the window is first shown (WinIdChange then stores the
    // handle and starts watching it): created earlier, window managers may ignore its position.
    m_hwnd = HWND(m_host->internalWinId());
    _watchWindow();
    // Its own watch on the host as well: a window class that filters its own events need not pass
    // WinIdChange on to the host's handler, and the frame must still find the native window.
    m_host->installEventFilter(this);
    if (dialog) {
        ShowInTaskbar(false);
    }

    QPalette pal = m_host->palette();
    pal.setBrush(QPalette::Window, QBrush(Qt::white));
    m_host->setAutoFillBackground(!dialog);
    m_host->setPalette(pal);

    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->closeButton()->setShortcut(QKeySequence(Qt::Key_Escape));
    AddNonClientWidget(m_titleBar);

    m_host->setContentsMargins(0, 0, 0, 0);
    m_host->setLayout(m_layout);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_titleBar);
    m_layout->addWidget(m_clientWidget);
    if (dialog) {
        m_clientWidget->setContentsMargins(0, 0, 0, 0);
        // The title bar then follows the dialog's own resizes and icon.
        m_host->installEventFilter(m_titleBar);
    }
    m_clientWidget->setParent(m_host);
    m_clientWidget->show();
    new CFrameEdge(m_host, false);
    new framix_detail::CWindowKeeper(m_host);

    SetWindowIcon(kInitialIcon);
    SetWindowTitle(m_host->windowTitle());

    connect(m_titleBar, &CWinTitlebar::showMinimized, m_host, &QWidget::showMinimized);
    connect(m_titleBar, &CWinTitlebar::showMaximized, m_host, &QWidget::showMaximized);
    connect(m_titleBar, &CWinTitlebar::showNormal, m_host, &QWidget::showNormal);
    connect(m_titleBar, &CWinTitlebar::close, m_host, &QWidget::close);
}

void CWinFrame::SetClientWidget(QWidget* w)
{
    if (!w || w == m_clientWidget) {
        return;
    }
    m_layout->removeWidget(m_clientWidget);
    m_clientWidget->deleteLater();
    m_layout->addWidget(w);
    w->setParent(m_host);
    w->show();
    m_clientWidget = w;
}

void CWinFrame::AddNonClientWidget(QWidget* w)
{
    if (!w) {
        return;
    }
    const bool known = std::any_of(m_nonClientWidgets.cbegin(), m_nonClientWidgets.cend(),
                                   [w](const QPointer<QWidget>& p) { return p == w; });
    if (!known) {
        m_nonClientWidgets.append(w);
    }
}

void CWinFrame::SetFixedSize(int w, int h)
{
    m_resizable = false;
    if (m_titleBar->isVisible()) {
        h += m_titleBar->height();
    }
    m_host->resize(w, h);
    m_host->QWidget::setFixedSize(w, h);
}

void CWinFrame::SetWindowIcon(const QString& file)
{
    m_iconFileName = file;
    m_host->QWidget::setWindowIcon(QIcon(file));
}

void CWinFrame::SetWindowTitle(const QString& title)
{
    m_title = title;
    m_titleBar->setWndTitle(title);
    m_host->QWidget::setWindowTitle(title);
}

void CWinFrame::ShowInTaskbar(bool show)
{
    // Kept, because the window manager drops the hint when the window is withdrawn.
    m_skipTaskbar = !show;
    if (!SetSkipTaskbar(m_host->windowHandle(), !show)) {
        // Every dialog takes this road before it is first shown: one line says it all.
        static bool logged = false;
        if (!logged) {
            logged = true;
            qCDebug(lcFramix) << "taskbar presence kept for when the X11 window is shown";
        }
    }
}

long CWinFrame::HitTest(int x, int y) const
{
    const QWindow* window = m_host->windowHandle();
    HitTestFrame frame;
    frame.windowRect = window ? NativeWindowRect(window) : ToNativeRect(m_host->frameGeometry());
    frame.border = HitTestBorder(m_host->devicePixelRatioF());
    frame.minimumSize = m_host->minimumSize();
    frame.maximumSize = m_host->maximumSize();
    frame.zoomed = IsZoomed(window);
    frame.resizable = m_resizable;
    return velmo::native::HitTest(frame, QPoint(x, y));
}

bool CWinFrame::HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, long* result)
{
    QWidget* top = m_host->window();
    const auto answer = [result](long value) {
        if (result) {
            *result = value;
        }
    };
    switch (message) {
    case WM_GETMINMAXINFO:
        m_maximized = IsZoomed(top->windowHandle());
        return false;
    case WM_NCCALCSIZE: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect && IsZoomed(top->windowHandle())) {
            const QPoint centre(int((rect->left + rect->right) / 2), int((rect->top + rect->bottom) / 2));
            if (const std::optional<MonitorInfo> monitor = MonitorFromPoint(centre)) {
                const QRect r = MaximizedRect(monitor->work, AutoHidePanelEdge(monitor->monitor));
                rect->left = r.left();
                rect->top = r.top();
                rect->right = r.left() + r.width();
                rect->bottom = r.top() + r.height();
            }
        }
        answer(0);
        return true;
    }
    case WM_NCHITTEST: {
        long code = HitTest(XFromLParam(lParam), YFromLParam(lParam));
        if (code == HTCLIENT) {
            // The point of the message is where the cursor was when it was sent.
            const QPoint local = top->mapFromGlobal(FromNativePoint({XFromLParam(lParam), YFromLParam(lParam)}));
            QWidget* child = top->childAt(local);
            const bool nonClient = std::any_of(m_nonClientWidgets.cbegin(), m_nonClientWidgets.cend(),
                                               [child](const QPointer<QWidget>& p) { return p == child; });
            if (!child || nonClient) {
                code = HTCAPTION;
            }
        }
        answer(code);
        return true;
    }
    case WM_NCPAINT:
        return false;
    case WM_NCACTIVATE:
        answer(IsCompositionEnabled() ? long(_defWindowProc(message, wParam, -1)) : 1);
        return true;
    case WM_NCRBUTTONUP:
        _send(WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
        return true;
    case WM_NCXBUTTONDBLCLK:
        if (top->minimumSize() == top->maximumSize()) {
            answer(0);
            return true;
        }
        return false;
    case WM_COMMAND:
        if (HiWord(wParam) != 0) {
            return false;
        }
        switch (LoWord(wParam)) {
        case SC_MINIMIZE:
            top->setWindowState(top->windowState() | Qt::WindowMinimized);
            break;
        case SC_MAXIMIZE:
            if (top->minimumSize() != top->maximumSize()) {
                top->setWindowState(Qt::WindowMaximized);
            }
            break;
        case SC_CLOSE:
            top->close();
            break;
        case SC_RESTORE:
            top->setWindowState(Qt::WindowNoState);
            break;
        default:
            break;
        }
        return true;
    default:
        return false;
    }
}

void CWinFrame::OnWinIdChange()
{
    m_hwnd = HWND(m_host->internalWinId());
    _watchWindow();
}

void CWinFrame::RecalcFrame()
{
    QWindow* window = m_host->windowHandle();
    if (!window) {
        return;
    }
    const QRect native = NativeWindowRect(window);
    RECT rect{native.left(), native.top(), native.left() + native.width(), native.top() + native.height()};
    _send(WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&rect));
    if (!IsZoomed(window)) {
        if (m_appliedMaximizedRect.isValid()) {
            m_appliedMaximizedRect = QRect();
            window->setMaximumSize(m_host->maximumSize());
        }
        return;
    }
    const QRect target = FromNativeRect(QRect(QPoint(int(rect.left), int(rect.top)),
                                              QSize(int(rect.right - rect.left), int(rect.bottom - rect.top))));
    // Asked once per target: a window manager that insists on its own maximised size wins.
    if (target == m_host->geometry() || target == m_appliedMaximizedRect) {
        return;
    }
    m_appliedMaximizedRect = target;
    // A window manager places a maximised window itself and answers a plain request with the work
    // area; it does keep to the window's size hints, so the gap goes there too. Only on the window:
    // the widget's own limits still decide whether it can be maximised at all.
    window->setMaximumSize(target.size());
    // Through the window: QWidget::setGeometry() would drop the widget's maximised state while
    // the window manager keeps it, after which showNormal() does nothing.
    m_window->setGeometry(target);
}

bool CWinFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
            OnWinIdChange();
        }
        return false;
    }
    if (watched != m_window) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return _onMouse(event);
    case QEvent::Resize:
        _onWindowState();
        return false;
    case QEvent::Show:
        // Sent before the window is mapped: the window manager reads the hint at mapping.
        if (m_skipTaskbar) {
            SetSkipTaskbar(m_window, *m_skipTaskbar);
            m_checkSkipTaskbar = true;
        }
        return false;
    case QEvent::Expose:
        // A window manager still withdrawing the window from an earlier hide() may have removed
        // the hint after it was written: once mapped, ask again when it is missing.
        if (m_checkSkipTaskbar && m_window->isExposed()) {
            m_checkSkipTaskbar = false;
            if (*m_skipTaskbar != HasNetWmState(m_window, "_NET_WM_STATE_SKIP_TASKBAR")) {
                SetSkipTaskbar(m_window, *m_skipTaskbar);
            }
        }
        return false;
    default:
        return false;
    }
}

CWinFrame::LPARAM CWinFrame::_send(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg;
    msg.hwnd = m_hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    const QPoint cursor = ToNativePoint(QCursor::pos());
    msg.pt = {cursor.x(), cursor.y()};
    long result = 0;
    if (m_dispatch && m_dispatch(QByteArray(kGenericMessageType), &msg, &result)) {
        return result;
    }
    return _defWindowProc(message, wParam, lParam);
}

// What the system does with a message the window leaves unhandled.
CWinFrame::LPARAM CWinFrame::_defWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCLBUTTONDOWN:
        _beginDrag(int(wParam));
        return 0;
    case WM_NCLBUTTONDBLCLK:
        m_drag = Drag::None;
        if (int(wParam) == HTCAPTION) {
            _send(WM_SYSCOMMAND, IsZoomed(m_host->windowHandle()) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        }
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MOUSEMENU:
            _showSystemMenu(FromNativePoint({XFromLParam(lParam), YFromLParam(lParam)}));
            break;
        case SC_MINIMIZE:
            m_host->showMinimized();
            break;
        case SC_MAXIMIZE:
            if (_hasMaximizeBox() && !_isFixedSize()) {
                m_host->showMaximized();
            }
            break;
        case SC_RESTORE:
            m_host->showNormal();
            break;
        case SC_CLOSE:
            m_host->close();
            break;
        default:
            break;
        }
        return 0;
    case WM_NCACTIVATE:
        return 1;
    default:
        return 0;
    }
}

void CWinFrame::_watchWindow()
{
    QWindow* window = m_host->windowHandle();
    if (window == m_window) {
        return;
    }
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        connect(window, &QWindow::windowStateChanged, this, [this] { _onWindowState(); });
    }
}

bool CWinFrame::_onMouse(QEvent* event)
{
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint global = me->globalPos();
    const QPoint native = ToNativePoint(global);
    const LPARAM lp = MakeLParam(native.x(), native.y());

    if (event->type() == QEvent::MouseMove) {
        if (m_drag == Drag::PendingMove
            && (global - m_pressGlobal).manhattanLength() >= QApplication::startDragDistance()
            && IsZoomed(m_window)) {
            _restoreUnder(global);
        }
        if (m_drag == Drag::PendingMove
            && (global - m_pressGlobal).manhattanLength() >= QApplication::startDragDistance()) {
            // Catch up with the pointer first, so the grab point stays under it; the window manager
            // follows the pointer from here, and without one the frame moves the window itself.
            m_host->move(m_pressGeometry.topLeft() + global - m_pressGlobal);
            m_drag = StartSystemMoveResize(m_window, HTCAPTION) ? Drag::None : Drag::Move;
            if (m_drag == Drag::None) {
                m_nonClientPress = Qt::NoButton;
            }
        }
        switch (m_drag) {
        case Drag::PendingMove:
            return true;
        case Drag::Move:
            m_host->move(m_pressGeometry.topLeft() + global - m_pressGlobal);
            return true;
        case Drag::Resize:
            m_host->setGeometry(ResizedRect(m_pressGeometry, EdgesForHitCode(m_dragHitCode), global - m_pressGlobal,
                                            m_host->minimumSize(), m_host->maximumSize()));
            return true;
        case Drag::None:
            break;
        }
        if (me->buttons() == Qt::NoButton) {
            _updateCursor(int(_send(WM_NCHITTEST, 0, lp)), me->pos());
        }
        return false;
    }

    if (event->type() == QEvent::MouseButtonRelease) {
        const bool nonClient = m_nonClientPress & me->button();
        m_nonClientPress &= ~me->button();
        if (me->button() == Qt::LeftButton && m_drag != Drag::None) {
            m_drag = Drag::None;
            return true;
        }
        if (!nonClient) {
            return false;
        }
        const int hit = int(_send(WM_NCHITTEST, 0, lp));
        if (hit != HTCLIENT) {
            _send(NonClientButtonMessage(me->button(), event->type()), WPARAM(hit), lp);
        }
        return true;
    }

    // Press or double click.
    const int hit = int(_send(WM_NCHITTEST, 0, lp));
    if (hit == HTCLIENT || hit == HTNOWHERE) {
        return false;
    }
    m_nonClientPress |= me->button();
    m_pressGlobal = global;
    m_pressGeometry = m_host->geometry();
    _send(NonClientButtonMessage(me->button(), event->type()), WPARAM(hit), lp);
    return true;
}

void CWinFrame::_restoreUnder(const QPoint& global)
{
    // Moving a maximised widget would only drop the state in Qt while the window manager keeps
    // it: restore through the window manager first, then move the restored window.
    QRect normal = m_host->normalGeometry();
    if (!normal.isValid()) {
        normal = QRect(QPoint(), m_host->sizeHint().expandedTo(m_host->minimumSize()));
    }
    const QPoint offset = m_pressGlobal - m_pressGeometry.topLeft();
    const QPoint grab(framix_detail::RestoreDragOffsetX(offset.x(), m_pressGeometry.width(), normal.width()),
                      offset.y());
    m_host->showNormal();
    if (IsZoomed(m_window)) {
        m_window->showNormal(); // the widget had already lost the state its window still has
    }
    const QRect target(global - grab, normal.size());
    m_host->setGeometry(target);
    m_pressGeometry = target;
    m_pressGlobal = global;
    // The frame moves the window itself from here: the window manager may still be restoring it.
    m_drag = Drag::Move;
}

void CWinFrame::_onWindowState()
{
    _send(WM_GETMINMAXINFO, 0, 0);
    RecalcFrame();
    m_titleBar->updateMaximizeButton();
}

void CWinFrame::_updateCursor(int hitCode, const QPoint& local)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (hitCode) {
    case HTLEFT:
    case HTRIGHT: shape = Qt::SizeHorCursor; break;
    case HTTOP:
    case HTBOTTOM: shape = Qt::SizeVerCursor; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = Qt::SizeFDiagCursor; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = Qt::SizeBDiagCursor; break;
    default:
        if (m_cursorSet) {
            m_cursorSet = false;
            const QWidget* child = m_host->childAt(local);
            m_window->setCursor((child ? child : m_host)->cursor());
        }
        return;
    }
    m_window->setCursor(shape);
    m_cursorSet = true;
}

void CWinFrame::_showSystemMenu(const QPoint& logicalPos)
{
    const bool zoomed = IsZoomed(m_host->windowHandle());
    auto* menu = new QMenu(m_host);
    menu->setObjectName("systemMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [this, menu](const char* text, UINT command, bool enabled) {
        QAction* action = menu->addAction(QCoreApplication::translate("CWinFrame", text));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, command] { _send(WM_COMMAND, command, 0); });
    };
    add("Restore", SC_RESTORE, zoomed);
    add("Minimize", SC_MINIMIZE, true);
    add("Maximize", SC_MAXIMIZE, _hasMaximizeBox() && !zoomed && !_isFixedSize());
    menu->addSeparator();
    add("Close", SC_CLOSE, true);
    menu->popup(logicalPos);
}

void CWinFrame::_beginDrag(int hitCode)
{
    m_dragHitCode = hitCode;
    if (hitCode == HTCAPTION) {
        m_drag = Drag::PendingMove;
        return;
    }
    if (!EdgesForHitCode(hitCode)) {
        m_drag = Drag::None;
        return;
    }
    m_drag = StartSystemMoveResize(m_window, hitCode) ? Drag::None : Drag::Resize;
    if (m_drag == Drag::None) {
        m_nonClientPress = Qt::NoButton;
    }
}

bool CWinFrame::_isFixedSize() const
{
    return m_host->minimumSize() == m_host->maximumSize();
}
