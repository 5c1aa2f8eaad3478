// The cell factory's dispatch, the row heights, and the rules behind the file, recall and notice
// cells; the system and chat-record items.

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/delegate/msg_list_rules.h"
#include "ui/message_list/items/msg_center.h"
#include "ui/message_list/items/msg_file.h"
#include "ui/message_list/items/msg_text_item.h"
#include "ui/shared/avatar_loader.h"
#include "client_utils/time_text.h"
#include "client_utils/user_lookup.h"
#include "data/session_info.h"
#include "model/avatar_model.h"
#include "ui/message_list/items/msg_list_record_wnd.h"
#include "ui/message_list/items/msg_view_wnd.h"
#include "ui/message_list/items/file_widget.h"
#include "ui/message_list/items/msg_net_disk.h"
#include "ui/message_list/items/msg_news.h"
#include "ui/message_list/items/msg_online_doc.h"
#include "ui/shared/styled_buttons.h"
#include "ui/message_list/items/msg_rdp.h"
#include "ui/message_list/items/msg_record.h"
#include "ui/message_list/items/msg_sys_item.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/chat/widgets/rich_edit.h"

#include "msg_test_env.h"
#include "ui/shared/small_widgets.h"
#include "../shown_text.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QMouseEvent>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTextBrowser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace msg_list_rules;

namespace {

// Each id is above 2^32, so cutting it to 32 bits changes it: this one is 8589934647 and would
// become 55. A test that passes with these ids therefore also shows that the id went through
// signals, JSON and file names at full width.
constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;
// A message id is held as a double. This one is 21474836480, far below 2^53, so it is exact and
// can be compared with == and converted to a 64-bit integer without rounding. Its low 32 bits are
// all zero, so a cut id would read 0.
constexpr double kId = 4294967296.0 * 5;
// Milliseconds since the epoch, fixed so that the rows and dividers built from it do not depend on
// when the test runs. Tests whose rule compares with the present time take the real clock instead.
constexpr qint64 kT = 1765000000000;

// The delegate with a table it can measure and fill cells for. The table holds a plain pointer to
// the delegate, so the delegate is declared first: members are destroyed in reverse order, and the
// table and its cells go while the delegate still exists.
struct List {
    explicit List(int sessType = 1)
    {
        // The context carries the session type and the list's own user. Whether a row is own or
        // received is decided by comparing the message's sender with kSelf here, so a test picks
        // the side simply by choosing the sender.
        delegate.SetListContext({sessType, 0, 0, kSelf});
        table.resize(700, 600);
        table.SetDelegate(&delegate);
    }
    // The list holds msg after its divider; returns msg's row.
    int Show(const CMsgInfo& msg)
    {
        // Each call replaces the whole list, so a test can call Show repeatedly and always has its
        // message as the last row. The last index is used rather than a fixed 1 because a history
        // tip gets no divider before it.
        delegate.SetMsgInfoList({msg}, false);
        const auto rows = delegate.GetMsgInfoList();
        return static_cast<int>(rows.size()) - 1;
    }
    MsgListDelegate delegate;
    CTableView table{nullptr};
};

// The smallest message the delegate accepts for a type. Its sessType is 1 whatever the List was
// built with, so a test about one-to-one sessions has to set it itself. The segments are empty
// text segments: only their number matters, as for the text-and-image type.
CMsgInfo Msg(int type, qint64 sender, int segments = 0)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("1-9");
    msg.msgId = kId;
    msg.msgType = type;
    msg.sender = sender;
    msg.sendTime = kT;
    msg.sessType = 1;
    msg.text = QStringLiteral("summary");
    for (int i = 0; i < segments; ++i) {
        msg.segments.push_back(std::make_shared<UITxtSegment>());
    }
    return msg;
}

// A chat record of two entries from the same person. The title is the part the tests vary: it is
// what the card turns into its heading, while the entries supply the names and lines of the
// summary.
CMsgInfo RecordMsg(qint64 sender, const QString& title)
{
    CMsgInfo msg = Msg(kMsgTypeChatRecord, sender);
    auto segment = std::make_shared<UIRecordSegment>();
    segment->title = title;
    for (int i = 0; i < 2; ++i) {
        ChatRecordItem entry;
        entry.sender = kPeer;
        entry.senderName = QStringLiteral("Ann");
        entry.summary = QStringLiteral("line %1").arg(i);
        entry.msgType = 0;
        segment->records.push_back(entry);
    }
    msg.segments.push_back(segment);
    return msg;
}

} // namespace

// Goes through the three ways the table can ask about a row: the identifier alone, an empty cell,
// and a filled cell. All three must agree on class and identifier, because a cell stored under one
// identifier is later handed to any row that asks for it.
TEST(MsgFactory, EachKindGetsItsClassAndReuseIdentifier)
{
    struct Case {
        int type;
        int segments;
        bool own;
        const char* className;
        const char* reuseId;
    };
    // Kinds with a left and a right form carry the side in the identifier, while system items,
    // notices, news and tips use one for both. A recall is the same class as a notice but has its
    // own identifier, CMsgCenterRevoke, so the two do not exchange cells.
    const std::vector<Case> cases = {
        {kMsgTypeText, 0, true, "CMsgTextItem", "CMsgTextRightItem"},
        {kMsgTypeText, 0, false, "CMsgTextItem", "CMsgTextLeftItem"},
        {kMsgTypeTextImage, 2, false, "CMsgTextItem", "CMsgTextLeftItem"}, // two segments: text
        {kMsgTypeFile, 0, true, "CMsgFile", "CMsgFileRight"},
        {kMsgTypeLargeFile, 0, false, "CMsgFile", "CMsgFileLeft"},
        {kMsgTypeBroadcast, 0, false, "CMsgSysItem", "CMsgSysItem"},
        {kMsgTypeSystem, 0, true, "CMsgSysItem", "CMsgSysItem"},
        {kMsgTypeChatRecord, 0, true, "CMsgRecord", "CMsgRecordRight"},
        {kMsgTypeChatRecord, 0, false, "CMsgRecord", "CMsgRecordLeft"},
        {kMsgTypeFileAlt, 0, false, "CMsgTextItem", "CMsgTextLeftItem"},
        {kMsgTypeLocation, 0, true, "CMsgTextItem", "CMsgTextRightItem"},
        {kMsgTypeRecall, 0, true, "CMsgCenter", "CMsgCenterRevoke"},
        {kMsgTypeOptNotice, 0, false, "CMsgCenter", "CMsgCenter"},
        {kMsgTypeLocalOptNotice, 0, false, "CMsgCenter", "CMsgCenter"},
        {kMsgTypePoll, 0, true, "CMsgVote", "CMsgVoteRight"},
        {kMsgTypePoll, 0, false, "CMsgVote", "CMsgVoteLeft"},
        {kMsgTypeRichText, 0, false, "CMsgTextItem", "CMsgTextLeftItem"},
        {kMsgTypeImage, 1, true, "CMsgMedia", "CMsgImgRight"},
        {kMsgTypeVideo, 0, false, "CMsgMedia", "CMsgImgLeft"},
        {kMsgTypeVoice, 0, false, "CMsgAudio", "CMsgAudioLeft"},
        {kMsgTypeNetDisk, 0, true, "CMsgNetDisk", "CMsgNetDiskRight"},
        {kMsgTypeOnlineDoc, 0, false, "CMsgOnlineDoc", "CMsgOnlineDocLeft"},
        {kMsgTypeRdp, 0, false, "CMsgRdp", "CMsgRdpLeft"},
        {kMsgTypeAppNews, 0, false, "CMsgMpNews", "CMsgMpNews"},
        {kMsgTypeHistoryTip, 0, false, "CMsgHistoryTip", "CMsgHistoryTip"},
    };
    for (const Case& c : cases) {
        // A new list per case keeps cells of earlier kinds out of the pool, so each case is
        // answered from scratch.
        List list;
        const int row = list.Show(Msg(c.type, c.own ? kSelf : kPeer, c.segments));
        // The kind the table is told before any cell exists, and the empty cell made ahead of
        // need, are those the filled row gets: a cell made ahead is one the row can take.
        EXPECT_EQ(list.delegate.ReuseIdentifierForRowAtIndexPath(&list.table, {0, row}), QLatin1String(c.reuseId))
            << c.type;
        // The caller owns the cell returned here. Being declared after list, the pointer is
        // destroyed first, so the cell is deleted before the table it was made for.
        std::unique_ptr<CTableViewCell> ahead(list.delegate.NewCellForRowAtIndexPath(&list.table, {0, row}));
        ASSERT_NE(ahead, nullptr) << c.type;
        EXPECT_STREQ(ahead->metaObject()->className(), c.className) << c.type;
        EXPECT_EQ(ahead->ReuseIdentifier(), QLatin1String(c.reuseId)) << c.type;
        CTableViewCell* cell = list.delegate.CellForRowAtIndexPath(&list.table, {0, row});
        ASSERT_NE(cell, nullptr) << c.type;
        EXPECT_STREQ(cell->metaObject()->className(), c.className) << c.type;
        EXPECT_EQ(cell->ReuseIdentifier(), QLatin1String(c.reuseId)) << c.type;
    }
}

