/*
 * Stateless helpers that act on the widget, button or painter handed to them and return without
 * effect when that pointer is null. Painting a picker row goes from the model's checked role to a
 * part of one cached picture, drawn into the rectangle that GetCheckBoxRect gives. Presence states
 * pass through a fixed table of resource paths.
 */
#include "client_utils/gui/widget_helpers.h"

#include "client_utils/gui/image_helpers.h"

#include "qztools.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace ClientUtils {

namespace {

constexpr int kCheckBoxSide = 16;
constexpr int kCheckBoxLeft = 10;
constexpr int kCheckedStateTop = 48;

// Returns null for a state without a picture, which SetStateButtonIcon takes as a sign to leave
// the icon alone. States 4 and 5 share one picture.
const char* StateIcon(int state)
{
    switch (state) {
    case 0:
        return ":/common_res/status/hd/10000_036.png";
    case 1:
        return ":/common_res/status/hd/10000_035.png";
    case 2:
        return ":/common_res/status/hd/10000_025.png";
    case 3:
        return ":/common_res/status/hd/10000_026.png";
    case 4:
    case 5:
        return ":/common_res/status/hd/10000_023.png";
    case 7:
        return ":/common_res/status/hd/10000_021.png";
    case 9:
        return ":/common_res/status/hd/10000_033.png";
    default:
        return nullptr;
    }
}

} // namespace

void MoveToCursorScreenCenter(QWidget* widget)
{
    if (!widget) {
        return;
    }
    // No screen is found when the position lies outside all of them, hence the fall back to the
    // primary one.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    const QRect area = screen->geometry();
    // Uses the widget's current size, so resize before calling. A 400 x 300 widget on a 1920 x
    // 1080 screen at (1920, 0) moves to (2680, 390).
    widget->move(area.topLeft() +
                 QPoint((area.width() - widget->width()) / 2, (area.height() - widget->height()) / 2));
}

void ShowInFront(QWidget* window)
{
    if (!window) {
        return;
    }
    // show() and raise() leave a minimized window where it is.
    if (window->isMinimized()) {
        // Clears only the minimized bit, so a maximized window comes back maximized.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void MoveToParentCenter(QWidget* widget, QWidget* other)
{
    if (!widget || !other) {
        return;
    }
    // Negative when widget is larger than other, so it then sticks out equally on both sides.
    const QPoint offset((other->width() - widget->width()) / 2, (other->height() - widget->height()) / 2);
    widget->move(other->mapToGlobal(offset));
}

void LoadStyleSheet(const QString& path, QWidget* widget)
{
    if (widget) {
        widget->setStyleSheet(QzTools::readAllFileContents(path));
    }
}

QRect GetCheckBoxRect(const QStyleOptionViewItem& option)
{
    const QRect& row = option.rect;
    // In a row with top 100 and height 31 the box starts at 100 + 15 / 2 = 107.
    return QRect(row.left() + kCheckBoxLeft, row.top() + (row.height() - kCheckBoxSide) / 2, kCheckBoxSide,
        kCheckBoxSide);
}

void DrawCheckBox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!painter) {
        return;
    }
    // A row without data for the role reads as false and is drawn unchecked.
    const bool checked = index.data(kCheckedRole).toBool();
    QPixmap strip;
    LoadPixmapCached(QStringLiteral(":/orgselectwnd/20000_016.png"), strip); // every row paints it
    const QRect source(0, checked ? kCheckedStateTop : 0, kCheckBoxSide, kCheckBoxSide);
    painter->drawPixmap(GetCheckBoxRect(option), strip, source);
}

void SetStateButtonIcon(int state, QAbstractButton* button)
{
    if (!button) {
        return;
    }
    button->setIconSize(QSize(14, 14));
    if (const char* icon = StateIcon(state)) {
        button->setIcon(QIcon(QString::fromLatin1(icon)));
    }
}

QFont::HintingPreference TextHinting()
{
    // Hinting fits each glyph to whole device pixels at the scaled size while the line is laid out
    // at the logical one: at a fractional scale the letters drift apart ("All h ands").
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // A ratio of 2.0 equals its rounded value and gets full hinting; 1.25 rounds to 1 and gets
    // none.
    return qFuzzyCompare(ratio, qreal(qRound(ratio))) ? QFont::PreferFullHinting : QFont::PreferNoHinting;
}

} // namespace ClientUtils
