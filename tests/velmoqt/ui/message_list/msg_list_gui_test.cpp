// The message list under a real window manager and real input: a long list scrolled by wheel
// notches, a file card dragged out onto another window, and pictures of every item form, left and
// right, written to <build>/screenshots/msg_list/ as "<name>@<scale>.png" (ctest runs the program
// at QT_SCALE_FACTOR 1 and 1.5).

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/items/file_widget.h"
#include "ui/message_list/items/flow_layout_list_view.h"
#include "ui/message_list/items/history_items.h"
#include "ui/message_list/items/msg_center.h"
#include "ui/message_list/items/msg_file.h"
#include "ui/message_list/items/img_view_controller.h"
#include "ui/message_list/items/msg_audio.h"
#include "ui/message_list/items/msg_history_tip.h"
#include "ui/message_list/items/msg_list_record_wnd.h"
#include "ui/message_list/items/msg_media.h"
#include "ui/message_list/items/msg_record.h"
#include "ui/message_list/items/msg_sys_item.h"
#include "ui/message_list/items/msg_view_wnd.h"
#include "ui/message_list/items/msg_img_label.h"
#include "ui/message_list/items/msg_text_item.h"
#include "ui/message_list/items/msg_vote.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/message_list/table_view/table_view_cell.h"

#include "client_utils/app_context.h"
#include "data/record_context.h"
#include "model/model_hub.h"
#include "test_support.h"
#include "ui/chat/widgets/rich_edit.h"
#include "x11_pointer.h"
#include "x11_wheel.h"

#include "ui/shared/audio_player.h"
#include "ui/shared/avatar_loader.h"

#include <picvue.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QMediaPlayer>
#include <QAudioDeviceInfo>
#include <QSignalSpy>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Both ids lie above 32 bits, 8589934647 and 8589934669. Code that cut an id to 32 bits would turn
// them into 55 and 77, and rows would no longer match their sender, their avatar file or the
// user's own id.
constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;
// In milliseconds: the poll below divides it by 1000 to get its deadline in seconds. The builders
// add to it, so rows keep their order from run to run whatever the clock says.
constexpr qint64 kT = 1765000000000;

// The scale factor goes into the name as the environment spells it, "1" when it is unset, so the
// runs at the two scales write side by side instead of over each other. The folder is made on each
// call; mkpath does nothing when it already exists.
QString ShotPath(const QString& name)
{
    const QString dir = velmo::test::BinaryDir() + QStringLiteral("/screenshots/msg_list");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QLatin1Char('@') + qEnvironmentVariable("QT_SCALE_FACTOR", "1") +
           QStringLiteral(".png");
}

// grab() renders the widget and its children itself, so a window lying on top or a place off the
// screen does not spoil the picture. A failed ASSERT leaves just this helper: the calling test is
// marked failed but carries on with its next line.
void Shoot(QWidget* w, const QString& name)
{
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(ShotPath(name))) << ShotPath(name).toStdString();
}

// Native pixels of a point in logical global coordinates: XTest takes the former.
QPoint Native(QWidget* w, const QPoint& global)
{
    // The product is rounded to whole pixels: at scale 1.5 the point (100, 41) becomes (150, 62).
    // Callers that compare the pointer's place afterwards must therefore allow a pixel or so. The
    // plain factor assumes a screen whose origin is at 0, 0.
    return global * w->devicePixelRatioF();
}

// One object answers both context interfaces, so the model side and the client side agree on the
// user's id and on the folders. The data managers are null, since the tests hand their messages to
// the delegate directly. Each path points into the folder given to the constructor, which keeps
// the tests out of the real user's data.
class Contexts final : public IModelContext, public ClientUtils::IAppContext {
public:
    explicit Contexts(QString dir) : m_dir(std::move(dir)) {}
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return nullptr; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return nullptr; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return nullptr; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return nullptr; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }
    qint64 GetGid() const override { return kSelf; }
    // The name is joined on as it comes, with no extension added. A test that wants an avatar to
    // be found has to save it under exactly that name, as the picture test does with the bare id.
    QString GetAvatarPath(const QString& name) const override { return m_dir + QLatin1Char('/') + name; }
    QString GetImageDir() const override { return m_dir; }
    QString GetUserDataDir() const override { return m_dir; }
    QString GetDbDir() const override { return m_dir; }

private:
    QString m_dir;
};

