// The file services of app pages: downloads into local folders, uploads of picked or dropped files
// and folders, their progress and outcome, the state of earlier downloads and opening them.

#include "ent_app_mgr_sub_controller.h"

#include "data/json_read.h"
#include "ui/shared/application_helpers.h"
#include "web_app_support.h"
#include "web_view_containter.h"

#include "client_utils/gui/file_dialogs.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "client_utils/user_texts.h"
#include "client_utils/web_origin.h"
#include "custom_message_box.h"
#include "model/app_model.h"
#include "model/file_model.h"
#include "model/file_names.h"
#include "model/model_tasks.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

// Every download request made here carries this bucket id; an upload takes its bucketId from the
// page's request instead.
const QString kSysDisk = QStringLiteral("sysdisk");
// The codes with which the file service refuses a download to the user's address.
constexpr int kErrIpForbidden = 1000100;
constexpr int kErrNetDiskForbidden = 1014;

// Single-line JSON, the form in which the answers to the page are built before JsCall wraps them
// in a script.
QString Compact(const QJsonObject& obj)
{
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

// ok is false for a syntax error, for empty text and for valid JSON that is not an object, such as
// an array. The returned object is empty then, so a caller that goes on regardless reads defaults:
// 0, false or empty text.
QJsonObject ReadObject(const QString& json, bool& ok)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// Takes what follows the last '/': "/home/u/a.txt" gives "a.txt". A path without '/' comes back
// whole, and an empty path gives an empty name.
QString NameOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Encodes the UTF-8 bytes, so a path with any characters travels as plain ASCII.
// _onUIJSOpenFileReq decodes filePath by the same two steps in reverse; change both together.
QString Base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Reads the ids under fileIdList. An entry that is not a string becomes an empty id and stays in
// the list. ok reports only whether the text was a JSON object: an object without the list is no
// failure here.
std::vector<QString> TextList(const QString& json, bool& ok)
{
    std::vector<QString> ids;
    const QJsonObject obj = ReadObject(json, ok);
    for (const QJsonValue& v : JsonArray(obj.value(QStringLiteral("fileIdList")))) {
        ids.push_back(v.toString());
    }
    return ids;
}

// path, or "name(n).ext" with the first n for which no file exists and that was not given out.
QString NewPath(const QString& path, QSet<QString>& taken)
{
    // Only the last suffix is split off, so for "a.tar.gz" the stem is "a.tar" and the next free
    // name is "a.tar(1).gz". The +1 in the chop removes the dot as well.
    const QFileInfo info(path);
    const QString dir = info.path();
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1);
    QString candidate = path;
    // The disk alone is not enough as a test: the downloads of one request get their names before
    // any of their files exist. Two entries named a.txt in an empty folder become a.txt and
    // a(1).txt because the first is already in taken.
    for (int n = 1; QFileInfo::exists(candidate) || taken.contains(candidate); ++n) {
        candidate = dir + QLatin1Char('/') + stem + QStringLiteral("(%1)").arg(n)
            + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
    taken.insert(candidate);
    return candidate;
}

// Either sign is enough: a listed suffix in any letter case, or the execute permission on a file.
// The isFile test matters because folders commonly carry that permission too, and opening a folder
// runs nothing.
bool IsExecutable(const QString& path)
{
    static const QStringList kRunnable = {QStringLiteral("exe"), QStringLiteral("bat"), QStringLiteral("cmd"),
                                          QStringLiteral("com"), QStringLiteral("msi"), QStringLiteral("sh"),
                                          QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("run"),
                                          QStringLiteral("jar"), QStringLiteral("py"), QStringLiteral("vbs"),
                                          QStringLiteral("ps1"), QStringLiteral("scr"), QStringLiteral("lnk")};
    const QFileInfo info(path);
    return kRunnable.contains(info.suffix().toLower()) || (info.isFile() && info.isExecutable());
}

} // namespace

// --- shared steps

CEntAppMgrSubController::Requester CEntAppMgrSubController::_fileRequester(const char* what)
{
    // sender() names the channel object whose signal is being handled, so this must run directly
    // in the slot, before any queued step. Without such a sender, as in a plain call, the
    // controller's own channel object stands for the page.
    auto* channelObj = qobject_cast<EntAppChannelObj*>(sender());
    if (!channelObj) {
        channelObj = &m_entAppChannelObj;
    }
    const Requester requester = RequesterOf(channelObj);
    // Judged by the document that asked: its origin at the moment of the call.
    const QUrl url = requester.document.url;
    // The common gate of the page's file requests. An empty Requester is the refusal, so each
    // caller has to test IsValid() before it acts; the page gets no answer, only the log tells.
    if (!requester.IsValid() || !WebAppSupport::IsEnterpriseUrl(url)) {
        ZLOG_WARNING << what << " refused for a page outside the enterprise: " << WebAppSupport::LogForm(url);
        return {};
    }
    return requester;
}

// Does the origin check first and parses afterwards, so a refused page's text is never read. With
// strict set, unreadable JSON ends the request; without it, as the two upload requests ask, the
// caller goes on with an empty obj and its defaults.
CEntAppMgrSubController::Requester CEntAppMgrSubController::_fileRequest(const char* what, const QString& json,
                                                                         QJsonObject& obj, bool strict)
{
    const Requester from = _fileRequester(what);
    if (!from.IsValid()) {
        return {};
    }
    bool ok = false;
    obj = ReadObject(json, ok);
    if (!ok && strict) {
        ZLOG_ERROR << "Json parse failed.";
        return {};
    }
    return from;
}

// Call it after the last answer for reqId has been sent: _jsTransferResult finds the receiving
// document through this entry. Once it is gone, late progress or end events for the id are ignored
// by their handlers.
void CEntAppMgrSubController::EraseProxyFileReq(const QString& reqId)
{
    m_mapProxyFileReq.erase(reqId);
    m_mapReqIdToWebWnd.erase(reqId);
}

// Hands out a copy, so a handler can keep using the record after a message box or after
// EraseProxyFileReq. Changes to the copy do not reach the map; _onPreUploadFileProxyDone uses find
// for that reason. When the id is unknown, req is left as it was.
bool CEntAppMgrSubController::_getProxyFileReq(const QString& reqId, ProxyFileReq& req) const
{
    const auto it = m_mapProxyFileReq.find(reqId);
    if (it == m_mapProxyFileReq.end()) {
        return false;
    }
    req = it->second;
    return true;
}

