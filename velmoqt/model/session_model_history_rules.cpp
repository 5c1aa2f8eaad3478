/*
 * Turns stored messages and server answers into what the session model shows or acts on: recall
 * tips and flags, ranges of read ids, receipts and JSON objects for the history pages. The three
 * page builders share one path: they parse the message content, write the common keys over it,
 * then add what their own page needs. Since these keys go in after the content's, they replace
 * equal keys that the content brought along. Nothing is kept between calls; the file checks ask
 * the disk each time.
 */
#include "session_model_history_rules.h"

#include "client_utils/untrusted_json.h"
#include "data/json_read.h"
#include "session_model_rules.h"

#include "client_utils/file_helpers.h"
#include "client_utils/time_text.h"
#include "client_utils/user_texts.h"
#include "core/crypto_util.h"
#include "core/storage_names.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>

namespace session_rules {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CSessionModel", text);
}

// Going through a variant lets an id sent as text keep all 64 bits: "9007199254740993" stays
// exact, where a double would round it to ...992. A missing or non-numeric value gives 0.
qint64 ReadId(const QJsonValue& value)
{
    return value.toVariant().toLongLong();
}

QJsonObject ContentObject(const QString& content)
{
    return ClientUtils::ParseUntrustedJson(content.toUtf8()).object();
}

// Full encoding keeps special characters part of the path: a "#" in a file name becomes "%23"
// instead of starting a fragment. An empty path gives an empty text.
QString FileUrl(const QString& path)
{
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
}

QString IsoTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODate);
}

// A name from message content, used only as a plain file name inside a folder of ours.
bool IsPlainFileName(const QString& name)
{
    return zr::IsSafePathComponent(name.toStdString());
}

// The keys every history document sets on top of a message's content.
void SetCommonKeys(const CMsgInfo& msg, int nameRule, qint64 nowMs, QJsonObject& object)
{
    object.insert(QStringLiteral("sender"), msg.sender);
    object.insert(QStringLiteral("senderName"), msg.senderName);
    object.insert(QStringLiteral("msgId"), msg.msgId);
    object.insert(QStringLiteral("senderAccount"), msg.senderAccount);
    object.insert(QStringLiteral("title"), HistoryTitle(msg, nameRule, nowMs));
    object.insert(QStringLiteral("fileState"), msg.fileInfo.fileState);
    object.insert(QStringLiteral("sessionId"), msg.sessionId);
}

// Each item's content is Base64 around a JSON text; it is replaced by the parsed object so that
// the page can read it directly. sendTime is in milliseconds, so 1700000000999 becomes second
// 1700000000 before it is formatted as local time. An entry that is not an object still yields an
// item, so positions match the input.
QJsonArray UnfoldRecordList(const QJsonArray& list)
{
    QJsonArray out;
    for (const QJsonValue& value : list) {
        QJsonObject item = value.toObject();
        const qint64 sendTime = ReadId(item.value(QStringLiteral("sendTime")));
        item.insert(QStringLiteral("title"),
                    item.value(QStringLiteral("senderName")).toString() + QLatin1Char(' ') +
                        QDateTime::fromSecsSinceEpoch(sendTime / 1000).toString(QStringLiteral("yyyy/MM/dd hh:mm")));
        const std::string decoded = zr::Base64Decode(item.value(QStringLiteral("content")).toString().toStdString());
        item.insert(QStringLiteral("content"),
                    ClientUtils::ParseUntrustedJson(QByteArray::fromStdString(decoded)).object());
        out.append(item);
    }
    return out;
}

} // namespace

QString RevokeFailTip(int code, qint64 limitSecs, const QString& serverMessage)
{
    if (code == kRevokeTooLateCode) {
        // Hours are used only above one hour: a limit of 3600 reads "60 mins", 7200 reads "2
        // hours". The division drops any remainder.
        if (limitSecs > 3600) {
            return Tr("Failed to recall, message has been sent over %1 hours").arg(limitSecs / 3600);
        }
        return Tr("Failed to recall, message has been sent over %1 mins").arg(limitSecs / 60);
    }
    if (code == kRevokeAgentOnlineCode) {
        return Tr("Vez agent is onilne,can not revoke msg");
    }
    return serverMessage;
}