// Base for the other message builders. The number i drives whatever must differ between rows: i =
// 3 gives the id 9 * 2^32 + 3, the request id "{r3}" and a time 60 seconds after kT. The id is a
// double, yet exact, being far below 2^53. Two messages in one list need different i, or a copy
// must change both ids itself.
CMsgInfo Text(int i, qint64 sender, const QString& text)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("1-9");
    msg.msgId = 4294967296.0 * 9 + i;
    msg.reqId = QStringLiteral("{r%1}").arg(i);
    msg.sender = sender;
    // The peer's name carries markup on purpose. A label that took names for rich text would show
    // a bold "Chen" in the pictures instead of the tags.
    msg.senderName = sender == kSelf ? QStringLiteral("Me") : QStringLiteral("Alice <b>Chen</b>");
    msg.sendTime = kT + i * 20000LL;
    msg.sendState = 0;
    auto segment = std::make_shared<UITxtSegment>();
    segment->text = text;
    // The words are stored twice, in the segment and in the message's own text field, so a row
    // shows the same whichever of the two its cell reads.
    msg.segments.push_back(segment);
    msg.text = text;
    return msg;
}

// Starts from a text message to get the ids, sender and time, then drops the text segment, leaving
// the content to fileInfo alone. Without a path the card stands for a file that is not on disk;
// the drag test and the "present" card pass a real one.
CMsgInfo File(int i, qint64 sender, int state, const QString& path = QString())
{
    CMsgInfo msg = Text(i, sender, QString());
    msg.segments.clear();
    msg.msgType = kMsgTypeFile;
    msg.fileInfo.fileName = QStringLiteral("Quarterly report %1.pdf").arg(i);
    msg.fileInfo.fileId = QStringLiteral("f%1-1572864").arg(i);
    msg.fileInfo.fileState = state;
    msg.fileInfo.filePath = path;
    return msg;
}

// A list in a window of its own, wired as delegate, then table. The order of the members matters:
// they are destroyed from the last to the first, so the window goes before the delegate and takes
// the table, its child, with it. Were the delegate declared last, the table would for a moment
// hold a pointer to a dead one.
struct Window {
    explicit Window(int sessType)
    {
        delegate.SetListContext({sessType, 0, 100 * 1048576LL, kSelf});
        window.resize(720, 560);
        window.move(40, 40);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        table = new CTableView(&window);
        table->setObjectName(QStringLiteral("msgTableView"));
        layout->addWidget(table);
        // Nothing is loaded yet. A test first gives the delegate its messages and then calls
        // ReloadData() on the table.
        table->SetDelegate(&delegate);
    }
    MsgListDelegate delegate;
    QWidget window;
    CTableView* table = nullptr;
};

// Installs the contexts for as long as one test runs. Declare it before any window: locals are
// destroyed in reverse, so the cells are gone before the contexts are reset. Within Env itself the
// destructor body runs before its members are destroyed, so the contexts are taken away before the
// temporary folder is deleted.
struct Env {
    Env()
    {
        auto contexts = std::make_shared<Contexts>(dir.path());
        SetModelContext(contexts);
        ClientUtils::SetAppContext(contexts);
    }
    ~Env()
    {
        SetModelContext(nullptr);
        ClientUtils::SetAppContext(nullptr);
    }
    QTemporaryDir dir;
};

// Rows in view leave no gap: each starts where the one above it ends.
void ExpectNoGaps(CTableView* table)
{
    QVector<CTableViewCell*> cells = table->GetVisibleCells();
    ASSERT_FALSE(cells.isEmpty());
    // The order in which the table hands out its cells is not relied upon; sorted by their top
    // edge, neighbours in the vector are neighbours on the screen.
    std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    // The first cell starts at the top edge of the view or above it, cut by the scroll position. A
    // value over 0 would mean an empty strip above the first row.
    EXPECT_LE(cells.front()->y(), 0);
    for (int i = 1; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i]->y(), cells[i - 1]->y() + cells[i - 1]->height());
    }
    // The last row must reach the bottom of the view, or just the end of the content when the list
    // is shorter: with a view of 560 and a content of 300 pixels, 300 is enough.
    EXPECT_GE(cells.back()->y() + cells.back()->height(), qMin(table->height(), table->GetContentHeight()));
}

} // namespace

