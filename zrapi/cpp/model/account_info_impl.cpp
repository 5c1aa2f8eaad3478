/*
 * Implements the account object as single-field getters and setters that go through _Get and _Set,
 * each holding the object's mutex just long enough to copy one value. SetPassword is the
 * exception: it derives two enciphered forms from the password and replaces three fields under one
 * lock. The two forms differ in the digest function, Md5 or Md5Padded, and share the rest of the
 * derivation. Nothing here writes to disk or validates a value; saving and identity checks belong
 * to the account manager.
 */
#include "model/account_info_impl.h"

#include "core/crypto_util.h"
#include "core/log_message.h"

namespace zr {

namespace {

// Both forms derive from the password alone; the server checks them the same way.
std::string HexMd5(const std::string& text, bool padded)
{
    const auto digest = padded ? Md5Padded(text.data(), text.size()) : Md5(text.data(), text.size());
    return HexEncode(digest);
}

// AES-256 of the password's MD5 text under the MD5 text of that text.
std::string EncipherPasswordDigest(const std::string& password, bool padded)
{
    const std::string plain = HexMd5(password, padded);
    std::string out;
    if (!AesEncrypt(plain, HexMd5(plain, padded), out)) {
        return {};
    }
    return out;
}

// Logs a failure without the password and still returns the empty form, so the caller stores "no
// form" rather than an outdated one.
std::string _AesPassword(const std::string& password)
{
    std::string form = EncipherPasswordDigest(password, false);
    if (form.empty()) {
        ZLOG_ERROR << "password encrypt failed";
    }
    return form;
}

std::string _VezPassword(const std::string& password)
{
    std::string form = EncipherPasswordDigest(password, true);
    if (form.empty()) {
        ZLOG_ERROR << "vez password encrypt failed";
    }
    return form;
}

} // namespace

// Each getter returns its own copy taken under the lock, so the result stays valid after a later
// set. Two getters called in a row are two separate snapshots, and a setter on another thread can
// run between them.
bool AccountInfoImpl::IsAuthed()
{
    return _Get(m_authed);
}

int32_t AccountInfoImpl::Buin()
{
    return _Get(m_buin);
}

int64_t AccountInfoImpl::Gid()
{
    return _Get(m_gid);
}

std::string AccountInfoImpl::Account()
{
    return _Get(m_account);
}

std::string AccountInfoImpl::Mobile()
{
    return _Get(m_mobile);
}

std::string AccountInfoImpl::ChsName()
{
    return _Get(m_chsName);
}

std::string AccountInfoImpl::EngName()
{
    return _Get(m_engName);
}

std::string AccountInfoImpl::Phone()
{
    return _Get(m_phone);
}

std::string AccountInfoImpl::Email()
{
    return _Get(m_email);
}

int32_t AccountInfoImpl::Gender()
{
    return _Get(m_gender);
}

int32_t AccountInfoImpl::OrgId()
{
    return _Get(m_orgId);
}

std::string AccountInfoImpl::IdentifyToken()
{
    return _Get(m_identifyToken);
}

std::string AccountInfoImpl::QrCodeUuid()
{
    return _Get(m_qrCodeUuid);
}

std::string AccountInfoImpl::QrLoginKey()
{
    return _Get(m_qrLoginKey);
}

int32_t AccountInfoImpl::LoginType()
{
    return _Get(m_loginType);
}

bool AccountInfoImpl::IsAutoLogin()
{
    return _Get(m_autoLogin);
}

bool AccountInfoImpl::IsRememberPassword()
{
    return _Get(m_rememberPassword);
}

std::string AccountInfoImpl::LoginName()
{
    return _Get(m_loginName);
}

int64_t AccountInfoImpl::LastLoginTime()
{
    return _Get(m_lastLoginTime);
}

int32_t AccountInfoImpl::ServerVer()
{
    return _Get(m_serverVer);
}

std::string AccountInfoImpl::ServerType()
{
    return _Get(m_serverType);
}

std::string AccountInfoImpl::Password()
{
    return _Get(m_password);
}

std::string AccountInfoImpl::AesPassword()
{
    return _Get(m_aesPassword);
}

std::string AccountInfoImpl::VezPassword()
{
    return _Get(m_vezPassword);
}

std::string AccountInfoImpl::ReloginKey()
{
    return _Get(m_reloginKey);
}

std::string AccountInfoImpl::HttpToken()
{
    return _Get(m_httpToken);
}

std::string AccountInfoImpl::SmsCode()
{
    return _Get(m_smsCode);
}

std::string AccountInfoImpl::ReverseKey()
{
    return _Get(m_reverseKey);
}

// Each setter here changes one field and leaves related ones alone; a group of calls, such as
// buin, gid and account, is not atomic for readers on other threads.
void AccountInfoImpl::SetAuthed(bool value)
{
    _Set(m_authed, value);
}

void AccountInfoImpl::SetAutoLogin(bool value)
{
    _Set(m_autoLogin, value);
}

void AccountInfoImpl::SetRememberPassword(bool value)
{
    _Set(m_rememberPassword, value);
}

void AccountInfoImpl::SetLoginName(const std::string& value)
{
    _Set(m_loginName, value);
}

void AccountInfoImpl::SetLastLoginTime(int64_t value)
{
    _Set(m_lastLoginTime, value);
}

void AccountInfoImpl::SetLoginType(int32_t value)
{
    _Set(m_loginType, value);
}

void AccountInfoImpl::SetBuin(int32_t value)
{
    _Set(m_buin, value);
}

void AccountInfoImpl::SetGid(int64_t value)
{
    _Set(m_gid, value);
}

void AccountInfoImpl::SetAccount(const std::string& value)
{
    _Set(m_account, value);
}

void AccountInfoImpl::SetMobile(const std::string& value)
{
    _Set(m_mobile, value);
}

void AccountInfoImpl::SetChsName(const std::string& value)
{
    _Set(m_chsName, value);
}

void AccountInfoImpl::SetEngName(const std::string& value)
{
    _Set(m_engName, value);
}

void AccountInfoImpl::SetPhone(const std::string& value)
{
    _Set(m_phone, value);
}

void AccountInfoImpl::SetEmail(const std::string& value)
{
    _Set(m_email, value);
}

void AccountInfoImpl::SetGender(int32_t value)
{
    _Set(m_gender, value);
}

void AccountInfoImpl::SetOrgId(int32_t value)
{
    _Set(m_orgId, value);
}

void AccountInfoImpl::SetIdentifyToken(const std::string& value)
{
    _Set(m_identifyToken, value);
}

// Replaces this form without touching the password or the other form. A later SetPassword
// overwrites it, so a form to be kept must be set after the password.
void AccountInfoImpl::SetAesPassword(const std::string& value)
{
    _Set(m_aesPassword, value);
}

void AccountInfoImpl::SetVezPassword(const std::string& value)
{
    _Set(m_vezPassword, value);
}

void AccountInfoImpl::SetReloginKey(const std::string& value)
{
    _Set(m_reloginKey, value);
}

void AccountInfoImpl::SetHttpToken(const std::string& value)
{
    _Set(m_httpToken, value);
}

void AccountInfoImpl::SetSmsCode(const std::string& value)
{
    _Set(m_smsCode, value);
}

void AccountInfoImpl::SetReverseKey(const std::string& value)
{
    _Set(m_reverseKey, value);
}

void AccountInfoImpl::SetQrCodeUuid(const std::string& value)
{
    _Set(m_qrCodeUuid, value);
}

void AccountInfoImpl::SetQrLoginKey(const std::string& value)
{
    _Set(m_qrLoginKey, value);
}

void AccountInfoImpl::SetServerVer(int32_t value)
{
    _Set(m_serverVer, value);
}

void AccountInfoImpl::SetServerType(const std::string& value)
{
    _Set(m_serverType, value);
}

void AccountInfoImpl::SetPassword(const std::string& value)
{
    // Computed outside the lock: the cipher is the slow part.
    const std::string aes = value.empty() ? std::string() : _AesPassword(value);
    // The empty case is handled apart because the digest of an empty text is not empty and would
    // yield a form for a password that does not exist.
    const std::string vez = value.empty() ? std::string() : _VezPassword(value);
    // Assigned directly and not through _Set, which would lock the same non-recursive mutex again
    // and deadlock. If a cipher step failed, its empty form replaces the old one, so no form of an
    // earlier password remains.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_password = value;
    m_aesPassword = aes;
    m_vezPassword = vez;
}

} // namespace zr
