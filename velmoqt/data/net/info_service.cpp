// CInfoService: the shared checks, user settings, common configuration and permission switches.

#include "info_service.h"

#include "client_cipher_http.h"
#include "reply_check.h"
#include "resp_status.h"

#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>

namespace {

// Fetches and stores the user's settings and the common configuration, and turns the enterprise's
// permission switches into numbered entries. Each operation posts one JSON body to one of these
// paths, passes the reply through _checkStatus or _handleRsp, and writes its output parameters
// after that check has passed, so a refusal leaves the caller's values alone. Versions travel both
// ways: the caller sends the one it holds and stores the one that comes back with the data. The
// switches take a further step, in which ReadEntComCfg walks a table of rules instead of naming
// each member in code.
const char kUserCfgGet[] = "/v3/api/zrinfo/usercfg.get";
const char kUserCfgSet[] = "/v3/api/zrinfo/usercfg.set";
const char kCommonCfgGet[] = "/v3/api/zrinfo/get.common.cfg";
const char kCommonCfgSet[] = "/v3/api/zrinfo/set.common.cfg";
const char kCfgChanged[] = "/v3/api/zrinfo/cfg.changed";
const char kEntComCfgGet[] = "/v3/api/zrinfo/ent.common.cfg.get";
const char kClearCacheKey[] = "browserCacheNeedClean";

// The server sends sizes in megabytes; the client keeps bytes.
constexpr int kMegabyteShift = 20;

// Bits that a table row combines with |. ReadEntComCfg tests kObjectOnly before it touches the
// entry, then applies kMegabytes, then kClearedWhenOff, so a switch that is off ends with value 0
// whatever size was sent.
enum SwitchRule : unsigned {
    kAsSent = 0,
    kMegabytes = 1U << 0,
    kClearedWhenOff = 1U << 1,
    kObjectOnly = 1U << 2,
};

// One row of the switch table: the member's name inside "cfg", the key its item gets in
// EntComCfgMap, and the SwitchRule bits that shape the value. The entry numbers differ from row to
// row, and must stay so, because a later row with the same number would overwrite the earlier one.
struct StandardSwitch {
    const char* member;
    int32_t entry;
    unsigned rules;
};

// The standard switches of "cfg", in the order they are read.
constexpr StandardSwitch kStandardSwitches[] = {
    {"img", 0, kMegabytes | kClearedWhenOff},
    {"file", 1, kMegabytes | kClearedWhenOff},
    {"audio", 2, kMegabytes | kClearedWhenOff},
    {"video", 3, kMegabytes | kClearedWhenOff},
    {"p2p", 5, kMegabytes | kClearedWhenOff},
    {"pwdModify", 6, kClearedWhenOff},
    {"infoModify", 7, kClearedWhenOff},
    {"contactShow", 8, kClearedWhenOff},
    {"broadcast", 4, kClearedWhenOff},
    {"sms", 20, kClearedWhenOff},
    {"creategroup", 9, kClearedWhenOff},
    {"showExmail", 10, kClearedWhenOff},
    {"group2ent", 11, kClearedWhenOff},
    {"mobileModify", 12, kClearedWhenOff},
    {"nameModify", 13, kClearedWhenOff},
    {"shortCodeModify", 33, kClearedWhenOff},
    {"phoneModify", 14, kClearedWhenOff},
    {"sexModify", 15, kClearedWhenOff},
    {"emailModify", 16, kClearedWhenOff},
    {"positionModify", 17, kClearedWhenOff},
    {"rcafile", 18, kObjectOnly | kMegabytes | kClearedWhenOff},
    {"orgSortRule", 21, kObjectOnly},
    {"receiptMsgModify", 22, kObjectOnly},
    {"audiovideoShow", 23, kClearedWhenOff},
    {"mobileBinding", 27, kAsSent},
    {"adminRevokeMsgEnable", 28, kAsSent},
    {"revokeMsgTime", 29, kAsSent},
    {"remoteControl", 31, kAsSent},
    {"waterMarkShowType", 32, kAsSent},
    {"outsideNetDownloadFile", 34, kAsSent},
};

// Entries 19, 24 to 26 and 30 are missing from the table because ReadEntComCfg fills them with
// code of their own. A new table row must not take one of these numbers.
constexpr int32_t kProfileEditEntry = 19;
constexpr int32_t kOrgShowEntries[] = {24, 25, 26};
constexpr int32_t kAppManageEntry = 30;

QString Path(const char* path)
{
    return QString::fromLatin1(path);
}

} // namespace

bool CInfoService::_parseStatus(const QJsonObject& reply, CServiceError& error)
{
    return ClientUtils::ParseRespStatus(reply, error);
}

