#pragma once

// A file or folder shared from the enterprise network disk: the file card with a "Network disk"
// footer, its transfer states and buttons; a click opens the local copy (or downloads it), a
// folder asks for its share link. Main thread.

#include "file_form_item.h"

class CMsgNetDisk : public CFileFormItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgNetDiskLeft";

    CMsgNetDisk(QWidget* parent, const QString& reuseIdentifier);

    QSize UpdateSize(QSize viewSize) override;

    void SetMsgInfo(const CMsgInfo& msg);
    void SetFileInfo(const CMsgInfo& msg);
    void SetFileName(const QString& name);
    void UpdateFileState();

    [[nodiscard]] const CMsgInfo& FileMsgInfo() const { return m_fileMsg; }

signals:
    void onDownloadBtnClicked(CMsgInfo& msg);
    void onOpenNetDiskShareLink(CMsgInfo msg);
    void onCancelBtnClicked(CMsgInfo& msg, QString reqId, bool isSending);
    void onSaveAsBtnClicked(CMsgInfo& msg, QString path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void _onDownloadBtnClicked();
    void _cancelBtnClicked();
    void _onProgress(QString reqId, QString fileId, int percent, QString speedSize, QString evaluateSpentTime);
    void _onFileChanged(QString sessId, qint64 msgId, qint64 forwardSubMsgId, QString fileId, QString filePath,
                        int state, QString reqId, qint64 fileSize);
    void _onUiOpenFile();

private:
    [[nodiscard]] bool _inGroup() const;

    CMsgInfo m_fileMsg;
};