void SetRevokeFlags(bool adminRevoke, bool ownIsManager, bool isSelf, RevokeMsgShowInfo& info)
{
    info.adminRevoke = adminRevoke;
    // managerRevoke and isMyselfAdmin exclude each other: for a manager, adminRevoke picks the
    // first when true and the second when false. For anyone else both are false.
    info.managerRevoke = adminRevoke && ownIsManager;
    info.isMyselfAdmin = ownIsManager && !adminRevoke;
    info.isSelf = isSelf;
}

bool IsOwnedRecalledFile(const QString& path, const QStringList& ownFolders)
{
    const QFileInfo file(path);
    // The canonical path is empty for a missing file, so that case is refused below, and a folder
    // fails isFile().
    const QString canonical = file.canonicalFilePath();
    if (path.isEmpty() || canonical.isEmpty() || !file.isFile()) {
        return false;
    }
    return std::any_of(ownFolders.begin(), ownFolders.end(), [&](const QString& folder) {
        const QString root = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        // The added slash stops sibling folders from matching: "/data/recv2/a" is not inside
        // "/data/recv". A folder that does not exist resolves to an empty root and must be
        // skipped, or the prefix would shrink to "/" and match any absolute Unix path.
        return !root.isEmpty() && root != QLatin1String("/") && canonical.startsWith(root + QLatin1Char('/'));
    });
}

std::vector<qint64> SpecialReadIds(qint64 lastRead, qint64 noticeId)
{
    std::vector<qint64> ids;
    if (noticeId <= lastRead) {
        return ids;
    }
    // The later start wins. If the cap were 100, lastRead 10 and noticeId 500 would give max(11,
    // 401), so 401 to 500. The early return above keeps the count passed to reserve() at 1 or
    // more.
    const qint64 first = std::max(lastRead + 1, noticeId - kMaxFetchIds + 1);
    ids.reserve(static_cast<size_t>(noticeId - first + 1));
    for (qint64 id = first; id <= noticeId; ++id) {
        ids.push_back(id);
    }
    return ids;
}

bool ParseImEventReceipt(const QString& eventJson, MsgReceiptState& out, qint64& version)
{
    QJsonParseError error{};
    const QJsonDocument doc = ClientUtils::ParseUntrustedJson(eventJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return false;
    }
    const QJsonObject event = doc.object();
    if (!event.contains(QStringLiteral("type")) || !event.contains(QStringLiteral("content")) ||
        ReadId(event.value(QStringLiteral("type"))) != 6) {
        return false;
    }
    // Content that is not an object turns into an empty one and fails at the first required key.
    // All checks come before the first write, which is what leaves out and version untouched on
    // false.
    const QJsonObject content = event.value(QStringLiteral("content")).toObject();
    for (const char* key : {"version", "gid", "msgId", "sessionId"}) {
        if (!content.contains(QLatin1String(key))) {
            return false;
        }
    }
    version = ReadId(content.value(QStringLiteral("version")));
    // The reader is appended, so a caller that reuses out collects readers over several events,
    // while msgId and sessionId are overwritten.
    out.readers.push_back(ReadId(content.value(QStringLiteral("gid"))));
    out.msgId = static_cast<double>(ReadId(content.value(QStringLiteral("msgId"))));
    out.sessionId = content.value(QStringLiteral("sessionId")).toString();
    return true;
}

bool UserStatesChanged(const zr_gen::UserStateList& last, const zr_gen::UserStateList& fresh)
{
    // An empty last list counts as changed even when fresh is empty too, so the first call for a
    // group reports a change.
    if (last.empty() || last.size() != fresh.size()) {
        return true;
    }
    std::map<qint64, int32_t> before;
    for (const auto& state : last) {
        before[state.gid] = state.state;
    }
    return std::any_of(fresh.begin(), fresh.end(), [&](const zr_gen::UserState& state) {
        const auto it = before.find(state.gid);
        // Only a known gid with a different state counts here; order does not matter, because the
        // states are looked up by gid.
        return it != before.end() && it->second != state.state;
    });
}