// Scrolls up 40 notches from the bottom and back down 20, 2400 and then 1200 pixels, and checks
// after both runs that rows join up. The second run crosses rows the first has passed, so it must
// get by with the cells the table already has.
TEST(MsgListGui, TwoThousandRowsScrollByWheelWithReusedCells)
{
    Env env;
    Window w(1);
    std::vector<CMsgInfo> list;
    for (int i = 0; i < 2000; ++i) {
        const qint64 sender = i % 3 == 0 ? kSelf : kPeer;
        // Two cycles of different length mix the rows: every fourth is a file card and every third
        // is the user's own. Over twelve rows this gives text and file on both sides, for instance
        // row 9 is an own file card, so cells of several kinds and heights have to be reused.
        if (i % 4 == 1) {
            list.push_back(File(i, sender, kFileSucc));
        } else {
            list.push_back(Text(i, sender, QStringLiteral("Message %1 see www.example.com").arg(i)));
        }
    }
    w.delegate.SetMsgInfoList(list, false);
    w.table->ReloadData();
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    w.window.activateWindow();
    // Done after the window is shown, because the layout gives the table its real height then, and
    // the lowest scroll position depends on that height.
    w.table->ScrollToBottom();
    QApplication::processEvents();
    const int bottom = w.table->GetScrollValue();
    ASSERT_GT(bottom, 0);
    const QPoint centre = w.table->mapToGlobal(w.table->rect().center());
    framix_test::PointerTo(Native(w.table, centre));
    // The X server moves the pointer on its own time, and a wheel event goes to whatever lies
    // beneath it. So the test waits until Qt sees the pointer over the table; two pixels of slack
    // cover the rounding in Native().
    ASSERT_TRUE(QTest::qWaitFor([&] { return (QCursor::pos() - centre).manhattanLength() <= 2; }));
    // Each notch moves the list by exactly 60 pixels once the X server has delivered it.
    const auto notches = [&](bool down, int count, int from) {
        // The target is counted from the start value, not from the last reading: from 50000
        // upwards the third notch must land on 49820. Waiting for each notch before sending the
        // next keeps a lost or doubled step from being evened out by a later one.
        for (int notch = 1; notch <= count; ++notch) {
            msg_list_test::WheelNotch(down);
            const int expected = from + (down ? 1 : -1) * notch * 60;
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.table->GetScrollValue() == expected; }))
                << "notch " << notch << ": " << w.table->GetScrollValue() << " for " << expected;
        }
    };
    // An ASSERT inside the lambda returns from the lambda alone. The wrapper is what ends the test
    // when a notch went wrong, before later checks fail for the same reason.
    ASSERT_NO_FATAL_FAILURE(notches(false, 40, bottom));
    ExpectNoGaps(w.table);
    const int pooled = w.table->PooledCellCount();
    // Starts at bottom - 2400, where the 40 notches up have ended.
    ASSERT_NO_FATAL_FAILURE(notches(true, 20, bottom - 40 * 60));
    ExpectNoGaps(w.table);
    // Scrolling back over rows already seen makes no new cells.
    EXPECT_EQ(w.table->PooledCellCount(), pooled);
    // Keeps the pool in proportion to the rows in view rather than to the 2000 in the list.
    // Without this bound, a table that made a cell for each row it passed could still satisfy the
    // comparison above.
    EXPECT_LT(pooled, 60);
    Shoot(&w.window, QStringLiteral("list_scrolled"));
}

