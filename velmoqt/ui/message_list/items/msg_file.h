#pragma once

// The cell of file and folder messages: the file card in a bubble with the download, cancel and
// resend controls beside it. It follows the file model's transfer signals itself (also while it
// waits in the pool), opens the file or its folder, drags the local file out and copies it.
// Main thread.

#include "file_form_item.h"

class CMsgFile : public CFileFormItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgFileLeft";
    static constexpr int kItemHeight = 120;
    static constexpr int kNameWidthGroup = 228;
    static constexpr int kNameWidth = 270;

    CMsgFile(QWidget* parent, const QString& reuseIdentifier);

    void SetFileMsgInfo(const CMsgInfo& msg);
    void UpdateFileMsgInfo(const CMsgInfo& msg);
    void LayoutFileName(const QString& name);
    void UpdateFileState();

    [[nodiscard]] const CMsgInfo& FileMsg() const { return m_fileMsg; }
    // The key a cancel names: the request id of an upload, the message id of a download.
    [[nodiscard]] static QString CancelKey(const CMsgInfo& msg, bool& isSending);
    // The last progress of running transfers by request id, shared by every card.
    [[nodiscard]] static float StoredProgress(const QString& reqId);

signals:
    void onDownloadBtnClicked(CMsgInfo& msg);
    void onCancelBtnClicked(CMsgInfo& msg, QString reqId, bool isSending);
    void onSaveAsBtnClicked(CMsgInfo& msg, QString path);
    void onFileChanged(QString sessId, int64_t msgId, int64_t forwardMsgId, QString filePath, int state, QString reqId);

private slots:
    void _onAvatarChanged(QString sessionId, qint64 gid);
    void _onDownloadBtnClicked();
    void _cancelBtnClicked();
    void _onProgress(QString reqId, QString fileId, int percent, QString speedSize, QString evaluateSpentTime,
                     bool isUpload, int kind);
    void _onFileChanged(QString sessId, qint64 msgId, qint64 forwardSubMsgId, QString fileId, QString filePath,
                        int state, QString reqId, qint64 fileSize);
    void _onUiOpenFile();
    void _onDeleteFailedMsg();
    void _onUiShowFileContextMenu(int fileState);
    void _onStartDragFile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _refreshSizeText();

    CMsgInfo m_fileMsg;
    QString m_fileName;
};
