#pragma once

#include "framix_global.h"

#include <QObject>
#include <QRect>

class QWidget;

namespace framix_detail {

// The rectangle a window of `frame` takes inside `work`: no larger than it, and moved in where it
// sticks out, so that its title bar stays reachable.
FRAMIX_EXPORT QRect FittedInto(const QRect& frame, const QRect& work);

// The first widget of the window's focus chain a user types into: a shown, enabled, editable line
// or text edit; null when there is none.
FRAMIX_EXPORT QWidget* FirstTypingWidget(QWidget* window);

// Watches a top-level window's showing: it opens inside the work area of its screen, however large
// its contents ask it to be, and with the focus where the user types. Main thread.
class CWindowKeeper final : public QObject {
public:
    explicit CWindowKeeper(QWidget* window);

    // Fits the window into its screen's work area now (a maximised or full-screen one is left).
    static void KeepInWorkArea(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
};

} // namespace framix_detail
