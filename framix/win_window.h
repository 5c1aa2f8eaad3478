#pragma once

#include "framix_global.h"
#include "window/win_message.h"

#include <QString>
#include <QWidget>

class CWinFrame;
class CWinTitlebar;
class QScreen;

// A frameless top-level window with native behaviour: a CWinTitlebar above a client widget,
// resize borders, caption areas that drag the window, the system menu on a right click, and a
// maximised size that leaves an auto-hidden panel reachable. Closes on Esc. The base of the
// client's main window and of CCustomWindow. Main thread.
class FRAMIX_EXPORT CWinWindow : public QWidget {
    Q_OBJECT

public:
    using HWND = velmo::native::win::HWND;
    using UINT = velmo::native::win::UINT;
    using WPARAM = velmo::native::win::WPARAM;
    using LPARAM = velmo::native::win::LPARAM;

    explicit CWinWindow(QWidget* parent = nullptr);
    ~CWinWindow() override;

    CWinTitlebar* titleBar() const;
    QWidget* clientWidget();
    void setClientWidget(QWidget* w);
    // A press on a registered widget (where no child of it takes the press) drags the window.
    void addNonClientWidget(QWidget* w);
    void setResizable(bool resizable);
    // Before the window is first shown the size is the whole window's; on a shown window with its
    // title bar it is the client area's, and the title bar's height is added.
    void setFixedSize(int w, int h);
    void setFixedSize(const QSize& size);
    void setTitleBarHeight(int h);
    void setTitleBarVisible(bool visible);
    void setIconVisible(bool visible);
    void setMinimizeButtonVisible(bool visible);
    void setMaximizeButtonVisible(bool visible);
    void setCloseButtonVisible(bool visible);
    void setWindowIcon(const QString& file);
    QString iconFileName() const;
    void setWindowTitle(const QString& title);
    // The maximised state as last seen when the window's size limits were asked for.
    bool isMaximized() const;
    void showInTaskbar(bool show);

Q_SIGNALS:
    // A left button went down on the non-client area.
    void _onHideInfoWnd();

protected:
    bool mainWindowEvent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, long* result);
    bool eventFilter(QObject* obj, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    long hitTest(int x, int y);
    void _onScreenChanged(QScreen* screen);

    CWinFrame* m_frame;
};
