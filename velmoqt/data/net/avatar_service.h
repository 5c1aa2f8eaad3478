#pragma once

// Fetches and stores the pictures of sessions and users: avatar file ids, downloads into the
// user's avatar folder, the avatar-change switch, and uploads of an own or group avatar.
// Synchronous; one process-wide instance (GetInstance) used from several worker threads at once;
// keeps no per-call state.

#include "service_base.h"

#include "data/store/session_store_records.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class CAvatarService final : public CServiceBase {
    Q_OBJECT

public:
    CAvatarService() = default;

    static std::shared_ptr<CAvatarService> GetInstance();

    bool DownloadAvatar(const QString& keyId, const QString& fileId, CAvatarInfo& info);
    bool DownloadAvatarLarge(qint64 gid, const QString& fileId, CAvatarInfo& info);
    bool DownloadSessionAvatar(const QString& sessionId, QString& fileId, CServiceError& error);
    // Pairs of (file id, gid); users without an avatar are left out.
    bool GetAvatarFileIdList(const std::vector<qint64>& gids, std::vector<std::pair<QString, qint64>>& list,
                             CServiceError& error);
    // True when the user may change his avatar ("switch" 1).
    bool GetAvatarSwitch(CServiceError& error);
    bool UploadSelfAvatarSmall(const QString& localPath, const QString& fileId, CServiceError& error);
    bool UploadGroupAvatarSmall(const QString& localPath, const QString& fileId, const QString& groupId,
                                CServiceError& error);

    // The local picture of a key: a file in the avatar folder named from the key so that it stays
    // inside the folder; empty when no user is signed in.
    [[nodiscard]] static QString AvatarPath(const QString& keyId);

    // Only status 0 succeeds; the server's code and text are kept.
    bool _handleStatusCode(const QJsonObject& reply, CServiceError& error) override;

private:
    bool _downloadAvatar(const QString& fileId, const QString& uri, const QString& localPath);
    bool _upload(const QString& uri, const QString& localPath, const QString& fileId, const QString& bucketId,
                 CServiceError& error);
};
