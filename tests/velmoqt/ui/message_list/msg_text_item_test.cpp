// The text cell: links, pictures in their box, placeholders and downloads, context-menu kinds,
// and which clicks open anything.

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/items/history_items.h"
#include "ui/message_list/items/msg_text_item.h"
#include "ui/message_list/items/whole_text_wnd.h"
#include "ui/message_list/table_view/table_view.h"

#include "msg_test_env.h"

#include "client_utils/display_text.h"
#include "ui/chat/widgets/rich_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Both ids lie above 32 bits. This one is 8589934647, so an id cut to 32 bits on its way would
// come out as 55 and match nobody.
constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;

// The table is given the delegate's address. Members are destroyed in reverse order, so with the
// delegate declared first the table goes before the object it points to; swapping the two would
// leave it with a dead pointer.
struct List {
    explicit List(int sessType)
    {
        delegate.SetListContext({sessType, 0, 0, kSelf});
        table.resize(700, 600);
        table.SetDelegate(&delegate);
    }
    MsgListDelegate delegate;
    CTableView table{nullptr};
};

// Fills the segments by hand and never calls ParseContent, so the text reaches the cell exactly as
// given, without any JSON around it. The non-zero msgId matters to the delete test, which sets it
// to 0 for its unsent message.
CMsgInfo TextMsg(const QString& text, qint64 sender = kPeer)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("1-9");
    msg.msgId = 4294967296.0 * 7;
    msg.sender = sender;
    msg.msgType = 0;
    auto segment = std::make_shared<UITxtSegment>();
    segment->text = text;
    msg.segments.push_back(segment);
    return msg;
}

// Starts from TextMsg for the ids and then drops its empty text segment, leaving the image as the
// sole segment. The tests expect the local file to be named after id, not name: "pic1" is looked
// for as pic1.png, although each picture is called photo.png here.
CMsgInfo PictureMsg(const QString& id, int width, int height, int fileState)
{
    CMsgInfo msg = TextMsg(QString());
    msg.segments.clear();
    auto image = std::make_shared<UIImageSegment>();
    image->id = id;
    image->name = QStringLiteral("photo.png");
    image->width = width;
    image->height = height;
    msg.segments.push_back(image);
    msg.fileInfo.fileId = QStringLiteral("pic-4096");
    msg.fileInfo.fileState = fileState;
    msg.SetHasImage(true);
    return msg;
}

// The first image format of the document and its position.
QTextImageFormat FirstImage(QTextDocument* document, int* position = nullptr)
{
    // Walks blocks and their fragments in document order and stops at the first image. Without an
    // image *position is left untouched, so a caller that needs to tell sets it beforehand.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                if (position) {
                    *position = it.fragment().position();
                }
                return it.fragment().charFormat().toImageFormat();
            }
        }
    }
    return {};
}

// A left click released on the document position inside the item's view.
void ClickAt(CMsgTextItem& item, int position)
{
    // The cursor rectangle is in viewport coordinates, as the mouse event needs them. The cursor
    // stands between two characters, so the point is moved 3 pixels right to land on the character
    // that follows the position. Just a release is sent, with no press before it, so a cell that
    // came to need both would fail these tests.
    CRichEdit* edit = item.RichEdit();
    QTextCursor cursor(edit->document());
    cursor.setPosition(position);
    const QPoint point = edit->cursorRect(cursor).center() + QPoint(3, 0);
    QTest::mouseRelease(edit->viewport(), Qt::LeftButton, {}, point);
}

} // namespace

