/*
 * Builds a frameless dialog from nested layers and connects the parts that run it. The dialog
 * holds the shadow widget, which holds an opaque frame with the title bar above the client widget.
 * The title bar filters the dialog's events to follow its state, while the frameless helper is
 * activated on the dialog for moving and resizing. The bar and the helper must agree on the title
 * height, so every change of it made here is passed to both.
 */
#include "shadow_window.h"

#include "frame_edge.h"
#include "frameless_helper.h"
#include "shadow_widget.h"
#include "title_bar.h"
#include "window_keeper.h"
#include "window/x11_window.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelperShadowWidth = 8;

} // namespace

template <class Base>
CShadowWindow<Base>::CShadowWindow(QWidget* parent, bool maximizable, int shadowSize)
    : Base(parent)
    , m_shadowSize(shadowSize)
{
    // Without a compositor the translucent margin would show black, so there is no shadow.
    if (!velmo::native::IsCompositionEnabled()) {
        // The code below reads the member and not the parameter, so 0 removes the margins, makes
        // resize() add nothing and brings in the CFrameEdge.
        m_shadowSize = 0;
    }
    this->setAttribute(Qt::WA_TranslucentBackground);
    // A dialog with a parent keeps its dialog type: without it Qt would embed it in the parent.
    this->setWindowFlags(parent ? (Qt::Dialog | Qt::FramelessWindowHint) : Qt::FramelessWindowHint);
    this->setContentsMargins(0, 0, 0, 0);

    auto* dialogLayout = new QVBoxLayout(this);
    dialogLayout->setContentsMargins(0, 0, 0, 0);
    dialogLayout->setSpacing(0);

    m_rootWidget = new CShadowWidget(m_shadowSize, maximizable, this);
    // These margins keep the frame from covering the shadow. The title bar and the helper both
    // receive this widget as the one whose margins go away while maximised.
    m_rootWidget->setContentsMargins(m_shadowSize, m_shadowSize, m_shadowSize, m_shadowSize);
    m_rootWidget->setAutoFillBackground(true);
    m_rootWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    dialogLayout->addWidget(m_rootWidget);

    auto* rootLayout = new QVBoxLayout(m_rootWidget);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    auto* frame = new QFrame(m_rootWidget);
    frame->setAutoFillBackground(true);
    rootLayout->addWidget(frame);

    m_frameLayout = new QVBoxLayout(frame);
    m_frameLayout->setContentsMargins(0, 0, 0, 0);
    m_frameLayout->setSpacing(0);

    m_titleBar = new CTitleBar(frame, this, m_rootWidget, maximizable);
    // Without this filter the bar would miss maximising, title and icon changes that do not come
    // from its own buttons.
    this->installEventFilter(m_titleBar);
    m_frameLayout->addWidget(m_titleBar);
    m_titleBar->setObjectName("titleBar1");

    m_clientWidget = new QWidget(frame);
    m_frameLayout->addWidget(m_clientWidget);
    m_clientWidget->show();
    if (m_shadowSize == 0) {
        new CFrameEdge(this, true);
    }

    new framix_detail::CWindowKeeper(this);

    m_framelessHelper = new CFramelessHelper(this);
    // A fixed value, passed whatever m_shadowSize is, even when no shadow is drawn.
    m_framelessHelper->setShadowWidth(kHelperShadowWidth);
    m_framelessHelper->activateOn(this, m_rootWidget);
    m_framelessHelper->setTitleHeight(unsigned(m_titleBar->height()));
    m_framelessHelper->setWidgetResizable(true);
    m_framelessHelper->setWidgetMovable(true);
    m_framelessHelper->setRubberBandOnMove(false);
    m_framelessHelper->setRubberBandOnResize(false);

    CFramelessHelper* helper = m_framelessHelper;
    // The helper is also the connection's context object, so the connection ends with it and the
    // captured pointer is not used after its destruction.
    QObject::connect(m_titleBar, &CTitleBar::HeightChanged, helper,
                     [helper](int h) { helper->setTitleHeight(unsigned(h)); });
}

