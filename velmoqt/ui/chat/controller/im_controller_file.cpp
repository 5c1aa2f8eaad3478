// The files of messages: the transfer limit, downloads and where they land, cancels, the file
// model's reports routed to the rows, and the copy, open, folder and save-as actions.

#include "im_controller.h"
#include "model/file_names.h"
#include "ui/apps/web_wnd_controller.h"

#include "ui/application/application.h"
#include "ui/shared/application_helpers.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/im_wnd.h"
#include "ui/message_list/items/msg_list_record_wnd.h"
#include "ui/message_list/items/msg_base_item.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/message_list/table_view/table_view_cell.h"
#include "ui/history/web_view.h"

#include "client_utils/file_helpers.h"
#include "client_utils/file_text_helpers.h"
#include "client_utils/gui/clipboard_helpers.h"
#include "client_utils/gui/file_dialogs.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "data/datamgr/session_data_mgr.h"
#include "data/datamgr/setting_data_mgr.h"
#include "model/app_model.h"
#include "model/file_model.h"
#include "model/model_hub.h"
#include "model/setting_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include "custom_message_box.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>

namespace {

const char kTipIcon[] = ":/common_res/10000_001.png";

// Gives an absolute path with "." and ".." folded away, so that folders spelled differently
// compare equal as text; links are not resolved. Empty stays empty, which isInside reads as "no
// folder".
QString cleanDir(const QString& dir)
{
    return dir.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
}

// True when the file's immediate parent is dir, so deeper levels do not count: with dir /d, the
// path /d/a.txt is inside, /d/sub/a.txt is not, and /d/../x/a.txt is judged as lying in /x. An
// empty dir contains nothing.
bool isInside(const QString& path, const QString& dir)
{
    const QString folder = cleanDir(dir);
    return !folder.isEmpty() && cleanDir(QFileInfo(path).absolutePath()) == folder;
}

// Covers both directions. The open, folder and save-as actions use it to avoid starting a second
// transfer for a message that is already moving.
bool isTransferring(const CMsgInfo& msg)
{
    return msg.fileInfo.fileState == kFileRecving || msg.fileInfo.fileState == kFileSending;
}

// _menuSaveAsFile stores under this key and _onFileChanged looks it up, so both must build it
// here. The id goes through qint64 because printing the double directly would shorten it: 1234567
// would become "1.23457e+06", and different messages could then share a key.
QString saveAsKey(const QString& sessId, double msgId)
{
    return sessId + QLatin1Char('-') + QString::number(static_cast<qint64>(msgId));
}

} // namespace

// --- rules

CIMController::TransLimitResult CIMController::CheckTransLimit(qint64 size, bool hasLimit, qint64 limit)
{
    // Tested before the limit, so an empty or unmeasurable file is reported as zero-sized even
    // when no limit is configured.
    if (size <= 0) {
        return kTransZeroSize;
    }
    // A missing limit is a result of its own and not "unlimited": _checkTransLimit treats it as a
    // refusal.
    if (!hasLimit) {
        return kTransNoLimit;
    }
    // The limit itself still passes: with a limit of 1048576, a size of 1048576 is accepted and
    // 1048577 is too large.
    return size <= limit ? kTransOk : kTransTooLarge;
}

