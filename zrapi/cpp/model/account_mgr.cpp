/*
 * Keeps the list of known accounts, the current account and the files behind them. The constructor
 * fills the list from an index store, which names each account's folder, or from a single older
 * store when the index has no sections. Login code then picks or creates the current account,
 * changes it in memory and calls SaveAccount, which writes the plain fields to the account's store
 * and passes the secrets on separately. A recursive mutex guards this state. The open store is
 * remembered with its folder name, so that a change of account is noticed before anything is
 * written.
 */
#include "model/account_mgr.h"

#include "core/file_mgr.h"
#include "core/kv_store.h"
#include "core/log_message.h"
#include "core/platform_holder.h"
#include "core/secret_store.h"
#include "model/account_info_impl.h"
#include "model/ini_settings.h"
#include "core/storage_names.h"
#include "zr_gen/platform_api.h"

#include <algorithm>

namespace zr {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr char kIndexFile[] = "accountIndex.store";
constexpr char kStoreFile[] = "account.store";
constexpr char kSettingsFile[] = "settings.ini";
// The section that holds an account's fields in its store. SaveAccount, SetLoginName and
// LoadAccount must agree on the one-letter keys inside it.
constexpr char kSection[] = "a";

// For 7, 42 and "bob" the section is "742bob". Saving and removing must build it the same way; the
// constructor never parses it and reads the parts from the values "d", "g" and "e".
std::string IndexSection(int32_t buin, int64_t gid, const std::string& account)
{
    return std::to_string(buin) + std::to_string(gid) + account;
}

} // namespace

AccountMgr::AccountMgr() : AccountMgr(SecretStore::Default()) {}

// Takes no lock, since no other thread can hold the object yet. An index entry that cannot be
// opened or lacks an identity is skipped, and the rest still load.
AccountMgr::AccountMgr(std::shared_ptr<SecretStore> secrets)
    : m_secrets(std::move(secrets)), m_current(std::make_shared<AccountInfoImpl>()),
      m_indexStore(std::make_shared<KvStore>(FileMgr::AppPath(kIndexFile)))
{
    const auto sections = m_indexStore->GetSections();
    for (const auto& section : sections) {
        const int64_t time = m_indexStore->GetInt64(section, "c", 0);
        const int32_t buin = m_indexStore->GetInt32(section, "d", 0);
        const int64_t gid = m_indexStore->GetInt64(section, "g", 0);
        const std::string name = m_indexStore->GetString(section, "e", "");
        const auto store = _getAccountStorePtr(buin, gid, name);
        if (!store) {
            ZLOG_ERROR << "getAccountStorePtr error nullptr";
            continue;
        }
        auto account = std::make_shared<AccountInfoImpl>();
        LoadAccount(store, account, buin);
        // Must follow LoadAccount, which sets the time from the account's own store; the index's
        // time is the one used for sorting.
        account->SetLastLoginTime(time);
        if (account->Buin() == 0 || account->Account().empty() || account->Gid() == 0) {
            ZLOG_ERROR << "accountIndex account dir invalid.";
            continue;
        }
        m_accounts.push_back(std::move(account));
    }
    // Tests the sections and not the loaded accounts: an index whose entries were all skipped
    // still rules out the older layout.
    if (!sections.empty()) {
        // Latest login first; equal times keep their index order, so times 5, 9, 5 become 9, 5, 5.
        std::stable_sort(m_accounts.begin(), m_accounts.end(),
                         [](const auto& a, const auto& b) { return a->LastLoginTime() > b->LastLoginTime(); });
        ZLOG_INFO << "accountIndex account size:" << m_accounts.size();
        return;
    }
    // The layout from before the index: one store directly in "velmoqt".
    const std::string single = FileMgr::JoinPath(_StorageRoot(), FileMgr::AppPath(kStoreFile));
    // Access returning 0 means that the file is there. This check uses the full path, while
    // KvStore is given the path without the storage root.
    if (FileMgr::Access(single) != 0) {
        return;
    }
    const auto store = std::make_shared<KvStore>(FileMgr::AppPath(kStoreFile));
    auto account = std::make_shared<AccountInfoImpl>();
    // Passing 0 makes LoadAccount take the buin from the store, as there is no index entry to
    // supply it.
    LoadAccount(store, account, 0);
    m_accounts.push_back(account);
    // The folder for the newer layout depends on buin, gid and account, which are known only after
    // loading.
    _tryRenameOldToNewAccount(account->Buin(), account->Gid(), account->Account());
    _copyCloudDnsFileToNewAccountIfNeed(account->Buin(), account->Gid(), account->Account());
}

