#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zr {

class AccountInfoImpl;
class KvStore;
class SecretStore;

// The accounts that signed in on this machine and the one the current sign-in works with.
// Files under the storage root's "velmoqt" folder: the index "accountIndex.store" (one section
// buin+gid+account per remembered account), and per account folder "buin-gid-account" the store
// "account.store" (section "a"), "settings.ini" and a copy of "cloud.dns.store".
// No password or password-equivalent (enciphered password forms, relogin key) and no SMS code is
// ever written to these files: the user's keyring (SecretStore) keeps the forms with "remember
// password" on, and the relogin key while the account is signed in; without a reachable keyring
// nothing is kept, and an account marked signed in loads as signed out.
// Any thread: every operation holds the manager's recursive mutex.
class AccountMgr final {
public:
    // Over the session's keyring.
    AccountMgr();
    explicit AccountMgr(std::shared_ptr<SecretStore> secrets);
    AccountMgr(const AccountMgr&) = delete;
    AccountMgr& operator=(const AccountMgr&) = delete;
    ~AccountMgr();

    // Never null.
    std::shared_ptr<AccountInfoImpl> GetCurrentAccount();
    // An empty current account; the store of the previous one is closed, so nothing of the new
    // account can land in it.
    std::shared_ptr<AccountInfoImpl> NewAccount();
    void SetAccountPassword(const std::string& account, const std::string& mobile, int32_t buin,
                            const std::string& password, bool autoLogin, bool rememberPassword, int32_t loginType);
    // Writes the current account into its own store (none for an account without buin, gid and
    // name).
    void SaveAccount();
    void SaveLoginAccountIndex(int64_t lastLoginTime);
    void SetLoginName(int64_t gid, const std::string& loginName);
    // buin is compared as decimal text, exactly.
    void SetLoginUserAccount(const std::string& buin, int64_t gid);
    void ApplyLoginAccountList();
    void SetUserAccout(int32_t buin, int64_t gid, const std::string& account);
    // Forgets the account in the index, deletes its store and its keyring secret; the folder's
    // other files stay. The remembered list changes at the next start.
    void RemoveAccount(int64_t gid);
    void SetupAccountDir(int32_t buin, int64_t gid, const std::string& account);
    // Leaves folder unchanged when there is no settings file.
    void GetUserFileSaveAsDir(std::string& folder);
    void SetUserFileSaveAsDir(const std::string& folder);
    // Newest login first.
    std::vector<std::shared_ptr<AccountInfoImpl>> GetAccountList();
    // False once the keyring proved unreachable (or without a session bus): passwords and
    // automatic sign-in are then not kept.
    [[nodiscard]] bool IsKeyringAvailable();

private:
    std::shared_ptr<KvStore> _getAccountStorePtr(int32_t buin, int64_t gid, const std::string& account);
    void _tryRenameOldToNewAccount(int32_t buin, int64_t gid, const std::string& account);
    void _copyCloudDnsFileToNewAccountIfNeed(int32_t buin, int64_t gid, const std::string& account);
    void LoadAccount(const std::shared_ptr<KvStore>& store, const std::shared_ptr<AccountInfoImpl>& account,
                     int32_t buin);
    // The open store when it is the current account's own, else that account's store (or null).
    std::shared_ptr<KvStore> _CurrentAccountStore(bool openIfClosed);
    void _SaveSecrets(const std::shared_ptr<AccountInfoImpl>& account, const std::string& dirName);
    void _LoadSecrets(const std::shared_ptr<KvStore>& store, const std::shared_ptr<AccountInfoImpl>& account);
    // The "velmoqt" folder and the account's folder name; false (after noGidLine for gid 0) when
    // there is none.
    static bool _AccountFolder(int32_t buin, int64_t gid, const std::string& account, const char* noGidLine,
                               std::string& root, std::string& dirName);
    static bool _GetAccountDirName(int32_t buin, int64_t gid, const std::string& account, std::string& name);
    static bool _GetAccountStorePath(int32_t buin, int64_t gid, const std::string& account, std::string& path);
    static std::string _StorageRoot();

    std::recursive_mutex m_mutex;
    const std::shared_ptr<SecretStore> m_secrets;
    std::vector<std::shared_ptr<AccountInfoImpl>> m_accounts;
    std::shared_ptr<AccountInfoImpl> m_current;
    std::shared_ptr<KvStore> m_indexStore;
    std::shared_ptr<KvStore> m_accountStore;
    // The folder name of the account whose store is open.
    std::string m_accountStoreDir;
    std::string m_settingsPath;
};

} // namespace zr
