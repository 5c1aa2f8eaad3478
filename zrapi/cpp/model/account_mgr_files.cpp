// AccountMgr: the account store files of earlier layouts, and the secrets kept in the keyring.
#include "model/account_mgr.h"

#include "core/crypto_util.h"
#include "core/file_mgr.h"
#include "core/kv_store.h"
#include "core/log_message.h"
#include "core/outside_json.h"
#include "core/secret_store.h"
#include "model/account_info_impl.h"
#include "model/json_text.h"

#include <rapidjson/document.h>

#include <filesystem>

namespace zr {

namespace fs = std::filesystem;

namespace {

constexpr char kSection[] = "a";
constexpr char kStoreFile[] = "account.store";
constexpr char kCloudDnsFile[] = "cloud.dns.store";
// Keys of the account store that earlier versions filled with secrets in the clear.
constexpr const char* kSecretKeys[] = {"i", "j", "k", "l"};

std::string SecretKey(const std::string& dirName)
{
    return "account/" + dirName;
}

std::string Base64(const std::string& bytes)
{
    return Base64Encode(bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::string MemberText(const rapidjson::Document& doc, const char* name)
{
    const auto it = doc.FindMember(name);
    return it != doc.MemberEnd() && it->value.IsString() ? Base64Decode(it->value.GetString()) : std::string();
}

// {"aes", "vez", "relogin"}, each Base64: the forms are binary.
std::string SecretText(const std::string& aes, const std::string& vez, const std::string& relogin)
{
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& allocator = doc.GetAllocator();
    doc.AddMember("aes", JsonString(Base64(aes), allocator), allocator);
    doc.AddMember("vez", JsonString(Base64(vez), allocator), allocator);
    doc.AddMember("relogin", JsonString(Base64(relogin), allocator), allocator);
    return CompactJson(doc);
}

// What the keyring keeps for an account, or nothing: the password forms only with "remember
// password"; the relogin key, a session credential, while the account is signed in.
std::string KeptSecretText(bool remember, bool authed, const std::string& aes, const std::string& vez,
                           const std::string& relogin)
{
    const std::string keptAes = remember ? aes : std::string();
    const std::string keptVez = remember ? vez : std::string();
    const std::string keptRelogin = authed ? relogin : std::string();
    if (keptAes.empty() && keptVez.empty() && keptRelogin.empty()) {
        return {};
    }
    return SecretText(keptAes, keptVez, keptRelogin);
}

// Blanks the secrets earlier versions wrote into an account store; true when there were any.
bool ClearFileSecrets(KvStore& store)
{
    bool found = false;
    for (const char* key : kSecretKeys) {
        found = found || !store.GetString(kSection, key, "").empty();
    }
    if (found) {
        for (const char* key : kSecretKeys) {
            store.SetString(kSection, key, "");
        }
        store.Save();
    }
    return found;
}

bool MoveFolder(const std::string& from, const std::string& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) {
        return true;
    }
    ZLOG_ERROR << "rename oldDirPath fail, oldDirPath=" << from;
    fs::copy(from, to, fs::copy_options::recursive, error);
    if (error) {
        ZLOG_ERROR << "copy oldDirPath fail, oldDirPath=" << from;
        return false;
    }
    fs::remove_all(from, error);
    return true;
}

} // namespace

std::shared_ptr<KvStore> AccountMgr::_getAccountStorePtr(int32_t buin, int64_t gid, const std::string& account)
{
    std::string path;
    // A store named "0-gid-account" would be dropped at the next start.
    if (buin == 0 || !_GetAccountStorePath(buin, gid, account, path)) {
        return nullptr;
    }
    std::string legacyDir;
    if (buin != 1 && _GetAccountDirName(1, gid, account, legacyDir)) {
        const std::string root = FileMgr::JoinPath(_StorageRoot(), "velmoqt");
        const std::string legacy = FileMgr::JoinPath(root, legacyDir + "/" + kStoreFile);
        const std::string target = FileMgr::JoinPath(root, path);
        std::error_code error;
        // Migrated once: a store of the current layout is newer than any "1-" copy.
        if (fs::exists(legacy, error) && !fs::exists(target, error)) {
            fs::create_directories(FileMgr::DirName(target), error);
            if (!FileMgr::CopyFile(legacy, target)) {
                ZLOG_ERROR << "Copy fail, srcFile:" << legacy << ", destFile:" << target;
            }
            // The copy's secrets move to the keyring when it is loaded; the original keeps none.
            KvStore legacyStore(FileMgr::AppPath(legacyDir + "/" + kStoreFile));
            ClearFileSecrets(legacyStore);
        }
    }
    return std::make_shared<KvStore>(FileMgr::AppPath(path));
}

bool AccountMgr::_AccountFolder(int32_t buin, int64_t gid, const std::string& account, const char* noGidLine,
                               std::string& root, std::string& dirName)
{
    if (gid == 0) {
        ZLOG_ERROR << noGidLine;
        return false;
    }
    root = FileMgr::JoinPath(_StorageRoot(), "velmoqt");
    return _GetAccountDirName(buin, gid, account, dirName);
}

void AccountMgr::_tryRenameOldToNewAccount(int32_t buin, int64_t gid, const std::string& account)
{
    std::string root;
    std::string dirName;
    if (!_AccountFolder(buin, gid, account, "Gid is 0.", root, dirName)) {
        return;
    }
    const std::string oldDir = FileMgr::JoinPath(root, std::to_string(gid));
    const std::string newDir = FileMgr::JoinPath(root, dirName);
    std::error_code error;
    if (fs::is_directory(oldDir, error) && !fs::exists(newDir, error)) {
        MoveFolder(oldDir, newDir);
    }
}

void AccountMgr::_copyCloudDnsFileToNewAccountIfNeed(int32_t buin, int64_t gid, const std::string& account)
{
    std::string root;
    std::string dirName;
    if (!_AccountFolder(buin, gid, account, "gid is 0.", root, dirName)) {
        return;
    }
    const std::string source = FileMgr::JoinPath(root, kCloudDnsFile);
    const std::string target = FileMgr::JoinPath(root, dirName + "/" + kCloudDnsFile);
    std::error_code error;
    if (fs::exists(target, error) || !fs::exists(source, error)) {
        return;
    }
    fs::create_directories(FileMgr::DirName(target), error);
    FileMgr::CopyFile(source, target);
}

void AccountMgr::_SaveSecrets(const std::shared_ptr<AccountInfoImpl>& account, const std::string& dirName)
{
    if (dirName.empty()) {
        return;
    }
    const std::string secret = KeptSecretText(account->IsRememberPassword(), account->IsAuthed(),
                                              account->AesPassword(), account->VezPassword(), account->ReloginKey());
    if (secret.empty()) {
        m_secrets->Remove(SecretKey(dirName));
    } else if (!m_secrets->Store(SecretKey(dirName), secret)) {
        ZLOG_INFO << "no keyring: the account signs in again after a restart";
    }
}

void AccountMgr::_LoadSecrets(const std::shared_ptr<KvStore>& store, const std::shared_ptr<AccountInfoImpl>& account)
{
    std::string dirName;
    const bool named = _GetAccountDirName(account->Buin(), account->Gid(), account->Account(), dirName);
    const bool remember = account->IsRememberPassword();
    const bool authed = account->IsAuthed();
    std::string secret;
    const bool inKeyring = named && m_secrets->Lookup(SecretKey(dirName), secret);
    // Earlier versions kept the forms, the relogin key and the SMS code in the file: what the
    // keyring keeps moves there when one is reachable, and all of it leaves the file.
    const std::string fileAes = store->GetString(kSection, "i", "");
    const std::string fileVez = store->GetString(kSection, "j", "");
    const std::string fileRelogin = store->GetString(kSection, "k", "");
    if (ClearFileSecrets(*store) && named && !inKeyring) {
        secret = KeptSecretText(remember, authed, fileAes, fileVez, fileRelogin);
        if (!secret.empty()) {
            m_secrets->Store(SecretKey(dirName), secret);
        }
    }
    rapidjson::Document doc;
    if (named && !secret.empty() && ParseOutsideJson(doc, secret) && doc.IsObject()) {
        if (remember) {
            account->SetAesPassword(MemberText(doc, "aes"));
            account->SetVezPassword(MemberText(doc, "vez"));
        }
        if (authed) {
            account->SetReloginKey(MemberText(doc, "relogin"));
        }
    }
    // Without its relogin key (no keyring, or none kept) the account signs in again: a relogin
    // with an empty key is refused, and the refusal clears the discovery caches.
    if (authed && account->ReloginKey().empty()) {
        account->SetAuthed(false);
    }
}

} // namespace zr