// Reduces a name that came with a message to a bare file name. SafeTargetPath also calls it with
// an empty string on purpose, to obtain a generated name.
QString CIMController::SafeFileName(const QString& name)
{
    // Nothing usable left: a generated name rather than a bare "file" that many downloads would share.
    return file_names::SafeBaseName(name, QStringLiteral("file-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
}

// Builds the path for a new file directly in dir from a name that came with a message. The name is
// cleaned first, then made unique, and the finished path is checked once more, because the
// uniqueness step may have changed it.
QString CIMController::SafeTargetPath(const QString& dir, const QString& name)
{
    const QString folder = cleanDir(dir);
    QString path = QDir(folder).filePath(SafeFileName(name));
    // An existing file is not reused as the target; the download gets a name beside it.
    if (QFileInfo::exists(path)) {
        QString unique;
        ClientUtils::MakeUniqueFilePath(path, unique);
        path = unique;
    }
    // If the result does not sit directly in the folder, the supplied name is given up altogether
    // and a generated one takes its place.
    if (!isInside(path, folder)) {
        path = QDir(folder).filePath(SafeFileName(QString()));
    }
    return path;
}

// Copies src to dst, replacing an existing regular file. Returns false on a refusal or failure
// without showing anything, so telling the user is left to the save-as actions that call it.
bool CIMController::CopyFileOver(const QString& src, const QString& dst)
{
    const QFileInfo source(src);
    const QFileInfo target(dst);
    if (!source.isFile() || dst.isEmpty()) {
        return false;
    }
    // The source itself, through any spelling or link, is never a destination.
    if (target.exists() && target.canonicalFilePath() == source.canonicalFilePath()) {
        return false;
    }
    // A file the user made read-only stays as it is, whoever runs the client.
    const bool readOnly = !target.isWritable() || !(target.permissions() & QFileDevice::WriteOwner);
    // The exists() test has to guard readOnly: for a destination that is not there yet,
    // isWritable() is false and readOnly comes out true, which would otherwise refuse every new
    // file.
    if (target.exists() && (!target.isFile() || readOnly)) {
        return false;
    }
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Written beside the destination and renamed over it: a failed copy leaves it as it was.
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    // Reads in pieces of 1 << 20 = 1048576 bytes, so a large file does not have to fit in memory.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk together with an error is a failed read. Without this test a partly read
        // source could be committed as if complete, or the loop could keep running without
        // progress.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    // The destination changes at this point and not before. commit() also reports write errors
    // that surface late, so its result is the result of the whole copy.
    return out.commit();
}

// Decides whether _menuOpenFile must ask before opening. Three tests run from cheap to costly: the
// suffix, the executable permission, then the detected type; one match is enough.
bool CIMController::IsRunnableFile(const QString& path)
{
    static const QStringList kSuffixes{
        QStringLiteral("desktop"), QStringLiteral("sh"),  QStringLiteral("bash"),     QStringLiteral("zsh"),
        QStringLiteral("csh"),     QStringLiteral("ksh"), QStringLiteral("py"),       QStringLiteral("pl"),
        QStringLiteral("rb"),      QStringLiteral("run"), QStringLiteral("bin"),      QStringLiteral("appimage"),
        QStringLiteral("exe"),     QStringLiteral("msi"), QStringLiteral("bat"),      QStringLiteral("cmd"),
        QStringLiteral("com"),     QStringLiteral("jar"), QStringLiteral("deb"),      QStringLiteral("rpm"),
        QStringLiteral("js"),      QStringLiteral("vbs"), QStringLiteral("ps1"),      QStringLiteral("lnk"),
        QStringLiteral("scr"),     QStringLiteral("php"), QStringLiteral("flatpakref"), QStringLiteral("snap")};
    const QFileInfo info(path);
    // suffix() is the part after the last dot, compared in lower case: "Setup.EXE" gives "exe" and
    // matches, while "run.sh.txt" gives "txt" and goes on to the next tests.
    if (kSuffixes.contains(info.suffix().toLower())) {
        return true;
    }
    // isFile() is needed because directories usually carry the execute permission as well.
    if (info.isFile() && info.isExecutable()) {
        return true;
    }
    // Detection looks at the content as well as the name, which catches a script or program whose
    // suffix is missing or harmless.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    for (const char* runnable : {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
                                 "application/x-desktop", "application/x-ms-dos-executable", "text/x-python",
                                 "application/x-perl"}) {
        // inherits() also accepts types derived from the listed ones, so subtypes need no entries
        // of their own.
        if (type.inherits(QLatin1String(runnable))) {
            return true;
        }
    }
    return false;
}

