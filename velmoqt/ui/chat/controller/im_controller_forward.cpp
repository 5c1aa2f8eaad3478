// The chat controller's forwarding: checked or single messages one by one or combined into a
// chat-history message, and the document and net-disk shares of the enterprise-app pages.

#include "im_controller.h"

#include "client_utils/file_helpers.h"
#include "client_utils/sensitive_words.h"
#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "client_utils/untrusted_json.h"
#include "client_utils/user_lookup.h"
#include "client_utils/user_texts.h"
#include "data/json_read.h"
#include "ui/pickers/forward_select_sess_controller.h"
#include "core/log_message.h"
#include "crashdump/qt_thread_start.h"
#include "custom_message_box.h"
#include "model/app_model.h"
#include "model/file_model.h"
#include "model/session_model.h"
#include "platform/log_stream_qt.h"
#include "ui/chat/im_wnd.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// In this mode a hit rewrites the text and the message still goes out.
constexpr int kSensitiveMask = 1;
// In this mode a message with a hit is left out of the forward and its text is not rewritten.
constexpr int kSensitiveBlock = 2;

// Picks the messages whose file needs a fresh key and perhaps an upload before a forwarded copy
// may be sent.
bool IsFileLike(int msgType)
{
    return msgType == kMsgTypeFile || msgType == kMsgTypeLargeFile;
}

// Text that does not parse, or whose top level is not an object, gives an empty object, so callers
// read missing fields as defaults and need no error branch.
QJsonObject ParseObject(const QString& json)
{
    return ClientUtils::ParseUntrustedJson(json.toUtf8()).object();
}

} // namespace

void CIMController::_connectForwardModels()
{
    // Without a session model there are no answers to wait for; call this once the model is set.
    if (!m_sessionModel) {
        return;
    }
    // One handler for every combined forward: the tip waits for the server's answer.
    _check(connect(m_sessionModel.get(), &CSessionModel::onSendMsgSucc, this,
                   [this](QString reqId, CMsgInfo) {
                       // remove() tells whether this request was a combined forward with a hit and
                       // forgets it in the same step, so one answer gives at most one tip. It
                       // stands first so that the id is forgotten in other modes too.
                       if (m_combineSensitiveReqIds.remove(reqId) &&
                           GetSensitiveWordsInterceptMode() == kSensitiveMask) {
                           _showTipWnd(tr("The message you edited contains sensitive words and has been blocked"),
                                       QString(), 3000);
                       }
                   }),
           "onSendMsgSucc (combined forwards)");
}

bool CIMController::_isMutedForMe(const QString& sessId) const
{
    if (!_isReplyMutedForMe(sessId)) {
        return false;
    }
    // Owners and administrators are not silenced by a mute.
    return GetMemberRole(sessId, m_myGid) < 1;
}

// --- filters

bool CIMController::FilterSensitiveWordsInMsg(CMsgInfo& msg, int shownSessType)
{
    // With the feature off, the message stays untouched and reports no hit, whatever the mode is.
    if (!GetSensitiveWordsOnOff()) {
        return false;
    }
    QJsonObject content = ParseObject(msg.content);
    bool hit = false;
    // In this session type the text is a single object with a "content" string, not an array of
    // runs, so it needs a branch of its own.
    if (shownSessType == 6 && content.value(QStringLiteral("text")).isObject()) {
        QJsonObject text = content.value(QStringLiteral("text")).toObject();
        if (text.contains(QStringLiteral("content"))) {
            QString s = text.value(QStringLiteral("content")).toString();
            hit = FilterSensitiveWords(s);
            text.insert(QStringLiteral("content"), s);
            content.insert(QStringLiteral("text"), text);
        }
    } else {
        QJsonArray text = content.value(QStringLiteral("text")).toArray();
        for (int i = 0; i < text.size(); ++i) {
            QJsonObject seg = text.at(i).toObject();
            if (!seg.contains(QStringLiteral("txt"))) {
                continue;
            }
            QString s = seg.value(QStringLiteral("txt")).toString();
            // The filter call stands before "|| hit" on purpose: the other way round,
            // short-circuiting would skip the remaining runs after the first hit and leave their
            // words unmasked.
            hit = FilterSensitiveWords(s) || hit;
            seg.insert(QStringLiteral("txt"), s);
            text.replace(i, seg);
        }
        content.insert(QStringLiteral("text"), text);
    }
    // The message is changed in mask mode alone; in other modes the caller gets just the return
    // value and the text stays as it was.
    if (hit && GetSensitiveWordsInterceptMode() == kSensitiveMask) {
        msg.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
        // The segments still reflect the old text. They are emptied and the parsed mark is cleared
        // so that ParseContent builds them from the new content.
        msg.segments.clear();
        msg.SetContentParsed(false);
        msg.ParseContent();
    }
    return hit;
}

