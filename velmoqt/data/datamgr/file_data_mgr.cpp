/*
 * Forwards each transfer or move to the one CFileService that Init creates, and logs an error when
 * it reports failure. The service's result goes back to the caller as it is, without a retry.
 */
#include "file_data_mgr.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

void CFileDataMgr::Init()
{
    // The other methods use this pointer without a test, so it must be set before a transfer
    // starts.
    m_service = std::make_shared<CFileService>();
}

bool CFileDataMgr::DownloadFileProxy(const QString& localPath, const ProxyFileInfo& info,
                                     const CFileService::Progress& progress, ErrInfo& err)
{
    const bool ok = m_service->DownloadFilePermanent(localPath, info, progress, err);
    if (!ok) {
        ZLOG_ERROR << "download file from server failed, errorCode:" << err.code;
    }
    return ok;
}

bool CFileDataMgr::UploadFileProxy(const QString& localPath, const ProxyFileInfo& info,
                                   const CFileService::Progress& progress, QString& fileId, ErrInfo& err)
{
    // fileId and err are handed through untouched; this layer neither clears nor checks them.
    const bool ok = m_service->UploadFileToPermanent(localPath, info, progress, fileId, err);
    if (!ok) {
        ZLOG_ERROR << "upload file to server failed";
    }
    return ok;
}

bool CFileDataMgr::MoveToNetDisk(const QString& bucketId, const QString& fileId, const QString& fileName, ErrInfo& err)
{
    const bool ok = m_service->MoveFileToNetDisk(bucketId, fileId, fileName, err);
    if (!ok) {
        ZLOG_ERROR << "move file to server failed";
    }
    return ok;
}
