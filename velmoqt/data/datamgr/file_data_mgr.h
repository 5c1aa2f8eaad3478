#pragma once

// One synchronous call per transfer through the permanent (network-disk) file servers, and the
// move of a chat file into the user's network disk. Called on the file model's transfer pools,
// several at once; blocks the caller. Owned through std::shared_ptr; Init before any call.

#include "err_info.h"
#include "file_service.h"

#include <QString>

#include <memory>

class CFileDataMgr final : public std::enable_shared_from_this<CFileDataMgr> {
public:
    void Init();

    bool DownloadFileProxy(const QString& localPath, const ProxyFileInfo& info, const CFileService::Progress& progress,
                           ErrInfo& err);
    bool UploadFileProxy(const QString& localPath, const ProxyFileInfo& info, const CFileService::Progress& progress,
                         QString& fileId, ErrInfo& err);
    bool MoveToNetDisk(const QString& bucketId, const QString& fileId, const QString& fileName, ErrInfo& err);

private:
    std::shared_ptr<CFileService> m_service;
};
