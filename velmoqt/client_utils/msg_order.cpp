#include "client_utils/msg_order.h"

#include "data/msg_info.h"

#include <tuple>

namespace ClientUtils {

namespace {

// A server message is placed by its own id, any other by its parent's; at the same place the
// send time decides, and at the same time the server message comes first. Comparing these
// keys keeps every order the two kinds have between them and makes the whole relation a
// strict weak ordering.
std::tuple<double, qint64, int> OrderKey(const CMsgInfo& msg)
{
    if (msg.msgId > 0) {
        return {msg.msgId, msg.sendTime, 0};
    }
    return {static_cast<double>(msg.parentMsgId), msg.sendTime, 1};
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
