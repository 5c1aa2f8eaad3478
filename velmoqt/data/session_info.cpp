/*
 * Fills a session record from two shapes of server entry: a nested one, with the session's own
 * fields under "commSession", and a flat history snippet. Both write into the existing record, so
 * the locally held firstMsgIdLocal must be set beforehand, as the interface's first position is
 * taken from it. Most absent numbers become 0, while the member sets only grow.
 */
#include "session_info.h"

#include "json_read.h"

#include <QJsonArray>

namespace {

void AddIds(const QJsonValue& array, std::set<qint64>& ids)
{
    // Anything but an array reads as empty and adds nothing; repeated ids collapse in the set.
    const QJsonArray items = array.toArray();
    for (const QJsonValue& item : items) {
        ids.insert(JsonToInt64(item));
    }
}

} // namespace

void CSessionInfo::ParseFromJson(const QJsonObject& entry)
{
    firstMsgId = JsonToInt64(entry.value(QLatin1String("firstMsgId")));
    lastReadMsgId = JsonToInt64(entry.value(QLatin1String("lastReadMsgId")));
    remMsgId = JsonToInt64(entry.value(QLatin1String("remMsgId")));
    sessionRight = entry.value(QLatin1String("sessionRight")).toInt();
    visibility = entry.value(QLatin1String("visibility")).toInt();

    const QJsonObject session = entry.value(QLatin1String("commSession")).toObject();
    sessionId = JsonRaw(session.value(QLatin1String("sessionId")));
    // Without this field the right already held stays, unlike the plain reads around it, which
    // fall back to 0.
    if (session.contains(QLatin1String("right"))) {
        right = session.value(QLatin1String("right")).toInt();
    }
    if (session.value(QLatin1String("isDeptGroup")).toBool()) {
        const int deptId = session.value(QLatin1String("belongDeptId")).toInt();
        // A missing department id also reads as 0 and gives 2; an id of 12 gives 3. A negative id,
        // or a session that is no department group, leaves groupType as it was.
        if (deptId == 0) {
            groupType = 2;
        } else if (deptId > 0) {
            groupType = 3;
        }
    }
    type = session.value(QLatin1String("type")).toInt();
    isGroup = session.value(QLatin1String("isGroup")).toBool();
    maxMsgId = JsonToInt64(session.value(QLatin1String("maxMsgId")));
    activeTime = JsonToInt64(session.value(QLatin1String("activeTime")));
    version = JsonToInt64(session.value(QLatin1String("version")));
    title = JsonToName(session.value(QLatin1String("title")));
    initiator = JsonToInt64(session.value(QLatin1String("initiator")));

    uiFirstMsgId = firstMsgIdLocal;
    uiMaxMsgId = maxMsgId;
    // The read position never lies before the local first message: with firstMsgIdLocal 500 and a
    // server position of 320 it becomes 500.
    if (firstMsgIdLocal > lastReadMsgId) {
        lastReadMsgId = firstMsgIdLocal;
    }
    AddIds(session.value(QLatin1String("member")), members);
    AddIds(session.value(QLatin1String("adminList")), adminList);
}

void CSessionInfo::UpdateFromJson(const QJsonObject& entry)
{
    activeTime = JsonToInt64(entry.value(QLatin1String("activeTime")));
    firstMsgId = JsonToInt64(entry.value(QLatin1String("firstMsgId")));
    uiFirstMsgId = firstMsgIdLocal;
    lastReadMsgId = JsonToInt64(entry.value(QLatin1String("lastReadMsgId")));
    maxMsgId = JsonToInt64(entry.value(QLatin1String("maxMsgId")));
    // Unsigned on the wire; the bits are kept as they are.
    remMsgId = static_cast<qint64>(entry.value(QLatin1String("remMsgId")).toVariant().toULongLong());
    version = JsonToInt64(entry.value(QLatin1String("version")));
    // The snippet's visibility replaces the stored one when merged: read it, or a restart would
    // count the hidden messages as unread.
    if (entry.contains(QLatin1String("visibility"))) {
        visibility = entry.value(QLatin1String("visibility")).toInt();
    }
    sessionId = JsonRaw(entry.value(QLatin1String("sessionId")));
    // Ids are only added, so a member absent from the snippet stays in the set.
    AddIds(entry.value(QLatin1String("member")), members);
}
