/*
 * Decides which rows a message list shows and in what order, and answers questions about single
 * rows from their fields and JSON content. A whole list goes through ConvertMsgList, while a
 * single arrival asks InsertPosition for its index; both rely on dividers being ordinary CMsgInfo
 * rows told apart by type. The functions keep no state and leave their inputs unchanged: the
 * caller has to apply the returned list, index, key or FileCheck.
 */
#include "msg_list_rules.h"

#include "data/json_read.h"

#include "client_utils/msg_order.h"
#include "client_utils/time_dividers.h"
#include "client_utils/untrusted_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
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

// Type and send time must agree first, so the same id with another time counts as a different
// entry. After that a divider needs nothing more, while messages need a shared positive id or a
// shared non-empty request id.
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
        // The comparison is with the last row kept, so a run of equal entries shrinks to its first
        // one; equal entries with another row between them both stay.
        if (!merged.empty() && SameEntry(merged.back(), msg)) {
            continue;
        }
        merged.push_back(std::move(msg));
    }
    return merged;
}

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
    // Without a server id the request id is the only mark to compare, and an empty one matches
    // nothing. Such a message goes last without asking the message order.
    if (msg.msgId <= 0) {
        for (const CMsgInfo& row : list) {
            if (!msg.reqId.isEmpty() && row.reqId == msg.reqId) {
                return -1;
            }
        }
        return count;
    }
    // One's own rows stand in the order typed, which need not be the order of their ids: a message
    // already listed is looked for in the whole list, not only up to its place.
    for (const CMsgInfo& row : list) {
        if (!IsDivider(row) && row.msgId == msg.msgId) {
            return -1;
        }
    }
    // Before the first row it goes before: a newer message, or a row written after it (its parent).
    for (int i = 0; i < count; ++i) {
        const CMsgInfo& row = list[static_cast<size_t>(i)];
        if (!IsDivider(row) && ClientUtils::MsgLessThan(msg, row)) {
            return i;
        }
    }
    return count;
}

bool MayBeSendOf(const CMsgInfo& msg, const CMsgInfo& row, double floor)
{
    if (msg.msgId <= 0 || row.msgId > 0 || row.parentMsgId < 0 || msg.sender == 0 || msg.sender != row.sender ||
        msg.msgType != row.msgType || msg.sessionId != row.sessionId) {
        return false;
    }
    // The id must be strictly above both bounds: with floor 120 and parent 118, id 120 is refused
    // and 121 goes on to the content test.
    if (msg.msgId <= std::max(floor, static_cast<double>(row.parentMsgId))) {
        return false;
    }
    // The server writes the content again; the one-line text of both stays.
    return msg.content == row.content || (!row.text.isEmpty() && msg.text == row.text);
}

QString TopLoadKey(const QString& sessionId, double msgId)
{
    const double whole = std::trunc(msgId);
    // Rounding absorbs the error of binary fractions: 5.3 minus 5 is slightly under 0.3, and
    // cutting it off would give 299999 instead of 300000.
    const auto fraction = static_cast<qint64>(std::llround((msgId - whole) * 1000000));
    return sessionId + QLatin1Char('-') + QString::number(static_cast<qint64>(whole)) + QLatin1Char('.') +
           QString::number(fraction);
}

QString BottomLoadKey(const QString& sessionId, qint64 msgId)
{
    return sessionId + QLatin1Char('-') + QString::number(msgId) + QStringLiteral(".0");
}

namespace {

QJsonObject ContentObject(const QString& content)
{
    return ClientUtils::ParseUntrustedJson(content.toUtf8()).object();
}

} // namespace

FileCheck CheckFileState(int fileState, int sendState, bool pathExists, qint64 size, qint64 limitBytes)
{
    FileCheck check;
    check.fileState = fileState;
    // The stored state is first brought in line with the disk, then the download is decided from
    // the corrected state. A vanished kFileSucc file below the limit with sendState 0 becomes
    // kFileLocalDeleted, is marked for saving and downloads again; with sendState 1 it does not
    // download.
    if (pathExists) {
        if (fileState == kFileLocalDeleted) {
            check.fileState = kFileSucc;
            check.save = true;
        }
    } else {
        if (fileState == kFileSucc) {
            check.fileState = kFileLocalDeleted;
        } else if (fileState == kFileRecvFailedNoRetry) {
            check.fileState = kFileRecvFailed;
        }
        check.save = true;
    }
    // A size equal to the limit already rules out the download; the corrected state and save flag
    // still go back.
    if (size >= limitBytes) {
        return check;
    }
    const int state = check.fileState;
    if (sendState == 1) {
        check.download = state == kFileNone || state == kFileRecvFailed;
    } else if (state == kFileExpired) {
        check.download = false;
    } else if (state == kFileRecvFailed) {
        check.download = true;
    } else if (pathExists) {
        check.download = state == kFileNone;
    } else {
        check.download = state == kFileNone || state == kFileLocalDeleted;
    }
    return check;
}

bool CanReEdit(bool own, qint64 sendTime, qint64 nowMs, const QString& content, bool adminRevoke, bool secondRecall)
{
    if (!own || nowMs - sendTime >= kReEditWindowMs) {
        return false;
    }
    const QJsonObject object = ContentObject(content);
    // A missing key has to be caught here, because toInt would turn it into 0, which is a text
    // kind.
    if (!object.contains(QLatin1String("msgType"))) {
        return false;
    }
    const int type = object.value(QLatin1String("msgType")).toInt();
    const bool textKind = type == kMsgTypeText || type == kMsgTypeRichText || type == kMsgTypeContentText;
    return textKind && (!adminRevoke || secondRecall);
}

QString NoticeTextByLanguage(const QString& content, const QString& langCode)
{
    const QJsonObject object = ContentObject(content);
    const QString code = langCode.toLower();
    const auto pick = [&](const char* preferred, const char* fallback) -> QString {
        QString key = QLatin1String(fallback);
        // isNull is false for an absent key, so contains is needed as well; otherwise a missing
        // translation would be chosen over the fallback.
        if (code == QLatin1String("en-us") && !object.value(QLatin1String(preferred)).isNull()
            && object.contains(QLatin1String(preferred))) {
            key = QLatin1String(preferred);
        }
        return key;
    };
    QString key;
    // The presence of "zh-cn" picks which of two key sets is read. Codes other than en-us and
    // zh-hk get the fallback, as does a null translation: "zh-HK" with a null "zh-hk" entry reads
    // "zh-cn".
    if (object.contains(QLatin1String("zh-cn"))) {
        key = pick("en-us", "zh-cn");
        if (code == QLatin1String("zh-hk") && object.contains(QLatin1String("zh-hk"))
            && !object.value(QLatin1String("zh-hk")).isNull()) {
            key = QStringLiteral("zh-hk");
        }
    } else {
        key = pick("english", "simplified");
        if (code == QLatin1String("zh-hk") && object.contains(QLatin1String("traditional"))
            && !object.value(QLatin1String("traditional")).isNull()) {
            key = QStringLiteral("traditional");
        }
    }
    return JsonText(object.value(key).toArray().at(0).toObject().value(QLatin1String("txt")), ClientUtils::OutsideField::Text);
}

int ExlinkType(const QString& content)
{
    // An empty array gives an undefined first entry, and a linkType that is not a number gives 0.
    return ContentObject(content).value(QLatin1String("exlink")).toArray().at(0).toObject().value(
        QLatin1String("linkType")).toInt();
}

} // namespace msg_list_rules
