#include "client_utils/msg_order.h"
#include "data/msg_info.h"

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ClientUtils;

namespace {

CMsgInfo Server(double id, qint64 time)
{
    CMsgInfo msg;
    msg.msgId = id;
    msg.sendTime = time;
    return msg;
}

CMsgInfo Local(qint64 parent, qint64 time)
{
    CMsgInfo msg;
    msg.msgId = -double(time);
    msg.parentMsgId = parent;
    msg.sendTime = time;
    return msg;
}

// Each message named by its send time, which the cases keep distinct.
std::vector<qint64> Times(const std::vector<CMsgInfo>& list)
{
    std::vector<qint64> times;
    for (const CMsgInfo& msg : list) {
        times.push_back(msg.sendTime);
    }
    return times;
}

TEST(MsgOrder, ServerAndLocalMessages)
{
    std::vector<CMsgInfo> list = {Server(5, 50), Server(3, 30), Server(9, 90)};
    std::sort(list.begin(), list.end(), MsgLessThan);
    EXPECT_EQ(Times(list), (std::vector<qint64>{30, 50, 90}));
    std::sort(list.begin(), list.end(), MsgGreaterThan);
    EXPECT_EQ(Times(list), (std::vector<qint64>{90, 50, 30}));

    // After its parent 5 whether written later or, by its clock, earlier; before the next server message.
    list = {Server(9, 90), Local(5, 60), Server(5, 50), Server(3, 30), Local(5, 45)};
    std::sort(list.begin(), list.end(), MsgLessThan);
    EXPECT_EQ(Times(list), (std::vector<qint64>{30, 50, 45, 60, 90}));

    // Same parent: by send time; different parents: the smaller parent first.
    list = {Local(7, 200), Local(5, 300), Local(7, 100)};
    std::sort(list.begin(), list.end(), MsgLessThan);
    EXPECT_EQ(Times(list), (std::vector<qint64>{300, 100, 200}));
}

TEST(MsgOrder, IrreflexiveAndMirrored)
{
    for (const CMsgInfo& msg : {Server(5, 50), Local(5, 60), Server(0, 10)}) {
        EXPECT_FALSE(MsgLessThan(msg, msg));
        EXPECT_FALSE(MsgGreaterThan(msg, msg));
    }
    EXPECT_TRUE(MsgLessThan(Server(3, 30), Server(5, 50)));
    EXPECT_TRUE(MsgGreaterThan(Server(5, 50), Server(3, 30)));
}

// Random lists with every awkward kind mixed in: messages without an id, equal ids, equal send
// times, parents that name no message in the list.
std::vector<CMsgInfo> RandomMessages(QRandomGenerator& random, int count)
{
    std::vector<CMsgInfo> list;
    for (int i = 0; i < count; ++i) {
        const qint64 time = random.bounded(8);
        const qint64 id = random.bounded(6);
        switch (random.bounded(4)) {
        case 0:
            list.push_back(Server(double(id + 1), time));
            break;
        case 1:
            list.push_back(Local(id, time));
            break;
        case 2: {
            CMsgInfo msg = Local(id, time);
            msg.msgId = 0; // no id at all
            list.push_back(msg);
            break;
        }
        default:
            list.push_back(Local(id, time));
            list.back().msgId = -0.5 - double(random.bounded(3));
            break;
        }
    }
    return list;
}

TEST(MsgOrder, StrictWeakOrderingOverRandomSets)
{
    QRandomGenerator random(1142);
    for (int round = 0; round < 40; ++round) {
        const std::vector<CMsgInfo> list = RandomMessages(random, 24);
        const auto less = MsgLessThan;
        const auto equivalent = [&](const CMsgInfo& a, const CMsgInfo& b) { return !less(a, b) && !less(b, a); };
        for (const CMsgInfo& a : list) {
            ASSERT_FALSE(less(a, a));
            for (const CMsgInfo& b : list) {
                ASSERT_FALSE(less(a, b) && less(b, a));
                ASSERT_EQ(MsgGreaterThan(a, b), less(b, a));
                for (const CMsgInfo& c : list) {
                    if (less(a, b) && less(b, c)) {
                        ASSERT_TRUE(less(a, c));
                    }
                    if (equivalent(a, b) && equivalent(b, c)) {
                        ASSERT_TRUE(equivalent(a, c));
                    }
                }
            }
        }
        std::vector<CMsgInfo> sorted = list;
        std::sort(sorted.begin(), sorted.end(), MsgLessThan);
        ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), MsgLessThan));
        std::sort(sorted.begin(), sorted.end(), MsgGreaterThan);
        ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), MsgGreaterThan));
    }
}