// The request map is the only link from a transfer to its page. If the id has been erased, the
// script is dropped without a word, which is why the callers answer first and erase or cancel
// second.
void CEntAppMgrSubController::_jsTransferResult(const QString& script, const QString& reqId)
{
    // The document that asked, also when another tab is current by now.
    const auto req = m_mapProxyFileReq.find(reqId);
    if (req != m_mapProxyFileReq.end()) {
        _jsToRequester(script, req->second.requester);
    }
}

void CEntAppMgrSubController::_jsDownloadFileResult(const QString& json, const QString& reqId)
{
    _jsTransferResult(WebAppSupport::JsCall(QStringLiteral("onDownloadFileResult"), json), reqId);
}

void CEntAppMgrSubController::_jsUploadFileResult(const QString& json, const QString& reqId)
{
    _jsTransferResult(WebAppSupport::JsCall(QStringLiteral("onUploadFileResult"), json), reqId);
}

// A set hook replaces the box entirely. Without one a message box appears, and the caller's state
// may have changed by the time it is closed, so callers test again what they need afterwards.
void CEntAppMgrSubController::_warn(QWidget* parent, const QString& title, const QString& text)
{
    if (m_hooks.showWarning) {
        m_hooks.showWarning(parent, title, text);
        return;
    }
    CCustomMessageBox::showWarning(parent, title, text, QMessageBox::Ok);
}

bool CEntAppMgrSubController::_askForRequester(const Requester& requester, const QString& title, const QString& text)
{
    // Over the tab or window that asked, brought to the front; the page may have moved on while the
    // question stood.
    QWidget* parent = _frontOf(requester);
    // The order counts: the question is asked first, and only a yes leads to the checks of target
    // and document. They therefore describe the moment after the answer, not the moment the
    // question was put.
    return _ask(parent, title, text) && requester.target && requester.document.IsShown();
}

// Only Ok counts as a yes; Cancel or any other result of the box is a refusal.
bool CEntAppMgrSubController::_ask(QWidget* parent, const QString& title, const QString& text)
{
    if (m_hooks.askQuestion) {
        return m_hooks.askQuestion(parent, title, text);
    }
    return CCustomMessageBox::showQuestion(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                           QMessageBox::Cancel)
        == QMessageBox::Ok;
}

// An empty list, or a first URL that is empty, means that nothing was chosen. The callers test
// both before they use the first entry. The mode is a QFileDialog::FileMode value.
QList<QUrl> CEntAppMgrSubController::_chooseFiles(const QString& caption, const QString& filter, const QString& name,
                                                  int mode)
{
    if (m_hooks.chooseFiles) {
        return m_hooks.chooseFiles(caption, filter, name, mode);
    }
    return ClientUtils::ShowFileDialog(caption, filter, name, mode);
}

QWidget* CEntAppMgrSubController::_mainWidget() const
{
    return m_mainWnd ? m_mainWnd->Widget() : nullptr;
}

// --- downloads

bool CEntAppMgrSubController::_parseDownloadFileReq(const QString& json, int& svrType, int& optType,
                                                    std::vector<DownloadFileItem>& items, bool& hasDir)
{
    // Accepts two shapes: a fileInfoList array with one object per file, or a single file
    // described at the top level. svrType and optType are read from the top level in both. The
    // outputs are filled even if the result is false.
    bool ok = false;
    const QJsonObject obj = ReadObject(json, ok);
    svrType = obj.value(QStringLiteral("svrType")).toInt();
    optType = obj.value(QStringLiteral("optType")).toInt();
    const auto entry = [&](const QJsonObject& o) {
        DownloadFileItem item;
        item.fileId = o.value(QStringLiteral("fileId")).toString();
        item.fileName = JsonText(o.value(QStringLiteral("fileName")), ClientUtils::OutsideField::FileName);
        item.fileDir = o.value(QStringLiteral("fileDir")).toString();
        // Once set, the flag stays set: it tells whether at least one entry names a folder.
        hasDir = hasDir || !item.fileDir.isEmpty();
        items.push_back(item);
    };
    if (obj.contains(QStringLiteral("fileInfoList"))) {
        for (const QJsonValue& v : JsonArray(obj.value(QStringLiteral("fileInfoList")))) {
            entry(v.toObject());
        }
    } else {
        entry(obj);
    }
    return ok;
}

// The result runs parallel to items, one target for each. An item for which no path can be made
// gets an empty string rather than being left out, since _startDownloads pairs the two lists by
// index.
QStringList CEntAppMgrSubController::DownloadTargets(const QString& folder, const std::vector<DownloadFileItem>& items,
                                                     const QString& firstPath)
{
    QStringList targets;
    QSet<QString> taken;
    for (const DownloadFileItem& item : items) {
        // targets is empty only during the first round, so firstPath, the name chosen in the
        // dialog, goes to the first item alone. The others are placed beside it under their own
        // names. NewPath also treats the chosen name, so an existing a.txt leads to a(1).txt.
        QString path = targets.isEmpty() && !firstPath.isEmpty()
            ? QDir::cleanPath(firstPath)
            : file_names::PathInFolder(folder, item.fileName, QStringLiteral("file"));
        targets << (path.isEmpty() ? QString() : NewPath(path, taken));
    }
    return targets;
}

// The downloads here use state 5 while running, 0 when done and 3 when failed or cancelled;
// errCode tells the reason for a 3. filePath goes out in Base64, fileName as plain text.
QString CEntAppMgrSubController::_makeDownloadResultJson(const QString& fileId, const QString& path, int state,
                                                         int errCode, int progress)
{
    QJsonObject obj;
    obj.insert(QStringLiteral("fileId"), fileId);
    obj.insert(QStringLiteral("filePath"), Base64(path));
    obj.insert(QStringLiteral("fileName"), NameOf(path));
    obj.insert(QStringLiteral("state"), state);
    obj.insert(QStringLiteral("errCode"), errCode);
    obj.insert(QStringLiteral("progress"), progress);
    return Compact(obj);
}

void CEntAppMgrSubController::_onUIJSStartDownloadFileReq(const QString& json)
{
    const Requester from = _fileRequester("download");
    if (from.IsValid()) {
        _startDownloads(json, from);
    }
}

