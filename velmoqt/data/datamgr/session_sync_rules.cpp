/*
 * Holds the rules for bringing server answers together with stored data: configuration answers,
 * mute and word-list texts, session snippets, message numbering and avatar age. For the session
 * list, AppendNewSnippets joins the pages, IsDroppedSnippet sorts out removed sessions, and
 * MergeSnippetList either merges a snippet through MergeSnippet or names the session for a full
 * fetch. FindRenumberAnchor compares server and stored messages through two callbacks. The
 * functions keep no state between calls.
 */
#include "session_sync_rules.h"

#include "client_utils/untrusted_json.h"
#include "data/json_read.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace session_data {

CfgAnswer ClassifyCfgAnswer(bool ok, int code, qint64 outVersion)
{
    if (ok) {
        // A success without a positive version brings nothing to store, so it counts like an
        // unchanged configuration.
        return outVersion > 0 ? CfgAnswer::Fresh : CfgAnswer::KeepStored;
    }
    return (code == kCfgNotChanged || code == kCfgNoKey) ? CfgAnswer::KeepStored : CfgAnswer::Failed;
}

QString PackMuteJson(const SessMuteInfo& info)
{
    // The ids are written only while mute is on; with mute off the list is empty even if info
    // still holds some.
    QStringList gids;
    if (info.mute) {
        for (const qint64 gid : info.gids) {
            gids << QString::number(gid);
        }
    }
    // Written by hand: the peers read "mute" first.
    return QStringLiteral("{\"mute\":%1,\"gids\":[%2]}")
        .arg(info.mute ? QStringLiteral("true") : QStringLiteral("false"), gids.join(QLatin1Char(',')));
}

void ParseMuteJson(const QString& text, SessMuteInfo& info)
{
    // Unreadable text gives an empty object, which reads as not muted and without ids. Ids are
    // added to those already in info, so pass a fresh one to get just the text's.
    const QJsonObject object = ClientUtils::ParseUntrustedJson(text.toUtf8()).object();
    info.mute = object.value(QLatin1String("mute")).toBool(false);
    for (const QJsonValue gid : object.value(QLatin1String("gids")).toArray()) {
        info.gids.insert(JsonToInt64(gid));
    }
}

bool ParseSentiveWordsInfo(const QString& text, SentiveWordsInfo& info)
{
    QJsonParseError error{};
    const QJsonDocument document = ClientUtils::ParseUntrustedJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        ZLOG_ERROR << "parser login json error";
        return false;
    }
    const QJsonObject object = document.object();
    // The switch is read as a number: 1 turns it on, while a JSON true yields 0 here and counts as
    // off.
    info.onOff = object.value(QLatin1String("onOff")).toInt() > 0;
    info.version = JsonToInt64(object.value(QLatin1String("version")));
    // When the switch is off, interceptMode and words keep whatever the caller had in them. When
    // the text cannot be parsed, info is not touched at all.
    if (info.onOff) {
        info.interceptMode = object.value(QLatin1String("interceptMode")).toInt();
        info.words.clear();
        for (const QJsonValue word : object.value(QLatin1String("words")).toArray()) {
            info.words.push_back(word.toString());
        }
    }
    return true;
}

bool SameMsgId(double a, double b)
{
    // Ids are doubles and may carry fractions, so they are compared with a small tolerance: 5 and
    // 5.5 stay different, while a rounding error does not matter.
    return std::fabs(a - b) < 1e-7;
}

// Pages can overlap when a session moves in the server's list between two requests. The entry seen
// first stays, and repeats within one page are skipped as well.
void AppendNewSnippets(QVector<CSessionInfo>& to, const QVector<CSessionInfo>& page)
{
    QSet<QString> have;
    for (const CSessionInfo& session : to) {
        have.insert(session.sessionId);
    }
    for (const CSessionInfo& session : page) {
        if (!have.contains(session.sessionId)) {
            have.insert(session.sessionId);
            to.push_back(session);
        }
    }
}

