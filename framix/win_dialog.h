#pragma once

#include "framix_global.h"
#include "window/win_message.h"

#include <QDialog>
#include <QString>

class CWinFrame;
class CWinTitlebar;
class QIcon;
class QScreen;

// The dialog form of CWinWindow: the same frame and title bar on a QDialog, fixed in size unless
// made resizable, without a taskbar button, and whose title bar follows the dialog's size and
// icon. The base of CCustomMessageBox. Main thread.
class FRAMIX_EXPORT CWinDialog : public QDialog {
    Q_OBJECT

public:
    using HWND = velmo::native::win::HWND;
    using UINT = velmo::native::win::UINT;
    using WPARAM = velmo::native::win::WPARAM;
    using LPARAM = velmo::native::win::LPARAM;

    explicit CWinDialog(QWidget* parent = nullptr);
    ~CWinDialog() override;

    CWinTitlebar* titleBar() const;
    QWidget* clientWidget();
    void setClientWidget(QWidget* w);
    void addNonClientWidget(QWidget* w);
    void setResizable(bool resizable);
    void setFixedSize(int w, int h);
    void setFixedSize(const QSize& size);
    void setTitleBarHeight(int h);
    void setTitleBarVisible(bool visible);
    void setIconVisible(bool visible);
    void setMinimizeButtonVisible(bool visible);
    void setMaximizeButtonVisible(bool visible);
    void setCloseButtonVisible(bool visible);
    void setWindowIcon(const QString& file);
    void setWindowIcon(const QIcon& icon);
    QString iconFileName() const;
    void setWindowTitle(const QString& title);
    bool isMaximized() const;
    void showInTaskbar(bool show);

protected:
    bool mainWindowEvent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, long* result);
    bool eventFilter(QObject* obj, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    long hitTest(int x, int y);

    CWinFrame* m_frame;
};