// Returns whether a limit is configured and writes it to out, or -1 when there is none. Callers
// should go by the return value; out may be null if they need nothing more.
bool CIMController::GetUploadFileSizeLimit(qint64* out) const
{
    qint64 limit = -1;
    bool found = false;
    // A source that has been set replaces the settings lookup entirely: if it reports no limit,
    // the settings are not asked.
    if (m_uploadLimitSource) {
        found = m_uploadLimitSource(limit);
    } else if (const auto settings = AppModel::GetInstance()->SettingDataMgr()) {
        EntComCfgItem item;
        found = settings->GetEntComCfgItem(1, item);
        if (found) {
            limit = item.value;
        }
    }
    if (out) {
        *out = found ? limit : -1;
    }
    return found;
}

// True for kTransOk alone. With showWarn false, a refusal is silent and the caller gets just the
// result; otherwise the message box names the reason.
bool CIMController::_checkTransLimit(qint64 size, bool showWarn)
{
    qint64 limit = -1;
    const bool hasLimit = GetUploadFileSizeLimit(&limit);
    const TransLimitResult result = CheckTransLimit(size, hasLimit, limit);
    if (result == kTransOk || !showWarn) {
        return result == kTransOk;
    }
    const QPointer<QWidget> parent = _mainWnd();
    QString text;
    if (result == kTransZeroSize) {
        text = tr("Files with a size of 0 bytes cannot be sent");
    } else if (result == kTransNoLimit) {
        // Without the enterprise's limit the file is refused, and the user is told so.
        text = tr("Server size not have upload limit settings");
    } else {
        // The limit is in bytes and shown in whole megabytes by integer division: 20971520 /
        // 1048576 appears as 20M.
        text = tr("Failed to send. The maximum transmission limit is") + tr(" %1M").arg(limit / 1048576);
    }
    CCustomMessageBox::showWarning(parent, tr("Tip"), text, QMessageBox::Ok);
    return false;
}

// The limit check comes first, so a refused file shows its warning and nothing else. isLargeImg
// affects just the tip; the file is inserted the same way in both cases.
void CIMController::_onInsertFileObject(QString fileName, bool isLargeImg)
{
    if (!_checkTransLimit(ClientUtils::GetFileSize(fileName), true)) {
        return;
    }
    if (isLargeImg) {
        _showTipWnd(tr("Images over 20M in size will be sent as files"), QString(), 2500);
    }
    if (CIMWnd* wnd = _imWnd()) {
        wnd->InsertFileObject(fileName);
    }
}

void CIMController::_checkFileOpeningError(int32_t fileState)
{
    if (fileState == kFileInUse) {
        CCustomMessageBox::showError(nullptr, tr("Tip"),
                                     tr("The file is currently being opened. Please close it and try again."),
                                     QMessageBox::Ok);
    }
}

// --- transfers