QString DeptSmsRefusal(qint64 memberCount, int limit)
{
    if (memberCount == 0) {
        return Tr("Failed to initialize chat session, department can not be empty");
    }
    // The order of the tests matters: 1 and 2 must be caught before the size test, which reads
    // larger limits as a head count. With a limit of 50, 50 members pass and 51 are refused. A
    // limit of 0 matches no test and refuses nothing.
    if (limit == 1 || limit == 2) {
        return Tr("No permission to create groups, please contact the administrator.");
    }
    if (limit > 2 && limit < memberCount) {
        return Tr("Failed to create, more than %1 of group participants is not supported").arg(limit);
    }
    if (limit < 0) {
        return Tr("Failed to create, permission was not obtained");
    }
    return {};
}

// Only neighbours are compared, so ids 5, 5, 7, 5 become 5, 7, 5; equal ids must already stand
// together. The ids are doubles, hence the tolerance instead of ==.
void CollapseRepeatedMsgIds(std::vector<CMsgInfo>& msgs)
{
    msgs.erase(std::unique(msgs.begin(), msgs.end(),
                           [](const CMsgInfo& a, const CMsgInfo& b) { return std::fabs(a.msgId - b.msgId) < 1e-7; }),
               msgs.end());
}

bool KeptInKeywordSearch(int32_t msgType)
{
    switch (msgType) {
    case kMsgTypeVoice:
    case kMsgTypeRecall:
    case kMsgTypeOptNotice:
    case kMsgTypePoll:
    case kMsgTypeLocation:
        return false;
    default:
        return true;
    }
}

HistorySender ParseHistorySender(const QString& json)
{
    const QJsonObject object = ContentObject(json);
    HistorySender sender;
    sender.showName = object.value(QStringLiteral("showName")).toString();
    sender.gid = ReadId(object.value(QStringLiteral("gid")));
    // An argument that is not text becomes an empty string rather than being dropped, so later
    // arguments keep their positions.
    for (const QJsonValue& arg : JsonArray(object.value(QStringLiteral("args")))) {
        sender.args << arg.toString();
    }
    return sender;
}

QString HistoryTitle(const CMsgInfo& msg, int nameRule, qint64 nowMs)
{
    return ClientUtils::FormatUserName(nameRule, msg.senderAccount, msg.senderName) + QLatin1Char(' ') +
           ClientUtils::FormatMsgTime(msg.sendTime, nowMs);
}

QJsonObject HistoryMsgJson(const CMsgInfo& msg, int nameRule, qint64 nowMs)
{
    QJsonObject object = ContentObject(msg.content);
    SetCommonKeys(msg, nameRule, nowMs, object);
    object.insert(QStringLiteral("sendTime"), IsoTime(msg.sendTime));
    object.insert(QStringLiteral("contentString"), msg.ContentString());
    // The stored path may be out of date, so the disk is asked before a link is made from it.
    if (!msg.fileInfo.filePath.isEmpty() && QFileInfo::exists(msg.fileInfo.filePath)) {
        object.insert(QStringLiteral("filePath"), FileUrl(msg.fileInfo.filePath));
    }
    if (msg.msgType == kMsgTypeChatRecord) {
        object.insert(QStringLiteral("list"), UnfoldRecordList(object.value(QStringLiteral("list")).toArray()));
    }
    return object;
}