bool IsDroppedSnippet(const CSessionInfo& snippet)
{
    // With a remMsgId of 10, a session whose highest id is 10 is dropped, and one that has reached
    // 11 is kept. Two zeros also count as dropped.
    return snippet.remMsgId >= snippet.maxMsgId;
}

CSessionInfo MergeSnippet(const CSessionInfo& server, const CSessionInfo& stored)
{
    // Starts from the stored record, so fields not set below keep their local values.
    CSessionInfo merged = stored;
    const qint64 gap = server.maxMsgId - stored.maxMsgId;
    // So far apart, the two numberings are not comparable and the larger id proves nothing. The
    // server's values win even when lower: 50000 stored and 20 on the server gives 20.
    if (gap > kMaxNetRange || gap < -kMaxNetRange) {
        merged.maxMsgId = server.maxMsgId;
        merged.activeTime = server.activeTime;
        merged.version = server.version;
        merged.lastReadMsgId = server.lastReadMsgId;
        merged.firstMsgId = server.firstMsgId;
        merged.visibility = server.visibility;
        merged.remMsgId = server.remMsgId;
        return merged;
    }
    // One position ahead on the server is enough to enter, but each field still takes its own
    // maximum, so a read position that is further along locally does not fall back.
    const bool ahead = server.maxMsgId > stored.maxMsgId || server.activeTime > stored.activeTime ||
                       server.lastReadMsgId > stored.lastReadMsgId || server.firstMsgId > stored.firstMsgId;
    if (ahead) {
        merged.maxMsgId = std::max(server.maxMsgId, stored.maxMsgId);
        merged.activeTime = std::max(server.activeTime, stored.activeTime);
        merged.lastReadMsgId = std::max(server.lastReadMsgId, stored.lastReadMsgId);
        merged.firstMsgId = std::max(server.firstMsgId, stored.firstMsgId);
        if (server.firstMsgId > stored.firstMsgId) {
            merged.uiFirstMsgId = server.firstMsgId;
        }
        // The ui values follow only when the server is ahead: with 90 stored and 95 on the server,
        // uiMaxMsgId becomes 95; the other way round it stays as stored.
        if (server.maxMsgId > stored.maxMsgId) {
            merged.uiMaxMsgId = server.maxMsgId;
        }
    }
    merged.visibility = server.visibility;
    if (merged.uiMaxMsgId == 0) {
        ZLOG_INFO << "uimaxMsgid is 0";
    }
    return merged;
}

void MergeSnippetList(const QVector<CSessionInfo>& server, const std::vector<CSessionInfo>& stored,
                      QVector<CSessionInfo>& merged, QVector<QString>& refetch)
{
    // Sorted by id, so that both result lists come out in a fixed order whatever order the server
    // used.
    QVector<CSessionInfo> ordered = server;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CSessionInfo& a, const CSessionInfo& b) { return a.sessionId < b.sessionId; });
    // Holds pointers into stored, which must not change while the map is in use.
    QMap<QString, const CSessionInfo*> byId;
    for (const CSessionInfo& record : stored) {
        byId.insert(record.sessionId, &record);
    }
    auto refetchOnce = [&refetch](const QString& id) {
        if (!refetch.contains(id)) {
            refetch.push_back(id);
        }
    };
    for (const CSessionInfo& snippet : ordered) {
        const CSessionInfo* local = byId.value(snippet.sessionId, nullptr);
        // An unknown session, or one with an older stored version, needs the full record, since
        // MergeSnippet would leave its other fields out of date.
        if (local == nullptr || local->version < snippet.version) {
            refetchOnce(snippet.sessionId);
            continue;
        }
        const qint64 gap = snippet.maxMsgId - local->maxMsgId;
        // A newer stored version with ids this far from the server's is contradictory, so the full
        // record decides. With equal versions the same gap is left to MergeSnippet, which takes
        // the server's values.
        if (local->version > snippet.version && (gap > kMaxNetRange || gap < -kMaxNetRange)) {
            refetchOnce(snippet.sessionId);
            continue;
        }
        CSessionInfo record = MergeSnippet(snippet, *local);
        // The type is set from the id, because the fetch of unread notices picks its sessions by
        // types 2 and 3.
        if (record.sessionId.contains(QLatin1String("broadcast-"))) {
            record.type = 2;
        } else if (record.sessionId.contains(QLatin1String("system-"))) {
            record.type = 3;
        }
        merged.push_back(record);
    }
}

