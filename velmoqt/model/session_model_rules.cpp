#include "session_model_rules.h"

#include <QDateTime>
#include "client_utils/session_id.h"
#include "client_utils/untrusted_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace session_rules {

double FirstIdToFetch(double msgId, qint64 storedMax, double lowestPushed)
{
    double first = msgId - static_cast<double>(storedMax) > 1.0 ? static_cast<double>(storedMax) + 1.0 : msgId;
    first = std::min(first, lowestPushed);
    return std::max(first, msgId - static_cast<double>(kMaxFetchIds - 1));
}

qint64 GapBeforeSentId(qint64 previousMax, qint64 serverId)
{
    return previousMax != 0 && serverId - previousMax >= 2 ? serverId - 1 : 0;
}

bool ClampPage(double from, double to, const CSessionInfo& session, double& realFrom, double& realTo)
{
    realFrom = std::max(from, static_cast<double>(session.firstMsgIdLocal) + 1.0);
    realTo = std::min(to, static_cast<double>(session.maxMsgId));
    return realFrom <= realTo;
}

double LowestUnsentParent(double from, const CSessionInfo& session)
{
    // Below any 64-bit id, and still one once cut to a whole number.
    constexpr double kBelowAny = -9.0e18;
    return from <= static_cast<double>(session.firstMsgIdLocal) + 1.0 ? kBelowAny : from;
}

int32_t UnreadCount(const CSessionInfo& session, bool withVisibility)
{
    const qint64 read = withVisibility ? std::max(session.lastReadMsgId, session.firstMsgIdLocal)
                                       : session.lastReadMsgId;
    const qint64 count = session.maxMsgId - (withVisibility ? session.visibility : 0) - read;
    return static_cast<int32_t>(std::clamp<qint64>(count, 0, std::numeric_limits<int32_t>::max()));
}

qint64 RowTime(const CSessionInfo& session)
{
    return BoundedRowTime(session.activeTime != 0 ? session.activeTime : session.version * 1000,
                          QDateTime::currentMSecsSinceEpoch());
}

qint64 BoundedRowTime(qint64 time, qint64 nowMs)
{
    return std::min(time, nowMs);
}

bool IsLocalWindowEmpty(const CSessionInfo& session)
{
    return (session.uiFirstMsgId == session.uiMaxMsgId && session.uiMaxMsgId == session.maxMsgId) ||
           session.uiMaxMsgId < session.uiFirstMsgId;
}

bool IsCleared(const CSessionInfo& session)
{
    return session.remMsgId >= session.maxMsgId;
}

bool KeyGoesBefore(const RowOrderKey& a, const RowOrderKey& b)
{
    if (a.pinned && b.pinned) {
        return std::max(a.stickTime, a.time) > std::max(b.stickTime, b.time);
    }
    if (a.pinned != b.pinned) {
        return a.pinned;
    }
    if (a.leads != b.leads) {
        return a.leads;
    }
    return a.time > b.time;
}

RowOrderKey OrderKeyOf(const RecentSessShowInfo& row)
{
    return {row.stickTime != 0, row.stickTime, ClientUtils::IsFileAssistantSessId(row.sessionId), row.time};
}

RowOrderKey OrderKeyOf(const SessionItemInfo& item)
{
    return {item.isSticky, item.stickyTime, ClientUtils::IsFileAssistantSessId(item.sessionId), item.activeTime};
}

bool RowGoesBefore(const RecentSessShowInfo& a, const RecentSessShowInfo& b)
{
    return KeyGoesBefore(OrderKeyOf(a), OrderKeyOf(b));
}

StickySessInfoList ParseStickSessJson(const QString& json)
{
    StickySessInfoList list;
    const QJsonObject object = ClientUtils::ParseUntrustedJson(json.toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        list.push_back({it.key(), it.value().toVariant().toLongLong()});
    }
    return list;
}

void ApplySticky(const StickySessInfoList& sticky, RecentSessShowInfo& row)
{
    for (const StickySessInfo& entry : sticky) {
        if (entry.sessionId == row.sessionId) {
            row.isSticky = true;
            row.stickTime = entry.stickTime;
        }
    }
}

} // namespace session_rules
