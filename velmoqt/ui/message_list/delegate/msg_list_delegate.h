#pragma once

// The message list folder (ui/message_list/): the cell-recycling table view
// (table_view/), this delegate (delegate/) and the message items (items/).

// The data source behind every message list (chat window, chat-record window, application-message
// list, web history): the rows in display order with their time dividers, the look-ups by message
// and request id, the load-more requests, and the one relay through which every item reports user
// actions (each item signal goes to the delegate's signal of the same name). Never shown; a
// QWidget only to own signals. Main thread.

#include "msg_list_context.h"
#include "ui/message_list/table_view/table_view_delegate.h"

#include "data/online_doc_btn_info.h"

#include <QHash>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/message_list/items/msg_text_item.h"

#include <QMimeData>

class MsgListDelegate : public QWidget, public ITableViewDelegate {
    Q_OBJECT

public:
    MsgListDelegate();
    ~MsgListDelegate() override;

    // --- asked by the table
    int NumberOfSectionsInTableView(CTableView* table) override;
    int NumberOfRowsInSection(CTableView* table, int section) override;
    CTableViewCell* CellForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath) override;
    int HeightForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath) override;
    QString ReuseIdentifierForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath) override;
    CTableViewCell* NewCellForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath) override;
    // Text rows are estimated from their text's width until the table shows them.
    [[nodiscard]] bool EstimatesRowHeights() const override { return true; }
    int EstimatedHeightForRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath) override;
    void DidPressRowAtIndexPath(CTableView* table, const CTableIndexPath& indexPath) override;
    void LoadMoreMsgAtTop(CTableView* table) override;
    void LoadMoreMsgAtBottom(CTableView* table) override;

    // --- the message list
    void SetMsgInfoList(const std::vector<CMsgInfo>& list, bool hideHistoryTip) override;
    void UpdateTextMsgInfoList(const std::vector<CMsgInfo>& list) override;
    bool AddMsgInfo(CMsgInfo msg, bool atFront) override;
    void InsertMsgInfoList(std::vector<CMsgInfo> list, bool atEnd) override;
    [[nodiscard]] std::vector<CMsgInfo> GetMsgInfoList() override { return m_msgInfoList; }
    void UpdateFileStateByMsgId(double msgId, int fileState, const QString& localPath) override;
    void UpdateFileStateByReqId(const QString& reqId, int fileState) override;
    void UpdateMsgInfo(const QString& reqId, const CMsgInfo& newMsgInfo) override;
    void UpdateMsgInfo(const CMsgInfo& newMsgInfo) override;
    void SetMsgCheckedByReqId(const QString& reqId, bool checked) override;
    void SetMsgChecked(double msgId, bool checked) override;
    void SetAudioMsgPlayed(double msgId) override;
    void SetMultiSelectMode(bool on) override;
    [[nodiscard]] CTableIndexPath IndexPathForMsgId(double msgId) override;
    [[nodiscard]] CTableIndexPath IndexPathForReqId(const QString& reqId) override;
    void ClearMsgInfoList() override;
    void SetOnlineDocBtnInfoList(const std::vector<OnlineDocBtnInfo>& list) override;
    void UpdateFileIdByReqId(const QString& reqId, const QString& fileId) override;

    virtual void SetMsgReceipt(double msgId, const QMap<qint64, bool>& receipts);
    virtual void RemoveMsgInfoByReqId(const QString& reqId);
    // Hides the messages of those ids (exact) or, for unsent ones, that request id, in one pass,
    // and a time divider left with nothing to show under it. Returns the rows that changed.
    std::vector<int> HideMsgInfos(const std::vector<double>& msgIds, const QString& reqId = QString());

    // The rows the pairing hid or showed again since the last call, by their place now.
    std::vector<int> TakeRowsShownChanged();

    // The key of the history request the owner started; the same key is not asked again.
    void SetLoadMoreMsgId(const QString& key) { m_loadMoreMsgId = key; }
    void SetShowSenderName(bool show) { m_showSenderName = show; }
    [[nodiscard]] bool IsMultiSelectMode() const { return m_multiSelectMode; }
    [[nodiscard]] bool IsShowSenderName() const { return m_showSenderName; }

    // What the items of this list need to know of their list, set by the list's owner.
    void SetListContext(const MsgListContext& context) { m_context = context; }
    [[nodiscard]] const MsgListContext& ListContext() const { return m_context; }
    // The signed-in user (asked of the models the first time when not set).
    [[nodiscard]] qint64 SelfGid() const;

    // Whether the checked state of a row is set (multi-select).
    [[nodiscard]] bool IsRowChecked(int row) const;