AccountMgr::~AccountMgr() = default;

// Returns the shared object itself, not a snapshot: later setters show through it, but after
// NewAccount or another selection the caller still holds the earlier account.
std::shared_ptr<AccountInfoImpl> AccountMgr::GetCurrentAccount()
{
    const Lock lock(m_mutex);
    return m_current;
}

std::shared_ptr<AccountInfoImpl> AccountMgr::NewAccount()
{
    const Lock lock(m_mutex);
    // A new object instead of a reset one, so that holders of the previous account keep its data.
    // Dropping the store and its folder name keeps the next save away from the previous account's
    // file.
    m_current = std::make_shared<AccountInfoImpl>();
    m_accountStore.reset();
    m_accountStoreDir.clear();
    return m_current;
}

// Changes memory only; SaveAccount must follow to keep it. The gid is not set here, and while it
// is 0 the account has no folder name and SaveAccount writes nothing.
void AccountMgr::SetAccountPassword(const std::string& account, const std::string& mobile, int32_t buin,
                                    const std::string& password, bool autoLogin, bool rememberPassword,
                                    int32_t loginType)
{
    const Lock lock(m_mutex);
    m_current->SetAccount(account);
    m_current->SetMobile(mobile);
    m_current->SetBuin(buin);
    m_current->SetPassword(password);
    m_current->SetAutoLogin(autoLogin);
    m_current->SetRememberPassword(rememberPassword);
    m_current->SetLoginType(loginType);
}

// The caller must hold m_mutex. Returns null when the account has no valid folder name, when the
// store cannot be opened, or when none is open and openIfClosed is false. An open store of a
// different folder is replaced even with openIfClosed false.
std::shared_ptr<KvStore> AccountMgr::_CurrentAccountStore(bool openIfClosed)
{
    std::string dirName;
    if (!_GetAccountDirName(m_current->Buin(), m_current->Gid(), m_current->Account(), dirName)) {
        return nullptr;
    }
    if (m_accountStore && m_accountStoreDir == dirName) {
        return m_accountStore;
    }
    // The open store is another account's (or none is open): it is never written with this one.
    if (!openIfClosed && !m_accountStore) {
        return nullptr;
    }
    m_accountStore = _getAccountStorePtr(m_current->Buin(), m_current->Gid(), m_current->Account());
    // The folder name is kept only with an open store, so a failed open cannot later pass for a
    // match.
    m_accountStoreDir = m_accountStore ? dirName : std::string();
    return m_accountStore;
}

void AccountMgr::SaveAccount()
{
    const Lock lock(m_mutex);
    // Opens the store if needed and also brings m_accountStoreDir up to date, which the
    // _SaveSecrets call at the end relies on.
    const auto store = _CurrentAccountStore(true);
    if (!store) {
        return;
    }
    auto& account = *m_current;
    store->SetBool(kSection, "b", account.IsAuthed());
    store->SetInt32(kSection, "s", account.LoginType());
    store->SetInt32(kSection, "d", account.Buin());
    store->SetString(kSection, "e", account.Account());
    store->SetString(kSection, "f", account.Mobile());
    store->SetInt64(kSection, "g", account.Gid());
    // The password forms, the relogin key and the SMS code never go into the file (see
    // _SaveSecrets); the keys stay, empty, for readers of the layout.
    store->SetString(kSection, "i", "");
    store->SetString(kSection, "j", "");
    store->SetString(kSection, "k", "");
    store->SetString(kSection, "l", "");
    store->SetString(kSection, "m", account.ChsName());
    store->SetString(kSection, "n", account.EngName());
    store->SetString(kSection, "o", account.Phone());
    store->SetString(kSection, "p", account.Email());
    store->SetInt32(kSection, "q", account.Gender());
    store->SetInt32(kSection, "r", account.OrgId());
    store->SetBool(kSection, "t", account.IsAutoLogin());
    store->SetInt64(kSection, "c", account.LastLoginTime());
    store->SetBool(kSection, "v", account.IsRememberPassword());
    store->SetInt32(kSection, "w", account.ServerVer());
    // The login name, key "u", is not written here; SetLoginName stores it.
    store->SetString(kSection, "x", account.ServerType());
    store->Save();
    _SaveSecrets(m_current, m_accountStoreDir);
}