// Splits the selection into messages that can go out and a text naming the kinds that cannot, and
// returns whether sensitive words were found. Order is kept, and masking works on copies, so the
// caller's list stays as it was.
bool CIMController::FilterMsgListForForward(const CMsgInfoList& msgs, bool isCombine, qint64 myGid,
                                            int shownSessType, CMsgInfoList& filtered, QString& unsupported)
{
    QStringList refused;
    bool anySensitive = false;
    const bool blockMode = GetSensitiveWordsInterceptMode() == kSensitiveBlock;
    for (const CMsgInfo& original : msgs) {
        CMsgInfo msg = original;
        const bool hit = FilterSensitiveWordsInMsg(msg, shownSessType);
        anySensitive = anySensitive || hit;
        // The message is dropped here without a reason; "Sensitive words" is added once after the
        // loop, however many messages were hit.
        if (hit && blockMode) {
            continue;
        }
        // A folder the user sent is checked at its original place, other files at their download
        // path. The same rule decides what _menuOpenFileFolder shows.
        const QString path = (msg.sender == myGid && msg.fileInfo.isFolder) ? msg.fileInfo.folderPath
                                                                             : msg.fileInfo.filePath;
        QString name;
        switch (msg.msgType) {
        case kMsgTypeFile:
        case kMsgTypeAppFile:
        case kMsgTypeLargeFile:
            // Forwarding computes the key and uploads from the local file, so one that was not
            // downloaded, or has since been deleted, cannot be sent on.
            if (path.isEmpty() || !QFileInfo::exists(path)) {
                name = tr("Undownloaded files");
            }
            break;
        case kMsgTypeVoice:
            name = tr("Voice");
            break;
        case kMsgTypeChatRecord:
            // A chat record may be forwarded by itself but not packed into another record.
            if (isCombine) {
                name = tr("Chat History");
            }
            break;
        case kMsgTypePoll:
            name = tr("Poll");
            break;
        case kMsgTypeCall:
            name = tr("Voice/Video Call");
            break;
        case 24:
            name = tr("Application links");
            break;
        case kMsgTypeLocation:
            name = tr("Location");
            break;
        default:
            break;
        }
        // An empty name means nothing spoke against the message. Refused kinds are listed once
        // each: two voice messages and a poll give "Voice/Poll".
        if (name.isEmpty()) {
            filtered.push_back(msg);
        } else if (!refused.contains(name)) {
            refused.push_back(name);
        }
    }
    if (anySensitive && blockMode) {
        refused.push_back(tr("Sensitive words"));
    }
    unsupported = refused.join(QLatin1Char('/'));
    return anySensitive;
}

// Turns a rich-text message into plain text or text with pictures, because the people mentioned
// belong to the old session. Messages of other types are left alone.
void CIMController::StripAtInfoForForward(CMsgInfo& msg)
{
    if (msg.msgType != kMsgTypeRichText) {
        return;
    }
    QJsonObject content = ParseObject(msg.content);
    content.remove(QStringLiteral("atUser"));
    // The new type goes into both the JSON and the field. They have to agree, since the content is
    // parsed again below.
    const int type = msg.HasImage() ? kMsgTypeTextImage : kMsgTypeText;
    content.insert(QStringLiteral("msgType"), type);
    msg.msgType = type;
    QJsonArray text = content.value(QStringLiteral("text")).toArray();
    for (int i = 0; i < text.size(); ++i) {
        // Removes the first run that carries a mention list and stops there; leaving at once also
        // avoids stepping on with indexes that removeAt has shifted.
        if (text.at(i).toObject().contains(QStringLiteral("atList"))) {
            text.removeAt(i);
            break;
        }
    }
    content.insert(QStringLiteral("text"), text);
    msg.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Indented));
    msg.segments.clear();
    msg.SetContentParsed(false);
    msg.ParseContent();
}

// --- the forward

void CIMController::_onForwardMsgList(QString sessId, CMsgInfoList msgList, bool isCombine)
{
    m_forwardMsgList = msgList;
    _forwardMsgListToTargetSession(sessId, msgList, isCombine);
    if (CIMWnd* wnd = _imWnd()) {
        wnd->_onExitMultiSelectModel();
    }
}