// Covers the rows that are not ordinary messages. A deleted message keeps its place in the list,
// so row numbers stay valid, but it has height 0 and no cell.
TEST(MsgFactory, DividerTipAndDeletedRows)
{
    List list;
    CMsgInfo hidden = Msg(kMsgTypeText, kPeer);
    hidden.isDelete = true;
    CMsgInfo tip = Msg(kMsgTypeHistoryTip, 0);
    tip.msgId = 0;
    // One hour before the message, so the order given to the list is also the order in time. The
    // tip stays ahead of the divider, which belongs to the message below it.
    tip.sendTime = kT - 3600000;
    list.delegate.SetMsgInfoList({tip, hidden}, false);
    const auto rows = list.delegate.GetMsgInfoList();
    ASSERT_EQ(rows.size(), 3U); // tip, divider, message
    EXPECT_STREQ(list.delegate.CellForRowAtIndexPath(&list.table, {0, 0})->metaObject()->className(),
                 "CMsgHistoryTip");
    EXPECT_EQ(list.delegate.CellForRowAtIndexPath(&list.table, {0, 1})->ReuseIdentifier(), QLatin1String("CMsgCenter"));
    // The null cell is the expected answer for a hidden row, so whoever asks for cells has to
    // allow for it. The row still counts in GetMsgInfoList, which is why the size above is 3.
    EXPECT_EQ(list.delegate.CellForRowAtIndexPath(&list.table, {0, 2}), nullptr);
    EXPECT_EQ(list.delegate.HeightForRowAtIndexPath(&list.table, {0, 2}), 0);
    EXPECT_EQ(list.delegate.HeightForRowAtIndexPath(&list.table, {0, 0}), 30);
}

// Checks the decision table for a file row: the state to show, whether to store it, and whether to
// start a download. The function receives the file's existence as an argument, so no file is
// needed on disk.
TEST(MsgFactory, FileStateCorrectionAndAutoDownload)
{
    // The limit for automatic downloads is passed in and is exclusive: a file of 1048575 bytes is
    // fetched, one of 1048576 is not.
    const qint64 limit = 1048576;
    struct Case {
        const char* name;
        int state;
        int sendState;
        bool exists;
        qint64 size;
        int expectedState;
        bool save;
        bool download;
    };
    // In these cases a save is asked for when the file is absent or the state was corrected. A
    // done file whose file is gone becomes kFileLocalDeleted, is saved and is downloaded again,
    // but the same file with send state 1 is not downloaded. An expired file is not downloaded
    // either, however small it is.
    const std::vector<Case> cases = {
        {"at the limit", kFileNone, 0, false, 1048576, kFileNone, true, false},
        {"below the limit", kFileNone, 0, false, 1048575, kFileNone, true, true},
        {"deleted file back on disk", kFileLocalDeleted, 0, true, 10, kFileSucc, true, false},
        {"done file gone", kFileSucc, 0, false, 10, kFileLocalDeleted, true, true},
        {"done file present", kFileSucc, 0, true, 10, kFileSucc, false, false},
        {"no-retry failure missing", kFileRecvFailedNoRetry, 0, false, 10, kFileRecvFailed, true, true},
        {"expired", kFileExpired, 0, false, 10, kFileExpired, true, false},
        {"failed with file", kFileRecvFailed, 0, true, 10, kFileRecvFailed, false, true},
        {"new with file", kFileNone, 0, true, 10, kFileNone, false, true},
        {"sending, done", kFileSucc, 1, false, 10, kFileLocalDeleted, true, false},
        {"sending, failed", kFileRecvFailed, 1, false, 10, kFileRecvFailed, true, true},
    };
    for (const Case& c : cases) {
        const FileCheck check = CheckFileState(c.state, c.sendState, c.exists, c.size, limit);
        EXPECT_EQ(check.fileState, c.expectedState) << c.name;
        EXPECT_EQ(check.save, c.save) << c.name;
        EXPECT_EQ(check.download, c.download) << c.name;
    }
}

// Two independent rules: when a recalled message may be edited again, and which language of a
// notice is shown. Both work on JSON text and must give a usable answer when a key is absent or
// the text does not parse.
TEST(MsgFactory, ReEditWindowAndNoticeLanguage)
{
    // The content names the type of the message that was recalled. Type 0 can be edited again,
    // type 3 cannot, and content that is not JSON is refused as well.
    const QString text = QStringLiteral(R"({"msgType":0})");
    // The window is five minutes and its end is excluded: 299999 ms after the message is still
    // allowed, 300000 ms is not.
    EXPECT_TRUE(CanReEdit(true, kT, kT + 299999, text, false, false));
    EXPECT_FALSE(CanReEdit(true, kT, kT + 300000, text, false, false));
    EXPECT_FALSE(CanReEdit(false, kT, kT + 1, text, false, false));
    EXPECT_FALSE(CanReEdit(true, kT, kT + 1, QStringLiteral(R"({"msgType":3})"), false, false));
    EXPECT_FALSE(CanReEdit(true, kT, kT + 1, QStringLiteral("not json"), false, false));
    // With the fifth argument set, re-editing is refused unless the sixth is set too. The pair of
    // calls differs only in that last flag.
    EXPECT_FALSE(CanReEdit(true, kT, kT + 1, text, true, false));
    EXPECT_TRUE(CanReEdit(true, kT, kT + 1, text, true, true));

    // This notice has no English entry, so a request for English or French falls back to the zh-cn
    // text. The language code is matched without regard to case: zh-HK finds the zh-hk entry.
    const QString both = QStringLiteral(
        R"({"zh-cn":[{"txt":"cn"}],"zh-hk":[{"txt":"hk"}]})");
    const QString withEn = QStringLiteral(R"({"zh-cn":[{"txt":"cn"}],"en-us":[{"txt":"en"}]})");
    // The other key set: simplified, traditional and english answer for zh-cn, zh-hk and en-us.
    // Both spellings have to keep working, as a notice carries its keys in its own content.
    const QString old = QStringLiteral(
        R"({"simplified":[{"txt":"s"}],"traditional":[{"txt":"t"}],"english":[{"txt":"e"}]})");
    EXPECT_EQ(NoticeTextByLanguage(both, QStringLiteral("zh-HK")), QLatin1String("hk"));
    EXPECT_EQ(NoticeTextByLanguage(both, QStringLiteral("fr-fr")), QLatin1String("cn"));
    EXPECT_EQ(NoticeTextByLanguage(both, QStringLiteral("en-us")), QLatin1String("cn"));
    EXPECT_EQ(NoticeTextByLanguage(withEn, QStringLiteral("en-US")), QLatin1String("en"));
    EXPECT_EQ(NoticeTextByLanguage(old, QStringLiteral("zh-hk")), QLatin1String("t"));
    EXPECT_EQ(NoticeTextByLanguage(old, QStringLiteral("en-us")), QLatin1String("e"));
    EXPECT_EQ(NoticeTextByLanguage(old, QStringLiteral("zh-cn")), QLatin1String("s"));
    EXPECT_EQ(ExlinkType(QStringLiteral(R"({"exlink":[{"linkType":5}]})")), 5);
    // Content that does not parse gives 0, the same as no link type, so callers need no separate
    // error path.
    EXPECT_EQ(ExlinkType(QStringLiteral("[broken")), 0);
}

// Compares heights with each other rather than with pixel counts wherever fonts are involved, so
// that the test holds whatever font the platform supplies. Only the differences a rule fixes, such
// as 10, 20 or 26, are stated exactly.
TEST(MsgFactory, HeightsPerKind)
{
    List group(1);
    // The message measured is always the last row of its list, because Show replaces the list each
    // time. That matters for the interconnected session below, where the last row is taller.
    const auto heightOf = [&](const CMsgInfo& msg) {
        const int row = group.Show(msg);
        return group.delegate.HeightForRowAtIndexPath(&group.table, {0, row});
    };
    EXPECT_EQ(heightOf(Msg(kMsgTypeHistoryTip, 0)), 30);
    // A broadcast leaves room for its recipients line; a system message does not.
    CMsgInfo popup = Msg(kMsgTypeBroadcast, kPeer);
    popup.content = QStringLiteral(R"({"text":"hello"})");
    const int broadcast = heightOf(popup);
    popup.msgType = kMsgTypeSystem;
    EXPECT_EQ(heightOf(popup), broadcast - 20);
    // Without the 20 for the recipients line a system item is still at least 80 high, even with a
    // body of one short word.
    EXPECT_GE(broadcast - 20, 80);
    // A received record in a group is 10 taller than the same in a one-to-one session.
    CMsgInfo record = RecordMsg(kPeer, QStringLiteral("Ann"));
    const int recordGroup = heightOf(record);
    record.sessType = 0;
    EXPECT_EQ(heightOf(record), recordGroup - 10);
    // A one-line notice and a wrapped one.
    CMsgInfo notice = Msg(kMsgTypeOptNotice, 0);
    notice.text = QStringLiteral("short");
    const int shortNotice = heightOf(notice);
    // Three hundred characters, which cannot fit on one line of a 700 pixel table, so the notice
    // has to wrap.
    notice.text = QStringLiteral("word ").repeated(60);
    EXPECT_GT(heightOf(notice), shortNotice);
    // The last row of an interconnected session gets 26 more; the same row elsewhere does not.
    CMsgInfo rca = Msg(kMsgTypePoll, kPeer);
    const int plain = heightOf(rca);
    rca.sessType = 10;
    EXPECT_EQ(heightOf(rca), plain + 26);
    // The second message comes one second later and shares the first one's divider. The rows are
    // divider, rca, later, so row 1 is the message that was last a moment ago and must now lose
    // its 26.
    CMsgInfo later = rca;
    later.msgId = kId + 1;
    later.sendTime = kT + 1000;
    group.delegate.SetMsgInfoList({rca, later}, false);
    EXPECT_EQ(group.delegate.HeightForRowAtIndexPath(&group.table, {0, 1}), plain);
}

