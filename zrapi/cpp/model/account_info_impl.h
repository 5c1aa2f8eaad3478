/*
 * Declares the account object that the account manager creates, fills and shares through shared
 * pointers. Calls arrive at the interface getters or at the class's own secret getters and
 * setters, and most end in _Get or _Set, which copy a single field under the mutex. Callers
 * therefore need no lock for one value, but get no consistency across several.
 */
#pragma once

#include "zr_gen/account_info.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace zr {

// One account: what the client sees through zr_gen::AccountInfo, plus the secrets the login
// needs (password, its two enciphered forms, relogin key, tokens, SMS code), which are never
// logged and never written to a file by the account store.
// Any thread: every field is guarded by the object's own mutex.
class AccountInfoImpl final : public zr_gen::AccountInfo {
public:
    AccountInfoImpl() = default;
    // Copying is ruled out: the object owns a mutex, and holders of one account are meant to see
    // the same changing state.
    AccountInfoImpl(const AccountInfoImpl&) = delete;
    AccountInfoImpl& operator=(const AccountInfoImpl&) = delete;

    bool IsAuthed() override;
    int32_t Buin() override;
    int64_t Gid() override;
    std::string Account() override;
    std::string Mobile() override;
    std::string ChsName() override;
    std::string EngName() override;
    std::string Phone() override;
    std::string Email() override;
    int32_t Gender() override;
    int32_t OrgId() override;
    std::string IdentifyToken() override;
    std::string QrCodeUuid() override;
    std::string QrLoginKey() override;
    int32_t LoginType() override;
    bool IsAutoLogin() override;
    bool IsRememberPassword() override;
    std::string LoginName() override;
    int64_t LastLoginTime() override;
    int32_t ServerVer() override;
    std::string ServerType() override;

    // These getters are declared without override, as additions of this class to the interface,
    // and return secrets in full; keep their results out of log lines.
    std::string Password();
    std::string AesPassword();
    std::string VezPassword();
    std::string ReloginKey();
    std::string HttpToken();
    std::string SmsCode();
    std::string ReverseKey();

    void SetAuthed(bool value);
    void SetAutoLogin(bool value);
    void SetRememberPassword(bool value);
    void SetLoginName(const std::string& value);
    void SetLastLoginTime(int64_t value);
    void SetLoginType(int32_t value);
    void SetBuin(int32_t value);
    void SetGid(int64_t value);
    void SetAccount(const std::string& value);
    void SetMobile(const std::string& value);
    void SetChsName(const std::string& value);
    void SetEngName(const std::string& value);
    void SetPhone(const std::string& value);
    void SetEmail(const std::string& value);
    void SetGender(int32_t value);
    void SetOrgId(int32_t value);
    void SetIdentifyToken(const std::string& value);
    // Also recomputes both enciphered forms; an empty password empties them.
    void SetPassword(const std::string& value);
    void SetAesPassword(const std::string& value);
    void SetVezPassword(const std::string& value);
    void SetReloginKey(const std::string& value);
    void SetHttpToken(const std::string& value);
    void SetSmsCode(const std::string& value);
    void SetReverseKey(const std::string& value);
    void SetQrCodeUuid(const std::string& value);
    void SetQrLoginKey(const std::string& value);
    void SetServerVer(int32_t value);
    void SetServerType(const std::string& value);

private:
    // The field is passed by reference and read only once the lock is held. The return value is
    // copied before the lock is released, so no reference to guarded data escapes.
    template <class T>
    T _Get(const T& field)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return field;
    }
    // T is deduced from both arguments, so the value must have exactly the field's type; an
    // int32_t passed for m_gid does not compile.
    template <class T>
    void _Set(T& field, const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        field = value;
    }

    // Not recursive: code that holds it must not call a getter, a setter, _Get or _Set on the same
    // object.
    std::mutex m_mutex;
    bool m_authed = false;
    bool m_autoLogin = false;
    bool m_rememberPassword = false;
    std::string m_loginName;
    int64_t m_lastLoginTime = 0;
    int32_t m_loginType = 0;
    // Zero means not known yet; the account manager drops indexed accounts whose buin or gid is 0.
    int32_t m_buin = 0;
    int64_t m_gid = 0;
    std::string m_account;
    std::string m_mobile;
    std::string m_chsName;
    std::string m_engName;
    std::string m_phone;
    std::string m_email;
    int32_t m_gender = 0;
    int32_t m_orgId = 0;
    std::string m_identifyToken;
    std::string m_password;
    // Both forms follow m_password when SetPassword runs, but their own setters can also change
    // them separately.
    std::string m_aesPassword;
    std::string m_vezPassword;
    std::string m_reloginKey;
    std::string m_httpToken;
    std::string m_smsCode;
    std::string m_reverseKey;
    std::string m_qrCodeUuid;
    std::string m_qrLoginKey;
    int32_t m_serverVer = 0;
    std::string m_serverType;
};

} // namespace zr