// All targets are fixed before the first transfer starts. Takes the requester as an argument,
// since the batch request also comes here with a single file and has already passed the check.
void CEntAppMgrSubController::_startDownloads(const QString& json, const Requester& from)
{
    int svrType = 0;
    int optType = 0;
    bool hasDir = false;
    std::vector<DownloadFileItem> items;
    if (!_parseDownloadFileReq(json, svrType, optType, items, hasDir)) {
        ZLOG_WARNING << "parse download file req json error";
    }
    QStringList names;
    for (const DownloadFileItem& item : items) {
        names << item.fileName;
    }
    QStringList targets;
    // With 0 the files go to the default receive folder without a dialog; with 1 the user chooses
    // a place. Other values start nothing.
    if (optType == 0) {
        const QString dir = m_hooks.recvFileDir ? m_hooks.recvFileDir()
                                                : AppModel::GetInstance()->GetDefaultRecvFileDir();
        targets = DownloadTargets(dir, items);
    } else if (optType == 1) {
        _frontOf(from);
        // The suggested name joins all file names with ';' and is then made fit for a file name,
        // so several files still give one proposal.
        const QList<QUrl> urls = _chooseFiles(tr("Network disk download"), QStringLiteral("*.*"),
                                              file_names::SafeBaseName(names.join(QLatin1Char(';')), QStringLiteral("file")),
                                              QFileDialog::AnyFile);
        // The dialog can stay open for long. If the page that asked is no longer shown when it
        // closes, the choice is dropped.
        if (urls.isEmpty() || urls.first().isEmpty() || !from.document.IsShown()) {
            return;
        }
        // The chosen path serves twice: its folder takes all items, and the whole path is the
        // target of the first.
        const QString chosen = urls.first().toLocalFile();
        targets = DownloadTargets(QFileInfo(chosen).path(), items, chosen);
    } else {
        ZLOG_ERROR << "Download type has error. optType:" << optType;
        return;
    }
    if (targets.isEmpty() || targets.first().isEmpty()) {
        ZLOG_ERROR << "File path is empty";
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        _startDownload(targets.at(static_cast<int>(i)), items[i], svrType, from);
    }
}

// Each file becomes a request of its own under a fresh id. The entry has to be in the map before
// the model is called, as the model's progress and end events are matched by that id and would be
// ignored without it.
void CEntAppMgrSubController::_startDownload(const QString& path, const DownloadFileItem& item, int svrType,
                                             const Requester& from)
{
    ProxyFileReq req;
    req.info.bucketId = kSysDisk;
    req.info.fileId = item.fileId;
    req.info.filePath = path;
    req.info.svrType = svrType;
    req.isUpload = 0;
    req.requester = from;
    const QString reqId = ClientUtils::CreateUuid();
    AddProxyFileReq(reqId, req, qobject_cast<CWebViewContainter*>(from.target));
    if (m_fileModel) {
        m_fileModel->DownloadFileProxy(reqId, req.info);
    }
}

void CEntAppMgrSubController::_onUIJSStartBatchDownloadFileReq(const QString& json)
{
    const Requester from = _fileRequester("batch download");
    if (!from.IsValid()) {
        return;
    }
    int svrType = 0;
    int optType = 0;
    bool hasDir = false;
    std::vector<DownloadFileItem> items;
    if (!_parseDownloadFileReq(json, svrType, optType, items, hasDir)) {
        ZLOG_WARNING << "parse download file req json error";
    }
    // A single file needs no folder tree and takes the ordinary way, where optType decides between
    // the default folder and a dialog. The JSON is parsed again there.
    if (items.size() == 1) {
        _startDownloads(json, from);
        return;
    }
    _frontOf(from);
    const QList<QUrl> urls = _chooseFiles(tr("Network disk download"), tr("All (*)"), QString(), QFileDialog::Directory);
    if (urls.isEmpty() || urls.first().isEmpty() || !from.document.IsShown()) {
        return;
    }
    const QString root = QDir::cleanPath(urls.first().toLocalFile());
    // Folders named by the page stay inside the chosen one.
    std::vector<DownloadFileItem> kept;
    // Iterates over copies, so the cleaned folder name goes only into kept. With root /home/u/in,
    // the folder "a/../b" is cleaned to /home/u/in/b and kept as "b", while "../x" becomes
    // /home/u/x and its entry is dropped; the remaining files go on.
    for (DownloadFileItem item : items) {
        if (!item.fileDir.isEmpty()) {
            const QString dir = QDir::cleanPath(root + QLatin1Char('/') + item.fileDir);
            if (!file_names::IsInsideFolder(dir, root)) {
                ZLOG_WARNING << "download folder outside the chosen one refused";
                continue;
            }
            item.fileDir = dir.mid(root.size() + 1);
        }
        kept.push_back(item);
    }
    // Holds the folders this request has already settled. It separates a folder that was on the
    // disk before, which must not be mixed with the download, from one made for an earlier entry,
    // which later entries share.
    QSet<QString> made;
    for (DownloadFileItem& item : kept) {
        if (item.fileDir.isEmpty()) {
            continue;
        }
        QString candidate = QDir::toNativeSeparators(root + QLatin1Char('/') + item.fileDir);
        if (QFileInfo::exists(candidate) && made.contains(candidate)) {
            continue;
        }
        QString name = item.fileDir;
        // A folder that existed beforehand is left alone and a numbered one takes its place: if
        // docs and docs(1) exist, the files go to docs(2). A numbered folder that this request
        // made itself also ends the search and is used again.
        if (QFileInfo::exists(candidate)) {
            for (int n = 1;; ++n) {
                name = item.fileDir + QStringLiteral("(%1)").arg(n);
                candidate = QDir::toNativeSeparators(root + QLatin1Char('/') + name);
                if (!QFileInfo::exists(candidate) || made.contains(candidate)) {
                    break;
                }
            }
        }
        // mkpath creates missing parent folders too. A failure ends the whole batch, and since the
        // transfers start only in the last loop, none has begun by then; folders made up to this
        // point remain.
        if (!QFileInfo::exists(candidate) && !QDir().mkpath(candidate)) {
            _warn(_mainWidget(), tr("Tip"), tr("Can't create folder name of %1 ").arg(candidate));
            return;
        }
        made.insert(candidate);
        // Every entry of that folder follows it into the new one.
        const QString old = item.fileDir;
        // The loop also overwrites item.fileDir, as item is itself an element of kept; comparing
        // with the copy in old keeps the test valid for the entries after it. When the loop
        // reaches those later, their folder is in made and they are passed over.
        for (DownloadFileItem& other : kept) {
            if (other.fileDir == old) {
                other.fileDir = name;
            }
        }
    }
    // One set spans all folders. It holds full paths, so equal names in different folders do not
    // disturb each other, while two equal names in one folder get different numbers.
    QSet<QString> taken;
    for (const DownloadFileItem& item : kept) {
        const QString folder = item.fileDir.isEmpty() ? root : root + QLatin1Char('/') + item.fileDir;
        const QString path = NewPath(file_names::PathInFolder(folder, item.fileName, QStringLiteral("file")), taken);
        _startDownload(QDir::toNativeSeparators(path), item, svrType, from);
    }
}

