#pragma once

// An online document: the file card with the owner's line and, below a separator, the buttons the
// enterprise configures; the card's upper part opens the document link, each button reports its
// index. No download, drag-out, copy or multi-selection. Main thread.

#include "file_form_item.h"

#include "data/online_doc_btn_info.h"

#include <array>

class CBlueTextButton;

class CMsgOnlineDoc : public CFileFormItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgOnlineDocLeft";
    // The button whose file the client itself opens once downloaded.
    static constexpr const char* kDownloadAction = "download";
    // Progress report kinds: 0 and below a transfer, 2 a cancel, others a wait.
    static constexpr int kProgressCancel = 2;

    CMsgOnlineDoc(QWidget* parent, const QString& reuseIdentifier);

    QSize UpdateSize(QSize viewSize) override;
    QWidget* GetMultiSelectWidget() override;
    QCheckBox* GetCheckBox() override;
    QLabel* GetNameLabel() override;

    void SetMsgInfo(const CMsgInfo& msg);
    void SetOnlineDocBtnInfoList(const std::vector<OnlineDocBtnInfo>& list);
    void SetFileName(const QString& name);
    void UpdateFileState();

    // The bar never goes back during a transfer, creeps up to 35 while the server works, and
    // empties on cancel.
    [[nodiscard]] static int NextPercent(int current, int reported, int kind);
    [[nodiscard]] int Percent() const { return m_percent; }
    [[nodiscard]] CBlueTextButton* Button(int index) const { return m_buttons.at(static_cast<size_t>(index)); }

signals:
    void onOpenOnlineDocLink(CMsgInfo msg);
    void onCancelBtnClicked(CMsgInfo& msg, QString reqId, bool isSending);
    void onFirstBtnClicked(CMsgInfo msg);
    void onSecondBtnClicked(CMsgInfo msg);
    void onThirdBtnClicked(CMsgInfo msg);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void _onButton(int index);
    void _cancelBtnClicked();
    void _onProgress(QString reqId, int percent, QString speedSize, QString evaluateSpentTime, int kind);
    void _onFileChanged(QString sessId, qint64 msgId, qint64 forwardSubMsgId, QString fileId, QString filePath,
                        int state, QString reqId, qint64 fileSize);

private:
    void _layoutButtons();

    CMsgInfo m_fileMsg;
    QString m_docName;
    std::vector<OnlineDocBtnInfo> m_buttonList;
    std::array<CBlueTextButton*, 4> m_buttons{};
    int m_percent = 0;
};
