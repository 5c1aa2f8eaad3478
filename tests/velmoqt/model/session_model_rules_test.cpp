// The session model's pure decisions: the ids a push fetches, the gap a send reveals, page
// clamping, unread counts, the order of the recent-session rows and the pinned-session value.

#include "session_model_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using namespace session_rules;

TEST(SessionRules, APushFetchesTheGapAfterTheStoredIdUpToTheServersLimit)
{
    const struct {
        double pushed;
        qint64 stored;
        double lowest; // of the pushes merged into this one
        double first;
    } cases[] = {
        {105, 100, 105, 101}, // a gap of four is filled
        {101, 100, 101, 101}, // the next id alone
        {100, 100, 100, 100}, // a push again: that id alone
        {50, 100, 50, 50},    // below the stored id: that id alone
        {400, 500, 2, 2},     // merged pushes from 2 on, though the record already says 500
        {20000, 0, 20000, 20000 - 9999}, // never more than the server answers
        {20000, 19000, 3, 20000 - 9999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstIdToFetch(c.pushed, c.stored, c.lowest), c.first) << c.pushed << " after " << c.stored;
    }
}

TEST(SessionRules, ASentIdTwoOrMorePastTheStoredOneRevealsTheMessagesInBetween)
{
    // The server's id is compared, not the message's own (negative, local) id.
    EXPECT_EQ(GapBeforeSentId(100, 101), 0);
    EXPECT_EQ(GapBeforeSentId(100, 102), 101);
    EXPECT_EQ(GapBeforeSentId(100, 110), 109);
    EXPECT_EQ(GapBeforeSentId(0, 50), 0) << "nothing stored: no gap to fill";
    EXPECT_EQ(GapBeforeSentId(100, 100), 0);
}

TEST(SessionRules, APageIsClampedBetweenTheLocalFloorAndTheHighestId)
{
    CSessionInfo session;
    session.firstMsgIdLocal = 40;
    session.maxMsgId = 90;
    double from = 0;
    double to = 0;
    ASSERT_TRUE(ClampPage(1, 100, session, from, to));
    EXPECT_EQ(from, 41);
    EXPECT_EQ(to, 90);
    ASSERT_TRUE(ClampPage(50, 60, session, from, to));
    EXPECT_EQ(from, 50);
    EXPECT_EQ(to, 60);
    EXPECT_FALSE(ClampPage(1, 40, session, from, to)) << "wholly at or below the floor";
    EXPECT_FALSE(ClampPage(91, 120, session, from, to)) << "wholly above the highest id";
}

// Unsent rows whose parent lies at or below the session's floor are on the oldest page; the others
// on the page of their parent.
TEST(SessionRules, UnsentRowsOfTheOldestPageIncludeThoseAtOrBelowTheFloor)
{
    const struct {
        qint64 firstLocal;
        double from;
        double lowest;
    } cases[] = {
        {40, 50, 50},       // a later page: its own parents only
        {40, 41, -9.0e18},  // the oldest page: parents at or below the floor too
        {40, 30, -9.0e18},
        {0, 1, -9.0e18},    // no message yet: every row written in the session
    };
    for (const auto& c : cases) {
        CSessionInfo session;
        session.firstMsgIdLocal = c.firstLocal;
        EXPECT_EQ(LowestUnsentParent(c.from, session), c.lowest) << c.firstLocal << " " << c.from;
    }
}

