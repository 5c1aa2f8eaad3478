/*
 * Turns a plain message list into table rows and decides where a single new row belongs.
 * ConvertMsgList adds the time dividers and drops neighbouring duplicates; InsertPosition places
 * one message or divider in such a list, or refuses it with -1. The two key functions name a load
 * request by session and message id. Nothing here keeps state.
 */
#include "msg_list_rules.h"

#include "client_utils/time_dividers.h"

#include <cmath>

namespace msg_list_rules {

bool IsDivider(const CMsgInfo& msg)
{
    return msg.msgType == kMsgTypeTimeDivider;
}

CMsgInfo MakeDivider(qint64 sendTime)
{
    CMsgInfo divider;
    divider.msgType = kMsgTypeTimeDivider;
    divider.sendTime = sendTime;
    divider.msgId = 0;
    return divider;
}

namespace {

// Type and time must agree first. Dividers then match; messages also need the same positive msgId
// or the same non-empty reqId, so two messages without either stay separate.
bool SameEntry(const CMsgInfo& a, const CMsgInfo& b)
{
    if (a.msgType != b.msgType || a.sendTime != b.sendTime) {
        return false;
    }
    if (IsDivider(a)) {
        return true;
    }
    if (a.msgId > 0 && a.msgId == b.msgId) {
        return true;
    }
    return !a.reqId.isEmpty() && a.reqId == b.reqId;
}

} // namespace

std::vector<CMsgInfo> ConvertMsgList(const std::vector<CMsgInfo>& list, bool hideHistoryTip)
{
    std::vector<CMsgInfo> out;
    // Tips go before the dividers are inserted, so a hidden tip cannot bring a divider with it.
    if (hideHistoryTip) {
        std::vector<CMsgInfo> kept;
        kept.reserve(list.size());
        for (const CMsgInfo& msg : list) {
            if (msg.msgType != kMsgTypeHistoryTip) {
                kept.push_back(msg);
            }
        }
        out = InsertTimeDividers(kept);
    } else {
        out = InsertTimeDividers(list);
    }
    std::vector<CMsgInfo> merged;
    merged.reserve(out.size());
    for (CMsgInfo& msg : out) {
        // Compares with the last kept row only, so duplicates must be neighbours to be merged.
        if (!merged.empty() && SameEntry(merged.back(), msg)) {
            continue;
        }
        merged.push_back(std::move(msg));
    }
    return merged;
}

// A divider goes to the end, or nowhere (-1) if a row is as late or later. With message ids 10 and
// 12, id 11 goes to index 1, 12 gives -1 and 13 goes to the end. A message without an id goes to
// the end unless its reqId is already listed.
int InsertPosition(const std::vector<CMsgInfo>& list, const CMsgInfo& msg)
{
    const int count = static_cast<int>(list.size());
    if (IsDivider(msg)) {
        for (const CMsgInfo& row : list) {
            if (row.sendTime >= msg.sendTime) {
                return -1;
            }
        }
        return count;
    }
    for (int i = 0; i < count; ++i) {
        const CMsgInfo& row = list[static_cast<size_t>(i)];
        if (msg.msgId > 0) {
            if (!IsDivider(row) && row.msgId > msg.msgId) {
                return i;
            }
            if (row.msgId >= msg.msgId) {
                return -1;
            }
        } else if (!msg.reqId.isEmpty() && row.reqId == msg.reqId) {
            return -1;
        }
    }
    return count;
}

QString TopLoadKey(const QString& sessionId, double msgId)
{
    const double whole = std::trunc(msgId);
    const auto fraction = static_cast<qint64>(std::llround((msgId - whole) * 1000000));
    return sessionId + QLatin1Char('-') + QString::number(static_cast<qint64>(whole)) + QLatin1Char('.') +
           QString::number(fraction);
}

QString BottomLoadKey(const QString& sessionId, qint64 msgId)
{
    return sessionId + QLatin1Char('-') + QString::number(msgId) + QStringLiteral(".0");
}

} // namespace msg_list_rules