// Progress goes out as state 5. The test of isUpload keeps an event for an upload id from being
// answered through the download callback.
void CEntAppMgrSubController::_onDownloadProgress(QString reqId, QString, int percent, QString, QString)
{
    ProxyFileReq req;
    if (!_getProxyFileReq(reqId, req) || req.isUpload != 0) {
        return;
    }
    _jsDownloadFileResult(_makeDownloadResultJson(req.info.fileId, req.info.filePath, 5, 0, percent), reqId);
}

void CEntAppMgrSubController::_onDownloadFileProxyDone(QString reqId)
{
    ProxyFileReq req;
    if (!_getProxyFileReq(reqId, req) || req.isUpload != 0) {
        return;
    }
    // The id and path go to the model before the page hears of the end. Requests about earlier
    // downloads and about opening a file get their paths from GetProxyFileInfo, not from the
    // request map, whose entry is erased below.
    if (m_fileModel) {
        m_fileModel->SetProxyFileInfo(FileAttachmentInfo{req.info.fileId, req.info.filePath, 0});
    }
    _jsDownloadFileResult(_makeDownloadResultJson(req.info.fileId, req.info.filePath, 0, 0, 0), reqId);
    EraseProxyFileReq(reqId);
}

// The warning is shown only for the two codes that refuse the user's address; every failure, with
// or without it, goes to the page as state 3 with its code. The record was copied beforehand, so
// the answer does not depend on what happens while the box is open.
void CEntAppMgrSubController::_onDownloadFileProxyFail(QString reqId, int32_t errCode)
{
    ProxyFileReq req;
    if (!_getProxyFileReq(reqId, req) || req.isUpload != 0) {
        return;
    }
    if (errCode == kErrIpForbidden || errCode == kErrNetDiskForbidden) {
        _warn(nullptr, tr("Velmo tip"), tr("Your ip is forbidden to download file"));
    }
    _jsDownloadFileResult(_makeDownloadResultJson(req.info.fileId, req.info.filePath, 3, errCode, 0), reqId);
    EraseProxyFileReq(reqId);
}

void CEntAppMgrSubController::_onDownloadNetDiskFileFail(QString reqId, int32_t errCode, QString)
{
    ProxyFileReq req;
    if (!_getProxyFileReq(reqId, req) || req.isUpload != 0) {
        return;
    }
    _warn(nullptr, tr("Velmo tip"), tr("Your ip is forbidden to download file"));
    // Ends like any other failure: the page would otherwise wait for ever.
    _jsDownloadFileResult(_makeDownloadResultJson(req.info.fileId, req.info.filePath, 3, errCode, 0), reqId);
    EraseProxyFileReq(reqId);
}

// Asks the model which of the named ids have a recorded local file. The answer goes to the
// document that asked, which is carried through the query together with the id.
void CEntAppMgrSubController::_onUiJsGetFileDownloadStateReq(const QString& json)
{
    const Requester requester = _fileRequester("download state");
    if (!requester.IsValid()) {
        return;
    }
    bool ok = false;
    const std::vector<QString> ids = TextList(json, ok);
    if (!ok) {
        ZLOG_ERROR << "Json parse failed.";
        return;
    }
    const QString reqId = ClientUtils::CreateUuid();
    if (auto* wnd = qobject_cast<CWebViewContainter*>(requester.target)) {
        m_mapReqIdToWebWnd[reqId] = wnd;
    }
    // Without a model the page still gets an answer, with an empty list, and the window entry made
    // above is removed on the same path.
    if (!m_fileModel) {
        _jsGetFileDownloadStateResultRsp({}, reqId, requester);
        return;
    }
    // The callback holds a shared pointer, so the controller lives at least until the model has
    // answered and dropped the callback.
    auto self = shared_from_this();
    m_fileModel->GetProxyFileInfo(ids, [self, reqId, requester](bool, const std::vector<FileAttachmentInfo>& rows) {
        self->_jsGetFileDownloadStateResultRsp(rows, reqId, requester);
    });
}

// Writes one entry for each row from the model; no rows give an empty localExist array rather than
// no answer. The window entry for reqId ends here, after the script has been sent.
void CEntAppMgrSubController::_jsGetFileDownloadStateResultRsp(const std::vector<FileAttachmentInfo>& rows,
                                                               const QString& reqId, const Requester& requester)
{
    QJsonArray exist;
    for (const FileAttachmentInfo& row : rows) {
        QJsonObject one;
        one.insert(QStringLiteral("id"), row.fileId);
        one.insert(QStringLiteral("filePath"), Base64(row.path));
        exist.append(one);
    }
    QJsonObject obj;
    obj.insert(QStringLiteral("localExist"), exist);
    _jsToRequester(WebAppSupport::JsCall(QStringLiteral("onGetFileDownloadStateResult"), Compact(obj)), requester);
    m_mapReqIdToWebWnd.erase(reqId);
}