TEST(MsgTextItem, LinksOpenOnlyAsTheLinkRulesAllow)
{
    msg_test::Env env(kSelf);
    List list(0);
    struct Case {
        QString text;
        qint64 sender;
        QString opened; // empty: nothing opens
    };
    const Case cases[] = {
        {QStringLiteral("www.example.com"), kPeer, QStringLiteral("http://www.example.com")},
        {QStringLiteral("https://example.com/a"), kPeer, QStringLiteral("https://example.com/a")},
        {QStringLiteral("\\\\host\\share\\x.doc"), kPeer, QString()},
        {QStringLiteral("//host/share/x.doc"), kPeer, QString()},
        {QStringLiteral("file:///etc/passwd"), kPeer, QString()},
    };
    for (const Case& c : cases) {
        // A new cell for each case, so neither the link nor the signals of the case before can be
        // counted here.
        CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
        CMsgInfo msg = TextMsg(c.text, c.sender);
        item.SetMsgInfo(msg);
        item.SetSenderId(c.sender);
        item.SetContent(msg, false);
        // The text has to be fitted and the cell sized before the click, because ClickAt takes its
        // point from the laid-out document.
        item.UpdateSize(list.table.size());
        item.resize(700, 100);
        item.show();
        QSignalSpy opened(&item, &CMsgTextItem::onOpenLinkAction);
        ClickAt(item, 1);
        if (c.opened.isEmpty()) {
            EXPECT_EQ(opened.count(), 0) << c.text.toStdString();
        } else {
            // Stops the test if nothing was emitted, since at(0) on the next line needs an entry.
            ASSERT_EQ(opened.count(), 1) << c.text.toStdString();
            EXPECT_EQ(opened.at(0).at(0).toString(), c.opened);
        }
        EXPECT_EQ(item.RichEdit()->toPlainText(), c.text); // shown as written
    }
}

TEST(MsgTextItem, PicturesFitTheGroupBoxAndOpenOnlyFromTheImageFolder)
{
    msg_test::Env env(kSelf);
    // Larger than either box on both sides, so both limits come into play. A 4:3 picture is held
    // by the height: at 160 high it is about 213 wide, at 200 high about 267.
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(env.dir.filePath(QStringLiteral("pic1.png"))));
    QSize shown[2];
    // The session type doubles as the index into shown: 0 is held to 340 x 200, and 1, the group,
    // to 272 x 160.
    for (int sessType : {0, 1}) {
        List list(sessType);
        CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
        CMsgInfo msg = PictureMsg(QStringLiteral("pic1"), 800, 600, kFileSucc);
        item.SetMsgInfo(msg);
        item.SetContent(msg, true);
        const QTextImageFormat image = FirstImage(item.RichEdit()->document());
        ASSERT_TRUE(image.isValid());
        shown[sessType] = QSize(static_cast<int>(image.width()), static_cast<int>(image.height()));
        // The file's own path in this list shows that the picture itself was inserted; the test of
        // missing pictures finds the list empty for a placeholder.
        EXPECT_TRUE(item.InsertedPictures().contains(env.dir.filePath(QStringLiteral("pic1.png"))));
    }
    EXPECT_LE(shown[1].width(), 272);
    EXPECT_LE(shown[1].height(), 160);
    EXPECT_GT(shown[0].width(), shown[1].width());
    EXPECT_LE(shown[0].width(), 340);
    EXPECT_LE(shown[0].height(), 200);
}

TEST(MsgTextItem, AMissingPictureShowsAPlaceholderAndIsAskedForOnlyWhenShown)
{
    msg_test::Env env(kSelf);
    List list(0);
    CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
    CMsgInfo measured = PictureMsg(QStringLiteral("missing1"), 400, 300, kFileSucc);
    // The true argument marks a measuring pass. SetContent writes into the message it is given:
    // here it may fill in filePath, but it must leave fileState alone, or measuring rows nobody
    // looks at would start downloads.
    item.SetContent(measured, true);
    EXPECT_EQ(measured.fileInfo.fileState, kFileSucc); // no download while measuring
    EXPECT_EQ(measured.fileInfo.filePath, env.dir.filePath(QStringLiteral("missing1.png")));
    EXPECT_TRUE(FirstImage(item.RichEdit()->document()).isValid());
    EXPECT_TRUE(item.InsertedPictures().isEmpty());

    // The same kind of message with the measuring flag off: the state moves from kFileSucc to
    // kFileRecving, because the file that should be there is not.
    CMsgInfo shown = PictureMsg(QStringLiteral("missing2"), 400, 300, kFileSucc);
    item.SetContent(shown, false);
    EXPECT_EQ(shown.fileInfo.fileState, kFileRecving); // the file model took the download

    // A download that failed before stays failed. Showing the cell is no reason to ask again, or
    // each repaint of a list could start another try.
    CMsgInfo failed = PictureMsg(QStringLiteral("missing3"), 400, 300, kFileRecvFailed);
    item.SetContent(failed, false);
    EXPECT_EQ(failed.fileInfo.fileState, kFileRecvFailed);

    // A sender's name that climbs out of the image folder is never a local path.
    CMsgInfo climbing = PictureMsg(QStringLiteral("../../etc/passwd"), 400, 300, kFileSucc);
    // The state is kFileSucc as in the first case, which did get a path, so the id alone makes the
    // difference.
    item.SetContent(climbing, true);
    EXPECT_TRUE(climbing.fileInfo.filePath.isEmpty());
}

