#include "window_keeper.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

namespace framix_detail {

QRect FittedInto(const QRect& frame, const QRect& work)
{
    if (!work.isValid()) {
        return frame;
    }
    const QSize size = frame.size().boundedTo(work.size());
    const int x = qBound(work.left(), frame.left(), work.left() + work.width() - size.width());
    const int y = qBound(work.top(), frame.top(), work.top() + work.height() - size.height());
    return QRect(QPoint(x, y), size);
}

namespace {

bool Editable(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        return !line->isReadOnly();
    }
    if (auto* text = qobject_cast<QTextEdit*>(w)) {
        return !text->isReadOnly();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        return !plain->isReadOnly();
    }
    return false;
}

QScreen* ScreenOf(const QWidget* window)
{
    if (QScreen* s = QGuiApplication::screenAt(window->geometry().center())) {
        return s;
    }
    return window->screen();
}

} // namespace

QWidget* FirstTypingWidget(QWidget* window)
{
    // The window's own widgets, in focus-chain order. The chain is one ring for the whole
    // application and may not lead back to this window (widgets moved between windows): the walk
    // ends where it began, and after every widget there is at most.
    const QList<QWidget*> own = window->findChildren<QWidget*>();
    QWidget* const start = window->nextInFocusChain();
    int left = own.size() + 1;
    for (QWidget* w = start; w && w != window && left > 0; w = w->nextInFocusChain(), --left) {
        if (w->window() == window && Editable(w) && w->isVisibleTo(window) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus)) {
            return w;
        }
        if (w->nextInFocusChain() == start) {
            break;
        }
    }
    return nullptr;
}

CWindowKeeper::CWindowKeeper(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

void CWindowKeeper::KeepInWorkArea(QWidget* window)
{
    if (!window->isWindow() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    QScreen* screen = ScreenOf(window);
    if (!screen) {
        return;
    }
    const QRect work = screen->availableGeometry();
    const QRect now = window->geometry();
    const QRect fitted = FittedInto(now, work);
    if (fitted == now) {
        return;
    }
    if (fitted.size() != now.size()) {
        // Contents that ask for more than the screen has get squeezed rather than cut off by it.
        window->setMinimumSize(window->minimumSize().boundedTo(fitted.size()));
        window->resize(fitted.size());
    }
    // A window the window manager places is put inside the work area by it.
    if (window->testAttribute(Qt::WA_Moved)) {
        window->move(fitted.topLeft());
    }
}

bool CWindowKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous()) {
        KeepInWorkArea(m_window);
        // A window starts with the focus where the user types; a title-bar button never has it.
        QWidget* focus = m_window->focusWidget();
        if (!focus || (qobject_cast<QAbstractButton*>(focus) && focus->focusPolicy() == Qt::NoFocus)) {
            if (QWidget* typing = FirstTypingWidget(m_window)) {
                typing->setFocus(Qt::ActiveWindowFocusReason);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace framix_detail
