#include "audio_player.h"

#include "crashdump/qt_thread_start.h"

#include <QAudio>
#include <QMediaPlayer>
#include <QMediaPlaylist>

namespace {

class MediaPlayerBackend final : public AudioBackend {
public:
    MediaPlayerBackend()
    {
        m_player.setAudioRole(QAudio::VideoRole);
        connect(&m_player, &QMediaPlayer::stateChanged, this, [this](QMediaPlayer::State state) {
            if (state == QMediaPlayer::StoppedState) {
                emit stopped();
            }
        });
    }
    void Play(const QUrl& media, bool loop, int volume) override
    {
        m_player.setVolume(volume);
        // A short sound played again after it ended (the message tone of a burst) starts over
        // on the media already loaded: loading it again rebuilds the pipeline on this thread.
        const QMediaPlayer::MediaStatus status = m_player.mediaStatus();
        if (!loop && !m_loop && media == m_media && status != QMediaPlayer::NoMedia &&
            status != QMediaPlayer::InvalidMedia) {
            m_player.setPosition(0);
            m_player.play();
            return;
        }
        m_media = media;
        m_loop = loop;
        if (loop) {
            m_playlist.clear();
            m_playlist.addMedia(QMediaContent(media));
            m_playlist.setPlaybackMode(QMediaPlaylist::CurrentItemInLoop);
            m_player.setPlaylist(&m_playlist);
        } else {
            m_player.setMedia(QMediaContent(media));
        }
        m_player.play();
    }
    void Stop() override
    {
        if (m_player.state() == QMediaPlayer::PlayingState) {
            m_player.stop();
        }
    }
    bool IsPlaying() const override { return m_player.state() == QMediaPlayer::PlayingState; }
    QUrl Media() const override { return m_media; }

private:
    QMediaPlaylist m_playlist;
    QMediaPlayer m_player;
    QUrl m_media;
    bool m_loop = false;
};

// The thread the media players live on: starting, seeking and ending a sound change the
// framework's pipeline state on its player's thread, dozens of calls at each, and a message burst's
// tone would take them from the main thread's frames. It runs until the process ends.
QThread* AudioThread()
{
    static QThread* thread = [] {
        auto* audio = new crashdump::QtThread();
        audio->setObjectName(QStringLiteral("audio"));
        audio->start();
        return audio;
    }();
    return thread;
}

// A media player on the audio thread, answered for on the caller's: what plays is kept here as
// asked, and a stop is reported at once when asked for, or when the player reports the sound it
// plays ended.
class ThreadedPlayerBackend final : public AudioBackend {
public:
    ThreadedPlayerBackend()
    {
        m_context = new QObject();
        m_context->moveToThread(AudioThread());
        _onAudioThread(
            [this] {
                m_player = new MediaPlayerBackend();
                connect(m_player, &AudioBackend::stopped, m_context, [this] { _reportStopped(m_playOnAudio); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~ThreadedPlayerBackend() override
    {
        // Once the player is gone the audio thread reports nothing more to this object.
        _onAudioThread(
            [this] {
                delete m_player;
                delete m_context;
            },
            Qt::BlockingQueuedConnection);
    }
    void Play(const QUrl& media, bool loop, int volume) override
    {
        const quint64 play = ++m_play;
        m_media = media;
        m_playing = true;
        _onAudioThread([this, play, media, loop, volume] {
            m_playOnAudio = play;
            m_player->Play(media, loop, volume);
            // A sound that could not start changes no state, and would be taken as playing.
            if (!m_player->IsPlaying()) {
                _reportStopped(play);
            }
        });
    }
    void Stop() override
    {
        if (!m_playing) {
            return;
        }
        // The player's own report of this stop comes later and is then old.
        ++m_play;
        m_playing = false;
        _onAudioThread([this] { m_player->Stop(); });
        emit stopped();
    }
    bool IsPlaying() const override { return m_playing; }
    QUrl Media() const override { return m_media; }

private:
    void _onAudioThread(std::function<void()> call, Qt::ConnectionType type = Qt::QueuedConnection)
    {
        QMetaObject::invokeMethod(m_context, std::move(call), type);
    }
    // Audio thread.
    void _reportStopped(quint64 play)
    {
        QMetaObject::invokeMethod(this, [this, play] { _onStopped(play); }, Qt::QueuedConnection);
    }
    void _onStopped(quint64 play)
    {
        if (play != m_play || !m_playing) {
            return;
        }
        m_playing = false;
        emit stopped();
    }

    // Caller's thread.
    quint64 m_play = 0;
    bool m_playing = false;
    QUrl m_media;
    // Audio thread.
    QObject* m_context = nullptr;
    MediaPlayerBackend* m_player = nullptr;
    quint64 m_playOnAudio = 0;
};

} // namespace

std::unique_ptr<AudioBackend> MakeMediaPlayerBackend()
{
    return std::make_unique<ThreadedPlayerBackend>();
}

AudioPlayer* AudioPlayer::GetInstance()
{
    static AudioPlayer* instance = new AudioPlayer(); // lives until the process ends
    return instance;
}

AudioPlayer::AudioPlayer()
{
    SetBackend(nullptr);
}

void AudioPlayer::SetBackend(std::unique_ptr<AudioBackend> backend)
{
    m_backend = backend ? std::move(backend) : MakeMediaPlayerBackend();
    connect(m_backend.get(), &AudioBackend::stopped, this, &AudioPlayer::_onStopped);
}

void AudioPlayer::Play(const QString& path, bool loop)
{
    const QUrl local = QUrl::fromLocalFile(path);
    if (m_backend->IsPlaying() && m_backend->Media() == local) {
        emit onMediaStop(path);
        m_backend->Stop();
        return;
    }
    m_backend->Stop();
    m_backend->Play(path.startsWith(QLatin1String("qrc:")) ? QUrl(path) : local, loop, 50);
}

void AudioPlayer::Stop()
{
    m_backend->Stop();
}

QString AudioPlayer::GetPlayingFile() const
{
    return m_backend->IsPlaying() ? m_backend->Media().toLocalFile() : QString();
}

void AudioPlayer::_onStopped()
{
    emit onMediaStop(m_backend->Media().toLocalFile());
}
