// Picture and video cells: thumbnail sizes, the animated and still forms, where their files are
// looked for, and the viewer's previous/next requests reaching the session model.

#include "delegate/msg_list_delegate.h"
#include "message_item/img_view_controller.h"
#include "message_item/msg_img_label.h"
#include "message_item/msg_media.h"
#include "table_view/table_view.h"

#include "msg_test_env.h"

#include <QDir>
#include <QImage>
#include <QMovie>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Both gids lie above 2^32, so a gid cut to 32 bits on the way would no longer match. kId is a
// double that holds 7 * 2^32 exactly.
constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;
constexpr double kId = 4294967296.0 * 7;

// A 1 x 1 GIF.
const QByteArray kGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");

// One list of the given session type with its table. The table is declared after the delegate and
// so is destroyed first, while the delegate it points to still exists.
struct List {
    explicit List(int sessType)
    {
        delegate.SetListContext({sessType, 0, 0, kSelf});
        table.resize(700, 600);
        table.SetDelegate(&delegate);
    }
    // Hands over a single message and takes the last row, so rows the delegate may put before it
    // do not matter. The cast gives null for any other kind of cell, which is why the tests assert
    // the result before using it.
    CMsgMedia* Cell(const CMsgInfo& msg)
    {
        delegate.SetMsgInfoList({msg}, false);
        row = static_cast<int>(delegate.GetMsgInfoList().size()) - 1;
        return qobject_cast<CMsgMedia*>(delegate.CellForRowAtIndexPath(&table, {0, row}));
    }
    // Uses the row found by the latest Cell call, so Cell has to run first, even when its result
    // is not needed.
    int Height() { return delegate.HeightForRowAtIndexPath(&table, {0, row}); }
    MsgListDelegate delegate;
    CTableView table{nullptr};
    int row = 0;
};

// A received picture with one image segment. The path may be empty or name a file that does not
// exist; the file state says success either way.
CMsgInfo Picture(qint64 sender, const QString& path, int w, int h)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("S-1");
    msg.msgId = kId;
    msg.msgType = kMsgTypeImage;
    msg.sender = sender;
    msg.sendTime = 1765000000000;
    msg.sessType = 1;
    msg.fileInfo.filePath = path;
    msg.fileInfo.fileState = kFileSucc;
    auto segment = std::make_shared<UIImageSegment>();
    segment->width = w;
    segment->height = h;
    segment->id = QStringLiteral("pic1");
    segment->name = QStringLiteral("pic1.png");
    msg.segments.push_back(segment);
    return msg;
}

// The file closes when it leaves scope, so its bytes are written out before the caller uses the
// returned path. A failed open is reported without ending the test.
QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(MsgMedia, ThumbnailSizesAndRowHeights)
{
    msg_test::Env env(kSelf);
    const QString wide = env.dir.filePath(QStringLiteral("wide.png"));
    QImage(2000, 1000, QImage::Format_RGB32).save(wide);
    List group(1);
    CMsgMedia* cell = group.Cell(Picture(kPeer, wide, 2000, 1000));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ReuseIdentifier(), QLatin1String("CMsgImgLeft"));
    // The 2:1 shape is kept: 2000 / 340 is about 5.88, and 1000 / 5.88 gives 170.
    EXPECT_EQ(cell->PictureLabel()->size(), QSize(340, 170));
    // The same factor of 0.8 on both sides: 340 * 0.8 = 272 and 170 * 0.8 = 136.
    EXPECT_EQ(cell->UpdateSize(QSize(340, 170)), QSize(272, 136));
    EXPECT_EQ(group.Height(), 170 + 73);

    // Unknown size and no readable file: 100 x 100, kept (small pictures are not scaled).
    List single(0);
    CMsgInfo unknown = Picture(kSelf, env.dir.filePath(QStringLiteral("missing.png")), 0, 0);
    unknown.sessType = 0;
    cell = single.Cell(unknown);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ReuseIdentifier(), QLatin1String("CMsgImgRight"));
    EXPECT_EQ(single.Height(), 100 + 28);
    EXPECT_EQ(single.delegate.GetMsgInfoList().back().segments.front()->type, 2);

    // One segment that is not a picture: no picture height.
    CMsgInfo text = Picture(kSelf, QString(), 0, 0);
    text.segments = {std::make_shared<UITxtSegment>()};
    text.msgId = kId + 1;
    text.sessType = 0;
    // Called only to move the row on to this message; the height below is then the bare 28 that
    // was added to the picture's 100 above.
    single.Cell(text);
    EXPECT_EQ(single.Height(), 28);
}

