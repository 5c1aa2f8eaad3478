#pragma once

// The window of one chat record: the forwarded messages listed like a chat, with sender names.
// Keyed by the record message's key, the one its opener keeps, so that closing it lets the opener
// forget it. Main thread.

#include "custom_window.h"

#include "data/msg_info.h"

#include <vector>

class CTableView;
class MsgListDelegate;

class CMsgListRecordWnd : public CCustomWindow {
    Q_OBJECT

public:
    explicit CMsgListRecordWnd(QWidget* parent = nullptr);
    ~CMsgListRecordWnd() override;

    // key: the record message's key as the opener keeps it (reported again by onCloseWnd). An empty
    // list opens an empty window.
    void SetMsgInfoList(const QString& key, const QString& title, const std::vector<CMsgInfo>& msgList);

    // The file model's report on one of the record's messages (matched by request id, else by its
    // place in the record): its copy, its row's data and the row when shown take the new state.
    void UpdateFileState(const QString& reqId, qint64 subMsgId, int fileState, const QString& filePath);
    [[nodiscard]] const std::vector<CMsgInfo>& MsgInfoList() const { return m_msgInfoList; }

    [[nodiscard]] MsgListDelegate* GetMsgListDelegate() const { return m_delegate; }
    [[nodiscard]] CTableView* GetTableView() const { return m_messageListView; }
    [[nodiscard]] const QString& Key() const { return m_key; }

signals:
    void onCloseWnd(QString msgId);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<CMsgInfo> m_msgInfoList;
    QString m_key;
    CTableView* m_messageListView = nullptr;
    MsgListDelegate* m_delegate = nullptr;
};
