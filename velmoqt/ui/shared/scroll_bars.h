#pragma once

#include <QScrollBar>
#include <QString>

class QPropertyAnimation;

// The one look of the program's thin vertical scroll bars: a rounded grey handle on its track,
// every part styled (a part left to the style is drawn as an empty bevelled box, the "bracket
// lines" of a bar without arrows). track: a style sheet colour.
[[nodiscard]] QString ThinScrollBarStyle(int widthPx, const QString& track = QStringLiteral("transparent"));

// A scroll bar whose value glides to where it is sent. Wheel steps add up from the target value,
// so quick steps sum even while the bar is still moving; a drag resets the target. Main thread.
class SmoothScrollBar final : public QScrollBar {
    Q_OBJECT

public:
    explicit SmoothScrollBar(QWidget* parent = nullptr);

    [[nodiscard]] int TargetValue() const { return m_target; }
    [[nodiscard]] QPropertyAnimation* Animation() const { return m_animation; }

public slots:
    // Animates to v; the target stays.
    void setValue(int v);
    // Steps the target by -delta, animating to the nearest end instead when it would leave the range.
    void scroll(int delta);
    void posTo(int v);
    void _onValueChanged(int v);
    void _onRangeChanged(int min, int max);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPropertyAnimation* m_animation = nullptr;
    int m_target = 0;
};

// The overlay scroll bar: hidden until its view scrolls, hidden again when nothing scrolls.
class CScrollbar final : public QScrollBar {
    Q_OBJECT

public:
    CScrollbar(Qt::Orientation orientation, QWidget* parent = nullptr);

public slots:
    void _onValueChanged(int v);
    void _onRangeChanged(int min, int max);
};