void CIMController::_onDownloadBtnClicked(CMsgInfo& msg)
{
    // A net-disk message is opened by its link, so none of the local path handling below applies
    // to it.
    if (msg.msgType == kMsgTypeNetDisk) {
        _menuOpenNetDiskLink(msg);
        return;
    }
    if (!m_fileModel) {
        return;
    }
    // A reference into the caller's message: the path, name and content chosen below are written
    // back to it. Callers that must keep their message unchanged hand in a copy.
    LocalFileInfo& file = msg.fileInfo;
    // The user's setting comes first, with the model context's folder as the fallback when there
    // is no setting model or the setting is empty.
    QString recvDir = m_settingModel ? m_settingModel->GetRecvFilePath() : QString();
    if (recvDir.isEmpty()) {
        const auto context = GetModelContext();
        recvDir = context ? context->GetRecvFilePath() : QString();
    }
    QDir().mkpath(recvDir);
    const QString saveDir = getDefaultSavePath().isEmpty() ? recvDir : getDefaultSavePath();
    // The controller's own id may still be 0, in which case the application's is used. The open
    // and save-as actions resolve it the same way.
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    // A received message's path is only ever one of the client's own download places.
    if (msg.sender != myGid && !file.filePath.isEmpty() && !isInside(file.filePath, recvDir) &&
        !isInside(file.filePath, saveDir)) {
        ZLOG_WARNING << "download target outside the download folders dropped, msgId:"
                     << static_cast<qint64>(msg.msgId);
        file.filePath.clear();
    }
    // Three cases follow. With no path, one is made in the receive folder. A path whose file is
    // gone and which lies outside the save folder is moved there. Any other path is kept, so the
    // download goes back to the same place.
    if (file.filePath.isEmpty()) {
        // The folder name is cleaned before ".zip" is added: an empty name then becomes a
        // generated one such as "file-1a2b3c4d.zip" and not a bare ".zip".
        const QString name = file.isFolder ? SafeFileName(file.fileName) + QStringLiteral(".zip") : file.fileName;
        file.filePath = SafeTargetPath(recvDir, name);
    } else if (!QFileInfo::exists(file.filePath) && !isInside(file.filePath, saveDir) && !saveDir.isEmpty()) {
        const QString target = SafeTargetPath(saveDir, file.fileName);
        const QString baseName = QFileInfo(target).completeBaseName();
        // The message's JSON carries the file's id, path and name too, so it is rewritten along
        // with the fields; otherwise a later parse of the content would bring the old path back.
        // The file details sit in the first run, and with no runs just the id is set.
        QJsonObject content = msg.ContentObject();
        content.insert(QStringLiteral("id"), file.fileId);
        QJsonArray runs = content.value(QLatin1String("text")).toArray();
        if (!runs.isEmpty()) {
            QJsonObject first = runs.first().toObject();
            first.insert(QStringLiteral("fileId"), file.fileId);
            first.insert(QStringLiteral("filePath"), target);
            first.insert(QStringLiteral("fileName"), baseName);
            runs.replace(0, first);
            content.insert(QStringLiteral("text"), runs);
        }
        msg.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
        file.filePath = target;
        file.fileName = baseName;
        if (const auto sessions = AppModel::GetInstance()->SessionDataMgr()) {
            sessions->UpdateLocalFileInfo(file);
        }
    }
    m_fileModel->DownloadFile(msg, false, true);
}

void CIMController::_onCancelBtnClicked(CMsgInfo& msg, QString reqId, bool isSending)
{
    if (m_fileModel) {
        m_fileModel->CancelFileTransfer(msg, reqId, isSending);
    }
}

// Ends a cancelled folder operation through the ordinary send-failure path. Both states are set
// beforehand because _onSendMsgFail receives this same message.
void CIMController::_onCancelFolderOperation(CMsgInfo& msg, int state)
{
    msg.fileInfo.fileState = state;
    msg.sendState = 2;
    _onSendMsgFail(msg.reqId, msg, 0);
}