TEST(MsgMedia, OnlyLowerCaseGifAnimates)
{
    msg_test::Env env(kSelf);
    List list(0);
    // Both files hold the same bytes, so the suffix alone can make the difference.
    const QString upper = WriteFile(env.dir.filePath(QStringLiteral("a.GIF")), kGif);
    const QString lower = WriteFile(env.dir.filePath(QStringLiteral("b.gif")), kGif);
    CMsgMedia* cell = list.Cell(Picture(kPeer, upper, 1, 1));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->Movie() == nullptr || cell->Movie()->state() != QMovie::Running);
    // A QLabel holds either a movie or a pixmap, so a non-null pixmap shows that the still form is
    // in place.
    EXPECT_FALSE(cell->PictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    // The path changes on the same cell, so this also covers the switch from a still picture to a
    // running movie.
    cell->SetImagePath(lower);
    ASSERT_NE(cell->Movie(), nullptr);
    EXPECT_EQ(cell->Movie()->state(), QMovie::Running);
    EXPECT_EQ(cell->PictureLabel()->movie(), cell->Movie());
}

TEST(MsgMedia, FileNamesStayInsideTheImageFolder)
{
    msg_test::Env env(kSelf);
    // The closing slash matters: without it a sibling such as /tmp/ab2 would pass the prefix check
    // for /tmp/ab.
    const QString folder = QDir(env.dir.path()).absolutePath() + QLatin1Char('/');
    for (const QString& name : {QStringLiteral("../../x"), QStringLiteral("a/b"), QStringLiteral("/etc/x"),
                                QString()}) {
        CMsgInfo video;
        video.msgType = kMsgTypeVideo;
        video.fileInfo.fileName = name;
        video.fileInfo.fileId = QStringLiteral("vid-100");
        const QString videoPath = CMsgMedia::GetVideoPath(video);
        EXPECT_TRUE(videoPath.startsWith(folder)) << name.toStdString() << " " << videoPath.toStdString();
        // The prefix check alone would accept the folder followed by ../../x. With the prefix cut
        // off, no slash may be left, so the file lies directly in the folder.
        EXPECT_FALSE(videoPath.mid(folder.size()).contains(QLatin1Char('/'))) << name.toStdString();

        CMsgInfo picture = Picture(kPeer, QString(), 10, 10);
        // The empty name is tried on the video only; the picture gets the id p in that round.
        std::static_pointer_cast<UIImageSegment>(picture.segments.front())->id = name.isEmpty() ? "p" : name;
        const QString picturePath = CMsgMedia::GetPicturePath(picture);
        EXPECT_TRUE(picturePath.startsWith(folder)) << name.toStdString();
        EXPECT_FALSE(picturePath.mid(folder.size()).contains(QLatin1Char('/'))) << name.toStdString();

        // The cover of a video shown in a list.
        List list(0);
        video.msgId = kId;
        video.sender = kPeer;
        video.sendTime = 1765000000000;
        video.fileInfo.fileState = kFileSucc;
        CMsgMedia* cell = list.Cell(video);
        ASSERT_NE(cell, nullptr);
        const QString cover = cell->GetMsgInfo()->fileInfo.filePath;
        EXPECT_TRUE(cover.startsWith(folder)) << cover.toStdString();
        EXPECT_TRUE(cover.endsWith(QLatin1String(".png")));
        EXPECT_FALSE(cover.mid(folder.size()).contains(QLatin1Char('/'))) << cover.toStdString();
    }
}

TEST(ImgViewController, AWorkerThreadsEventReachesTheModelOnTheMainThread)
{
    std::atomic<QThread*> asked{nullptr};
    // Records the thread that asks for the model and returns null, so the test ends at the
    // question and needs no session model.
    CImgViewController controller([&asked]() -> std::shared_ptr<CSessionModel> {
        asked = QThread::currentThread();
        return nullptr;
    });
    QThread* worker = QThread::create([] {
        CImageEvent cancelled(true, "S-1", kId);
        cancelled.SetCancelled(true);
        Evlane::GetInstance()->FireEvent(cancelled);
        CImageEvent event(true, "S-1", kId);
        Evlane::GetInstance()->FireEvent(event);
    });
    worker->start();
    // Waiting here blocks the main thread without running its event loop, so a call queued to it
    // cannot have run before the next check.
    worker->wait();
    delete worker;
    EXPECT_EQ(asked.load(), nullptr); // not yet: queued for the main thread
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.load(), QThread::currentThread());
}
