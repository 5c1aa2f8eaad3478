/*
 * Moves avatar pictures between the server and the user's avatar folder through CCipherHttp.
 * Downloads get their target from AvatarPath, write the file there, and fill a CAvatarInfo record
 * only once the file is in place. Queries post JSON and pass the reply through _handleRsp before
 * reading any field, while uploads copy the transfer's code and text straight into the caller's
 * error. The calls share no mutable members, so worker threads can use the single instance
 * together.
 */
#include "avatar_service.h"

#include "platform/app_paths.h"
#include "client_cipher_http.h"
#include "reply_check.h"
#include "service_context.h"
#include "session_id.h"
#include "time_text.h"

#include "core/log_message.h"
#include "core/storage_names.h"
#include "platform/log_stream_qt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <mutex>

namespace {

// Ends in a slash so endpoint names can be appended directly. The avatar switch lives under
// another path and is therefore spelled out in full.
const QString kZrFile = QStringLiteral("/v3/api/zrfile/");

} // namespace

std::shared_ptr<CAvatarService> CAvatarService::GetInstance()
{
    // Threads that arrive during the first call wait in call_once, so none can return a null
    // instance.
    static std::once_flag once;
    static std::shared_ptr<CAvatarService> instance;
    std::call_once(once, [] { instance = std::make_shared<CAvatarService>(); });
    return instance;
}

QString CAvatarService::AvatarPath(const QString& keyId)
{
    const auto context = GetServiceContext();
    const QString folder = context ? context->GetAvatarDir() : QString();
    // Without this check an empty folder would give "/name", a path at the file system root.
    if (folder.isEmpty()) {
        return {};
    }
    // Keys come from the server: a key that could leave the folder becomes a digest name.
    return folder + QLatin1Char('/') + QString::fromStdString(zr::SafeFileIdName(keyId.toUtf8().toStdString()));
}

bool CAvatarService::_downloadAvatar(const QString& fileId, const QString& uri, const QString& localPath)
{
    MakePrivateDir(QFileInfo(localPath).absolutePath());
    const bool ok = CCipherHttp::DownloadFile(ClientUtils::CreateUuid(), uri, fileId, localPath, nullptr, true).code == 0;
    // A picture counts as downloaded only if its file could also be made private; a failed
    // transfer skips that step.
    return ok && MakePrivateFile(localPath);
}

bool CAvatarService::DownloadAvatar(const QString& keyId, const QString& fileId, CAvatarInfo& info)
{
    if (keyId.isEmpty() || fileId.isEmpty()) {
        return false;
    }
    const QString localPath = AvatarPath(keyId);
    if (localPath.isEmpty()) {
        return false;
    }
    // The earlier picture goes before the request, so it is lost even when the download then
    // fails.
    QFile::remove(localPath);
    if (!_downloadAvatar(fileId, kZrFile + QStringLiteral("download.client.avatar.small"), localPath)) {
        return false;
    }
    // The second value is 1 here and 0 in DownloadAvatarLarge, so the record shows which of the
    // two filled it.
    info = {keyId, 1, fileId, localPath, ClientUtils::GetCurrentMSecsSinceEpoch()};
    return true;
}

bool CAvatarService::DownloadAvatarLarge(qint64 gid, const QString& fileId, CAvatarInfo& info)
{
    if (gid == 0) {
        return false;
    }
    // The key is the decimal gid: gid 42 gives "42", the same local path as DownloadAvatar with
    // key "42".
    const QString keyId = QString::number(gid);
    const QString localPath = AvatarPath(keyId);
    if (localPath.isEmpty() ||
        !_downloadAvatar(fileId, kZrFile + QStringLiteral("download.client.avatar.large"), localPath)) {
        return false;
    }
    info = {keyId, 0, fileId, localPath, ClientUtils::GetCurrentMSecsSinceEpoch()};
    return true;
}