TEST(SessionRules, UnreadCountsAre64BitAndNeverNegative)
{
    const struct {
        qint64 max, visibility, lastRead, firstLocal;
        bool withVisibility;
        int32_t count;
    } cases[] = {
        {10, 0, 7, 0, true, 3},
        {10, 1, 7, 0, true, 2},
        {10, 0, 3, 8, true, 2},   // the local floor counts as read
        {10, 0, 12, 0, true, 0},  // read past the highest id
        {10, 0, 12, 0, false, 0}, // the single-row refresh too
        {10, 5, 3, 0, false, 7},  // the single-row refresh leaves visibility out
        {5000000010LL, 0, 5000000000LL, 0, true, 10}, // ids past 32 bits
        {std::numeric_limits<qint64>::max() / 2, 0, 0, 0, true, std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases) {
        CSessionInfo session;
        session.maxMsgId = c.max;
        session.visibility = static_cast<int32_t>(c.visibility);
        session.lastReadMsgId = c.lastRead;
        session.firstMsgIdLocal = c.firstLocal;
        EXPECT_EQ(UnreadCount(session, c.withVisibility), c.count) << c.max << " " << c.lastRead;
    }
}

TEST(SessionRules, RowsArePinnedFirstThenTheFileAssistantThenByLastActivity)
{
    auto row = [](const char* id, qint64 time, qint64 stick = 0, qint64 top = 0) {
        RecentSessShowInfo r;
        r.sessionId = id;
        r.time = time;
        r.stickTime = stick;
        r.topTime = top;
        return r;
    };
    const struct {
        RecentSessShowInfo a;
        RecentSessShowInfo b;
        bool aFirst;
    } cases[] = {
        {row("pinned", 1, 500), row("active", 9999), true},           // pinned before unpinned
        {row("active", 9999), row("pinned", 1, 500), false},
        {row("pinned late", 1, 900), row("pinned early", 1, 500), true},
        {row("pinned, active", 2000, 500), row("pinned later", 1, 900), true}, // the later of pin and activity
        {row("sysFileAssistant-1", 1, 0, 5000), row("active", 4000), true}, // the file assistant first
        {row("sysFileAssistant-1", 1), row("active today", 9000), true},      // whatever its last activity
        {row("active today", 9000), row("sysFileAssistant-1", 1), false},
        {row("pinned", 1, 500), row("sysFileAssistant-1", 9999), true},       // but below the pinned rows
        {row("new", 300), row("old", 200), true},
        {row("same", 300), row("same too", 300), false},              // strict: equal is not before
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RowGoesBefore(c.a, c.b), c.aFirst) << c.a.sessionId.toStdString() << " / " << c.b.sessionId.toStdString();
    }
    RecentSessShowInfoList rows{row("c", 100), row("pin", 1, 50), row("a", 300), row("sysFileAssistant-1", 1)};
    std::sort(rows.begin(), rows.end(), RowGoesBefore);
    QStringList order;
    for (const auto& r : rows) {
        order << r.sessionId;
    }
    EXPECT_EQ(order, (QStringList{"pin", "sysFileAssistant-1", "a", "c"}));
    // The list's items keep the same order as the loaded rows.
    SessionItemInfo files(QStringLiteral("sysFileAssistant-1"), 1);
    SessionItemInfo today(QStringLiteral("a"), 300);
    EXPECT_TRUE(KeyGoesBefore(OrderKeyOf(files), OrderKeyOf(today)));
    today.isSticky = true;
    EXPECT_FALSE(KeyGoesBefore(OrderKeyOf(files), OrderKeyOf(today)));
}

TEST(SessionRules, ARowTimeFallsBackToTheVersionAndTheWindowAndClearedTestsFollowTheIds)
{
    CSessionInfo session;
    session.version = 7;
    EXPECT_EQ(RowTime(session), 7000);
    session.activeTime = 123;
    EXPECT_EQ(RowTime(session), 123);

    session.maxMsgId = 10;
    session.uiFirstMsgId = 10;
    session.uiMaxMsgId = 10;
    EXPECT_TRUE(IsLocalWindowEmpty(session));
    session.uiFirstMsgId = 4;
    EXPECT_FALSE(IsLocalWindowEmpty(session));
    session.uiMaxMsgId = 3;
    EXPECT_TRUE(IsLocalWindowEmpty(session));
    session.remMsgId = 10;
    EXPECT_TRUE(IsCleared(session));
    session.remMsgId = 9;
    EXPECT_FALSE(IsCleared(session));
}

TEST(SessionRules, ThePinnedValueMarksItsRowsAndIgnoresWhatIsNotAnObject)
{
    const StickySessInfoList sticky = ParseStickSessJson(R"({"g-b": 2000, "g-a": "1800000000000"})");
    ASSERT_EQ(sticky.size(), 2u);
    EXPECT_EQ(sticky[0].sessionId, "g-a") << "in key order";
    EXPECT_EQ(sticky[0].stickTime, 1800000000000LL) << "64-bit, also from text";
    RecentSessShowInfo row;
    row.sessionId = "g-b";
    ApplySticky(sticky, row);
    EXPECT_TRUE(row.isSticky);
    EXPECT_EQ(row.stickTime, 2000);
    RecentSessShowInfo other;
    other.sessionId = "g-c";
    ApplySticky(sticky, other);
    EXPECT_FALSE(other.isSticky);
    EXPECT_TRUE(ParseStickSessJson("[1,2]").empty());
    EXPECT_TRUE(ParseStickSessJson("").empty());
}

} // namespace