// Runs the forward up to the sending: filter the selection, let the user accept what is left out,
// pick the targets, then hand over. Cancelling the question or picking no target ends it with
// nothing sent.
void CIMController::_forwardMsgListToTargetSession(const QString& fromSessId, const CMsgInfoList& msgs, bool isCombine)
{
    if (msgs.empty()) {
        return;
    }
    // The question box and the picker both run event loops in which the controller can be
    // destroyed, so self is checked after them.
    QPointer<CIMController> self(this);
    CMsgInfoList filtered;
    QString unsupported;
    // The session type on screen decides how FilterSensitiveWordsInMsg reads the content; the
    // current session's record stands in when no window exists.
    const int shownType = m_imWnd ? m_imWnd->GetSessType() : m_curSessInfo.type;
    const bool hasSensitive = FilterMsgListForForward(msgs, isCombine, m_myGid, shownType, filtered, unsupported);
    if (!unsupported.isEmpty()) {
        const auto answer = CCustomMessageBox::showQuestion(
            _mainWnd(), tr("Tip"), tr("Of the selected messages, %1 cannot be forwarded").arg(unsupported),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        // The user may go on with the remaining messages. If the filter left none, OK has nothing
        // to forward and ends the same way as Cancel.
        if (!self || answer != QMessageBox::Ok || filtered.empty()) {
            return;
        }
    }
    if (filtered.empty()) {
        return;
    }
    bool rcaForbidden = false;
    for (const CMsgInfo& msg : filtered) {
        // One message of a special type is enough to forbid those sessions for the whole
        // selection, as it goes to the chosen targets together.
        rcaForbidden = rcaForbidden || ClientUtils::IsSpecialMsgType(msg.msgType);
    }
    QSet<QString> targets;
    if (m_forwardHooks.pickTargets) {
        targets = m_forwardHooks.pickTargets(rcaForbidden);
    } else {
        auto picker = std::make_shared<CForwardSelectSessController>();
        picker->SetRcaForbidden(rcaForbidden);
        // The callback writes into a local variable by reference, which relies on ShowSelectWnd
        // returning after the choice is made. Closing the picker without a choice leaves the set
        // empty.
        picker->SetSelectDoneCallback([&targets](const QSet<QString>& ids) { targets = ids; });
        picker->ShowSelectWnd();
    }
    if (self && !targets.isEmpty()) {
        _onForwardTargetsChosen(fromSessId, filtered, isCombine, hasSensitive, targets);
    }
}

void CIMController::_onForwardTargetsChosen(const QString& fromSessId, const CMsgInfoList& msgs, bool isCombine,
                                            bool hasSensitive, const QSet<QString>& targets)
{
    bool failed = false;
    for (const QString& target : targets) {
        // A muted target is skipped with a tip and the others still receive the messages.
        if (_isMutedForMe(target)) {
            _showTipWnd(tr("Forwarding failed, the selected session has been blocked and cannot be forwarded"),
                        QString(), 2000);
            failed = true;
            continue;
        }
        if (isCombine) {
            _forwardMsgListToTargetSessionCombine(fromSessId, msgs, target, hasSensitive);
        } else {
            _forwardMsgListOneByOne(fromSessId, msgs, target);
        }
    }
    // Says that the forward was handed over, not that the server accepted it. One muted target or
    // one sensitive hit withholds this tip.
    if (!failed && !hasSensitive) {
        _showTipWnd(tr("Forwarded successfully"), QString(), 1500);
        return;
    }
    // Combined forwards are left out here because their tip comes with the server's answer, from
    // the handler in _connectForwardModels.
    if (!isCombine && hasSensitive && GetSensitiveWordsInterceptMode() == kSensitiveMask) {
        _showTipWnd(tr("The message sent contains sensitive words and has been blocked"), QString(), 3000);
    }
}

// Makes the message a new one from the user to the target. Whatever ties it to the old session
// must be replaced, or reports for the original would be matched to the copy.
CMsgInfo CIMController::ForwardCopy(const CMsgInfo& msg, const CSessionInfo& target, qint64 myGid, qint64 nowMs)
{
    CMsgInfo copy = msg;
    // Several targets can receive the same message, so each copy needs its own request id. Until
    // the server assigns a message id, _onFileChanged finds the row by it.
    copy.reqId = ClientUtils::CreateUuid();
    copy.sessionId = target.sessionId;
    copy.sessType = target.type;
    copy.sender = myGid;
    copy.sendTime = nowMs;
    copy.msgId = 0.0;
    copy.sendState = 1;
    copy.searchStr.clear();
    // The file part repeats the session and both ids and has to match the message, or file reports
    // would lead to the wrong row.
    copy.fileInfo.sessionId = target.sessionId;
    copy.fileInfo.msgId = 0.0;
    copy.fileInfo.reqId = copy.reqId;
    StripAtInfoForForward(copy);
    if (ClientUtils::IsRcaSessType(target.type)) {
        copy.receiptMap.clear();
        copy.receipt.clear();
    }
    if (IsFileLike(copy.msgType)) {
        // The copy counts as the user's own, and _menuOpenFile refuses to download an own message
        // marked as downloaded; clearing the mark keeps that possible.
        copy.fileInfo.hasDown = false;
        if (copy.fileInfo.isFolder) {
            // Own folders are looked up by folderPath, so the copy gets the path that was valid
            // under the previous sender.
            copy.fileInfo.folderPath = copy.fileInfo.filePath;
        }
    }
    return copy;
}

void CIMController::_forwardMsgListOneByOne(const QString&, const CMsgInfoList& msgs, const QString& targetId)
{
    // Repeated here because the document and net-disk shares call this method without going
    // through _onForwardTargetsChosen.
    if (_isMutedForMe(targetId)) {
        return;
    }
    // The target's record may arrive later, so the messages are captured by value and the
    // controller through a guarded pointer.
    const QPointer<CIMController> self(this);
    _withTargetSession(targetId, [self, msgs](const CSessionInfo& target) {
        if (self) {
            self->_forwardCopies(target, msgs);
        }
    });
}

// Calls then with the target's record, at once if it is cached and otherwise after loading it.
// Callers must expect both, and may not rely on then having run when this returns.
void CIMController::_withTargetSession(const QString& targetId, std::function<void(const CSessionInfo&)> then)
{
    const auto it = m_sessInfoCache.find(targetId);
    if (it != m_sessInfoCache.end() || !m_sessionModel) {
        CSessionInfo target = it != m_sessInfoCache.end() ? it->second : CSessionInfo();
        // The id is set explicitly because the record can be a default one without any; then
        // receives the right session even if its type is unknown.
        target.sessionId = targetId;
        then(target);
        return;
    }
    // What goes out carries the target's type: wait for its record, from the store or else the server.
    const QPointer<CIMController> self(this);
    const auto done = [self, targetId, then](const CSessionInfo& loaded) {
        if (!self) {
            return;
        }
        CSessionInfo target = loaded;
        // An empty record must not reach the cache, where it would be stored under an empty id.
        if (!loaded.sessionId.isEmpty()) {
            self->_updateSessAndUserCache(loaded, {});
        } else {
            ZLOG_WARNING << "forward: no record of " << targetId;
        }
        target.sessionId = targetId;
        then(target);
    };
    // Captured by the callback so that the model still exists when the local answer arrives and
    // the server has to be asked.
    const std::shared_ptr<CSessionModel> model = m_sessionModel;
    m_sessionModel->GetSessInfoFromLocal(targetId)
        .then([model, targetId, done](const CSessionInfo& local) {
            if (!local.sessionId.isEmpty()) {
                done(local);
                return;
            }
            model->GetSessInfoByIds(QSet<QString>{targetId})
                .then([done](const QVector<CSessionInfo>& found) { done(found.isEmpty() ? CSessionInfo() : found.front()); })
                .fail([done] { done(CSessionInfo()); });
        })
        .fail([done] { done(CSessionInfo()); });
}

void CIMController::_forwardCopies(const CSessionInfo& target, const CMsgInfoList& msgs)
{
    auto queue = std::make_shared<std::vector<CMsgInfo>>();
    // Taken once, so the copies of one forward share a send time.
    const qint64 now = ClientUtils::GetCurrentMSecsSinceEpoch();
    for (const CMsgInfo& msg : msgs) {
        CMsgInfo copy = ForwardCopy(msg, target, m_myGid, now);
        // The copy appears in the open chat right away, before it is sent; its state is updated
        // later through the request id.
        if (CIMWnd* wnd = _imWnd(); wnd && wnd->GetSessionId() == target.sessionId) {
            wnd->InsertMsg(copy);
        }
        queue->push_back(std::move(copy));
    }
    // _forwardNextCopy takes from the back, which is cheap for a vector. Reversing restores the
    // order: A, B, C is stored as C, B, A and A goes first.
    std::reverse(queue->begin(), queue->end());
    _forwardNextCopy(queue);
}

void CIMController::_forwardNextCopy(std::shared_ptr<std::vector<CMsgInfo>> queue)
{
    // Copies go out in order; a file's key is computed off the main thread first.
    while (!queue->empty()) {
        // Only looked at here. A file stays in the queue until its key is ready, so the messages
        // behind it cannot overtake it.
        CMsgInfo msg = queue->back();
        if (!IsFileLike(msg.msgType) || msg.fileInfo.filePath.isEmpty()) {
            queue->pop_back();
            _sendForwarded(msg);
            continue;
        }
        QPointer<CIMController> self(this);
        const QString path = msg.fileInfo.filePath;
        // The worker gets the path by value and does nothing but compute the key; queue and
        // controller are touched again in the call posted back through qApp.
        crashdump::StartOnGlobalPool([self, queue, path] {
            const QString key = ClientUtils::GetFileMd5SizeKey(path);
            QMetaObject::invokeMethod(
                qApp,
                [self, queue, key] {
                    // The controller may have been destroyed while the key was computed; the rest
                    // of the queue is then given up.
                    if (!self || queue->empty()) {
                        return;
                    }
                    CMsgInfo next = queue->back();
                    queue->pop_back();
                    // A key starting with '-' is not used, and one equal to the present file id
                    // means the content is unchanged; either way the message goes out as it is.
                    // Otherwise the file differs from what the id stood for and is uploaded under
                    // the new key.
                    if (!key.startsWith(QLatin1Char('-')) && key != next.fileInfo.fileId) {
                        next.fileInfo.fileSize = QFileInfo(next.fileInfo.filePath).size();
                        next.fileInfo.fileId = key;
                        // The id in the JSON has to follow the field, because the content is what
                        // gets sent. The text is rebuilt with its first run alone, the one that
                        // describes the file.
                        QJsonObject content = ParseObject(next.content);
                        content.insert(QStringLiteral("id"), key);
                        QJsonObject first = content.value(QStringLiteral("text")).toArray().at(0).toObject();
                        first.insert(QStringLiteral("fileId"), key);
                        content.insert(QStringLiteral("text"), QJsonArray{first});
                        next.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
                        if (self->m_fileModel) {
                            self->m_fileModel->UploadForwardFile(next, next.fileInfo.filePath);
                        }
                    }
                    self->_sendForwarded(next);
                    // Continues with the next message after this one was handed over. This runs
                    // from the event loop, so a long list of files does not build up nested calls.
                    self->_forwardNextCopy(queue);
                },
                Qt::QueuedConnection);
        });
        // Leaves the loop while the key is computed; the posted call resumes the queue.
        return;
    }
}

// The single exit for one-by-one and combined forwards; a send hook, when set, receives the
// message in place of the normal path.
void CIMController::_sendForwarded(const CMsgInfo& msg)
{
    if (m_forwardHooks.send) {
        m_forwardHooks.send(msg);
    } else {
        _sendMsgInfo(msg);
    }
}

// The user as a chat record names them: the session's cache holds its members as the chat read
// them, which may leave out the signed-in user; the organisation's record fills the gap once.
const CUserInfo& CIMController::_recordUser(qint64 gid)
{
    CUserInfo& user = m_userInfoCache[gid];
    // Looks the user up when the cached entry has neither name nor account; 0 stands for no user
    // and is not looked up. The reference returned points into the cache.
    if (user.chsName.isEmpty() && user.account.isEmpty() && gid != 0) {
        CUserInfo found;
        if (ClientUtils::LookUpUserInfo(gid, found)) {
            found.gid = gid;
            user = found;
        }
    }
    return user;
}

QString CIMController::CombinedTitle(const QString& fromSessId)
{
    CSessionInfo source;
    if (const auto it = m_sessInfoCache.find(fromSessId); it != m_sessInfoCache.end()) {
        source = it->second;
    }
    // Recognised by the id, so it works without a cached record, and it is tested before the
    // types, which need one.
    if (ClientUtils::IsFileAssistantSessId(fromSessId)) {
        return _recordUser(m_myGid).chsName + tr(" And ") + CIMWnd::tr("File transfer");
    }
    if (ClientUtils::IsSingleSessType(source.type)) {
        // The id of a one-to-one session names both sides, which yields the peer without a member
        // list. The title reads like "Ann And Bob", with the user last.
        const qint64 peer = ClientUtils::GetPeerGidFromSessId(fromSessId, m_myGid);
        return _recordUser(peer).chsName + tr(" And ") + _recordUser(m_myGid).chsName;
    }
    if (ClientUtils::IsGroupSessType(source.type)) {
        return source.title;
    }
    // Other types, and a source missing from the cache, give an empty title.
    return QString();
}

QJsonObject CIMController::CombinedContent(const QString& title, const CMsgInfoList& msgs,
                                           const std::function<QString(const CMsgInfo&)>& senderName)
{
    QJsonArray list;
    for (const CMsgInfo& msg : msgs) {
        QJsonObject item;
        // For this sender the message itself carries the name and logo path, so neither is asked
        // from the senderName callback.
        if (msg.sender == 1) {
            item.insert(QStringLiteral("senderName"), msg.senderName);
            item.insert(QStringLiteral("entLogoFilePath"), msg.entLogoFilePath);
        } else {
            item.insert(QStringLiteral("senderName"), senderName(msg));
        }
        item.insert(QStringLiteral("sendTime"), msg.sendTime);
        item.insert(QStringLiteral("sender"), msg.sender);
        item.insert(QStringLiteral("sessType"), msg.sessType);
        // The original content is JSON itself; as Base64 of its UTF-8 bytes it nests as a plain
        // string without escaping. "{}" becomes "e30=".
        item.insert(QStringLiteral("content"), QString::fromLatin1(msg.content.toUtf8().toBase64()));
        list.append(item);
    }
    QJsonObject content;
    content.insert(QStringLiteral("title"), title);
    content.insert(QStringLiteral("msgType"), kMsgTypeChatRecord);
    content.insert(QStringLiteral("list"), list);
    return content;
}

void CIMController::_forwardMsgListToTargetSessionCombine(const QString& fromSessId, const CMsgInfoList& msgs,
                                                          const QString& targetId, bool hasSensitive)
{
    if (_isMutedForMe(targetId)) {
        ZLOG_WARNING << "the session has been mutexed:" << targetId;
        return;
    }
    // The id is settled before the title and the sender use it; with 0 the peer could not be told
    // from the user.
    if (m_myGid == 0) {
        if (auto app = AppModel::GetInstance()) {
            m_myGid = app->GetGid();
        }
    }
    // Title and content are fixed now, before the target may have to be loaded, so later changes
    // to the caches do not alter the record.
    const QString title = CombinedTitle(fromSessId);
    const QJsonObject content = CombinedContent(title, msgs, [this](const CMsgInfo& msg) {
        const CUserInfo& user = _recordUser(msg.sender);
        return ClientUtils::FormatUserName(m_nameDisplayMode, user.account, user.chsName);
    });
    if (m_fileModel) {
        for (const CMsgInfo& msg : msgs) {
            // The record refers to these files by their original messages, so pictures and files
            // are uploaded for the readers of the new session.
            if (msg.msgType == kMsgTypeTextImage || msg.msgType == kMsgTypeImage || IsFileLike(msg.msgType)) {
                m_fileModel->UploadForwardFile(msg, msg.fileInfo.filePath);
            }
        }
    }
    // Capturing this directly works because _withTargetSession either calls at once or checks that
    // the controller still exists before it calls.
    auto build = [this, content, hasSensitive](const CSessionInfo& target) {
        CMsgInfo msg;
        msg.reqId = ClientUtils::CreateUuid();
        msg.sessionId = target.sessionId;
        msg.sessType = target.type;
        msg.sender = m_myGid;
        msg.sendTime = ClientUtils::GetCurrentMSecsSinceEpoch();
        msg.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Indented));
        msg.msgType = kMsgTypeChatRecord;
        // A provisional id, the negated send time: 1700000000000 gives -1700000000000. Being below
        // zero, it cannot be taken for a server id, and file reports go by the request id.
        msg.msgId = -static_cast<double>(msg.sendTime);
        msg.sendState = 1;
        msg.ParseContent();
        msg.receiptMap.clear();
        if (hasSensitive) {
            // Noted before sending, so the success handler finds the id however quickly the answer
            // comes.
            m_combineSensitiveReqIds.insert(msg.reqId);
        }
        if (CIMWnd* wnd = _imWnd(); wnd && wnd->GetSessionId() == target.sessionId) {
            wnd->InsertMsg(msg);
        }
        _sendForwarded(msg);
    };
    _withTargetSession(targetId, build);
}