void CEntAppMgrSubController::_onUIJSCancelDownloadFileReq(const QString& json)
{
    QJsonObject obj;
    const Requester from = _fileRequest("cancel download", json, obj);
    if (!from.IsValid()) {
        return;
    }
    const QString fileId = obj.value(QStringLiteral("fileId")).toString();
    // A document cancels the transfers it started, no other's.
    for (const auto& [reqId, req] : m_mapProxyFileReq) {
        if (req.info.fileId == fileId && req.requester.SameDocument(from)) {
            // Copies are needed: reqId and req refer into the map, and the cancel call may remove
            // that entry. For the same reason the loop is left at once and not continued, so one
            // request cancels one transfer.
            const QString id = reqId;
            const ProxyFileReq found = req;
            const QString answer = found.isUpload != 0
                ? _makeUploadResultJson(id, found.info, 0, 3, kErrCancelled, 0, 0)
                : _makeDownloadResultJson(found.info.fileId, found.info.filePath, 3, kErrCancelled, 0);
            // The answer precedes the cancel, since it finds its document through the map entry.
            // The map holds both directions, so an upload with this fileId is answered through the
            // upload callback.
            found.isUpload != 0 ? _jsUploadFileResult(answer, id) : _jsDownloadFileResult(answer, id);
            CancelProxyFileReq(id);
            return;
        }
    }
}

// The requester serves only as the permission check here; nothing is sent back to the page.
void CEntAppMgrSubController::_onUIJsDeleteFileReq(const QString& json)
{
    if (!_fileRequester("delete downloads").IsValid()) {
        return;
    }
    bool ok = false;
    const std::vector<QString> ids = TextList(json, ok);
    if (!ok) {
        ZLOG_ERROR << "Json parse failed.";
        return;
    }
    if (m_fileModel) {
        m_fileModel->DeleteProxyFileInfo(ids);
    }
}

// Looks up the recorded path by fileId, then shows it in its folder or opens it. The path sent by
// the page is used for a log line and for the file name in a failure answer, never as the file to
// open.
void CEntAppMgrSubController::_onUIJSOpenFileReq(const QString& json)
{
    QJsonObject obj;
    const Requester from = _fileRequest("open file", json, obj);
    if (!from.IsValid()) {
        return;
    }
    const int optType = obj.value(QStringLiteral("optType")).toInt();
    const QString fileId = obj.value(QStringLiteral("fileId")).toString();
    const QString askedPath =
        QString::fromUtf8(QByteArray::fromBase64(obj.value(QStringLiteral("filePath")).toString().toLatin1()));
    QPointer<CEntAppMgrSubController> self(this);
    // The document that asked: the answer comes after a store query.
    const auto fail = [self, from, fileId, askedPath] {
        // The controller may be gone when the store answers, so the weak pointer is tested first.
        if (!self) {
            return;
        }
        // The box stands over the window that asked, if it still exists; otherwise over the main
        // window, which may be null.
        auto* window = qobject_cast<CWebViewContainter*>(from.target.data());
        QWidget* parent = window ? static_cast<QWidget*>(window) : self->_mainWidget();
        self->_warn(parent, tr("Velmo Prompt").arg(ClientUtils::GetBrandName(0)),
                    tr("File does not exist or has been removed"));
        // Tested a second time because the controller may go away while the warning box is open.
        if (!self) {
            return;
        }
        QJsonObject answer;
        answer.insert(QStringLiteral("state"), 1);
        answer.insert(QStringLiteral("fileId"), fileId);
        answer.insert(QStringLiteral("fileName"), NameOf(askedPath));
        self->_jsToRequester(WebAppSupport::JsCall(QStringLiteral("onOpenFileResult"), Compact(answer)), from);
    };
    if (!m_fileModel) {
        fail();
        return;
    }
    // Only the file this client downloaded under that id, whatever path the page names.
    auto keep = shared_from_this();
    // The lambda keeps fail with it, so each failure after the query ends in the same warning and
    // the same onOpenFileResult answer with state 1.
    m_fileModel->GetProxyFileInfo({fileId}, [keep, self, from, optType, askedPath, fail](
                                                bool, const std::vector<FileAttachmentInfo>& rows) {
        if (!self) {
            return;
        }
        // No row and an empty recorded path are treated alike: both leave path empty and end as a
        // missing file, as does a recorded file that has since been deleted.
        const QString path = rows.empty() ? QString() : QDir::cleanPath(rows.front().path);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            fail();
            return;
        }
        if (!askedPath.isEmpty() && QDir::cleanPath(askedPath) != path) {
            ZLOG_WARNING << "open file: the page's path is not the one recorded; the recorded one is used";
        }
        // Showing the file in its folder does not run it, so this branch comes before the question
        // about programs. It ends without an answer to the page.
        if (optType == 1) {
            if (self->m_hooks.showInFolder) {
                self->m_hooks.showInFolder(path);
            } else {
                openFolderAndSelect(path);
            }
            return;
        }
        // The test looks at the recorded path, the very one that is opened below, so a harmless
        // name sent by the page cannot avoid the question.
        if (IsExecutable(path)) {
            const QString text = tr("%1 asks to run the program %2. Run it?")
                                     .arg(ClientUtils::OriginOf(from.document.url).ToString(), QFileInfo(path).fileName());
            // A refusal ends quietly, without the failure answer. self is tested last, after the
            // question has been closed.
            if (!self->_askForRequester(from, tr("Tip"), text) || !self) {
                return;
            }
        }
        const QUrl url = QUrl::fromLocalFile(path);
        const bool opened = self->m_hooks.openUrl ? self->m_hooks.openUrl(url) : ClientUtils::OpenDesktopServicesUrl(url);
        if (!opened) {
            fail();
        }
    });
}

// --- uploads

QString CEntAppMgrSubController::_makeUploadResultJson(const QString& reqId, const ProxyLocalFileInfo& info,
                                                       qint64 fileSize, int state, int errCode, int progress,
                                                       qint64 limit)
{
    // clientGuid is the request id; the page returns it to cancel an upload, so it must go out
    // unchanged. Uploads here use state 2 while running, 0 when done, and 3 for a failure or
    // cancel but also for the start message, which has errCode 0.
    QJsonObject obj;
    if (!reqId.isEmpty()) {
        obj.insert(QStringLiteral("clientGuid"), reqId);
    }
    obj.insert(QStringLiteral("fileId"), info.fileId);
    obj.insert(QStringLiteral("filePath"), Base64(info.filePath));
    obj.insert(QStringLiteral("fileName"), NameOf(info.filePath));
    obj.insert(QStringLiteral("fileSize"), fileSize);
    obj.insert(QStringLiteral("progress"), progress);
    obj.insert(QStringLiteral("fileDir"), info.fileDir);
    obj.insert(QStringLiteral("operationId"), info.operationId);
    obj.insert(QStringLiteral("fileLimitSize"), limit);
    // Only a finished upload has a time; the field is absent in the other states.
    if (state == 0) {
        obj.insert(QStringLiteral("updateTime"), ClientUtils::GetCurrentMSecsSinceEpoch());
    }
    obj.insert(QStringLiteral("state"), state);
    obj.insert(QStringLiteral("errCode"), errCode);
    return Compact(obj);
}

