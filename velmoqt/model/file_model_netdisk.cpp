/*
 * Opens or downloads items shared from the network drive and saves session files to it. Each
 * request runs as a pool task that asks a service or data manager, then reports through a signal
 * or the caller's callback, mostly by way of _answer. A shared link passes through a fixed chain
 * of checks: deleted, not permitted, already on disk, and last a download to a path in the receive
 * folder. Server error codes become user texts here, with a general text for codes that have none.
 */
#include "file_model.h"

#include "file_names.h"
#include "model_hub.h"
#include "model_tasks.h"

#include "client_utils/file_helpers.h"
#include "client_utils/file_text_helpers.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "file_data_mgr.h"
#include "file_service.h"
#include "platform/log_stream_qt.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The marker is looked for first because a translation may leave out the brand, and arg() on a
// text without a marker logs a Qt warning.
QString WithBrand(QString text)
{
    return text.contains(QLatin1String("%1")) ? text.arg(ClientUtils::GetBrandName(0)) : text;
}

} // namespace

QString CFileModel::NetDiskFolderParam(const QString& itemId)
{
    // For item 42 the JSON is {"gotoDirId":"42"}, 18 bytes, which gives 24 Base64 characters.
    // Building it through QJsonObject also escapes quotes in the id.
    const QJsonObject param{{QStringLiteral("gotoDirId"), itemId}};
    return QString::fromLatin1(QJsonDocument(param).toJson(QJsonDocument::Compact).toBase64());
}

// An empty result means that the code has no text of its own; MoveToNetDisk relies on this to
// choose its general failure text.
QString CFileModel::_getUploadErrMsg(int code)
{
    switch (code) {
    case 2:
        return tr("Missing or incorrect parameters");
    case 1100:
        return tr("Server computing group space capacity has an error");
    case 1101:
        return tr("Insufficient space capacity");
    case 1102:
        return tr("The server detected an error in the file");
    case 1103:
        return tr("Server failed to save file to disk");
    case 1105:
        return tr("No permission to upload files");
    case 1106:
        return tr("The server detected an error with the upload permission");
    case 1107:
        return tr("The saved file already exists on the server");
    default:
        return QString();
    }
}

void CFileModel::RequestNetDiskLink(const QString& itemId, const CMsgInfo& msg)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, itemId, msg] {
        const bool folder = msg.fileInfo.isFolder;
        const FileExistInfo link = self->m_fileService->QueryNetDiskShareLink(itemId, folder);
        // Deletion is tested before permission, so an item that fails both tests is reported as
        // deleted.
        if (!link.flag1) {
            self->_answer([folder](CFileModel& model) {
                emit model.onShowNetDiskFileNotExists(
                    folder ? tr("The network drive folder has been deleted by the owner and cannot be opened")
                           : tr("The network disk file has been deleted by the owner and cannot be downloaded"));
            });
            return;
        }
        if (!link.flag2) {
            self->_answer([](CFileModel& model) {
                emit model.onNotHavePermissionToAccess(tr("You do not have file view permissions"));
            });
            return;
        }
        // This branch does not return: after the signal, a folder goes on to the local check and
        // the download, where it is handled as a zip.
        if (folder) {
            const QString param = NetDiskFolderParam(itemId);
            self->_answer([param](CFileModel& model) { emit model.onOpenNetDiskFolder(param); });
        }
        // A file already at the message's path is opened as it is and nothing is downloaded.
        if (ClientUtils::IsFileExist(msg.fileInfo.filePath)) {
            emit self->onOpenExternalLink(QUrl::fromLocalFile(QFileInfo(msg.fileInfo.filePath).absoluteFilePath()));
            return;
        }
        // The captured msg is const in this lambda, so the file id and target path are set on a
        // copy.
        CMsgInfo copy = msg;
        copy.fileInfo.fileId = itemId;
        // A path already set in the message is kept as the download target. Only an empty one is
        // built from the receive folder and the item's name, with ".zip" added for a folder:
        // "Reports" becomes "Reports.zip".
        if (copy.fileInfo.filePath.isEmpty()) {
            const auto context = GetModelContext();
            const QString name = folder ? QStringLiteral("%1.zip").arg(msg.fileInfo.fileName) : msg.fileInfo.fileName;
            // The name comes from the item's owner: one plain entry of the receive folder.
            const QString target = file_names::PathInFolder(context ? context->GetRecvFilePath() : QString(), name,
                                                            folder ? QStringLiteral("folder.zip") : QString());
            ClientUtils::MakeUniqueFilePath(target, copy.fileInfo.filePath);
        }
        self->DownloadFile(copy, false, true);
    });
}

void CFileModel::MoveToNetDisk(const QString& sessId, const QString& fileId, const QString& fileName,
                               std::function<void(bool, const QString&)> callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, sessId, fileId, fileName, callback = std::move(callback)] {
        ErrInfo error;
        const auto files = self->_fileDataMgr();
        // Without a data manager the call is skipped and ok is false, so the caller still gets a
        // failure text.
        const bool ok = files && files->MoveToNetDisk(sessId, fileId, fileName, error);
        QString text;
        if (ok) {
            text = WithBrand(tr("Successfully Save to Velmo Drive"));
        } else {
            // Code 1101 gives "Insufficient space capacity"; a code outside the table, such as
            // 9999, gives an empty text and so the general one below.
            text = _getUploadErrMsg(error.code);
            if (text.isEmpty()) {
                text = WithBrand(tr("Failed to Save to Velmo drive"));
            }
            ZLOG_ERROR << "move to server fail. sessId:" << sessId << ", errCode:" << error.code;
        }
        self->_answer([ok, text, callback](CFileModel&) {
            // Calling an empty std::function would throw, so a missing callback is only logged.
            // The move itself has been tried by then.
            if (callback) {
                callback(ok, text);
            } else {
                ZLOG_ERROR << "MoveToNetDisk without a callback";
            }
        });
    });
}