void AccountMgr::SaveLoginAccountIndex(int64_t lastLoginTime)
{
    const Lock lock(m_mutex);
    // The time goes to the index only, and the current account object keeps its own. The values
    // "d", "g" and "e" are what the next start uses to find the account's folder.
    const std::string section = IndexSection(m_current->Buin(), m_current->Gid(), m_current->Account());
    m_indexStore->SetInt32(section, "d", m_current->Buin());
    m_indexStore->SetInt64(section, "c", lastLoginTime);
    m_indexStore->SetString(section, "e", m_current->Account());
    m_indexStore->SetInt64(section, "g", m_current->Gid());
    m_indexStore->Save();
}

void AccountMgr::SetLoginName(int64_t gid, const std::string& loginName)
{
    const Lock lock(m_mutex);
    // The gid is set before the store is looked up because it is part of the folder name: going
    // from 0 to 42 turns "no folder" into "7-42-bob".
    m_current->SetGid(gid);
    m_current->SetLoginName(loginName);
    const auto store = _CurrentAccountStore(false);
    if (!store) {
        return;
    }
    store->SetInt64(kSection, "g", gid);
    // An empty name still replaces the one in memory but leaves the stored "u" as it was.
    if (!loginName.empty() && loginName != store->GetString(kSection, "u", "")) {
        store->SetString(kSection, "u", loginName);
    }
    store->Save();
}

void AccountMgr::SetLoginUserAccount(const std::string& buin, int64_t gid)
{
    const Lock lock(m_mutex);
    if (m_accounts.empty()) {
        ZLOG_ERROR << "UserAccountList size is empty.";
        return;
    }
    const auto it = std::find_if(m_accounts.begin(), m_accounts.end(), [&](const auto& account) {
        // The buin is compared as decimal text, so "7" matches 7 but "07" does not.
        return account->Gid() == gid && std::to_string(account->Buin()) == buin;
    });
    if (it == m_accounts.end()) {
        ZLOG_ERROR << "Can not find userAccount, gid:" << gid;
        return;
    }
    // The open store is left alone; _CurrentAccountStore sees the different folder name at the
    // next save and switches then.
    m_current = *it;
    ZLOG_INFO << "LoginUserAccount, gid:" << m_current->Gid() << ":" << m_current->Buin() << ":"
              << (m_current->IsAuthed() ? 1 : 0);
}

void AccountMgr::ApplyLoginAccountList()
{
    const Lock lock(m_mutex);
    // With none or several accounts there is no single choice, and the current account stays as it
    // is.
    if (m_accounts.size() == 1) {
        m_current = m_accounts.front();
    }
}

void AccountMgr::SetUserAccout(int32_t buin, int64_t gid, const std::string& account)
{
    const Lock lock(m_mutex);
    // Runs before the store is opened, so that the open sees the result of the rename attempt.
    _tryRenameOldToNewAccount(buin, gid, account);
    m_accountStore = _getAccountStorePtr(buin, gid, account);
    m_accountStoreDir.clear();
    if (!m_accountStore) {
        ZLOG_ERROR << "AccountMgr::SetUserAccout m_accountStore new faild";
        return;
    }
    _GetAccountDirName(buin, gid, account, m_accountStoreDir);
    // Takes m_mutex a second time, which works because it is recursive. SaveAccount writes the
    // current account, so if that has another folder than these arguments, the store is reopened
    // for it first.
    SaveAccount();
}

void AccountMgr::RemoveAccount(int64_t gid)
{
    const Lock lock(m_mutex);
    const auto it = std::find_if(m_accounts.begin(), m_accounts.end(),
                                 [gid](const auto& account) { return account->Gid() == gid; });
    if (it == m_accounts.end()) {
        return;
    }
    // Only the first account with this gid is handled.
    const auto& account = *it;
    // RemoveSection saves the index.
    m_indexStore->RemoveSection(IndexSection(account->Buin(), account->Gid(), account->Account()));
    std::string path;
    if (_GetAccountStorePath(account->Buin(), account->Gid(), account->Account(), path)) {
        const std::string fullPath = FileMgr::JoinPath(_StorageRoot(), FileMgr::AppPath(path));
        if (FileMgr::Access(fullPath) == 0) {
            FileMgr::RemoveFile(fullPath);
        }
        std::string dirName;
        // The result needs no check: _GetAccountStorePath has just built the same name
        // successfully. The keyring key is then, for example, "account/7-42-bob".
        _GetAccountDirName(account->Buin(), account->Gid(), account->Account(), dirName);
        m_secrets->Remove("account/" + dirName);
    }
}