// Works on its arguments alone and touches no controller state, because _uploadChosen runs it on a
// pool thread. It stops as soon as limit is exceeded, so a huge folder is not read to its end; the
// incomplete tree is then marked tooMany.
CEntAppMgrSubController::UploadTree CEntAppMgrSubController::WalkUploadTree(const QList<QUrl>& urls, int limit)
{
    UploadTree tree;
    // The test also records its result in the tree. Exactly limit files are allowed: with a limit
    // of 3, the fourth file sets tooMany.
    const auto full = [&] {
        tree.tooMany = static_cast<int>(tree.items.size()) > limit;
        return tree.tooMany;
    };
    for (const QUrl& url : urls) {
        const QFileInfo item(url.toLocalFile());
        if (item.isDir()) {
            const QString rootPath = item.absoluteFilePath();
            const QString rootName = item.completeBaseName();
            QDirIterator it(rootPath, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext() && !full()) {
                it.next();
                const QFileInfo found = it.fileInfo();
                // A link can point outside the picked folder, so neither linked files nor linked
                // folders are taken.
                if (found.isSymLink()) {
                    continue;
                }
                // Keeps the leading slash, so it can be joined directly to the root's name. With
                // the root /home/u/docs, the file /home/u/docs/a/b.txt gives "/a/b.txt", and
                // together with the root's name "docs/a/b.txt".
                const QString rest = found.absoluteFilePath().mid(rootPath.size());
                if (found.isDir()) {
                    const QString rel = rootName + rest;
                    // The set keeps the deepest folders: a new one drops the members it begins with,
                    // looked up by each of its own prefixes rather than by walking the set.
                    if (!tree.dirs.contains(rel)) {
                        for (int n = 1; n < rel.size(); ++n) {
                            tree.dirs.remove(rel.left(n));
                        }
                    }
                    tree.dirs.insert(rel);
                } else {
                    const QString withName = rootName + rest;
                    const QString rel = withName.left(withName.indexOf(found.fileName()));
                    tree.dirs.insert(rel);
                    // The id made here later becomes the request id in _uploadOne and the
                    // clientGuid the page sees.
                    tree.items.push_back({found.filePath(), rel, ClientUtils::CreateUuid()});
                    tree.total += found.size();
                }
            }
        } else if (item.isFile()) {
            tree.items.push_back({item.absoluteFilePath(), QString(), ClientUtils::CreateUuid()});
        }
        // Needed besides the test in the inner loop: it ends the walk over the remaining URLs and
        // catches a limit exceeded by the last file of a folder or by a single file.
        if (full()) {
            break;
        }
    }
    return tree;
}

// Does grant, walk and take in one go on the calling thread, whereas _uploadChosen puts the walk
// of folders on the pool. The result is the Base64 text with the folder list; the files come back
// in items.
QString CEntAppMgrSubController::_parseUrlsToReqLists(const QList<QUrl>& urls, const QString& operationId,
                                                      std::vector<UploadFileItem>& items)
{
    _grantUploads(urls);
    return _takeUploadTree(WalkUploadTree(urls, kMaxUploadFiles), operationId, items);
}

// Tells the model which paths may be uploaded. A folder is granted once by its own path, not file
// by file. An entry that is neither a file nor a folder, such as a URL without a local path, is
// passed over.
void CEntAppMgrSubController::_grantUploads(const QList<QUrl>& urls)
{
    if (!m_fileModel) {
        return;
    }
    for (const QUrl& url : urls) {
        const QFileInfo item(url.toLocalFile());
        if (item.isDir() || item.isFile()) {
            m_fileModel->GrantUpload(item.absoluteFilePath());
        }
    }
}

QString CEntAppMgrSubController::_takeUploadTree(const UploadTree& tree, const QString& operationId,
                                                 std::vector<UploadFileItem>& items)
{
    // Over the limit nothing is uploaded, not even the files already found. The cleared items are
    // the signal for the caller, which stops on an empty list.
    if (tree.tooMany) {
        _warn(_mainWidget(), tr("Tip"), tr("The number of files exceeds %1 and cannot be uploaded.").arg(kMaxUploadFiles));
        items.clear();
        return QString();
    }
    items = tree.items;
    ZLOG_INFO << "---------> Upload folderSize: " << tree.total << " fileCount: " << items.size()
              << " folderCount:" << tree.dirs.size();
    QJsonObject obj;
    obj.insert(QStringLiteral("filePath"), QString());
    obj.insert(QStringLiteral("operationId"), operationId);
    QJsonArray list;
    for (const QString& d : tree.dirs) {
        list.append(d);
    }
    obj.insert(QStringLiteral("dirs"), list);
    // The folder list goes out as Base64 of the JSON text. Base64 is pure ASCII, so fromLatin1
    // loses nothing.
    return QString::fromLatin1(QJsonDocument(obj).toJson(QJsonDocument::Compact).toBase64());
}

