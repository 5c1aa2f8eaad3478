#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>

#include <functional>

class CMsgInfo;
class QMimeData;
class QMovie;

// The chat window's input: typed text, emoticons, pictures and the inline mention, file, folder,
// reply and remote-help objects. Turns keys into the send and mention signals, and pasted or
// dropped data into content (pictures that exist only in memory are written to the image temp
// folder first). Main thread.
class CInputTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit CInputTextEdit(QWidget* parent = nullptr);
    ~CInputTextEdit() override;
    // Animations of inserted GIF pictures and stickers that are still playing.
    [[nodiscard]] int RunningMovieCount() const;

    // Pictures over this size go on as files.
    static constexpr qint64 kMaxInlineImageBytes = 20971520;
    // A paste larger than this goes in as plain text.
    static constexpr int kMaxRichPasteChars = 1024 * 1024;

    void InsertImage(const QString& path);
    void InsertSysFace(const QString& faceFile);
    void InsertAtObject(const QString& name, qint64 gid);
    void InsertFileObject(const QString& path);
    void InsertFileObject(const QString& path, qint64 size);
    void InsertFolderObject(const QString& path);
    void InsertRemoteDesktopObject(const QString& data);
    void InsertReplyObject(const CMsgInfo& msg);
    void RemoveReplyObject();
    void ClearFaceUrls() { m_faceUrls.clear(); }
    void InsertGifImage(const QString& path);
    void InsertClipboardImage(const QImage& image);

    // Where pictures from the clipboard are written; the signed-in user's image temp folder
    // unless set.
    void SetImageTempDir(const QString& dir) { m_imageTempDir = dir; }
    [[nodiscard]] QString ImageTempDir() const;
    // Removes the pictures earlier pastes left in dir (at sign-in and at exit).
    static void CleanImageTempDir(const QString& dir);

    // Copies source over target: a target that is the source stays, and an existing target is
    // replaced only by a whole copy.
    static bool SaveCopyOver(const QString& source, const QString& target);

    // Shows a picture in the image viewer; the viewer window sets it.
    // own: the chat window sets the picture viewer as the first one is made
    static void SetPictureViewer(std::function<void(const QString&)> viewer);
    // Opens a file with its desktop program; the desktop's handler unless set (tests).
    // own: the desktop's opener when empty; tests record it
    static void SetFileOpener(std::function<void(const QString&)> opener);
    // Asks whether a file that can run may be opened; a question box unless set (tests).
    // own: a question box when empty; tests answer it
    static void SetOpenConfirm(std::function<bool(QWidget*, const QString&)> confirm);

    [[nodiscard]] bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

signals:
    void onEnterAtInTextEdit();
    void onControlReturnDone();
    void onReturnDone();
    void onUiAltSSendMsg();
    void onInputTextPaste();
    void onInsertFileObject(const QString& file, bool isLargeImg = false);
    void onCheckDeleteRdpMsg();
    void onCheckSendFolderArgs(const QString& filePath);

public slots:
    void _onEmotionImageFrameChange(int frame);
    void _onSaveAsAction();
    void _onSaveAsSysFaceAction() {}
    void _onSaveToNetDiskAction() {}
    void _onInputTextEditPaste();
    void _saveImageFromUrl(const QMimeData* mimeData, const QString& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void _insertFileFormat(const QString& path, qint64 size, bool withSize, bool isFolder);
    void _insertPlainText(const QString& text);
    // The standard insertion of HTML with every picture source that is not an emoticon dropped.
    void _insertSanitizedHtml(const QMimeData* source);
    bool _insertDataImages(const QString& html);
    bool _insertUrls(const QMimeData* source);
    void _startPictureMovie(const QUrl& url, const QString& path);
    void _stopMovies();
    void _refreshLayout();
    [[nodiscard]] int _hitPosition(const QPoint& viewportPos) const;
    void _openFileObject(const QString& path);

    QList<QUrl> m_faceUrls;
    QMap<QMovie*, QUrl> m_faceMovies;
    QString m_contextImageName;
    QList<QUrl> m_pictureUrls;
    QHash<QMovie*, QUrl> m_pictureMovies;
    QString m_imageTempDir;
};