// Fills the clipboard with data of its own, drags a received file's card onto a second window and
// looks at what arrives there. The pointer is driven through the X server, so the real drag and
// drop path is used from the press to the drop.
TEST(MsgListGui, AFileCardDragsOutOneUrlAndNothingOfTheClipboard)
{
    Env env;
    const QString path = env.dir.filePath(QStringLiteral("drag me.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("content");
    file.close();
    auto* clip = new QMimeData;
    clip->setData(QStringLiteral("application/x-velmo-secret"), "secret");
    clip->setText(QStringLiteral("clipboard words"));
    // The clipboard takes ownership of the object, so it must not be deleted here. The private
    // format and the words serve as markers: if either turns up in the drop, the drag was built
    // from the clipboard's content.
    QApplication::clipboard()->setMimeData(clip);

    Window w(0);
    w.delegate.SetMsgInfoList({File(1, kPeer, kFileSucc, path)}, false);
    w.table->ReloadData();
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));

    // Accepts on entering and on each move, since Qt delivers no drop to a widget that has refused
    // the drag. It does without Q_OBJECT, which a class local to a function cannot have, because
    // it merely overrides virtual handlers.
    class DropWindow final : public QWidget {
    public:
        DropWindow() { setAcceptDrops(true); }
        QStringList formats;
        QList<QUrl> urls;
        QString text;
        int drops = 0;

    protected:
        void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
        void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
        void dropEvent(QDropEvent* event) override
        {
            ++drops;
            // Copied out at once: the mime data belongs to the drag and is not to be used after
            // the handler has returned.
            formats = event->mimeData()->formats();
            urls = event->mimeData()->urls();
            text = event->mimeData()->text();
            event->acceptProposedAction();
        }
    } target;
    target.setWindowTitle(QStringLiteral("drop"));
    target.resize(300, 300);
    // The list window spans 40 to 760 across, so a target starting at 800 is not covered by it and
    // the release lands on the right window.
    target.move(800, 100);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

    // Row 0 is the divider that the delegate puts ahead of the message, so the one file card is
    // row 1.
    CTableViewCell* cell = w.table->CellForIndexPath({0, 1});
    auto* item = qobject_cast<CMsgFile*>(cell);
    ASSERT_NE(item, nullptr);
    QWidget* card = item->Form().fileWidget;
    const QPoint from = card->mapToGlobal(card->rect().center());
    const QPoint to = target.mapToGlobal(target.rect().center());
    framix_test::PointerTo(Native(card, from));
    QTest::qWait(100);
    framix_test::PointerButton(true);
    QTest::qWait(50);
    // The drag runs its own event loop from the first move on: the rest of the gesture is driven
    // by a timer, which that loop still serves.
    int step = 0;
    QTimer gesture;
    gesture.setInterval(30);
    QObject::connect(&gesture, &QTimer::timeout, [&] {
        if (++step <= 20) {
            // Twenty equal steps of 30 milliseconds: step 10 is halfway and step 20 exactly on the
            // target. The path is made of many small moves because a drag begins only after the
            // pointer has travelled some distance with the button held, and the target must see it
            // enter.
            framix_test::PointerTo(Native(card, from + (to - from) * step / 20));
        } else {
            // Released one tick after the last move, so that the target has had time to accept the
            // drag at the place where it is dropped.
            framix_test::PointerButton(false);
            gesture.stop();
        }
    });
    gesture.start();
    // Waits for at least one drop, and the count is compared on its own afterwards. Waiting for
    // exactly one would turn a doubled drop into a time-out that says nothing of the cause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.drops >= 1; }));
    EXPECT_EQ(target.drops, 1);
    // Comparing the whole list shows that there is one URL and no second. The blank in the file's
    // name also has to survive being encoded and decoded on the way.
    EXPECT_EQ(target.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_FALSE(target.formats.contains(QStringLiteral("application/x-velmo-secret")));
    EXPECT_NE(target.text, QStringLiteral("clipboard words"));
    // The format in which GNOME file managers exchange copied files; a plain list of URLs would
    // not satisfy this.
    EXPECT_TRUE(target.formats.contains(QStringLiteral("x-special/gnome-copied-files")));
}

// Runs one list with many kinds of row through a single and a group session, photographs each cell
// in view and checks what a picture alone would not fail on. Items that are easier to set up by
// hand are then put in a plain window and taken in one last picture.
TEST(MsgListGui, PicturesOfEveryItemForm)
{
    Env env;
    const QString present = env.dir.filePath(QStringLiteral("present.pdf"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Both people have pictures of their own.
    for (const auto& [gid, color] : {std::pair<qint64, QColor>{kPeer, QColor(200, 60, 60)}, {kSelf, QColor(60, 90, 200)}}) {
        QImage avatar(64, 64, QImage::Format_RGB32);
        avatar.fill(color);
        // The format has to be named, because Qt would otherwise choose it by the extension and
        // these files have none. The two colours differ, so a row that showed the other person's
        // avatar would fail the comparison further down.
        ASSERT_TRUE(avatar.save(env.dir.filePath(QString::number(gid)), "PNG"));
    }
    // Measures the notices below at 12 pixels. If the notice labels get another font size, this
    // has to change with them, or the width check compares against the wrong text width.
    QFont noticeFont = QApplication::font();
    noticeFont.setPixelSize(12);
    for (int sessType : {0, 1}) {
        Window w(sessType);
        std::vector<CMsgInfo> list;
        list.push_back(Text(1, kPeer, QStringLiteral("Hello, the report is at https://example.com/q3 — have a look")));
        list.push_back(Text(2, kSelf, QStringLiteral("Thanks! I will read it today.")));
        list.push_back(File(3, kPeer, kFileNone));
        list.push_back(File(4, kPeer, kFileSucc, present));
        list.push_back(File(5, kSelf, kFileSendFailed));
        list.push_back(File(6, kPeer, kFileRecvFailed));
        CMsgInfo poll = Text(7, kPeer, QString());
        poll.segments.clear();
        poll.msgType = kMsgTypePoll;
        poll.text = QStringLiteral("[Poll] Where shall we have the team lunch on Friday?");
        auto vote = std::make_shared<UIVoteSegment>();
        vote->title = QStringLiteral("Team lunch");
        // In seconds, unlike the send times: 1765000000 + 86400 = 1765086400, one day after the
        // messages' base time.
        vote->deadLine = (kT / 1000) + 86400;
        poll.segments.push_back(vote);
        list.push_back(poll);
        CMsgInfo ownPoll = poll;
        // Raised from 7 to 8, the number the list leaves free before the next row. The copy also
        // needs a request id of its own, since it would otherwise share that of the poll it was
        // copied from.
        ownPoll.msgId += 1;
        ownPoll.reqId = QStringLiteral("{own-poll}");
        ownPoll.sender = kSelf;
        list.push_back(ownPoll);
        CMsgInfo tip = Text(9, kPeer, QString());
        tip.msgType = kMsgTypeHistoryTip;
        list.push_back(tip);
        CMsgInfo receipt = Text(10, kSelf, QStringLiteral("Who has read this?"));
        // One entry true and one false, so the row is drawn with receipts in both states.
        receipt.receiptMap = {{kPeer, true}, {kPeer + 1, false}};
        list.push_back(receipt);
        w.delegate.SetMsgInfoList(list, false);
        // Cells exist just for rows in view, and the loop below walks the visible ones. The window
        // is therefore made tall before loading; a row pushed below its edge would be neither
        // photographed nor checked.
        w.window.resize(720, 1400);
        w.table->ReloadData();
        w.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
        QTest::qWait(100);
        Shoot(&w.window, sessType == 1 ? QStringLiteral("list_group") : QStringLiteral("list_single"));
        for (CTableViewCell* cell : w.table->GetVisibleCells()) {
            // The name is built from the cell's kind, the session type and the row. The row is
            // needed because several rows share a kind, and their pictures would overwrite each
            // other.
            const QString name = cell->ReuseIdentifier() + QStringLiteral("_%1").arg(sessType) +
                                 QStringLiteral("_row%1").arg(w.table->IndexPathAtPoint(cell->pos()).row);
            Shoot(cell, name);
            // What the picture must show: the content inside its row, the sender's own picture,
            // whole notice texts.
            if (auto* text = qobject_cast<CMsgTextItem*>(cell)) {
                const QWidget* bubble = text->RichEdit();
                // The bubble's lower edge is translated into the cell's own coordinates, through
                // whatever widgets lie between them. It may touch the cell's bottom; beyond that
                // the text would be cut off, which happens when the computed row height is less
                // than the content needs.
                EXPECT_LE(bubble->mapTo(cell, QPoint(0, bubble->height())).y(), cell->height()) << name.toStdString();
            }
            if (auto* vote = qobject_cast<CMsgVote*>(cell)) {
                for (const QWidget* part : vote->findChildren<QWidget*>(QStringLiteral("widget"))) {
                    EXPECT_LE(part->mapTo(cell, QPoint(0, part->height())).y(), cell->height()) << name.toStdString();
                }
            }
            auto* item = qobject_cast<IMsgBaseItem*>(cell);
            ASSERT_NE(item, nullptr);
            QLabel* avatar = item->GetAvatarLabel();
            // Rows without a sender, and rows whose avatar is hidden, have no picture to compare
            // and are passed over.
            if (avatar && avatar->isVisibleTo(cell) && item->GetMsgInfo()->sender != 0) {
                const QString own = env.dir.filePath(QString::number(item->GetMsgInfo()->sender));
                // Both images come from the same loader at the same size of 32, so they can be
                // compared pixel by pixel. That fails for a placeholder as well as for the wrong
                // person's picture.
                EXPECT_EQ(avatar->pixmap(Qt::ReturnByValue).toImage(), AvatarLoader::GetRoundPixmap(own, 32).toImage())
                    << name.toStdString();
            }
            if (auto* center = qobject_cast<CMsgCenter*>(cell)) {
                QLabel* label = center->MessageLabel();
                // A label narrower than its text on one line would cut the notice off, which would
                // be easy to miss in the picture.
                EXPECT_GE(label->width(), QFontMetrics(noticeFont).horizontalAdvance(label->text()))
                    << name.toStdString();
            }
        }
    }

    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    CTableView table(nullptr);
    auto* revoke = new CMsgCenter(&table, QStringLiteral("CMsgCenterRevoke"));
    // The table serves just for construction. The notice is moved to the holder so that it is
    // drawn there and deleted with it.
    revoke->setParent(&holder);
    revoke->SetNoticeText(QStringLiteral("You recalled a message"));
    revoke->GetReEditButton()->show();
    revoke->SetNoticeBubble(QStringLiteral("You recalled a message"), true);
    layout->addWidget(revoke);
    auto* history = new CHistoryMsgFileItem(&holder, QStringLiteral("typeFile"));
    history->SetSenderName(QStringLiteral("Alice Chen"));
    history->SetTimeText(QStringLiteral("2026/12/14 10:00"));
    layout->addWidget(history);
    auto* historyText = new CHistoryTextItem(&holder, QStringLiteral("typeText"));
    historyText->SetSenderName(QStringLiteral("Bob"));
    historyText->SetTimeText(QStringLiteral("2026/12/14 10:01"));
    historyText->setFixedHeight(80);
    layout->addWidget(historyText);
    auto* receipts = new CFlowLayoutListView(&holder);
    receipts->AddUserItem(kPeer, QStringLiteral("Alice Chen"), QStringLiteral(":/common_res/200_001.png"));
    // A very long name without a picture between two ordinary entries: it shows how the flow
    // breaks its lines and what stands in for a missing avatar.
    receipts->AddUserItem(kPeer + 1, QStringLiteral("A member with a very long display name"), QString());
    receipts->AddUserItem(kPeer + 2, QStringLiteral("Bo"), QStringLiteral(":/common_res/200_001.png"));
    receipts->setFixedHeight(120);
    layout->addWidget(receipts);
    auto* thumb = new CMsgImgLabel(&holder);
    QPixmap picture(200, 120);
    picture.fill(QColor(90, 140, 200));
    thumb->setPixmap(picture);
    thumb->setFixedSize(200, 120);
    thumb->SetVideo(true);
    thumb->SetDuration(75);
    thumb->SetCornerMarkVisible(true);
    layout->addWidget(thumb);
    holder.resize(600, 620);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    QTest::qWait(100);
    Shoot(&holder, QStringLiteral("notice_history_receipts_thumbnail"));
}

namespace {

// Presses and releases the left button at a widget's point through the X server.
void RealClick(QWidget* w, const QPoint& local)
{
    framix_test::PointerTo(Native(w, w->mapToGlobal(local)));
    QTest::qWait(50);
    framix_test::PointerButton(true);
    QTest::qWait(30);
    framix_test::PointerButton(false);
    QTest::qWait(100);
}

// Builds a message that holds four forwarded ones. Names alternate between the two people, but the
// sender id stays the same, and each entry's text is both its summary and its one segment. The
// opening test below counts on the number four.
CMsgInfo Record(int i, qint64 sender)
{
    CMsgInfo msg = Text(i, sender, QString());
    msg.segments.clear();
    msg.msgType = kMsgTypeChatRecord;
    msg.sessionId = QStringLiteral("G-7");
    auto record = std::make_shared<UIRecordSegment>();
    record->title = QStringLiteral("Alice Chen and Bob");
    for (int k = 0; k < 4; ++k) {
        ChatRecordItem entry;
        entry.sender = kPeer;
        entry.senderName = k % 2 ? QStringLiteral("Bob") : QStringLiteral("Alice Chen");
        entry.summary = QStringLiteral("Forwarded line %1 about the quarterly numbers").arg(k + 1);
        entry.sendTime = kT + k * 1000;
        auto line = std::make_shared<UITxtSegment>();
        line->text = entry.summary;
        entry.segments.push_back(line);
        record->records.push_back(entry);
    }
    msg.segments.push_back(record);
    return msg;
}

} // namespace

// The second set of pictures: images, video, voice, records, broadcasts, remote requests, news and
// link cards, again in both session types. The files they refer to are made first, so that cells
// find them when they are loaded.
TEST(MsgListGui, PicturesOfMediaVoiceSystemAndRecordItems)
{
    Env env;
    QDir(env.dir.path()).mkpath(QStringLiteral("audio"));
    QFile voice(env.dir.filePath(QStringLiteral("audio/hello.wav")));
    // An empty file under "audio" is enough for drawing; nothing is played here.
    ASSERT_TRUE(voice.open(QIODevice::WriteOnly));
    voice.close();
    const QString photo = env.dir.filePath(QStringLiteral("photo.png"));
    QImage image(800, 500, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    image.save(photo);
    QImage cover(640, 360, QImage::Format_RGB32);
    cover.fill(QColor(60, 90, 60));
    // The video message below carries just the name clip.mp4 and no path. The cover lies in the
    // image folder under the same base name, for the cell to find.
    cover.save(env.dir.filePath(QStringLiteral("clip.png")));
    for (int sessType : {0, 1}) {
        Window w(sessType);
        std::vector<CMsgInfo> list;
        CMsgInfo picture = Text(1, kPeer, QString());
        picture.segments.clear();
        picture.msgType = kMsgTypeImage;
        auto segment = std::make_shared<UIImageSegment>();
        segment->width = 800;
        segment->height = 500;
        picture.segments.push_back(segment);
        picture.fileInfo.filePath = photo;
        picture.fileInfo.fileState = kFileSucc;
        list.push_back(picture);
        CMsgInfo video = Text(2, kSelf, QString());
        video.segments.clear();
        video.msgType = kMsgTypeVideo;
        video.fileInfo.fileName = QStringLiteral("clip.mp4");
        video.fileInfo.fileState = kFileSucc;
        video.fileInfo.time = 75;
        video.fileInfo.imgWidth = 640;
        video.fileInfo.imgHeight = 360;
        list.push_back(video);
        CMsgInfo audio = Text(3, kPeer, QString());
        audio.segments.clear();
        audio.msgType = kMsgTypeVoice;
        audio.fileInfo.fileName = QStringLiteral("hello.wav");
        audio.fileInfo.fileState = kFileSucc;
        audio.fileInfo.time = 12;
        list.push_back(audio);
        CMsgInfo ownAudio = audio;
        // Ids are doubles, so a half places the copy between two whole numbers without taking the
        // id of another row in the list.
        ownAudio.msgId += 0.5;
        ownAudio.reqId = QStringLiteral("{own-voice}");
        ownAudio.sender = kSelf;
        ownAudio.fileInfo.time = 40;
        list.push_back(ownAudio);
        list.push_back(Record(5, kPeer));
        list.push_back(Record(6, kSelf));
        CMsgInfo broadcast = Text(7, kPeer, QString());
        broadcast.segments.clear();
        broadcast.msgType = kMsgTypeBroadcast;
        // The angle brackets are there to show in the picture whether the title is drawn as plain
        // text; read as markup, the words between them would vanish.
        broadcast.text = QStringLiteral("Office closed on Friday <for maintenance>");
        broadcast.content = QStringLiteral(R"({"text":"The office is closed on Friday for maintenance."})");
        auto body = std::make_shared<UITxtSegment>();
        body->text = QStringLiteral("The office is closed on Friday for maintenance.\nPlease take your laptops home "
                                    "on Thursday evening and work from home.\nThe canteen stays open.\nThanks.");
        broadcast.segments.push_back(body);
        list.push_back(broadcast);
        CMsgInfo rdp = Text(8, kPeer, QString());
        rdp.segments.clear();
        rdp.msgType = kMsgTypeRdp;
        rdp.content = QStringLiteral("{}");
        list.push_back(rdp);
        CMsgInfo ownRdp = rdp;
        ownRdp.msgId += 0.5;
        ownRdp.reqId = QStringLiteral("{own-rdp}");
        ownRdp.sender = kSelf;
        // Becomes {"accept":8589934669,"invalid":1}, whereas the received request has an empty
        // object. The two rows so show different states of the same kind of item.
        ownRdp.content = QStringLiteral(R"({"accept":%1,"invalid":1})").arg(kPeer);
        list.push_back(ownRdp);
        CMsgInfo news = Text(9, kPeer, QString());
        news.segments.clear();
        news.msgType = kMsgTypeAppNews;
        auto articles = std::make_shared<UINewsSegment>();
        for (int k = 0; k < 3; ++k) {
            NewsItem article;
            article.title = QStringLiteral("Company news %1: the new office opens in spring").arg(k + 1);
            article.digest = QStringLiteral("Everything about the move.");
            articles->items.push_back(article);
        }
        news.segments.push_back(articles);
        list.push_back(news);
        CMsgInfo single = news;
        single.msgId += 0.5;
        single.reqId = QStringLiteral("{single-news}");
        // The copied message still points to the segment of the first one. It gets a segment of
        // its own before being cut to one article; otherwise the card with three articles would
        // shrink along with it.
        single.segments = {std::make_shared<UINewsSegment>(*articles)};
        SegmentAs<UINewsSegment>(single.segments.front())->items.resize(1);
        list.push_back(single);
        CMsgInfo doc = Text(10, kPeer, QString());
        doc.segments.clear();
        doc.msgType = kMsgTypeLinkCard;
        doc.content = QStringLiteral(R"({"exlink":[{"linkType":5,"title":"Budget 2027.xlsx","digest":"Shared by Alice"}]})");
        list.push_back(doc);
        w.delegate.SetMsgInfoList(list, false);
        w.window.resize(720, 2300);
        w.table->ReloadData();
        w.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
        QTest::qWait(100);
        Shoot(&w.window, sessType == 1 ? QStringLiteral("media_group") : QStringLiteral("media_single"));
        for (CTableViewCell* cell : w.table->GetVisibleCells()) {
            Shoot(cell, cell->ReuseIdentifier() + QStringLiteral("_%1").arg(sessType));
        }
    }
    CMsgViewWnd viewer;
    CMsgInfo broadcast = Text(8, kPeer, QStringLiteral("Quarterly meeting"));
    broadcast.msgType = kMsgTypeBroadcast;
    broadcast.content = QStringLiteral(R"({"displayReceivers":"Sales, Marketing"})");
    viewer.ShowMsgInfo(broadcast);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QTest::qWait(100);
    Shoot(&viewer, QStringLiteral("msg_view_wnd"));
}

TEST(MsgListGui, ARecordCardOpensItsWindowByARealClick)
{
    Env env;
    Window w(1);
    w.delegate.SetMsgInfoList({Record(1, kPeer)}, false);
    w.table->ReloadData();
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    // The window deletes itself when closed. The QPointer then turns null, where a plain pointer
    // would be left dangling.
    QPointer<CMsgListRecordWnd> opened;
    // What the chat controller does: one window per record message, keyed by that message.
    QObject::connect(&w.delegate, &MsgListDelegate::onShowMsgListRecordDetailWnd, [&opened](const CMsgInfo& msg) {
        std::vector<CMsgInfo> messages;
        const auto record = SegmentAs<UIRecordSegment>(msg.segments.front());
        for (const ChatRecordItem& entry : record->records) {
            CMsgInfo m;
            m.sessionId = msg.sessionId;
            // Each entry gets an id of its own just above the card's: the size is read before the
            // push, so they run from 0.001 to 0.004. At this magnitude a double still resolves
            // steps below 0.00001, so the four stay distinct.
            m.msgId = msg.msgId + 0.001 * static_cast<double>(messages.size() + 1);
            m.sender = entry.sender;
            m.senderName = entry.senderName;
            m.sendTime = entry.sendTime;
            m.text = entry.summary;
            auto text = std::make_shared<UITxtSegment>();
            text->text = entry.summary;
            m.segments.push_back(text);
            messages.push_back(m);
        }
        opened = new CMsgListRecordWnd();
        opened->setAttribute(Qt::WA_DeleteOnClose);
        // The id is turned into an integer first. QString::number() on a double keeps six
        // significant digits, "3.86547e+10", and different messages would end up with the same
        // key.
        opened->SetMsgInfoList(msg.sessionId + QString::number(static_cast<qint64>(msg.msgId)), QStringLiteral("Chats"),
                               messages);
        opened->show();
    });
    CMsgRecord* card = nullptr;
    for (CTableViewCell* cell : w.table->GetVisibleCells()) {
        card = card ? card : qobject_cast<CMsgRecord*>(cell);
    }
    ASSERT_NE(card, nullptr);
    RealClick(card->Card(), QPoint(40, 40));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
    EXPECT_EQ(opened->GetMsgListDelegate()->GetMsgInfoList().size(), 5U); // a divider and four messages
    QTest::qWait(100);
    Shoot(opened, QStringLiteral("record_wnd"));
    opened->close();
}

TEST(MsgListGui, TheViewersNextButtonAsksTheSessionModelOnTheMainThread)
{
    Env env;
    const QString photo = env.dir.filePath(QStringLiteral("p.png"));
    QImage(120, 80, QImage::Format_RGB32).save(photo);
    std::vector<bool> asked;
    QThread* askedOn = nullptr;
    // The provider notes each request and the thread it came on, and returns no model, so the
    // controller has to cope with null. It is created before the picture is shown, as the opening
    // already sends a request that is counted below.
    CImgViewController controller([&]() -> std::shared_ptr<CSessionModel> {
        askedOn = QThread::currentThread();
        asked.push_back(true);
        return nullptr;
    });
    Picvue::showPicture(photo.toStdString(), 4294967296.0 * 9, "1-9", true);
    ASSERT_NE(Picvue::window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Picvue::window()));
    Picvue::step(true);
    Picvue::step(false);
    QTest::qWait(50);
    // The opening asks which way pictures lie, then each step asks once.
    EXPECT_EQ(asked.size(), 3U);
    EXPECT_EQ(askedOn, QThread::currentThread());
    Picvue::window()->close();
}

TEST(MsgListGui, ARealMediaPlayerPlaysAShortWav)
{
    if (QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty()) {
        GTEST_SKIP() << "no audio output on this machine";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("beep.wav"));
    // 0.2 s of 8 kHz 8-bit mono silence.
    QByteArray data(1600, char(128));
    QByteArray wav("RIFF");
    // Copies the number's bytes as they lie in memory, which is the order WAV wants on a
    // little-endian machine. The array must make a copy, as it does here, because the parameter is
    // gone once the lambda returns.
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // A 44 byte header and then the samples. The RIFF size is 36 + 1600 = 1636: it counts what
    // follows it, that is 4 bytes "WAVE", 24 for the format chunk, 8 for the data chunk's head,
    // and the data. The format is PCM, one channel, 8000 samples and 8000 bytes a second, 1 byte a
    // sample, 8 bits.
    wav += le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) +
           le16(8) + "data" + le32(data.size()) + data;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
    file.close();
    AudioPlayer::GetInstance()->SetBackend(nullptr);
    // Connected before playing starts, so that even a very short sound cannot end unnoticed.
    QSignalSpy stopped(AudioPlayer::GetInstance(), &AudioPlayer::onMediaStop);
    AudioPlayer::GetInstance()->Play(path, false);
    ASSERT_TRUE(stopped.wait(5000)) << "the sound never ended";
    EXPECT_EQ(stopped.at(0).at(0).toString(), path);

    // Stopped while it plays: reported once, when asked, and not again when the player itself
    // reports the stop.
    AudioPlayer::GetInstance()->Play(path, false);
    EXPECT_EQ(AudioPlayer::GetInstance()->GetPlayingFile(), path);
    // Drops the report of the first sound, so that the count below belongs to Stop() alone.
    stopped.clear();
    AudioPlayer::GetInstance()->Stop();
    // Checked without waiting: the report has to come from within Stop(), not later through the
    // event loop.
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped.at(0).at(0).toString(), path);
    EXPECT_TRUE(AudioPlayer::GetInstance()->GetPlayingFile().isEmpty());
    // Half a second is longer than the sound of 0.2 seconds, so a late report, from the player's
    // stop or from the sound's natural end, would still fall into the wait.
    EXPECT_FALSE(stopped.wait(500));
}