// Files come from a dialog or, with isDrag set, from a list in the request. The paths of that list
// are the page's claim, so they need the user's consent, while a choice in the dialog is itself
// the consent.
void CEntAppMgrSubController::_onUIJSStartUploadFileReq(const QString& json)
{
    QJsonObject obj;
    const Requester from = _fileRequest("upload", json, obj, false);
    if (!from.IsValid()) {
        return;
    }
    QList<QUrl> urls;
    if (obj.value(QStringLiteral("isDrag")).toBool()) {
        const QString encoded = obj.value(QStringLiteral("filePath")).toString();
        if (!encoded.isEmpty()) {
            // In a drag request filePath is Base64 of another JSON object, whose own filePath is
            // an array of URLs. Unreadable content gives an empty object and therefore no URLs.
            const QJsonObject dropped =
                QJsonDocument::fromJson(QByteArray::fromBase64(encoded.toLatin1())).object();
            for (const QJsonValue& v : JsonArray(dropped.value(QStringLiteral("filePath")))) {
                urls << QUrl(v.toString(), QUrl::TolerantMode);
            }
        }
        // A page can name any file: only what the user confirms goes.
        QStringList names;
        for (const QUrl& url : urls) {
            names << url.toLocalFile();
        }
        // With no URLs there is nothing to ask; _uploadChosen then logs the empty list and stops.
        if (!urls.isEmpty()) {
            // The question names the page's origin: the user decides who gets the files.
            const QString text = tr("%1 asks to upload these files:\n%2")
                                     .arg(ClientUtils::OriginOf(from.document.url).ToString(), names.join(QLatin1Char('\n')));
            if (!_askForRequester(from, tr("Network disk upload"), text)) {
                return;
            }
        }
    } else {
        _frontOf(from);
        urls = _chooseFiles(tr("Network disk upload"), tr("All (*)"), QString(), QFileDialog::ExistingFile);
        // As with downloads, a choice made after the page has gone is dropped.
        if (urls.isEmpty() || urls.first().isEmpty() || !from.document.IsShown()) {
            return;
        }
    }
    _uploadChosen(urls, obj, from);
}

void CEntAppMgrSubController::_onUIJSStartUploadFolderReq(const QString& json)
{
    QJsonObject obj;
    const Requester from = _fileRequest("upload folder", json, obj, false);
    if (!from.IsValid()) {
        return;
    }
    QList<QUrl> urls;
    if (!obj.value(QStringLiteral("isDrag")).toBool()) {
        _frontOf(from);
        urls = _chooseFiles(tr("Select folder"), tr("All (*)"), QString(), QFileDialog::Directory);
        if (urls.isEmpty() || urls.first().isEmpty() || !from.document.IsShown()) {
            return;
        }
        // Only the first chosen folder is taken, also if the dialog returns more.
        urls = {urls.first()};
    }
    _uploadChosen(urls, obj, from);
}

// Grants the paths first, then walks them, tells the page the folder list and starts the files.
// The grant comes before the walk because the model calls of the upload follow from it.
void CEntAppMgrSubController::_uploadChosen(const QList<QUrl>& urls, const QJsonObject& req, const Requester& from)
{
    const int svrType = req.value(QStringLiteral("svrType")).toInt();
    const QString bucketId = req.value(QStringLiteral("bucketId")).toString();
    const QString operationId = req.value(QStringLiteral("operationId")).toString();
    if (urls.isEmpty()) {
        ZLOG_ERROR << "To upload filePath is empty.";
        return;
    }
    _grantUploads(urls);
    // A folder can be large: the walk runs on the pool and stops at the limit; the document that
    // asked gets the rest on the GUI thread, while it is still shown.
    const Requester requester = from;
    // The weak pointer does not keep the controller alive during a long walk. finish locks it on
    // the GUI thread and gives up if the controller has gone meanwhile.
    std::weak_ptr<CEntAppMgrSubController> weak = weak_from_this();
    const auto finish = [weak, requester, bucketId, svrType, operationId](const UploadTree& tree) {
        const auto self = weak.lock();
        // Checked when the walk is over, as the user may have closed the page or moved on by then.
        // No file has been started up to this point.
        if (!self || !requester.target || !WebAppSupport::StillShows(requester.document, QStringLiteral("upload"))) {
            return;
        }
        std::vector<UploadFileItem> items;
        const QString dirs = self->_takeUploadTree(tree, operationId, items);
        // Covers a tree over the limit, already reported to the user, as well as a folder without
        // files.
        if (items.empty()) {
            ZLOG_ERROR << "To upload filePath is empty.";
            return;
        }
        // The page gets the folder list before the first message about a file, and gets it for
        // plain files as well, with no folders in it.
        self->_jsToRequester(WebAppSupport::JsCall(QStringLiteral("onSelectedUploadFolderResult"), dirs), requester);
        self->_uploadFileLists(items, bucketId, svrType, operationId, requester);
    };
    const bool folders = std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return QFileInfo(url.toLocalFile()).isDir(); });
    // Single files need no long walk, so they are handled at once on the calling thread.
    if (!folders || weak.expired()) {
        finish(WalkUploadTree(urls, kMaxUploadFiles));
        return;
    }
    model_tasks::PostToPool([urls, finish] {
        const UploadTree tree = WalkUploadTree(urls, kMaxUploadFiles);
        // finish touches the controller and the page, so it has to run on the GUI thread. The
        // application object is the receiver rather than the controller, which may no longer
        // exist; the queued call holds its own copy of the tree.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [finish, tree] { finish(tree); }, Qt::QueuedConnection);
    });
}

void CEntAppMgrSubController::_uploadFileLists(const std::vector<UploadFileItem>& items, const QString& bucketId,
                                               int svrType, const QString& operationId, const Requester& requester)
{
    // An operation id from the page is kept; otherwise a new one is made once, so all files of
    // this call share it.
    const QString opId = operationId.isEmpty() ? ClientUtils::CreateUuid() : operationId;
    // The file model gets the files in groups, with a growing pause between groups that leaves the
    // event loop running.
    QPointer<CEntAppMgrSubController> self(this);
    // The document that asked, also for the files fed after a pause: a document that has gone gets no
    // more of them.
    const Requester channel = requester;
    // Lists no longer than one group go without a pause. With a group size of 20, for example, 45
    // files go as 20, 20 and 5, with pauses of 100 ms and then 110 ms between them.
    const bool paced = items.size() > static_cast<size_t>(kUploadGroup);
    auto rest = std::make_shared<std::vector<UploadFileItem>>(items);
    // The function below captures this pointer to itself so that a timer can call it again. That
    // is a cycle which would keep it and the file list alive for ever; each end of the work breaks
    // it by setting *next to null.
    auto next = std::make_shared<std::function<void(size_t, int)>>();
    *next = [self, channel, rest, next, bucketId, svrType, opId, paced](size_t from, int pause) {
        // Tested at the start of each group, not for each file: a document that goes away during a
        // pause gets none of the files after it.
        if (!self || !channel.target || !channel.document.IsShown()) {
            *next = nullptr;
            return;
        }
        for (size_t i = from; i < rest->size(); ++i) {
            self->_uploadOne((*rest)[i], bucketId, svrType, opId, channel);
            const size_t n = i + 1;
            // The last condition avoids a pause with nothing behind it: with a group size of 20,
            // 40 files pause once after the twentieth and end without a second one.
            if (paced && n % kUploadGroup == 0 && n < rest->size()) {
                ZLOG_INFO << "Upload Folder pause " << pause << "ms at : " << n;
                // n is the index of the next file, where the following group begins. The function
                // may have been cleared before the timer fires, so it is tested before the call.
                const auto go = [next, n, pause] {
                    if (*next) {
                        (*next)(n, pause + 10);
                    }
                };
                if (self->m_hooks.schedule) {
                    self->m_hooks.schedule(pause, go);
                } else {
                    // self is the context object, so the timer does not fire once the controller
                    // has been destroyed.
                    QTimer::singleShot(pause, self, go);
                }
                return;
            }
        }
        *next = nullptr;
    };
    (*next)(0, 100);
}

