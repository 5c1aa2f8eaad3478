/*
 * Runs the dialog's title row and turns its buttons into minimise, maximise, restore and close.
 * Clicks act on the window directly, and the results come back through eventFilter, which also
 * catches changes made elsewhere. From there updateMaximize sets the maximise button's property
 * and glyph to match the window. The shadow margins are saved by onMax and put back by onRestore,
 * so those two calls have to alternate.
 */
#include "title_bar.h"

#include "title_glyphs.h"

#include "frameless_shared.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

namespace {

constexpr int kButtonSize = 30;
// Holds "maximize" or "restore" on the maximise button, so that a style sheet can select on it;
// eventFilter reads it back after a style change.
const char kMaximizeProperty[] = "maximizeProperty";

} // namespace

CTitleBar::CTitleBar(QWidget* parent, QWidget* window, QWidget* marginWidget, bool maximizable)
    : QWidget(parent)
    , m_window(window)
    , m_marginWidget(marginWidget)
    , m_maximizable(maximizable)
{
    // Starts at the process-wide height, the same value the helpers use for the title area.
    setFixedHeight(int(framix_detail::SharedTitleHeight()));

    m_logoLabel = new QLabel(this);
    m_titleLabel = new QLabel(this);
    m_minimizeButton = new QPushButton(this);
    m_maximizeButton = new QPushButton(this);
    m_closeButton = new QPushButton(this);
    m_settingButton = new QPushButton(this);
    m_customWidget = new QWidget(this);

    m_logoLabel->setFixedSize(20, 20);
    m_logoLabel->setScaledContents(true);
    for (QPushButton* button : {m_settingButton, m_minimizeButton, m_maximizeButton, m_closeButton}) {
        button->setFixedSize(kButtonSize, kButtonSize);
        // Clicked, never focused: a window's first key must not minimise or close it.
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_titleLabel->setObjectName("titleLabel");
    m_settingButton->setObjectName("settingButton");
    m_minimizeButton->setObjectName("minimizeButton");
    m_maximizeButton->setObjectName("maximizeButton");
    m_closeButton->setObjectName("closeButton");
    m_settingButton->hide();
    m_minimizeButton->setCheckable(true);
    m_maximizeButton->setCheckable(true);
    m_closeButton->setCheckable(true);
    m_customWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_logoLabel);
    layout->addSpacing(5);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_customWidget);
    layout->addWidget(m_settingButton);
    layout->addWidget(m_minimizeButton);
    layout->addWidget(m_maximizeButton);
    layout->addWidget(m_closeButton);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 0, 0, 0);

    // Must follow the setObjectName calls: the glyph code searches the style sheets for '#' plus
    // each button's name to decide whether the application styles it.
    framix_detail::ApplyTitleGlyphs(m_minimizeButton, m_maximizeButton, m_closeButton, false);
    connect(m_minimizeButton, &QPushButton::clicked, this, &CTitleBar::onClicked);
    connect(m_maximizeButton, &QPushButton::clicked, this, &CTitleBar::onClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &CTitleBar::onClicked);
}

CTitleBar::~CTitleBar() = default;

QLabel* CTitleBar::titleIcon() const { return m_logoLabel; }
QLabel* CTitleBar::titleLabel() const { return m_titleLabel; }
QPushButton* CTitleBar::settingButton() const { return m_settingButton; }
QPushButton* CTitleBar::minimizeButton() const { return m_minimizeButton; }
QPushButton* CTitleBar::maximizeButton() const { return m_maximizeButton; }
QPushButton* CTitleBar::closeButton() const { return m_closeButton; }
QWidget* CTitleBar::customWidget() const { return m_customWidget; }
QSize CTitleBar::oldSize() const { return m_oldSize; }

// The window's title change returns through eventFilter and sets the same text again; it goes no
// further, because the label does not write to the window.
void CTitleBar::setWndTitle(const QString& title)
{
    m_titleLabel->setText(title);
    if (m_window) {
        m_window->setWindowTitle(title);
    }
}

// Buttons follow the height but keep their width: 40 makes them 30 wide and 40 high. Negative
// heights become 0. The dialog listens to the signal to keep the helper's drag area equal to the
// bar.
void CTitleBar::setTitleHeight(int height)
{
    height = std::max(0, height);
    setFixedHeight(height);
    for (QPushButton* button : {m_settingButton, m_minimizeButton, m_maximizeButton, m_closeButton}) {
        button->setFixedHeight(height);
    }
    Q_EMIT HeightChanged(height);
}

