#pragma once

// Rounded avatar pictures for every list, item, card and window header, kept in a process-wide
// cache so that painting decodes each picture once, with scaled copies of avatar files kept on
// disk beside them. The static operations may be called from any thread (GetRoundPixmap and
// MakeRoundedPixmap make QPixmaps: views call them on the main thread). The look-ups refresh the
// avatar on the global worker pool; their signals are emitted from there and reach main-thread
// receivers queued. One loader per process, made on first use.

#include <QObject>
#include <QPixmap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CAvatarSubModel;
class CSessionInfo;

class AvatarLoader final : public QObject, public std::enable_shared_from_this<AvatarLoader> {
    Q_OBJECT

public:
    static constexpr const char* kUserDefault = ":/common_res/200_001.png";
    static constexpr const char* kUserDefaultGendered = ":/common_res/200_004.png";
    static constexpr const char* kGroupDefault = ":/common_res/200_025.png";
    // Cache entries untouched this long go, one per look-up hit, among the first two keys.
    static constexpr qint64 kCacheMaxAgeMs = 1800000;

    static std::shared_ptr<AvatarLoader> GetInstance();

    // A file's or resource's picture at size (device-independent pixels), rounded, with the
    // application's device pixel ratio. Null when the image cannot be read; nulls are not kept.
    static QPixmap GetRoundPixmap(const QString& path, int32_t size);
    static QPixmap MakeRoundedPixmap(const QPixmap& source);
    // The scaled copy of path at size (made when missing); empty when it cannot be made.
    static QString GetScaledAvatarFile(const QString& path, int32_t size);
    // Writes source scaled to pixelSize square at target; empty when nothing could be written.
    static QString CreateScaledAvatarFile(const QString& source, const QString& target, int32_t pixelSize);
    // Drops the id's scaled copies in the avatar folder and its cached pictures.
    static void RemoveAvatarCache(const QString& id);
    static void RemoveAvatarCache(qint64 gid);

    // Answers onGetUserAvatarPathDone, then refreshes the avatar in the background.
    void GetUserAvatarPath(qint64 gid, int32_t size);
    // The session's avatar file (or its default) at once; refreshes it in the background.
    QString GetSessAvatarPath(const CSessionInfo& session, int32_t size);

    // Tests: the clock of the cache (ms since the epoch; empty: the wall clock), a device pixel
    // ratio in place of the application's (0: the application's), the avatar model to ask
    // (null: the process's), and a look at the cache without touching it.
    // own: the wall clock when empty; tests set their own
    static void SetClock(std::function<qint64()> nowMs);
    static void SetDevicePixelRatio(qreal ratio);
    void SetAvatarModel(std::shared_ptr<CAvatarSubModel> model);
    [[nodiscard]] static bool IsCached(const QString& key);
    [[nodiscard]] static int CacheCount();

signals:
    void onAvatarChanged(QString sessionId, qint64 gid);
    void onGetUserAvatarPathDone(qint64 gid, QString avatarPath);

private:
    AvatarLoader() = default;
    [[nodiscard]] std::shared_ptr<CAvatarSubModel> _model() const;
    void _refreshSession(const CSessionInfo& session, int32_t size);

    std::shared_ptr<CAvatarSubModel> m_model; // set by tests only; read before any task runs
    std::atomic<qint64> m_gid{0};
};