// The widgets are in the dialog's child tree, so Qt deletes them with it.
template <class Base>
CShadowWindow<Base>::~CShadowWindow() = default;

template <class Base>
CTitleBar* CShadowWindow<Base>::titleBar() const { return m_titleBar; }
template <class Base>
QWidget* CShadowWindow<Base>::rootWidget() const { return m_rootWidget; }
template <class Base>
QWidget* CShadowWindow<Base>::clientWidget() const { return m_clientWidget; }
template <class Base>
CFramelessHelper* CShadowWindow<Base>::muFramelesshelper() { return m_framelessHelper; }
template <class Base>
int CShadowWindow<Base>::GetShadowSize() { return m_shadowSize; }

// Replaces the client and takes ownership, since adding to the layout reparents the widget to the
// frame. The old client is deleted once control returns to the event loop, so pointers obtained
// from clientWidget() must not be kept across this call. Passing the current client is ignored;
// otherwise it would be deleted while still in use.
template <class Base>
void CShadowWindow<Base>::setClientWidget(QWidget* w)
{
    if (!w || w == m_clientWidget) {
        return;
    }
    m_frameLayout->removeWidget(m_clientWidget);
    m_clientWidget->deleteLater();
    m_frameLayout->addWidget(w);
    m_clientWidget = w;
}

template <class Base>
void CShadowWindow<Base>::setTitleBarVisible(bool visible) { m_titleBar->setVisible(visible); }
template <class Base>
void CShadowWindow<Base>::setIconVisible(bool visible) { m_titleBar->setIconVisible(visible); }
template <class Base>
void CShadowWindow<Base>::setMinimizeButtonVisible(bool visible) { m_titleBar->setMinimizeButtonVisible(visible); }
template <class Base>
void CShadowWindow<Base>::setMaximizeButtonVisible(bool visible) { m_titleBar->setMaximizeButtonVisible(visible); }
template <class Base>
void CShadowWindow<Base>::setCloseButtonVisible(bool visible) { m_titleBar->setCloseButtonVisible(visible); }

template <class Base>
void CShadowWindow<Base>::setMovable(bool movable)
{
    if (m_framelessHelper) {
        m_framelessHelper->setWidgetMovable(movable);
    }
}

template <class Base>
void CShadowWindow<Base>::setResizable(bool resizable)
{
    if (m_framelessHelper) {
        m_framelessHelper->setWidgetResizable(resizable);
    }
}

// Sets the bar's height directly, so HeightChanged is not emitted and the helper has to be told
// here. The buttons keep their height, unlike with CTitleBar::setTitleHeight. Negative values are
// refused because the cast to unsigned would turn them into huge heights.
template <class Base>
void CShadowWindow<Base>::setTitleBarHeight(int height)
{
    if (height < 0) {
        return;
    }
    m_titleBar->setFixedHeight(height);
    m_framelessHelper->setTitleHeight(unsigned(height));
}

template <class Base>
void CShadowWindow<Base>::setWndTitle(const QString& title) { m_titleBar->setWndTitle(title); }

// With a shadow of 15, resize(400, 300) makes the dialog 430x330; without a compositor it stays
// 400x300. QWidget::resize is not virtual, so a call through a QWidget pointer skips this and sets
// the outer size.
template <class Base>
void CShadowWindow<Base>::resize(int w, int h)
{
    Base::resize(w + 2 * m_shadowSize, h + 2 * m_shadowSize);
}

template <class Base>
void CShadowWindow<Base>::resize(const QSize& size) { resize(size.width(), size.height()); }

// Includes the shadow, as it comes from the dialog's own resize events; it is an invalid QSize
// until the dialog has been resized while maximised.
template <class Base>
QSize CShadowWindow<Base>::oldSize() const { return m_titleBar->oldSize(); }

// The member bodies are visible only here, so using another base class needs its own instantiation
// line, or linking fails.
template class CShadowWindow<QDialog>;