// Success returns at once and leaves the error record untouched. Otherwise the status in the reply
// is tried first, so that the server's own code and message win, and the transport result is
// consulted when that status cannot be read. Both failure paths end in false.
bool CInfoService::_checkStatus(const CCipherHttpRsp& reply, CServiceError& error)
{
    if (reply.IsSuccess()) {
        return true;
    }
    if (!_parseStatus(reply.json, error)) {
        // Nothing readable came back: a client code, never a code 0 beside a false answer.
        CheckHttpResult(reply, error);
    }
    return false;
}

// version is read and written: it goes out as the caller's current version and is replaced by the
// one in "ack". Pairs are appended, so a caller that wants just the new settings passes an empty
// vector.
bool CInfoService::GetAllSettings(std::vector<SettingPair>& pairs, int64_t& version, CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("devType"), 0}, {QStringLiteral("version"), qint64(version)}};
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kUserCfgGet), request, true);
    if (!_checkStatus(reply, error)) {
        return false;
    }
    const QJsonObject ack = reply.json.value(QLatin1String("ack")).toObject();
    // An "ack" without a version, or no "ack" at all, is a success with nothing to take over:
    // pairs and version keep what the caller had.
    if (!ack.contains(QLatin1String("version"))) {
        return true;
    }
    version = JsonToInt64(ack.value(QLatin1String("version")));
    for (const QJsonValue item : ack.value(QLatin1String("cfgs")).toArray()) {
        const QJsonObject cfg = item.toObject();
        // The pair holds the value first and the key second, the reverse of the usual order.
        // SetSettings unpacks it in the same order, so both must change together.
        pairs.emplace_back(cfg.value(QLatin1String("value")).toString(), cfg.value(QLatin1String("field")).toString());
    }
    return true;
}

// Here version is purely an output; the request does not carry it. Unlike GetAllSettings, a reply
// without "ack" or without its version is a failure, because the caller would otherwise have no
// version to keep beside the settings it has just sent.
bool CInfoService::SetSettings(const std::vector<SettingPair>& pairs, int64_t& version, CServiceError& error)
{
    QJsonArray cfgs;
    for (const auto& [value, key] : pairs) {
        cfgs.append(QJsonObject{{QStringLiteral("field"), key}, {QStringLiteral("value"), value}});
    }
    const QJsonObject request{{QStringLiteral("devType"), 0}, {QStringLiteral("cfgs"), cfgs}};
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kUserCfgSet), request, true);
    if (!_checkStatus(reply, error)) {
        return false;
    }
    if (!reply.json.contains(QLatin1String("ack"))) {
        ZLOG_ERROR << "the response not contain ack";
        SetReplyParseError(error);
        return false;
    }
    const QJsonObject ack = reply.json.value(QLatin1String("ack")).toObject();
    if (!ack.contains(QLatin1String("version"))) {
        SetReplyParseError(error);
        return false;
    }
    version = JsonToInt64(ack.value(QLatin1String("version")));
    return true;
}

bool CInfoService::GetCommonCfg(const QString& key, int64_t version, int64_t& outVersion, QString& value,
                                CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("key"), key},
                              {QStringLiteral("version"), qint64(version)},
                              {QStringLiteral("tag"), QStringLiteral("qt")}};
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kCommonCfgGet), request, false);
    if (!_handleRsp(reply, error, {})) {
        return false;
    }
    outVersion = JsonToInt64(reply.json.value(QLatin1String("version")));
    // The version is taken over in either case, but value changes just when the reply carries one.
    // A caller can therefore get true with a new outVersion and its old text still in place.
    if (reply.json.contains(QLatin1String("value"))) {
        value = reply.json.value(QLatin1String("value")).toString();
    }
    return true;
}

bool CInfoService::SetCommonCfg(const QString& key, int64_t version, const QString& value, const QString& sessionId,
                                int64_t gid, int64_t& outVersion, CServiceError& error)
{
    QJsonObject request{{QStringLiteral("key"), key},
                        {QStringLiteral("value"), value},
                        {QStringLiteral("version"), qint64(version)}};
    // One without the other is dropped: a sessionId with gid 0, or a gid with an empty sessionId,
    // gives the same request as neither.
    if (!sessionId.isEmpty() && gid != 0) {
        request.insert(QStringLiteral("sessionId"), sessionId);
        request.insert(QStringLiteral("gid"), qint64(gid));
    }
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kCommonCfgSet), request, false);
    if (!_checkStatus(reply, error)) {
        return false;
    }
    if (!reply.json.contains(QLatin1String("version"))) {
        SetReplyParseError(error);
        return false;
    }
    outVersion = JsonToInt64(reply.json.value(QLatin1String("version")));
    return true;
}

