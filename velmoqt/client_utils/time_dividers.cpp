/*
 * Copies a message list and puts time dividers in between, comparing each send time with that of
 * the message just before it.
 */
#include "time_dividers.h"

#include <cstdlib>

namespace {
constexpr qint64 kDividerGapMs = 60000;
}

std::vector<CMsgInfo> InsertTimeDividers(const std::vector<CMsgInfo>& messages)
{
    std::vector<CMsgInfo> result;
    result.reserve(messages.size() * 2);
    qint64 previousTime = -1;
    for (const CMsgInfo& msg : messages) {
        // The distance is absolute, so a jump back in time counts too. Exactly 60000 ms gives no
        // divider; 60001 does.
        if (std::llabs(msg.sendTime - previousTime) > kDividerGapMs && msg.msgType != kMsgTypeHistoryTip) {
            CMsgInfo divider;
            divider.msgType = kMsgTypeTimeDivider;
            divider.sendTime = msg.sendTime;
            result.push_back(divider);
        }
        result.push_back(msg);
        // A history tip also sets the time, so a message within a minute of it gets no divider.
        previousTime = msg.sendTime;
    }
    return result;
}
