#pragma once

// Voice messages: a bubble as wide as the recording is long, showing its length, with a wave that
// moves while it plays and a red dot until a received one was played. A click plays it through the
// one audio player (or stops it when it plays). Main thread.

#include "msg_base_item.h"

class QMovie;
class QVBoxLayout;

class CAudioButton : public QWidget {
    Q_OBJECT

public:
    explicit CAudioButton(QWidget* parent = nullptr);

    void SetIsRight(bool right);
    void SetFileState(bool fileExists, int fileState);
    void SetDuration(int seconds);
    void SetPlaying(bool playing);

    [[nodiscard]] const QString& Text() const { return m_text; }
    [[nodiscard]] int Playing() const { return m_playing; }
    [[nodiscard]] bool IsWaveMoving() const;

signals:
    void pressed(); // own: the cell plays on clicked; a press alone does nothing
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isRight = false;
    int m_duration = 0;
    int m_textWidth = 0;
    QString m_text;
    int m_playing = -1;
    bool m_fileExists = false;
    int m_fileState = -1;
    QLabel* m_waveLabel = nullptr;
    QMovie* m_waveMovie = nullptr;
};

class CMsgAudio : public CMsgFormItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgAudioLeft";

    CMsgAudio(QWidget* parent, const QString& reuseIdentifier);

    void SetReqId(const QString& reqId) override;
    QSize UpdateSize(QSize size) override;
    void SetNameVisible(bool visible) override;

    void SetAudioPlayed(bool played);

    [[nodiscard]] CAudioButton* AudioButton() const { return m_audioButton; }
    [[nodiscard]] QWidget* UnreadDot() const { return m_unreadDot; }

signals:
    // The first play of a received recording: the session model marks it played.
    void onAudioPlayed(QString reqId, QString sessionId, qint64 msgId);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    void _onMediaStop(QString mediaPlayResourceFile);
    void _onPlayOrStopAudio();

private:
    QWidget* m_unreadDot = nullptr;
    CAudioButton* m_audioButton = nullptr;
    QVBoxLayout* m_avatarColumn = nullptr;
};