// Replaces the cached records whole, so callers must pass complete ones. An empty user list
// updates the session alone.
void CIMController::_updateSessAndUserCache(const CSessionInfo& sess, const std::vector<CUserInfo>& users)
{
    for (const CUserInfo& user : users) {
        m_userInfoCache[user.gid] = user;
    }
    m_sessInfoCache[sess.sessionId] = sess;
}

// --- enterprise-app shares

QSet<QString> CIMController::_acceptedTargets(const QSet<QString>& asked, const QSet<QString>& picked) const
{
    // A page names its targets; only those the user picked for it, known and with the user in them.
    QSet<QString> accepted;
    // Three tests in order: picked by the user, known to the cache, and the user belongs to it. A
    // failing session is logged and left out while the others go on.
    for (const QString& id : asked) {
        if (!picked.contains(id)) {
            ZLOG_WARNING << "share: session not picked for this request: " << id;
            continue;
        }
        const auto it = m_sessInfoCache.find(id);
        // Membership is judged from the cached record, so a session that is not cached is refused.
        // ShareNetdiskFileToSessions fills the cache before it asks.
        if (it == m_sessInfoCache.end()) {
            ZLOG_WARNING << "share: unknown session " << id;
            continue;
        }
        const CSessionInfo& sess = it->second;
        const bool member = ClientUtils::IsGroupSessType(sess.type)
                                ? (sess.initiator == m_myGid || sess.members.count(m_myGid) != 0 ||
                                   sess.adminList.count(m_myGid) != 0)
                                : id.contains(QString::number(m_myGid)) || ClientUtils::IsFileAssistantSessId(id) ||
                                      !ClientUtils::IsSingleSessType(sess.type);
        if (member) {
            accepted.insert(id);
        } else {
            ZLOG_WARNING << "share: not a member of " << id;
        }
    }
    return accepted;
}

