#include "client_utils/gui/image_cache.h"

#include "gui_test_support.h"

#include <gtest/gtest.h>

using ClientUtils::CImageCache;
using ClientUtils::ImageCacheEntry;

namespace {

QImage Picture(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

class ImageCacheTest : public ::testing::Test {
protected:
    qint64 m_now = 1000000;
    CImageCache m_cache{CImageCache::kDefaultByteBudget, [this] { return m_now; }};
};

TEST_F(ImageCacheTest, HitCopiesTheImageAndRefreshesLastUse)
{
    m_cache.Insert(QStringLiteral("k"), Picture(4));
    m_now += 5000;
    QImage found;
    ASSERT_TRUE(m_cache.Find(QStringLiteral("k"), &found));
    EXPECT_EQ(found.size(), QSize(4, 4));
    ImageCacheEntry entry;
    ASSERT_TRUE(m_cache.Peek(QStringLiteral("k"), &entry));
    EXPECT_EQ(entry.lastUse, m_now);
    EXPECT_FALSE(m_cache.Find(QStringLiteral("missing"), &found));
}

TEST_F(ImageCacheTest, TrimDropsOneStaleEntryAmongTheFirstTwoPerHit)
{
    for (const char* key : {"a", "b", "c", "d"}) {
        m_cache.Insert(QString::fromLatin1(key), Picture(2));
    }
    m_now += CImageCache::kMaxAgeMs; // exactly the limit is not yet too old
    ASSERT_TRUE(m_cache.Find(QStringLiteral("d"), nullptr));
    EXPECT_EQ(m_cache.Count(), 4);

    m_now += 1;
    ASSERT_TRUE(m_cache.Find(QStringLiteral("d"), nullptr));
    EXPECT_FALSE(m_cache.Contains(QStringLiteral("a")));
    EXPECT_EQ(m_cache.Count(), 3);
    ASSERT_TRUE(m_cache.Find(QStringLiteral("d"), nullptr));
    EXPECT_FALSE(m_cache.Contains(QStringLiteral("b")));
    // "c" is now first and stale, "d" second and fresh: one more hit removes "c".
    ASSERT_TRUE(m_cache.Find(QStringLiteral("d"), nullptr));
    EXPECT_EQ(m_cache.Count(), 1);
}

TEST_F(ImageCacheTest, TrimNeverLooksPastTheSecondKey)
{
    m_cache.Insert(QStringLiteral("z-stale"), Picture(2));
    m_now += CImageCache::kMaxAgeMs + 1;
    m_cache.Insert(QStringLiteral("a"), Picture(2));
    m_cache.Insert(QStringLiteral("b"), Picture(2));
    ASSERT_TRUE(m_cache.Find(QStringLiteral("a"), nullptr));
    EXPECT_TRUE(m_cache.Contains(QStringLiteral("z-stale")));
}

TEST(ImageCacheBudget, LeastRecentlyUsedLeaveFirstAndHugeImagesAreNotKept)
{
    qint64 now = 0;
    const qint64 one = Picture(100).sizeInBytes();
    CImageCache cache(3 * one, [&now] { return ++now; });
    cache.Insert(QStringLiteral("1"), Picture(100));
    cache.Insert(QStringLiteral("2"), Picture(100));
    cache.Insert(QStringLiteral("3"), Picture(100));
    ASSERT_TRUE(cache.Find(QStringLiteral("1"), nullptr)); // "2" is now the least recently used
    cache.Insert(QStringLiteral("4"), Picture(100));
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_FALSE(cache.Contains(QStringLiteral("2")));
    EXPECT_TRUE(cache.Contains(QStringLiteral("1")));
    EXPECT_EQ(cache.ByteSize(), 3 * one);

    cache.Insert(QStringLiteral("3"), Picture(10)); // replacing an entry frees its bytes
    EXPECT_EQ(cache.ByteSize(), 2 * one + Picture(10).sizeInBytes());

    cache.Insert(QStringLiteral("huge"), Picture(200));
    EXPECT_FALSE(cache.Contains(QStringLiteral("huge")));
    EXPECT_EQ(cache.Count(), 3);
}

TEST(ImageCacheRemoval, ByTheNameAfterTheLastSlash)
{
    CImageCache cache;
    cache.Insert(QStringLiteral("/home/u/avatar/100_7.png_40_40"), Picture(1));
    cache.Insert(QStringLiteral("100_7.png"), Picture(1));
    cache.Insert(QStringLiteral("/home/u/100_7/other.png_40_40"), Picture(1));
    cache.Insert(QStringLiteral("abc123-99"), Picture(1));
    EXPECT_EQ(cache.RemoveByFileNamePrefix(QStringLiteral("100_7")), 2);
    EXPECT_TRUE(cache.Contains(QStringLiteral("/home/u/100_7/other.png_40_40")));
    EXPECT_TRUE(cache.Contains(QStringLiteral("abc123-99")));
    EXPECT_EQ(cache.ByteSize(), 2 * Picture(1).sizeInBytes());
}

} // namespace