TEST(MsgTextItem, ContextMenuKinds)
{
    msg_test::Env env(kSelf);
    QImage picture(100, 80, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(env.dir.filePath(QStringLiteral("pic2.png"))));
    List list(0);
    CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
    // Takes the message by value because SetContent writes to it. The result is the kind carried
    // as the signal's second argument, or -1 unless the menu was asked for exactly once.
    const auto menuKind = [&](CMsgInfo msg) {
        item.SetMsgInfo(msg);
        item.SetContent(msg, true);
        // Stays -1 if the document holds no image, which puts the cursor at 0 below.
        int position = -1;
        FirstImage(item.RichEdit()->document(), &position);
        QTextCursor cursor(item.RichEdit()->document());
        // One past the image, because a text cursor reports the format of the character before it.
        // On the image's own position it would report what precedes the picture.
        cursor.setPosition(position + 1);
        item.RichEdit()->setTextCursor(cursor);
        // The signal is overloaded, so the four-argument form has to be picked by its types.
        QSignalSpy menu(&item, qOverload<CMsgInfo, int, QWidget*, QPoint>(&IMsgBaseItem::onShowMsgContextMenu));
        emit item.RichEdit()->onMsgTextItemMenu(QPoint(1, 1));
        return menu.count() == 1 ? menu.at(0).at(1).toInt() : -1;
    };
    // A picture gives kind 1. A built-in face below gives 0, so it must not be taken for a picture
    // the user could act on.
    EXPECT_EQ(menuKind(PictureMsg(QStringLiteral("pic2"), 100, 80, kFileSucc)), 1);
    CMsgInfo face = TextMsg(QString());
    face.segments.clear();
    auto segment = std::make_shared<UISysFaceSegment>();
    segment->code = QStringLiteral("/::)");
    face.segments.push_back(segment);
    EXPECT_EQ(menuKind(face), 0);
}

TEST(MsgTextItem, DeleteAndTotalViewClicks)
{
    msg_test::Env env(kSelf);
    List list(0);
    CMsgTextItem item(&list.table, QStringLiteral("CMsgTextRightItem"));
    CMsgInfo unsent = TextMsg(QStringLiteral("hi"), kSelf);
    // The id decides which signal a delete raises: 0 means the message was never sent and gives
    // onDeleteFailedMsg, while the non-zero id from TextMsg gives onDeleteLocalMsgList.
    unsent.msgId = 0;
    item.SetMsgInfo(unsent);
    QSignalSpy failed(&item, &IMsgBaseItem::onDeleteFailedMsg);
    QSignalSpy local(&item, &IMsgBaseItem::onDeleteLocalMsgList);
    emit item.RichEdit()->onDeleteMsg();
    EXPECT_EQ(failed.count(), 1);
    item.SetMsgInfo(TextMsg(QStringLiteral("hi"), kSelf));
    emit item.RichEdit()->onDeleteMsg();
    ASSERT_EQ(local.count(), 1);
    // The second argument is the list of message ids, held as qreal like msgId itself; one cell
    // asks for one message.
    EXPECT_EQ(local.at(0).at(1).value<std::vector<qreal>>().size(), 1U);

    List history(0);
    // The name is set before the cell is built on this table, and the string is used as spelled
    // here. A click on words without a link is then expected to raise onTotalMsgViewClick once.
    history.table.setObjectName(QStringLiteral("toalMsgTableView"));
    CMsgTextItem plain(&history.table, QStringLiteral("CMsgTextLeftItem"));
    CMsgInfo msg = TextMsg(QStringLiteral("just words"));
    plain.SetContent(msg, false);
    plain.UpdateSize(history.table.size());
    plain.resize(700, 100);
    plain.show();
    QSignalSpy total(&plain, &CMsgTextItem::onTotalMsgViewClick);
    ClickAt(plain, 2);
    EXPECT_EQ(total.count(), 1);
}

