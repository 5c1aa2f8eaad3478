// The input as outgoing messages, the drafts, receipts, and the messages the model pushes.

#include "im_controller.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/im_wnd.h"
#include "ui/message_list/items/msg_base_item.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/message_list/table_view/table_view_cell.h"

#include "client_utils/sensitive_words.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "data/text_edit_packer.h"
#include "model/app_model.h"
#include "model/login_info.h"
#include "model/session_model.h"
#include "model/setting_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include "custom_message_box.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Turns the input box into outgoing or draft messages, and applies drafts, receipts, pushed
// messages and session changes to the chat window. The input path goes from the window's packers
// to a list of CMsgInfo, and the draft cache takes that same list through draft mode 1. Pushed
// messages go the other way: their receipt ids are recorded first, then new rows are drawn, then
// the chat is marked read. Most of the shared state is kept in maps keyed by session id, and the
// window is fetched again on each call because it may be absent. Stored drafts must be loaded
// before any draft is written back.
bool isBlankReply(const CTextEditPacker& packer)
{
    // A type 1 segment counts as content by itself, while a type 0 segment counts only when its
    // text has something visible. Other types do not count, so a reply holding only spaces, or no
    // segments at all, is blank.
    for (const UISegmentPtr& segment : packer.GetSegments()) {
        if (!segment) {
            continue;
        }
        if (segment->type == 1) {
            return false;
        }
        if (segment->type == 0) {
            const auto text = SegmentAs<UITxtSegment>(segment);
            if (text && ClientUtils::HasVisibleText(text->text)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Fills out with one message per packer and returns a kInput code. The list is cleared first, so
// the early returns leave it empty, and a missing window gives kInputOk with no messages. Callers
// have to look at the list as well as the code.
int CIMController::GetInputTextEditMsgList(std::vector<CMsgInfo>& out, int draftMode)
{
    out.clear();
    CIMWnd* wnd = _imWnd();
    if (!wnd) {
        return kInputOk;
    }
    std::vector<CTextEditPacker> packers;
    const int filtered = wnd->GetTextEditPackerList(packers, draftMode == 1);
    // Result 2 stops here with nothing built; result 1 shows the tip and carries on with the
    // packers that were returned.
    if (filtered == 2) {
        return kInputBlocked;
    }
    if (filtered == 1) {
        _showTipWnd(tr("The message sent contains sensitive words and has been blocked"), QString(), 3000);
    }
    // Only a lone packer is tested: a reference with nothing visible typed under it is refused.
    // With two or more packers the test is skipped.
    if (packers.size() == 1 && packers.front().HasReference() && isBlankReply(packers.front())) {
        return kInputBlankReply;
    }
    // A draft keeps what was typed, however long: the limit is the send road's.
    if (draftMode != 1) {
        for (const CTextEditPacker& packer : packers) {
            // The limit is applied to each packer by itself, not to their sum, and a text of
            // exactly kMaxInputChars passes. One packer over the limit stops the whole input
            // before any message is built.
            if (packer.GetTextLength() > kMaxInputChars) {
                CCustomMessageBox::showInformation(nullptr, QString(), tr("Word count exceeds limit!"),
                                                   QMessageBox::Ok);
                return kInputTooLong;
            }
        }
    }
    AppModel* app = AppModel::GetInstance();
    const LoginInfo login = app->GetLoginInfo();
    // The controller's own gid may still be 0, in which case the app model's gid is used, so the
    // sender is filled from whichever is known.
    const qint64 myGid = m_myGid != 0 ? m_myGid : app->GetGid();
    for (CTextEditPacker& packer : packers) {
        CMsgInfo msg;
        msg.sessionId = m_curSessId;
        msg.sender = myGid;
        msg.senderName = login.chsName;
        msg.senderAccount = login.account;
        msg.sendTime = QDateTime::currentMSecsSinceEpoch();
        msg.content = packer.ToContentJson();
        msg.msgType = packer.msgType;
        msg.SetHasImage(packer.HasImage());
        for (const AtUser& at : packer.GetAtList()) {
            msg.atGidToName.push_back({at.gid, at.name});
        }
        const QString path = packer.GetFilePath();
        // An image whose file is missing still becomes a message, with an empty file path and a
        // log line. The file types below are stricter and drop the message instead.
        if (packer.HasImage()) {
            if (QFile::exists(path)) {
                msg.fileInfo.filePath = path;
                msg.fileInfo.fileSize = QFileInfo(path).size();
            } else {
                ZLOG_INFO << "the filePath not exist:" << path;
            }
        } else if (msg.msgType == kMsgTypeFile || msg.msgType == kMsgTypeAppFile || msg.msgType == 29) {
            const QFileInfo info(path);
            if (!info.exists()) {
                // The packer is skipped, so out can hold fewer messages than there were packers,
                // or none, while the result is still kInputOk.
                continue;
            }
            msg.fileInfo.fileSize = info.size();
            // A directory is recorded in both folderPath and filePath, a plain file in filePath
            // only, so a filled folderPath tells the two apart.
            if (info.isDir()) {
                msg.fileInfo.folderPath = path;
            }
            msg.fileInfo.filePath = path;
        } else if (msg.msgType == kMsgTypeRichText) {
            const QFileInfo info(path);
            // Rich text may come without a file: an empty path gives size 0, and QFileInfo also
            // reports 0 for a file that does not exist. The path is stored only when the file is
            // there.
            msg.fileInfo.fileSize = path.isEmpty() ? 0 : info.size();
            if (!path.isEmpty() && info.exists()) {
                msg.fileInfo.filePath = path;
            }
        }
        // Each message gets its own request id, even when one input is split into several
        // messages.
        msg.reqId = ClientUtils::CreateUuid();
        msg.sendState = 1;
        msg.ParseContent();
        out.push_back(std::move(msg));
    }
    return kInputOk;
}

void CIMController::_cacheInputDraft()
{
    CIMWnd* wnd = _imWnd();
    if (!wnd) {
        return;
    }
    // The draft is filed under the session the window shows, and without a window or a session id
    // the cached drafts stay as they are.
    const QString sessId = wnd->GetSessionId();
    if (sessId.isEmpty()) {
        return;
    }
    std::vector<CMsgInfo> list;
    GetInputTextEditMsgList(list, 1);
    // An empty result removes the entry, so clearing the input also clears its draft. Otherwise
    // the new list replaces the earlier one whole.
    if (list.empty()) {
        m_sessDraftMap.erase(sessId);
    } else {
        m_sessDraftMap[sessId] = std::move(list);
    }
}

// Builds one object whose "draft" array has an entry per session, each with its id and its
// messages. No drafts give an empty array, not a missing key. Mention names are trimmed only in
// this output; the cached messages keep them as typed.
QJsonObject CIMController::DraftsToJson(const std::map<QString, CMsgInfoList>& drafts)
{
    QJsonArray sessions;
    for (const auto& [sessId, msgs] : drafts) {
        QJsonArray list;
        for (const CMsgInfo& msg : msgs) {
            QJsonArray ats;
            for (const AtGidToName& at : msg.atGidToName) {
                // QJsonValue takes numbers as double here, so a gid is exact only up to 2^53.
                ats.append(QJsonObject{{QStringLiteral("atGid"), static_cast<double>(at.atGid)},
                                       {QStringLiteral("atName"), at.atName.trimmed()}});
            }
            list.append(QJsonObject{{QStringLiteral("jsonContent"), msg.content},
                                    {QStringLiteral("content"), msg.text},
                                    {QStringLiteral("filePath"), msg.fileInfo.filePath},
                                    {QStringLiteral("folderPath"), msg.fileInfo.folderPath},
                                    {QStringLiteral("fileId"), msg.fileInfo.fileId},
                                    {QStringLiteral("fileName"), msg.fileInfo.fileName},
                                    {QStringLiteral("msgType"), msg.msgType},
                                    {QStringLiteral("atGidToName"), ats}});
        }
        sessions.append(QJsonObject{{QStringLiteral("sessId"), sessId}, {QStringLiteral("msgList"), list}});
    }
    return QJsonObject{{QStringLiteral("draft"), sessions}};
}

void CIMController::SaveDraft()
{
    if (m_myGid == 0) {
        return;
    }
    // The open input is cached before the loaded check, so text typed early is at least held in
    // memory and SetSessDraftList can merge it later.
    _cacheInputDraft();
    // Until the stored drafts were read, writing would replace them with this run's few.
    if (!m_draftsLoaded) {
        ZLOG_INFO << "drafts not saved: the stored ones are not loaded yet";
        return;
    }
    if (m_sessionModel) {
        m_sessionModel->SaveSessDraft(DraftsToJson(m_sessDraftMap));
    }
}

void CIMController::SetSessDraftList(std::map<QString, CMsgInfoList>&& drafts)
{
    // Drafts typed before the stored ones arrived are newer: they win.
    for (auto& [sessId, msgs] : m_sessDraftMap) {
        // With stored drafts for A and B and typed ones for B and C, the merge keeps A as stored,
        // B as typed, and adds C.
        drafts[sessId] = std::move(msgs);
    }
    m_sessDraftMap = std::move(drafts);
    // From here on SaveDraft may write, because the map now holds the stored drafts as well as
    // this run's.
    m_draftsLoaded = true;
}

// Gives only the first message of a draft, even if the draft holds several. On false, out is left
// untouched.
bool CIMController::GetSessDraft(const QString& sessId, CMsgInfo& out) const
{
    const auto it = m_sessDraftMap.find(sessId);
    if (it == m_sessDraftMap.end() || it->second.empty()) {
        return false;
    }
    out = it->second.front();
    return true;
}

void CIMController::_onGetSentiveWordsSuccess(SentiveWordsInfo sentiveWords)
{
    m_sensitiveWords = sentiveWords;
    SetSensitiveWordsOnOff(sentiveWords.onOff);
    SetSensitiveWordsInterceptMode(sentiveWords.interceptMode);
    SetSensitiveWords(sentiveWords.words);
}

void CIMController::_onInputRicheditFontChanged(RichEditFont font)
{
    if (CIMWnd* wnd = _imWnd()) {
        wnd->SetInputFont(font);
    }
}

void CIMController::_onGetOnlineDocBtnInfoListSucc(qint64 /*version*/, OnlineDocBtnInfoList list, int32_t docSendMode,
                                                   QString previewUrl)
{
    // Only modes 1 to 3 are accepted. With a value such as 4 the earlier mode stays in force,
    // while the preview address and button list below are still replaced.
    if (docSendMode >= 1 && docSendMode <= 3) {
        m_docSendMode = docSendMode;
    } else {
        ZLOG_WARNING << "docSendMode value is error,decSendMode :" << docSendMode;
    }
    m_docPreviewUrl = previewUrl;
    m_onlineDocBtnList = list;
    if (CIMWnd* wnd = _imWnd()) {
        wnd->SetOnlineDocBtnInfoList(m_onlineDocBtnList);
    }
}

// --- receipts

void CIMController::_updateReceiptMsgIds(const QString& sessId, const CMsgInfoList& msgs)
{
    QVector<qint64>& ids = m_receiptSessMap[sessId];
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    // One pass over the list and one over the page: any sender can ask for receipts, so the list
    // can be long.
    QSet<qint64> settled;
    QVector<qint64> added;
    for (const CMsgInfo& msg : msgs) {
        if (msg.receiptMap.isEmpty()) {
            continue;
        }
        const qint64 id = static_cast<qint64>(msg.msgId);
        const auto mine = msg.receiptMap.constFind(myGid);
        // My entry in the receipt map with a false value means my receipt is still due. A true
        // value, or no entry for me, settles the message and takes its id off the waiting list.
        if (mine != msg.receiptMap.cend() && !mine.value()) {
            added.append(id);
            settled.remove(id);
        } else {
            settled.insert(id);
        }
    }
    if (!settled.isEmpty()) {
        ids.erase(std::remove_if(ids.begin(), ids.end(), [&settled](qint64 id) { return settled.contains(id); }),
                  ids.end());
    }
    // A page read again adds nothing twice.
    QSet<qint64> known(ids.begin(), ids.end());
    for (const qint64 id : added) {
        if (!known.contains(id)) {
            known.insert(id);
            ids.append(id);
        }
    }
}

void CIMController::_checkAndUpdateReceiptMsgStatus(const QString& sessId)
{
    const int type = m_sessInfoCache[sessId].type;
    // Receipts are reported only for these four session types; other types leave before the window
    // is touched.
    if (type != 0 && type != 10 && type != 1 && type != 11) {
        return;
    }
    CIMWnd* wnd = _imWnd();
    if (!wnd || !wnd->GetMsgListDelegate() || !wnd->GetMsgListWidget()) {
        return;
    }
    const auto waiting = m_receiptSessMap.constFind(sessId);
    if (waiting == m_receiptSessMap.cend() || waiting->isEmpty()) {
        return;
    }
    // The rows on screen are few; the waiting ids may be many: each is looked at once.
    const QSet<qint64> waitingIds(waiting->begin(), waiting->end());
    QSet<qint64> visible;
    for (CTableViewCell* cell : wnd->GetMsgListWidget()->GetVisibleCells()) {
        // Rows that are not messages fail the cast, and recycled cells are passed over because
        // they no longer stand for a row on screen.
        const auto* item = dynamic_cast<const IMsgBaseItem*>(cell);
        if (item && !cell->IsRecycled() && waitingIds.contains(item->GetMsgId())) {
            visible.insert(item->GetMsgId());
        }
    }
    // The ids stay until a later list shows them read; the same rows are not asked for again
    // until the rows change.
    if (visible.isEmpty() || !QApplication::focusWidget() || !m_sessionModel) {
        return;
    }
    QSet<qint64>& asked = m_receiptAsked[sessId];
    // The set is compared and replaced whole. After asking for 5 and 7, the same two rows send
    // nothing; scrolling to 7 and 9 sends both, and scrolling back to 5 and 7 sends those again.
    if (visible == asked) {
        return;
    }
    asked = visible;
    m_sessionModel->SetSessMsgsReceiptHasRead(sessId, visible);
}

void CIMController::_onUpdateReceiptStatus(CMsgInfoList msgList)
{
    CIMWnd* wnd = _imWnd();
    if (!wnd) {
        return;
    }
    for (const CMsgInfo& msg : msgList) {
        // The batch may mix sessions, and only messages of the current one are passed to the
        // window.
        if (msg.sessionId == m_curSessId) {
            wnd->UpdateReceiptStatus(msg.receiptMap, static_cast<qint64>(msg.msgId));
        }
    }
}

void CIMController::_onReceiptDetailBtnClicked(CMsgInfo msgInfo)
{
    if (m_hooks.showReceiptDetail) {
        m_hooks.showReceiptDetail(static_cast<qint64>(msgInfo.msgId), msgInfo.sessionId);
    } else {
        ZLOG_INFO << "receipt detail: no window to show it";
    }
}

void CIMController::_onUpdateSpecialMsgHasReadDone(QString /*reqId*/, QString sessId, qint64 msgId)
{
    CIMWnd* wnd = _imWnd();
    if (!wnd || !wnd->GetMsgListDelegate()) {
        return;
    }
    // System session ids pass even when the window's own id differs; other ids must match the chat
    // shown.
    if (!ClientUtils::IsSystemSessId(sessId) && wnd->GetSessionId() != sessId) {
        return;
    }
    MsgListDelegate* delegate = wnd->GetMsgListDelegate();
    delegate->SetAudioMsgPlayed(static_cast<double>(msgId));
    const CTableIndexPath path = delegate->IndexPathForMsgId(static_cast<double>(msgId));
    // The played mark is set on the delegate either way, but the row is redrawn only if the list
    // currently has it.
    if (path.IsValid() && wnd->GetMsgListWidget()) {
        wnd->GetMsgListWidget()->ReloadRowAtIndexPath(path);
    }
}

// --- pushed messages and session changes

void CIMController::_onNewMessage(QString sessionId, CMsgInfoList msgList)
{
    if (msgList.empty()) {
        return;
    }
    const bool shake = std::any_of(msgList.begin(), msgList.end(), [](const CMsgInfo& msg) { return IsShakeMsg(msg); });
    const bool shakeAllowed = shake && m_settingModel && m_settingModel->GetIsAllowRecvWinShake();
    CIMWnd* wnd = _imWnd();
    const bool shown = wnd && wnd->GetSessionId() == sessionId;
    // An allowed shake for a chat not on screen opens that session and shakes the window. Its
    // messages are not drawn here, since the method returns before the drawing below.
    if (shakeAllowed && !shown) {
        if (m_sessionModel) {
            m_sessionModel->OpenSess(ClientUtils::CreateUuid(), sessionId);
        }
        ShakeWnd();
        return;
    }
    if (!shown) {
        return;
    }
    _updateReceiptMsgIds(sessionId, msgList);
    _showNewerMsgs(sessionId, msgList, true);
    if (shakeAllowed) {
        ShakeWnd();
    }
}

// Messages below the chat's newest row, pushed or brought by a page read under it. A page read can
// store a message before its push comes, and that push is then dropped as already stored: so when
// the window holds the newest message the chat was given, a page's rows are arrivals and are drawn
// as a push draws them. Each row is drawn once, in order of id.
void CIMController::_showNewerMsgs(const QString& sessId, CMsgInfoList msgs, bool pushed)
{
    CIMWnd* wnd = _imWnd();
    MsgListDelegate* delegate = wnd ? wnd->GetMsgListDelegate() : nullptr;
    if (!delegate || wnd->GetSessionId() != sessId) {
        return;
    }
    qint64 minShown = 0;
    qint64 maxShown = 0;
    int count = 0;
    wnd->GetMsgIdRange(minShown, maxShown, count);
    // An empty window counts as being at the newest message. Otherwise its highest id must reach
    // the newest id known for the session.
    const bool atNewest = maxShown == 0 || maxShown >= SessNewestMsgId(sessId);
    // Copied before the filter below, which can empty the list; the read mark still needs the last
    // message that was handed in. The list must therefore not be empty on entry, as back() has no
    // meaning then.
    const CMsgInfo given = msgs.back();
    // Drops messages whose id already has a row. Those with an id of 0 or less cannot be matched
    // this way and are kept.
    msgs.erase(std::remove_if(msgs.begin(), msgs.end(),
                              [delegate](const CMsgInfo& msg) {
                                  return msg.msgId > 0 && delegate->IndexPathForMsgId(msg.msgId).IsValid();
                              }),
               msgs.end());
    if (msgs.empty()) {
        if (pushed) {
            _markShownRead(sessId, given);
        }
        return;
    }
    for (CMsgInfo& msg : msgs) {
        FillOptNoticeText(msg);
    }
    if (!pushed && !atNewest) {
        // The reader pages down through older history: the rows wait below, the view stays.
        wnd->InsertHistoryMsgList(msgs, false);
        return;
    }
    const int n = static_cast<int>(msgs.size());
    const CMsgInfo& last = msgs.back();
    const double lastId = last.msgId;
    // The last id must lie at least n past the highest shown. With 100 shown, new messages 101 and
    // 102 give a distance of 2 for n = 2 and are inserted. If 99 and 101 are new, the distance is
    // 1, so they are not appended as rows.
    if (maxShown == 0 || std::abs(lastId - static_cast<double>(maxShown)) >= n) {
        for (CMsgInfo& msg : msgs) {
            if (msg.reqId.isEmpty()) {
                msg.reqId = ClientUtils::CreateUuid();
            }
            wnd->InsertMsg(msg);
            // Fractional ids and ids not above 0 do not move the session's newest id, which stays
            // a whole message id.
            if (msg.msgId > 0 && !IsFractionalId(msg.msgId)) {
                m_sessNewestMsgId[sessId] = static_cast<qint64>(msg.msgId);
            }
        }
    } else if (static_cast<qint64>(lastId) != maxShown) {
        const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
        for (const CMsgInfo& msg : msgs) {
            // My own messages are left out, so only those from others are handed to AddNewMsgList.
            if (msg.sender != myGid) {
                wnd->AddNewMsgList(sessId, static_cast<qint64>(msg.msgId));
            }
        }
        ZLOG_INFO << "show relpy msg,should not insert new msg";
    }
    _markShownRead(sessId, last);
}

void CIMController::_markShownRead(const QString& sessId, const CMsgInfo& newest)
{
    // An answer that comes while the window is minimised stays unread until the chat is back.
    if (_isMainWndActive() && IsSessInSight(sessId) && m_sessionModel && newest.msgId > 0) {
        m_sessionModel->UpdateLastReadMsgId(sessId, static_cast<qint64>(newest.msgId), newest.sendTime);
    }
}

void CIMController::_onSessionChanged(CSessionInfo sessInfo)
{
    m_sessInfoCache[sessInfo.sessionId] = sessInfo;
}

void CIMController::_onRecvSessChangedSucc(CSessionInfo sessInfo, IMShowInfo showInfo, CUserInfoList users)
{
    if (sessInfo.type != 1 && sessInfo.type != 11) {
        return;
    }
    CIMWnd* wnd = _imWnd();
    const bool shown = wnd && wnd->GetSessionId() == sessInfo.sessionId;
    if (shown) {
        m_curSessInfo = sessInfo;
        wnd->UpdateSessInfo(sessInfo);
    }
    CSessionInfo cached;
    if (_getCacheSessInfo(sessInfo.sessionId, cached)) {
        for (const qint64 gid : cached.members) {
            if (gid == m_myGid && sessInfo.members.count(gid) == 0) {
                return;
            }
        }
    }
    if (!shown) {
        return;
    }
    m_sessInfoCache[sessInfo.sessionId] = sessInfo;
    for (const CUserInfo& user : users) {
        m_userInfoCache[user.gid] = user;
    }
    m_imShowInfoCache[sessInfo.sessionId] = showInfo;
    const bool isOwner = sessInfo.initiator == m_myGid;
    // An initiator of 0 means no owner is known, so it never counts as present among the members.
    const bool ownerIn = sessInfo.initiator != 0 && sessInfo.members.count(sessInfo.initiator) != 0;
    bool wasOwner = false;
    bool wasIn = false;
    int right = 0;
    wnd->GetSessRight(wasOwner, wasIn, right);
    // The rights are set again only when one of the three values differs from what the window
    // holds.
    if (wasOwner != isOwner || wasIn != ownerIn || right != sessInfo.right) {
        wnd->SetSessRight(isOwner, ownerIn, sessInfo.right);
    }
    const bool isAdmin = sessInfo.adminList.count(m_myGid) != 0;
    wnd->SetMainTitle(showInfo.title);
    if (_isMuteSess(sessInfo.sessionId)) {
        // The mute rule whole: owners, admins and the exempt members keep the input.
        wnd->SetInputForbidden(MuteBlocksInput(true, GetMemberRole(sessInfo.sessionId, m_myGid),
                                               m_sessMuteMap.value(sessInfo.sessionId), m_myGid));
    }
    wnd->SetAnnounceEditable(isOwner || isAdmin);
    _updateMultiPaticipantList(sessInfo.sessionId);
}

void CIMController::_onUIOutputRichEditScrollChanged(QString sessId)
{
    // This check comes first because the rest of the method uses m_imWnd without a null test.
    if (!_isSessWndVisible(sessId) || !m_imWnd->IsMsgListLoaded()) {
        return;
    }
    m_imWnd->UpdateMsgTips();
    QWidget* main = _mainWnd();
    if (main && main->isVisible()) {
        _checkAndUpdateReceiptMsgStatus(sessId);
    }
    // A mention scrolled into view is seen: the tip counts the others.
    const QList<qint64> mentions = m_imWnd->GetAtMsgList();
    if (!mentions.isEmpty()) {
        QSet<qint64> onScreen;
        if (CTableView* view = m_imWnd->GetMsgListWidget()) {
            for (CTableViewCell* cell : view->GetVisibleCells()) {
                if (const auto* item = dynamic_cast<const IMsgBaseItem*>(cell); item && !cell->IsRecycled()) {
                    onScreen.insert(item->GetMsgId());
                }
            }
        }
        // The loop runs over a local list, so removing a mention from the window does not disturb
        // the iteration.
        for (const qint64 id : mentions) {
            if (onScreen.contains(id)) {
                m_imWnd->RemoveAtMsgId(id, sessId);
            }
        }
    }
    // Called after the removals, so the tip reflects only what is left, and also when there were
    // no mentions at all.
    m_imWnd->ShowAtTip(sessId);
}
