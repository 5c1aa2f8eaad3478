#pragma once

// The square of the photo picker: its picture moves by dragging with the left mouse button. The
// press position is one value shared by every instance, as only one drag can run at a time.
// Main thread.

#include <QScrollArea>

class DragScrollArea final : public QScrollArea {
    Q_OBJECT

public:
    explicit DragScrollArea(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};