// Takes the file model's reports, in three steps: note whether automatic download stays allowed,
// finish a pending save-as, then pass the state to the rows that show the message. The first two
// run even when no window shows the session.
void CIMController::_onFileChanged(QString sessId, qint64 msgId, qint64 forwardSubMsgId, QString fileId,
                                   QString filePath, int state, QString reqId)
{
    const double id = static_cast<double>(msgId);
    // The list is read by _onUiAutoDownloadFile. A later report with another state, for instance
    // after the user starts the download by hand, takes the message off it; removeAll also covers
    // an id appended more than once.
    if (state == kFileRecvFailedNoRetry) {
        m_noAutoDownloadMsgIds.append(id);
    } else {
        m_noAutoDownloadMsgIds.removeAll(id);
    }
    const QString key = saveAsKey(sessId, id);
    // A save-as that had to download first is completed here: its folder becomes the next dialog's
    // starting place and the entry is dropped. Other states leave the entry waiting.
    if (state == kFileSucc && m_saveAsMsgMap.contains(key)) {
        ZLOG_DEBUG << "  kFileSucc == state  " << key << " reqId " << reqId << " fileId : " << fileId;
        const QString folder = QFileInfo(m_saveAsMsgMap.value(key).path).absolutePath();
        if (!folder.isEmpty() && folder != m_lastSaveAsDir) {
            m_lastSaveAsDir = folder;
            AppModel::GetInstance()->UpdateFileLastSaveAsDir(folder);
        }
        m_saveAsMsgMap.remove(key);
    }
    // For a nested message msgId names the chat record and forwardSubMsgId the row within it, so
    // looking msgId up in the ordinary lists would reach the record itself.
    if (forwardSubMsgId != 0) {
        // A message inside a chat record lives only in that record's window, when it is open.
        if (CMsgListRecordWnd* record = m_recordWndMap.value(sessId + QString::number(msgId))) {
            record->UpdateFileState(reqId, forwardSubMsgId, state, filePath);
        }
        return;
    }
    // The chat window and the chat-history window each keep the session's rows in a list of their own.
    const auto update = [&](MsgListDelegate* list, CTableView* view) {
        CTableIndexPath row;
        // A message without a positive id has no server id yet: forwarded copies start at 0 and
        // combined ones with a negative number. Such a row is found by its request id, and no path
        // is passed on.
        if (msgId > 0) {
            list->UpdateFileStateByMsgId(id, state, filePath);
            row = list->IndexPathForMsgId(id);
        } else {
            list->UpdateFileStateByReqId(reqId, state);
            row = list->IndexPathForReqId(reqId);
        }
        // The list data is already updated; an invalid row or a missing view just means there is
        // nothing to repaint.
        if (row.IsValid() && view) {
            view->ReloadRowAtIndexPath(row);
        }
    };
    // Both windows are checked independently, since the same session can be open in each. A window
    // showing another session is left alone.
    CIMWnd* wnd = _imWnd();
    if (wnd && wnd->GetSessionId() == sessId) {
        update(wnd->GetMsgListDelegate(), wnd->GetMsgListWidget());
    }
    if (CWebView* history = m_historyRecordWnd; history && history->SessionInfo().sessionId == sessId) {
        update(history->GetMsgListDelegate(), history->GetTableView());
    }
}

void CIMController::_onSvrForbiddenDownload(QString sessId, qint64 msgId, qint64 forwardSubMsgId, QString fileId,
                                            QString filePath, int state, QString reqId, qint64 /*fileSize*/)
{
    const qint64 now = _now();
    // Limits the tip when many downloads are refused together: after one at 0, a refusal at 9000
    // shows nothing and one at 10001 shows the tip again. The rows are updated in either case.
    if (now - m_lastForbiddenTipTime > 10000) {
        m_lastForbiddenTipTime = now;
        _showTopTipWnd(tr("Your ip is forbidden to download file"), QString::fromLatin1(kTipIcon), 3000);
    }
    _onFileChanged(sessId, msgId, forwardSubMsgId, fileId, filePath, state, reqId);
}

// The tip is limited to the session on screen, so a missing picture elsewhere does not interrupt
// the user.
void CIMController::_onDownloadImgNotExist(QString sessId)
{
    if (sessId == m_curSessId) {
        _showTipWnd(tr("Image not exist"), QString::fromLatin1(kTipIcon), 1500);
    }
}

void CIMController::_onDownloadVideoNotExist(QString sessId)
{
    if (sessId == m_curSessId) {
        _showTipWnd(tr("Video not exist"), QString::fromLatin1(kTipIcon), 1500);
    }
}

// Skips messages whose last report was a failure without retry; otherwise a row that asks again
// when it is shown would repeat the same failing download.
void CIMController::_onUiAutoDownloadFile(CMsgInfo msg)
{
    if (m_noAutoDownloadMsgIds.contains(msg.msgId)) {
        return;
    }
    _onDownloadBtnClicked(msg);
}

