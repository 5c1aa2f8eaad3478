/*
 * Plays an animated picture in a label, decoding one frame at a time on the picture pool.
 * _readNext posts a task, the task queues its frame to _show, and _show sets the pixmap and starts
 * the single-shot timer that leads back to _readNext. m_generation ties a frame to the playback
 * that asked for it, and m_reading keeps a playback to one task at a time.
 */
#include "client_utils/gui/picture_animation.h"

#include <picture_reader.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMutex>
#include <QPixmap>
#include <QPointer>

#include <algorithm>

// The reader of one animation, used by one frame's task at a time (m_reading) on the pool.
struct CPictureAnimation::Frames {
    QMutex mutex;
    QString path;
    QSize box;
    std::unique_ptr<QImageReader> reader;
    int next = 0;  // the frame the reader reads next
    int count = 0; // frames played, at most kMaxFrames; 0 until the first frame is read
};

CPictureAnimation::CPictureAnimation(QLabel* label) : QObject(label), m_label(label)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CPictureAnimation::_readNext);
    m_label->installEventFilter(this);
}

CPictureAnimation::~CPictureAnimation() = default;

void CPictureAnimation::Start(const QString& path, const QSize& box)
{
    Stop();
    m_frames = std::make_shared<Frames>();
    m_frames->path = path;
    m_frames->box = box;
    m_playing = true;
    m_framesShown = 0;
    _readNext();
}

void CPictureAnimation::Stop()
{
    ++m_generation; // a frame on its way is dropped
    m_timer.stop();
    m_playing = false;
    m_reading = false;
    // A task still running holds its own reference, so its reader lives until it ends.
    m_frames.reset();
}

bool CPictureAnimation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && m_playing) {
        if (event->type() == QEvent::Hide) {
            m_timer.stop();
        } else if (event->type() == QEvent::Show && !m_reading && !m_timer.isActive()) {
            // While a read is under way the timer is left alone, because _show will start it.
            m_timer.start(kMinFrameDelayMs);
        }
    }
    return QObject::eventFilter(watched, event);
}

void CPictureAnimation::_readNext()
{
    if (!m_playing || m_reading || !m_frames) {
        return;
    }
    // A hidden label (a cell scrolled away and kept for reuse) reads nothing; showing it resumes.
    if (m_framesShown > 0 && !m_label->isVisible()) {
        // The first frame is exempt, so a label not yet visible still gets its picture.
        return;
    }
    m_reading = true;
    const int generation = m_generation;
    QPointer<CPictureAnimation> self(this);
    picvue::RunOnPicturePool([self, generation, frames = m_frames] {
        QImage frame;
        int delay = 0;
        bool last = false;
        {
            QMutexLocker lock(&frames->mutex);
            // Looping means a new reader: with a count of 3, frames 0 to 2 are read, next becomes
            // 3, and the following call starts again at 0.
            const bool rewind = !frames->reader || (frames->count > 0 && frames->next >= frames->count) ||
                                !frames->reader->canRead();
            if (rewind) {
                frames->reader = std::make_unique<QImageReader>(frames->path);
                frames->reader->setDecideFormatFromContent(true);
                frames->next = 0;
                if (frames->count == 0) {
                    const QSize size = frames->reader->size();
                    // Multiplied in 64 bits, since 50000 x 50000 is already more than an int
                    // holds.
                    const bool large = qint64(size.width()) * qint64(size.height()) > kMaxFramePixels;
                    const int count = large ? 1 : frames->reader->imageCount();
                    // A format that reports 0 images counts as 1 and is shown still.
                    frames->count = std::clamp(count, 1, kMaxFrames);
                    if (large) {
                        // Shown still, read once within the budget.
                        frame = picvue::ReadPictureFitting(frames->path, frames->box);
                        last = true;
                        frames->reader.reset();
                    }
                }
            }
            if (frames->reader) {
                frames->reader->read(&frame);
                delay = frames->reader->nextImageDelay();
                ++frames->next;
                // A failed read ends the playback too, and the label keeps its last picture.
                last = frames->count <= 1 || frame.isNull();
                if (!frame.isNull() && (frame.width() > frames->box.width() || frame.height() > frames->box.height())) {
                    frame = frame.scaled(frames->box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                }
            }
        }
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) {
            return; // the program is ending
        }
        // Queued to the application object because this one may be deleted meanwhile; self is
        // tested only there, not on the pool thread.
        QMetaObject::invokeMethod(
            application,
            [self, generation, frame, delay, last] {
                if (self) {
                    self->_show(generation, frame, delay, last);
                }
            },
            Qt::QueuedConnection);
    });
}

void CPictureAnimation::_show(int generation, const QImage& frame, int delayMs, bool last)
{
    // Tested before m_reading is cleared, or a late frame would release the flag of the newer
    // playback.
    if (generation != m_generation) {
        return;
    }
    m_reading = false;
    if (!frame.isNull()) {
        m_label->setPixmap(QPixmap::fromImage(frame));
        ++m_framesShown;
    }
    if (last) {
        m_playing = false;
        return;
    }
    m_timer.start(std::max(delayMs, kMinFrameDelayMs));
}