// Finds the first stored message in a window that the server holds under the same id with the same
// send time, and gives its id back. False means there is no usable anchor, and _repairNumbering
// then changes nothing.
bool FindRenumberAnchor(qint64 maxMsgId, const FetchNetRange& fetchNet, const ReadStoredAfter& readStored,
                        double& anchor)
{
    // The first window ends at maxMsgId and each further one lies higher. The loop has no limit of
    // its own; it ends with a match, a failed request, an empty answer from either side or an id
    // the server lacks.
    for (double top = static_cast<double>(maxMsgId);; top += kRenumberWindow) {
        std::vector<CMsgInfo> fromNet;
        if (!fetchNet(top - kRenumberWindow, top, fromNet)) {
            ZLOG_ERROR << "GetSessHistoryMsgInfoListFromNet failed";
            return false;
        }
        if (fromNet.empty()) {
            return false;
        }
        std::vector<CMsgInfo> stored;
        readStored(top - kRenumberWindow, stored);
        if (stored.empty()) {
            return false;
        }
        for (const CMsgInfo& local : stored) {
            const auto twin = std::find_if(fromNet.begin(), fromNet.end(),
                                           [&local](const CMsgInfo& net) { return SameMsgId(net.msgId, local.msgId); });
            // An id without a counterpart on the server ends the whole search, not just this
            // window.
            if (twin == fromNet.end()) {
                ZLOG_INFO << "no find same Id msg";
                return false;
            }
            // Equal ids with different times are two different messages under one number, so the
            // next stored message is tried.
            if (twin->sendTime == local.sendTime) {
                anchor = local.msgId;
                return true;
            }
        }
    }
}

bool IsAvatarDue(qint64 updateTime, qint64 nowMs)
{
    // An update time at or after now is due as well; otherwise a clock that was set back would
    // keep the avatar from being checked for a long time.
    return updateTime >= nowMs || nowMs - updateTime > kAvatarRecheckMs;
}

// Returns the recorded keys that are due, in stored order, followed by the keys without a record.
// With nothing stored, the keys come back exactly as given, repeats included.
std::vector<QString> DueAvatarKeys(const std::vector<QString>& keys, const std::vector<CAvatarInfo>& stored,
                                   qint64 nowMs)
{
    if (stored.empty()) {
        return keys;
    }
    const QSet<QString> wanted(keys.begin(), keys.end());
    QSet<QString> recorded;
    std::vector<QString> due;
    for (const CAvatarInfo& record : stored) {
        // Records nobody asked for are skipped, and for a repeated key the first record decides.
        if (!wanted.contains(record.keyId) || recorded.contains(record.keyId)) {
            continue;
        }
        recorded.insert(record.keyId);
        if (IsAvatarDue(record.updateTime, nowMs)) {
            due.push_back(record.keyId);
        }
    }
    std::vector<QString> missing;
    for (const QString& key : wanted) {
        if (!recorded.contains(key)) {
            missing.push_back(key);
        }
    }
    // The set iterates in no fixed order, so sorting makes the result repeatable.
    std::sort(missing.begin(), missing.end());
    due.insert(due.end(), missing.begin(), missing.end());
    return due;
}

// The tries follow one another without a pause, and the first success ends them.
bool TryAvatarDownload(const std::function<bool()>& download)
{
    for (int i = 0; i < kAvatarDownloadTries; ++i) {
        if (download()) {
            return true;
        }
    }
    return false;
}

} // namespace session_data
