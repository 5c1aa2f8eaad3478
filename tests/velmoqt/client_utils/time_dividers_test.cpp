#include "client_utils/time_dividers.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kBase = 1700000000000; // real send times are far from the starting -1

CMsgInfo At(qint64 offset, int32_t msgType = kMsgTypeText)
{
    CMsgInfo msg;
    msg.sendTime = kBase + offset;
    msg.msgType = msgType;
    msg.msgId = static_cast<double>(offset + 1);
    return msg;
}

// The list as "D<time>" for dividers and "M<time>" for messages.
std::vector<std::string> Shape(const std::vector<CMsgInfo>& list)
{
    std::vector<std::string> shape;
    for (const CMsgInfo& msg : list) {
        const bool divider = msg.msgType == kMsgTypeTimeDivider;
        EXPECT_TRUE(!divider || msg.msgId == 0.0);
        shape.push_back((divider ? "D" : "M") + std::to_string(msg.sendTime - kBase));
    }
    return shape;
}

using Shapes = std::vector<std::string>;

} // namespace

TEST(TimeDividersTest, DividersWhereTimeMovesMoreThanAMinute)
{
    EXPECT_TRUE(InsertTimeDividers({}).empty());
    EXPECT_EQ(Shape(InsertTimeDividers({At(0), At(60000)})), (Shapes{"D0", "M0", "M60000"}));
    EXPECT_EQ(Shape(InsertTimeDividers({At(0), At(60001)})), (Shapes{"D0", "M0", "D60001", "M60001"}));
    // Going back in time by more than a minute also gets one.
    EXPECT_EQ(Shape(InsertTimeDividers({At(200000), At(100000)})),
        (Shapes{"D200000", "M200000", "D100000", "M100000"}));
}

TEST(TimeDividersTest, HistoryTipGetsNoDividerButCountsAsPreviousTime)
{
    const auto list = InsertTimeDividers({At(500000, kMsgTypeHistoryTip), At(530000), At(700000)});
    EXPECT_EQ(Shape(list), (Shapes{"M500000", "M530000", "D700000", "M700000"}));
}
