/*
 * Drives AccountMgr against real store files in a temporary folder and an in-memory secret store,
 * checking which data reaches which file and where secrets go. Tests seed files with Write or
 * Remember, or sign in through SignIn and save; many then build another AccountMgr on the same
 * folder and m_secrets to play the next program start. Store writes may finish after the call that
 * starts them, so files are read after WaitForStoreWrites, which Bytes and Read call themselves.
 * Buin, gid and name together form both an account's index section and its folder name.
 */
#include "core/crypto_util.h"
#include "core/kv_store.h"
#include "core/memory_secret_store.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model_test_platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using zr::AccountInfoImpl;
using zr::AccountMgr;
using zr::KvStore;

// The three parts that identify an account, plus the login time kept in the index, by which the
// account list is ordered.
struct StoredAccount {
    int32_t buin;
    int64_t gid;
    std::string account;
    int64_t time;
};

class AccountMgrTest : public ::testing::Test {
protected:
    AccountMgrTest()
        : m_platform(std::make_shared<zr::test::ModelTestPlatform>(m_dir.path().toStdString())),
          m_secrets(std::make_shared<zr::MemorySecretStore>())
    {
    }

    std::string Root() const { return m_dir.path().toStdString() + "/velmoqt/"; }
    bool Exists(const std::string& relPath) const { return QFile::exists(QString::fromStdString(Root() + relPath)); }
    // Gives an empty array for a file that cannot be opened, so a test that looks for missing text
    // should first check that the result is not empty.
    QByteArray Bytes(const std::string& relPath) const
    {
        m_platform->WaitForStoreWrites();
        QFile file(QString::fromStdString(Root() + relPath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Adds to a store that already exists instead of replacing it, which is how repeated Remember
    // calls build up one index. The store path is relative to the platform's storage folder, hence
    // the velmoqt prefix that Root() also adds. Waiting at the end lets an AccountMgr built next
    // find the finished file.
    void Write(const std::string& relPath, const std::function<void(KvStore&)>& fill)
    {
        KvStore store("velmoqt/" + relPath);
        fill(store);
        store.Save();
        m_platform->WaitForStoreWrites();
    }

    // An index entry and the account's own store, as a login of an earlier run left them.
    void Remember(const StoredAccount& a, const std::function<void(KvStore&)>& more = {})
    {
        // The parts are joined without separators: 10001, 55 and alice give the section
        // 1000155alice, while the folder below is 10001-55-alice.
        const std::string section = std::to_string(a.buin) + std::to_string(a.gid) + a.account;
        Write("accountIndex.store", [&](KvStore& index) {
            index.SetInt64(section, "c", a.time);
            index.SetInt32(section, "d", a.buin);
            index.SetString(section, "e", a.account);
            index.SetInt64(section, "g", a.gid);
        });
        Write(std::to_string(a.buin) + "-" + std::to_string(a.gid) + "-" + a.account + "/account.store",
              [&](KvStore& store) {
                  store.SetInt32("a", "d", a.buin);
                  store.SetString("a", "e", a.account);
                  store.SetInt64("a", "g", a.gid);
                  // Runs after the identity keys are set, so a caller can add to them or override
                  // them.
                  if (more) {
                      more(store);
                  }
              });
    }

    // The fallback text tells a missing key from one that is present but empty; the tests on
    // secrets expect the empty value, not the fallback.
    std::string Read(const std::string& relPath, const std::string& key)
    {
        m_platform->WaitForStoreWrites();
        return KvStore("velmoqt/" + relPath).GetString("a", key, "<absent>");
    }

    // A signed-in account the way the login leaves it.
    static void SignIn(AccountMgr& accounts, int64_t gid, const std::string& password, bool remember)
    {
        // Leaves the account in memory only; a test has to call SaveAccount or SetUserAccout
        // afterwards to get it into a store. The gid is set after the password call, as that call
        // does not take one.
        accounts.NewAccount();
        accounts.SetAccountPassword("alice", "13800000000", 10001, password, true, remember, 0);
        auto current = accounts.GetCurrentAccount();
        current->SetGid(gid);
        current->SetAuthed(true);
        current->SetReloginKey("relogin-key-123");
        current->SetHttpToken("http-token-456");
        current->SetSmsCode("654321");
        current->SetChsName("爱丽丝");
    }

    // Declared first because m_platform is built from its path. Members are destroyed in reverse
    // order, so the platform is gone before the folder is deleted.
    QTemporaryDir m_dir;
    zr::test::ScopedModelPlatform m_platform;
    std::shared_ptr<zr::MemorySecretStore> m_secrets;
};

TEST_F(AccountMgrTest, AnEmptyStorageFolderHasNoAccounts)
{
    AccountMgr accounts(m_secrets);
    EXPECT_TRUE(accounts.GetAccountList().empty());
    // There is a current account even when none is stored; gid 0 marks it as not belonging to a
    // known account.
    ASSERT_NE(accounts.GetCurrentAccount(), nullptr);
    EXPECT_EQ(accounts.GetCurrentAccount()->Gid(), 0);
    accounts.SetLoginUserAccount("10001", 55);
    EXPECT_TRUE(m_platform->log->Contains("UserAccountList size is empty."));
}

TEST_F(AccountMgrTest, RemembersAccountsNewestFirstAndDropsUnnamedOnes)
{
    Remember({10001, 55, "alice", 5});
    Remember({10001, 56, "bob", 9});
    Remember({10002, 57, "carol", 7});
    // Adds two broken index sections: the first has a name but gid 0, the second has buin and gid
    // but no name. Neither may show up in the list, which therefore stays at three.
    Write("accountIndex.store", [](KvStore& index) {
        index.SetInt64("100010nogid", "g", 0);
        index.SetString("100010nogid", "e", "nogid");
        index.SetInt32("10001", "d", 10001);
        index.SetInt64("10001", "g", 58);
    });

    AccountMgr accounts(m_secrets);
    const auto list = accounts.GetAccountList();
    ASSERT_EQ(list.size(), 3u);
    // The login times 9, 7 and 5 set the order, across different buins and against the order of
    // writing.
    EXPECT_EQ(list[0]->Account(), "bob");
    EXPECT_EQ(list[1]->Account(), "carol");
    EXPECT_EQ(list[2]->Account(), "alice");
    EXPECT_EQ(list[0]->LastLoginTime(), 9);
    EXPECT_EQ(list[1]->Buin(), 10002);
    EXPECT_TRUE(m_platform->log->Contains("getAccountStorePtr error nullptr"));
    EXPECT_TRUE(m_platform->log->Contains("accountIndex account size:3"));

    // 010001 is the same number as 10001 but does not match, although gid 55 is in the list. The
    // failed lookup leaves the current account as it was.
    accounts.SetLoginUserAccount("010001", 55);
    EXPECT_TRUE(m_platform->log->Contains("Can not find userAccount, gid:55"));
    EXPECT_EQ(accounts.GetCurrentAccount()->Gid(), 0);
    accounts.SetLoginUserAccount("10001", 55);
    // Compares pointers: the current account becomes the listed object itself, so changes made
    // through one are seen through the other.
    EXPECT_EQ(accounts.GetCurrentAccount(), list[2]);
}

TEST_F(AccountMgrTest, SavesTheAccountInItsFolderAndTheIndexSection)
{
    {
        // The inner scope ends the first manager before the files are read back, so what follows
        // can come only from the stores and m_secrets.
        AccountMgr accounts(m_secrets);
        SignIn(accounts, 55, "pw", false);
        accounts.SaveAccount();
        accounts.SaveLoginAccountIndex(1700000000123);
    }
    m_platform->WaitForStoreWrites();
    EXPECT_TRUE(Exists("10001-55-alice/account.store"));
    KvStore index("velmoqt/accountIndex.store");
    EXPECT_EQ(index.GetSections(), std::vector<std::string>{"1000155alice"});
    EXPECT_EQ(index.GetInt64("1000155alice", "c", 0), 1700000000123);

    AccountMgr reloaded(m_secrets);
    ASSERT_EQ(reloaded.GetAccountList().size(), 1u);
    const auto account = reloaded.GetAccountList().front();
    EXPECT_EQ(account->Gid(), 55);
    EXPECT_EQ(account->Mobile(), "13800000000");
    EXPECT_EQ(account->ChsName(), "爱丽丝");
    // Still signed in after the reload because m_secrets is the same object and holds the relogin
    // key; the keyring test below shows the flag lost without it.
    EXPECT_TRUE(account->IsAuthed());
    EXPECT_TRUE(account->IsAutoLogin());
    EXPECT_EQ(account->LastLoginTime(), 1700000000123);
}

TEST_F(AccountMgrTest, PasswordFormsDeriveFromThePasswordAlone)
{
    // Each form is AES-256 of the password's MD5 hex under the MD5 hex of that text; the VEZ form
    // pads short input to 16 zero-filled bytes before each digest.
    const auto hexMd5 = [](const std::string& text, bool padded) {
        return zr::HexEncode(padded ? zr::Md5Padded(text.data(), text.size()) : zr::Md5(text.data(), text.size()));
    };
    // The lengths cover one character, a few, and more than 16, where padding no longer changes
    // the input.
    for (const std::string& password : std::vector<std::string>{"a", "secret", "a rather long pass phrase, longer than 16"}) {
        AccountInfoImpl account;
        account.SetPassword(password);
        for (const bool padded : {false, true}) {
            const std::string form = padded ? account.VezPassword() : account.AesPassword();
            const std::string plainText = hexMd5(password, padded);
            std::string decrypted;
            // The key is the digest of the digest's hex text. MD5 gives 16 bytes, so its hex form
            // has 32 characters, exactly the key length of AES-256.
            ASSERT_TRUE(zr::AesDecrypt(form, hexMd5(plainText, padded), decrypted)) << password;
            EXPECT_EQ(decrypted, plainText) << password;
        }
    }
    AccountInfoImpl shortOne;
    shortOne.SetPassword("a");
    std::string aesPlain;
    std::string vezPlain;
    ASSERT_TRUE(zr::AesDecrypt(shortOne.AesPassword(), hexMd5(hexMd5("a", false), false), aesPlain));
    ASSERT_TRUE(zr::AesDecrypt(shortOne.VezPassword(), hexMd5(hexMd5("a", true), true), vezPlain));
    // For the one-character password the padding changes the first digest, so the two forms hold
    // different texts.
    EXPECT_NE(aesPlain, vezPlain);
    shortOne.SetPassword("");
    // An empty password gives empty forms, not the encrypted digest of an empty text.
    EXPECT_TRUE(shortOne.AesPassword().empty());
    EXPECT_TRUE(shortOne.VezPassword().empty());
}

TEST_F(AccountMgrTest, SecretsNeverReachTheFileAndTheKeyringKeepsTheReloginKeyWhileSignedIn)
{
    // The last two fields are the expected outcome: the password forms survive a restart only with
    // both remember and keyring, the signed-in state whenever there is a keyring.
    struct Case {
        const char* name;
        bool remember;
        bool keyring;
        bool formsAfterRestart;
        bool signedInAfterRestart;
    };
    const Case cases[] = {
        {"not remembered, keyring", false, true, false, true},
        {"remembered, keyring", true, true, true, true},
        {"remembered, no keyring", true, false, false, false},
        {"not remembered, no keyring", false, false, false, false},
    };
    int64_t gid = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_secrets->SetAvailable(c.keyring);
        // Each case takes a new gid, 101 to 104, so no case finds the folder or keyring item of an
        // earlier one.
        const std::string folder = "10001-" + std::to_string(++gid) + "-alice";
        std::string aesForm;
        {
            AccountMgr accounts(m_secrets);
            EXPECT_EQ(accounts.IsKeyringAvailable(), c.keyring);
            SignIn(accounts, gid, "Secr3t!pw", c.remember);
            // Taken before the manager goes out of scope, to compare with what the reloaded
            // account offers.
            aesForm = accounts.GetCurrentAccount()->AesPassword();
            // This call gets the account into its own store without a SaveAccount; the index entry
            // after it is what lets the next manager list the account. The gid doubles as the
            // login time.
            accounts.SetUserAccout(10001, gid, "alice");
            accounts.SaveLoginAccountIndex(gid);
        }
        const QByteArray file = Bytes(folder + "/account.store");
        ASSERT_FALSE(file.isEmpty());
        // Searches the whole file and the log instead of single keys, so a secret written under an
        // unexpected key is found too.
        for (const std::string& secret : std::vector<std::string>{aesForm, std::string("relogin-key-123"), std::string("654321"),
                                         std::string("http-token-456"), std::string("Secr3t!pw")}) {
            EXPECT_FALSE(file.contains(QByteArray::fromStdString(secret)));
            EXPECT_FALSE(m_platform->log->Contains(secret));
        }
        EXPECT_EQ(Read(folder + "/account.store", "i"), "");
        // With a keyring the item exists even when the password is not remembered, because the
        // relogin key is kept there as well.
        EXPECT_EQ(m_secrets->Items().count("account/" + folder), c.keyring ? 1u : 0u);

        AccountMgr reloaded(m_secrets);
        reloaded.SetLoginUserAccount("10001", gid);
        const auto account = reloaded.GetCurrentAccount();
        ASSERT_EQ(account->Gid(), gid);
        // Comparing two booleans checks both directions: the form must match when it is expected
        // to survive and must differ when it is not.
        EXPECT_EQ(account->AesPassword() == aesForm, c.formsAfterRestart);
        EXPECT_EQ(account->ReloginKey() == "relogin-key-123", c.signedInAfterRestart);
        EXPECT_EQ(account->IsAuthed(), c.signedInAfterRestart) << "no relogin without its key";
        EXPECT_TRUE(account->SmsCode().empty());

        // Signing out forgets the key; a remembered password keeps only its forms.
        reloaded.GetCurrentAccount()->SetAuthed(false);
        // Saves the signed-out state, so that the next manager reads it from the stores.
        reloaded.SetUserAccout(10001, gid, "alice");
        AccountMgr signedOut(m_secrets);
        signedOut.SetLoginUserAccount("10001", gid);
        EXPECT_EQ(signedOut.GetCurrentAccount()->ReloginKey(), "");
        EXPECT_EQ(signedOut.GetCurrentAccount()->AesPassword() == aesForm, c.formsAfterRestart);
        // After signing out, the password forms are the one reason to keep the item. In the first
        // case, not remembered but with a keyring, it was there before and must now be gone.
        EXPECT_EQ(m_secrets->Items().count("account/" + folder), c.formsAfterRestart ? 1u : 0u);
    }
}

TEST_F(AccountMgrTest, TurningRememberPasswordOffForgetsTheFormsAndSigningOutTheKeyringItem)
{
    AccountMgr accounts(m_secrets);
    SignIn(accounts, 55, "pw", true);
    const auto account = accounts.GetCurrentAccount();
    const std::string form = account->AesPassword();
    // The form is raw cipher bytes, and the keyring item holds it as Base64, so the encoded text
    // is what to search for.
    const std::string aesForm = zr::Base64Encode(form.data(), static_cast<int32_t>(form.size()));
    accounts.SaveAccount();
    ASSERT_EQ(m_secrets->Items().size(), 1u);
    // Proves that the search text is found while the password is remembered; without this, its
    // absence below would mean nothing.
    ASSERT_NE(m_secrets->Items().begin()->second.find(aesForm), std::string::npos);
    account->SetRememberPassword(false);
    accounts.SaveAccount();
    ASSERT_EQ(m_secrets->Items().size(), 1u) << "the relogin key stays while signed in";
    EXPECT_EQ(m_secrets->Items().begin()->second.find(aesForm), std::string::npos);
    account->SetAuthed(false);
    // With neither forms nor relogin key left to keep, the save removes the item altogether
    // instead of storing an empty one.
    accounts.SaveAccount();
    EXPECT_TRUE(m_secrets->Items().empty());
}

TEST_F(AccountMgrTest, SecretsLeftInTheClearByEarlierVersionsMoveOutOfTheFile)
{
    struct Case {
        bool remember;
        bool authed;
    };
    int64_t gid = 60;
    // Covers the four combinations, since the two flags decide separately: remember keeps the
    // password forms, authed keeps the relogin key.
    for (const auto [remember, authed] : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::string(remember ? "remembered" : "not remembered") + (authed ? ", signed in" : ""));
        const std::string folder = "10001-" + std::to_string(++gid) + "-alice";
        // The init captures copy the structured bindings, which a C++17 lambda cannot capture by
        // name. The gid also serves as the login time.
        Remember({10001, gid, "alice", gid}, [remember = remember, authed = authed](KvStore& store) {
            store.SetBool("a", "v", remember);
            store.SetBool("a", "b", authed);
            store.SetString("a", "i", "aes-form-bytes");
            store.SetString("a", "j", "vez-form-bytes");
            store.SetString("a", "k", "old-relogin");
            store.SetString("a", "l", "123456");
        });
        // Constructing the manager is enough to move the secrets; the stores are checked before an
        // account is chosen or saved.
        AccountMgr accounts(m_secrets);
        for (const char* key : {"i", "j", "k", "l"}) {
            // The keys stay in the file with an empty value; a removed key would read as the
            // fallback text.
            EXPECT_EQ(Read(folder + "/account.store", key), "") << key;
        }
        EXPECT_FALSE(Bytes(folder + "/account.store").contains("old-relogin"));
        accounts.SetLoginUserAccount("10001", gid);
        EXPECT_EQ(accounts.GetCurrentAccount()->ReloginKey(), authed ? "old-relogin" : "");
        EXPECT_EQ(accounts.GetCurrentAccount()->AesPassword(), remember ? "aes-form-bytes" : "");
        // One item holds both kinds of secret, so it exists if either is kept; with both flags
        // false the old secrets are dropped and no item is made.
        EXPECT_EQ(m_secrets->Items().count("account/" + folder), remember || authed ? 1u : 0u);
    }
}

TEST_F(AccountMgrTest, ANewAccountNeverWritesIntoAnotherAccountsFile)
{
    Remember({10001, 56, "bob", 1});
    AccountMgr accounts(m_secrets);
    SignIn(accounts, 55, "pw", false);
    accounts.SetUserAccout(10001, 55, "alice");
    // Taken once alice's store is written and still open, to show that later saves under another
    // account leave it byte for byte the same.
    const QByteArray aliceBefore = Bytes("10001-55-alice/account.store");

    // Switching to a remembered account while alice's store is open writes bob's own file.
    accounts.SetLoginUserAccount("10001", 56);
    accounts.GetCurrentAccount()->SetChsName("Bob");
    accounts.SaveAccount();
    EXPECT_EQ(Read("10001-56-bob/account.store", "m"), "Bob");
    EXPECT_EQ(Bytes("10001-55-alice/account.store"), aliceBefore);

    // A new sign-in whose gid is not known yet has no store of its own and touches no other.
    accounts.SetUserAccout(10001, 56, "bob");
    // Taken after the call above, which may itself write to bob's store.
    const QByteArray bobBefore = Bytes("10001-56-bob/account.store");
    accounts.NewAccount();
    accounts.SetAccountPassword("mallory", "", 10001, "pw", false, false, 0);
    accounts.SaveAccount();
    // SetLoginName writes to the account's store when there is one. Bob's was the last one opened,
    // so a store kept over from him would show up here as a changed file.
    accounts.SetLoginName(0, "mallory");
    EXPECT_EQ(Bytes("10001-56-bob/account.store"), bobBefore);
    EXPECT_EQ(Bytes("10001-55-alice/account.store"), aliceBefore);
}

TEST_F(AccountMgrTest, SaveAccountWithoutBuinGidOrNameWritesNothing)
{
    // Each case lacks exactly one of the three parts: gid, buin or name.
    const StoredAccount cases[] = {{10001, 0, "alice", 0}, {0, 55, "alice", 0}, {10001, 55, "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.buin) + "-" + std::to_string(c.gid) + "-" + c.account);
        AccountMgr accounts(m_secrets);
        accounts.SetAccountPassword(c.account, "", c.buin, "pw", false, false, 0);
        accounts.GetCurrentAccount()->SetGid(c.gid);
        accounts.SaveAccount();
        accounts.SetUserAccout(c.buin, c.gid, c.account);
        m_platform->WaitForStoreWrites();
        // Looks for folders, not just files, so even an empty account folder made on the way would
        // fail the test.
        EXPECT_EQ(QDir(QString::fromStdString(Root())).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }
}

TEST_F(AccountMgrTest, SetLoginNameWritesTheGidAndKeepsAnEarlierName)
{
    AccountMgr accounts(m_secrets);
    // No account has been set up yet, so the name is kept in memory and no store is created for
    // it.
    accounts.SetLoginName(55, "alice@corp");
    EXPECT_EQ(accounts.GetCurrentAccount()->LoginName(), "alice@corp");
    EXPECT_FALSE(Exists("10001-55-alice/account.store"));

    SignIn(accounts, 55, "pw", false);
    accounts.SetUserAccout(10001, 55, "alice");
    accounts.SetLoginName(55, "alice@corp");
    EXPECT_EQ(Read("10001-55-alice/account.store", "u"), "alice@corp");
    // An empty name clears the value in memory but leaves the stored one, so the two differ from
    // here on.
    accounts.SetLoginName(55, "");
    EXPECT_EQ(Read("10001-55-alice/account.store", "u"), "alice@corp");
    EXPECT_EQ(accounts.GetCurrentAccount()->LoginName(), "");
}

TEST_F(AccountMgrTest, RemoveAccountDeletesTheIndexSectionStoreAndSecretButKeepsTheFolder)
{
    Remember({10001, 55, "alice", 1}, [](KvStore& store) { store.SetBool("a", "v", true); });
    Remember({10001, 56, "bob", 2});
    // Stands for a file that is not part of the account store and has to survive the removal.
    QFile settings(QString::fromStdString(Root() + "10001-55-alice/settings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();
    // Remember writes only files, so the keyring item is put in by hand under the name the manager
    // uses.
    m_secrets->Store("account/10001-55-alice", "{}");

    AccountMgr accounts(m_secrets);
    // A gid that is not known removes nothing; both sections must still be there.
    accounts.RemoveAccount(99);
    m_platform->WaitForStoreWrites();
    EXPECT_EQ(KvStore("velmoqt/accountIndex.store").GetSections().size(), 2u);

    accounts.RemoveAccount(55);
    m_platform->WaitForStoreWrites();
    EXPECT_EQ(KvStore("velmoqt/accountIndex.store").GetSections(), std::vector<std::string>{"1000156bob"});
    EXPECT_FALSE(Exists("10001-55-alice/account.store"));
    EXPECT_TRUE(Exists("10001-55-alice/settings.ini"));
    EXPECT_TRUE(m_secrets->Items().empty());
    // The list loaded at construction keeps both entries; the removal shows in the index, the
    // store file and the keyring.
    EXPECT_EQ(accounts.GetAccountList().size(), 2u);
}

TEST_F(AccountMgrTest, ALegacyOneBuinStoreIsMigratedOnceAndNeverOverwritesNewerData)
{
    // The older layout used 1 in place of the real buin in the folder name. The login name is a
    // value SignIn does not set, so finding it later proves that the store was copied.
    Write("1-55-alice/account.store", [](KvStore& store) {
        store.SetString("a", "e", "alice");
        store.SetString("a", "u", "alice-login");
    });
    {
        AccountMgr accounts(m_secrets);
        SignIn(accounts, 55, "pw", false);
        // Opening the store of 10001-55-alice, which does not exist yet, is what brings the old
        // data in.
        accounts.SetUserAccout(10001, 55, "alice");
        accounts.SaveLoginAccountIndex(1);
    }
    // Copied in while the account had no store of the current layout ...
    EXPECT_EQ(Read("10001-55-alice/account.store", "u"), "alice-login");
    // Values of the new sign-in are added to the copied store.
    EXPECT_EQ(Read("10001-55-alice/account.store", "m"), "爱丽丝");

    // ... and never again over the newer store.
    Write("1-55-alice/account.store", [](KvStore& store) {
        store.SetString("a", "m", "stale name");
        store.SetString("a", "u", "stale-login");
    });
    // The old store now holds different values, so a second copy would show in either of the two
    // names, whether made at construction or in the calls below.
    AccountMgr accounts(m_secrets);
    ASSERT_EQ(accounts.GetAccountList().size(), 1u);
    EXPECT_EQ(accounts.GetAccountList().front()->ChsName(), "爱丽丝");
    accounts.SetLoginUserAccount("10001", 55);
    accounts.SetUserAccout(10001, 55, "alice");
    EXPECT_EQ(Read("10001-55-alice/account.store", "u"), "alice-login");
    EXPECT_EQ(Read("10001-55-alice/account.store", "m"), "爱丽丝");
}

TEST_F(AccountMgrTest, AMigratedLegacyStoreKeepsNoSecretInTheOriginal)
{
    Write("1-55-alice/account.store", [](KvStore& store) {
        store.SetString("a", "e", "alice");
        store.SetInt64("a", "g", 55);
        store.SetBool("a", "b", true);
        store.SetString("a", "k", "old-relogin");
        store.SetString("a", "l", "123456");
    });
    Remember({10001, 55, "alice", 1});
    // Leaves the index entry without its store, so the data has to come from the old folder.
    QFile::remove(QString::fromStdString(Root() + "10001-55-alice/account.store"));
    AccountMgr accounts(m_secrets);
    accounts.SetLoginUserAccount("10001", 55);
    // The key is available through the account although, as checked below, neither file holds it
    // any more.
    EXPECT_EQ(accounts.GetCurrentAccount()->ReloginKey(), "old-relogin");
    for (const std::string file : {"1-55-alice/account.store", "10001-55-alice/account.store"}) {
        const QByteArray bytes = Bytes(file);
        // The original stays in place after the copy, only without its secrets. This check also
        // keeps the two below from passing on a file that is missing.
        EXPECT_FALSE(bytes.isEmpty()) << file;
        EXPECT_FALSE(bytes.contains("old-relogin")) << file;
        EXPECT_FALSE(bytes.contains("123456")) << file;
    }
}

TEST_F(AccountMgrTest, AGidFolderOfAnEarlierLayoutIsRenamedToTheAccountFolder)
{
    // In this layout the folder was named by the gid alone.
    Write("55/account.store", [](KvStore& store) { store.SetString("a", "m", "kept"); });
    AccountMgr accounts(m_secrets);
    SignIn(accounts, 55, "pw", false);
    accounts.SetUserAccout(10001, 55, "alice");
    // Unlike the one-buin folder, which is copied and stays, this one must be gone afterwards.
    EXPECT_FALSE(Exists("55"));
    EXPECT_TRUE(Exists("10001-55-alice/account.store"));
}

TEST_F(AccountMgrTest, TheSingleStoreOfTheFirstLayoutIsListedAndGetsTheCloudDnsFile)
{
    // The store lies directly in the storage folder and no index is written, so the account has to
    // be listed from this file alone.
    Write("account.store", [](KvStore& store) {
        store.SetInt32("a", "d", 10001);
        store.SetString("a", "e", "alice");
        store.SetInt64("a", "g", 55);
    });
    Write("cloud.dns.store", [](KvStore& store) { store.SetString("cloud.dns", "ip", "10.0.0.1"); });
    AccountMgr accounts(m_secrets);
    ASSERT_EQ(accounts.GetAccountList().size(), 1u);
    EXPECT_EQ(accounts.GetAccountList().front()->Account(), "alice");
    // The account folder gets a copy with the same bytes, and the original is still readable in
    // its old place.
    EXPECT_EQ(Bytes("10001-55-alice/cloud.dns.store"), Bytes("cloud.dns.store"));
}

TEST_F(AccountMgrTest, AccountNamesThatLeaveTheFolderGetNoStore)
{
    // Covers parent steps, both kinds of slash and a control character. The name goes into the
    // folder name, where a slash would start a new path level.
    for (const std::string& name : std::vector<std::string>{"../../evil", "a/b", "a\\b", std::string("tab\tname")}) {
        AccountMgr accounts(m_secrets);
        accounts.NewAccount();
        accounts.SetAccountPassword(name, "", 10001, "pw", false, false, 0);
        accounts.GetCurrentAccount()->SetGid(55);
        // The calls from here on are different ways to a file: two that save the account, and two
        // that set up its folder and settings.
        accounts.SaveAccount();
        accounts.SetUserAccout(10001, 55, name);
        accounts.SetupAccountDir(10001, 55, name);
        accounts.SetUserFileSaveAsDir("/tmp");
    }
    m_platform->WaitForStoreWrites();
    QStringList files;
    // Starts at the temporary folder, one level above Root(), so a file that landed beside the
    // velmoqt folder is found too, as are hidden ones.
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(m_dir.path()).relativeFilePath(it.next());
    }
    // The test writes no file itself, so the list must be empty; the joined names in the message
    // show what was created.
    EXPECT_EQ(files, QStringList()) << files.join(' ').toStdString();
}

TEST_F(AccountMgrTest, TheSaveAsFolderLivesInTheAccountsSettingsFile)
{
    AccountMgr accounts(m_secrets);
    std::string folder = "unchanged";
    // Without an account folder the output argument is left as it was, so a caller can put its
    // default there first. The same holds below once the folder is set up but nothing is stored.
    accounts.GetUserFileSaveAsDir(folder);
    EXPECT_EQ(folder, "unchanged");
    accounts.SetupAccountDir(10001, 55, "alice");
    accounts.GetUserFileSaveAsDir(folder);
    EXPECT_EQ(folder, "unchanged");
    // The space, the non-ASCII letters and above all the semicolon, which can start a comment in
    // an INI file, must come back unchanged.
    accounts.SetUserFileSaveAsDir("/home/alice/下载; files");
    accounts.GetUserFileSaveAsDir(folder);
    EXPECT_EQ(folder, "/home/alice/下载; files");
    EXPECT_TRUE(Exists("10001-55-alice/settings.ini"));
}

} // namespace