void CIMController::_onUIReDownloadFile(CMsgInfo msg)
{
    CIMWnd* wnd = _imWnd();
    if (!wnd || !m_fileModel) {
        return;
    }
    MsgListDelegate* list = wnd->GetMsgListDelegate();
    const CTableIndexPath row = list->IndexPathForMsgId(msg.msgId);
    // The receiving state is set before the request, so that a report coming straight back from it
    // is not overwritten. The empty path goes with a picture that is being fetched anew.
    list->UpdateFileStateByMsgId(msg.msgId, kFileRecving, QString());
    m_fileModel->DownloadImg(msg, true);
    if (row.IsValid() && wnd->GetMsgListWidget()) {
        wnd->GetMsgListWidget()->ReloadRowAtIndexPath(row);
    }
}

// Needs m_fileModel to be set already, as the pointer is used without a test. With this object as
// the context, Qt drops the connections when the controller is destroyed.
void CIMController::_connectFileSignals()
{
    CFileModel* files = m_fileModel.get();
    _check(connect(files, &CFileModel::onFileChanged, this,
                   [this](QString sessId, qint64 msgId, qint64 subMsgId, QString fileId, QString filePath, int state,
                          QString reqId, qint64) {
                       _onFileChanged(sessId, msgId, subMsgId, fileId, filePath, state, reqId);
                   }),
           "onFileChanged");
    _check(connect(files, &CFileModel::onSvrForbiddenDownload, this, &CIMController::_onSvrForbiddenDownload),
           "onSvrForbiddenDownload");
    _check(connect(files, &CFileModel::onDownloadImgNotExist, this, &CIMController::_onDownloadImgNotExist),
           "onDownloadImgNotExist");
    _check(connect(files, &CFileModel::onDownloadVideoNotExist, this, &CIMController::_onDownloadVideoNotExist),
           "onDownloadVideoNotExist");
    _check(connect(files, &CFileModel::onDownloadNewsImgSucc, this,
                   [this](QString reqId) {
                       CIMWnd* wnd = _imWnd();
                       CTableView* view = wnd ? wnd->GetMsgListWidget() : nullptr;
                       if (!view) {
                           return;
                       }
                       // This signal carries a request id and no session, so the match is made
                       // against the cells on screen. Cells of other kinds fail the cast and are
                       // skipped.
                       for (CTableViewCell* cell : view->GetVisibleCells()) {
                           auto* item = dynamic_cast<IMsgBaseItem*>(cell);
                           if (item && item->GetReqId() == reqId) {
                               item->update();
                           }
                       }
                   }),
           "onDownloadNewsImgSucc");
}

// --- menu actions

void CIMController::_menuCopyFile(CMsgInfo msg)
{
    if (QFileInfo::exists(msg.fileInfo.filePath)) {
        ClientUtils::CopyFileToClipboard(msg.fileInfo.filePath);
    } else {
        ZLOG_INFO << "copy file: not on disk, msgId:" << static_cast<qint64>(msg.msgId);
    }
}

