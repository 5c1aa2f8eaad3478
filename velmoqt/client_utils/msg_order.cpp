#include "client_utils/msg_order.h"

#include "data/msg_info.h"

#include <tuple>

namespace ClientUtils {

namespace {

// A server message is placed by its own id, any other by its parent's and after it: a row written
// after a message stands after it whatever the server's and this client's clocks say (the parent
// carries the server's time, the row the client's). Rows of one parent keep their local order, by
// their send time. Comparing these keys makes the whole relation a strict weak ordering.
std::tuple<double, int, qint64> OrderKey(const CMsgInfo& msg)
{
    if (msg.msgId > 0) {
        return {msg.msgId, 0, msg.sendTime};
    }
    return {static_cast<double>(msg.parentMsgId), 1, msg.sendTime};
}

} // namespace

bool MsgLessThan(const CMsgInfo& a, const CMsgInfo& b)
{
    return OrderKey(a) < OrderKey(b);
}

bool MsgGreaterThan(const CMsgInfo& a, const CMsgInfo& b)
{
    return MsgLessThan(b, a);
}

} // namespace ClientUtils