// Relies on the item order from the constructor: logo, spacing, title, custom widget, buttons.
// With the custom widget out, the title is at 2; the first stretch moves it to 3 and the second
// goes in behind it at 4. Call it once at most, before adding other items, as the indexes no
// longer fit afterwards. The custom widget stays a child of the bar but is no longer laid out.
void CTitleBar::setTitleLabelCenter() const
{
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    layout->removeWidget(m_customWidget);
    layout->insertStretch(2);
    layout->insertStretch(4);
    layout->insertSpacing(0, 85);
}

void CTitleBar::setIconVisible(bool visible) { m_logoLabel->setVisible(visible); }
void CTitleBar::setCloseButtonVisible(bool visible) { m_closeButton->setVisible(visible); }
void CTitleBar::setMaximizeButtonVisible(bool visible) { m_maximizeButton->setVisible(visible); }
void CTitleBar::setMinimizeButtonVisible(bool visible) { m_minimizeButton->setVisible(visible); }

// A second call without onRestore between would save the zero margins and lose the real ones.
void CTitleBar::onMax()
{
    m_savedMargins = m_marginWidget->contentsMargins();
    m_marginWidget->setContentsMargins(0, 0, 0, 0);
}

// Before any onMax this applies the initial value of m_savedMargins, 10 on each side.
void CTitleBar::onRestore()
{
    m_marginWidget->setContentsMargins(m_savedMargins);
}

void CTitleBar::onClicked()
{
    QWidget* w = window();
    if (!w->isWindow()) {
        return;
    }
    // One slot serves the three buttons and tells them apart by sender(), so it does nothing when
    // called directly and not through a signal.
    QObject* button = sender();
    if (button == m_minimizeButton) {
        w->showMinimized();
    } else if (button == m_maximizeButton) {
        // isVisible() is also false while the whole bar is hidden, so hiding the bar or just the
        // button blocks maximising here.
        if (!m_maximizable || !m_maximizeButton->isVisible()) {
            return;
        }
        if (m_window->windowState() == Qt::WindowMaximized) {
            // In both branches the margins change before the window state, so the layout for the
            // new size already uses them.
            onRestore();
            m_window->showNormal();
        } else {
            onMax();
            m_window->showMaximized();
        }
    } else if (button == m_closeButton) {
        w->close();
    }
}

// Emitting the button's own signal makes it the sender, so onClicked treats a double click as a
// press of maximise, with the same checks. The button's checked state is not toggled.
void CTitleBar::mouseDoubleClickEvent(QMouseEvent*)
{
    Q_EMIT m_maximizeButton->clicked(false);
}

// Watches the controlled window. Returning true ends delivery before the window's own handlers
// run, as happens for size, move, state, title and icon changes; a style change is passed on.
bool CTitleBar::eventFilter(QObject* obj, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (m_window && m_window->isMaximized()) {
            // The window is already maximised when this event arrives, so the event's old size is
            // the one it had before.
            m_oldSize = static_cast<QResizeEvent*>(event)->oldSize();
        }
        updateMaximize();
        return true;
    case QEvent::Move:
    case QEvent::WindowStateChange:
        updateMaximize();
        return true;
    case QEvent::StyleChange:
        // A new style sheet may start or stop naming the buttons, so the choice between built-in
        // glyphs and the application's look is made again.
        framix_detail::ApplyTitleGlyphs(m_minimizeButton, m_maximizeButton, m_closeButton,
                                        m_maximizeButton->property(kMaximizeProperty) == "restore");
        return false;
    case QEvent::WindowTitleChange:
        if (obj->isWidgetType()) {
            m_titleLabel->setText(static_cast<QWidget*>(obj)->windowTitle());
        } else {
            updateMaximize();
        }
        return true;
    case QEvent::WindowIconChange:
        if (obj->isWidgetType()) {
            const QIcon icon = static_cast<QWidget*>(obj)->windowIcon();
            m_logoLabel->setPixmap(icon.pixmap(m_logoLabel->size(), QIcon::Normal, QIcon::Off));
        } else {
            updateMaximize();
        }
        return true;
    default:
        return QObject::eventFilter(obj, event);
    }
}

void CTitleBar::updateMaximize()
{
    if (!m_window) {
        return;
    }
    m_maximizeButton->setProperty(kMaximizeProperty, m_window->isMaximized() ? "restore" : "maximize");
    // Changing a property does not by itself make Qt evaluate style sheet rules again; setting the
    // style does.
    m_maximizeButton->setStyle(QApplication::style());
    framix_detail::ApplyTitleGlyphs(m_minimizeButton, m_maximizeButton, m_closeButton, m_window->isMaximized());
}

// A plain QWidget subclass does not draw a style sheet's background or border unless it paints
// PE_Widget itself.
void CTitleBar::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