// A height must be a function of the row and the present width. Asking twice gives the same
// answer, and after the table is resized the next call already measures at the new width, with no
// reload in between.
TEST(MsgFactory, HeightsFollowWidthAndContentChanges)
{
    List list(1);
    CMsgInfo msg = Msg(kMsgTypeText, kPeer);
    msg.content = QStringLiteral(R"({"text":"x"})");
    // Two runs of 60 letters with a single space between them give the text one natural place to
    // break, so narrowing the table can add lines but not remove any.
    msg.text = QString(60, QLatin1Char('w')) + QStringLiteral(" ") + QString(60, QLatin1Char('w'));
    msg.plainInfo.text = msg.text;
    const int row = list.Show(msg);
    const int wide = list.delegate.HeightForRowAtIndexPath(&list.table, {0, row});
    EXPECT_EQ(list.delegate.HeightForRowAtIndexPath(&list.table, {0, row}), wide);
    list.table.resize(380, 600);
    // Only greater or equal is required: whether the narrower width adds a line depends on the
    // platform's font.
    EXPECT_GE(list.delegate.HeightForRowAtIndexPath(&list.table, {0, row}), wide);
}

// Follows a recall from the message to the button in its cell, then through the delegate's signal.
// It joins CanReEdit to the cell: the same content is shown once inside the five minutes and once
// outside.
TEST(MsgFactory, RecallNoticeReEditAndRole)
{
    List list(1);
    CMsgInfo recall = Msg(kMsgTypeRecall, kSelf);
    recall.content = QStringLiteral(R"({"msgType":0})");
    // The real clock is needed here because the row compares the send time with the present. One
    // second old is well inside the window of 300000 ms; the later subtraction makes it 601
    // seconds old.
    recall.sendTime = QDateTime::currentMSecsSinceEpoch() - 1000;
    int row = list.Show(recall);
    auto* center = qobject_cast<CMsgCenter*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    ASSERT_NE(center, nullptr);
    // The cell is not shown in a window, so isVisible would be false for everything in it.
    // isVisibleTo asks whether the button would appear once the cell does, which is the state the
    // cell itself has set.
    EXPECT_TRUE(center->GetReEditButton()->isVisibleTo(center));
    // The list's own user (from its context, not the model) recalled it.
    EXPECT_EQ(center->MessageLabel()->text(), QStringLiteral("You recalled a message"));
    QSignalSpy reEdit(&list.delegate, &MsgListDelegate::onReEditMsg);
    // Emitting the cell's signal directly tests the connection made when the cell was prepared:
    // the delegate must pass it on once. A second connection on the same cell would make the count
    // 2.
    emit center->onReEditMsg(recall);
    EXPECT_EQ(reEdit.count(), 1);

    recall.sendTime -= 600000;
    row = list.Show(recall);
    // The cell is fetched again after each Show, since the row may be given a different cell from
    // the pool than before.
    center = qobject_cast<CMsgCenter*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    EXPECT_FALSE(center->GetReEditButton()->isVisibleTo(center));
}

// A notice shows its button only when its segment has a vote id, and the button carries that id as
// a property for whoever handles the click. Both directions are checked because cells are reused.
TEST(MsgFactory, OptNoticeButtonFollowsTheVoteId)
{
    List list(1);
    CMsgInfo notice = Msg(kMsgTypeOptNotice, 0);
    auto segment = std::make_shared<UIOptSegment>();
    segment->voteId = 42;
    segment->text = QStringLiteral("View");
    notice.segments.push_back(segment);
    int row = list.Show(notice);
    auto* center = qobject_cast<CMsgCenter*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    ASSERT_NE(center, nullptr);
    EXPECT_TRUE(center->GetReEditButton()->isVisibleTo(center));
    EXPECT_EQ(center->GetReEditButton()->property("voteId").toInt(), 42);
    // The notice holds the same segment through a shared pointer, so this assignment changes the
    // message that the next Show delivers. The property must go back to 0; a value of 42 left on a
    // reused cell would point at the previous notice's vote.
    segment->voteId = 0;
    row = list.Show(notice);
    center = qobject_cast<CMsgCenter*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    EXPECT_FALSE(center->GetReEditButton()->isVisibleTo(center));
    EXPECT_EQ(center->GetReEditButton()->property("voteId").toInt(), 0);
}

// The summary is cut to the space of the item, and a mark tells the reader that there is more. The
// cases separate the two ways text can be too long: too many lines, and a line run too wide.
TEST(MsgSysItem, SummaryDropsLeadingBreaksAndMarksLongText)
{
    QFont font = QApplication::font();
    font.setPixelSize(14);
    // The mark is three middle dots, U+00B7, and not the ellipsis character or three full stops.
    // The comparisons below depend on exactly these characters.
    const QString dots(3, QChar(0x00B7));
    EXPECT_EQ(CSysMsgTextSummaryWidget::SummaryText(QStringLiteral("\n\n\nfirst"), font, 585), QLatin1String("first"));
    // Four short lines fit one long line but take four at 585 pixels.
    const QString four = QStringLiteral("a\nb\nc\nd");
    EXPECT_EQ(CSysMsgTextSummaryWidget::SummaryText(four, font, 585), four + dots);
    // Three lines are the most that fit: a, b and c come back unchanged, while the fourth line
    // above brings the mark.
    EXPECT_EQ(CSysMsgTextSummaryWidget::SummaryText(QStringLiteral("a\nb\nc"), font, 585), QLatin1String("a\nb\nc"));
    // Elided text gets no extra mark.
    const QString huge = QString(2000, QLatin1Char('w'));
    // Two thousand letters are shortened by elision, which already shows that text is missing, so
    // the middle dots must not follow it.
    const QString shown = CSysMsgTextSummaryWidget::SummaryText(huge, font, 585);
    EXPECT_NE(shown, huge);
    EXPECT_FALSE(shown.endsWith(dots));
}

// Checks what a broadcast row displays and that a click on its panel reaches the delegate's signal
// with the complete message.
TEST(MsgSysItem, ReadStateTitleAndClick)
{
    List list;
    CMsgInfo msg = Msg(kMsgTypeBroadcast, kPeer);
    // The title contains tags on purpose. It comes from a message, so the label must be set to
    // plain text and show the tags as characters instead of formatting them.
    msg.text = QStringLiteral("<b>Title</b>");
    msg.content = QStringLiteral(R"({"text":"body","displayReceivers":"Sales"})");
    msg.readState = 1;
    const int row = list.Show(msg);
    auto* item = qobject_cast<CMsgSysItem*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsRead());
    EXPECT_EQ(item->TitleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(item->TitleLabel()->text(), QLatin1String("<b>Title</b>"));
    EXPECT_EQ(item->ReceiversLabel()->text(), QLatin1String("Sales"));
    // The recipients' text is filled in, yet the line holding it stays hidden for this broadcast
    // from somebody else. The test looks at the parent widget because that is what is switched,
    // not the label.
    EXPECT_FALSE(item->ReceiversLabel()->parentWidget()->isVisibleTo(item));
    QSignalSpy open(&list.delegate, &MsgListDelegate::onOpenSysMessageWnd);
    // The panel acts on release, so no press is sent. The right button comes first and must not
    // open anything; the single signal counted afterwards belongs to the left one.
    QTest::mouseRelease(item->Panel(), Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(item->Panel(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).value<CMsgInfo>().msgId, kId);
}

// Follows a chat record card from its heading to a click and a context menu, using a title too
// long for the card.
TEST(MsgRecord, TitleSummaryClickAndMenu)
{
    List list;
    // The name is 88 characters with recognizable ends. The title must keep its beginning and its
    // closing words and contain the ellipsis, which shows that the name is shortened before the
    // fixed words are added, not the finished sentence.
    const QString longName = QStringLiteral("Begin") + QString(80, QLatin1Char('x')) + QStringLiteral("End");
    CMsgInfo msg = RecordMsg(kPeer, longName);
    msg.sessionId = QStringLiteral("1-9");
    const int row = list.Show(msg);
    auto* item = qobject_cast<CMsgRecord*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    ASSERT_NE(item, nullptr);
    // Size and visibility are set before the title is read, so it is read from a card that has its
    // real width.
    item->resize(700, 130);
    item->show();
    const QString title = item->TitleLabel()->text();
    EXPECT_TRUE(title.startsWith(QLatin1String("Begin")));
    EXPECT_TRUE(title.endsWith(QLatin1String("'s chats record")) || title.endsWith(QStringLiteral("record")));
    EXPECT_TRUE(title.contains(QChar(0x2026)));
    EXPECT_TRUE(item->Summary()->PlainText().contains(QLatin1String("Ann")));
    // A session id with exactly one "-" has no sender line.
    EXPECT_EQ(item->GetNameLabel()->maximumHeight(), 0);

    QSignalSpy open(&list.delegate, &MsgListDelegate::onShowMsgListRecordDetailWnd);
    QSignalSpy menu(&list.delegate, &MsgListDelegate::onShowMsgContextMenu);
    QTest::mouseRelease(item->Card(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).value<CMsgInfo>().msgId, kId);
    // The event is sent straight to the card, since no window system delivers one in a test. The
    // card's colour is checked after the menu signal because opening the menu is what marks the
    // card.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(item->Card(), &event);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(1).toInt(), 4);
    EXPECT_TRUE(item->Card()->styleSheet().contains(QLatin1String("#f0f0f0")));
}

// One window class serves both kinds. A broadcast has a sender part with recipients and a reply, a
// system message has neither. The signal on showing is emitted for an unread message and not for
// one already read, so that opening it again reports nothing.
TEST(MsgViewWnd, BroadcastAndSystemForms)
{
    CMsgInfo broadcast = Msg(kMsgTypeBroadcast, kPeer);
    broadcast.content = QStringLiteral(R"({"text":"body","displayReceivers":"Sales"})");
    broadcast.readState = 0;
    CMsgViewWnd wnd;
    // The spies are attached before the window is filled and shown, because the signal they wait
    // for is emitted during show.
    QSignalSpy shown(&wnd, &CMsgViewWnd::onMsgViewWndShow);
    QSignalSpy closed(&wnd, &CMsgViewWnd::onSysViewClose);
    QSignalSpy reply(&wnd, &CMsgViewWnd::onReplySender);
    wnd.ShowMsgInfo(broadcast);
    EXPECT_TRUE(wnd.SendWidget()->isVisibleTo(&wnd));
    EXPECT_EQ(wnd.ReceiversView()->toPlainText(), QLatin1String("Sales"));
    // The message's own text comes first in the view, ahead of the body taken from its content.
    EXPECT_TRUE(wnd.TextView()->toPlainText().startsWith(QLatin1String("summary")));
    wnd.show();
    EXPECT_EQ(shown.count(), 1);
    wnd.ReplyButton()->click();
    ASSERT_EQ(reply.count(), 1);
    // The reply carries the sender's id as a 64-bit integer. As 32 bits 8589934669 would arrive as
    // 77 and open a chat with another user.
    EXPECT_EQ(reply.at(0).at(0).value<int64_t>(), kPeer);
    // Copy with nothing selected empties the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("old"));
    wnd._onCopySelection();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    // Escape has to go through the same closing path as the close button, since the opener learns
    // from the signal which message's window is gone. The id is a double in the message and an
    // integer in the signal.
    QTest::keyClick(&wnd, Qt::Key_Escape);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<int64_t>(), static_cast<int64_t>(kId));

    CMsgInfo system = Msg(kMsgTypeSystem, 0);
    system.readState = 1;
    CMsgViewWnd read;
    QSignalSpy readShown(&read, &CMsgViewWnd::onMsgViewWndShow);
    read.ShowMsgInfo(system);
    read.show();
    EXPECT_FALSE(read.SendWidget()->isVisibleTo(&read));
    EXPECT_EQ(readShown.count(), 0);
    read.close();
}