QJsonObject FileHistoryJson(const CMsgInfo& msg, int nameRule, qint64 nowMs, const QString& defaultRecvDir,
                            bool& onDisk)
{
    const LocalFileInfo& file = msg.fileInfo;
    QJsonObject object = ContentObject(msg.content);
    SetCommonKeys(msg, nameRule, nowMs, object);
    object.insert(QStringLiteral("contentString"), msg.ContentString());
    // Keeps the date part only: "2024-03-05T10:20:30" becomes "2024/03/05".
    object.insert(QStringLiteral("sendTime"),
                  IsoTime(msg.sendTime).section(QLatin1Char('T'), 0, 0).replace(QLatin1Char('-'), QLatin1Char('/')));
    const QString name = file.fileName.isEmpty() ? ClientUtils::GetFileName(file.filePath) : file.fileName;
    object.insert(QStringLiteral("icon"), QStringLiteral("qrc") + ClientUtils::GetFileTypeIcon(name));
    object.insert(QStringLiteral("hasDown"), file.hasDown);
    // Judged from the stored path and state, without looking at the disk. A path counts unless
    // receiving failed. An expired file without a path counts as well, as there is nothing left to
    // fetch; its filePath is then empty.
    onDisk = (!file.filePath.isEmpty() && file.fileState != kFileRecvFailed) ||
             (file.filePath.isEmpty() && file.fileState == kFileExpired);
    if (onDisk) {
        object.insert(QStringLiteral("filePath"), FileUrl(file.filePath));
        return object;
    }
    // Here filePath is the place in the default receive folder under the file's name, and the keys
    // after it describe a download that has not begun. Entries with onDisk set return earlier and
    // lack these keys.
    object.insert(QStringLiteral("filePath"), FileUrl(defaultRecvDir + QLatin1Char('/') + name));
    object.insert(QStringLiteral("down_icon"), QStringLiteral("qrc:/im_wnd/20000_003@1x.png"));
    object.insert(QStringLiteral("cancel_icon"), QStringLiteral("qrc:/im_wnd/20000_001@1x.png"));
    object.insert(QStringLiteral("progress"), 0);
    object.insert(QStringLiteral("speedSize"), QString());
    object.insert(QStringLiteral("isDownloading"), false);
    return object;
}

QJsonValue ImageHistoryJson(const CMsgInfo& msg, int nameRule, qint64 nowMs, const QString& imageDir)
{
    const LocalFileInfo& file = msg.fileInfo;
    // The file record must belong to this very message; one carrying another message's id would
    // show the wrong picture.
    if (!msg.HasImage() || file.fileState == kFileExpired || std::fabs(file.msgId - msg.msgId) >= 1e-7) {
        return QJsonValue::Null;
    }
    const QJsonObject content = ContentObject(msg.content);
    QString located;
    if (!file.filePath.isEmpty() && QFileInfo::exists(file.filePath)) {
        located = file.filePath;
    } else {
        QString name = file.fileName;
        if (name.isEmpty()) {
            // Without a stored file name, the name is built from the file id and the suffix of the
            // first text entry's image name. Missing levels in the content yield empty values, not
            // errors.
            const QJsonObject img = content.value(QStringLiteral("text")).toArray().at(0).toObject()
                                        .value(QStringLiteral("img")).toObject();
            name = file.fileId + QLatin1Char('.') +
                   ClientUtils::GetFileSuffix(img.value(QStringLiteral("name")).toString());
        }
        // The name can come from the message, so it has to be a single path component before it is
        // joined; "../x" would otherwise lead out of imageDir. The folder itself is tried before
        // its "temp" subfolder.
        if (!imageDir.isEmpty() && IsPlainFileName(name)) {
            for (const QString& candidate : {imageDir + QLatin1Char('/') + name,
                                             imageDir + QStringLiteral("/temp/") + name}) {
                if (QFileInfo::exists(candidate)) {
                    located = candidate;
                    break;
                }
            }
        }
    }
    if (located.isEmpty()) {
        return QJsonValue::Null;
    }
    QJsonObject object = content;
    SetCommonKeys(msg, nameRule, nowMs, object);
    object.insert(QStringLiteral("filePath"), FileUrl(located));
    object.insert(QStringLiteral("sendTime"), IsoTime(msg.sendTime));
    object.insert(QStringLiteral("fileId"), file.fileId);
    return object;
}

} // namespace session_rules
