#pragma once

// The picking window: a frameless window over the whole primary screen showing a grab of it. The
// user drags a rectangle with the left button (dragging again starts a new one), then confirms
// with Return, Enter, a double click inside it or the done button; Escape, a right click or the
// cancel button give up. A confirmed region goes to the clipboard as an image. Main thread; the
// window deletes itself when it closes.

#include "capture_options.h"

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

class QPushButton;

namespace screenshot {

class CaptureOverlay final : public QWidget {
    Q_OBJECT

public:
    // done gets true when a picture went to the clipboard, false when the user cancelled; it runs
    // once, as the window closes.
    CaptureOverlay(const QPixmap& grab, const CaptureOptions& options, std::function<void(bool)> done);
    ~CaptureOverlay() override;

    // The chosen rectangle in the window's (logical) coordinates; empty while none.
    [[nodiscard]] QRect Selection() const { return m_selection; }
    // The chosen region of the grab in device pixels.
    [[nodiscard]] QImage SelectedImage() const;

    // Opens grabbed from the primary screen; null without a screen.
    static CaptureOverlay* Open(std::function<void(bool)> done);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _finish(bool confirmed);
    void _placeButtons();

    QPixmap m_grab;
    CaptureOptions m_options;
    std::function<void(bool)> m_done;
    QRect m_selection;
    QPoint m_anchor;
    bool m_dragging = false;
    QPushButton* m_doneBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};

} // namespace screenshot
