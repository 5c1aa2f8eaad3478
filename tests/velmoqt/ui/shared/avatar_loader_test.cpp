/*
 * Exercises avatar loading from file to pixmap: a path and a size go in, and the tests check the
 * round picture, the scaled copy written beside the source and the key it is cached under. Cache,
 * clock and pixel ratio are static and outlive a test, so the fixture resets them on both sides of
 * it. Several tests fix the ratio at 1 because the size in keys and copy names is multiplied by
 * it. The last two go through the instance, one answered by signals, the other by return value.
 */
#include "ui/shared/avatar_loader.h"

#include "data/session_info.h"
#include "model/avatar_model.h"
#include "widget_test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using velmo::widget_test::ScopedFolderContext;

// Cached under this path plus "_" and the size in pixels, whereas a file is cached under the path
// of its scaled copy.
const QString kUser = QString::fromLatin1(AvatarLoader::kUserDefault);

// Every test starts from an empty cache, the wall clock and the application's ratio.
class AvatarLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    // Needed after the test too: a clock set by a test may capture its locals by reference and
    // must not outlive them.
    void TearDown() override { Reset(); }
    static void Reset()
    {
        AvatarLoader::SetClock({});
        AvatarLoader::SetDevicePixelRatio(0);
        AvatarLoader::RemoveAvatarCache(QString());
    }
    // A square picture of one colour at path (no extension, as avatar files are stored).
    static void WriteAvatar(const QString& path, QColor colour, int side = 100)
    {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        // The format is named because the path has no suffix to tell it. A failed assertion here
        // leaves only this helper; the calling test runs on.
        ASSERT_TRUE(image.save(path, "PNG"));
    }

    ScopedFolderContext folder;
};

TEST_F(AvatarLoaderTest, AResourceIsBuiltOncePerSizeAndRatio)
{
    const QPixmap first = AvatarLoader::GetRoundPixmap(kUser, 40);
    const QPixmap second = AvatarLoader::GetRoundPixmap(kUser, 40);
    ASSERT_FALSE(first.isNull());
    // Equal cache keys mean the same pixmap data was handed out, not a second rendering that looks
    // alike.
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(first.size(), QSize(40, 40));
    EXPECT_TRUE(AvatarLoader::IsCached(kUser + "_40"));

    AvatarLoader::SetDevicePixelRatio(2);
    const QPixmap sharp = AvatarLoader::GetRoundPixmap(kUser, 40);
    // 40 at ratio 2 is 80 real pixels, so the key ends in _80 and the _40 entry stays beside it.
    EXPECT_TRUE(AvatarLoader::IsCached(kUser + "_80"));
    EXPECT_EQ(sharp.size(), QSize(80, 80));
    EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);
    EXPECT_EQ(AvatarLoader::CacheCount(), 2);
}

TEST_F(AvatarLoaderTest, TheRoundedPictureKeepsItsCornersClear)
{
    const QImage image = AvatarLoader::GetRoundPixmap(kUser, 40).toImage();
    // The circle has radius 20 about the centre; the corner pixel lies some 27 away, well outside
    // it.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 255);
    EXPECT_TRUE(AvatarLoader::MakeRoundedPixmap(QPixmap()).isNull());
}

TEST_F(AvatarLoaderTest, AnAvatarFileGetsAScaledCopyBesideItThatKeysTheCache)
{
    const QString avatar = folder.Path("12345");
    WriteAvatar(avatar, Qt::red);
    AvatarLoader::SetDevicePixelRatio(1);
    const QPixmap pixmap = AvatarLoader::GetRoundPixmap(avatar, 40);
    const QString copy = folder.Path("12345_40.png");
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(QImage(copy).size(), QSize(40, 40));
    EXPECT_TRUE(AvatarLoader::IsCached(copy));
    EXPECT_EQ(pixmap.toImage().pixelColor(20, 20), QColor(Qt::red));
    // A ".png" path is its own copy.
    EXPECT_EQ(AvatarLoader::GetScaledAvatarFile(copy, 60), copy);
    // Backslashes are folder separators.
    QString windowsStyle = avatar;
    windowsStyle.replace('/', '\\');
    // The same key shows that both spellings reach one entry.
    EXPECT_EQ(AvatarLoader::GetRoundPixmap(windowsStyle, 40).cacheKey(), pixmap.cacheKey());
}

TEST_F(AvatarLoaderTest, RemovingAnIdDeletesItsCopiesAndEveryPictureItPrefixes)
{
    WriteAvatar(folder.Path("12345"), Qt::red);
    WriteAvatar(folder.Path("123"), Qt::blue);
    AvatarLoader::SetDevicePixelRatio(1);
    AvatarLoader::GetRoundPixmap(folder.Path("12345"), 40);
    AvatarLoader::GetRoundPixmap(folder.Path("123"), 40);
    ASSERT_EQ(AvatarLoader::CacheCount(), 2);

    // Files go by "<id>_", cached pictures by the bare id.
    AvatarLoader::RemoveAvatarCache(QStringLiteral("123"));
    EXPECT_FALSE(QFileInfo::exists(folder.Path("123_40.png")));
    EXPECT_TRUE(QFileInfo::exists(folder.Path("12345_40.png")));
    // "123" begins both names, so both pictures go; "123_" does not begin "12345_40.png", so that
    // file stayed.
    EXPECT_EQ(AvatarLoader::CacheCount(), 0);

    // The copy is deleted although no picture of this id is cached any more. The source files,
    // which have no size suffix, remain.
    AvatarLoader::RemoveAvatarCache(qint64(12345));
    EXPECT_FALSE(QFileInfo::exists(folder.Path("12345_40.png")));
    EXPECT_TRUE(QFileInfo::exists(folder.Path("12345")));
    EXPECT_TRUE(QFileInfo::exists(folder.Path("123")));
}

