/*
 * Stateless helpers for group chat sessions: they judge member limits, spot changes between two
 * snapshots, and turn announcements and modifier lists into JSON text and back. Each works only
 * from its arguments, and the two parsers write into an object the caller supplies. Each parser
 * reads the keys its matching builder writes, so a key renamed on one side must be renamed on the
 * other. The gid set filled from modifier JSON has the form the announcement permission check
 * takes.
 */
#include "session_model_admin_rules.h"

#include "client_utils/untrusted_json.h"
#include "data/json_read.h"
#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <algorithm>
#include <iterator>

namespace session_rules {

// Returns the text to show the user, or an empty string when nothing stands in the way. The order
// of the tests matters, because negative, zero and very small limits have meanings of their own
// and must be handled before the count is compared.
QString MemberLimitRefusal(int limit, qint64 memberCount, LimitUse use)
{
    if (limit < 0) {
        return QCoreApplication::translate("CSessionModel", "Failed to create, permission was not obtained");
    }
    // Zero means no cap, so any member count passes.
    if (limit == 0) {
        return {};
    }
    // A limit of 1 or 2 refuses whatever the count is, even for a single member.
    if (limit <= 2) {
        return QCoreApplication::translate("CSessionModel",
                                           "No permission to create groups, please contact the administrator.");
    }
    // The limit itself is still allowed: with limit 50, 50 members pass and 51 are refused.
    if (memberCount <= limit) {
        return {};
    }
    if (use == LimitUse::Create) {
        return QCoreApplication::translate(
                   "CSessionModel", "Failed to create, more than %1 of group participants is not supported")
            .arg(limit);
    }
    return QCoreApplication::translate(
               "CSessionModel",
               "Failed to update chat session members. More than %1 of group participants is not supported")
        .arg(limit);
}

bool OpenAnswerChanged(const CUserInfoList& before, const IMShowInfo& beforeShow, const CUserInfoList& after,
                       const IMShowInfo& afterShow)
{
    // The four-iterator form also compares lengths, so a longer or shorter list is safe and counts
    // as a change. Position matters too: gids 1, 2 against 2, 1 are reported as changed.
    const bool sameMembers = std::equal(before.begin(), before.end(), after.begin(), after.end(),
                                        [](const CUserInfo& a, const CUserInfo& b) { return a.gid == b.gid; });
    return !sameMembers || beforeShow.title != afterShow.title;
}

// Both lists must be sorted ascending by QString's operator<, as std::set_difference requires. For
// old a, b, c and fresh b, d the result is a; the newly added d is not reported.
std::vector<QString> RemovedIds(const std::vector<QString>& old, const std::vector<QString>& fresh)
{
    std::vector<QString> removed;
    std::set_difference(old.begin(), old.end(), fresh.begin(), fresh.end(), std::back_inserter(removed));
    return removed;
}

QString MakeAnnouncementJson(qint64 gid, qint64 timeMs, const QString& title, const QString& content,
                             bool isNeedCheck)
{
    QJsonObject object{{QStringLiteral("gid"), gid},
                       {QStringLiteral("time"), timeMs},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("content"), content}};
    // Empty content marks a deletion, so the object carries either isNeedCheck or deleteFlag,
    // never both.
    if (!content.isEmpty()) {
        object.insert(QStringLiteral("isNeedCheck"), isNeedCheck);
    } else {
        object.insert(QStringLiteral("deleteFlag"), true);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Fields missing from the JSON keep the value info already had, and a false return leaves info
// untouched.
bool ParseAnnouncementJson(const QString& text, GroupAnnouncementInfo& info)
{
    QJsonParseError error{};
    const QJsonDocument doc = ClientUtils::ParseUntrustedJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        ZLOG_ERROR << "parser announcement json error";
        return false;
    }
    const QJsonObject object = doc.object();
    // Ids through a variant: 64-bit values survive.
    if (object.contains(QLatin1String("gid"))) {
        info.gid = object.value(QLatin1String("gid")).toVariant().toLongLong();
    }
    if (object.contains(QLatin1String("time"))) {
        info.time = object.value(QLatin1String("time")).toVariant().toLongLong();
    }
    if (object.contains(QLatin1String("title"))) {
        info.title = JsonToName(object.value(QLatin1String("title")));
    }
    if (object.contains(QLatin1String("content"))) {
        info.content = JsonText(object.value(QLatin1String("content")), ClientUtils::OutsideField::Text);
    }
    if (object.contains(QLatin1String("isNeedCheck"))) {
        info.isNeedCheck = object.value(QLatin1String("isNeedCheck")).toBool();
    }
    return true;
}

QString MakeModifiersJson(const std::set<qint64>& gids)
{
    QJsonArray list;
    for (const qint64 gid : gids) {
        list.append(gid);
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("gids"), list}}).toJson(QJsonDocument::Compact));
}

// Adds to gids without clearing it, so the caller passes an empty set unless a merge is wanted.
bool ParseModifiersJson(const QString& text, std::set<qint64>& gids)
{
    QJsonParseError error{};
    const QJsonDocument doc = ClientUtils::ParseUntrustedJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        ZLOG_ERROR << "parser announcement json error";
        return false;
    }
    const QJsonObject object = doc.object();
    if (!object.contains(QLatin1String("gids"))) {
        return false;
    }
    for (const QJsonValue& value : JsonArray(object.value(QLatin1String("gids")))) {
        // A value that does not convert to a number becomes 0, a gid that MayWriteAnnouncement
        // turns down.
        gids.insert(value.toVariant().toLongLong());
    }
    return true;
}

bool MayWriteAnnouncement(qint64 gid, const CSessionInfo& session, const std::set<qint64>& modifiers)
{
    // Must come first: an unset gid of 0 would otherwise match an initiator that is also 0, or a 0
    // in either set.
    if (gid == 0) {
        return false;
    }
    return gid == session.initiator || session.adminList.count(gid) != 0 || modifiers.count(gid) != 0;
}

} // namespace session_rules
