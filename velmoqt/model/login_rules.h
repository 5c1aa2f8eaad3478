#pragma once

// The login model's rules on plain values: the same-account guard's key, a remembered account
// as a login record, the readings of the login REST replies and the server setting. Any thread.

#include "login_info.h"

#include "cipher_http_rsp.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace zr_gen {
class AccountInfo;
}

namespace login_rules {

// The key of the same-account guard: both hosts (the larger first, so that which one is inner does
// not matter), the account and the buin as one JSON array, lower-cased. Fields cannot run into
// each other, so two different logins never share a key by accident of their texts.
[[nodiscard]] QString GuardKey(const QString& outerHost, const QString& innerHost, const QString& account,
                               const QString& buin);
[[nodiscard]] QString GuardKey(const LoginInfo& info);

// A remembered account as a login record, texts cleaned; hosts and port left empty.
[[nodiscard]] LoginInfo FromAccount(zr_gen::AccountInfo& account);
// One record per buin, gid and account, in the first one's place; fillHosts completes each.
[[nodiscard]] LoginInfoList PreLoginList(const std::vector<std::shared_ptr<zr_gen::AccountInfo>>& accounts,
                                         const std::function<void(LoginInfo&)>& fillHosts);

// A private ("custom") server: hosts and a port, or a buin below 2.
[[nodiscard]] bool IsCustomServer(const QString& outerHost, const QString& innerHost, int port, const QString& buin);
// "1" for a buin that is not a number above 0, else its decimal text ("00123" gives "123").
[[nodiscard]] QString NormalizeBuin(const QString& buin);

// The "/v3/api/zrinfo/serverinfo" reply judged.
[[nodiscard]] E_FORGOT_PWD_PERMISSION ForgotPwdPermission(const CCipherHttpRsp& reply);
// What the page gets for a forgot-password step: the server's reply object, or, when there was
// none to judge (no request, no JSON), a status the page shows as a network error.
[[nodiscard]] QString ForgotPwdAnswer(const CCipherHttpRsp* reply);
// The signature of gid in a "/v3/api/zrinfo/sign.list" reply; empty when absent.
[[nodiscard]] QString SignOf(const QJsonObject& reply, qint64 gid);

struct ServerSetting {
    int serverType = 0; // 0 cloud, 1 custom
    int buin = 0;
    QString innerHost;
    QString outerHost;
    int port = 0;
};
// A custom server signs in with buin 1; a cloud one has no hosts and port 80.
[[nodiscard]] ServerSetting AdjustServerSetting(ServerSetting setting);
// Writes group "tmp" of the INI file at path; false when it could not be written.
bool WriteServerSettingIni(const QString& path, const ServerSetting& setting);

} // namespace login_rules
