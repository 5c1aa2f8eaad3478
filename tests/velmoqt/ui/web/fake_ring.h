#pragma once
// A ring that plays nothing (CI has no audio output) and remembers how it was played and whether it
// is still alive.
#include "ui/shared/audio_player.h"

#include <QPointer>
#include <QUrl>
#include <QVector>

class FakeRing final : public AudioBackend {
public:
    FakeRing() { Made().append(this); }
    void Play(const QUrl& media, bool loop, int volume) override
    {
        m_media = media;
        this->loop = loop;
        this->volume = volume;
        m_playing = true;
    }
    void Stop() override
    {
        if (m_playing) {
            m_playing = false;
            emit stopped();
        }
    }
    [[nodiscard]] bool IsPlaying() const override { return m_playing; }
    [[nodiscard]] QUrl Media() const override { return m_media; }

    // Every ring made since the last Reset, the deleted ones as null.
    static QVector<QPointer<FakeRing>>& Made()
    {
        static QVector<QPointer<FakeRing>> made;
        return made;
    }

    bool loop = false;
    int volume = -1;

private:
    QUrl m_media;
    bool m_playing = false;
};
