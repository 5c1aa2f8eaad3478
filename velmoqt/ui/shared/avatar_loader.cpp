/*
 * Serves rounded avatar pictures from one mutex-guarded map, with scaled picture files on disk
 * behind it for paths that are not resources. GetRoundPixmap turns a path and size into a cache
 * key; on a miss it reads the scaled copy, or decodes the resource itself, then rounds and stores
 * the result. The refreshing look-ups answer from what is on disk and leave the download to a pool
 * task. After a successful download that task drops the old copies and cached pictures, writes a
 * new copy and only then emits onAvatarChanged, so receivers that repaint do not meet the old
 * picture.
 */
#include "avatar_loader.h"

#include "client_utils/gui/image_cache.h"
#include "client_utils/session_id.h"
#include "data/session_info.h"
#include "model/avatar_model.h"
#include "model/model_hub.h"
#include "model/model_tasks.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <picture_reader.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

namespace {

// The pixel size, not the nominal size, at which GetRoundPixmap takes the "c.png" variant of the
// two user defaults: size 30 at ratio 2 gets it too.
constexpr int kDefaultSizeVariant = 60;
// What GetRoundPixmap decodes on its caller's thread (a few milliseconds): avatars are small.
constexpr qint64 kMaxDecodedAvatarPixels = 1024LL * 1024;

// time is the last store or hit in the cache's clock, so the age counts from the last use, not
// from the decoding.
struct PixmapEntry {
    QPixmap pixmap;
    qint64 time = 0;
};

// The mutex guards the test settings as well as the entries. The map is sorted by key, which
// decides the two entries that eviction looks at.
struct PixmapCache {
    QMutex mutex;
    QMap<QString, PixmapEntry> entries;
    std::function<qint64()> clock;
    qreal ratioOverride = 0;
};

PixmapCache& Cache()
{
    static PixmapCache cache;
    return cache;
}

// Call it with the cache's mutex held: SetClock replaces the function under that lock. A clock
// that calls back into the cache would deadlock.
qint64 NowMs(const PixmapCache& cache)
{
    return cache.clock ? cache.clock() : QDateTime::currentMSecsSinceEpoch();
}

// Takes the cache's mutex, which is not recursive, so neither this nor PixelSize may be called
// while holding it. Without a GUI application the ratio is 1.
qreal DevicePixelRatio()
{
    PixmapCache& cache = Cache();
    {
        QMutexLocker lock(&cache.mutex);
        if (cache.ratioOverride > 0) {
            return cache.ratioOverride;
        }
    }
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? qApp->devicePixelRatio() : 1.0;
}

// The fraction is cut off, not rounded: size 45 at ratio 1.5 is 67.5 and gives 67.
int PixelSize(int32_t size)
{
    return static_cast<int>(size * DevicePixelRatio());
}

bool FindPixmap(const QString& key, QPixmap* pixmap)
{
    PixmapCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    const auto it = cache.entries.find(key);
    if (it == cache.entries.end()) {
        return false;
    }
    const qint64 now = NowMs(cache);
    *pixmap = it->pixmap;
    // Stamped before the eviction step: this entry's age is then 0, so the loop below cannot erase
    // the entry just hit.
    it->time = now;
    // One lazy eviction step: the first stale entry among the first two keys.
    int looked = 0;
    for (auto e = cache.entries.begin(); e != cache.entries.end() && looked < 2; ++e, ++looked) {
        // With the limit of 1800000 ms (30 minutes), an entry last used exactly that long ago
        // stays and one a millisecond older goes. The loop ends after the erase because e is no
        // longer valid.
        if (now - e->time > AvatarLoader::kCacheMaxAgeMs) {
            cache.entries.erase(e);
            break;
        }
    }
    return true;
}

// A null picture is not kept: a file that failed once is tried again on the next paint.
void StorePixmap(const QString& key, const QPixmap& pixmap)
{
    if (pixmap.isNull()) {
        return;
    }
    PixmapCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    // No lock is held between a miss and this insert, so two threads may decode the same picture;
    // the later one replaces the entry.
    cache.entries.insert(key, PixmapEntry{pixmap, NowMs(cache)});
}

QString AvatarDir()
{
    const auto context = GetModelContext();
    if (!context) {
        return {};
    }
    QString dir = context->GetAvatarPath(QString());
    if (dir.endsWith(QLatin1Char('/'))) {
        dir.chop(1);
    }
    return dir;
}

// Covers both an empty path and one whose file is gone, so callers get a name they can show.
QString ExistingOr(const QString& path, const char* fallback)
{
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString::fromLatin1(fallback);
}

} // namespace