// The order matters: a running transfer blocks everything, links go to their own handlers, a file
// on disk is opened, and what remains is downloaded. The download does not open the file
// afterwards.
void CIMController::_menuOpenFile(CMsgInfo msg)
{
    if (isTransferring(msg)) {
        return;
    }
    if (msg.msgType == kMsgTypeNetDisk) {
        _menuOpenNetDiskLink(msg);
        return;
    }
    if (msg.msgType == kMsgTypeOnlineDoc) {
        _onOpenOnlineDocLink(msg);
        return;
    }
    const QString path = msg.fileInfo.filePath;
    if (QFileInfo(path).isFile()) {
        if (IsRunnableFile(path)) {
            // The question box runs an event loop in which the controller may be destroyed, so
            // self is tested before members are used again.
            const QPointer<CIMController> self(this);
            bool open = false;
            if (m_openRunnableAsk) {
                open = m_openRunnableAsk(path);
            } else {
                const QPointer<QWidget> parent = _mainWnd();
                open = CCustomMessageBox::showQuestion(
                           parent, tr("Tip"),
                           tr("\"%1\" can run a program on this computer. Open it anyway?").arg(QFileInfo(path).fileName()),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
            }
            if (!self || !open) {
                return;
            }
        }
        _openLocal(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        return;
    }
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    // An own message marked as downloaded whose file is gone is not fetched again. ForwardCopy
    // clears hasDown, so forwarded files do not stop here.
    if (msg.sender == myGid && msg.fileInfo.hasDown) {
        return;
    }
    CMsgInfo copy = msg;
    _onDownloadBtnClicked(copy);
}

// Shows the item in its folder if it is on disk, otherwise starts the download. For a folder the
// user sent, the local original is in folderPath; in other cases filePath is the one to show.
void CIMController::_menuOpenFileFolder(CMsgInfo msg)
{
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    const bool ownFolder = msg.fileInfo.isFolder && msg.sender == myGid;
    const QString target = ownFolder ? msg.fileInfo.folderPath : msg.fileInfo.filePath;
    if (!target.isEmpty() && QFileInfo::exists(target)) {
        openFolderAndSelect(QFileInfo(target).absoluteFilePath());
        return;
    }
    if (isTransferring(msg)) {
        return;
    }
    CMsgInfo copy = msg;
    _onDownloadBtnClicked(copy);
}

void CIMController::_menuOpenNetDiskLink(CMsgInfo msg)
{
    const QJsonArray runs = msg.ContentObject().value(QLatin1String("text")).toArray();
    if (runs.isEmpty() || !m_fileModel) {
        return;
    }
    // Reads text[0].operationInfo.itemId, the layout that ShareNetdiskFileToSessions writes. Going
    // through QVariant accepts the id as a number or a string: 42 and "42" both give "42".
    const QString itemId = runs.first()
                               .toObject()
                               .value(QLatin1String("operationInfo"))
                               .toObject()
                               .value(QLatin1String("itemId"))
                               .toVariant()
                               .toString();
    m_fileModel->RequestNetDiskLink(itemId, msg);
}

void CIMController::_menuSaveAsNetDiskLink(CMsgInfo msg)
{
    std::shared_ptr<WebWndController> web;
    if (m_webWndSource) {
        web = m_webWndSource();
    } else if (auto* app = CApplication::Instance()) {
        web = app->GetWebWndController();
    }
    if (!web) {
        ZLOG_WARNING << "save to the net disk: no web window controller, fileId:" << msg.fileInfo.fileId;
        return;
    }
    const LocalFileInfo& file = msg.fileInfo;
    web->OpenMoveToNetDiskWnd(file.fileId, file.filePath, file.fileName, file.fileSize, 0);
}

// An empty result means the user cancelled. m_saveAsDialog, when set, answers in place of the real
// dialogs and is not given the filter.
QString CIMController::_askSaveAsTarget(const QString& dir, const QString& name, const QString& filter)
{
    if (m_saveAsDialog) {
        return m_saveAsDialog(dir, name);
    }
    const QList<QUrl> chosen =
        dir.isEmpty() ? ClientUtils::ShowFileDialog(tr("Save as"), filter, name, QFileDialog::AnyFile)
                      : ClientUtils::ShowFileDialogInDir(dir, tr("Save as"), filter, name, QFileDialog::AnyFile);
    return chosen.isEmpty() ? QString() : chosen.first().toLocalFile();
}

// Works from the picture on disk alone; unlike _menuSaveAsFile it does not start a download, and
// it neither reads nor updates the last save folder.
void CIMController::_menuSaveAsImg(CMsgInfo msg)
{
    const QString source = msg.fileInfo.filePath;
    if (!QFileInfo(source).isFile()) {
        ZLOG_INFO << "save picture as: not on disk, msgId:" << static_cast<qint64>(msg.msgId);
        return;
    }
    const QString suffix = ClientUtils::GetFileSuffix(msg.fileInfo.fileName);
    const QString filter = suffix.isEmpty() ? QStringLiteral("*.png") : QStringLiteral("*.") + suffix;
    const QPointer<CIMController> self(this);
    const QString target = _askSaveAsTarget(QString(), msg.fileInfo.fileName, filter);
    // The dialog may have outlived the controller, and a typed path may name a folder that does
    // not exist; both end the action quietly.
    if (!self || target.isEmpty() || !QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        return;
    }
    if (!CopyFileOver(source, target)) {
        CCustomMessageBox::showWarning(nullptr, _brandText(tr("Velmo tip"), 0), tr("Saved failed"),
                                       QMessageBox::Ok);
    }
}

// Has two outcomes: a source on disk is copied at once, otherwise the file is downloaded straight
// to the chosen place and _onFileChanged finishes the bookkeeping when success is reported.
void CIMController::_menuSaveAsFile(CMsgInfo msg)
{
    const qint64 myGid = m_myGid != 0 ? m_myGid : AppModel::GetInstance()->GetGid();
    const bool own = msg.sender == myGid;
    const LocalFileInfo& file = msg.fileInfo;
    // For a video the source is the file called fileName in the folder of filePath, not filePath
    // itself: /r/a.jpg with the name b.mp4 gives /r/b.mp4.
    const QString local = msg.msgType == kMsgTypeVideo
                              ? ClientUtils::GetFileDirPath(file.filePath) + QLatin1Char('/') + file.fileName
                              : file.filePath;
    // For a folder the user sent, source is the directory itself. It fails the isFile() test
    // below, so the action goes on to download the zip.
    const QString source = file.isFolder && own ? file.folderPath : local;
    const QString name = file.isFolder ? file.fileName + QStringLiteral(".zip") : file.fileName;
    const QString filter = QStringLiteral("*.") + ClientUtils::GetFileSuffix(name);
    if (m_lastSaveAsDir.isEmpty()) {
        m_lastSaveAsDir = AppModel::GetInstance()->GetFileLastSaveAsDir();
    }
    // A remembered folder can have been deleted or unmounted since; the dialog then starts where
    // the source lies.
    if ((m_lastSaveAsDir.isEmpty() || !QFileInfo(m_lastSaveAsDir).isDir()) && !file.filePath.isEmpty()) {
        m_lastSaveAsDir = QFileInfo(source).absolutePath();
    }
    const QPointer<CIMController> self(this);
    const QString target = _askSaveAsTarget(m_lastSaveAsDir, name, filter);
    if (!self || target.isEmpty()) {
        return;
    }
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        return;
    }
    if (QFileInfo(source).isFile()) {
        if (!CopyFileOver(source, target)) {
            CCustomMessageBox::showWarning(nullptr, _brandText(tr("Velmo tip"), 0),
                                           tr("Saved failed"), QMessageBox::Ok);
        }
        // Tested again because the warning box above runs an event loop too. The folder is stored
        // just when it differs, which spares a write for repeated saves to one place.
        if (self && !folder.isEmpty() && folder != m_lastSaveAsDir) {
            m_lastSaveAsDir = folder;
            AppModel::GetInstance()->UpdateFileLastSaveAsDir(folder);
        }
        return;
    }
    if (isTransferring(msg) || !m_fileModel) {
        return;
    }
    CMsgInfo copy = msg;
    QString destination = target;
    // An online document replaces what is at the destination. If the old file cannot be removed,
    // the new one goes under a unique name beside it.
    if (msg.msgType == kMsgTypeOnlineDoc && QFileInfo::exists(destination) && !QFile::remove(destination)) {
        ClientUtils::MakeUniqueFilePath(target, destination);
    }
    copy.fileInfo.filePath = destination;
    // Registered before the transfer starts, so that even an immediate success report finds the
    // entry. The copy carries the chosen destination while the message in the list keeps its own
    // path.
    m_saveAsMsgMap.insert(saveAsKey(msg.sessionId, msg.msgId), SaveAsEntry{copy, destination});
    if (msg.msgType == kMsgTypeVideo) {
        m_fileModel->SaveFileAs(copy, false);
    } else {
        m_fileModel->DownloadFile(copy, false, true);
    }
}
