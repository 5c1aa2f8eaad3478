/*
 * Tests LibsecretStore, and the account manager on top of it, against a real Secret Service on the
 * session bus. One gnome-keyring daemon is started for the suite and stopped after it, and s_ready
 * records whether it took over the bus name; if not, SetUp skips the test. The first test stores,
 * replaces, finds and removes a secret directly. The second saves an account with one manager,
 * loads it with another and then removes it, sharing one store between them.
 */
#include "core/libsecret_store.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model_test_platform.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr char kSecretService[] = "org.freedesktop.secrets";

// Needs a connected session bus; SetUpTestSuite checks that before the first call.
bool SecretServiceRunning()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecretService);
}

// Gives the bus's unique name for the owning connection, which differs between two daemons, so a
// changed owner shows that the service was replaced.
QString SecretServiceOwner()
{
    return QDBusConnection::sessionBus().interface()->serviceOwner(kSecretService).value();
}

// The user's keyring on the test's private session bus: a gnome-keyring daemon with an empty
// login password, its files in a temporary folder. It replaces a daemon that something else may
// have started on the bus, whose locked keyring would wait for a prompt. Skips the suite without
// a session bus.
class KeyringTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus || !QDBusConnection::sessionBus().isConnected()) {
            return;
        }
        // Taken before the start. With no service running it stays empty, and then whichever owner
        // appears counts as new.
        const QString earlierOwner = SecretServiceRunning() ? SecretServiceOwner() : QString();
        s_home = new QTemporaryDir;
        s_daemon = new QProcess;
        // Starts from the test's own environment, so the daemon also gets the address of the same
        // session bus.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", s_home->path());
        env.insert("XDG_DATA_HOME", s_home->filePath("data"));
        env.insert("XDG_CACHE_HOME", s_home->filePath("cache"));
        env.insert("XDG_CONFIG_HOME", s_home->filePath("config"));
        s_daemon->setProcessEnvironment(env);
        s_daemon->setProgram("gnome-keyring-daemon");
        s_daemon->setArguments({"--replace", "--unlock", "--foreground", "--components=secrets"});
        s_daemon->start();
        // Returning here leaves s_ready false, so the tests are skipped, while TearDownTestSuite
        // still frees both objects.
        if (!s_daemon->waitForStarted(10000)) {
            return;
        }
        // The login keyring's password: an empty line.
        s_daemon->write("\n");
        // The daemon reads the password from its standard input, and closing the channel tells it
        // that no more follows.
        s_daemon->closeWriteChannel();
        // Both conditions are needed: the name may have no owner during the takeover, and until
        // then it may still belong to the earlier daemon.
        s_ready = QTest::qWaitFor(
            [&] { return SecretServiceRunning() && SecretServiceOwner() != earlierOwner; }, 20000);
    }

    static void TearDownTestSuite()
    {
        // The pointer is null when there was no session bus. The daemon gets 5 seconds to end by
        // itself before it is killed, and the folder it writes to is removed only afterwards.
        if (s_daemon) {
            s_daemon->terminate();
            if (!s_daemon->waitForFinished(5000)) {
                s_daemon->kill();
                s_daemon->waitForFinished(5000);
            }
        }
        delete s_daemon;
        s_daemon = nullptr;
        delete s_home;
        s_home = nullptr;
    }

    void SetUp() override
    {
        if (!s_ready) {
            GTEST_SKIP() << "no Secret Service of this test on a session bus";
        }
    }

    static inline bool s_ready = false;
    static inline QProcess* s_daemon = nullptr;
    static inline QTemporaryDir* s_home = nullptr;
};

TEST_F(KeyringTest, KeepsFindsAndForgetsSecrets)
{
    zr::LibsecretStore store;
    ASSERT_TRUE(store.IsAvailable());
    ASSERT_TRUE(store.Store("test/key-1", "first"));
    // A second Store under the same key replaces the first secret; the lookup below must find just
    // the new one.
    ASSERT_TRUE(store.Store("test/key-1", "second 秘密"));
    std::string secret;
    ASSERT_TRUE(store.Lookup("test/key-1", secret));
    EXPECT_EQ(secret, "second 秘密");
    EXPECT_FALSE(store.Lookup("test/other", secret));
    EXPECT_TRUE(store.Remove("test/key-1"));
    EXPECT_FALSE(store.Lookup("test/key-1", secret));
    // Lookups that found nothing must not make the store count as unavailable.
    EXPECT_TRUE(store.IsAvailable());
}

TEST_F(KeyringTest, ARememberedPasswordComesBackFromTheKeyringAfterARestart)
{
    QTemporaryDir storage;
    zr::test::ScopedModelPlatform platform(std::make_shared<zr::test::ModelTestPlatform>(storage.path().toStdString()));
    const auto keyring = std::make_shared<zr::LibsecretStore>();
    std::string aes;
    {
        // This manager is gone at the end of the block, so the second one can get the account only
        // from the storage folder and the keyring.
        zr::AccountMgr accounts(keyring);
        accounts.SetAccountPassword("alice", "", 10001, "pw", true, true, 0);
        accounts.GetCurrentAccount()->SetGid(55);
        accounts.GetCurrentAccount()->SetAuthed(true);
        accounts.GetCurrentAccount()->SetReloginKey("relogin-1");
        aes = accounts.GetCurrentAccount()->AesPassword();
        accounts.SetUserAccout(10001, 55, "alice");
        accounts.SaveLoginAccountIndex(1);
    }
    // The account list is written by a queue; without this wait the second manager could read the
    // folder too early.
    platform->WaitForStoreWrites();
    zr::AccountMgr reloaded(keyring);
    reloaded.ApplyLoginAccountList();
    EXPECT_EQ(reloaded.GetCurrentAccount()->AesPassword(), aes);
    EXPECT_EQ(reloaded.GetCurrentAccount()->ReloginKey(), "relogin-1");

    // Removing the account by its gid, 55, must take its secret along. The keyring key below joins
    // the three values given to SetUserAccout: 10001, 55 and alice.
    reloaded.RemoveAccount(55);
    std::string left;
    EXPECT_FALSE(keyring->Lookup("account/10001-55-alice", left));
}

} // namespace