bool CAvatarService::DownloadSessionAvatar(const QString& sessionId, QString& fileId, CServiceError& error)
{
    const CCipherHttpRsp reply =
        CCipherHttp::Post(kZrFile + QStringLiteral("get.session.avatar"), {{QStringLiteral("sessionId"), sessionId}}, false);
    if (!_handleRsp(reply, error, nullptr)) {
        return false;
    }
    const QJsonValue value = reply.json.value(QLatin1String("fileId"));
    // A missing field is accepted, but one present with another type, JSON null included, is a
    // parse error.
    if (!value.isUndefined() && !value.isString()) {
        SetReplyParseError(error);
        return false;
    }
    // With no id in the reply the caller's fileId keeps its old value and the call still succeeds.
    if (!value.toString().isEmpty()) {
        fileId = value.toString();
    }
    return true;
}

bool CAvatarService::GetAvatarFileIdList(const std::vector<qint64>& gids, std::vector<std::pair<QString, qint64>>& list,
                                         CServiceError& error)
{
    // An empty request fails without contacting the server and leaves error untouched.
    if (gids.empty()) {
        return false;
    }
    QJsonArray ids;
    for (const qint64 gid : gids) {
        ids.append(gid);
    }
    const CCipherHttpRsp reply =
        CCipherHttp::Post(kZrFile + QStringLiteral("avatar.fileid.list"), {{QStringLiteral("gids"), ids}}, false);
    if (!_handleRsp(reply, error, nullptr)) {
        return false;
    }
    for (const QJsonValue item : reply.json.value(QLatin1String("list")).toArray()) {
        const QJsonObject entry = item.toObject();
        const QString fileId = entry.value(QLatin1String("fileId")).toString();
        if (!fileId.isEmpty()) {
            // Entries are added to whatever list already holds. Going through QVariant accepts a
            // gid sent as a number or as text, so 42 and "42" both give 42.
            list.emplace_back(fileId, entry.value(QLatin1String("gid")).toVariant().toLongLong());
        }
    }
    return true;
}

bool CAvatarService::GetAvatarSwitch(CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(QStringLiteral("/v3/api/zrinfo/get.avatar.switch"), {}, false);
    // False means either a failed request or a switch that is not the number 1; a missing or text
    // value reads as 0.
    return _handleRsp(reply, error, nullptr) && reply.json.value(QLatin1String("switch")).toInt() == 1;
}

bool CAvatarService::_upload(const QString& uri, const QString& localPath, const QString& fileId,
                             const QString& bucketId, CServiceError& error)
{
    const CCipherHttpRsp transfer = CCipherHttp::UploadFile(ClientUtils::CreateUuid(), uri, fileId, localPath, nullptr,
                                                            false, bucketId, QString(), QString(), true);
    // Copied on success too, so a code left from an earlier call is overwritten with 0.
    error.code = transfer.code;
    error.message = transfer.message;
    if (transfer.code != 0) {
        ZLOG_ERROR << "upload failed, errCode:" << transfer.code << " errMsg:" << transfer.message;
        return false;
    }
    return true;
}

bool CAvatarService::UploadSelfAvatarSmall(const QString& localPath, const QString& fileId, CServiceError& error)
{
    return _upload(kZrFile + QStringLiteral("upload.client.avatar"), localPath, fileId, QString(), error);
}

bool CAvatarService::UploadGroupAvatarSmall(const QString& localPath, const QString& fileId, const QString& groupId,
                                            CServiceError& error)
{
    // The group id travels as the bucket id, which an own avatar leaves empty.
    return _upload(kZrFile + QStringLiteral("upload.group.client.avatar"), localPath, fileId, groupId, error);
}

bool CAvatarService::_handleStatusCode(const QJsonObject& reply, CServiceError& error)
{
    // The verdict rests on error.code alone, so the caller must have filled error beforehand.
    Q_UNUSED(reply)
    if (error.code == 0) {
        return true;
    }
    ZLOG_ERROR << "errorCode: " << error.code << "errorMsg:" << error.message;
    return false;
}