TEST(MsgOrder, KeepsEveryOrderBetweenWellFormedMessages)
{
    // The rules between server messages with distinct ids and local ones, checked directly.
    QRandomGenerator random(7);
    for (int i = 0; i < 2000; ++i) {
        const CMsgInfo server = Server(double(random.bounded(1, 6)), random.bounded(8));
        const CMsgInfo other = Server(double(random.bounded(1, 6)), random.bounded(8));
        const CMsgInfo local = Local(random.bounded(1, 6), random.bounded(8));
        const CMsgInfo local2 = Local(random.bounded(1, 6), random.bounded(8));
        if (server.msgId != other.msgId) {
            ASSERT_EQ(MsgLessThan(server, other), server.msgId < other.msgId);
        }
        if (server.msgId != double(local.parentMsgId)) {
            ASSERT_EQ(MsgLessThan(server, local), server.msgId < double(local.parentMsgId));
            ASSERT_EQ(MsgLessThan(local, server), double(local.parentMsgId) < server.msgId);
        } else {
            ASSERT_TRUE(MsgLessThan(server, local));
            ASSERT_FALSE(MsgLessThan(local, server));
        }
        if (local.parentMsgId != local2.parentMsgId) {
            ASSERT_EQ(MsgLessThan(local, local2), local.parentMsgId < local2.parentMsgId);
        } else {
            ASSERT_EQ(MsgLessThan(local, local2), local.sendTime < local2.sendTime);
        }
    }
}

// A crash between sends: message 40 settled with the server's time, the two typed after it left
// unsent and re-parented to it with this client's times, a colleague's 41 written meanwhile. The
// rows stand after 40 and before 41 in typed order, with the client's clock behind the server's,
// equal to it or ahead of it.
TEST(MsgOrder, RowsFollowTheirParentWhateverTheClocksSay)
{
    constexpr qint64 kServerTime = 1765000000000;
    const auto names = [](const std::vector<CMsgInfo>& list) {
        QStringList out;
        for (const CMsgInfo& msg : list) {
            out << (msg.msgId > 0 ? QStringLiteral("s%1").arg(qint64(msg.msgId))
                                  : QStringLiteral("typed%1").arg(msg.reqId));
        }
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const qint64 skews[] = {-3600000, -5000, -1, 0, 1, 5000, 3600000};
    for (const qint64 skew : skews) {
        SCOPED_TRACE(skew);
        CMsgInfo first = Local(40, kServerTime + skew + 1);
        first.reqId = QStringLiteral("1");
        CMsgInfo second = Local(40, kServerTime + skew + 2);
        second.reqId = QStringLiteral("2");
        std::vector<CMsgInfo> list = {second, Server(41, kServerTime + 1), first, Server(40, kServerTime),
                                      Server(39, kServerTime - 10)};
        std::sort(list.begin(), list.end(), MsgLessThan);
        EXPECT_EQ(names(list), "s39 s40 typed1 typed2 s41");
        std::sort(list.begin(), list.end(), MsgGreaterThan);
        EXPECT_EQ(names(list), "s41 typed2 typed1 s40 s39");
    }
}

} // namespace
