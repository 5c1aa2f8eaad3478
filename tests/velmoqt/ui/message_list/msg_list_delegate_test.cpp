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
