#pragma once

#include "framix_global.h"

#include <QDialog>
#include <QSize>

class CFramelessHelper;
class CShadowWidget;
class CTitleBar;
class QVBoxLayout;
class QWidget;

// A translucent frameless dialog: a painted shadow around an opaque frame that holds a CTitleBar
// above a client widget, moved and resized by a CFramelessHelper. The shadow is drawn only where
// a compositor shows translucency; elsewhere the frame fills the dialog. Instantiated for QDialog
// only. Main thread.
template <class Base>
class FRAMIX_EXPORT CShadowWindow : public Base {
public:
    explicit CShadowWindow(QWidget* parent = nullptr, bool maximizable = false, int shadowSize = 15);
    ~CShadowWindow() override;

    CTitleBar* titleBar() const;
    QWidget* rootWidget() const;
    QWidget* clientWidget() const;
    CFramelessHelper* muFramelesshelper();
    int GetShadowSize();

    void setClientWidget(QWidget* w);
    void setTitleBarVisible(bool visible);
    void setIconVisible(bool visible);
    void setMinimizeButtonVisible(bool visible);
    void setMaximizeButtonVisible(bool visible);
    void setCloseButtonVisible(bool visible);
    void setMovable(bool movable);
    void setResizable(bool resizable);
    void setTitleBarHeight(int height);
    void setWndTitle(const QString& title);
    // Sizes are those of the frame inside the shadow.
    void resize(int w, int h);
    void resize(const QSize& size);
    QSize oldSize() const;

private:
    int m_shadowSize;
    CShadowWidget* m_rootWidget;
    QWidget* m_clientWidget;
    QVBoxLayout* m_frameLayout;
    CFramelessHelper* m_framelessHelper;
    CTitleBar* m_titleBar;
};

extern template class FRAMIX_EXPORT CShadowWindow<QDialog>;