// First half of a document share: lets the user pick, remembers the pick, and returns it as JSON
// with an "addList". DocumentForwardDone is the second half and accepts just the sessions
// remembered here. An empty string means nothing was picked.
QString CIMController::StartDocumentForward(const QString&)
{
    QSet<QString> picked;
    if (m_forwardHooks.pickTargets) {
        picked = m_forwardHooks.pickTargets(true);
    } else {
        if (m_sessionModel) {
            // While the picker is open, sessions it creates must not reach the chat's own handler.
            // The connection is made again afterwards, and UniqueConnection keeps it from
            // doubling.
            disconnect(m_sessionModel.get(), &CSessionModel::onCreateMultipleSessSucc, this,
                       &CIMController::_onCreateMultipleSessDone);
        }
        auto picker = std::make_shared<CForwardSelectSessController>();
        picker->SetRcaForbidden(true);
        picker->SetSelectDoneCallback([&picked](const QSet<QString>& ids) { picked = ids; });
        picker->ShowSelectWnd();
        if (m_sessionModel) {
            connect(m_sessionModel.get(), &CSessionModel::onCreateMultipleSessSucc, this,
                    &CIMController::_onCreateMultipleSessDone, Qt::UniqueConnection);
        }
    }
    // Stored even when empty, so a cancelled picker withdraws an earlier pick.
    m_docForwardTargets = picked;
    if (picked.isEmpty()) {
        return QString();
    }
    QJsonArray list;
    for (const QString& id : picked) {
        const auto it = m_sessInfoCache.find(id);
        const CSessionInfo sess = it != m_sessInfoCache.end() ? it->second : CSessionInfo();
        QString name = sess.title;
        if (id.startsWith(QLatin1String("sysFileAssistant"))) {
            name = CIMWnd::tr("File transfer");
        } else if (id.split(QLatin1Char('-')).size() == 2 && id.contains(QString::number(m_myGid))) {
            // An id of two parts containing the user's own is a one-to-one chat, named after the
            // other side: for user 100, "100-200" takes the name of 200.
            name = ClientUtils::GetUserNameByGid(ClientUtils::GetPeerGidFromSessId(id, m_myGid));
        }
        QJsonObject item;
        item.insert(QStringLiteral("sessionId"), id);
        item.insert(QStringLiteral("sessionName"), name);
        item.insert(QStringLiteral("sessionType"), sess.type);
        list.append(item);
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("addList"), list}}).toJson(QJsonDocument::Compact));
}

