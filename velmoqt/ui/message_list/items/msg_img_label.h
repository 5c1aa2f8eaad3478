#pragma once

// The thumbnail of a picture or video message: a label with a click, a context-menu request and
// two overlays, a corner mark and the video bar with the length. Main thread.

#include <QLabel>

class CMsgImgLabel : public QLabel {
    Q_OBJECT

public:
    explicit CMsgImgLabel(QWidget* parent = nullptr);

    void SetCornerMarkVisible(bool visible) { m_showCornerMark = visible; }
    void SetVideo(bool video) { m_isVideo = video; }
    void SetDuration(int seconds) { m_duration = seconds; }

    // "mm:ss", each part at least two digits (6000 s read "100:00").
    [[nodiscard]] static QString DurationText(int seconds);

signals:
    void onImgClicked();
    void onMenuShow(QPoint pos);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_showCornerMark = false;
    bool m_isVideo = false;
    int m_duration = 0;
};
