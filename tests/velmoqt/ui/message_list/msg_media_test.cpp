// Picture and video cells: thumbnail sizes, the animated and still forms, where their files are
// looked for, and the viewer's previous/next requests reaching the session model.

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "../web/fake_ring.h"
#include "ui/message_list/items/img_view_controller.h"
#include "ui/message_list/items/msg_img_label.h"
#include "ui/message_list/items/msg_audio.h"
#include "ui/message_list/items/msg_media.h"
#include "client_utils/gui/picture_animation.h"
#include "ui/shared/audio_player.h"
#include "ui/shared/progress_bar_round.h"
#include "ui/shared/application_helpers.h"
#include "ui/message_list/table_view/table_view.h"

#include "msg_test_env.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMovie>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;
// A double, as message ids are. Other ids are made by adding small whole numbers, which stays
// exact at this size, and Voice() subtracts it again to space the send times.
constexpr double kId = 4294967296.0 * 7;

// A 1 x 1 GIF.
const QByteArray kGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");

// Asks the delegate directly for cells and heights, with no window shown. Each call of Cell()
// replaces the list by one message and remembers its row, and Height() measures that row, so
// Cell() has to come first. The table is declared after the delegate and is therefore destroyed
// before it.
struct List {
    explicit List(int sessType)
    {
        delegate.SetListContext({sessType, 0, 0, kSelf});
        table.resize(700, 600);
        table.SetDelegate(&delegate);
    }
    CMsgMedia* Cell(const CMsgInfo& msg)
    {
        delegate.SetMsgInfoList({msg}, false);
        // The delegate puts a divider ahead of the message, so the message is the last row: with
        // two entries in the list, row 1.
        row = static_cast<int>(delegate.GetMsgInfoList().size()) - 1;
        return qobject_cast<CMsgMedia*>(delegate.CellForRowAtIndexPath(&table, {0, row}));
    }
    int Height() { return delegate.HeightForRowAtIndexPath(&table, {0, row}); }
    MsgListDelegate delegate;
    CTableView table{nullptr};
    int row = 0;
};

// The size is the one the message claims, not that of the file, so a test can let the two differ
// or leave the size at 0. The segment's id and name are fixed; a test that looks at paths replaces
// the id.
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

// The picture a cell shows once the picture pool has read it.
QPixmap Shown(CMsgMedia* cell)
{
    // Pictures are read in the background, so the event loop must run until one arrives. After a
    // time-out the result is null, which the callers' checks turn into a failure. The wait ends
    // with whatever picture is there, so on a reused cell it relies on the old one being taken off
    // when the path changes.
    QTest::qWaitFor([cell] { return !cell->PictureLabel()->pixmap(Qt::ReturnByValue).isNull(); });
    return cell->PictureLabel()->pixmap(Qt::ReturnByValue);
}

QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // EXPECT and not ASSERT, because gtest's ASSERT can be used only in functions that return
    // void, and this one hands the path back for use in the same expression.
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
    // The width is brought down to 340 and the height follows: 2000 x 1000 times 0.17 is 340 x
    // 170.
    EXPECT_EQ(cell->PictureLabel()->size(), QSize(340, 170));
    // Both sides are taken times 0.8: 340 becomes 272 and 170 becomes 136.
    EXPECT_EQ(cell->UpdateSize(QSize(340, 170)), QSize(272, 136));
    // The row is the thumbnail's height plus a fixed share for what surrounds it, 73 for this
    // received picture in a group and 28 for an own one in a single session below.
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
    single.Cell(text);
    EXPECT_EQ(single.Height(), 28);
}

