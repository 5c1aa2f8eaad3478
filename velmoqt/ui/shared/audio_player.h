#pragma once

// The one sound player of the process: voice messages and notification sounds, one at a time.
// Starting a sound stops the one before it; starting the local file that plays stops it. It
// reaches the media framework through a small backend, which tests replace (CI has no audio
// output); the real one plays on a thread of its own. Main thread.

#include <QObject>
#include <QUrl>

#include <memory>

// What the player needs of a media framework.
class AudioBackend : public QObject {
    Q_OBJECT

public:
    ~AudioBackend() override = default;
    virtual void Play(const QUrl& media, bool loop, int volume) = 0;
    // Stops a playing sound (reported by stopped); nothing when none plays.
    virtual void Stop() = 0;
    [[nodiscard]] virtual bool IsPlaying() const = 0;
    // The media last given to Play (kept after it stopped).
    [[nodiscard]] virtual QUrl Media() const = 0;

signals:
    // The sound stopped: at its end, on Stop, or on a failure.
    void stopped();
};

class AudioPlayer final : public QObject {
    Q_OBJECT

public:
    static AudioPlayer* GetInstance();
    // Tests: plays through backend from now on (the real one when null).
    void SetBackend(std::unique_ptr<AudioBackend> backend);

    // path: a local file, or an application resource as "qrc:...". loop repeats the sound.
    void Play(const QString& path, bool loop);
    void Stop();
    // The local file playing now; empty when nothing (or a resource) plays.
    [[nodiscard]] QString GetPlayingFile() const;

signals:
    // A sound stopped; the local file that played (empty for resources).
    void onMediaStop(QString mediaSourceStr);

private:
    AudioPlayer();
    void _onStopped();

    std::unique_ptr<AudioBackend> m_backend;
};

// The backend over Qt Multimedia (GStreamer on Linux).
std::unique_ptr<AudioBackend> MakeMediaPlayerBackend();