bool CInfoService::GetNeedToClearCacheCfg(const QString& key, int64_t version, bool& changed, int64_t& outVersion,
                                          CServiceError& error)
{
    // This early return does not fill the error record, so a caller cannot tell a foreign key from
    // a refusal by looking at the code alone.
    if (key != QLatin1String(kClearCacheKey)) {
        return false;
    }
    const QJsonObject request{{QStringLiteral("key"), key}, {QStringLiteral("version"), qint64(version)}};
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kCfgChanged), request, false);
    if (!_handleRsp(reply, error, {})) {
        return false;
    }
    changed = reply.json.value(QLatin1String("changed")).toBool();
    outVersion = JsonToInt64(reply.json.value(QLatin1String("version")));
    return true;
}

bool CInfoService::GetEntComCfgLimit(EntComCfgMap& limits, std::vector<CustomAttrSwitch>& customAttrs,
                                     CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kEntComCfgGet), QJsonObject(), false);
    if (!_checkStatus(reply, error)) {
        return false;
    }
    // A reply without "cfg" is still a success, and then neither output changes, not even the
    // profile-edit entry that ReadEntComCfg otherwise writes on each run.
    if (reply.json.contains(QLatin1String("cfg"))) {
        ReadEntComCfg(reply.json.value(QLatin1String("cfg")).toObject(), limits, customAttrs);
    }
    return true;
}

// Adds to what the caller passes in: limits is not cleared, so an entry whose member is missing
// keeps its earlier item, and attrs grows by one element per custom attribute. Pass empty
// containers to get the state of this reply alone.
void CInfoService::ReadEntComCfg(const QJsonObject& cfg, EntComCfgMap& limits, std::vector<CustomAttrSwitch>& attrs)
{
    for (const StandardSwitch& rule : kStandardSwitches) {
        const QJsonValue member = cfg.value(QLatin1String(rule.member));
        // A missing member leaves its entry alone. One that is present but not an object is
        // skipped under kObjectOnly; without that bit it reads as an empty object and the entry
        // becomes onoff 0 and value 0.
        if (member.isUndefined() || ((rule.rules & kObjectOnly) && !member.isObject())) {
            continue;
        }
        const QJsonObject object = member.toObject();
        EntComCfgItem item;
        item.onoff = object.value(QLatin1String("onoff")).toInt();
        item.value = object.value(QLatin1String("value")).toInt();
        if (rule.rules & kMegabytes) {
            // Sending {"onoff": 1, "value": 5} for "img" stores 5 * 1048576 = 5242880 bytes under
            // entry 0. The product is formed in 64 bits, so even the largest int fits.
            item.value *= int64_t(1) << kMegabyteShift;
        }
        item.tip = JsonText(object.value(QLatin1String("tip")), ClientUtils::OutsideField::Text);
        if ((rule.rules & kClearedWhenOff) && item.onoff == 0) {
            item.value = 0;
        }
        limits[rule.entry] = item;
    }

    // Whether the own profile may be edited at all: off whenever the enterprise sends the switch.
    EntComCfgItem profileEdit;
    profileEdit.onoff = cfg.contains(QLatin1String("infoModify")) ? 0 : 1;
    limits[kProfileEditEntry] = profileEdit;

    const QJsonValue customAttrs = cfg.value(QLatin1String("customAttrs"));
    if (customAttrs.isArray()) {
        for (const QJsonValue element : customAttrs.toArray()) {
            const QJsonObject attr = element.toObject();
            EntComCfgItem item;
            // A missing "onoff" counts as 0 here, not as the default 1 of EntComCfgItem. Value and
            // tip are not read and keep their defaults.
            item.onoff = attr.value(QLatin1String("onoff")).toInt();
            attrs.emplace_back(attr.value(QLatin1String("key")).toString(), item);
        }
    }

    if (cfg.contains(QLatin1String("orgShowModify"))) {
        const QStringList parts = cfg.value(QLatin1String("orgShowModify"))
                                      .toObject()
                                      .value(QLatin1String("value"))
                                      .toString()
                                      .split(QLatin1Char(','), Qt::KeepEmptyParts);
        // Empty parts are kept so that position decides the entry: "1,,0" puts "1" in 24, an empty
        // tip in 25 and "0" in 26. Parts after the third are ignored, and with fewer parts the
        // remaining entries are not touched.
        for (int i = 0; i < parts.size() && i < int(std::size(kOrgShowEntries)); ++i) {
            EntComCfgItem item;
            item.tip = parts.at(i);
            limits[kOrgShowEntries[i]] = item;
        }
    }

    if (cfg.contains(QLatin1String("appManageIndex"))) {
        EntComCfgItem item;
        item.tip = JsonText(cfg.value(QLatin1String("appManageIndex")).toObject().value(QLatin1String("tip")),
                            ClientUtils::OutsideField::Text);
        limits[kAppManageEntry] = item;
    }
}