TEST_F(AvatarLoaderTest, AFailedPictureIsNotCachedAndIsTriedAgain)
{
    const QString avatar = folder.Path("777");
    {
        QFile broken(avatar);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // The file exists but cannot be decoded, which is a different failure from the empty path
        // below.
        broken.write("not a picture");
    }
    AvatarLoader::SetDevicePixelRatio(1);
    EXPECT_TRUE(AvatarLoader::GetRoundPixmap(avatar, 40).isNull());
    EXPECT_TRUE(AvatarLoader::GetRoundPixmap(QString(), 40).isNull());
    // An entry left by either failure would hide the good file written next.
    EXPECT_EQ(AvatarLoader::CacheCount(), 0);

    WriteAvatar(avatar, Qt::green);
    EXPECT_EQ(AvatarLoader::GetRoundPixmap(avatar, 40).toImage().pixelColor(20, 20), QColor(Qt::green));
}

TEST_F(AvatarLoaderTest, AScaledCopyThatCannotBeSavedGivesNoPath)
{
    const QString avatar = folder.Path("888");
    WriteAvatar(avatar, Qt::red);
    // The target folder does not exist, so saving fails although the source is good.
    EXPECT_TRUE(AvatarLoader::CreateScaledAvatarFile(avatar, folder.Path("missing/888_40.png"), 40).isEmpty());
    EXPECT_TRUE(AvatarLoader::CreateScaledAvatarFile(QString(), folder.Path("x_40.png"), 40).isEmpty());
    EXPECT_EQ(AvatarLoader::CreateScaledAvatarFile(avatar, folder.Path("888_40.png"), 40), folder.Path("888_40.png"));
}

TEST_F(AvatarLoaderTest, AHitDropsAtMostOneStaleEntryAmongTheFirstTwoKeys)
{
    qint64 now = 1000000;
    // Captured by reference: raising now moves the loader's clock.
    AvatarLoader::SetClock([&now] { return now; });
    AvatarLoader::SetDevicePixelRatio(1);
    // Keys sort as _10, _11, _12; the stale _12 is third and stays.
    AvatarLoader::GetRoundPixmap(kUser, 12);
    now += AvatarLoader::kCacheMaxAgeMs + 1;
    AvatarLoader::GetRoundPixmap(kUser, 10);
    AvatarLoader::GetRoundPixmap(kUser, 11);
    // The first hit of this test. It looks at _10 and _11, both fresh, and so misses the stale
    // _12.
    AvatarLoader::GetRoundPixmap(kUser, 10);
    EXPECT_EQ(AvatarLoader::CacheCount(), 3);

    // Later a hit on _12 finds both first keys stale and drops only the first.
    now += AvatarLoader::kCacheMaxAgeMs + 1;
    AvatarLoader::GetRoundPixmap(kUser, 12);
    EXPECT_FALSE(AvatarLoader::IsCached(kUser + "_10"));
    EXPECT_TRUE(AvatarLoader::IsCached(kUser + "_11"));
    EXPECT_TRUE(AvatarLoader::IsCached(kUser + "_12"));
}

TEST_F(AvatarLoaderTest, AUserLookUpAnswersWithTheScaledCopyAndNoChangeWithoutADownload)
{
    WriteAvatar(folder.Path("4242"), Qt::red);
    AvatarLoader::SetDevicePixelRatio(1);
    auto loader = AvatarLoader::GetInstance();
    // The signals come from a worker: take them on this thread.
    QObject receiver;
    QList<QPair<qint64, QString>> done;
    int changed = 0;
    // Queued to an object of this thread, the lambdas run while qWaitFor handles events, so done
    // and changed need no lock.
    QObject::connect(loader.get(), &AvatarLoader::onGetUserAvatarPathDone, &receiver,
                     [&](qint64 gid, const QString& path) { done.append({gid, path}); }, Qt::QueuedConnection);
    QObject::connect(loader.get(), &AvatarLoader::onAvatarChanged, &receiver, [&] { ++changed; },
                     Qt::QueuedConnection);
    loader->GetUserAvatarPath(4242, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 1; }, 5000));
    EXPECT_EQ(done.at(0).first, 4242);
    EXPECT_EQ(done.at(0).second, folder.Path("4242_30.png"));

    loader->GetUserAvatarPath(9999, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 2; }, 5000));
    // With no file for the id, the answer is the default picture's plain path, without a size
    // suffix.
    EXPECT_EQ(done.at(1).second, kUser);
    EXPECT_EQ(changed, 0);
}

TEST_F(AvatarLoaderTest, ASessionWithoutAnAvatarFileShowsItsKindsDefault)
{
    auto loader = AvatarLoader::GetInstance();
    CSessionInfo group;
    group.sessionId = QStringLiteral("g-404");
    group.type = 1;
    // The session model's own default for a group; the loader's (kGroupDefault) stands in only when
    // that picture is missing.
    EXPECT_EQ(loader->GetSessAvatarPath(group, 40), QStringLiteral(":/common_res/200_023.png"));
    CSessionInfo single;
    single.sessionId = QStringLiteral("55-66");
    single.type = 0;
    EXPECT_EQ(loader->GetSessAvatarPath(single, 40), kUser);

    WriteAvatar(folder.Path("g-405"), Qt::red);
    group.sessionId = QStringLiteral("g-405");
    // The stored file itself is returned, not a 40 pixel copy.
    EXPECT_EQ(loader->GetSessAvatarPath(group, 40), folder.Path("g-405"));
}

} // namespace