// Builds a script call with result as a string literal. JSON does the quoting: the value goes into
// a one-element array and the outer brackets are cut off, so a"b becomes
// getPermissionList("a\"b"); and quotes in the data cannot end the literal early.
QString CIMController::PermissionListScript(const QString& result)
{
    QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{result}).toJson(QJsonDocument::Compact));
    literal = literal.mid(1, literal.size() - 2);
    return QStringLiteral("getPermissionList(%1);").arg(literal);
}

void CIMController::DocumentForwardDone(const QString& request)
{
    const QJsonObject req = ParseObject(request);
    QSet<QString> asked;
    for (const QJsonValue& v : JsonArray(req.value(QStringLiteral("addList")))) {
        asked.insert(v.toObject().value(QStringLiteral("sessionId")).toString());
    }
    const QSet<QString> targets = _acceptedTargets(asked, m_docForwardTargets);
    // The pick is used up by one request; a second one without a new picker finds no allowed
    // session.
    m_docForwardTargets.clear();
    const QString name = req.value(QStringLiteral("docUrlName")).toString();
    // Through QVariant the size may arrive as a number or as text: 1024 and "1024" both work, and
    // something unreadable becomes 0.
    const qint64 size = req.value(QStringLiteral("fileSize")).toVariant().toLongLong();
    const QString fileId = req.value(QStringLiteral("fileId")).toString();
    QJsonObject seg{{QStringLiteral("docUrl"), req.value(QStringLiteral("docUrl")).toString()},
                    {QStringLiteral("docUrlName"), name},
                    {QStringLiteral("docOwner"), req.value(QStringLiteral("docOwner")).toVariant().toLongLong()},
                    {QStringLiteral("fileSize"), size},
                    {QStringLiteral("fileId"), fileId},
                    {QStringLiteral("docOwnerName"), req.value(QStringLiteral("docOwnerName")).toString()},
                    {QStringLiteral("operationType"), 1}};
    CMsgInfo msg;
    // Serves the template alone: ForwardCopy gives each outgoing copy a request id of its own.
    msg.reqId = ClientUtils::CreateUuid();
    msg.fileInfo.fileName = name;
    msg.fileInfo.isFolder = false;
    msg.fileInfo.reqId = msg.reqId;
    msg.msgType = kMsgTypeOnlineDoc;
    msg.content = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("msgType"), kMsgTypeOnlineDoc}, {QStringLiteral("text"), QJsonArray{seg}}})
            .toJson(QJsonDocument::Compact));
    msg.sender = m_myGid;
    msg.sendTime = ClientUtils::GetCurrentMSecsSinceEpoch();
    msg.plainInfo.text = name;
    msg.fileInfo.fileSize = size;
    msg.fileInfo.fileId = fileId;
    for (const QString& id : targets) {
        // Tested here for the sake of the tip, since _forwardMsgListOneByOne would skip a muted
        // session without a word.
        if (_isMutedForMe(id)) {
            _showTipWnd(tr("Forwarding failed, the selected session has been blocked and cannot be forwarded"),
                        QString(), 2000);
            continue;
        }
        CMsgInfo one = msg;
        one.sessionId = id;
        one.fileInfo.sessionId = id;
        const auto it = m_sessInfoCache.find(id);
        one.sessType = it != m_sessInfoCache.end() ? it->second.type : 0;
        _forwardMsgListOneByOne(id, CMsgInfoList{one}, id);
    }
}

