/*
 * Gives scroll bars a shared look, gliding movement and automatic hiding. The gliding bar keeps
 * two numbers apart: its value, moved by a property animation, and m_target, from which wheel
 * steps are counted. Both bar classes take a range through the same helper, which hides them when
 * nothing scrolls, and a value arriving later shows them again.
 */
#include "scroll_bars.h"

#include <QPropertyAnimation>

namespace {

constexpr int kGlideMs = 800;

// The range's minimum ends at 0 and the page is the bar's height; nothing to scroll hides it.
void TakeRange(QScrollBar* bar, int min, int max)
{
    bar->setMinimum(min);
    bar->setRange(0, max);
    // The handle fills page / (range + page) of the track: a bar 300 high with max 600 gets a
    // handle of one third.
    bar->setPageStep(bar->height());
    if (max <= 0) {
        bar->hide();
    }
}

} // namespace

QString ThinScrollBarStyle(int widthPx, const QString& track)
{
    return QStringLiteral(
               "QScrollBar:vertical { background: %2; border: none; margin: 0; width: %1px; }"
               "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.4); border-radius: 3px; min-height: 24px;"
               " margin: 0 1px; }"
               "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed"
               " { background: rgba(128, 128, 128, 0.6); }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(widthPx)
        .arg(track);
}

SmoothScrollBar::SmoothScrollBar(QWidget* parent) : QScrollBar(parent)
{
    m_animation = new QPropertyAnimation(this, "value", this);
    m_animation->setEasingCurve(QEasingCurve::OutQuint);
    m_animation->setDuration(kGlideMs);
    m_target = value();
}

void SmoothScrollBar::setValue(int v)
{
    // Hides the inherited setValue, which isn't virtual. The animation writes the inherited value
    // property and so reaches the base setter, not this one; otherwise each frame would restart
    // the glide.
    m_animation->stop();
    m_animation->setStartValue(value());
    m_animation->setEndValue(v);
    m_animation->start();
}

void SmoothScrollBar::posTo(int v)
{
    m_target = v;
    setValue(v);
}

void SmoothScrollBar::scroll(int delta)
{
    // From target 300, two quick steps of 120 lead to 180 and then 60, wherever the glide has got
    // to.
    const int t = m_target - delta;
    if (t < 0) {
        setValue(0);
    } else if (t > maximum()) {
        setValue(maximum());
    } else {
        m_target = t;
        setValue(t);
    }
}

void SmoothScrollBar::mousePressEvent(QMouseEvent* event)
{
    // A glide still running would pull the handle away from the mouse, so it ends before the base
    // class handles the press.
    m_animation->stop();
    QScrollBar::mousePressEvent(event);
    m_target = value();
}

void SmoothScrollBar::mouseMoveEvent(QMouseEvent* event)
{
    m_animation->stop();
    QScrollBar::mouseMoveEvent(event);
    m_target = value();
}

void SmoothScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_animation->stop();
    QScrollBar::mouseReleaseEvent(event);
    m_target = value();
}

void SmoothScrollBar::_onValueChanged(int v)
{
    if (isHidden()) {
        show();
    }
    setValue(v);
}

void SmoothScrollBar::_onRangeChanged(int min, int max)
{
    TakeRange(this, min, max);
}

CScrollbar::CScrollbar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(parent)
{
    setOrientation(orientation);
    hide();
    setStyleSheet(QString());
    setSingleStep(1);
}

void CScrollbar::_onValueChanged(int v)
{
    if (isHidden()) {
        show();
    }
    setValue(v);
}

void CScrollbar::_onRangeChanged(int min, int max)
{
    TakeRange(this, min, max);
}
