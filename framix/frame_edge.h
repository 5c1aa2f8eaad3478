#pragma once

#include <QPointer>
#include <QWidget>

class QWindow;

// A 1-pixel edge around a frameless window, in the window's frame colour (its palette's Mid),
// shown while no compositor runs: without one there is no shadow, and a white window on a white
// desktop would have no visible edge. A child of the window kept above its other children; it
// takes no mouse input. Main thread.
class CFrameEdge final : public QWidget {
public:
    // always: shown even with a compositor, for a window that draws no shadow of its own then.
    CFrameEdge(QWidget* window, bool always);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _follow();
    void _watchWindow();

    bool m_always;
    QPointer<QWindow> m_window;
};
