#pragma once

// Picture and video messages: a thumbnail (animated for ".gif" files), a spinner while the picture
// arrives and a broken-picture mark when it cannot; a click opens the picture in the viewer or the
// video with the system's program, downloading it first. The thumbnail is read off the interface
// thread; a picture over the pixel budget shows a card with its size and opens only in the viewer.
// Main thread.

#include "msg_base_item.h"

class CClickableLabel;
class CMenu;
class CMsgImgLabel;
class QImage;
class CPictureAnimation;
class ProgressBarRound;
class QMovie;
class QPushButton;

class CMsgMedia : public CMsgFormItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgImgLeft";
    static constexpr const char* kBrokenPicture = ":/im_wnd/17000_030_1x_.png";
    static const QSize kThumbnailBox; // 340 x 200
    static const QSize kGroupThumbnailBox; // 272 x 160

    CMsgMedia(QWidget* parent, const QString& reuseIdentifier);

    void SetReqId(const QString& reqId) override;
    QSize UpdateSize(QSize thumbnail) override;
    void SetNameVisible(bool visible) override;

    void SetImagePath(const QString& path);
    void ShowImageFailed();
    void ShowImageLoading();

    // Where the video of msg is kept: its name (or the content's "name", or its file id) made safe
    // inside the image folder.
    [[nodiscard]] static QString GetVideoPath(const CMsgInfo& msg);
    // Where a picture message's file is when its record names none.
    [[nodiscard]] static QString GetPicturePath(const CMsgInfo& msg);

    [[nodiscard]] CMsgImgLabel* PictureLabel() const { return m_pictureLabel; }
    [[nodiscard]] ProgressBarRound* ProgressRing() const { return m_progressRing; }
    // The spinner while the picture arrives.
    [[nodiscard]] QMovie* Movie() const { return m_movie; }
    [[nodiscard]] CPictureAnimation* Animation() const { return m_animation; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void _onDownloadVideoProgress(QString reqId, QString fileId, int percent, QString speedSize,
                                  QString evaluateSpentTime);
    void _onImgClicked();
    void _onMenuShow(QPoint pos);
    void _onCopyImgAction();
    void _onDownloadVideo();

private:
    void _openVideoOnce(const QString& path);
    void _showThumbnail(const QImage& image, const QSize& size, const QString& key);
    [[nodiscard]] bool _isVideo() const { return m_msgInfo.msgType == kMsgTypeVideo; }

    QMovie* m_movie = nullptr;
    CPictureAnimation* m_animation = nullptr;
    int m_shownPicture = 0; // counts the pictures asked for: a late one for an earlier row is dropped
    CMenu* m_menu = nullptr;
    CMsgImgLabel* m_pictureLabel = nullptr;
    QLayout* m_leftColumn = nullptr;
    ProgressBarRound* m_progressRing = nullptr;
    // The request whose finished download opened the video: a download opens it once.
    QString m_openedReqId;
};
