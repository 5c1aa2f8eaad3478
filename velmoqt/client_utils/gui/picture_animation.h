#pragma once

// An animated picture (a GIF) played into a label, its frames read one at a time on the picture
// pool: the interface thread only puts each frame up. Bounded whatever the file holds: the first
// kMaxFrames frames are played (the rest of a longer animation is never read), none stays shorter
// than kMinFrameDelayMs, frames are read only while the label is shown, and an animation whose
// frames are larger than kMaxFramePixels is shown still. Main thread.

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <memory>

class QImage;
class QLabel;

class CPictureAnimation final : public QObject {
public:
    static constexpr int kMaxFrames = 300;
    static constexpr int kMinFrameDelayMs = 50;
    static constexpr qint64 kMaxFramePixels = 2048LL * 2048;

    explicit CPictureAnimation(QLabel* label);
    ~CPictureAnimation() override;

    // Plays path's frames fitted into box (the label's size is its owner's).
    void Start(const QString& path, const QSize& box);
    void Stop();

    // Frames put up since the last Start.
    [[nodiscard]] int FramesShown() const { return m_framesShown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Frames;
    void _readNext();
    void _show(int generation, const QImage& frame, int delayMs, bool last);

    QLabel* m_label = nullptr;
    QTimer m_timer;
    std::shared_ptr<Frames> m_frames; // shared with the frame being read
    int m_generation = 0;
    bool m_reading = false;
    bool m_playing = false;
    int m_framesShown = 0;
};