TEST(MsgListRecordWnd, KeyedByTheOpenersKeyAndEmptyListsOpen)
{
    CMsgListRecordWnd wnd;
    QSignalSpy closed(&wnd, &CMsgListRecordWnd::onCloseWnd);
    // The key is the session id 1-9 directly followed by the message id 21474836480. The window
    // must hand it back unchanged when it closes, as the opener uses it to find the window again.
    // An empty list is allowed and yields no rows, not even a divider.
    wnd.SetMsgInfoList(QStringLiteral("1-921474836480"), QStringLiteral("Chats"), {});
    wnd.show();
    EXPECT_EQ(wnd.GetMsgListDelegate()->GetMsgInfoList().size(), 0U);
    wnd.close();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toString(), QLatin1String("1-921474836480"));

    CMsgListRecordWnd full;
    CMsgInfo a = Msg(kMsgTypeText, kPeer);
    a.text = QStringLiteral("hello");
    // One message makes two rows, since this window uses the same delegate as a chat and so gets
    // the same dividers. Sender names are switched on, because a record can mix several people.
    full.SetMsgInfoList(QStringLiteral("k"), QStringLiteral("Chats"), {a});
    EXPECT_TRUE(full.GetMsgListDelegate()->IsShowSenderName());
    EXPECT_EQ(full.GetMsgListDelegate()->GetMsgInfoList().size(), 2U); // divider and message
}

namespace {

// The item with its warning boxes answered by the test.
class QuietRdp final : public CMsgRdp {
public:
    using CMsgRdp::CMsgRdp;
    // Warnings are kept in the order they were raised. The tests compare the complete list, so a
    // second or unexpected warning fails as well as an absent one.
    QStringList warnings;

protected:
    // A real warning would wait for somebody to close it and stop the test run.
    void ShowWarning(const QString& text) override { warnings << text; }
};

} // namespace

