/*
 * Checks the decisions behind sending, history, merging and read positions on plain values, with
 * no store, server or clock. Most tests walk a table of inputs and expected results, so the rows
 * themselves show where each rule changes its answer. The send loop gets its tries, pauses and
 * stop signal as functions; Script supplies all three from a list of answer codes and records what
 * the loop does. The read-position queue is the one object here that keeps state between calls, so
 * the order of its steps matters.
 */
#include "session_data_rules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace session_data;

TEST(SessionDataRules, TheSessionKindChoosesTheSendRequest)
{
    struct Case {
        int32_t type;
        const char* sessionId;
        SendPath path;
    };
    // Types 10 and 11 decide alone, whatever the id. Type 6 needs the id to begin with vmapp- in
    // lower case as well; with app- or VMapp- it falls back to Client, and so does a vmapp- id
    // under type -1.
    const Case cases[] = {
        {10, "g-rca", SendPath::Rca},          {11, "55-56", SendPath::Rca},
        {6, "vmapp-55", SendPath::App},        {6, "app-55", SendPath::Client},
        {6, "VMapp-55", SendPath::Client},     {-1, "vmapp-55", SendPath::Client},
        {0, "55-56", SendPath::Client},        {1, "g-engineering", SendPath::Client},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSendPath(c.type, QString::fromLatin1(c.sessionId)), c.path) << c.type << " " << c.sessionId;
    }
}

namespace {

// Runs the retry loop against scripted answers; records the pauses.
struct Script {
    explicit Script(std::vector<int> answers) : codes(std::move(answers)) {}

    std::vector<int> codes; // 0 = success; used up one per try, the last repeats
    std::vector<int> pauses;
    int tries = 0;
    bool stopAfterFirstPause = false;
    bool stopped = false;

    bool Run(ErrInfo& error)
    {
        return RunSendTries(
            [this](ErrInfo& e) {
                // The index stops at the last code: {-2, 9, 0} answers the third try with 0, and
                // {-2} answers every try with -2. The list must not be empty, because size() - 1
                // would wrap around.
                const int code = codes[std::min<size_t>(static_cast<size_t>(tries), codes.size() - 1)];
                ++tries;
                e.code = code;
                return code == 0;
            },
            [this](int ms) {
                pauses.push_back(ms);
                // The stop is raised during the pause, so the loop has to ask again after sleeping
                // and before the next try.
                stopped = stopAfterFirstPause;
            },
            [this] { return stopped; }, error);
    }
};

} // namespace

TEST(SessionDataRules, FailuresAreRetriedWithGrowingPausesButRefusalsAreNot)
{
    // A failure that never ends: eleven tries have ten pauses between them, and no pause follows
    // the last try. The error left at the end is that of the last try.
    Script network({-2});
    ErrInfo error;
    EXPECT_FALSE(network.Run(error));
    EXPECT_EQ(network.tries, kMaxSendTries);
    EXPECT_EQ(network.tries, 11);
    EXPECT_EQ(network.pauses, (std::vector<int>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}));
    EXPECT_EQ(error.code, -2);

    // -5: accepted without a message id; a retry would store the message again.
    for (int refusal : {1001705, 1007, 1003, 1004, 1013, -5}) {
        Script refused({refusal});
        EXPECT_FALSE(refused.Run(error));
        EXPECT_EQ(refused.tries, 1) << refusal;
        EXPECT_TRUE(refused.pauses.empty());
        EXPECT_EQ(error.code, refusal);
    }

    // 9 counts as a failure like -2, so both are retried and the third try ends the loop with
    // success.
    Script recovers({-2, 9, 0});
    EXPECT_TRUE(recovers.Run(error));
    EXPECT_EQ(recovers.tries, 3);
    EXPECT_EQ(recovers.pauses, (std::vector<int>{1000, 2000}));

    // A refusal ends the loop whenever it comes, here at the second try after one ordinary
    // failure.
    Script refusedLater({-2, 1007});
    EXPECT_FALSE(refusedLater.Run(error));
    EXPECT_EQ(refusedLater.tries, 2);
}

TEST(SessionDataRules, AShutdownEndsTheRetriesAfterThePause)
{
    // Left alone, this script would run through all eleven tries. The stop during the first pause
    // leaves it at one.
    Script stopping({-2});
    stopping.stopAfterFirstPause = true;
    ErrInfo error;
    EXPECT_FALSE(stopping.Run(error));
    EXPECT_EQ(stopping.tries, 1);
}

