// The send road: the input's messages into rows, their unsent copies, uploads and sends, the
// session model's answers; resends, failed rows, files sent directly, the capture request, the
// send key, the receipt switch and the mention popup.

#include "im_controller.h"

#include "ui/chat/at_user_controller.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/message_list/items/msg_base_item.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/message_list/table_view/table_view_cell.h"

#include "client_utils/file_helpers.h"
#include "client_utils/file_text_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "client_utils/untrusted_json.h"
#include "model/app_model.h"
#include "model/file_http_callback.h"
#include "model/file_model.h"
#include "model/login_info.h"
#include "model/model_hub.h"
#include "model/session_model.h"
#include "model/setting_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include "custom_message_box.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

namespace {

const char kTipIcon[] = ":/common_res/10000_001.png";

// Text whose top level is not an object gives an empty object, so callers go on with no runs
// instead of stopping.
QJsonObject parseObject(const QString& json)
{
    return ClientUtils::ParseUntrustedJson(json.toUtf8()).object();
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A run without "txt", such as another picture, also counts as a break, so no empty line is put
// between neighbouring pictures.
bool beginsWithBreak(const QJsonValue& element)
{
    const QJsonObject run = element.toObject();
    return !run.contains(QLatin1String("txt")) || run.value(QLatin1String("txt")).toString().startsWith(QLatin1Char('\n'));
}

} // namespace

// --- small rules

bool CIMController::ReceiptListHas(const QString& list, const QString& sessId)
{
    // Whole keys are compared, not substrings: "12" is not found in "112;".
    return !sessId.isEmpty() && list.split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(sessId);
}

// Removes the session first and then appends it if wanted, so a key is never listed twice. From
// "a;b;", turning a on gives "b;a;" and turning b off gives "a;". Each key ends with a semicolon,
// and an empty id is not added.
QString CIMController::ReceiptListWith(const QString& list, const QString& sessId, bool on)
{
    QStringList keys = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    keys.removeAll(sessId);
    if (on && !sessId.isEmpty()) {
        keys.append(sessId);
    }
    QString out;
    for (const QString& key : keys) {
        out += key + QLatin1Char(';');
    }
    return out;
}

void CIMController::AddPictureLineBreaks(CMsgInfo& msg)
{
    const QString placeholder = QCoreApplication::translate("QObject", "[image]");
    // A text that is nothing but the placeholder is a picture on its own; with no words beside it
    // there is nothing to separate.
    if (!msg.text.contains(placeholder) || msg.text == placeholder) {
        return;
    }
    QJsonObject content = parseObject(msg.content);
    QJsonArray runs = content.value(QLatin1String("text")).toArray();
    // Looks for the first picture run; later pictures in the same message are left as they are.
    int i = 0;
    while (i < runs.size() && !runs.at(i).toObject().contains(QLatin1String("img"))) {
        ++i;
    }
    if (i >= runs.size()) {
        return;
    }
    const QJsonObject lineBreak{{QStringLiteral("txt"), QStringLiteral("\n")}};
    // Runs [a, img, b] become [a, break, img, break, b]. The first insert moves the picture from
    // index 1 to 2, so i has to follow it, or the second check would look at the picture itself. A
    // picture at either end gets no break on that side.
    if (i > 0 && !beginsWithBreak(runs.at(i - 1))) {
        runs.insert(i, lineBreak);
        ++i;
    }
    if (i + 1 < runs.size() && !beginsWithBreak(runs.at(i + 1))) {
        runs.insert(i + 1, lineBreak);
    }
    content.insert(QStringLiteral("text"), runs);
    msg.content = compact(content);
}

// Rewrites a file message in place as an online document. The file size is copied into the
// content, so fileInfo.fileSize must already be right when this is called. Only the first run
// survives, with the owner added to it; without any run a new one is made.
void CIMController::MakeOnlineDocMsg(CMsgInfo& msg, const QString& ownerName, qint64 ownerGid)
{
    QJsonObject content = parseObject(msg.content);
    const QJsonArray runs = content.value(QLatin1String("text")).toArray();
    QJsonObject first = runs.isEmpty() ? QJsonObject() : runs.first().toObject();
    first.insert(QStringLiteral("docOwnerName"), ownerName);
    first.insert(QStringLiteral("docOwner"), static_cast<double>(ownerGid));
    first.insert(QStringLiteral("fileSize"), static_cast<double>(msg.fileInfo.fileSize));
    content.insert(QStringLiteral("msgType"), kMsgTypeOnlineDoc);
    content.insert(QStringLiteral("text"), QJsonArray{first});
    msg.content = compact(content);
    msg.msgType = kMsgTypeOnlineDoc;
    msg.fileInfo.fileState = kFileSending;
    msg.text.replace(QCoreApplication::translate("QObject", "[File]"), tr("[Online Doc]"));
}

qint64 CIMController::_parentMsgIdOf(const QString& sessId)
{
    // The newest message of the session this client knows, shown or not: a row typed now stands
    // after it, also when the chat's first page has not come yet. After a crash the row is known
    // again by the server messages after its parent.
    qint64 newest = SessNewestMsgId(sessId);
    // Either source may be behind the other, so the larger wins: a known newest of 120 and a
    // cached maximum of 125 give 125.
    const auto cached = m_sessInfoCache.find(sessId);
    if (cached != m_sessInfoCache.end()) {
        newest = std::max(newest, cached->second.maxMsgId);
    }
    return newest;
}

// Takes the clock's time, but at least one more than the last value given out: two calls at 1000
// return 1000 and 1001. A clock set back does not repeat a value either.
qint64 CIMController::_nextLocalSendTime()
{
    // Unsent rows are told apart by −sendTime: two messages of one input never share it.
    m_lastLocalSendTime = std::max(_now(), m_lastLocalSendTime + 1);
    return m_lastLocalSendTime;
}

// Draws the row only when its session is the one on screen; for another session the call does
// nothing.
void CIMController::_insertOwnRow(const CMsgInfo& msg)
{
    CIMWnd* wnd = _imWnd();
    if (wnd && wnd->GetSessionId() == msg.sessionId) {
        wnd->InsertMsg(msg);
    }
}

QString CIMController::_brandText(const QString& translated, int variant)
{
    // A translation may lack the %1, and calling arg() on such a string makes Qt print a warning.
    return translated.contains(QLatin1String("%1")) ? translated.arg(ClientUtils::GetBrandName(variant)) : translated;
}

// Stores a message at most once per request id. m_unsentStored remembers the id, so the upload
// road and _sendMsgInfo can both call this and the first call wins. The id is released again when
// the send succeeds or the failed row is deleted, not when the send fails.
void CIMController::_storeUnsent(const CMsgInfo& msg, qint64 parentMsgId)
{
    if (!m_sessionModel || msg.reqId.isEmpty() || m_unsentStored.contains(msg.reqId)) {
        return;
    }
    m_unsentStored.insert(msg.reqId);
    m_sessionModel->SaveUnsendMsg(msg, parentMsgId);
}

// Takes the session's waiting rows out of m_waitSendMsgList and, when placed is true and the chat
// is still shown, draws them. With placed false they leave the list without being drawn; their
// sends are not touched.
void CIMController::_placeParked(const QString& sessId, bool placed)
{
    // Moves this session's rows to the back of the list. The stable form matters: rows of this
    // session and of the others both keep the order they were typed in.
    const auto parked = std::stable_partition(m_waitSendMsgList.begin(), m_waitSendMsgList.end(),
                                              [&sessId](const CMsgInfo& msg) { return msg.sessionId != sessId; });
    CIMWnd* wnd = _imWnd();
    if (placed && wnd && wnd->GetSessionId() == sessId) {
        // Each row once. One the page brought as stored unsent takes its state of now (its answer
        // may have come while the page was read); one the page brought as sent is not drawn again.
        MsgListDelegate* list = wnd->GetMsgListDelegate();
        for (auto it = parked; it != m_waitSendMsgList.end(); ++it) {
            if (list->IndexPathForReqId(it->reqId).IsValid()) {
                list->UpdateMsgInfo(it->reqId, *it);
            } else {
                wnd->InsertMsg(*it);
            }
        }
        if (CTableView* view = wnd->GetMsgListWidget()) {
            view->ReloadVisibleCells();
        }
    }
    m_waitSendMsgList.erase(parked, m_waitSendMsgList.end());
}

// Parked rows are copies, so an answer that arrives while the page is awaited must be written into
// them; otherwise _placeParked would draw a settled message as still sending.
void CIMController::_updateParked(const QString& reqId, const CMsgInfo& msg)
{
    for (CMsgInfo& parked : m_waitSendMsgList) {
        if (parked.reqId == reqId) {
            parked = msg;
        }
    }
}

// --- the send button

void CIMController::_onUISendBtnClicked(QString sessionId)
{
    // The click names its session, and it counts only if the window still shows that one; the
    // input's text belongs to the chat on screen.
    CIMWnd* wnd = _imWnd();
    if (!wnd || sessionId.isEmpty() || sessionId != wnd->GetSessionId()) {
        return;
    }
    if (!_isOnline()) {
        _showTipWnd(tr("Failed to send, you are offline!"), QString::fromLatin1(kTipIcon), 1500);
        return;
    }
    CSessionInfo sess;
    // Without a cached record the window's own copy serves, so the type and the id limits used
    // below still have a source.
    if (!_getCacheSessInfo(sessionId, sess)) {
        sess = wnd->GetSessInfo();
    }
    if (_isDeletedMember(sessionId, sess.type)) {
        const QPointer<QWidget> parent = _mainWnd();
        CCustomMessageBox::showInformation(parent, tr("Tip"), tr("The member has been deleted"), QMessageBox::Ok);
        return;
    }
    std::vector<CMsgInfo> list;
    // A blank input and a blocked one each get their own notice and return with the input
    // untouched, so the user can go on editing. Any other result with no messages ends silently.
    const int result = GetInputTextEditMsgList(list, 0);
    if (result == kInputBlankReply) {
        _showTipWnd(tr("Unable to send a blank message"), QString::fromLatin1(kTipIcon), 1500);
        return;
    }
    if (result == kInputBlocked) {
        const QPointer<QWidget> parent = _mainWnd();
        CCustomMessageBox::showInformation(parent, _brandText(tr("Velmo Tip"), 0),
                                           tr("The message sent contains sensitive words, please edit again"),
                                           QMessageBox::Ok);
        return;
    }
    if (list.empty()) {
        return;
    }
    qint64 minShown = 0;
    qint64 maxShown = 0;
    int count = 0;
    wnd->GetMsgIdRange(minShown, maxShown, count);
    // The session record and the list of known ids can each lag behind, so the larger of the two
    // is taken as the newest.
    const qint64 newest = std::max(sess.maxMsgId, SessNewestMsgId(sessionId));
    // The record may count a message stored a moment ago that is still on its way to the chat (a
    // push in flight): a chat that holds all it was given is at its newest then, and the rows
    // typed now keep their place, in the order typed, with no page read again. While the newest
    // page is awaited for rows typed before, a row typed now waits with them.
    const bool awaited = std::any_of(m_waitSendMsgList.begin(), m_waitSendMsgList.end(),
                                     [&sessionId](const CMsgInfo& msg) { return msg.sessionId == sessionId; });
    // Decides whether rows typed now can stand directly below what is shown. With nothing shown,
    // maxShown is 0 and they can. With 500 shown and 500 newest they can as well; with 480 shown
    // and 500 newest one of the other conditions must hold, or the newest page is fetched first.
    const bool atNewest = !awaited &&
                          (maxShown == 0 || maxShown == sess.uiMaxMsgId || sess.maxMsgId == sess.firstMsgIdLocal ||
                           maxShown >= newest ||
                           (maxShown >= SessNewestMsgId(sessionId) && m_sessionModel &&
                            m_sessionModel->IsMsgStored(sessionId, newest)));
    // The input's text is in the messages now: it is cleared here, by the send that took it.
    wnd->ClearInputEdit();
    // Outbox first, whatever page the chat shows: stored, shown and handed on in the order typed
    // (the session model sends a session's messages one after another). Only where the rows
    // stand waits: after the newest page, once it is shown.
    CMsgInfoList taken;
    // This both sends and empties the list, so copies for parking have to be collected inside it;
    // the pointer is null when no parking is needed.
    _sendInputTextEditMsgInfo(list, sess.type, atNewest ? nullptr : &taken);
    if (atNewest) {
        return;
    }
    // Parked before the page is asked for, so that the page's answer finds the rows waiting. For a
    // newest id of 500 the request covers 480 to 500, and the marker tells that answer apart from
    // ordinary page loads.
    m_waitSendMsgList.insert(m_waitSendMsgList.end(), taken.begin(), taken.end());
    _onUIReLoadUnreadMsgListAtBottom(sessionId, newest - 20, newest, kWaitSendMarker);
}

// Gives each message its local identity, stores it, shows it and starts it on one of two roads:
// messages without a file go straight to _sendMsgInfo, the others are uploaded first, after a zip
// step where needed. The order within the loop is the order typed. When taken is given, it
// receives the copies that the caller parks. The list is empty on return.
void CIMController::_sendInputTextEditMsgInfo(std::vector<CMsgInfo>& msgList, int sessType, CMsgInfoList* taken)
{
    const LoginInfo login = AppModel::GetInstance()->GetLoginInfo();
    QSet<QString> docSuffixes;
    if (m_settingModel) {
        docSuffixes = m_settingModel->GetOnlineDocSuffixes();
    }
    for (CMsgInfo& msg : msgList) {
        // A type of -1 means the caller knows none, and each message keeps its own.
        if (sessType != -1) {
            msg.sessType = sessType;
        }
        if (msg.reqId.isEmpty()) {
            msg.reqId = ClientUtils::CreateUuid();
        }
        if (msg.msgType == kMsgTypeFile || msg.msgType == kMsgTypeLargeFile) {
            msg.fileInfo.reqId = msg.reqId;
        }
        msg.sendTime = _nextLocalSendTime();
        // Until the server gives a real id, the row uses its negated send time: sent at
        // 1700000000000, it gets -1700000000000. This keeps it apart from server ids, which are
        // positive.
        msg.msgId = -static_cast<double>(msg.sendTime);
        msg.sendState = 1;
        const bool folder = msg.fileInfo.isFolder || !msg.fileInfo.folderPath.isEmpty();
        // The short road for text and the like. A folder has no size of its own at this point, so
        // it is recognised by its flag or path and kept off this road.
        if (msg.fileInfo.fileSize == 0 && !folder) {
            msg.parentMsgId = _parentMsgIdOf(msg.sessionId);
            m_reqMsgMap[msg.reqId] = msg;
            _storeUnsent(msg, msg.parentMsgId);
            _insertOwnRow(msg);
            if (taken) {
                taken->push_back(msg);
            }
            _sendMsgInfo(msg);
            continue;
        }
        msg.fileInfo.isFolder = folder;
        msg.fileInfo.fileState = kFileSending;
        // The file road takes a new request id, and fileInfo must carry the same one: answers,
        // rows and the stored copy are matched through it. From here on the id must not change.
        msg.reqId = ClientUtils::CreateUuid();
        msg.fileInfo.reqId = msg.reqId;
        msg.fileInfo.msgId = msg.msgId;
        msg.fileInfo.sessionId = msg.sessionId;
        if (msg.fileInfo.fileName.isEmpty()) {
            msg.fileInfo.fileName = QFileInfo(folder ? msg.fileInfo.folderPath : msg.fileInfo.filePath).fileName();
        }
        AddPictureLineBreaks(msg);
        if (!folder) {
            const QString suffix = QFileInfo(msg.fileInfo.fileName).suffix().toLower();
            // The size is read from disk again, and before MakeOnlineDocMsg, which writes it into
            // the content. The name is filled in above for the same reason: the suffix is taken
            // from it.
            msg.fileInfo.fileSize = QFileInfo(msg.fileInfo.filePath).size();
            if (m_docSendMode == 2 && !suffix.isEmpty() && docSuffixes.contains(suffix)) {
                MakeOnlineDocMsg(msg, login.chsName, m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid());
            }
        }
        msg.parentMsgId = _parentMsgIdOf(msg.sessionId);
        m_reqMsgMap[msg.reqId] = msg;
        // Copied before the picture step, which may change path, name and content. The row on
        // screen keeps the path the user picked, while the stored and uploaded message uses the
        // copy in the image folder.
        CMsgInfo shown = msg;
        _copyPictureIntoImageDir(msg);
        // Stored before it is shown and before the zip or upload starts: a crash or a failed
        // upload still leaves the message to resend.
        _storeUnsent(msg, msg.parentMsgId);
        _insertOwnRow(shown);
        if (taken) {
            taken->push_back(shown);
        }
        // The size may have become 0 when it was read again from disk; such a file takes the zip
        // road together with the folders.
        if (folder || msg.fileInfo.fileSize <= 0) {
            _zipAndSend(msg);
            continue;
        }
        _uploadAndSend(msg, false);
    }
    msgList.clear();
}

// Gives a picture message its own copy in the user's image folder and points the message at it.
// Other message types, a missing path, no image folder, or a picture already in that folder or its
// temp subfolder leave the message unchanged.
void CIMController::_copyPictureIntoImageDir(CMsgInfo& msg)
{
    if (msg.msgType != kMsgTypeTextImage && msg.msgType != kMsgTypeImage) {
        return;
    }
    // The signed-in user's image folder, as the models see it (the application's context forwards it).
    const auto context = GetModelContext();
    const QString imageDir = context ? context->GetImageDir() : AppModel::GetInstance()->GetImageDir();
    const QString from = msg.fileInfo.filePath;
    const QString folder = QFileInfo(from).absolutePath();
    // Compares cleaned absolute paths, so a trailing slash or a ".." in one of them does not make
    // the same folder look different.
    const auto same = [&folder](const QString& dir) {
        return !dir.isEmpty() && QDir::cleanPath(QFileInfo(dir).absoluteFilePath()) == QDir::cleanPath(folder);
    };
    if (from.isEmpty() || imageDir.isEmpty() || same(imageDir) || same(imageDir + QStringLiteral("/temp"))) {
        return;
    }
    QString target = imageDir + QLatin1Char('/') + ClientUtils::GetFileName(from);
    // An existing picture of the same name is not overwritten, and QFile::copy would refuse to do
    // so; a free name is looked for instead.
    if (QFileInfo::exists(target)) {
        QString unique;
        ClientUtils::MakeUniqueFilePath(target, unique);
        target = unique;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    // A failed copy does not stop the send: the message is still unchanged here and goes out from
    // its original path.
    if (!QFile::copy(from, target)) {
        ZLOG_WARNING << "picture not copied into the image folder:" << from;
        return;
    }
    msg.fileInfo.filePath = target;
    msg.fileInfo.fileName = QFileInfo(target).fileName();
    // The file name may have changed above, so the content's picture name has to follow it;
    // otherwise content and fileInfo would name different files.
    QJsonObject content = parseObject(msg.content);
    QJsonArray runs = content.value(QLatin1String("text")).toArray();
    for (int i = 0; i < runs.size(); ++i) {
        QJsonObject run = runs.at(i).toObject();
        if (run.contains(QLatin1String("img"))) {
            QJsonObject image = run.value(QLatin1String("img")).toObject();
            image.insert(QStringLiteral("name"), msg.fileInfo.fileName);
            run.insert(QStringLiteral("img"), image);
            runs.replace(i, run);
        }
    }
    content.insert(QStringLiteral("text"), runs);
    msg.content = compact(content);
}

// Has the file model prepare the message, then checks the resulting file and passes it to
// _uploadAndSend. Without a file model, on a rejection, or when the prepared file is missing, the
// message ends in _onUploadRejected and its row shows as failed.
void CIMController::_zipAndSend(const CMsgInfo& msg)
{
    if (!m_fileModel) {
        CMsgInfo failed = msg;
        failed.fileInfo.fileState = kFileSendFailed;
        _onUploadRejected(failed);
        return;
    }
    const QString sessId = msg.sessionId;
    // Stored before the zip starts: a crash or a failed zip still leaves the message to resend.
    _storeUnsent(msg, _parentMsgIdOf(sessId));
    const QPointer<CIMController> self(this);
    m_fileModel->PromiseDownloadFile(msg).then(
        this,
        [this, sessId, msg](const CMsgInfo& zipped) {
            CMsgInfo prepared = zipped;
            // Messages may have arrived while the zip was written, so the parent and the session
            // type are looked up again. The id is derived once more from the unchanged send time,
            // so it still matches the row on screen.
            prepared.msgId = -static_cast<double>(prepared.sendTime);
            prepared.sendState = 1;
            prepared.parentMsgId = _parentMsgIdOf(sessId);
            CSessionInfo sess;
            if (_getCacheSessInfo(sessId, sess)) {
                prepared.sessType = sess.type;
            }
            // The promise may succeed with a path that is empty or has no file behind it;
            // uploading that would fail later and less clearly.
            if (prepared.fileInfo.filePath.isEmpty() || !QFileInfo::exists(prepared.fileInfo.filePath)) {
                ZLOG_ERROR << prepared.fileInfo.filePath << " path is not exist";
                prepared.fileInfo.fileState = kFileSendFailed;
                _onUploadRejected(prepared);
                return;
            }
            _storeUnsent(prepared, prepared.parentMsgId);
            _uploadAndSend(prepared, true);
        },
        [this](const CMsgInfo& rejected) { _onUploadRejected(rejected); });
}

// Uploads the file and sends the message once the upload is done. Success, rejection, an exception
// and a stalled transfer all compete to report, and the shared flag settled lets the first one
// through and drops the rest. Without it a late success could send a message whose row already
// shows as failed.
void CIMController::_uploadAndSend(const CMsgInfo& msg, bool deleteZip)
{
    if (!m_fileModel) {
        CMsgInfo failed = msg;
        failed.fileInfo.fileState = kFileSendFailed;
        _onUploadRejected(failed);
        return;
    }
    // One outcome per upload: the promise's, or the stall watchdog's when no progress came.
    auto settled = std::make_shared<bool>(false);
    auto* watchdog = new QTimer(this);
    watchdog->setSingleShot(true);
    const QString reqId = msg.reqId;
    // Each progress report for this request restarts the timer, so the limit applies to silence
    // and not to total duration: a slow upload that keeps reporting is not cut off. The watchdog
    // is the connection's context, so deleting it also ends the connection.
    if (CHttpCallback* progress = m_fileModel->GetHttpCallback()) {
        connect(progress, &CHttpCallback::onProgress, watchdog,
                [watchdog, reqId](QString progressReqId, QString, int, QString, QString, bool, int) {
                    // The callback object is shared by the file model's transfers; without this
                    // check another file's progress would keep a stalled one alive.
                    if (progressReqId == reqId) {
                        watchdog->start();
                    }
                });
    }
    connect(watchdog, &QTimer::timeout, this, [this, settled, watchdog, msg] {
        if (*settled) {
            return;
        }
        *settled = true;
        watchdog->deleteLater();
        ZLOG_WARNING << "upload stalled, reqId:" << msg.reqId;
        // settled is already set at this point, so a rejection caused by the cancel itself finds
        // the outcome taken and does not fail the row a second time.
        m_fileModel->CancelFileTransfer(msg, msg.reqId, true);
        CMsgInfo failed = msg;
        failed.fileInfo.fileState = kFileSendCancel;
        _onUploadRejected(failed);
    });
    watchdog->start(m_uploadStallMs);
    // Returns true to the first caller only, and stops the watchdog's life there; every handler
    // below must ask it before doing anything.
    const auto finish = [settled, watchdog]() {
        if (*settled) {
            return false;
        }
        *settled = true;
        watchdog->deleteLater();
        return true;
    };
    m_fileModel->PromiseUploadFile(msg)
        .then(
            this,
            [this, finish, deleteZip](const CMsgInfo& uploaded) {
                if (!finish()) {
                    return;
                }
                // The message goes out with what the upload returned, not with the msg captured
                // above, since the uploaded copy carries the result.
                _sendMsgInfo(uploaded);
                const LocalFileInfo& file = uploaded.fileInfo;
                // Only the temporary zip goes: never the folder the user picked.
                if (deleteZip && file.isFolder && QFileInfo(file.filePath).isFile() &&
                    QDir::cleanPath(file.filePath) != QDir::cleanPath(file.folderPath)) {
                    QFile::remove(file.filePath);
                }
            },
            [this, finish](const CMsgInfo& rejected) {
                if (finish()) {
                    _onUploadRejected(rejected);
                }
            })
        .fail(this, [this, finish, msg] {
            if (finish()) {
                CMsgInfo failed = msg;
                failed.fileInfo.fileState = kFileSendFailed;
                _onUploadRejected(failed);
            }
        });
}

// Turns a failed file step into a failed message. A file in use is explained to the user first.
// States that would still read as running or finished become cancelled, so that the row does not
// look alive; failed and cancelled states pass through unchanged.
void CIMController::_onUploadRejected(CMsgInfo msg)
{
    if (msg.fileInfo.fileState == kFileInUse) {
        CCustomMessageBox::showError(nullptr, tr("Tip"),
                                     tr("The file is currently being opened. Please close it and try again."),
                                     QMessageBox::Ok);
        msg.fileInfo.fileState = kFileSendCancel;
    } else if (msg.fileInfo.fileState == kFileSending || msg.fileInfo.fileState == kFileNone ||
               msg.fileInfo.fileState == kFileSucc) {
        msg.fileInfo.fileState = kFileSendCancel;
    }
    msg.sendState = 2;
    // Error code 0 marks a local failure: the row turns failed, but _onSendMsgFail shows no server
    // text and offers no new session.
    _onSendMsgFail(msg.reqId, msg, 0);
}

// Records the message under its request id and makes one only if it has none; an existing id is
// kept, because the row and the file transfer may already use it.
void CIMController::_addUploadingMsg(CMsgInfo& msg)
{
    if (msg.reqId.isEmpty()) {
        msg.reqId = ClientUtils::CreateUuid();
        if (msg.msgType == kMsgTypeFile || msg.msgType == kMsgTypeLargeFile) {
            msg.fileInfo.reqId = msg.reqId;
        }
    }
    m_reqMsgMap[msg.reqId] = msg;
}

// The last step of every road. The stored copy gets a negative id and the sending state, while the
// session model receives msg itself unchanged. For messages stored earlier under the same request
// id the store call does nothing.
void CIMController::_sendMsgInfo(const CMsgInfo& msg)
{
    if (!m_sessionModel) {
        return;
    }
    // Every kind is stored before its send unless its upload road stored it already: pokes and
    // remote-desktop invitations are not left out.
    CMsgInfo unsent = msg;
    unsent.parentMsgId = _parentMsgIdOf(msg.sessionId);
    if (unsent.msgId >= 0) {
        unsent.msgId = -static_cast<double>(unsent.sendTime);
    }
    unsent.sendState = 1;
    _storeUnsent(unsent, unsent.parentMsgId);
    m_sessionModel->SendMsg(msg);
}

// --- the session model's answers

void CIMController::_onSendMsgSucc(QString reqId, CMsgInfo msgInfo)
{
    const auto id = static_cast<qint64>(msgInfo.msgId);
    msgInfo.reqId = reqId;
    ZLOG_INFO << "send msg succ msgId:" << id;
    if (id < 0) {
        ZLOG_WARNING << "update ui success msgInfo failed,reqId:" << reqId << "msgId:" << id;
    }
    // This bookkeeping comes before the window check, since an answer must also settle a message
    // whose chat is no longer shown. If the stored copy stayed, the message would come back as
    // unsent.
    m_reqMsgMap.erase(reqId);
    m_unsentStored.remove(reqId);
    if (id > 0) {
        m_sessNewestMsgId[msgInfo.sessionId] = id;
    }
    // A row still waiting for its page is settled in its parked copy, which _placeParked will draw
    // later.
    CMsgInfo settled = msgInfo;
    settled.sendState = 0;
    _updateParked(reqId, settled);
    if (m_sessionModel) {
        m_sessionModel->RemoveUnsendMsg(reqId);
    }
    CIMWnd* wnd = _imWnd();
    if (!wnd || wnd->GetSessionId() != msgInfo.sessionId) {
        return;
    }
    msgInfo.sendState = 0;
    MsgListDelegate* list = wnd->GetMsgListDelegate();
    // Settled where it was typed; a copy of it the server pushed before this answer goes.
    list->UpdateMsgInfo(reqId, msgInfo);
    CTableView* view = wnd->GetMsgListWidget();
    if (!view) {
        return;
    }
    // The visible cell is updated directly. Cells that are not message items give a null cast and
    // are skipped. When no cell carries the request id, the visible cells are rebuilt from the
    // list data updated above.
    for (CTableViewCell* cell : view->GetVisibleCells()) {
        auto* item = dynamic_cast<IMsgBaseItem*>(cell);
        if (item && item->GetReqId() == reqId) {
            item->HideSendState();
            item->SetMsgInfo(msgInfo);
            return;
        }
    }
    view->ReloadVisibleCells();
    ZLOG_WARNING << "update ui msg to succ failed,reqId:" << reqId << "msgId:" << id;
}

void CIMController::_onSendMsgFail(QString reqId, CMsgInfo msgInfo, int32_t errCode, QString errText)
{
    ZLOG_INFO << "send failed:" << reqId << " code:" << errCode;
    CMsgInfo failed = msgInfo;
    // A failed row keeps an id of its own; rows are found by their request id.
    if (failed.msgId >= 0) {
        failed.msgId = -static_cast<double>(failed.sendTime != 0 ? failed.sendTime : _now());
    }
    failed.reqId = reqId;
    failed.sendState = 2;
    // The server's words stay with the row, in the store too: its menu tells why after a restart.
    failed.failReason = errCode != 0 ? errText.trimmed() : QString();
    // The message is no longer under way, but its id stays in m_unsentStored: its stored copy is
    // kept for a resend, and a later store call must not add a second one.
    m_reqMsgMap.erase(reqId);
    _updateParked(reqId, failed);
    if (m_sessionModel) {
        m_sessionModel->UpdateMsgInfoToFail(failed);
    }
    CIMWnd* wnd = _imWnd();
    if (wnd && wnd->GetSessionId() == failed.sessionId) {
        wnd->GetMsgListDelegate()->UpdateMsgInfo(reqId, failed);
        if (CTableView* view = wnd->GetMsgListWidget()) {
            bool seen = false;
            for (CTableViewCell* cell : view->GetVisibleCells()) {
                auto* item = dynamic_cast<IMsgBaseItem*>(cell);
                if (item && item->GetReqId() == reqId) {
                    // The cell's copy is what its menu reads: failed, with the server's words.
                    item->SetMsgInfo(failed);
                    item->ShowSendFailed();
                    seen = true;
                }
            }
            if (!seen || failed.fileInfo.fileState >= 0) {
                view->ReloadVisibleCells();
            }
        }
    }
    // Local failures end here, with the row already marked; the tips and the question below are
    // for answers from the server.
    if (errCode == 0) {
        return;
    }
    if (errCode != 1007) {
        _showSendFailedTip(errText, failed.sessionId);
        return;
    }
    // Looking up a missing key this way adds a blank entry. The empty session id reveals it, and
    // it is erased at once so that the cache does not hold a session that was never loaded.
    CSessionInfo& sess = m_sessInfoCache[failed.sessionId];
    if (sess.sessionId.isEmpty()) {
        m_sessInfoCache.erase(failed.sessionId);
        ZLOG_INFO << " want to create new session by Id, can't get from cache. sessid:" << failed.sessionId;
        // Nothing to recreate (a forward to a session this window never held): the user still hears of it.
        _showSendFailedTip(errText, failed.sessionId);
        return;
    }
    // The question below waits for the user, and the cache may change meanwhile; the copy keeps
    // the type, title and members as they were when the send failed.
    const CSessionInfo copy = sess;
    const QPointer<CIMController> self(this);
    const QPointer<QWidget> parent = _mainWnd();
    const auto answer = CCustomMessageBox::showQuestion(parent, tr("Tip"),
                                                        tr("The session no longer exists, should it be recreated?"),
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // The controller may have been destroyed while the question was open, so self is tested before
    // any member is touched.
    if (!self || answer != QMessageBox::Yes) {
        return;
    }
    // The failed message's request id goes along with the new session's request. For a one-to-one
    // session the partner is worked out from the session id and the user's own gid; a group is
    // rebuilt from the cached title and members.
    if (m_sessionModel && copy.type == 0) {
        const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
        m_sessionModel->CreateSingleSess(reqId, ClientUtils::GetPeerGidFromSessId(copy.sessionId, myGid), false);
    } else if (m_sessionModel && copy.type == 1) {
        const std::vector<qint64> members(copy.members.begin(), copy.members.end());
        m_sessionModel->CreateMultipleSess(reqId, copy.title, copy.isGroup, members, true, false);
    } else {
        // Yes was the user's answer: a session of another kind is not made again here, and says so.
        ZLOG_INFO << "session not recreated, type:" << copy.type;
        _showTipWnd(tr("This session cannot be recreated; start a new chat instead"),
                    QString::fromLatin1(kTipIcon), 3000);
    }
}

// For callers that know only that the upload failed: sets the failed state first, which
// _onUploadRejected leaves as it is.
void CIMController::_onUploadFailed(const CMsgInfo& msg)
{
    CMsgInfo failed = msg;
    failed.fileInfo.fileState = kFileSendFailed;
    _onUploadRejected(failed);
}

// --- failed rows

void CIMController::_onUiResendMsg(CMsgInfo msg)
{
    // A resend keeps its request id but becomes a new row: the old one is removed, time, id and
    // parent are taken afresh, and the row goes in again at the bottom. The old row must leave
    // first, because both carry the same request id and lookups by it would meet two.
    CIMWnd* wnd = _imWnd();
    if (wnd) {
        wnd->GetMsgListDelegate()->RemoveMsgInfoByReqId(msg.reqId);
        if (CTableView* view = wnd->GetMsgListWidget()) {
            view->ReloadVisibleCells();
        }
    }
    msg.failReason.clear();
    msg.sendTime = _nextLocalSendTime();
    CSessionInfo sess;
    if (_getCacheSessInfo(msg.sessionId, sess)) {
        msg.sessType = sess.type;
    }
    msg.msgId = -static_cast<double>(msg.sendTime);
    msg.sendState = 1;
    msg.parentMsgId = _parentMsgIdOf(msg.sessionId);
    // The failed row's stored copy serves the resend, rewritten as a send of now: read back after a
    // restart it stands where the chat shows it, below the rows that failed before it. Removing it
    // and storing a new one would race (the removal runs on a worker); storing beside it, two.
    m_unsentStored.insert(msg.reqId);
    if (m_sessionModel) {
        m_sessionModel->RequeueUnsendMsg(msg, msg.parentMsgId);
    }
    // With neither an uploaded file nor a local path there is nothing to transfer, so the message
    // is sent straight away.
    if (msg.fileInfo.fileId.isEmpty() && msg.fileInfo.filePath.isEmpty()) {
        m_reqMsgMap[msg.reqId] = msg;
        _insertOwnRow(msg);
        _sendMsgInfo(msg);
        return;
    }
    msg.fileInfo.fileState = kFileSending;
    msg.fileInfo.msgId = msg.msgId;
    m_reqMsgMap[msg.reqId] = msg;
    _insertOwnRow(msg);
    // The temporary zip of a folder is removed after a successful upload and may be gone for other
    // reasons, so it is made again from the folder when missing. If it still exists it is uploaded
    // as it stands.
    if (msg.fileInfo.isFolder && !msg.fileInfo.folderPath.isEmpty() && !QFileInfo::exists(msg.fileInfo.filePath)) {
        _zipAndSend(msg);
        return;
    }
    if (m_sessionModel) {
        _storeUnsent(msg, msg.parentMsgId);
    }
    // Passing true does not endanger a plain file: the removal in _uploadAndSend also requires a
    // folder message whose path differs from the folder itself.
    _uploadAndSend(msg, true);
}

void CIMController::_onUiDeleteFailedMsg(CMsgInfo msg)
{
    // The controller can disappear while the question is open; the pointer notices that, and
    // nothing is deleted without a clear yes.
    const QPointer<CIMController> self(this);
    const QPointer<QWidget> parent = _mainWnd();
    const auto answer =
        CCustomMessageBox::showQuestion(parent, QCoreApplication::translate("QObject", "Tip"),
                                        tr("Are you sure to delete the selected message history?"),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (!self || answer != QMessageBox::Yes) {
        return;
    }
    if (CIMWnd* wnd = _imWnd()) {
        // Both ids are passed because a failed row has no server id, only a local negative one.
        wnd->DeleteMsg(msg.msgId, msg.reqId);
    }
    m_reqMsgMap.erase(msg.reqId);
    m_unsentStored.remove(msg.reqId);
    // A parked copy has to go too, or _placeParked would draw the deleted row again when the page
    // arrives. The stored copy is removed below for the same reason, so it does not return after a
    // restart.
    m_waitSendMsgList.erase(std::remove_if(m_waitSendMsgList.begin(), m_waitSendMsgList.end(),
                                           [&msg](const CMsgInfo& parked) { return parked.reqId == msg.reqId; }),
                            m_waitSendMsgList.end());
    if (m_sessionModel) {
        m_sessionModel->RemoveUnsendMsg(msg.reqId);
    }
}

// Sends one file without going through the input. The checks run from the connection to the size
// limit, read access and the deleted partner; each ends the call before a row or stored copy
// exists, so a refused file leaves nothing behind.
void CIMController::_onSendFile(QString sessionId, QString filePath)
{
    if (!_isOnline()) {
        _showTipWnd(tr("Failed to send, you are offline!"), QString::fromLatin1(kTipIcon), 1500);
        return;
    }
    const qint64 size = ClientUtils::GetFileSize(filePath);
    if (!_checkTransLimit(size, true)) {
        return;
    }
    // Opening the file for reading is the actual test of access; it is closed again before the
    // upload opens it.
    QFile probe(filePath);
    if (!probe.open(QIODevice::ReadOnly)) {
        CIMWnd* wnd = _imWnd();
        QMessageBox box(QMessageBox::NoIcon, tr("Warning"), tr("You don't have permission to perform that action."),
                        QMessageBox::Ok, wnd ? static_cast<QWidget*>(wnd->GetMsgListWidget()) : nullptr,
                        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box.setStyleSheet(QStringLiteral("color:black"));
        box.setIconPixmap(QPixmap(QStringLiteral(":/messagebox/23000_007.png")));
        box.exec();
        return;
    }
    probe.close();
    ZLOG_INFO << "sessionId: " << sessionId << ", filePath: " << filePath;
    CSessionInfo sess;
    _getCacheSessInfo(sessionId, sess);
    if (_isDeletedMember(sessionId, sess.type)) {
        const QPointer<QWidget> parent = _mainWnd();
        CCustomMessageBox::showInformation(parent, tr("Tip"), tr("The member has been deleted"), QMessageBox::Ok);
        return;
    }
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    const LoginInfo login = AppModel::GetInstance()->GetLoginInfo();
    CMsgInfo msg;
    msg.senderName = login.chsName;
    msg.senderAccount = login.account;
    msg.sender = myGid;
    msg.sendTime = _nextLocalSendTime();
    msg.sessionId = sessionId;
    msg.sessType = sess.type;
    msg.msgId = -static_cast<double>(msg.sendTime);
    msg.parentMsgId = _parentMsgIdOf(sessionId);
    msg.sendState = 1;
    // The limit is inclusive: a file of exactly kLargeFileSize already counts as large.
    msg.msgType = size >= kLargeFileSize ? kMsgTypeLargeFile : kMsgTypeFile;
    msg.fileInfo.filePath = filePath;
    msg.fileInfo.fileName = ClientUtils::GetFileName(filePath);
    msg.fileInfo.fileState = kFileSending;
    msg.fileInfo.fileSize = size;
    msg.fileInfo.sessionId = sessionId;
    msg.reqId = ClientUtils::CreateUuid();
    // The file part repeats the message's request id, local id and session, so that transfer
    // reports can be matched to this row.
    msg.fileInfo.reqId = msg.reqId;
    msg.fileInfo.msgId = msg.msgId;
    const QJsonObject content{{QStringLiteral("msgType"), msg.msgType},
                              {QStringLiteral("name"), msg.fileInfo.fileName},
                              {QStringLiteral("size"), static_cast<double>(size)}};
    msg.content = compact(content);
    msg.text = QCoreApplication::translate("QObject", "[File]") + QLatin1Char(' ') + msg.fileInfo.fileName;
    // The request id is already set, so this only records the message; it must be recorded before
    // the upload starts and can answer.
    _addUploadingMsg(msg);
    _insertOwnRow(msg);
    // Stored before the upload like every other road: nothing is lost when it fails.
    _storeUnsent(msg, msg.parentMsgId);
    _uploadAndSend(msg, false);
}

// --- input controls

void CIMController::_onUISetSendBtnType(int hotKey)
{
    // The member is set even without a setting model, so the choice holds for this controller;
    // with one it is also handed to the settings.
    m_sendKeyMode = hotKey;
    if (m_settingModel) {
        m_settingModel->SetHotKeySendMsg(static_cast<uint>(hotKey));
    }
}

void CIMController::_onUIReceiptBtnClick(QString sessId)
{
    CIMWnd* wnd = _imWnd();
    if (!wnd || !m_settingModel || sessId != wnd->GetSessionId()) {
        return;
    }
    const QString list = m_settingModel->GetReceiptOpenSessList();
    // The window's button has already changed when this runs, so its state is the wanted one:
    // unchecked takes the session off the list, checked adds it.
    if (!wnd->GetReceiptChecked()) {
        wnd->SetReceiptTooltip(false);
        m_settingModel->SetReceiptOpenSessList(ReceiptListWith(list, sessId, false));
        return;
    }
    // Already on the list: tooltip, placeholder and setting are left as they are.
    if (ReceiptListHas(list, sessId)) {
        return;
    }
    if (CInputTextEdit* input = wnd->GetInputEdit()) {
        input->setPlaceholderText(tr("Receipt..."));
    }
    wnd->SetReceiptTooltip(true);
    m_settingModel->SetReceiptOpenSessList(ReceiptListWith(list, sessId, true));
}

void CIMController::_onUIInputTextEditEnterAt(QString sessId, QPoint pt)
{
    ZLOG_INFO << "sessId:" << sessId;
    if (!_isAnswerForShownSess(sessId)) {
        return;
    }
    CSessionInfo sess;
    if (!_getCacheSessInfo(sessId, sess)) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return;
    }
    CIMWnd* wnd = _imWnd();
    if (!wnd) {
        ZLOG_ERROR << "not find pwnd, return.sessId:" << sessId;
        return;
    }
    const auto popup = CAtUserController::GetInstance();
    if (!popup) {
        return;
    }
    // The own gid is filled in on first need, because it has to be taken out of the member list
    // below.
    if (m_myGid == 0) {
        m_myGid = AppModel::GetInstance()->GetGid();
    }
    // A copy, so that removing the user from the choices does not remove them from the cached
    // session.
    std::set<qint64> members = sess.members;
    members.erase(m_myGid);
    // The filter goes in before the popup is updated, or it could open with the members of another
    // chat. The focus then returns to the input so that typing can go on.
    popup->SetAtFilter(sessId, members);
    popup->UpdateAtUserWnd(QString(), pt);
    wnd->ActivateInputEdit();
}

// The window itself answers the typed sign with onUIInputRichEditEnterAt.
void CIMController::_onEnterAtInTextEdit() {}

void CIMController::_onReEditMsg(CMsgInfo msg)
{
    CIMWnd* wnd = _imWnd();
    if (!wnd) {
        return;
    }
    // The text of a recalled message may not go back into an input that is currently disabled; the
    // user is told why nothing happens.
    if (wnd->IsInputDisabled()) {
        _showTipWnd(tr("Banned"), QString(), 2000);
        return;
    }
    wnd->InsertMsgToInputEdit(msg);
}

// --- screenshots

void CIMController::_onUiCaptureBtnClicked(QString sessId, QString program, QStringList arguments,
                                           QString responsePath)
{
    if (!m_sessionModel) {
        return;
    }
    const QString reqId = ClientUtils::CreateUuid();
    // Noted before the process starts, since the answer carries only the request id and
    // _onUiCaptureDone finds the session through this table.
    m_captureReqMap[reqId] = sessId;
    m_sessionModel->StartCaptureProcess(reqId, sessId, program, arguments, responsePath);
}

void CIMController::_onUiCaptureDone(QString reqId, int32_t resultType, QString imagePath, qlonglong timeMs)
{
    const auto it = m_captureReqMap.find(reqId);
    if (it == m_captureReqMap.end()) {
        ZLOG_INFO << "capture done for an unknown request:" << reqId;
        return;
    }
    const QString sessId = it->second;
    // Answered once: the table forgets it.
    m_captureReqMap.erase(it);
    CIMWnd* wnd = _imWnd();
    // The picture belongs to the chat where the capture was begun; if the user has switched since,
    // it is dropped and not put into another chat's input.
    if (!wnd || sessId != m_curSessId) {
        ZLOG_INFO << "capture done for a session no longer shown:" << sessId;
        return;
    }
    wnd->OnCaptureDone(resultType, imagePath, timeMs);
}