std::shared_ptr<AvatarLoader> AvatarLoader::GetInstance()
{
    static std::mutex mutex;
    static std::shared_ptr<AvatarLoader> instance;
    std::lock_guard<std::mutex> lock(mutex);
    if (!instance) {
        instance = std::shared_ptr<AvatarLoader>(new AvatarLoader(), model_tasks::DeleteLater{});
        if (QCoreApplication::instance() != nullptr) {
            // The first call may come from a pool thread, and a QObject belongs to the thread that
            // creates it; moving it ties the loader to the application's thread instead.
            instance->moveToThread(QCoreApplication::instance()->thread());
        }
    }
    return instance;
}

QPixmap AvatarLoader::GetRoundPixmap(const QString& path, int32_t size)
{
    QPixmap pixmap;
    // No picture named (an app session without one): nothing to read.
    if (path.isEmpty()) {
        return pixmap;
    }
    if (!path.startsWith(QLatin1Char(':'))) {
        QString file = path;
        // One kind of slash gives one key per file, and RemoveAvatarCache finds the file name in a
        // key by its last '/'.
        file.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The key is the scaled copy's path, so even a cache hit first checks the disk, and a
        // missing copy is made here on the caller's thread.
        const QString key = GetScaledAvatarFile(file, size);
        if (FindPixmap(key, &pixmap)) {
            return pixmap;
        }
        pixmap = MakeRoundedPixmap(QPixmap::fromImage(QImage(key)));
        StorePixmap(key, pixmap);
        return pixmap;
    }
    const int pixels = PixelSize(size);
    const QString key = QStringLiteral("%1_%2").arg(path).arg(pixels);
    if (FindPixmap(key, &pixmap)) {
        return pixmap;
    }
    QString resource = path;
    // Only the resource name changes, as in "200_001.png" to "200_001c.png"; the cache key keeps
    // the path that was asked for.
    if (pixels == kDefaultSizeVariant && (path == QLatin1String(kUserDefault) || path == QLatin1String(kUserDefaultGendered))) {
        resource.replace(QLatin1String(".png"), QLatin1String("c.png"));
    }
    // Decoded here only when small: a large file waits for its scaled copy (made on the pool) and
    // shows the default picture meanwhile.
    const picvue::PictureFacts facts = picvue::ReadPictureFacts(resource);
    // The product is taken in 64 bits so that large dimensions cannot overflow. 1024 by 1024 is
    // still decoded; 2000 by 2000 shows the default, which is cached under its own key and not
    // under this path.
    if (qint64(facts.size.width()) * facts.size.height() > kMaxDecodedAvatarPixels) {
        return GetRoundPixmap(QString::fromLatin1(kUserDefault), size);
    }
    const QImage image =
        QImage(resource).scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pixmap = MakeRoundedPixmap(QPixmap::fromImage(image));
    StorePixmap(key, pixmap);
    return pixmap;
}

QPixmap AvatarLoader::MakeRoundedPixmap(const QPixmap& source)
{
    if (source.isNull()) {
        return {};
    }
    // The shorter side gives the square, and the brush starts at the top left: a 100 by 60 source
    // keeps its left 60 columns.
    const int w = qMin(source.width(), source.height());
    QImage image(w, w, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(source));
        painter.drawEllipse(0, 0, w, w);
        painter.drawRoundedRect(0, 0, w, w, 4.0, 4.0, Qt::AbsoluteSize);
    }
    QPixmap rounded = QPixmap::fromImage(image);
    // Set after painting, so the drawing above works in plain pixels: the corner radius of 4 shows
    // as 2 device-independent pixels at ratio 2.
    rounded.setDevicePixelRatio(DevicePixelRatio());
    return rounded;
}

QString AvatarLoader::GetScaledAvatarFile(const QString& path, int32_t size)
{
    const int pixels = PixelSize(size);
    // "dir/123" at 60 pixels becomes "dir/123_60.png". A path that already contains ".png" counts
    // as its own scaled copy. An existing copy is returned without comparing it to its source, so
    // a changed avatar needs RemoveAvatarCache first.
    const QString scaled =
        path.contains(QLatin1String(".png")) ? path : QStringLiteral("%1_%2.png").arg(path).arg(pixels);
    if (QFileInfo::exists(scaled)) {
        return scaled;
    }
    if (path == QLatin1String(kUserDefault) || path == QLatin1String(kUserDefaultGendered)) {
        return path;
    }
    return CreateScaledAvatarFile(path, scaled, pixels);
}