// Sends a net-disk item to the sessions the user picks. The message is built after the session
// records have arrived from the model, so this returns before anything is sent.
void CIMController::ShareNetdiskFileToSessions(const QString& request)
{
    QSet<QString> picked;
    if (m_forwardHooks.pickTargets) {
        picked = m_forwardHooks.pickTargets(true);
    } else {
        auto picker = std::make_shared<CForwardSelectSessController>();
        picker->SetRcaForbidden(true);
        picker->SetSelectDoneCallback([&picked](const QSet<QString>& ids) { picked = ids; });
        picker->ShowSelectWnd();
    }
    if (picked.isEmpty() || !m_sessionModel) {
        return;
    }
    QPointer<CIMController> self(this);
    m_sessionModel->GetSessInfoByIds(picked).then([self, request, picked](const QVector<CSessionInfo>& sessions) {
        if (!self) {
            return;
        }
        // Must come before _acceptedTargets, which refuses sessions missing from the cache. It
        // also lets _withTargetSession run at once for these targets.
        for (const CSessionInfo& sess : sessions) {
            self->_updateSessAndUserCache(sess, {});
        }
        const QJsonObject req = ParseObject(request);
        const QString name = req.value(QStringLiteral("itemName")).toString();
        CMsgInfo msg;
        msg.reqId = ClientUtils::CreateUuid();
        msg.fileInfo.fileName = name;
        msg.fileInfo.fileSize = static_cast<qint64>(req.value(QStringLiteral("itemSize")).toDouble());
        msg.fileInfo.isFolder = req.value(QStringLiteral("itemType")).toInt() == 2;
        msg.fileInfo.reqId = msg.reqId;
        msg.msgType = kMsgTypeNetDisk;
        // The page's request is kept whole as operationInfo; _menuOpenNetDiskLink later reads the
        // itemId from there.
        const QJsonObject seg{{QStringLiteral("operationInfo"), req}, {QStringLiteral("operationType"), 1}};
        msg.content = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("msgType"), kMsgTypeNetDisk}, {QStringLiteral("text"), QJsonArray{seg}}})
                .toJson(QJsonDocument::Compact));
        msg.sender = self->m_myGid;
        msg.sendTime = ClientUtils::GetCurrentMSecsSinceEpoch();
        msg.plainInfo.text = name;
        msg.sendState = 6;
        // The picker is the one source of targets here, so both arguments are the same set and the
        // call comes down to the tests for known sessions and membership.
        const QSet<QString> accepted = self->_acceptedTargets(picked, picked);
        for (const CSessionInfo& sess : sessions) {
            if (!accepted.contains(sess.sessionId)) {
                continue;
            }
            if (self->_isMutedForMe(sess.sessionId)) {
                self->_showTipWnd(tr("Forwarding failed, the selected session has been blocked and cannot be forwarded"),
                                  QString(), 2000);
                continue;
            }
            CMsgInfo one = msg;
            one.sessionId = sess.sessionId;
            one.sessType = sess.type;
            one.fileInfo.sessionId = sess.sessionId;
            self->_forwardMsgListOneByOne(sess.sessionId, CMsgInfoList{one}, sess.sessionId);
        }
    });
}