// The entry is added first, because both the start message to the page and the model's later
// events look it up by item.reqId.
void CEntAppMgrSubController::_uploadOne(const UploadFileItem& item, const QString& bucketId, int svrType,
                                         const QString& operationId, const Requester& requester)
{
    ProxyFileReq req;
    req.info.bucketId = bucketId;
    req.info.svrBucketId = bucketId;
    req.info.filePath = item.filePath;
    req.info.operationId = operationId;
    req.info.fileDir = item.fileDir;
    req.info.svrType = svrType;
    req.isUpload = 1;
    req.requester = requester;
    AddProxyFileReq(item.reqId, req, qobject_cast<CWebViewContainter*>(requester.target));
    // The start message: state 3 with errCode 0 gives the page the clientGuid and the size on disk
    // before the transfer begins.
    _jsUploadFileResult(_makeUploadResultJson(item.reqId, req.info, QFileInfo(item.filePath).size(), 3, 0, 0, 0),
                        item.reqId);
    if (m_fileModel) {
        m_fileModel->PreUploadFileProxy(item.reqId, req.info, svrType);
    }
}

void CEntAppMgrSubController::_onPreUploadFileProxyDone(QString reqId, ProxyLocalFileInfo localFileInfo)
{
    const auto it = m_mapProxyFileReq.find(reqId);
    if (it == m_mapProxyFileReq.end() || it->second.isUpload == 0) {
        return;
    }
    // Writes into the map entry itself, so that later progress, end and cancel answers carry the
    // info returned by the model, not the one first built from the page's request.
    it->second.info = localFileInfo;
    if (m_fileModel) {
        m_fileModel->UploadFileProxy(reqId, localFileInfo);
    }
}

// Running uploads are reported as state 2. The size in the message is derived from the event's
// file id, not read from the disk.
void CEntAppMgrSubController::_onUploadProgress(QString reqId, QString fileId, int percent, QString, QString)
{
    ProxyFileReq req;
    if (!_getProxyFileReq(reqId, req) || req.isUpload == 0) {
        return;
    }
    const qint64 size = ClientUtils::GetIdFromSessId(fileId);
    _jsUploadFileResult(_makeUploadResultJson(reqId, req.info, size, 2, 0, percent, 0), reqId);
}

void CEntAppMgrSubController::_onUploadFileProxyDone(QString reqId, QString fileGuid)
{
    ProxyFileReq req;
    if (!_getProxyFileReq(reqId, req) || req.isUpload == 0) {
        return;
    }
    // The final id has to be in place before the answer is built, since both fileId and the size
    // are taken from it. An empty fileGuid leaves the id from the earlier step.
    if (!fileGuid.isEmpty()) {
        req.info.fileId = fileGuid;
    }
    _jsUploadFileResult(
        _makeUploadResultJson(reqId, req.info, ClientUtils::GetIdFromSessId(req.info.fileId), 0, 0, 0, 0), reqId);
    EraseProxyFileReq(reqId);
}

// An errCode of 0 is replaced by the cancel code, because state 3 with errCode 0 is what the start
// message looks like and the page could not tell the two apart.
void CEntAppMgrSubController::_onUploadFileProxyFail(QString reqId, int32_t errCode, std::vector<QString>)
{
    ZLOG_ERROR << "upload file error:" << errCode;
    ProxyFileReq req;
    if (!_getProxyFileReq(reqId, req) || req.isUpload == 0) {
        return;
    }
    // The page hears of the failure, as of every other end of a transfer.
    _jsUploadFileResult(_makeUploadResultJson(reqId, req.info, QFileInfo(req.info.filePath).size(), 3,
                                              errCode == 0 ? kErrCancelled : errCode, 0, 0),
                        reqId);
    EraseProxyFileReq(reqId);
}

// Only lets the user pick a file and returns its local path as plain text, without JSON or Base64.
// No transfer is started and no entry is made in the request map.
void CEntAppMgrSubController::_onUIJSStartUploadAttachedReq(const QString&)
{
    const Requester from = _fileRequester("attachment");
    if (!from.IsValid()) {
        return;
    }
    _frontOf(from);
    const QList<QUrl> urls = _chooseFiles(tr("send file"), tr("All (*)"), QString(), QFileDialog::ExistingFile);
    if (urls.isEmpty() || urls.first().isEmpty()) {
        return;
    }
    _jsToRequester(WebAppSupport::JsCall(QStringLiteral("onChooseAttachtedResult"), urls.first().toLocalFile()), from);
}

// Uploads are cancelled by clientGuid, not by fileId as downloads are. An unknown id, the id of a
// download or an upload of another document is ignored without an answer.
void CEntAppMgrSubController::_onUIJSCancelUploadFileReq(const QString& json)
{
    QJsonObject obj;
    const Requester from = _fileRequest("cancel upload", json, obj);
    if (!from.IsValid()) {
        return;
    }
    const QString reqId = obj.value(QStringLiteral("clientGuid")).toString();
    ProxyFileReq req;
    if (!_getProxyFileReq(reqId, req) || req.isUpload == 0 || !req.requester.SameDocument(from)) {
        return;
    }
    // Sent before the cancel, while the map entry that leads to the document still exists.
    _jsUploadFileResult(_makeUploadResultJson(reqId, req.info, 0, 3, kErrCancelled, 0, 0), reqId);
    CancelProxyFileReq(reqId);
}
