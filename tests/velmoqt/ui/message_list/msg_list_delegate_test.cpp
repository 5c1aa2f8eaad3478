// The list delegate's rows: conversion, insertion, load-more keys and the id look-ups.

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/delegate/msg_list_rules.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr double kBase = 4294967296.0 * 3; // ids above 2^32
constexpr qint64 kT = 1765000000000; // a real send time: the first row of a list always gets a divider

CMsgInfo Msg(double id, qint64 time, int type = 0, const QString& reqId = QString())
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("S");
    msg.msgId = id;
    msg.sendTime = kT + time;
    msg.msgType = type;
    msg.reqId = reqId;
    return msg;
}

// "d<time>" for a divider, "<type>:<time>" for anything else.
std::vector<QString> Shape(const std::vector<CMsgInfo>& list)
{
    std::vector<QString> out;
    for (const CMsgInfo& m : list) {
        out.push_back(m.msgType == kMsgTypeTimeDivider ? QStringLiteral("d%1").arg(m.sendTime - kT)
                                                       : QStringLiteral("%1:%2").arg(m.msgType).arg(m.sendTime - kT));
    }
    return out;
}

std::vector<QString> Words(std::initializer_list<const char*> words)
{
    std::vector<QString> out;
    for (const char* w : words) {
        out.push_back(QString::fromLatin1(w));
    }
    return out;
}

} // namespace