QString AvatarLoader::CreateScaledAvatarFile(const QString& source, const QString& target, int32_t pixelSize)
{
    if (source.isEmpty()) {
        return {};
    }
    QString file = source;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Read before the old copy goes: a source that is its own copy (a ".png" path) stays readable.
    // Read within the pixel budget, at about the copy's size where the format allows.
    QImage image = picvue::ReadPictureFitting(file, QSize(pixelSize, pixelSize) * 4);
    QFile::remove(target);
    if (image.isNull()) {
        return {};
    }
    // The copy is square whatever the source's shape; a source that is not square is stretched,
    // not cropped.
    image = image.scaled(pixelSize, pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(DevicePixelRatio());
    if (!image.save(target)) {
        ZLOG_WARNING << "scaled avatar not saved: " << target;
        return {};
    }
    return target;
}

void AvatarLoader::RemoveAvatarCache(const QString& id)
{
    const QString dir = AvatarDir();
    if (!dir.isEmpty() && !id.isEmpty()) {
        // The underscore keeps id 12 from matching "123_60.png", and leaves the unscaled file
        // "123" in place.
        const QString prefix = id + QLatin1Char('_');
        const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& info : files) {
            if (info.completeBaseName().startsWith(prefix)) {
                ZLOG_DEBUG << "delete file:" << info.filePath();
                QFile::remove(info.filePath());
            }
        }
    }
    ClientUtils::GetImageCache().RemoveByFileNamePrefix(id);
    PixmapCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    for (auto it = cache.entries.begin(); it != cache.entries.end();) {
        // Keys of files are whole paths, so only the part after the last slash is compared:
        // "dir/123_60.png" is tested as "123_60.png".
        if (it.key().section(QLatin1Char('/'), -1).startsWith(id)) {
            it = cache.entries.erase(it);
        } else {
            ++it;
        }
    }
}

void AvatarLoader::RemoveAvatarCache(qint64 gid)
{
    RemoveAvatarCache(QString::number(gid));
}

// Needs the loader to be owned by a shared pointer, as GetInstance makes it; the task's own
// reference keeps it alive until the task ends. onGetUserAvatarPathDone comes once, before the
// download, and onAvatarChanged follows only when the download reports success.
void AvatarLoader::GetUserAvatarPath(qint64 gid, int32_t size)
{
    auto self = shared_from_this();
    const auto model = _model();
    model_tasks::PostToPool([self, model, gid, size] {
        const QString file = ExistingOr(model->GetSingleAvatar(gid, true), kUserDefault);
        const QString scaled = GetScaledAvatarFile(file, size);
        emit self->onGetUserAvatarPathDone(gid, scaled);
        if (!model->DownloadUserAvatars(gid)) {
            return;
        }
        // Must come before the new copy is written: it deletes the files that begin with the gid
        // and an underscore, and would take a fresh copy along.
        RemoveAvatarCache(gid);
        // The refreshed copy takes the requested size as its pixel size.
        CreateScaledAvatarFile(model->GetSingleAvatar(gid, false), scaled, size);
        emit self->onAvatarChanged(QString(), gid);
    });
}

QString AvatarLoader::GetSessAvatarPath(const CSessionInfo& session, int32_t size)
{
    auto self = shared_from_this();
    // The task holds its own copy of session, since the caller's may be gone when it runs.
    model_tasks::PostToPool([self, session, size] { self->_refreshSession(session, size); });
    const bool group = session.type == 1 || session.type == 11;
    return ExistingOr(_model()->GetSessAvatar(session, true), group ? kGroupDefault : kUserDefault);
}

// Runs on the pool.
void AvatarLoader::_refreshSession(const CSessionInfo& session, int32_t size)
{
    const auto model = _model();
    const bool downloaded = model->DownloadAvatar(session);
    // Asked for once and then kept. Without a model context it stays 0, and the next refresh asks
    // again.
    if (m_gid == 0) {
        const auto context = GetModelContext();
        m_gid = context ? context->GetGid() : 0;
    }
    if (!downloaded) {
        return;
    }
    RemoveAvatarCache(session.sessionId);
    const QString file = ExistingOr(model->GetAvatarPath(session.sessionId, true), kGroupDefault);
    CreateScaledAvatarFile(file, GetScaledAvatarFile(file, size), size);
    // A gid of 0 in the signal marks a session that is not a single chat; receivers then have only
    // the session id to go by.
    const qint64 peer =
        ClientUtils::IsSingleSessType(session.type) ? ClientUtils::GetPeerGidFromSessId(session.sessionId, m_gid) : 0;
    emit onAvatarChanged(session.sessionId, peer);
}

void AvatarLoader::SetClock(std::function<qint64()> nowMs)
{
    PixmapCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    cache.clock = std::move(nowMs);
}

// A ratio of 0 or less gives the application's back. Pictures already cached keep the ratio they
// were made with.
void AvatarLoader::SetDevicePixelRatio(qreal ratio)
{
    PixmapCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    cache.ratioOverride = ratio;
}

void AvatarLoader::SetAvatarModel(std::shared_ptr<CAvatarSubModel> model)
{
    m_model = std::move(model);
}

bool AvatarLoader::IsCached(const QString& key)
{
    PixmapCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    return cache.entries.contains(key);
}

int AvatarLoader::CacheCount()
{
    PixmapCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    return cache.entries.size();
}

std::shared_ptr<CAvatarSubModel> AvatarLoader::_model() const
{
    return m_model ? m_model : CAvatarSubModel::GetInstance();
}