// Checks the three answers to a click on an invitation: one's own and a used one give a warning
// and no connection, a received valid one gives a connection and no warning. The context menu's
// second argument is checked around a click, since the click changes it.
TEST(MsgRdp, OwnAndUsedInvitationsWarnAndTheCardTurnsTheSelectionOff)
{
    List list;
    CMsgInfo invite = Msg(kMsgTypeRdp, kSelf);
    // The invited user's id is above 2^32: read as 32 bits it would name somebody else.
    invite.content = QStringLiteral(R"({"accept":%1})").arg(kPeer);
    const int row = list.Show(invite);
    auto* cell = qobject_cast<CMsgRdp*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ReuseIdentifier(), QLatin1String("CMsgRdpRight"));
    EXPECT_EQ(cell->Card()->StateText(), QLatin1String("Click to open remote Desktop"));
    EXPECT_EQ(list.delegate.HeightForRowAtIndexPath(&list.table, {0, row}), 70);

    // The delegate would create the ordinary class, so the tests build this one directly. It has
    // the table as its parent but lives on the stack; being declared after list, it is destroyed
    // before the table and is not deleted twice.
    QuietRdp own(&list.table, QStringLiteral("CMsgRdpRight"));
    own.SetMsgInfo(invite);
    QSignalSpy connectAsked(&own, &CMsgRdp::onConnectRemoteDesktop);
    QSignalSpy menu(&own, &CMsgRdp::onShowMsgRdpWidgetContextMenu);
    QContextMenuEvent context(QContextMenuEvent::Mouse, QPoint(5, 5));
    // The same event is sent before and after the click. The first menu reports 0 and the second
    // 1, so the argument follows the state the click left behind.
    QApplication::sendEvent(own.Card(), &context);
    QTest::mouseRelease(own.Card(), Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::sendEvent(own.Card(), &context);
    EXPECT_EQ(own.warnings, QStringList{QStringLiteral("You can't to connect to yourself desktop")});
    EXPECT_EQ(connectAsked.count(), 0);
    ASSERT_EQ(menu.count(), 2);
    EXPECT_EQ(menu.at(0).at(1).toInt(), 0);
    EXPECT_EQ(menu.at(1).at(1).toInt(), 1);

    CMsgInfo received = Msg(kMsgTypeRdp, kPeer);
    // The invalid flag in the content marks the invitation as used, so the row is already unusable
    // when it is filled from a stored message.
    received.content = QStringLiteral(R"({"invalid":1})");
    QuietRdp used(&list.table, QLatin1String(CMsgRdp::kLeftId));
    used.SetMsgInfo(received);
    QSignalSpy usedConnect(&used, &CMsgRdp::onConnectRemoteDesktop);
    QTest::mouseRelease(used.Card(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(used.warnings, QStringList{QStringLiteral("This message has invalid")});
    EXPECT_EQ(usedConnect.count(), 0);

    // Without the flag the invitation is open: the same click on the same kind of cell now asks
    // for the connection.
    received.content = QStringLiteral("{}");
    QuietRdp valid(&list.table, QLatin1String(CMsgRdp::kLeftId));
    valid.SetMsgInfo(received);
    QSignalSpy validConnect(&valid, &CMsgRdp::onConnectRemoteDesktop);
    QTest::mouseRelease(valid.Card(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(valid.warnings.isEmpty());
    EXPECT_EQ(validConnect.count(), 1);
    // An update for another message changes nothing; for this one it marks it used.
    CMsgInfo other = received;
    // The update is compared by message id, since a list can hold several invitations and each
    // cell hears of each update.
    other.msgId += 1;
    valid._onUpdateRdpMsg(other);
    EXPECT_TRUE(valid.Card()->StateText().isEmpty());
    valid._onUpdateRdpMsg(received);
    EXPECT_EQ(valid.Card()->StateText(), QLatin1String("This message has invalid"));
}

// An invitation's line is painted whole on its card, a long name's included, up to the widest
// bubble; only a longer line is elided.
TEST(MsgRdp, TheInvitationsLineFitsItsCard)
{
    List list;
    // The same 14 pixel font the card paints with. The test has to measure with it, as widths from
    // the application's default size would not tell whether a line fits.
    const QFontMetrics metrics([] {
        QFont font = QApplication::font();
        font.setPixelSize(14);
        return font;
    }());
    const QString format = QStringLiteral("You invited %1 to give remote help");
    for (const QString& name : {QStringLiteral("周勇"), QStringLiteral("Maximilian Oberhauser-Lindqvist"),
                                QStringLiteral("Maximilian Oberhauser-Lindqvist von Hohenberg und Weißenstein")}) {
        CMsgRdp rdp(&list.table, QStringLiteral("CMsgRdpRight"));
        rdp.SetRequestText(format, name);
        const QString whole = format.arg(name);
        const QString shown = rdp.Card()->Text();
        const bool fits = metrics.horizontalAdvance(whole) <= CMsgRdp::kTextWidth;
        // Compares in both directions: a line that fits must be shown whole, and a line that does
        // not must have been shortened. Shortening too early fails just as painting too much does.
        EXPECT_EQ(shown == whole, fits) << name.toStdString();
        // The text starts 60 pixels from the left of the card and needs 10 to its right, and the
        // card itself must stay inside the bubble. A line of 200 pixels would therefore need a
        // card of at least 270.
        EXPECT_LE(60 + metrics.horizontalAdvance(shown) + 10, rdp.Card()->width()) << name.toStdString();
        EXPECT_LE(rdp.Card()->width(), rdp.Bubble()->width()) << name.toStdString();
    }
}

// A card with several articles is painted by itself, without a widget per article, so hovering and
// clicking depend on turning a vertical position into an article's index. The test checks that
// conversion from both sides.
TEST(MsgNews, RowsHoverAndClicksOfAThreeArticleCard)
{
    List list;
    CMsgInfo msg = Msg(kMsgTypeAppNews, kPeer);
    auto news = std::make_shared<UINewsSegment>();
    for (int i = 0; i < 3; ++i) {
        NewsItem article;
        article.title = QStringLiteral("Article %1").arg(i);
        article.url = QStringLiteral("article-%1").arg(i);
        news->items.push_back(article);
    }
    msg.segments.push_back(news);
    const int row = list.Show(msg);
    auto* card = qobject_cast<CMsgMpNews*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->ReuseIdentifier(), QLatin1String("CMsgMpNews"));
    EXPECT_EQ(card->UpdateSize(QSize(700, 10)), QSize(420, 444));
    // The row is 80 for each article plus 170: 410 for three.
    EXPECT_EQ(list.delegate.HeightForRowAtIndexPath(&list.table, {0, row}), 3 * 80 + 170);
    // Positions are counted inside the card, so it gets its full size before any mouse event is
    // sent. At the default size the points 300 and 400 could lie outside it.
    card->Card()->resize(420, 444);
    // A plain move without a button, as for hovering. It is sent directly, so the result does not
    // depend on where the real pointer is.
    QMouseEvent move200(QEvent::MouseMove, QPointF(10, 200), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(card->Card(), &move200);
    EXPECT_EQ(card->HoverIndex(), 1);
    QMouseEvent move100(QEvent::MouseMove, QPointF(10, 100), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(card->Card(), &move100);
    EXPECT_EQ(card->HoverIndex(), 0); // the cover row: no row highlight in a several-article card
    QSignalSpy open(&list.delegate, &MsgListDelegate::onUiJumpToMpNewsLinkUrl);
    // Two releases, one signal: the only address reported is the third article's, so a click does
    // not open an article for every point of the card.
    QTest::mouseRelease(card->Card(), Qt::LeftButton, {}, QPoint(10, 300));
    QTest::mouseRelease(card->Card(), Qt::LeftButton, {}, QPoint(10, 400));
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(1).toString(), QLatin1String("article-2"));
    // 444 is the card's height and therefore already below its last pixel. Both edges give -1,
    // which callers must treat as no article before they use it as an index.
    EXPECT_EQ(card->RowAt(444), -1);
    EXPECT_EQ(card->RowAt(0), -1);
}

// A link card whose link type is 5 gets the online document cell instead of the news one; this is
// where ExlinkType decides the class. The second half checks how a cover's name becomes a path.
TEST(MsgNews, OnlineDocumentLinksAndCoverNames)
{
    List list;
    CMsgInfo msg = Msg(kMsgTypeLinkCard, kPeer);
    msg.content = QStringLiteral(
        R"({"exlink":[{"linkType":5,"title":"Plan.final.docx","digest":"Q3","url":"https://docs.example/p"}]})");
    const int row = list.Show(msg);
    auto* doc = qobject_cast<CMsgOnlineDocNews*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    ASSERT_NE(doc, nullptr);
    // Only the last extension goes: Plan.final.docx becomes Plan.final. The tool tip is used
    // because the label itself may be shortened to fit, while the tip keeps the full title.
    EXPECT_EQ(ShownToolTip(doc->TitleLabel()->toolTip()), QLatin1String("Plan.final"));
    // The link's words whole: the card has room for them in every language.
    const auto* details = doc->findChild<QLabel*>(QStringLiteral("viewDetailsLabel"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text(), CMsgOnlineDocNews::tr("view details"));
    EXPECT_EQ(list.delegate.HeightForRowAtIndexPath(&list.table, {0, row}), 136);
    // A title without a dot stays as it is and does not become empty.
    EXPECT_EQ(CMsgMpNews::TitleWithoutExtension(QStringLiteral("Plan")), QLatin1String("Plan"));
    EXPECT_EQ(CMsgOnlineDocNews::IconForTitle(QStringLiteral("a.xlsx")), QLatin1String(":/im_wnd/19000_033.png"));
    EXPECT_EQ(CMsgOnlineDocNews::IconForTitle(QStringLiteral("a.pdf")), QLatin1String(":/im_wnd/19000_046.png"));
    EXPECT_EQ(CMsgOnlineDocNews::IconForTitle(QStringLiteral("a.docx")), QLatin1String(":/im_wnd/19000_032.png"));
    QSignalSpy open(&list.delegate, &MsgListDelegate::onUIJumpToAppLinkUrl);
    QTest::mouseRelease(doc->Card(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(1).toString(), QLatin1String("https://docs.example/p"));

    // Cover names from the server stay plain names inside the card folder.
    msg_test::Env env(kSelf);
    const QString folder = QDir(env.dir.path()).absolutePath() + QStringLiteral("/imgcard/");
    for (const QString& name : {QStringLiteral("../../x"), QStringLiteral("a/b"), QStringLiteral("/etc/x")}) {
        const QString path = CMsgMpNews::CoverPath(name);
        EXPECT_TRUE(path.startsWith(folder)) << path.toStdString();
        // The check on the start is not enough alone: the folder followed by ../../x also begins
        // with the folder. Since no separator may remain after it, two dots in a name cannot lead
        // out of the folder.
        EXPECT_FALSE(path.mid(folder.size()).contains(QLatin1Char('/'))) << path.toStdString();
    }
}

// Goes through the file states and checks which of the three buttons each one offers, to the
// sender and to the receiver. A folder is treated apart, since it is opened through its share
// link.
TEST(MsgNetDisk, ButtonsPerStateOnBothFormsAndFolders)
{
    msg_test::Env env(kSelf);
    // An empty file is enough, because only its existence matters. The environment's directory is
    // temporary, so the sibling path used for the absent case does not exist.
    const QString present = env.dir.filePath(QStringLiteral("present.docx"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        int state;
        bool own;
        bool exists;
        bool download;
        bool cancel;
        bool resend;
    };
    // The columns after the state are own, exists, download, cancel, resend. A received done file
    // offers nothing while it is on disk and a download when it is gone. A locally deleted file
    // offers download and cancel to the receiver but nothing to the sender.
    const std::vector<Case> cases = {
        {kFileSucc, false, true, false, false, false},     {kFileSucc, false, false, true, false, false},
        {kFileNone, true, false, false, false, false},     {kFileLocalDeleted, false, false, true, true, false},
        {kFileLocalDeleted, true, false, false, false, false}, {kFileRecvFailed, true, false, true, false, false},
        {kFileRecvCancel, false, false, true, false, false}, {kFileSvrForbidden, true, false, true, false, false},
        {kFileSendFailed, true, false, false, false, true}, {kFileRecving, false, false, false, true, false},
        {kFileExpired, false, false, false, false, false},
    };
    List list(1);
    for (const Case& c : cases) {
        CMsgInfo msg = Msg(kMsgTypeNetDisk, c.own ? kSelf : kPeer);
        // The name is the same in each case while the path differs, so the result rests on the
        // path being looked up and not on the name.
        msg.fileInfo.fileName = QStringLiteral("present.docx");
        msg.fileInfo.fileState = c.state;
        msg.fileInfo.filePath = c.exists ? present : env.dir.filePath(QStringLiteral("missing.docx"));
        const int row = list.Show(msg);
        auto* disk = qobject_cast<CMsgNetDisk*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
        ASSERT_NE(disk, nullptr);
        // The buttons of the file state (the send state shares the resend label afterwards).
        disk->SetFileInfo(msg);
        const FileMsgForm& form = disk->Form();
        const std::string name = std::to_string(c.state) + (c.own ? " own" : " received");
        EXPECT_EQ(form.downloadBtn->isVisibleTo(disk), c.download) << name;
        EXPECT_EQ(form.cancelBtn->isVisibleTo(disk), c.cancel) << name;
        EXPECT_EQ(form.resendBtn->isVisibleTo(disk), c.resend) << name;
        EXPECT_EQ(form.widget->width(), 303) << name; // a group
        EXPECT_EQ(form.fileWidget->FooterLabel(), QLatin1String("Network disk"));
        // A received row in a group is 20 taller than an own one, the height of the row with the
        // sender's name.
        EXPECT_EQ(list.delegate.HeightForRowAtIndexPath(&list.table, {0, row}), c.own ? 90 : 110) << name;
    }

    CMsgInfo folder = Msg(kMsgTypeNetDisk, kPeer);
    folder.fileInfo.isFolder = true;
    folder.fileInfo.fileName = QStringLiteral("Designs");
    // For a file this state brings the download button, as the table above shows. For a folder it
    // must not, so the folder test comes before the state.
    folder.fileInfo.fileState = kFileRecvFailed;
    const int row = list.Show(folder);
    auto* disk = qobject_cast<CMsgNetDisk*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    ASSERT_NE(disk, nullptr);
    EXPECT_FALSE(disk->Form().downloadBtn->isVisibleTo(disk));
    QSignalSpy share(&list.delegate, &MsgListDelegate::onOpenNetDiskShareLink);
    emit disk->Form().fileWidget->onItemClicked();
    EXPECT_EQ(share.count(), 1);
}

// Covers an online document from its configured buttons to its actions: how their number sets the
// heights, how the title and icon come from the file name, how progress moves, and which action a
// downloaded document handles itself.
TEST(MsgOnlineDoc, ButtonsHeightsProgressAndActions)
{
    // The action is carried in extra and the visible name is only a label. The first button is the
    // download and the others are previews, which the last part of the test relies on.
    const auto buttons = [](int n) {
        std::vector<OnlineDocBtnInfo> list;
        for (int i = 0; i < n; ++i) {
            OnlineDocBtnInfo info;
            info.name = QStringLiteral("Button %1").arg(i);
            info.extra = i == 0 ? QStringLiteral("download") : QStringLiteral("preview");
            list.push_back(info);
        }
        return list;
    };
    struct Case {
        int count;
        bool own;
        int rowHeight;
        int cardHeight;
    };
    // A card is 60 high and 40 more with buttons, whether three or four. The row adds 10 for an
    // own message and 30 for a received one: three buttons received give 100 + 30 = 130.
    for (const Case& c : {Case{0, true, 70, 60}, Case{0, false, 90, 60}, Case{3, false, 130, 100},
                          Case{4, true, 110, 100}}) {
        List list(0);
        // The buttons belong to the delegate and apply to all its documents. They are set before
        // the row is built, as both its height and its cell depend on them.
        list.delegate.SetOnlineDocBtnInfoList(buttons(c.count));
        CMsgInfo msg = Msg(kMsgTypeOnlineDoc, c.own ? kSelf : kPeer);
        msg.fileInfo.fileName = QStringLiteral("Plan.docx");
        msg.fileInfo.fileId = QStringLiteral("doc-1");
        const int row = list.Show(msg);
        auto* doc = qobject_cast<CMsgOnlineDoc*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
        ASSERT_NE(doc, nullptr) << c.count;
        EXPECT_EQ(list.delegate.HeightForRowAtIndexPath(&list.table, {0, row}), c.rowHeight) << c.count;
        EXPECT_EQ(doc->Form().fileWidget->CardHeight(), c.cardHeight) << c.count;
        // All four button widgets exist in each cell, so the index stays valid whatever the number
        // configured; the unused ones are hidden.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(doc->Button(i)->isVisibleTo(doc), i < c.count) << c.count << " " << i;
        }
        if (c.count == 4) {
            QSignalSpy any(&list.delegate, &MsgListDelegate::onOnlineDocThirdBtnClicked);
            // The fourth button must not be reported as the third. Clicking it first shows this,
            // because the count is still 0 when the third is clicked.
            doc->Button(3)->click();
            EXPECT_EQ(any.count(), 0);
            doc->Button(2)->click();
            EXPECT_EQ(any.count(), 1);
        }
    }
    // The title loses its last extension only; a "/" is part of a title, not a folder.
    const struct {
        const char* title;
        const char* shown;
        const char* icon;
    } titles[] = {
        {"Q1/Q2 plan.docx", "Q1/Q2 plan", ":/im_wnd/19000_032.png"},
        {"budget.v2.XLSX", "budget.v2", ":/im_wnd/19000_033.png"},
        {"deck.pptx", "deck", ":/im_wnd/19000_034.png"},
        {"scan.ofd", "scan", ":/im_wnd/19000_046.png"},
        {"notes", "notes", ":/im_wnd/19000_032.png"},
    };
    for (const auto& t : titles) {
        List list(0);
        CMsgInfo msg = Msg(kMsgTypeOnlineDoc, kPeer);
        msg.fileInfo.fileName = QString::fromUtf8(t.title);
        const int row = list.Show(msg);
        auto* doc = qobject_cast<CMsgOnlineDoc*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
        ASSERT_NE(doc, nullptr) << t.title;
        EXPECT_EQ(doc->Form().fileWidget->FileName(), QString::fromUtf8(t.shown)) << t.title;
        EXPECT_EQ(doc->Form().fileWidget->IconPath(), QString::fromUtf8(t.icon)) << t.title;
    }
    // The integer division gives 113, so the lines between three equal columns lie at 114 and 227.
    // The extra 1 puts each line after its column. A single column has nothing to divide.
    const int c = 341 / 3;
    EXPECT_EQ(CFileWidget::StripDividers(341, 3), (std::vector<int>{c + 1, 2 * c + 1}));
    EXPECT_TRUE(CFileWidget::StripDividers(341, 1).empty());

    // Progress: never back during a transfer, a wait creeps up to 35, a cancel empties.
    EXPECT_EQ(CMsgOnlineDoc::NextPercent(40, 30, 0), 40);
    EXPECT_EQ(CMsgOnlineDoc::NextPercent(40, 60, 0), 60);
    EXPECT_EQ(CMsgOnlineDoc::NextPercent(10, 0, 1), 11);
    // The waiting step adds 1 and stops at 35: from 34 it reaches 35 and then stays there, which
    // leaves room for the real progress that follows.
    EXPECT_EQ(CMsgOnlineDoc::NextPercent(34, 0, 1), 35);
    EXPECT_EQ(CMsgOnlineDoc::NextPercent(35, 0, 1), 35);
    EXPECT_EQ(CMsgOnlineDoc::NextPercent(80, 0, CMsgOnlineDoc::kProgressCancel), 0);

    // A downloaded document opens on its "download" action alone; the text shown does not matter.
    msg_test::Env env(kSelf);
    List list(0);
    list.delegate.SetOnlineDocBtnInfoList(buttons(2));
    CMsgInfo msg = Msg(kMsgTypeOnlineDoc, kPeer);
    msg.fileInfo.fileName = QStringLiteral("Plan.docx");
    msg.fileInfo.fileId = QStringLiteral("doc-1");
    msg.fileInfo.hasDown = true;
    // The file is not created, so the outcome rests on hasDown and not on a look at the disk.
    msg.fileInfo.filePath = env.dir.filePath(QStringLiteral("missing.docx"));
    const int row = list.Show(msg);
    auto* doc = qobject_cast<CMsgOnlineDoc*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    ASSERT_NE(doc, nullptr);
    QSignalSpy first(&list.delegate, &MsgListDelegate::onOnlineDocFirstBtnClicked);
    QSignalSpy second(&list.delegate, &MsgListDelegate::onOnlineDocSecondBtnClicked);
    // The download button is handled by the cell for a document already downloaded, so its signal
    // stays at 0. The preview button is passed on as usual, which shows that hasDown affects one
    // action and not the whole strip.
    doc->Button(0)->click();
    doc->Button(1)->click();
    EXPECT_EQ(first.count(), 0);
    EXPECT_EQ(second.count(), 1);
}

namespace {

// A long text message with its text segment, as the session model delivers it.
CMsgInfo TextMsg(qint64 sender, const QString& text, double id)
{
    // The text is put in all three places a message can hold it: the plain text, the plain info
    // and the segment. Measuring and drawing must see the same words, or the height tests would
    // compare two different texts.
    CMsgInfo msg = Msg(kMsgTypeText, sender);
    msg.msgId = id;
    msg.text = text;
    msg.plainInfo.text = text;
    auto segment = std::make_shared<UITxtSegment>();
    segment->text = text;
    msg.segments.push_back(segment);
    return msg;
}

QImage Shown(IMsgBaseItem* item)
{
    // Without an avatar label the result is a null image, which differs from a drawn picture, so
    // the comparison fails instead of crashing on a null pointer.
    return item->GetAvatarLabel() ? item->GetAvatarLabel()->pixmap(Qt::ReturnByValue).toImage() : QImage();
}

} // namespace

TEST(MsgFactory, RowsShowTheSendersOwnAvatarAndFollowItsArrival)
{
    msg_test::Env env(kSelf);
    // Pictures are stored under the user's id with no extension, so the format has to be named
    // here: Qt cannot derive it from the file name.
    const auto save = [&](qint64 gid, const QColor& color) {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(color);
        return picture.save(env.dir.filePath(QString::number(gid)), "PNG");
    };
    // The expected picture goes through the same loader and size as the cell's, so rounding and
    // scaling are equal and the images can be compared pixel by pixel.
    const auto avatarOf = [&](qint64 gid) {
        return AvatarLoader::GetRoundPixmap(env.dir.filePath(QString::number(gid)), 32).toImage();
    };
    ASSERT_TRUE(save(kPeer, Qt::red));
    ASSERT_TRUE(save(kSelf, Qt::blue));
    List list(1);
    // Two kinds of row from two senders with differently coloured pictures. A cell that kept the
    // previous row's avatar, or an own row showing the other person's, would fail.
    for (const int type : {kMsgTypeText, kMsgTypeFile}) {
        for (const qint64 sender : {kPeer, kSelf}) {
            const int row = list.Show(Msg(type, sender));
            auto* item = qobject_cast<IMsgBaseItem*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(Shown(item), avatarOf(sender)) << type << " " << sender;
        }
    }
    // A picture that is not here yet shows the default, then the picture once it arrived.
    constexpr qint64 kLate = 4294967296LL * 2 + 99;
    const int row = list.Show(Msg(kMsgTypeText, kLate));
    auto* item = qobject_cast<IMsgBaseItem*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
    ASSERT_NE(item, nullptr);
    EXPECT_NE(Shown(item), avatarOf(kPeer));
    // The file has to be in place before the signal, since the cell looks it up on hearing of the
    // change. The cell is not fetched again: the one already shown must update itself.
    ASSERT_TRUE(save(kLate, Qt::green));
    emit CAvatarSubModel::GetInstance()->onAvatarChanged(QString(), kLate);
    EXPECT_EQ(Shown(item), avatarOf(kLate));
}

TEST(MsgFactory, ADividerInAReusedNoticeCellIsWholeAndReadsTheMessageTime)
{
    List list(1);
    CMsgInfo notice = Msg(kMsgTypeOptNotice, 0);
    // A very short notice leaves narrow limits on the label and its frame. A divider put into the
    // same cell would be cut off if those limits were not set anew.
    notice.text = QStringLiteral("ok");
    list.delegate.AddMsgInfo(notice, false);
    list.table.ReloadData();
    auto* bubble = qobject_cast<CMsgCenter*>(list.table.CellForIndexPath({0, 0}));
    ASSERT_NE(bubble, nullptr);

    // The real clock is used because the way a time is written depends on how long ago it was.
    const qint64 yesterday = QDateTime::currentDateTime().addDays(-1).toMSecsSinceEpoch();
    list.delegate.ClearMsgInfoList();
    list.delegate.AddMsgInfo(MakeDivider(yesterday), false);
    // This refreshes the rows in view and keeps their cells, which the test needs; the pointer
    // comparison below confirms that the notice's own cell was taken.
    list.table.ReloadVisibleCells();
    auto* divider = qobject_cast<CMsgCenter*>(list.table.CellForIndexPath({0, 0}));
    ASSERT_EQ(divider, bubble); // the notice's cell, reused
    const QString text = ClientUtils::FormatMsgTime(yesterday);
    EXPECT_EQ(divider->MessageLabel()->text(), text);
    // Confirms that the two ways of writing a time differ for this value. If they were equal, the
    // check on the label could not tell which one the cell used.
    EXPECT_NE(text, ClientUtils::FormatDateTimeMinutes(yesterday));
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const int needed = QFontMetrics(font).horizontalAdvance(text);
    EXPECT_GE(divider->MessageLabel()->maximumWidth(), needed);
    EXPECT_GE(divider->CenterWidget()->maximumWidth(), needed);
    EXPECT_FALSE(divider->MessageLabel()->wordWrap());
}

// Measures each row and then lays out its real cell at that height. The height comes from the
// delegate and the needed space from the layout, so the two can drift apart when either is
// changed; this test is what notices.
TEST(MsgFactory, EveryTextRowHoldsItsBubbleAndOwnRowsOnlyDropTheNameRow)
{
    msg_test::Env env(kSelf);
    List list(1);
    // Texts that wrap at every length around the bubble's width, from both sides, with receipts.
    const QString words = QStringLiteral("The quarterly report is ready for review, please read the summary first. ");
    QMap<qint64, bool> receipts{{kPeer, true}, {kPeer + 1, false}, {kPeer + 2, false}};
    for (int length = 40; length <= 400; length += 10) {
        for (const qint64 sender : {kSelf, kPeer}) {
            CMsgInfo msg = TextMsg(sender, words.repeated(6).left(length), kId + length);
            if (sender == kSelf) {
                msg.receiptMap = receipts;
            }
            const int row = list.Show(msg);
            const int height = list.delegate.HeightForRowAtIndexPath(&list.table, {0, row});
            auto* item = qobject_cast<CMsgTextItem*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
            ASSERT_NE(item, nullptr);
            // The cell is not shown, so Qt would put the layout off. Fixing the size and
            // activating the layout makes the positions final before they are read.
            item->setFixedSize(list.table.width(), height);
            item->layout()->activate();
            const int needed = item->layout()->totalMinimumSize().height();
            EXPECT_LE(needed, height) << "length " << length << (sender == kSelf ? " own" : " received");
            EXPECT_LE(item->RichEdit()->geometry().bottom(), height) << length;
        }
    }
    // In a group one's own row has no name row and is exactly that much shorter.
    const int ownRow = list.Show(TextMsg(kSelf, QStringLiteral("Hello"), kId));
    const int ownHeight = list.delegate.HeightForRowAtIndexPath(&list.table, {0, ownRow});
    auto* own = qobject_cast<IMsgBaseItem*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, ownRow}));
    const int otherRow = list.Show(TextMsg(kPeer, QStringLiteral("Hello"), kId));
    const int otherHeight = list.delegate.HeightForRowAtIndexPath(&list.table, {0, otherRow});
    // The two rows use different identifiers for left and right, so fetching this one does not
    // refill the cell held in own, which is still examined below.
    auto* other = qobject_cast<IMsgBaseItem*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, otherRow}));
    ASSERT_TRUE(own && other);
    EXPECT_FALSE(own->IsNameVisible());
    EXPECT_TRUE(other->GetNameLabel() && !other->GetNameLabel()->isHidden());
    EXPECT_EQ(otherHeight - ownHeight, 20);
}

// The kinds drawn as their one-line summary (a file summary, a call, a location) are measured on
// that line, not on their segments: the row holds the bubble, received and own, in a one-to-one chat
// and in a group.
TEST(MsgFactory, ASummaryRowHoldsTheLineItDraws)
{
    msg_test::Env env(kSelf);
    // These are raw contents, as a message arrives with them. Each yields a single line built from
    // different fields: a file's name, a list of text pieces, a title.
    const QJsonObject contents[] = {
        {{"msgType", 14}, {"fileId", "fd1-45678"}, {"name", "designs-0.zip"}, {"size", 45678}},
        {{"msgType", 23}, {"text", QJsonArray{QJsonObject{{"txt", "call"}}}}},
        {{"msgType", 26}, {"title", "Harbour office"}},
    };
    for (const int sessType : {0, 1}) {
        List list(sessType);
        for (const QJsonObject& content : contents) {
            for (const qint64 sender : {kSelf, kPeer}) {
                // The type is left open and the text emptied, so that both come from ParseContent.
                // Otherwise the word set by Msg could be drawn, and the test would measure that
                // instead.
                CMsgInfo msg = Msg(kMsgTypeNone, sender);
                msg.sessType = sessType;
                msg.text.clear();
                msg.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
                msg.ParseContent();
                // An empty line would satisfy all the checks below without testing anything.
                ASSERT_FALSE(msg.ContentString().isEmpty());
                const std::string name = msg.ContentString().toStdString() + (sender == kSelf ? " own" : " received")
                                         + " in session type " + std::to_string(sessType);
                const int row = list.Show(msg);
                const int height = list.delegate.HeightForRowAtIndexPath(&list.table, {0, row});
                auto* item = qobject_cast<CMsgTextItem*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
                ASSERT_NE(item, nullptr) << name;
                EXPECT_EQ(item->RichEdit()->toPlainText(), msg.ContentString()) << name;
                item->setFixedSize(list.table.width(), height);
                item->layout()->activate();
                EXPECT_LE(item->layout()->totalMinimumSize().height(), height) << name;
                EXPECT_LE(item->RichEdit()->geometry().bottom(), height) << name;
                // The edit must be at least as tall as its document, or the line would be cut off
                // or could be scrolled inside the bubble even though the row's height is right.
                EXPECT_GE(item->RichEdit()->height(), item->RichEdit()->document()->size().height()) << name;
            }
        }
    }
}

// A text row is measured on the cell it is then shown in, its text laid out once for both; a row
// whose message or width changed after its measure gets a cell filled with it as it is now.
TEST(MsgFactory, ATextRowIsShownOnTheCellItWasMeasuredOn)
{
    msg_test::Env env(kSelf);
    struct Case {
        const char* name;
        // Runs between measuring the row and asking for its cell, which is the moment at which a
        // measured cell can become out of date.
        std::function<void(List&)> afterMeasure;
        QString shown;
    };
    const QString measured = QStringLiteral("the words it was measured with");
    const Case cases[] = {
        {"unchanged", [](List&) {}, measured},
        {"new words",
         [](List& list) {
             // The id is the same as the measured message's, so this updates that row instead of
             // adding one. New receipts come with it, to show that more than the words is
             // refreshed.
             CMsgInfo changed = TextMsg(kPeer, QStringLiteral("other words entirely"), kId);
             changed.receiptMap = {{kSelf, false}};
             list.delegate.UpdateMsgInfo(changed);
         },
         QStringLiteral("other words entirely")},
        {"narrower", [](List& list) { list.table.resize(500, 600); }, measured},
    };
    for (const Case& c : cases) {
        List list(1);
        const int row = list.Show(TextMsg(kPeer, measured, kId));
        // Called for its effect: measuring prepares the cell, and the height itself is not needed.
        // The pool is counted right after, so any further cell made for showing would appear in
        // the count.
        list.delegate.HeightForRowAtIndexPath(&list.table, {0, row});
        const int cells = list.table.PooledCellCount();
        c.afterMeasure(list);
        auto* cell = qobject_cast<CMsgTextItem*>(list.delegate.CellForRowAtIndexPath(&list.table, {0, row}));
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(list.table.PooledCellCount(), cells) << c.name; // the measured cell, or it again
        EXPECT_EQ(cell->RichEdit()->toPlainText(), c.shown) << c.name;
        EXPECT_EQ(cell->GetMsgInfo()->receiptMap, list.delegate.GetMsgInfoList()[row].receiptMap) << c.name;
        // Fitted as a cell filled afresh at the list's width.
        CMsgTextItem fresh(&list.table, QStringLiteral("CMsgTextLeftItem"));
        CMsgInfo same = TextMsg(kPeer, c.shown, kId);
        fresh.SetContent(same, false);
        fresh.UpdateSize(list.table.size());
        EXPECT_EQ(cell->RichEdit()->size(), fresh.RichEdit()->size()) << c.name;
    }
}

// The rows coming near the view are measured on the cells that just left it: a chat opened at its
// newest rows and paged up holds no more cells than three views show (the rows the reload showed
// first, the view and the one above it).
TEST(MsgFactory, RowsNearTheViewAreMeasuredOnTheCellsThatLeftIt)
{
    msg_test::Env env(kSelf);
    List list(1);
    std::vector<CMsgInfo> messages;
    for (int i = 0; i < 400; ++i) {
        CMsgInfo msg = TextMsg(kPeer, QStringLiteral("Short %1").arg(i), kId + i);
        msg.sendTime = kT + i * 1000;
        messages.push_back(msg);
    }
    list.delegate.SetMsgInfoList(messages, false);
    list.table.ReloadData();
    list.table.show();
    // Starts at the newest rows and pages up by exactly one view at a time, so each step brings in
    // rows that were not seen before.
    list.table.ScrollToBottom();
    int shown = list.table.GetVisibleCells().size();
    for (int page = 0; page < 12; ++page) {
        list.table.SetScrollValue(list.table.GetScrollValue() - list.table.height());
        // The largest number of rows seen in any view is kept, since rows and dividers differ in
        // height and the limit below is a multiple of it.
        shown = std::max(shown, static_cast<int>(list.table.GetVisibleCells().size()));
    }
    // Still above 0, so all twelve pages really moved and the list did not stop at its top. With
    // fewer than a handful of rows in view, the limit would say little.
    ASSERT_GT(list.table.GetScrollValue(), 0);
    ASSERT_GT(shown, 5);
    EXPECT_LE(list.table.PooledCellCount(), 3 * shown);
}

// A chat just opened makes, once the event loop is idle, the cells of every kind its next pages
// show: paging up through them makes no widget, whichever kind and side comes first.
TEST(MsgFactory, AChatJustOpenedPagesUpWithoutMakingCells)
{
    msg_test::Env env(kSelf);
    List list(1);
    std::vector<CMsgInfo> messages;
    for (int i = 0; i < 400; ++i) {
        const qint64 sender = i % 3 == 0 ? kSelf : kPeer;
        // Images and files are spread among the texts, and every third message is one's own, so
        // the pages need cells of several kinds on both sides.
        CMsgInfo msg = i % 10 == 5 ? Msg(kMsgTypeImage, sender, 1)
                       : i % 10 == 7 ? Msg(kMsgTypeFile, sender)
                                     : TextMsg(sender, QStringLiteral("Message %1").arg(i), kId);
        msg.msgId = kId + i;
        msg.sendTime = kT + i * 90000; // a divider every few rows
        messages.push_back(msg);
    }
    list.delegate.SetMsgInfoList(messages, false);
    list.table.show();
    list.table.ReloadData();
    list.table.ScrollToBottom();
    // Cells are made ahead only when the event loop has nothing else to do. Without this call the
    // count below would be taken before that work, and the first page up would raise it.
    QApplication::processEvents();
    const int made = list.table.PooledCellCount();
    // Begins at 1 because the first of the warmed views is the one already on screen. Scrolling
    // does not run the event loop here, so a cell made now would have been made by the paging
    // itself.
    for (int page = 1; page < CTableView::kWarmViews; ++page) {
        list.table.SetScrollValue(list.table.GetScrollValue() - list.table.height());
        EXPECT_EQ(list.table.PooledCellCount(), made) << page;
    }
    ASSERT_GT(list.table.GetScrollValue(), 0);
}

// A reload takes back (and deletes) every cell the table keeps, a measured row's own among them:
// the reloaded rows are shown on cells that stay.
TEST(MsgFactory, ARowMeasuredBeforeAReloadIsShownOnACellThatStays)
{
    msg_test::Env env(kSelf);
    List list(1);
    const int row = list.Show(TextMsg(kPeer, QStringLiteral("measured before the reload"), kId));
    // Measuring leaves the row with a cell of its own, which the reload that follows must not both
    // delete and show.
    list.delegate.HeightForRowAtIndexPath(&list.table, {0, row});
    list.table.ReloadData();
    // A QPointer turns null when its object is deleted, so a cell that was removed can be
    // recognized without touching it.
    QVector<QPointer<CTableViewCell>> shown;
    for (CTableViewCell* cell : list.table.GetVisibleCells()) {
        shown.append(cell);
    }
    // Objects given to deleteLater survive until the event loop returns, which it does not do in a
    // test. Delivering these events by hand brings out a shown cell that was marked for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(shown.isEmpty());
    for (const QPointer<CTableViewCell>& cell : shown) {
        EXPECT_FALSE(cell.isNull());
    }
    auto* text = qobject_cast<CMsgTextItem*>(list.table.CellForIndexPath({0, row}));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->RichEdit()->toPlainText(), QStringLiteral("measured before the reload"));
}