// Both files hold the same bytes, so the name alone decides. The still one is checked first and
// the same cell is then given the other path, which also shows that a cell can change from one
// form to the other.
TEST(MsgMedia, OnlyLowerCaseGifAnimates)
{
    msg_test::Env env(kSelf);
    List list(0);
    const QString upper = WriteFile(env.dir.filePath(QStringLiteral("a.GIF")), kGif);
    const QString lower = WriteFile(env.dir.filePath(QStringLiteral("b.gif")), kGif);
    CMsgMedia* cell = list.Cell(Picture(kPeer, upper, 1, 1));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(Shown(cell).isNull());
    // Read after Shown() has waited for the picture; before that, a count of 0 would prove
    // nothing.
    EXPECT_EQ(cell->Animation()->FramesShown(), 0);
    cell->SetImagePath(lower);
    EXPECT_TRUE(QTest::qWaitFor([cell] { return cell->Animation()->FramesShown() > 0; }));
    EXPECT_FALSE(cell->PictureLabel()->pixmap(Qt::ReturnByValue).isNull());
}

// A picture scrolled back into view is shown from the thumbnail kept for it; a file written
// over since is read again. The ring follows the state of the message a reused cell shows.
TEST(MsgMedia, AReusedCellShowsTheFileAsItIsNow)
{
    msg_test::Env env(kSelf);
    const QString path = env.dir.filePath(QStringLiteral("kept.png"));
    const QString other = env.dir.filePath(QStringLiteral("other.png"));
    const auto write = [](const QString& file, const QSize& size, Qt::GlobalColor color) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(file));
    };
    const auto centre = [](CMsgMedia* cell) {
        const QImage shown = Shown(cell).toImage();
        // A null image gives an invalid colour, which equals none of the expected ones. The middle
        // is sampled because it stays clear of the edges and corners.
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    write(path, QSize(400, 200), Qt::red);
    write(other, QSize(300, 300), Qt::blue);
    List list(0);
    CMsgMedia* cell = list.Cell(Picture(kPeer, path, 400, 200));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(centre(cell), QColor(Qt::red));
    const QSize first = cell->PictureLabel()->size();

    cell->SetImagePath(other);
    EXPECT_EQ(centre(cell), QColor(Qt::blue));
    cell->SetImagePath(path);
    EXPECT_EQ(centre(cell), QColor(Qt::red));
    EXPECT_EQ(cell->PictureLabel()->size(), first);

    // The same size of file, written later: not the kept thumbnail.
    write(path, QSize(400, 200), Qt::green);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A file rewritten within moments may carry the same time as before, depending on the file
    // system. Setting it a minute ahead makes the change certain without waiting. Qt sets file
    // times only on an open file, hence the open above.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    cell->SetImagePath(path);
    EXPECT_EQ(centre(cell), QColor(Qt::green));
    EXPECT_EQ(cell->PictureLabel()->size(), first);

    // Failure and success alternate, so the same cell has to change its ring in both directions. A
    // cell that set the failed look and never took it back would fail at the second or the fourth
    // entry.
    const struct {
        int state;
        const char* ring;
    } states[] = {{kFileExpired, "17000_081.png"}, {kFileSucc, "17000_071.png"}, {kFileRecvFailed, "17000_081.png"},
                  {kFileSucc, "17000_071.png"}};
    for (const auto& row : states) {
        CMsgInfo msg = Picture(kPeer, path, 400, 200);
        msg.fileInfo.fileState = row.state;
        cell->SetMsgInfo(msg);
        cell->SetReqId(msg.reqId);
        EXPECT_TRUE(cell->ProgressRing()->styleSheet().contains(QLatin1String(row.ring))) << row.state;
    }
}

