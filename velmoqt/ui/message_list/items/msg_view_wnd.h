#pragma once

// The viewer of one broadcast or system message: the whole message as rich text, with the
// recipients and a reply button for broadcasts, and copying. Main thread.

#include "custom_window.h"

#include "data/msg_info.h"

class CRichEdit;
class QPushButton;
class QSpacerItem;
class QTextBrowser;

class CMsgViewWnd : public CCustomWindow {
    Q_OBJECT

public:
    explicit CMsgViewWnd(QWidget* parent = nullptr);

    // nameMode: the user-name display rule for the sender line.
    void ShowMsgInfo(const CMsgInfo& msg, int nameMode = 0);
    [[nodiscard]] CMsgInfo* GetMsgInfo() { return &m_msg; }

    [[nodiscard]] CRichEdit* TextView() const { return m_textEdit; }
    [[nodiscard]] QWidget* SendWidget() const { return m_sendWidget; }
    [[nodiscard]] QTextBrowser* ReceiversView() const { return m_sendLabel; }
    [[nodiscard]] QPushButton* ReplyButton() const { return m_replyBtn; }

signals:
    void onSysViewClose(int64_t msgId);
    void onMsgViewWndShow(int64_t msgId);
    void onReplySender(int64_t gid);
    void onOpenLinkAction(QString url);
    void onUIMsgLinkSingleSignOn(int32_t openMode, QString url, int32_t application);

public slots:
    void _onCopySelection();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CMsgInfo m_msg;
    CRichEdit* m_textEdit = nullptr;
    QSpacerItem* m_spacer = nullptr;
    QWidget* m_sendWidget = nullptr;
    QTextBrowser* m_sendLabel = nullptr;
    QPushButton* m_replyBtn = nullptr;
    bool m_closeReported = false;
};