TEST(SessionDataRules, MissingIdsNarrowTheServerRange)
{
    struct Case {
        std::vector<qint64> missing;
        double floor, from, to;
        MissingRange result;
        double netFrom, netTo;
    };
    // The range runs from the lowest to the highest missing id above the floor, in whatever order
    // they are given. Its size counts both ends and the ids between them that are not missing: 5
    // to 10004 is 10000 ids and may be fetched, 5 to 10005 is one too many.
    const Case cases[] = {
        {{}, 0, 1, 20, MissingRange::Complete, 0, 0},
        {{3, 4}, 4, 1, 20, MissingRange::Complete, 0, 0},         // all at or below the floor
        {{3, 9, 5}, 4, 1, 20, MissingRange::Fetch, 5, 9},         // 3 is below the floor
        {{5, 12000}, 0, 1, 20000, MissingRange::TooLarge, 5, 12000}, // 11996 ids
        {{5, 10004}, 0, 1, 20000, MissingRange::Fetch, 5, 10004},    // exactly 10000
        {{5, 10005}, 0, 1, 20000, MissingRange::TooLarge, 5, 10005},
    };
    for (const Case& c : cases) {
        std::vector<qint64> missing = c.missing;
        double netFrom = 0;
        double netTo = 0;
        EXPECT_EQ(NarrowMissingRange(missing, c.floor, c.from, c.to, netFrom, netTo), c.result);
        // A complete page has no range to fetch, so its two bounds are not part of the result.
        if (c.result != MissingRange::Complete) {
            EXPECT_EQ(netFrom, c.netFrom);
            EXPECT_EQ(netTo, c.netTo);
        }
    }
}

TEST(SessionDataRules, AFetchedSessionKeepsTheHigherPositionsOnlyWithinTheMergeRange)
{
    CSessionInfo stored;
    stored.maxMsgId = 1000;
    stored.lastReadMsgId = 990;
    stored.activeTime = 1700000900000;
    CSessionInfo fetched;
    fetched.maxMsgId = 1050;
    fetched.lastReadMsgId = 900;
    fetched.activeTime = 1700000000000;
    // The fetched maximum is just 50 above the stored one, so both count in the same numbering and
    // the higher read position, 990 over 900, is kept.
    CSessionInfo merged = MergeFetchedSession(fetched, stored);
    EXPECT_EQ(merged.maxMsgId, 1050);
    EXPECT_EQ(merged.lastReadMsgId, 990);
    EXPECT_EQ(merged.activeTime, 1700000900000) << "the later activity of the two";

    fetched.maxMsgId = 21000; // 20000 above: the server's numbering replaces ours
    fetched.lastReadMsgId = 5;
    // At a distance of 20000 nothing of the stored session survives, not even its higher read
    // position or its later activity time.
    merged = MergeFetchedSession(fetched, stored);
    EXPECT_EQ(merged.maxMsgId, 21000);
    EXPECT_EQ(merged.lastReadMsgId, 5);
    EXPECT_EQ(merged.activeTime, 1700000000000);
}

TEST(SessionDataRules, SmallHelpers)
{
    // The plus at the end of the receipt text decides, not the entries before it.
    EXPECT_TRUE(IsReceiptConfirmed(QStringLiteral("55:1,56:0+")));
    EXPECT_FALSE(IsReceiptConfirmed(QStringLiteral("55:1")));
    EXPECT_FALSE(IsReceiptConfirmed(QString()));

    // Two numbers joined by one dash, in rising order: 0-5 is accepted while 5-0 is not.
    EXPECT_TRUE(IsSingleSessionId(QStringLiteral("0-5")));
    EXPECT_TRUE(IsSingleSessionId(QStringLiteral("55-56")));
    EXPECT_FALSE(IsSingleSessionId(QStringLiteral("5-0")));
    EXPECT_FALSE(IsSingleSessionId(QStringLiteral("g-engineering")));
    EXPECT_FALSE(IsSingleSessionId(QStringLiteral("1-2-3")));
}

TEST(SessionDataRules, OnlyTheNewestReadPositionWaitsPerSession)
{
    SessionPendingReads reads;
    const QString s = QStringLiteral("g-engineering");
    EXPECT_TRUE(reads.Queue(s, 10, 1));
    EXPECT_TRUE(reads.Queue(s, 12, 2));
    qint64 held = 0;
    // A lower position is turned down, and the optional last argument reports the one that holds
    // the place.
    EXPECT_FALSE(reads.Queue(s, 11, 3, &held));
    EXPECT_EQ(held, 12);
    EXPECT_TRUE(reads.Queue(QStringLiteral("55-56"), 4, 4));
    auto taken = reads.TakeAll();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken.begin()->first, QStringLiteral("55-56")); // session-id order
    // The time stays with its own id: 12 was queued at time 2, and the rejected 11 at time 3
    // leaves no trace.
    EXPECT_EQ(taken[s].msgId, 12);
    EXPECT_EQ(taken[s].time, 2);
    EXPECT_TRUE(reads.IsEmpty());

    // A failed 12 goes back behind a 15 queued meanwhile and loses.
    EXPECT_TRUE(reads.Queue(s, 15, 5));
    // This is the path of a flush that failed: putting the old position back must not undo a newer
    // one.
    EXPECT_FALSE(reads.Queue(s, 12, 2));
    EXPECT_EQ(reads.TakeAll()[s].msgId, 15);
}
