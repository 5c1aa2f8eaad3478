// CInfoService: the identity token, the password-change switch, the own profile, the password
// change and the remote-desktop relay settings.

#include "info_service.h"

#include "client_cipher_http.h"
#include "reply_check.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Covers the account side of the service: a fresh identity token, the password-change switch, the
// user's own profile, the password change and one configuration entry returned as raw JSON.
// Profile edits arrive as display lines, which BuildAccountInfoRequest sorts by kind into a single
// request body before UpdateAccountInfo posts it. Replies are judged by _checkStatus or
// _handleRsp, and log lines carry the error code alone, not tokens, digests or reply text.
const char kIdentifyGen[] = "/v3/api/zrinfo/identify.gen";
const char kPwdSwitch[] = "/v3/api/zrinfo/get.changepwd.switch";
const char kUserInfoUpdate[] = "/v3/api/zrorg/userinfo.update";
const char kAuthInfoUpdate[] = "/v3/api/zrorg/authinfo.update";
const char kCommonCfgGet[] = "/v3/api/zrinfo/get.common.cfg";

QString Path(const char* path)
{
    return QString::fromLatin1(path);
}

// Profile field number -> request member; gender travels as an integer.
struct ProfileField {
    int number;
    const char* member;
    bool integer;
};

// The numbers equal the entries of the matching "...Modify" switches in info_service.cpp, such as
// 12 for mobile and 33 for shortCode. Changing a number on one side breaks that pairing.
constexpr ProfileField kProfileFields[] = {
    {12, "mobile", false}, {13, "name", false},  {14, "phone", false},
    {15, "gender", true},  {16, "email", false}, {33, "shortCode", false},
};

} // namespace

bool CInfoService::GetEntIdentifyToken(QString& token)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kIdentifyGen), QJsonObject(), false);
    CServiceError error;
    if (!_checkStatus(reply, error)) {
        ZLOG_WARNING << "identity token refused, code:" << error.code;
        return false;
    }
    // Token is written after the status check, so a refusal leaves the caller's text as it was. A
    // successful reply without "secret" yields an empty token together with true.
    token = reply.json.value(QLatin1String("secret")).toString();
    return true;
}

bool CInfoService::GetModifyPwdSwitch(const QString& buin, int64_t gid, bool& allowed, CServiceError& error)
{
    // The server gets buin as a number; text that does not parse as an int is sent as 0.
    const QJsonObject request{{QStringLiteral("gid"), qint64(gid)}, {QStringLiteral("buin"), buin.toInt()}};
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kPwdSwitch), request, false);
    if (!_handleRsp(reply, error, {})) {
        return false;
    }
    if (!reply.json.contains(QLatin1String("value"))) {
        SetReplyParseError(error);
        return false;
    }
    // Going through QVariant accepts the switch as a number, a bool or numeric text: 1, true and
    // "1" all give allowed = true, while 0, false and "0" give false.
    allowed = reply.json.value(QLatin1String("value")).toVariant().toLongLong() != 0;
    return true;
}

// Builds the body without sending it. Standard fields become top-level members, department
// positions gather in "posInfo", and custom attributes gather in "customAttr". A list with no
// usable line gives a request that holds just the gid.
QJsonObject CInfoService::BuildAccountInfoRequest(int64_t gid, const DisplayUserInfoAttrList& lines)
{
    QJsonObject request{{QStringLiteral("gid"), qint64(gid)}};
    QJsonArray positions;
    QJsonArray customAttrs;
    for (const DisplayUserInfoAttr& line : lines) {
        switch (line.kind) {
        case DisplayUserInfoAttr::kStandardField: {
            const int number = line.id.toInt();
            // A number missing from the table adds nothing to the request. If two lines carry the
            // same number, the later value replaces the earlier one, since insert overwrites. For
            // example, id "15" with value "1" becomes "gender": 1 as an integer, while id "13"
            // stays text.
            for (const ProfileField& field : kProfileFields) {
                if (field.number == number) {
                    request.insert(QLatin1String(field.member),
                                   field.integer ? QJsonValue(line.value.toInt()) : QJsonValue(line.value));
                }
            }
            break;
        }
        case DisplayUserInfoAttr::kDeptPosition:
            positions.append(QJsonObject{{QStringLiteral("deptId"), line.id.toInt()},
                                         {QStringLiteral("position"), line.value}});
            break;
        case DisplayUserInfoAttr::kCustomAttr:
            customAttrs.append(QJsonObject{{QStringLiteral("key"), line.id}, {QStringLiteral("value"), line.value}});
            break;
        default:
            break;
        }
    }
    // Empty arrays are left out of the request, so an edit that touches no position or custom
    // attribute does not mention them.
    if (!positions.isEmpty()) {
        request.insert(QStringLiteral("posInfo"), positions);
    }
    if (!customAttrs.isEmpty()) {
        // Unlike "posInfo", which goes as a plain JSON array, the custom attributes travel as one
        // string: the compact JSON array encoded in Base64. Latin-1 is enough for the result
        // because Base64 is pure ASCII.
        const QByteArray compact = QJsonDocument(customAttrs).toJson(QJsonDocument::Compact);
        request.insert(QStringLiteral("customAttr"), QString::fromLatin1(compact.toBase64()));
    }
    return request;
}

bool CInfoService::UpdateAccountInfo(int64_t gid, const DisplayUserInfoAttrList& lines, CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kUserInfoUpdate), BuildAccountInfoRequest(gid, lines), true);
    return _checkStatus(reply, error);
}

bool CInfoService::UpdateAuthInfo(const AuthChangeInfo& info, CServiceError& error)
{
    // The server expects these digest forms; they go only over the verified TLS channel.
    const QJsonObject request{{QStringLiteral("gid"), qint64(info.gid)},
                              {QStringLiteral("oldStdPwd"), info.oldStdPwd},
                              {QStringLiteral("oldVezPwd"), info.oldVezPwd},
                              {QStringLiteral("newStdPwd"), info.newStdPwd}};
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kAuthInfoUpdate), request, true);
    return _checkStatus(reply, error);
}

bool CInfoService::GetFrpServerAuthInfo(QString& replyText)
{
    const QJsonObject request{{QStringLiteral("key"), QStringLiteral("frps_cfg")},
                              {QStringLiteral("tag"), QStringLiteral("qt")}};
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kCommonCfgGet), request, false);
    // Filled before the status is checked, so the caller also gets the reply's text when the
    // method answers false and must go by the return value.
    replyText = QString::fromUtf8(QJsonDocument(reply.json).toJson(QJsonDocument::Compact));
    CServiceError error;
    if (!_checkStatus(reply, error)) {
        ZLOG_ERROR << "GetFrpServerAuthInfo error : " << error.code;
        return false;
    }
    return true;
}
