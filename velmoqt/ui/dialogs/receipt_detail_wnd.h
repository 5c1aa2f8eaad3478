#pragma once

// The read receipts of one message: the message on top, below it the members who have not and
// who have read it, and a button that starts a chat with the unread members. One window per
// message; the receipt controller fills and keeps it. Main thread.

#include "custom_window.h"

#include "receipt_member_tabs.h"

#include "data/msg_info.h"

#include <QList>
#include <QMap>
#include <QString>

#include <utility>

class QLabel;
class QModelIndex;
class QSplitter;
class QTextEdit;

class CReceiptDetailWnd final : public CCustomWindow {
    Q_OBJECT

public:
    static constexpr int kMessageTextWidth = 370;

    CReceiptDetailWnd(const QString& sessId, qint64 msgId, QWidget* parent = nullptr);

    void SetMsgSendStr(const QString& text);
    void SetMsgContent(const CMsgInfo& msg);
    void SetReadMap(const QMap<qint64, bool>& readMap) { m_readMap = readMap; }
    void SetNameImgMap(const ReceiptMemberTabs::NameMap& names) { m_names = names; }
    // The signed-in user, who is listed in neither tab.
    void SetSelfGid(qint64 gid) { m_selfGid = gid; }
    void Refresh();
    void SetContentStretch(int message, int receipts);
    // The stretch factors of the message and the member area for a message of that height.
    [[nodiscard]] static std::pair<int, int> ContentStretch(int documentHeight);
    [[nodiscard]] ReceiptMemberTabs* Tabs() const { return m_tabs; }
    [[nodiscard]] std::pair<int, int> Stretch() const { return m_stretch; }

signals:
    void onUiReceiptDetailWndOpenSess(QList<qint64> gids);
    void onReceiptDetailWndClose(QString sessId, qint64 msgId);

public slots:
    void _onReadBtnClicked();
    void _onUnReadBtnClicked();
    void _onUserItemClicked(const QModelIndex& index);
    void _onCreateSessionBtnClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_sessId;
    qint64 m_msgId = 0;
    QMap<qint64, bool> m_readMap;
    ReceiptMemberTabs::NameMap m_names;
    qint64 m_selfGid = 0;
    QSplitter* m_splitter = nullptr;
    QWidget* m_msgContentWidget = nullptr;
    QLabel* m_msgSendStrLabel = nullptr;
    QTextEdit* m_textEdit = nullptr;
    ReceiptMemberTabs* m_tabs = nullptr;
    std::pair<int, int> m_stretch{0, 0};
};
