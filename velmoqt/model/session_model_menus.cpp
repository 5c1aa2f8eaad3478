// Custom menus: refreshing the enterprise's menu lists, packing chosen messages and their files
// into a zip for a menu's page, uploading it, and cancelling either step.

#include "session_model.h"

#include "data/json_read.h"

#include "model_hub.h"
#include "model_tasks.h"
#include "zip_program.h"

#include "client_cipher_http.h"
#include "client_utils/file_helpers.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "setting_data_mgr.h"
#include "workspace_data_mgr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

namespace {

const QString kChatMsgMenu = QStringLiteral("chatMsgMenuCfg");
const QString kUserInfoMenu = QStringLiteral("userInfoMenuCfg");
const QString kToolbarMenu = QStringLiteral("chatToolbarCfg");

bool IsCollectedFileType(int32_t type)
{
    return type == kMsgTypeFile || type == kMsgTypeAppFile || type == kMsgTypeLargeFile;
}

bool IsImageType(int32_t type)
{
    return type == kMsgTypeTextImage || type == kMsgTypeImage;
}

// Each message adds one chat entry, whether or not it has a file. Its file joins files only if the
// path names an existing regular file at this moment, so a missing file is left out while its
// message stays.
void AddMsgJson(const CMsgInfo& msg, QJsonArray& chat, std::vector<std::pair<QString, QString>>& files)
{
    chat.append(QJsonObject{{QStringLiteral("sessionId"), msg.sessionId},
                            {QStringLiteral("sender"), msg.senderName},
                            {QStringLiteral("content"), msg.GetBase64Content()},
                            {QStringLiteral("sendTime"), static_cast<double>(msg.sendTime)},
                            {QStringLiteral("msgId"), msg.msgId}});
    // File types count by type alone; image types must also hold an image, so a text-image message
    // without one collects nothing.
    const bool collected = IsCollectedFileType(msg.msgType) || (IsImageType(msg.msgType) && msg.HasImage());
    const QString& path = msg.fileInfo.filePath;
    if (collected && !path.isEmpty() && QFileInfo(path).isFile()) {
        files.emplace_back(msg.fileInfo.fileId, path);
    }
}

// The name is what follows the last slash: for "/a/b/c.txt" lastIndexOf gives 4, and mid(5) gives
// "c.txt". A path without a slash gives -1 and so mid(0), the whole text.
QString FilesJson(const std::vector<std::pair<QString, QString>>& files)
{
    QJsonArray array;
    for (const auto& [fileId, path] : files) {
        array.append(QJsonObject{{QStringLiteral("id"), fileId},
                                 {QStringLiteral("name"), path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)},
                                 {QStringLiteral("size"), static_cast<double>(ClientUtils::GetFileSize(path))}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// File ids come from message content: only a plain id names its copy, anything else gets the
// collected file's index, so no copy can land outside the work folder.
QString CopyName(const QString& fileId, int index, const QString& localPath)
{
    static const QRegularExpression kPlainId(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // For id "a/b" and index 3 the copy's base is file_3; for id "ab-12" it is ab-12 at any index.
    // An empty id fails the pattern too, since the + needs one character.
    const QString base = kPlainId.match(fileId).hasMatch() ? fileId : QStringLiteral("file_%1").arg(index);
    return base + QLatin1Char('.') + ClientUtils::GetFileSuffix(localPath);
}

// Takes text with a slash as a path, which must be executable, and looks any other text up in the
// PATH folders. Either way a miss is an empty string, the one failure value _newCompress tests.
QString ResolveProgram(const QString& program)
{
    if (program.contains(QLatin1Char('/'))) {
        return QFileInfo(program).isExecutable() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

// Asks for a menu list on the pool, at most once per interval for each kind. Types other than the
// two compared here share the toolbar's time slot, but the request and the signal carry menuType
// as given. A refused call emits nothing.
void CSessionModel::UpdateCustomMenuItemInfoList(const QString& menuType)
{
    const QString kind = menuType == kChatMsgMenu || menuType == kUserInfoMenu ? menuType : kToolbarMenu;
    const qint64 now = _nowMs();
    {
        std::lock_guard<std::mutex> lock(m_menuMutex);
        // A kind not seen before starts at 0, and the test for last > 0 lets that first call pass.
        qint64& last = m_menuRefreshTimes[kind];
        if (last > 0 && now - last < kCustomMenuRefreshIntervalMs) {
            if (kind == kChatMsgMenu) {
                ZLOG_WARNING << "update chat custom menuInfoList too frequence,try laster";
            } else if (kind == kUserInfoMenu) {
                ZLOG_WARNING << "update userInfo custom menuInfoList too frequence,try laster";
            } else {
                ZLOG_WARNING << "update topButton custom menuInfoList too frequence,try laster";
            }
            return;
        }
        // Stamped under the same lock as the check, so of two simultaneous calls only one passes.
        // It is also stamped before the request runs, so a refresh that then fails uses up the
        // interval too.
        last = now;
    }
    auto self = shared_from_this();
    model_tasks::PostToPool([self, menuType] {
        qint64 version = 0;
        CustomMenuInfoList menus;
        ErrInfo error;
        // The stored list stands in for the server's when the server fails; the answer comes anyway.
        const auto settings = self->_settingDataMgr();
        if (!settings || !settings->GetCustomMenuInfoList(menuType, version, menus, error)) {
            ZLOG_WARNING << "custom menus " << menuType << " from the server failed, code " << error.code;
        }
        model_tasks::RunOnObjectThread(self.get(), [self, menuType, version, menus] {
            emit self->onCustomMenuInfoListUpdateSucc(menuType, version, menus);
        });
    });
}

void CSessionModel::PrepareCustomMenuData(const QString& reqId, const CMsgInfoList& msgs, const CustomMenuInfo& menu,
                                          const QString& url)
{
    _postCustomMenuPreparation(reqId, msgs, menu, url, false);
}

void CSessionModel::PrepareCustomMenuDataNew(const QString& reqId, const CMsgInfoList& msgs,
                                             const CustomMenuInfo& menu, const QString& url)
{
    _postCustomMenuPreparation(reqId, msgs, menu, url, true);
}

// Opens the request's life in m_customMenuCancelled: the entry made here is what
// SetCustomMenuPostCancelled can flip, and _prepareCustomMenuTask removes it after packing.
// Calling again with the same reqId sets the flag back to false.
void CSessionModel::_postCustomMenuPreparation(const QString& reqId, const CMsgInfoList& msgs,
                                               const CustomMenuInfo& menu, const QString& url, bool withFilesJson)
{
    {
        // Marked on the caller's thread, so that a cancel before the task starts is kept.
        std::lock_guard<std::mutex> lock(m_menuMutex);
        m_customMenuCancelled[reqId] = false;
    }
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, msgs, menu, url, withFilesJson] {
        self->_prepareCustomMenuTask(reqId, msgs, menu, url, withFilesJson);
    });
}

// Runs on a pool thread and emits one done signal in every case; an empty zipPath in it means that
// packing failed or was cancelled.
void CSessionModel::_prepareCustomMenuTask(const QString& reqId, const CMsgInfoList& msgs, const CustomMenuInfo& menu,
                                           const QString& url, bool withFilesJson)
{
    QJsonArray chat;
    std::vector<CustomMenuFile> files;
    for (const CMsgInfo& msg : msgs) {
        AddMsgJson(msg, chat, files);
    }
    const QString zipPath =
        _genCustomUploadZip(reqId, QJsonDocument(chat).toJson(QJsonDocument::Compact), files);
    {
        // Once packing has ended, a later cancel finds no entry and is ignored; without the
        // removal the map would keep an entry for each request.
        std::lock_guard<std::mutex> lock(m_menuMutex);
        m_customMenuCancelled.remove(reqId);
    }
    auto self = shared_from_this();
    if (withFilesJson) {
        // Built from the source paths, so the names and sizes are those of the original files, not
        // of the copies named by CopyName.
        const QString filesJson = FilesJson(files);
        model_tasks::RunOnObjectThread(this, [self, reqId, url, menu, zipPath, filesJson] {
            emit self->onPrepareCustomMenuDataNewDone(reqId, url, menu, zipPath, filesJson);
        });
    } else {
        model_tasks::RunOnObjectThread(this, [self, reqId, url, menu, zipPath] {
            emit self->onPrepareCustomMenuDataDone(reqId, url, menu, zipPath);
        });
    }
}

// Builds a work folder with chat.json and the copies under file/, has it zipped beside that
// folder, and returns the zip's path, or an empty string on failure. The new uuid per call keeps
// parallel packings apart. On success the work folder is removed and the zip stays for the upload.
QString CSessionModel::_genCustomUploadZip(const QString& reqId, const QByteArray& chatJson,
                                           const std::vector<CustomMenuFile>& files)
{
    const auto context = GetModelContext();
    const QString uploadDir = context ? context->GetCustomMenuUploadDir() : QString();
    if (uploadDir.isEmpty()) {
        ZLOG_ERROR << "no custom menu upload folder";
        return QString();
    }
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString workDir = uploadDir + QLatin1Char('/') + uuid;
    const QString zipPath = uploadDir + QLatin1Char('/') + uuid + QStringLiteral(".zip");
    QDir(workDir).removeRecursively();
    // Every failure from here on must leave through this lambda: it removes the work folder and a
    // partial zip, and its empty string is the caller's failure mark.
    const auto fail = [&](const char* why) {
        ZLOG_ERROR << "custom menu packing " << reqId << " made no zip: " << why;
        QDir(workDir).removeRecursively();
        QFile::remove(zipPath);
        return QString();
    };
    if (!QDir().mkpath(workDir + QStringLiteral("/file"))) {
        return fail("the work folder cannot be made");
    }
    QFile chat(workDir + QStringLiteral("/chat.json"));
    // write returns the number of bytes it took, so a count short of the full JSON is a failure as
    // well.
    if (!chat.open(QIODevice::WriteOnly | QIODevice::Truncate) || chat.write(chatJson) != chatJson.size()) {
        return fail("chat.json cannot be written");
    }
    // Closing flushes the buffered bytes; until then the zip program could read a shorter
    // chat.json.
    chat.close();
    int index = 0;
    for (const auto& [fileId, source] : files) {
        const QString target = workDir + QStringLiteral("/file/") + CopyName(fileId, ++index, source);
        ZLOG_INFO << "compressing...,copy file:" << source << " to:" << target;
        // QFile::copy does not overwrite: a second file with the same id and suffix fails here
        // just as a vanished source does, and packing goes on.
        if (!QFile::copy(source, target)) {
            ZLOG_WARNING << "the copy failed; the zip goes without it";
        }
    }
    // Copying is not interrupted by a cancel; this check catches one set meanwhile, before the zip
    // program starts.
    if (_isCustomMenuCancelled(reqId)) {
        return fail("cancelled");
    }
    QFile::remove(zipPath);
    if (!_newCompress(reqId, zipPath, workDir)) {
        return fail("7-Zip made none");
    }
    QDir(workDir).removeRecursively();
    return zipPath;
}

bool CSessionModel::_newCompress(const QString& reqId, const QString& zipPath, const QString& workDir)
{
    QString program;
    int timeoutMs = 0;
    {
        // Both settings are copied under one lock, so a concurrent SetCustomMenuZipProgram cannot
        // mix an old program with a new timeout.
        std::lock_guard<std::mutex> lock(m_menuMutex);
        program = ResolveProgram(m_customMenuZipProgram);
        timeoutMs = m_customMenuZipTimeoutMs;
    }
    if (program.isEmpty()) {
        ZLOG_ERROR << "The 7z path not exists!!!";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_menuMutex);
        m_customMenuPackings.insert(reqId, workDir);
    }
    // The mutex must be free here: the callback takes it through _isCustomMenuCancelled, and
    // holding it across this call would block that check.
    const zip_program::ZipEnd end =
        zip_program::StoreFolder(program, zipPath, workDir, timeoutMs, [&] { return _isCustomMenuCancelled(reqId); });
    {
        std::lock_guard<std::mutex> lock(m_menuMutex);
        m_customMenuPackings.remove(reqId);
    }
    if (end != zip_program::ZipEnd::Made) {
        ZLOG_ERROR << "7z for custom menu packing " << reqId << ": " << zip_program::Describe(end);
        return false;
    }
    return true;
}

bool CSessionModel::_isCustomMenuCancelled(const QString& reqId) const
{
    std::lock_guard<std::mutex> lock(m_menuMutex);
    return m_customMenuCancelled.value(reqId, false);
}

// Works only between _postCustomMenuPreparation and the end of packing; an unknown reqId is
// ignored rather than given an entry that no task would remove. Passing false takes a cancel back,
// provided no check has seen it yet. A running upload is cancelled by CancelCustomMenuPost
// instead.
void CSessionModel::SetCustomMenuPostCancelled(const QString& reqId, bool cancelled)
{
    std::lock_guard<std::mutex> lock(m_menuMutex);
    const auto entry = m_customMenuCancelled.find(reqId);
    if (entry == m_customMenuCancelled.end()) {
        return;
    }
    *entry = cancelled;
    if (cancelled && m_customMenuPackings.contains(reqId)) {
        // The packing's worker kills 7-Zip at its next look and removes the work folder.
        ZLOG_INFO << "custom menu packing " << reqId << " cancelled while 7z runs";
    }
}

void CSessionModel::SetCustomMenuZipProgram(const QString& program, int timeoutMs)
{
    std::lock_guard<std::mutex> lock(m_menuMutex);
    m_customMenuZipProgram = program;
    m_customMenuZipTimeoutMs = timeoutMs;
}

void CSessionModel::UploadCustomMenuZip(const QString& reqId, const QString& url, const QString& zipPath,
                                        const CustomMenuInfo& menu)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, url, zipPath, menu] { self->_uploadCustomMenuZip(reqId, url, zipPath, menu); });
}

// Runs on a pool thread and ends in exactly one signal, success or failure. The token is fetched
// before the transfer, so an enterprise page whose token is missing costs no upload. Code -2 is
// used for the token and -1 for a missing zip; other failures pass on result.code.
void CSessionModel::_uploadCustomMenuZip(const QString& reqId, const QString& url, const QString& zipPath,
                                         const CustomMenuInfo& menu)
{
    // The page's address comes from the server's configuration: the identity token goes only to
    // the enterprise's own hosts.
    const auto context = GetModelContext();
    const bool enterprisePage = context && context->IsEnterpriseUrl(QUrl(url));
    QString token;
    if (enterprisePage) {
        const auto workspace = _workspaceDataMgr();
        if (!workspace || !workspace->GetEntIdentifyToken(token) || token.isEmpty()) {
            _answerCustomMenuPostFailed(reqId, -2, tr("Failed to get access token!"));
            return;
        }
    }
    // An empty path is also what a failed or cancelled packing hands out.
    if (zipPath.isEmpty() || !QFileInfo(zipPath).isFile()) {
        _answerCustomMenuPostFailed(reqId, -1, QStringLiteral("no zip to upload"));
        return;
    }
    // The transfer layer packs the zip once more (compress first) before sending it.
    CCipherHttpRsp result = CCipherHttp::UploadFile(reqId, QLatin1String(kCustomMenuUploadPath),
                                                    ClientUtils::GetFileMd5SizeKey(zipPath), zipPath, nullptr, true,
                                                    QString(), QString(), QString(), true);
    const QJsonObject status = result.json.value(QStringLiteral("status")).toObject();
    // The transport's own error wins; only when its code is 0 does the reply's status decide. A
    // reply of {"status":{"code":7}} thus turns 0 into 7 and fails, while one without a status
    // object counts as success.
    if (result.code == 0 && !status.isEmpty()) {
        result.code = status.value(QStringLiteral("code")).toInt();
        result.message = JsonText(status.value(QStringLiteral("message")));
    }
    if (result.code != 0) {
        _answerCustomMenuPostFailed(reqId, result.code, result.message);
        return;
    }
    ZLOG_INFO << "custom menu upload, code:" << result.code << "errorMsg:" << result.message;
    QJsonObject reply = result.json;
    if (enterprisePage) {
        reply.insert(QStringLiteral("token"), token);
    } else {
        ZLOG_WARNING << "the custom menu page is not on an enterprise host: its reply goes without the token";
    }
    const QByteArray body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    auto self = shared_from_this();
    model_tasks::RunOnObjectThread(this, [self, reqId, menu, body, url] {
        emit self->onPostCustomMenuSuccAndLoadResponse(reqId, menu, body, url);
    });
}

void CSessionModel::_answerCustomMenuPostFailed(const QString& reqId, int errCode, const QString& errTip)
{
    ZLOG_ERROR << "custom menu upload " << reqId << " failed, code " << errCode << ": " << errTip;
    auto self = shared_from_this();
    model_tasks::RunOnObjectThread(this, [self, reqId, errCode, errTip] {
        emit self->onPostCustomMenuFailed(reqId, errCode, errTip);
    });
}

// reqId is the one that _uploadCustomMenuZip gave to UploadFile, so this reaches the transfer and
// not the packing.
void CSessionModel::CancelCustomMenuPost(const QString& reqId)
{
    model_tasks::PostToPool([reqId] { CCipherHttp::CancelRequest(reqId); });
}

void CSessionModel::_onPostCustomMenuUploadProgress(QUrl url, qlonglong bytesSended, qlonglong bytesTotal)
{
    if (bytesSended == 0 && bytesTotal == 0) {
        return;
    }
    // Multiplying first matters in integer division: 512 of 2048 bytes gives 51200 / 2048 = 25,
    // whereas 512 / 2048 would be 0. A total of 0 shows as 0 percent instead of dividing by zero.
    const int percent = bytesTotal == 0 ? 0 : static_cast<int>(bytesSended * 100 / bytesTotal);
    ZLOG_INFO << url.toString() << "custom menu opt post:" << percent << "%";
}
