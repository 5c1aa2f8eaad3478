#include "audio_player.h"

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

} // namespace

std::unique_ptr<AudioBackend> MakeMediaPlayerBackend()
{
    return std::make_unique<MediaPlayerBackend>();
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