TEST(MsgListDelegate, ConversionAddsDividersAndMergesOnlyEqualEntries)
{
    const CMsgInfo tip = Msg(0, 50000, kMsgTypeHistoryTip);
    struct Case {
        const char* name;
        std::vector<CMsgInfo> input;
        bool hideTips;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases = {
        {"gaps", {Msg(kBase + 1, 0), Msg(kBase + 2, 30000), Msg(kBase + 3, 100000)}, false,
         Words({"d0", "0:0", "0:30000", "d100000", "0:100000"})},
        {"older second", {Msg(kBase + 1, 200000), Msg(kBase + 2, 139000)}, false,
         Words({"d200000", "0:200000", "d139000", "0:139000"})},
        {"tip kept, sets prev", {tip, Msg(kBase + 1, 100000)}, false, Words({"10001:50000", "0:100000"})},
        {"tip dropped, no influence", {Msg(kBase + 1, 0), tip, Msg(kBase + 2, 55000)}, true,
         Words({"d0", "0:0", "0:55000"})},
        {"same message twice", {Msg(kBase + 1, 0), Msg(kBase + 1, 0)}, false, Words({"d0", "0:0"})},
        {"same request twice", {Msg(0, 0, 0, "{a}"), Msg(0, 0, 0, "{a}")}, false, Words({"d0", "0:0"})},
        // Two different messages of one kind in one millisecond both stay.
        {"two in one ms", {Msg(kBase + 1, 7), Msg(kBase + 2, 7)}, false, Words({"d7", "0:7", "0:7"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shape(msg_list_rules::ConvertMsgList(c.input, c.hideTips)), c.expected) << c.name;
    }
}

TEST(MsgListDelegate, AddMsgInfoPlacesOrRefuses)
{
    MsgListDelegate list;
    list.SetMsgInfoList({Msg(kBase + 10, 1000), Msg(kBase + 20, 2000)}, false); // d, 10, 20
    struct Step {
        CMsgInfo msg;
        bool added;
        int row; // where it went
    };
    const Step steps[] = {
        {Msg(kBase + 20, 2000), false, -1}, // already there
        {Msg(kBase + 15, 1500), true, 2},
        {Msg(kBase + 30, 3000), true, 4}, // larger than every row: appended
        {Msg(0, 3100, 0, "{r1}"), true, 5},
        {Msg(0, 3100, 0, "{r1}"), false, -1}, // same request id again
        {msg_list_rules::MakeDivider(kT + 3000), false, -1}, // not later than every row
        {msg_list_rules::MakeDivider(kT + 90000), true, 6},
    };
    for (const Step& s : steps) {
        const size_t before = list.GetMsgInfoList().size();
        EXPECT_EQ(list.AddMsgInfo(s.msg, false), s.added) << s.msg.msgId << " " << s.msg.msgType;
        if (s.added) {
            EXPECT_EQ(list.GetMsgInfoList().size(), before + 1);
            EXPECT_EQ(list.GetMsgInfoList()[static_cast<size_t>(s.row)].sendTime, s.msg.sendTime);
        } else {
            EXPECT_EQ(list.GetMsgInfoList().size(), before);
        }
    }
    EXPECT_TRUE(list.AddMsgInfo(Msg(kBase + 1, 1), true));
    EXPECT_EQ(list.GetMsgInfoList().front().msgId, kBase + 1);
}

TEST(MsgListDelegate, InsertedPagesGetTheirOwnDividers)
{
    MsgListDelegate list;
    list.SetMsgInfoList({Msg(kBase + 10, 500000)}, false);
    list.InsertMsgInfoList({Msg(kBase + 1, 0), Msg(kBase + 2, 10000)}, false);
    list.InsertMsgInfoList({Msg(kBase + 11, 500001)}, true);
    EXPECT_EQ(Shape(list.GetMsgInfoList()),
              Words({"d0", "0:0", "0:10000", "d500000", "0:500000", "d500001", "0:500001"}));
}

TEST(MsgListDelegate, LoadMoreKeysAndRepeats)
{
    EXPECT_EQ(msg_list_rules::TopLoadKey(QStringLiteral("S"), 12345.5), QStringLiteral("S-12345.500000"));
    EXPECT_EQ(msg_list_rules::BottomLoadKey(QStringLiteral("S"), 12345), QStringLiteral("S-12345.0"));

    MsgListDelegate list;
    QSignalSpy top(&list, &MsgListDelegate::onLoadMoreMsgAtTop);
    QSignalSpy bottom(&list, &MsgListDelegate::onLoadMoreMsgAtBottom);
    list.LoadMoreMsgAtTop(nullptr); // empty: nothing
    EXPECT_EQ(top.count(), 0);
    list.SetMsgInfoList({Msg(12345.5, 1000), Msg(12346, 2000)}, false);
    list.LoadMoreMsgAtTop(nullptr);
    list.LoadMoreMsgAtTop(nullptr);
    ASSERT_EQ(top.count(), 2); // asked again until the owner stores the key
    EXPECT_EQ(top.at(0).at(1).toDouble(), 12345.5);
    EXPECT_EQ(top.at(0).at(2).toInt(), 0);
    list.SetLoadMoreMsgId(QStringLiteral("S-12345.500000"));
    list.LoadMoreMsgAtTop(nullptr);
    EXPECT_EQ(top.count(), 2);

    list.LoadMoreMsgAtBottom(nullptr);
    ASSERT_EQ(bottom.count(), 1);
    EXPECT_EQ(bottom.at(0).at(1).toDouble(), 12346.0);
    EXPECT_EQ(bottom.at(0).at(2).toInt(), 6);
    list.SetLoadMoreMsgId(QStringLiteral("S-12346.0"));
    list.LoadMoreMsgAtBottom(nullptr);
    EXPECT_EQ(bottom.count(), 1);

    // A system row asks with type 3, from itself like any other row.
    list.AddMsgInfo(Msg(12347, 3000, 6), false);
    list.SetLoadMoreMsgId(QString());
    list.LoadMoreMsgAtBottom(nullptr);
    ASSERT_EQ(bottom.count(), 2);
    EXPECT_EQ(bottom.at(1).at(1).toDouble(), 12347.0);
    EXPECT_EQ(bottom.at(1).at(2).toInt(), 3);
}

TEST(MsgListDelegate, IdLookUpsAreExactOrWithinOneMillionth)
{
    // Fractional ids are small (broadcast and system sessions): above 2^32 a double cannot hold
    // a difference of 5e-7 at all.
    constexpr double kFractional = 12345.5;
    MsgListDelegate list;
    list.SetMsgInfoList({Msg(kFractional, 1000, 3, "{f}")}, false);
    const double near = kFractional + 5e-7;
    ASSERT_NE(near, kFractional);
    list.UpdateFileStateByMsgId(near, kFileSucc, QStringLiteral("/tmp/a"));
    EXPECT_EQ(list.GetMsgInfoList()[1].fileInfo.fileState, kFileSucc);
    EXPECT_EQ(list.GetMsgInfoList()[1].fileInfo.filePath, QStringLiteral("/tmp/a"));
    EXPECT_EQ(list.IndexPathForMsgId(near), CTableIndexPath(0, -1));
    EXPECT_FALSE(list.IndexPathForMsgId(near).IsValid());
    EXPECT_EQ(list.IndexPathForMsgId(kFractional), CTableIndexPath(0, 1));
    EXPECT_EQ(list.IndexPathForReqId(QStringLiteral("{f}")), CTableIndexPath(0, 1));
    EXPECT_EQ(list.IndexPathForReqId(QStringLiteral("{x}")), CTableIndexPath(0, -1));

    list.SetMsgChecked(near, true);
    EXPECT_FALSE(list.IsRowChecked(1));
    list.SetMsgChecked(kFractional, true);
    EXPECT_TRUE(list.IsRowChecked(1));
    list.SetMultiSelectMode(false);
    EXPECT_FALSE(list.IsRowChecked(1));

    QMap<qint64, bool> receipts{{kBase + 7, true}};
    list.SetMsgReceipt(near, receipts);
    EXPECT_EQ(list.GetMsgInfoList()[1].receiptMap, receipts);

    CMsgInfo confirmed = Msg(kFractional, 1000, 3, "{f}");
    confirmed.fileInfo.fileId = QStringLiteral("f-12");
    list.UpdateMsgInfo(QStringLiteral("{f}"), confirmed);
    EXPECT_EQ(list.GetMsgInfoList()[1].fileInfo.fileId, QStringLiteral("f-12"));
    list.RemoveMsgInfoByReqId(QStringLiteral("{f}"));
    EXPECT_EQ(list.GetMsgInfoList().size(), 1U);
    EXPECT_EQ(list.NumberOfSectionsInTableView(nullptr), 1);
}

namespace {

constexpr qint64 kOwn = 4294967296LL * 5 + 1;

CMsgInfo Said(double id, qint64 sender, const QString& words, qint64 parent = -1, int sendState = 0)
{
    CMsgInfo msg = Msg(id, id > 0 ? 2000 : 1500, 0, id > 0 ? QString() : QStringLiteral("{own}"));
    msg.sender = sender;
    msg.text = words;
    msg.content = QStringLiteral("{\"text\":\"%1\"}").arg(words);
    msg.parentMsgId = parent;
    msg.sendState = sendState;
    return msg;
}

// The words and the shown state of the rows: "words@id" for a message, "words:state" for an unsent row.
QStringList Drawn(MsgListDelegate& list)
{
    QStringList out;
    for (const CMsgInfo& m : list.GetMsgInfoList()) {
        if (m.isDelete || msg_list_rules::IsDivider(m)) {
            continue;
        }
        out << (m.msgId > 0 ? QStringLiteral("%1@%2").arg(m.text).arg(m.msgId - kBase)
                            : QStringLiteral("%1:%2").arg(m.text).arg(m.sendState));
    }
    return out;
}

} // namespace

// A message received while an own row of its words is being sent is drawn as that row until the
// row is answered, fails or goes; only one's own, newer message of the same words and session is.
TEST(MsgListDelegate, AnOwnMessageReceivedWhileItsRowIsSendingIsDrawnAsTheRow)
{
    const struct {
        const char* name;
        CMsgInfo received;
        int rowState; // of the own row
        bool drawnAsRow;
    } cases[] = {
        {"own, same words", Said(kBase + 11, kOwn, "hi"), 1, true},
        {"a colleague's", Said(kBase + 11, kOwn + 1, "hi"), 1, false},
        {"other words", Said(kBase + 11, kOwn, "hello"), 1, false},
        {"at the parent", Said(kBase + 10, kOwn, "hi"), 1, false},
        {"a failed row", Said(kBase + 11, kOwn, "hi"), 2, false},
        {"another session", [] {
             CMsgInfo m = Said(kBase + 11, kOwn, "hi");
             m.sessionId = QStringLiteral("T");
             return m;
         }(), 1, false},
    };
    for (const auto& c : cases) {
        MsgListDelegate list;
        list.SetMsgInfoList({Said(kBase + 9, kOwn, "hi")}, false);
        list.AddMsgInfo(Said(-1500, kOwn, "hi", static_cast<qint64>(kBase) + 10, c.rowState), false);
        QSignalSpy changed(&list, &MsgListDelegate::onRowsShownChanged);
        ASSERT_TRUE(list.AddMsgInfo(c.received, false)) << c.name;
        const QString state = QString::number(c.rowState);
        const QString received = QStringLiteral("%1@%2").arg(c.received.text).arg(c.received.msgId - kBase);
        // The row's parent stands above it, however late it came; a newer message below.
        const bool above = c.received.msgId <= kBase + 10;
        EXPECT_EQ(Drawn(list), c.drawnAsRow ? QStringList({"hi@9", "hi:" + state})
                               : above      ? QStringList({"hi@9", received, "hi:" + state})
                                            : QStringList({"hi@9", "hi:" + state, received}))
            << c.name;
        EXPECT_EQ(changed.size(), c.drawnAsRow ? 1 : 0) << c.name;
    }
}

// The answer decides: the same id leaves one row, another id or a failure shows the message again;
// a message deleted meanwhile stays hidden; a message listed before the row was drawn is not its send.
TEST(MsgListDelegate, TheAnswerOfTheRowDecidesWhatIsDrawn)
{
    const auto paired = [](MsgListDelegate& list) {
        list.SetMsgInfoList({Said(kBase + 9, kOwn, "hi")}, false);
        list.AddMsgInfo(Said(-1500, kOwn, "hi", static_cast<qint64>(kBase) + 9, 1), false);
        list.AddMsgInfo(Said(kBase + 11, kOwn, "hi"), false);
        return Drawn(list) == QStringList({"hi@9", "hi:1"});
    };
    {
        MsgListDelegate list;
        ASSERT_TRUE(paired(list));
        CMsgInfo failed = Said(-1500, kOwn, "hi", static_cast<qint64>(kBase) + 9, 2);
        list.UpdateMsgInfo(failed.reqId, failed);
        EXPECT_EQ(Drawn(list), QStringList({"hi@9", "hi:2", "hi@11"})) << "refused";
        EXPECT_EQ(list.TakeRowsShownChanged(), std::vector<int>({3}));
    }
    {
        MsgListDelegate list;
        ASSERT_TRUE(paired(list));
        CMsgInfo answered = Said(kBase + 12, kOwn, "hi");
        answered.reqId = QStringLiteral("{own}");
        list.UpdateMsgInfo(answered.reqId, answered);
        EXPECT_EQ(Drawn(list), QStringList({"hi@9", "hi@12", "hi@11"})) << "another id";
    }
    {
        MsgListDelegate list;
        ASSERT_TRUE(paired(list));
        // The same id: the row goes and the message is drawn in its place.
        list.HideMsgInfos({}, QStringLiteral("{own}"));
        EXPECT_EQ(Drawn(list), QStringList({"hi@9", "hi@11"})) << "the same id";
    }
    {
        MsgListDelegate list;
        ASSERT_TRUE(paired(list));
        list.HideMsgInfos({kBase + 11});
        list.RemoveMsgInfoByReqId(QStringLiteral("{own}"));
        EXPECT_EQ(Drawn(list), QStringList({"hi@9"})) << "deleted while hidden";
    }
    {
        // Listed before the row was drawn (a resend after it): not its send.
        MsgListDelegate list;
        list.SetMsgInfoList({Said(kBase + 9, kOwn, "hi"), Said(kBase + 11, kOwn, "hi")}, false);
        list.AddMsgInfo(Said(-1500, kOwn, "hi", static_cast<qint64>(kBase) + 9, 1), false);
        EXPECT_EQ(Drawn(list), QStringList({"hi@9", "hi@11", "hi:1"}));
        // A page brings both: the row was drawn before, the message may be its send.
        list.SetMsgInfoList(list.GetMsgInfoList(), false);
        EXPECT_EQ(Drawn(list), QStringList({"hi@9", "hi:1"}));
    }
}

// Several rows in flight: each is drawn as the first later message of its words in list order,
// matched by its content or, where the server wrote the content anew, by its text.
TEST(MsgListDelegate, EachRowInFlightIsDrawnAsTheFirstMessageOfItsWords)
{
    MsgListDelegate list;
    list.SetMsgInfoList({Said(kBase + 9, kOwn, "a")}, false);
    CMsgInfo first = Said(-1500, kOwn, "a", static_cast<qint64>(kBase) + 9, 1);
    CMsgInfo second = Said(-1501, kOwn, "b", static_cast<qint64>(kBase) + 9, 1);
    second.reqId = QStringLiteral("{own-b}");
    CMsgInfo third = Said(-1502, kOwn, "a", static_cast<qint64>(kBase) + 9, 1);
    third.reqId = QStringLiteral("{own-a2}");
    for (const CMsgInfo& row : {first, second, third}) {
        ASSERT_TRUE(list.AddMsgInfo(row, false));
    }
    CMsgInfo rewritten = Said(kBase + 12, kOwn, "a");
    rewritten.content = QStringLiteral("{\"text\":\"a\",\"by\":\"server\"}");
    for (const CMsgInfo& received : {Said(kBase + 10, kOwn, "b"), Said(kBase + 11, kOwn, "a"), rewritten,
                                     Said(kBase + 13, kOwn, "a")}) {
        ASSERT_TRUE(list.AddMsgInfo(received, false));
    }
    EXPECT_EQ(Drawn(list), QStringList({"a@9", "a:1", "b:1", "a:1", "a@13"}));
    std::vector<double> hidden;
    for (const CMsgInfo& m : list.GetMsgInfoList()) {
        if (m.isDelete) {
            hidden.push_back(m.msgId - kBase);
        }
    }
    EXPECT_EQ(hidden, std::vector<double>({10, 11, 12}));
}

// One's own rows keep the order typed: a row answered with the id of the copy the server pushed
// before the answer is drawn where it was typed, above a row typed after it and a colleague's
// message that came meanwhile, and the copy goes; the message is listed once for every look-up by
// id, and a push of it again is refused, wherever the ids of the rows above it stand.
TEST(MsgListDelegate, ARowAnsweredStaysWhereItWasTypedAndTheCopyPushedBeforeItGoes)
{
    MsgListDelegate list;
    list.SetMsgInfoList({Said(kBase + 9, kOwn, "hi")}, false);
    CMsgInfo first = Said(-1500, kOwn, "a", static_cast<qint64>(kBase) + 9, 1);
    CMsgInfo second = Said(-1501, kOwn, "b", static_cast<qint64>(kBase) + 9, 1);
    second.reqId = QStringLiteral("{own-b}");
    ASSERT_TRUE(list.AddMsgInfo(first, false));
    ASSERT_TRUE(list.AddMsgInfo(second, false));
    ASSERT_TRUE(list.AddMsgInfo(Said(kBase + 11, kOwn, "a"), false)); // the push of the first
    ASSERT_TRUE(list.AddMsgInfo(Said(kBase + 12, kOwn + 1, "bob"), false));
    ASSERT_EQ(Drawn(list), QStringList({"hi@9", "a:1", "b:1", "bob@12"}));
    (void)list.TakeRowsShownChanged();

    CMsgInfo answered = Said(kBase + 11, kOwn, "a");
    answered.reqId = first.reqId;
    list.UpdateMsgInfo(first.reqId, answered);
    EXPECT_EQ(Drawn(list), QStringList({"hi@9", "a@11", "b:1", "bob@12"}));
    const CTableIndexPath typedAt = list.IndexPathForReqId(first.reqId);
    EXPECT_EQ(list.IndexPathForMsgId(kBase + 11), typedAt) << "the shown row, not the hidden copy";

    // The second is answered, its push coming after the answer: once, where it was typed.
    CMsgInfo secondAnswered = Said(kBase + 13, kOwn, "b");
    secondAnswered.reqId = second.reqId;
    list.UpdateMsgInfo(second.reqId, secondAnswered);
    EXPECT_FALSE(list.AddMsgInfo(Said(kBase + 13, kOwn, "b"), false));
    EXPECT_FALSE(list.AddMsgInfo(Said(kBase + 11, kOwn, "a"), false));
    EXPECT_EQ(Drawn(list), QStringList({"hi@9", "a@11", "b@13", "bob@12"}));
    // A message older than both still goes by its id.
    ASSERT_TRUE(list.AddMsgInfo(Said(kBase + 10, kOwn + 1, "late"), false));
    EXPECT_EQ(Drawn(list), QStringList({"hi@9", "late@10", "a@11", "b@13", "bob@12"}));
    // A row stands after the message it was written after (its parent), also when that message
    // reaches the chat after the row: the newest of a page the chat had not been given.
    CMsgInfo third = Said(-1502, kOwn, "c", static_cast<qint64>(kBase) + 15, 1);
    third.reqId = QStringLiteral("{own-c}");
    ASSERT_TRUE(list.AddMsgInfo(third, false));
    ASSERT_TRUE(list.AddMsgInfo(Said(kBase + 15, kOwn + 1, "known"), false));
    ASSERT_TRUE(list.AddMsgInfo(Said(kBase + 16, kOwn + 1, "after"), false));
    EXPECT_EQ(Drawn(list), QStringList({"hi@9", "late@10", "a@11", "b@13", "bob@12", "known@15", "c:1", "after@16"}));

    // Another device sent the same words first: the row is drawn for that message until the
    // answer, and its own copy, drawn meanwhile, goes with the answer; the view hears of both.
    MsgListDelegate drawn;
    drawn.SetMsgInfoList({Said(kBase + 9, kOwn, "hi")}, false);
    ASSERT_TRUE(drawn.AddMsgInfo(first, false));
    ASSERT_TRUE(drawn.AddMsgInfo(Said(kBase + 10, kOwn, "a"), false));
    ASSERT_TRUE(drawn.AddMsgInfo(Said(kBase + 11, kOwn, "a"), false));
    ASSERT_EQ(Drawn(drawn), QStringList({"hi@9", "a:1", "a@11"}));
    (void)drawn.TakeRowsShownChanged();
    QSignalSpy changed(&drawn, &MsgListDelegate::onRowsShownChanged);
    drawn.UpdateMsgInfo(first.reqId, answered);
    EXPECT_EQ(Drawn(drawn), QStringList({"hi@9", "a@11", "a@10"}));
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(drawn.TakeRowsShownChanged(), std::vector<int>({2, 3, 4}));
}