signals:
    void onLoadMoreMsgAtTop(QString sessId, double msgId, int fromType);
    void onLoadMoreMsgAtBottom(QString sessId, double fromMsgId, int type);
    void onResendMsg(CMsgInfo msg);
    void onDeleteFailedMsg(CMsgInfo msg);
    void onVoteWidgetClick(CMsgInfo msg);
    void onDeleteLocalMsgList(QString sessId, std::vector<qreal> msgIdList, std::vector<QString> msgReqIds);
    void onRevokeSelfMsg(CMsgInfo msg);
    void onConnectRemoteDesktop(CMsgInfo msg);
    void onRelpyMsgClicked(CMsgInfo msg);
    void onForwardOneMsg(CMsgInfo msg);
    void onDownloadBtnClicked(CMsgInfo& msg);
    void onOpenNetDiskShareLink(CMsgInfo msg);
    void onOpenOnlineDocLink(CMsgInfo msg);
    void onSaveAsBtnClicked(CMsgInfo& msg, QString path);
    void onCancelBtnClicked(CMsgInfo& msg, QString reqId, bool isSending);
    void onUIReDownloadFile(CMsgInfo msg);
    void onOpenLinkAction(QString url);
    void onAvatarMenu(int64_t gid);
    void onUICopy();
    void onUserImgClicked(int64_t gid, QPoint pos);
    void onOnlineDocFirstBtnClicked(CMsgInfo msg);
    void onOnlineDocSecondBtnClicked(CMsgInfo msg);
    void onOnlineDocThirdBtnClicked(CMsgInfo msg);
    void onOnlineDocFourthBtnClicked(CMsgInfo msg);
    void onTotalMsgViewWndClicked(CMsgInfo msg);
    void onReEditMsg(CMsgInfo msg);
    void onOpenSysMessageWnd(CMsgInfo msg);
    void onMultiSelectAction(QPoint pos);
    void onShowMsgListRecordDetailWnd(CMsgInfo msg);
    void onShowMsgContextMenu(CMsgInfo msg, int contextMenuType, QWidget* msgWidget, QPoint pos);
    void onShowMsgFileWidgetContextMenu(CMsgInfo msg, int fileState, QWidget* msgWidget);
    void onShowMsgFileWidgetContextMenu(CMsgInfo msg, int fileState);
    void onShowMsgRdpWidgetContextMenu(CMsgInfo msg, int fileState);
    void onUiShowAppLinkWidgetContextMenu(CMsgInfo msg, QWidget* msgWidget);
    void onUiShowAppLinkWidgetContextMenu(CMsgInfo msg);
    void onReceiptDetailBtnClicked(CMsgInfo msg);
    void onUIMsgLinkSingleSignOn(int32_t mode, QString url, int32_t application);
    void onUIJumpToAppLinkUrl(QString sessId, QString appLinkOrUrl);
    void onUiJumpToMpNewsLinkUrl(QString sessId, QString appLinkOrUrl);
    void onUIExlinkClick(QString sessId, QString params);
    void onUIJumpToEntMailUrl(QString sessId);
    void onAutoDownloadFile(CMsgInfo msg);
    void onUIRelpyBtnClicked(CMsgInfo msg);
    void onUpdateRdpMsgState(CMsgInfo msg);
    void onDropFileUrl(const QMimeData* mimeData);
    // own: the delegate marks the voice read itself; tests watch it
    void onAudioMsgPlayed(QString reqId, QString sessionId, qint64 msgId);
    // Rows were hidden or shown again by the pairing below; TakeRowsShownChanged names them.
    void onRowsShownChanged();

public slots:
    // Items send it when their multi-select check box changes.
    void _onMsgSelectStateChange(CMsgInfo msg, int state);
    void _onResendMsg(CMsgInfo msg);
    // A voice message was played for the first time: its row and the session store learn it.
    void _onAudioPlayed(QString reqId, QString sessionId, qint64 msgId);

