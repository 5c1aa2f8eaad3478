#pragma once

#include "window/win_message.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class CWinTitlebar;
class QScreen;
class QVBoxLayout;
class QWidget;
class QWindow;

// The state and behaviour that CWinWindow and CWinDialog share: the title bar and client widget,
// the non-client hit test, the window-message handler and its default processing. No native
// messages arrive here, so the frame watches the top-level QWindow and turns its mouse and state
// events into the messages the handler expects, before any child widget sees them. Main thread.
class CWinFrame final : public QObject {
public:
    using HWND = velmo::native::win::HWND;
    using UINT = velmo::native::win::UINT;
    using WPARAM = velmo::native::win::WPARAM;
    using LPARAM = velmo::native::win::LPARAM;

    enum class Kind { Window, Dialog };
    // Delivers a message to the host's nativeEvent(), so overrides there see it too.
    using Dispatch = std::function<bool(const QByteArray&, void*, long*)>;

    CWinFrame(QWidget* host, Kind kind, Dispatch dispatch);
    ~CWinFrame() override;

    // Construction steps after the window flags; run by the host's constructor.
    void Build();

    [[nodiscard]] CWinTitlebar* TitleBar() const { return m_titleBar; }
    [[nodiscard]] QWidget* ClientWidget() const { return m_clientWidget; }
    [[nodiscard]] HWND Handle() const { return m_hwnd; }
    [[nodiscard]] bool IsMaximized() const { return m_maximized; }
    [[nodiscard]] QString IconFileName() const { return m_iconFileName; }
    [[nodiscard]] QScreen* Screen() const { return m_screen; }
    void SetScreen(QScreen* screen) { m_screen = screen; }

    void SetClientWidget(QWidget* w);
    void AddNonClientWidget(QWidget* w);
    void SetResizable(bool resizable) { m_resizable = resizable; }
    void SetFixedSize(int w, int h);
    void SetWindowIcon(const QString& file);
    void SetWindowTitle(const QString& title);
    void ShowInTaskbar(bool show);

    // The message handler behind mainWindowEvent().
    bool HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, long* result);
    // Non-client hit test for a point in native screen pixels.
    [[nodiscard]] long HitTest(int x, int y) const;
    // The host's native handle changed: follow it and watch its window.
    void OnWinIdChange();
    // Recomputes the frame (maximised area) as when the frame must be redrawn on a new screen.
    void RecalcFrame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { None, PendingMove, Move, Resize };

    LPARAM _send(UINT message, WPARAM wParam, LPARAM lParam);
    LPARAM _defWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void _watchWindow();
    bool _onMouse(QEvent* event);
    void _onWindowState();
    void _updateCursor(int hitCode, const QPoint& local);
    void _showSystemMenu(const QPoint& logicalPos);
    void _beginDrag(int hitCode);
    // Restores a maximised window under the pointer at the start of a caption drag.
    void _restoreUnder(const QPoint& global);
    [[nodiscard]] bool _isFixedSize() const;
    [[nodiscard]] bool _hasMaximizeBox() const { return m_kind == Kind::Window; }

    QWidget* m_host;
    Kind m_kind;
    Dispatch m_dispatch;

    QScreen* m_screen = nullptr;
    QString m_iconFileName;
    QString m_title;
    // Guarded: a destroyed widget must not match a new one created at its address.
    QVector<QPointer<QWidget>> m_nonClientWidgets;
    CWinTitlebar* m_titleBar = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_clientWidget = nullptr;
    HWND m_hwnd = 0;
    bool m_resizable = true;
    bool m_maximized = false;

    QPointer<QWindow> m_window;
    std::optional<bool> m_skipTaskbar;
    bool m_checkSkipTaskbar = false;
    QRect m_appliedMaximizedRect;
    bool m_cursorSet = false;
    Qt::MouseButtons m_nonClientPress;
    Drag m_drag = Drag::None;
    int m_dragHitCode = 0;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
};