void AccountMgr::SetupAccountDir(int32_t buin, int64_t gid, const std::string& account)
{
    const Lock lock(m_mutex);
    std::string dirName;
    // Cleared first, so that an invalid account leaves no settings path instead of the previous
    // account's.
    m_settingsPath.clear();
    if (_GetAccountDirName(buin, gid, account, dirName)) {
        m_settingsPath = FileMgr::JoinPath(_StorageRoot(), FileMgr::AppPath(dirName + "/" + kSettingsFile));
    }
}

void AccountMgr::GetUserFileSaveAsDir(std::string& folder)
{
    const Lock lock(m_mutex);
    if (m_settingsPath.empty() || FileMgr::Access(m_settingsPath) != 0) {
        // Leaves folder as the caller passed it; only an existing settings file without the value
        // empties it.
        return;
    }
    std::string value;
    folder = IniSettings(m_settingsPath).Value("path", "fileSaveAsDir", value) ? value : std::string();
}

void AccountMgr::SetUserFileSaveAsDir(const std::string& folder)
{
    const Lock lock(m_mutex);
    // Unlike the getter, this requires only a path and not an existing file.
    if (m_settingsPath.empty()) {
        ZLOG_ERROR << "no account settings file to keep the save-as folder in";
        return;
    }
    IniSettings(m_settingsPath).SetValue("path", "fileSaveAsDir", folder);
}

std::vector<std::shared_ptr<AccountInfoImpl>> AccountMgr::GetAccountList()
{
    const Lock lock(m_mutex);
    // The list is copied, so the caller can walk it without the lock, but the account objects in
    // it are shared.
    return m_accounts;
}

// Absent keys give false, 0 or empty text, so an empty store yields an account without identity,
// which the caller must check for where it matters.
void AccountMgr::LoadAccount(const std::shared_ptr<KvStore>& store, const std::shared_ptr<AccountInfoImpl>& account,
                             int32_t buin)
{
    account->SetAuthed(store->GetBool(kSection, "b", false));
    account->SetLastLoginTime(store->GetInt64(kSection, "c", 0));
    // A nonzero buin from the caller wins over the stored one: with 7 passed and 9 stored, the
    // account gets 7.
    account->SetBuin(buin != 0 ? buin : store->GetInt32(kSection, "d", 0));
    account->SetAccount(store->GetString(kSection, "e", ""));
    account->SetMobile(store->GetString(kSection, "f", ""));
    account->SetGid(store->GetInt64(kSection, "g", 0));
    account->SetChsName(store->GetString(kSection, "m", ""));
    account->SetEngName(store->GetString(kSection, "n", ""));
    account->SetPhone(store->GetString(kSection, "o", ""));
    account->SetEmail(store->GetString(kSection, "p", ""));
    account->SetGender(store->GetInt32(kSection, "q", 0));
    account->SetOrgId(store->GetInt32(kSection, "r", 0));
    account->SetLoginType(store->GetInt32(kSection, "s", 0));
    account->SetAutoLogin(store->GetBool(kSection, "t", false));
    account->SetLoginName(store->GetString(kSection, "u", ""));
    account->SetRememberPassword(store->GetBool(kSection, "v", false));
    account->SetServerVer(store->GetInt32(kSection, "w", 0));
    account->SetServerType(store->GetString(kSection, "x", ""));
    // Comes last, when the account already has the buin, gid and name that identify it.
    _LoadSecrets(store, account);
}

bool AccountMgr::_GetAccountDirName(int32_t buin, int64_t gid, const std::string& account, std::string& name)
{
    return MakeAccountDirName(buin, gid, account, name);
}

bool AccountMgr::_GetAccountStorePath(int32_t buin, int64_t gid, const std::string& account, std::string& path)
{
    std::string dirName;
    if (!_GetAccountDirName(buin, gid, account, dirName)) {
        return false;
    }
    // For example "7-42-bob/account.store", relative to the storage folder; path is not changed on
    // failure.
    path = dirName + "/" + kStoreFile;
    return true;
}

std::string AccountMgr::_StorageRoot()
{
    // Asked anew on each call, so a platform set later is picked up; without one the root is
    // empty.
    const auto platform = PlatformHolder::GetInstance()->GetPlatform();
    return platform ? platform->GetStorageDir() : std::string();
}

bool AccountMgr::IsKeyringAvailable()
{
    // Needs no m_mutex: the pointer is set in the constructor, and SecretStore may be used from
    // any thread.
    return m_secrets->IsAvailable();
}

} // namespace zr