TEST(MsgMedia, APictureShownAgainReusesItsThumbnailUntilItsFileChanges)
{
    msg_test::Env env(kSelf);
    const QString path = env.dir.filePath(QStringLiteral("again.png"));
    QImage wide(2000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(path));
    List list(0);
    CMsgMedia* cell = list.Cell(Picture(kPeer, path, 2000, 1000));
    ASSERT_NE(cell, nullptr);
    const QPixmap first = Shown(cell);
    EXPECT_EQ(first.size(), QSize(340, 170));
    cell->SetImagePath(path);
    // At once, from the thumbnail kept: no read of the file.
    EXPECT_EQ(cell->PictureLabel()->pixmap(Qt::ReturnByValue).cacheKey(), first.cacheKey());

    // The file rewritten with another picture: its own thumbnail, size and colour.
    QImage tall(500, 1000, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    ASSERT_TRUE(tall.save(path));
    cell->SetImagePath(path);
    const QPixmap second = Shown(cell);
    // Here the height is the limit: 500 x 1000 times 0.2 is 100 x 200. The label has to take the
    // new shape too, not keep the wide one.
    EXPECT_EQ(second.size(), QSize(100, 200));
    EXPECT_EQ(cell->PictureLabel()->size(), QSize(100, 200));
    EXPECT_EQ(second.toImage().pixelColor(50, 100), QColor(Qt::blue));
}

TEST(MsgMedia, FileNamesStayInsideTheImageFolder)
{
    msg_test::Env env(kSelf);
    // The slash at the end matters: without it a neighbouring folder whose name merely begins the
    // same would pass the startsWith() checks.
    const QString folder = QDir(env.dir.path()).absolutePath() + QLatin1Char('/');
    for (const QString& name : {QStringLiteral("../../x"), QStringLiteral("a/b"), QStringLiteral("/etc/x"),
                                QString()}) {
        CMsgInfo video;
        video.msgType = kMsgTypeVideo;
        video.fileInfo.fileName = name;
        video.fileInfo.fileId = QStringLiteral("vid-100");
        const QString videoPath = CMsgMedia::GetVideoPath(video);
        EXPECT_TRUE(videoPath.startsWith(folder)) << name.toStdString() << " " << videoPath.toStdString();
        // What follows the folder must be a bare file name. This rules out subfolders as well as
        // steps upwards such as "../", which would still begin with the folder's path.
        EXPECT_FALSE(videoPath.mid(folder.size()).contains(QLatin1Char('/'))) << name.toStdString();

        CMsgInfo picture = Picture(kPeer, QString(), 10, 10);
        // The empty name is tried on the video alone, which has a file id beside it; the picture
        // gets "p" as its id in that round.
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
        // Taken from the message held by the cell, since the video handed in has no path: what
        // stands there was filled in on the way through the list.
        const QString cover = cell->GetMsgInfo()->fileInfo.filePath;
        EXPECT_TRUE(cover.startsWith(folder)) << cover.toStdString();
        EXPECT_TRUE(cover.endsWith(QLatin1String(".png")));
        EXPECT_FALSE(cover.mid(folder.size()).contains(QLatin1Char('/'))) << cover.toStdString();
    }
}

TEST(ImgViewController, AWorkerThreadsEventReachesTheModelOnTheMainThread)
{
    // Atomic, because a provider called on the wrong thread would write it from the worker while
    // the test reads it here.
    std::atomic<QThread*> asked{nullptr};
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
    // Blocks the main thread without running its event loop, so a call queued for it cannot be
    // delivered yet. That makes the null check below certain rather than a matter of timing. The
    // thread must also have ended before it is deleted.
    worker->wait();
    delete worker;
    EXPECT_EQ(asked.load(), nullptr); // not yet: queued for the main thread
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.load(), QThread::currentThread());
}

namespace {

CMsgInfo Voice(double id, const QString& name, int seconds)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("S-1");
    msg.msgId = id;
    // Printed in full, "{voice-30064771072}". The default format for a double keeps six digits,
    // and the rows of a test would then share one request id.
    msg.reqId = QStringLiteral("{voice-%1}").arg(id, 0, 'f', 0);
    msg.msgType = kMsgTypeVoice;
    msg.sender = kPeer;
    msg.sendTime = 1765000000000 + static_cast<qint64>(id - kId) * 1000;
    msg.sessType = 1;
    msg.fileInfo.fileName = name;
    msg.fileInfo.fileState = kFileSucc;
    msg.fileInfo.time = seconds;
    return msg;
}

