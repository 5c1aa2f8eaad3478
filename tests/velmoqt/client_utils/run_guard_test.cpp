// The run guard between guards of one process and between processes (a helper program holds or
// tries the key), including a holder killed without a chance to let go.

#include "run_guard.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A key no other test run shares.
QString FreshKey(const char* name)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(name), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// The helper's first line: "taken" or "refused".
QString PeerLine(QProcess& peer)
{
    // The line may already be in the buffer, in which case waiting for new data would use up the
    // time for nothing. After five seconds without data the "no answer" text fails the caller's
    // comparison instead of blocking the test.
    if (!peer.canReadLine() && !peer.waitForReadyRead(5000)) {
        return QStringLiteral("no answer");
    }
    return QString::fromUtf8(peer.readLine()).trimmed();
}

QString TryInPeer(const QString& key)
{
    QProcess peer;
    peer.start(velmo::test::BuildPath("RUN_GUARD_PEER"), {QStringLiteral("try"), key});
    const QString line = PeerLine(peer);
    // The helper holds a key it has taken until it ends, so waiting here keeps that hold from
    // disturbing the caller's next try on the same key.
    peer.waitForFinished(5000);
    return line;
}

TEST(RunGuardKeys, KeysAreSha1OfKeyAndSuffixInLowerHex)
{
    struct Case {
        const char* key;
        const char* suffix;
        const char* hash;
    };
    // Fixed hashes pin the exact derivation, since two processes exclude each other only if both
    // get the same names from one key. The first two rows show that the suffix alone changes the
    // hash.
    const Case cases[] = {
        {"h1_alice_100", "_memLockKey", "f36303741bcd48ed74337cbddac181d186156a87"},
        {"h1_alice_100", "_sharedmemKey", "b27851c1e4dcfd8c25a11e53ee35cccf7bdd50c6"},
        {"/opt/velmo/velmoqt", "_sharedmemKey", "a370ab086ef193da0b0842437e34e2252d596201"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunGuard::KeyHash(QString::fromUtf8(c.key), QString::fromUtf8(c.suffix)), QLatin1String(c.hash))
            << c.key << c.suffix;
    }
}

TEST(RunGuardInProcess, OneHolderPerKeyAndTheHolderStaysAfterASecondTry)
{
    const QString key = FreshKey("inproc");
    RunGuard first(key);
    RunGuard second(key);
    EXPECT_FALSE(first.isAnotherRunning());
    ASSERT_TRUE(first.tryToRun());
    // The question is whether the key is held at all, so the holder itself also gets true.
    EXPECT_TRUE(first.isAnotherRunning());
    EXPECT_TRUE(second.isAnotherRunning());
    EXPECT_FALSE(second.tryToRun());

    EXPECT_FALSE(first.tryToRun()); // already holding: refused, still holding
    // Shows that the refused second try of the first guard did not let go of the key.
    EXPECT_FALSE(second.tryToRun());

    first.release();
    first.release(); // holding nothing: no effect
    // The key is free after the release although the first guard object still exists; holding
    // depends on the call, not on the object's lifetime.
    EXPECT_TRUE(second.tryToRun());
    EXPECT_FALSE(first.tryToRun());
    second.release();
    EXPECT_TRUE(first.tryToRun()); // taken again after a release
}

TEST(RunGuardInProcess, KeysDifferingInCaseAreDifferentGuardsAndDestructionLetsGo)
{
    const QString key = FreshKey("Case");
    RunGuard upper(key);
    // The key begins with a capital C, and the UUID part is already in lower case, so the two keys
    // differ in that one letter.
    RunGuard lower(key.toLower());
    ASSERT_TRUE(upper.tryToRun());
    EXPECT_TRUE(lower.tryToRun());
    {
        RunGuard scoped(FreshKey("scoped"));
        ASSERT_TRUE(scoped.tryToRun());
        // Built from the key the first guard reports, so a refusal also shows that Key() returns
        // the key it was given.
        RunGuard again(scoped.Key());
        EXPECT_FALSE(again.tryToRun());
    }
}

TEST(RunGuardAcrossProcesses, AnotherProcessIsRefusedWhileThisOneHolds)
{
    const QString key = FreshKey("cross");
    RunGuard guard(key);
    ASSERT_TRUE(guard.tryToRun());
    EXPECT_EQ(TryInPeer(key), QStringLiteral("refused"));
    // The upper-case form is a different key, so the helper can take it while this process holds
    // the original.
    EXPECT_EQ(TryInPeer(key.toUpper()), QStringLiteral("taken"));
    guard.release();
    EXPECT_EQ(TryInPeer(key), QStringLiteral("taken"));
}

TEST(RunGuardAcrossProcesses, AHolderKilledOrEndedLeavesTheKeyFree)
{
    for (const bool kill : {true, false}) {
        const QString key = FreshKey(kill ? "killed" : "ended");
        QProcess holder;
        holder.start(velmo::test::BuildPath("RUN_GUARD_PEER"), {QStringLiteral("hold"), key});
        // Waiting for the helper's answer makes sure it holds the key before this process asks;
        // without it, the checks below would race with its start.
        ASSERT_EQ(PeerLine(holder), QStringLiteral("taken"));

        RunGuard guard(key);
        EXPECT_TRUE(guard.isAnotherRunning());
        EXPECT_FALSE(guard.tryToRun());

        // SIGKILL leaves the helper no chance to run a destructor, so the key must come free
        // without its help. Closing its input instead ends its read loop, and it leaves main in
        // the normal way.
        if (kill) {
            ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
        } else {
            holder.closeWriteChannel();
        }
        // The key can be judged only after the helper is gone, because until then it may still
        // hold it.
        ASSERT_TRUE(holder.waitForFinished(5000));
        EXPECT_FALSE(guard.isAnotherRunning()) << "kill " << kill;
        EXPECT_TRUE(guard.tryToRun()) << "kill " << kill;
    }
}

} // namespace
