#pragma once

// Moves the files of chat messages, news cards, online documents and enterprise web applications
// between the client and the server's file services. Chooses the REST path from the kind of file,
// asks whether a file is already there before uploading, and hands each transfer to CCipherHttp.
// Synchronous: called on worker threads (the file model's transfer queues, core-library tasks);
// keeps no state between calls. Cancel a transfer with CCipherHttp::CancelRequest and its key.

#include "service_base.h"

#include <QString>

#include <memory>

class CMsgInfo;

namespace zr_gen {
class CipherHttpCallback;
}

// The answer of a search before an upload and of the network-disk item query.
struct FileExistInfo {
    QString text;  // a file id, a file GUID, a folder id or an error text, by operation
    bool flag1 = false;
    bool flag2 = false;
};

// A web application's transfer (the file model owns the full record). filePath is chosen by the
// file model, which confines it; these services never derive a path of their own from it.
struct ProxyFileInfo {
    int fileSvrType = 0;  // 0 file service, 1 network-disk session files, 2 network disk, 3 feedback
    QString fileId;
    QString filePath;
    QString bucketId;
    QString fileDir;
    QString folderId;
};

class CFileService final : public CServiceBase {
public:
    using Progress = std::shared_ptr<zr_gen::CipherHttpCallback>;

    CFileService() = default;

    CCipherHttpRsp DownloadFile(const CMsgInfo& msg, const Progress& progress, bool wantVideo);
    CCipherHttpRsp DownloadOriginalImage(const QString& key, const QString& fileId, const QString& localPath,
                                         const Progress& progress);
    bool DownloadFilePermanent(const QString& key, const ProxyFileInfo& info, const Progress& progress,
                               CServiceError& error);
    bool MoveFileToNetDisk(const QString& bucketId, const QString& fileId, const QString& fileName,
                           CServiceError& error);
    FileExistInfo QueryNetDiskShareLink(const QString& itemId, bool isFolder);
    bool UploadFile(const CMsgInfo& msg, const Progress& progress, const QString& localPath, CServiceError& error);
    bool UploadFileToUrl(const QString& key, const QString& fileId, const QString& localPath, const Progress& progress,
                         const QString& uri, CServiceError& error);
    bool UploadOnlineDocFile(const CMsgInfo& msg, QString& newFileId, const Progress& progress,
                             const QString& localPath, CServiceError& error);
    bool UploadFileToPermanent(const QString& key, const ProxyFileInfo& info, const Progress& progress,
                               QString& fileGuid, CServiceError& error);

    // The download path of a message and whether its data comes compressed.
    [[nodiscard]] static QString DownloadUri(const CMsgInfo& msg, bool wantVideo, bool& unzip);
    // The upload and search paths of a message.
    static void UploadUris(const CMsgInfo& msg, QString& uploadUri, QString& searchUri);
    // The permanent servers' paths by file-server type; empty when the type is refused.
    [[nodiscard]] static QString PermanentDownloadUri(int fileSvrType);
    [[nodiscard]] static QString PermanentSearchUri(int fileSvrType);
    [[nodiscard]] static QString PermanentUploadUri(int fileSvrType);

    // Only status 0 succeeds: 1000 and 1101 keep a message, any other code becomes -4.
    bool _handleStatusCode(const QJsonObject& reply, CServiceError& error) override;

    // flag1 = exceed (the server's space is used up), flag2 = exist; text = the reply's file id.
    FileExistInfo _isFileExist(const QString& fileId, const QString& searchUri, const QString& bucketId,
                               CServiceError& error);
    // As above with text = the file GUID.
    FileExistInfo _isFileExistPermanentFileSever(const ProxyFileInfo& info, CServiceError& error);

private:
    int _uploadFileToPermanent(const QString& key, const ProxyFileInfo& info, const Progress& progress,
                               QString& fileGuid, CServiceError& error);
};