// Puts a fake backend into the shared player, so the tests need no sound device, and writes two
// tiny files where recordings are looked for. The player outlives each test; the destructor swaps
// in a fresh fake, so that nothing played here carries over into the next one.
struct Voices {
    Voices() : env(kSelf)
    {
        AudioPlayer::GetInstance()->SetBackend(std::make_unique<FakeRing>());
        QDir(env.dir.path()).mkpath(QStringLiteral("audio"));
        for (const char* name : {"one.wav", "two.wav"}) {
            WriteFile(env.dir.filePath(QStringLiteral("audio/") + QLatin1String(name)), "RIFF");
        }
    }
    ~Voices() { AudioPlayer::GetInstance()->SetBackend(std::make_unique<FakeRing>()); }
    CMsgAudio* Cell(List& list, int row) const
    {
        return qobject_cast<CMsgAudio*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    }
    msg_test::Env env;
};

} // namespace

// Follows two bubbles through clicks: starting one stops the other, clicking the playing one stops
// it, and another sound stops it as well. The wave on each button and the player's current file
// are checked together, since they have to agree.
TEST(MsgAudio, OneSoundAtATimeAndNotificationsStopTheBubble)
{
    Voices voices;
    List list(1);
    list.delegate.SetMsgInfoList({Voice(kId, QStringLiteral("one.wav"), 5), Voice(kId + 1, QStringLiteral("two.wav"), 0)},
                                 false);
    const auto rows = list.delegate.GetMsgInfoList();
    ASSERT_EQ(rows.size(), 3U); // divider, one, two
    CMsgAudio* one = voices.Cell(list, 1);
    CMsgAudio* two = voices.Cell(list, 2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The bubble grows by 4 pixels a second from a base of 60: 80 for five seconds and 60 for
    // none.
    EXPECT_EQ(one->AudioButton()->width(), 5 * 4 + 60);
    EXPECT_EQ(two->AudioButton()->width(), 60);
    EXPECT_EQ(two->AudioButton()->Text(), QStringLiteral("0\""));
    EXPECT_EQ(list.delegate.HeightForRowAtIndexPath(&list.table, {0, 1}), 70);
    EXPECT_TRUE(one->UnreadDot()->isVisibleTo(one));

    QSignalSpy played(&list.delegate, &MsgListDelegate::onAudioMsgPlayed);
    // The signal is emitted directly, which Qt allows from outside the class, so the cells need no
    // window and no pointer.
    emit one->AudioButton()->clicked();
    EXPECT_TRUE(one->AudioButton()->IsWaveMoving());
    EXPECT_FALSE(one->UnreadDot()->isVisibleTo(one));
    emit two->AudioButton()->clicked();
    EXPECT_FALSE(one->AudioButton()->IsWaveMoving());
    EXPECT_TRUE(two->AudioButton()->IsWaveMoving());
    EXPECT_TRUE(AudioPlayer::GetInstance()->GetPlayingFile().endsWith(QLatin1String("audio/two.wav")));
    // Clicking the playing one stops it.
    emit two->AudioButton()->clicked();
    EXPECT_FALSE(two->AudioButton()->IsWaveMoving());
    EXPECT_TRUE(AudioPlayer::GetInstance()->GetPlayingFile().isEmpty());
    // Played is reported once per message however often it is clicked.
    emit one->AudioButton()->clicked();
    // Four clicks so far, on one, two, two and one again, yet two reports: the second click on
    // each message adds none.
    EXPECT_EQ(played.count(), 2);
    EXPECT_EQ(list.delegate.GetMsgInfoList()[1].readState, 1);

    // A notification sound stops the voice message.
    playAudio(QStringLiteral("qrc:/sounds/notify.wav"));
    EXPECT_FALSE(one->AudioButton()->IsWaveMoving());
    EXPECT_TRUE(AudioPlayer::GetInstance()->GetPlayingFile().isEmpty());
}

TEST(MsgAudio, AReusedCellMovesOnlyForThePlayingFile)
{
    Voices voices;
    List list(0);
    list.table.resize(700, 75); // one voice row in view at a time
    std::vector<CMsgInfo> rows;
    for (int i = 0; i < 12; ++i) {
        // The first and the last message share a file, and the ten between them use the other.
        // With the divider in front, they are rows 1 and 12.
        rows.push_back(Voice(kId + i, i == 0 || i == 11 ? QStringLiteral("one.wav") : QStringLiteral("two.wav"), 3));
        rows.back().sessType = 0;
        rows.back().sendTime = 1765000000000 + i * 1000;
    }
    list.delegate.SetMsgInfoList(rows, false);
    list.table.ReloadData();
    list.table.SetScrollValue(0);
    auto* first = qobject_cast<CMsgAudio*>(list.table.CellForIndexPath({0, 1}));
    ASSERT_NE(first, nullptr);
    emit first->AudioButton()->clicked();
    ASSERT_TRUE(first->AudioButton()->IsWaveMoving());
    // Scrolled through: the few cells shown again for other rows move only for the playing file.
    int moving = 0;
    int shown = 0;
    for (int row = 2; row <= 12; ++row) {
        // The offset of a row within section 0 is its distance from the top of the content, so
        // scrolling there brings exactly that row to the top of the small view.
        list.table.SetScrollValue(list.table.GetRowOffsets().at(0)->at(row));
        auto* cell = qobject_cast<CMsgAudio*>(list.table.CellForIndexPath({0, row}));
        ASSERT_NE(cell, nullptr) << row;
        ++shown;
        moving += cell->AudioButton()->IsWaveMoving() ? 1 : 0;
        // Row 12 was never clicked, but it shows the file that is playing, and so it moves. Rows 2
        // to 11 must stand still even when they are shown by the cell that was clicked.
        EXPECT_EQ(cell->AudioButton()->IsWaveMoving(), row == 12) << row;
    }
    EXPECT_EQ(shown, 11);
    EXPECT_EQ(moving, 1);
    // Fewer cells than rows visited proves that cells were in fact reused; with a new cell for
    // each row the test would show nothing.
    EXPECT_LT(list.table.PooledCellCount(), 11);
}

// An expired recording says so in words, wider than a short recording's bubble: the bubble holds
// them whole beside the wave, on both sides, and a cell reused for a live recording is its length again.
TEST(MsgAudio, AnExpiredRecordingsWordsFitItsBubble)
{
    Voices voices;
    QFont font = QApplication::font();
    // Has to match the font size of the button's words, as the width they need is measured with
    // it.
    font.setPixelSize(13);
    for (const int sessType : {0, 1}) {
        for (const qint64 sender : {kPeer, kSelf}) {
            List list(sessType);
            // Two seconds would give a bubble of just 2 * 4 + 60 = 68 pixels, so the words have to
            // widen it. The file is never written, as befits an expired recording.
            CMsgInfo expired = Voice(kId, QStringLiteral("gone.wav"), 2);
            expired.sender = sender;
            expired.sessType = sessType;
            expired.fileInfo.fileState = kFileExpired;
            list.delegate.SetMsgInfoList({expired}, false);
            CMsgAudio* cell = voices.Cell(list, 1);
            ASSERT_NE(cell, nullptr);
            const CAudioButton* button = cell->AudioButton();
            // Makes sure that the words are shown and not the length; for a plain 2 seconds the
            // width check would pass without testing anything.
            ASSERT_NE(button->Text(), QStringLiteral("2\""));
            // The wave and the margins at the sides: 25 pixels before the words, 10 after.
            EXPECT_GE(button->width(), QFontMetrics(font).horizontalAdvance(button->Text()) + 35)
                << (sender == kSelf ? "own" : "received") << " in session type " << sessType;
        }
    }
}