// HideMsgInfos returns the rows it has hidden, in ascending order, so that the table can refresh
// just those. The rows stay in the list with height 0, and the row numbers of the others do not
// change.
TEST(MsgListDelegate, HidingManyMessagesTakesALoneDividerAlong)
{
    List list(1);
    CMsgInfo a = Msg(kMsgTypeText, kPeer);
    CMsgInfo b = Msg(kMsgTypeText, kPeer);
    b.msgId = kId + 1;
    b.sendTime = kT + 1000;
    CMsgInfo c = Msg(kMsgTypeText, kPeer);
    c.msgId = kId + 2;
    // Almost two minutes after b, which is enough for a divider of its own, while the one second
    // between a and b is not.
    c.sendTime = kT + 120000;
    list.delegate.SetMsgInfoList({a, b, c}, false); // divider, a, b, divider, c
    ASSERT_EQ(list.delegate.GetMsgInfoList().size(), 5u);
    // c was the only message under its divider, so row 3 goes with row 4.
    EXPECT_EQ(list.delegate.HideMsgInfos({c.msgId}), (std::vector<int>{3, 4}));
    EXPECT_EQ(list.delegate.HideMsgInfos({a.msgId}), (std::vector<int>{1})); // b still under its divider
    // a is hidden already and is not reported again. With b gone as well, nothing is left under
    // the first divider, so the result is rows 0 and 2.
    EXPECT_EQ(list.delegate.HideMsgInfos({a.msgId, b.msgId}), (std::vector<int>{0, 2}));
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(list.delegate.HeightForRowAtIndexPath(&list.table, {0, row}), 0) << row;
    }
    // An unsent message goes by its request id.
    CMsgInfo unsent = Msg(kMsgTypeText, kSelf);
    // Before it is sent, a message has no id but 0, which it shares with every other unsent one;
    // only the request id tells them apart.
    unsent.msgId = 0;
    unsent.reqId = QStringLiteral("req-1");
    list.delegate.AddMsgInfo(unsent, false);
    // The new message is at row 5 because the five hidden rows before it still count.
    EXPECT_EQ(list.delegate.HideMsgInfos({}, QStringLiteral("req-1")), (std::vector<int>{5}));
}

// A default picture is named by a path, and a wrong one would simply show nothing. Loading each
// path catches both an empty name and a picture left out of the resources.
TEST(MsgFactory, EveryPersonAndNoticeSessionHasADefaultPicture)
{
    struct Kind {
        int type;
        bool flagged;
        const char* id;
    };
    // Groups fall back to the loader's own group picture.
    const std::vector<Kind> kinds = {{0, false, "1-2"},      {2, false, "broadcast-1"}, {3, false, "system-1"},
                                     {4, false, "sms-1"},    {6, false, "app-1"},       {6, false, "sysFileAssistant-1"},
                                     {10, false, "1-3"}};
    for (const Kind& kind : kinds) {
        CSessionInfo session;
        session.type = kind.type;
        session.isGroup = kind.flagged;
        session.sessionId = QLatin1String(kind.id);
        const QString picture = ClientUtils::GetSessionDefaultAvatar(session, QString());
        EXPECT_FALSE(QImage(picture).isNull()) << kind.id << " " << picture.toStdString();
    }
    EXPECT_FALSE(QImage(QStringLiteral(":/common_res/400_018.png")).isNull()); // an application's default
}