TEST(MsgTextItem, HistoryTextCellShowsNamesAsText)
{
    // Needs no Env and no table: the cell is built without a parent and nothing here asks a
    // context for anything.
    CHistoryTextItem cell(nullptr, QStringLiteral("typeText"));
    cell.SetSenderName(QStringLiteral("<b>Eve</b>"));
    cell.SetTimeText(QStringLiteral("2026/12/14 10:00"));
    // A sender chooses the name. With automatic detection a label would render the tags and show a
    // bold Eve; as plain text the tags stay visible.
    EXPECT_EQ(cell.NameLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(cell.TextEdit()->isReadOnly());
    EXPECT_TRUE(cell.TextEdit()->toPlainText().isEmpty());
}

TEST(MsgTextItem, BubbleFitsItsText)
{
    msg_test::Env env(kSelf);
    List list(0);
    CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
    CMsgInfo msg = TextMsg(QStringLiteral("Thanks! I will read it today."));
    item.SetContent(msg, false);
    item.UpdateSize(QSize(700, 600));
    const QSize measured = item.RichEdit()->size();
    item.show();
    item.resize(720, 80); // the table resizes its rows: the bubble keeps its wrap width
    // Lets any resize or layout event still waiting arrive first, so the size compared next is the
    // settled one.
    QApplication::processEvents();
    EXPECT_EQ(item.RichEdit()->size(), measured);
    EXPECT_EQ(item.RichEdit()->document()->firstBlock().layout()->lineCount(), 1);
    EXPECT_LT(measured.width(), 400);

    // A long text wraps at the list's width less the room beside the bubble.
    CMsgInfo longer = TextMsg(QString(60, QLatin1Char('w')) + QLatin1Char(' ') + QString(60, QLatin1Char('w')));
    item.SetContent(longer, false);
    item.UpdateSize(QSize(700, 600));
    // The bound comes to 558 pixels. The text has one space between two runs of 60 letters, so it
    // is expected to take at least two lines at that width.
    EXPECT_LE(item.RichEdit()->width(), 700 - 166 + 24);
    EXPECT_GE(item.RichEdit()->document()->firstBlock().layout()->lineCount(), 2);
}

TEST(MsgTextItem, LongUnbrokenRunsBreakAnywhereAndWordsStayWhole)
{
    msg_test::Env env(kSelf);
    List list(0);
    CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
    struct Case {
        QString text;
        QTextOption::WrapMode mode;
    };
    // The longest run without a break decides, not the length of the text. The first three texts
    // have 3000 characters each, yet the one made of "word " has runs of four and keeps word
    // wrapping. A run of 900 still does too, while 2000 in the simple form below does not. The
    // second text is 3000 unpaired surrogate halves, which must come back from the document
    // unchanged.
    const Case cases[] = {
        {QStringLiteral("1.").repeated(1500), QTextOption::WrapAnywhere},
        {QString(3000, QChar(0xd800)), QTextOption::WrapAnywhere},
        {QStringLiteral("word ").repeated(600), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {QString(900, QLatin1Char('x')), QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const Case& c : cases) {
        CMsgInfo msg = TextMsg(c.text);
        item.SetContent(msg, false);
        item.UpdateSize(QSize(700, 600));
        EXPECT_EQ(item.RichEdit()->wordWrapMode(), c.mode) << c.text.left(8).toStdString();
        EXPECT_EQ(item.RichEdit()->toPlainText(), c.text);
        EXPECT_LE(item.RichEdit()->width(), 700 - 166 + 24);
        EXPECT_GE(item.RichEdit()->document()->firstBlock().layout()->lineCount(), 2);
    }
    // SetSimpleText follows the same rule; a later short text words again.
    item.SetSimpleText(QString(2000, QLatin1Char('y')));
    EXPECT_EQ(item.RichEdit()->wordWrapMode(), QTextOption::WrapAnywhere);
    CMsgInfo shortMsg = TextMsg(QStringLiteral("hello there"));
    item.SetContent(shortMsg, false);
    // The mode is a property of the edit and outlasts a text, so it has to be set for each new
    // one; otherwise one long run would leave later messages breaking inside words.
    EXPECT_EQ(item.RichEdit()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST(MsgTextItem, TheSameTextAtTheSameWidthIsNotLaidOutAgain)
{
    msg_test::Env env(kSelf);
    List list(0);
    CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
    CMsgInfo msg = TextMsg(QStringLiteral("a few words that wrap ").repeated(40));
    item.SetContent(msg, false);
    item.UpdateSize(QSize(700, 600));
    const QSize fitted = item.RichEdit()->size();
    // Attached after the first fit, so it counts just the layouts that follow.
    QSignalSpy relaid(item.RichEdit()->document()->documentLayout(), &QAbstractTextDocumentLayout::update);
    item.UpdateSize(QSize(700, 600));
    // A different height at the same width must cost nothing either, since the wrapping depends on
    // the width alone.
    item.UpdateSize(QSize(700, 300));
    EXPECT_EQ(relaid.count(), 0);
    EXPECT_EQ(item.RichEdit()->size(), fitted);
    // Another width fits again, and the spy sees that layout.
    item.UpdateSize(QSize(500, 600));
    // Also proves that the spy works: without this step the count of 0 above could come from a
    // signal that never fires.
    EXPECT_GT(relaid.count(), 0);
    EXPECT_LT(item.RichEdit()->width(), fitted.width());
}

// A fresh bubble lays a long text out only at the width it is fitted to, never a line per
// character on the way there (the cost of a hostile message grew with its square).
TEST(MsgTextItem, AFreshBubbleLaysItsTextOutOnlyAtItsWidth)
{
    msg_test::Env env(kSelf);
    List list(0);
    // Neither text contains a line break, so its wrapped lines are counted in the first block.
    for (const QString& text : {QStringLiteral("a few words that wrap ").repeated(200), QString(20000, QChar(0xd800))}) {
        CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
        QTextDocument* document = item.RichEdit()->document();
        int mostLines = 0;
        // Connected before the text is set, so layouts on the way to the final width are seen as
        // well. The largest line count met is kept.
        QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, [&] {
            if (QTextLayout* layout = document->firstBlock().layout()) {
                mostLines = std::max(mostLines, layout->lineCount());
            }
        });
        CMsgInfo msg = TextMsg(text);
        item.SetContent(msg, false);
        item.UpdateSize(QSize(700, 600));
        const int lines = document->firstBlock().layout()->lineCount();
        EXPECT_GT(lines, 1);
        // A pass at a narrower width would have left a larger maximum than the final count. At one
        // character a line, the first text alone would have reached 4400 lines instead of the few
        // it ends with.
        EXPECT_EQ(mostLines, lines) << text.size();
        EXPECT_LE(item.RichEdit()->width(), 700);
    }
}

// A new text in a shown bubble queues no work for later: its view's scroll bars are always off, so
// nothing waits for the event loop (a list paged through many rows would pile such calls up).
TEST(MsgTextItem, ANewTextQueuesNothingForTheBubble)
{
    msg_test::Env env(kSelf);
    List list(0);
    list.table.show();
    CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
    item.show();
    // Delivers what showing the table and the cell has queued, so that it is not counted against
    // the new texts.
    QCoreApplication::sendPostedEvents();
    // Counts queued calls, which Qt delivers as MetaCall events. Returning false lets each event
    // go on to its receiver, so the filter watches without changing what happens.
    struct Calls : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            queued += event->type() == QEvent::MetaCall ? 1 : 0;
            return false;
        }
        int queued = 0;
    } calls;
    // On the application object the filter sees the events of the scroll bars, viewport and
    // document too, not just those of the bubble.
    qApp->installEventFilter(&calls);
    for (const QString& text : {QStringLiteral("ok"), QStringLiteral("a few words that wrap ").repeated(30),
                                QStringLiteral("short again")}) {
        CMsgInfo msg = TextMsg(text);
        item.SetContent(msg, false);
        item.UpdateSize(QSize(700, 600));
    }
    // The filter sees a queued call when it is delivered, not when it is posted, so the queue has
    // to be emptied before the filter is removed. Without this line the count would be 0 whatever
    // had been queued.
    QCoreApplication::sendPostedEvents();
    qApp->removeEventFilter(&calls);
    EXPECT_EQ(calls.queued, 0);
    EXPECT_EQ(item.RichEdit()->verticalScrollBar()->maximum(), 0);
}

namespace {

// The item shows text as a fresh bubble fitted to it at that list width does.
void ExpectFittedAsFresh(List& list, const CMsgTextItem& item, const QString& text, int width)
{
    // Builds the reference on the same table, so both bubbles share the surroundings and differ
    // just in what they held before. The wrap width and line count are compared besides the size,
    // because two bubbles of equal size could still wrap at different widths. The label names the
    // text and width, as the helper runs in loops.
    CMsgTextItem fresh(&list.table, QStringLiteral("CMsgTextLeftItem"));
    CMsgInfo same = TextMsg(text);
    fresh.SetContent(same, false);
    fresh.UpdateSize(QSize(width, 600));
    const std::string label = text.left(12).toStdString() + " at " + std::to_string(width);
    EXPECT_EQ(item.RichEdit()->toPlainText(), text) << label;
    EXPECT_EQ(item.RichEdit()->size(), fresh.RichEdit()->size()) << label;
    EXPECT_EQ(item.RichEdit()->lineWrapColumnOrWidth(), fresh.RichEdit()->lineWrapColumnOrWidth()) << label;
    EXPECT_EQ(item.RichEdit()->document()->firstBlock().layout()->lineCount(),
              fresh.RichEdit()->document()->firstBlock().layout()->lineCount())
        << label;
}

} // namespace

// A reused bubble starts each text at the last full wrap width: whatever it held before, at
// whatever width, it fits the new text exactly as a fresh bubble does.
TEST(MsgTextItem, AReusedBubbleFitsEachTextAsAFreshOne)
{
    msg_test::Env env(kSelf);
    List list(0);
    CMsgTextItem reused(&list.table, QStringLiteral("CMsgTextLeftItem"));
    struct Step {
        QString text;
        int width;
    };
    // The order is the point. The bubble grows from "ok" to 660 characters and shrinks again, then
    // meets one text at 500 and at 700, then a run without spaces, then a short text at the same
    // width. A wrap width left over from the step before would show up as a wrong size or line
    // count.
    const Step steps[] = {
        {QStringLiteral("ok"), 700},
        {QStringLiteral("a few words that wrap ").repeated(30), 700},
        {QStringLiteral("Thanks! I will read it today."), 700},
        {QStringLiteral("a few words that wrap ").repeated(12), 500},
        {QStringLiteral("a few words that wrap ").repeated(12), 700},
        {QString(300, QLatin1Char('x')), 640},
        {QStringLiteral("short again"), 640},
    };
    for (const Step& step : steps) {
        CMsgInfo msg = TextMsg(step.text);
        reused.SetContent(msg, false);
        reused.UpdateSize(QSize(step.width, 600));
        ExpectFittedAsFresh(list, reused, step.text, step.width);
    }
    // The simple form of a text follows the same rule.
    reused.SetSimpleText(QStringLiteral("one two three ").repeated(20));
    reused.UpdateSize(QSize(700, 600));
    // The reference is built by hand here because ExpectFittedAsFresh fills its bubble through
    // SetContent, not SetSimpleText.
    CMsgTextItem fresh(&list.table, QStringLiteral("CMsgTextLeftItem"));
    fresh.SetSimpleText(QStringLiteral("one two three ").repeated(20));
    fresh.UpdateSize(QSize(700, 600));
    EXPECT_EQ(reused.RichEdit()->size(), fresh.RichEdit()->size());
}

// A cell handed the fit its row's measure found lays the text out once, at the measured wrap width,
// and shows it as a bubble fitting it alone does; a fit of another text or width changes nothing.
TEST(MsgTextItem, AMeasuredFitLaysTheCellsTextOutOnce)
{
    msg_test::Env env(kSelf);
    List list(0);
    // One bubble stands for the row's measure and the other for the cell that is shown, so nothing
    // but the Fit passes between them.
    CMsgTextItem measuring(&list.table, QStringLiteral("CMsgTextLeftItem"));
    CMsgTextItem cell(&list.table, QStringLiteral("CMsgTextLeftItem"));
    QTextDocument* document = cell.RichEdit()->document();
    int layouts = 0;
    // Updates that come while the document is empty, as when the old text is cleared, are not
    // counted; just layouts of real text are.
    QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::update,
                     [&] { layouts += document->isEmpty() ? 0 : 1; });
    // LastFit is read after UpdateSize, since the fit depends on the width as well as the text.
    const auto fitOf = [&](const QString& text, int width) {
        CMsgInfo msg = TextMsg(text);
        measuring.SetContent(msg, true);
        measuring.UpdateSize(QSize(width, 600));
        return measuring.LastFit();
    };
    struct Case {
        QString text;
        int width;
        QString measuredText; // the text the fit is of
        int measuredWidth;
        int layouts; // 0: any number
    };
    const QString wraps = QStringLiteral("a few words that wrap ").repeated(30);
    // In the first four cases the fit matches the cell's text and width, so one layout has to do.
    // The last two differ in the text or in the width, and there just the result is checked.
    const Case cases[] = {
        {QStringLiteral("ok"), 700, QStringLiteral("ok"), 700, 1},
        {wraps, 700, wraps, 700, 1},
        {QStringLiteral("Thanks! I will read it today."), 500, QStringLiteral("Thanks! I will read it today."), 500, 1},
        {QString(300, QLatin1Char('x')), 640, QString(300, QLatin1Char('x')), 640, 1},
        // A stale fit: the text is fitted afresh.
        {QStringLiteral("Thanks! I will read it today."), 700, QStringLiteral("ok"), 700, 0},
        {QStringLiteral("short again"), 700, QStringLiteral("short again"), 500, 0},
    };
    for (const Case& c : cases) {
        const CMsgTextItem::Fit fit = fitOf(c.measuredText, c.measuredWidth);
        // The cell is reused, so the count of the case before is cleared right before its new text
        // goes in.
        layouts = 0;
        CMsgInfo msg = TextMsg(c.text);
        cell.SetContent(msg, false, fit);
        cell.UpdateSize(QSize(c.width, 600));
        if (c.layouts > 0) {
            EXPECT_EQ(layouts, c.layouts) << c.text.left(12).toStdString() << " at " << c.width;
        }
        // Runs for the stale fits as well: a fit made for "ok" must not squeeze the longer
        // sentence into a bubble two letters wide.
        ExpectFittedAsFresh(list, cell, c.text, c.width);
    }
}

// A message any sender can make shows a bounded form: its start, no grapheme cluster longer than
// a few characters, every line whole (no line starts inside a surrogate pair) and the bubble within
// the list; a link under it opens the whole text in a viewer, whose "Copy" gives the text as sent.
TEST(MsgTextItem, AHostileTextShowsABoundedStartDrawnRightAndOpensWhole)
{
    msg_test::Env env(kSelf);
    List list(0);
    const QString man = QString::fromUcs4(U"\U0001F468");
    QString joined;
    // Each turn adds three UTF-16 units, a surrogate pair and a zero-width joiner, so the loop
    // ends at 200001. The joiners tie the whole string into a single grapheme cluster.
    while (joined.size() < 200000) {
        joined += man + QChar(0x200d);
    }
    // Each shape strains a different rule: one letter under 199999 combining marks, one endless
    // joined cluster, a run of 200000 without a space, eight scripts changing at each character,
    // and words that switch between left-to-right and right-to-left.
    const QString shapes[] = {
        QStringLiteral("a") + QString(199999, QChar(0x0301)),
        joined,
        QStringLiteral("1.").repeated(100000),
        QString::fromUtf8("a\u0628\u05d0\u0915\u0e01\u4e2d\u0436\u03b1").repeated(25000),
        QString::fromUtf8("hello \u0644\u0627 ").repeated(20000),
    };
    for (const QString& shape : shapes) {
        SCOPED_TRACE(shape.left(4).toStdString());
        CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
        CMsgInfo msg = TextMsg(shape);
        msg.text = shape;
        item.SetMsgInfo(msg);
        item.SetPlainText(msg.ContentString());
        item.SetContent(msg, false);
        item.UpdateSize(QSize(700, 600));
        // Leaves room below the bubble, so the link on its last line lies inside the cell when it
        // is clicked.
        item.resize(700, item.RichEdit()->height() + 80);
        item.show();
        QApplication::processEvents();

        QTextDocument* document = item.RichEdit()->document();
        const QString shown = document->toPlainText();
        // The 64 leave room for what is added to the cut text; the link's words alone take 22
        // characters.
        EXPECT_LE(shown.size(), ClientUtils::kShownTextBudget + 64);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Show the whole message")));
        EXPECT_LE(item.RichEdit()->width(), 700 - 166 + 24);
        // None of the shapes contains U+FFFD, the replacement character, so one found here would
        // have come from cutting the text.
        EXPECT_FALSE(shown.contains(QChar(0xfffd)));
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, shown);
        // Walks from boundary to boundary; toNextBoundary returns -1 past the end, which stops the
        // loop. Lengths are in UTF-16 units.
        for (int start = 0, end = clusters.toNextBoundary(); end >= 0; start = end, end = clusters.toNextBoundary()) {
            ASSERT_LE(end - start, ClientUtils::kMaxShownClusterChars) << "a cluster at " << start;
        }
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QString text = block.text();
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                // textStart counts from the start of the block, so it indexes the block's own
                // text. The size check below covers a line without characters, as in an empty
                // block.
                const int start = block.layout()->lineAt(i).textStart();
                ASSERT_FALSE(start < text.size() && text.at(start).isLowSurrogate()) << "a line starts inside a pair";
            }
        }

        // Three characters before the end is inside the word "message", so the click lands on the
        // link. Plain text has one character for each block separator, which lets its length serve
        // as a document position.
        ClickAt(item, shown.size() - 3);
        auto* viewer = item.window()->findChild<CWholeTextWnd*>();
        ASSERT_NE(viewer, nullptr);
        // The view holds the text split into blocks for display, while the copy below must equal
        // the shape exactly, so the copy cannot simply be taken from the view.
        EXPECT_EQ(viewer->View()->toPlainText(), ClientUtils::SplitIntoViewerBlocks(shape));
        viewer->CopyButton()->click();
        EXPECT_EQ(QApplication::clipboard()->text(), shape);
        // Allows a few pixels for rounding when the two centres are computed.
        EXPECT_LE((viewer->frameGeometry().center() - item.window()->frameGeometry().center()).manhattanLength(), 4)
            << "over its window";
        // Turns null once the viewer is destroyed, which is how the wait below tells that Escape
        // deleted the window and did not merely hide it.
        const QPointer<CWholeTextWnd> open(viewer);
        viewer->show();
        QTest::keyClick(viewer->View(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 5000)) << "Escape closes it";
        // Does nothing if Escape has already deleted the viewer. If it has not, this keeps the
        // window from being found again in the next round, where findChild could return it in
        // place of the new one.
        delete open.data();
    }
}

TEST(MsgTextItem, ATextWithinTheBudgetShowsWholeWithoutTheLink)
{
    msg_test::Env env(kSelf);
    List list(0);
    const QString text = QStringLiteral("a few words that wrap ").repeated(300); // 6,600 characters
    CMsgTextItem item(&list.table, QStringLiteral("CMsgTextLeftItem"));
    CMsgInfo msg = TextMsg(text);
    item.SetContent(msg, false);
    // Equality also rules out the link, because its words would be part of the plain text.
    EXPECT_EQ(item.RichEdit()->toPlainText(), text);
    // The simple form goes through its own call and must keep a text of this length whole as well.
    item.SetSimpleText(text);
    EXPECT_EQ(item.RichEdit()->toPlainText(), text);
}