private:
    // The height of a text row, measured on an item of the delegate's own that is never shown.
    // fit: where the text was fitted, for the row's cell.
    int _textHeight(CTableView* table, const CMsgInfo& msg, bool own, CMsgTextItem::Fit* fit);
    [[nodiscard]] int _estimatedTextHeight(CTableView* table, const CMsgInfo& msg, bool own) const;
    // The picture or video cell; msg is the row's copy, completed on the way.
    class IMsgBaseItem* _cellForRdp(CTableView* table, CMsgInfo& msg, bool own, const QString& identifier);
    class IMsgBaseItem* _cellForAudio(CTableView* table, CMsgInfo& msg, const QString& identifier);
    class IMsgBaseItem* _cellForMedia(CTableView* table, CMsgInfo& msg, const QString& identifier);
    // The row's message when the row has a cell (it exists and is not deleted).
    [[nodiscard]] const CMsgInfo* _shownRow(const CTableIndexPath& indexPath) const;
    // The measured height of a row, before the session-type extra; no item widget per height.
    int _measureHeight(CTableView* table, const CMsgInfo& msg, CMsgTextItem::Fit* fit);
    [[nodiscard]] static QString _heightKey(const CMsgInfo& msg);
    // The text of a recall or operation notice.
    [[nodiscard]] QString _noticeText(const CMsgInfo& msg) const;
    // Corrects a file message's state against its file on disk and starts the automatic download.
    void _checkFileState(CMsgInfo& msg);
    // Received messages name their sender in groups and where the owner asks for names.
    [[nodiscard]] bool _showsName(const CMsgInfo& msg, bool own) const;

    // One's own message received while a row of its words is still being sent may be that send
    // (its push comes before the send's answer): the row alone is drawn for both, and the message
    // stays listed, hidden (isDelete of the list's copy), until the row is answered, fails or goes.
    // Display only; a failed row never pairs. pageRows: the rows came with a page, drawn before,
    // so any message after their parent may be theirs.
    void _pairSendingRows(bool pageRows = false);
    // Hides the rows hit names, and a time divider left with nothing to show under it; the rows
    // that changed, in order.
    std::vector<int> _hideRows(const std::function<bool(size_t, const CMsgInfo&)>& hit);
    // The row at `at` was answered with its server id.
    void _settleInPlace(size_t at);

    std::vector<CMsgInfo> m_msgInfoList;
    // Hidden message id -> the request id of the sending row drawn for it.
    std::map<double, QString> m_pairedPushes;
    // Sending row -> the newest message listed when it was drawn: only later ones may be its send.
    std::map<QString, double> m_sendingFloors;
    std::vector<double> m_shownChanged;
    std::vector<qint64> m_dividersShownChanged; // by their time
    bool m_multiSelectMode = false;
    bool m_showSenderName = false;
    bool m_hideHistoryTip = false;
    mutable qint64 m_selfGid = 0; // read from the model context on first use
    QString m_loadMoreMsgId;
    std::vector<OnlineDocBtnInfo> m_onlineDocBtnInfoList;
    MsgListContext m_context;
    // Multi-select check flags by row key (message id above 0, else request id): the record has
    // no field of its own for them.
    QMap<QString, bool> m_checked;
    // Text rows are measured on items of the delegate's own, never shown: one per side, since an
    // own bubble leaves room for its receipt button.
    std::unique_ptr<CMsgTextItem> m_measureItem;
    std::unique_ptr<CMsgTextItem> m_measureOwnItem;
    // What a row's height was measured from; measured again when any of it or the width changes.
    struct HeightKey {
        int width = 0;
        QString content;
        QString text;
        int fileState = 0;
        int sendState = 0;
        int unreadReceipts = 0;
        int readState = 0;
        int msgType = 0;
        int sessType = 0;
        qint64 sender = 0;
        bool operator==(const HeightKey& o) const
        {
            return width == o.width && msgType == o.msgType && sessType == o.sessType && sender == o.sender && fileState == o.fileState && sendState == o.sendState
                   && unreadReceipts == o.unreadReceipts && readState == o.readState && content == o.content
                   && text == o.text;
        }
    };
    struct MeasuredHeight {
        HeightKey key;
        int height = 0;
        // A text row's fit on the measuring item: its cell lays the same text out once, at it.
        CMsgTextItem::Fit fit;
    };
    [[nodiscard]] static HeightKey _heightKeyOf(const CMsgInfo& msg, int width);
    QHash<QString, MeasuredHeight> m_heights;

    // A text row coming near the view (no cell yet) is measured on a cell of the table's own, kept
    // hidden and out of reuse, that becomes the row's cell when the row comes into view: its text
    // is laid out once for both. The oldest are given back for reuse past kMostPrepared.
    static constexpr int kMostPrepared = 32;
    struct PreparedCell {
        HeightKey key;
        QPointer<CMsgTextItem> cell;
        CMsgInfo msg; // as the cell was filled from it
    };
    [[nodiscard]] bool _preparesCell(CTableView* table, const CTableIndexPath& indexPath, const CMsgInfo& msg) const;
    int _prepareTextCell(CTableView* table, const CMsgInfo& msg, const HeightKey& key, CMsgTextItem::Fit* fit);
    // The row's prepared cell, when it was filled from the message as it is now at the table's width.
    [[nodiscard]] CMsgTextItem* _takePrepared(CTableView* table, const CMsgInfo& msg, CMsgInfo* filledFrom);
    void _releasePrepared();
    static void _setTextFields(CMsgTextItem* text, const CMsgInfo& msg);
    // The text cell's own part of the row: everything but what the common set-up does.
    void _fillText(CTableView* table, CMsgTextItem* text, CMsgInfo& msg, const CMsgTextItem::Fit& measured,
                   bool measureOnly);
    QHash<QString, PreparedCell> m_prepared;
    std::deque<QString> m_preparedOrder; // oldest first
};
