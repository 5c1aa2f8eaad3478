#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <list>
#include <map>
#include <mutex>

namespace ClientUtils {

struct ImageCacheEntry {
    QImage image;
    qint64 lastUse = 0; // ms since epoch of the insertion or of the last lookup that found it
};

// Decoded pictures shared by the image reader, the message items (display-size copies under
// keys of their own) and the avatar loader, so that a file in use is decoded once. Entries leave
// through the age trim after each hit, through removal by name, and, least recently used first,
// whenever the images together exceed the byte budget. Any thread: one mutex guards everything.
class CImageCache final {
public:
    using Clock = std::function<qint64()>;

    static constexpr qint64 kMaxAgeMs = 1800000;
    static constexpr qint64 kDefaultByteBudget = 256LL * 1024 * 1024;

    // An empty clock reads the wall clock.
    explicit CImageCache(qint64 byteBudget = kDefaultByteBudget, Clock clock = Clock());
    CImageCache(const CImageCache&) = delete;
    CImageCache& operator=(const CImageCache&) = delete;

    // On a hit: *image = a copy of the entry's image, lastUse = now, then the age trim; true.
    bool Find(const QString& key, QImage* image);
    // Stores (or replaces) the entry with lastUse = now. A single image larger than the whole
    // budget is not kept.
    void Insert(const QString& key, const QImage& image);
    // Removes every entry whose key, taken after its last "/", begins with prefix; returns how many.
    int RemoveByFileNamePrefix(const QString& prefix);

    // Inspection without touching lastUse.
    [[nodiscard]] bool Contains(const QString& key) const;
    [[nodiscard]] bool Peek(const QString& key, ImageCacheEntry* entry) const;
    [[nodiscard]] int Count() const;
    [[nodiscard]] qint64 ByteSize() const;

private:
    struct Node {
        ImageCacheEntry entry;
        qint64 bytes = 0;
        std::list<QString>::iterator recency;
    };
    using Map = std::map<QString, Node>;

    qint64 _now() const;
    // Looks at the first two entries in key order and drops the first that is older than
    // kMaxAgeMs; at most one per call. Cache locked.
    void _trimImageCache(qint64 now);
    void _erase(Map::iterator it);
    void _evictOverBudget();

    const qint64 m_byteBudget;
    // own: the wall clock when empty; tests set their own
    const Clock m_clock;
    mutable std::mutex m_mutex;
    Map m_entries;
    std::list<QString> m_recency; // least recently used first
    qint64 m_bytes = 0;
};

// The process-wide cache.
CImageCache& GetImageCache();

} // namespace ClientUtils
