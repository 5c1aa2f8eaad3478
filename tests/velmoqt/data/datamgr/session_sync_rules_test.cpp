// The rules by which the session data manager keeps flags, the recent-session list and avatars in
// step with the server.

#include "session_sync_rules.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace session_data;

// The three results steer the caller: take the reply, keep the stored copy, or treat the call as
// failed. A refused call is not a failure by itself: with ok false, codes 6001 and 6002 still give
// KeepStored, while -2 and 1007 give Failed.
TEST(SessionSyncRules, ConfigurationAnswersKeepTheStoredCopyOnlyWhenTheServerSaysItStands)
{
    struct Case {
        bool ok;
        int code;
        qint64 version;
        CfgAnswer answer;
    };
    const Case cases[] = {
        {true, 0, 7, CfgAnswer::Fresh},
        {true, 4, 0, CfgAnswer::KeepStored}, // "not changed" without members
        {false, 6001, 0, CfgAnswer::KeepStored},
        {false, 6002, 0, CfgAnswer::KeepStored},
        {false, -2, 0, CfgAnswer::Failed},
        {false, 1007, 0, CfgAnswer::Failed},
    };
    for (const Case& c : cases) {
        // Streaming the code names the failing row, since all rows share one assertion.
        EXPECT_EQ(ClassifyCfgAnswer(c.ok, c.code, c.version), c.answer) << c.code;
    }
}

TEST(SessionSyncRules, MuteTextRoundTripsWith64BitGidsAndDropsGidsWhenUnmuted)
{
    SessMuteInfo muted;
    muted.mute = true;
    // 3000000001 is above 2147483647, the largest signed 32-bit value, so a gid narrowed to 32
    // bits on the way through JSON would come back changed. The gids are given out of order
    // because the packed text must list them ascending.
    muted.gids = {3000000001LL, 56};
    EXPECT_EQ(PackMuteJson(muted), QStringLiteral("{\"mute\":true,\"gids\":[56,3000000001]}"));
    SessMuteInfo read;
    ParseMuteJson(PackMuteJson(muted), read);
    EXPECT_TRUE(read.mute);
    EXPECT_EQ(read.gids, muted.gids);

    // Both gids are still in the struct here, so the empty array in the text comes from the mute
    // flag and not from an empty set.
    muted.mute = false;
    EXPECT_EQ(PackMuteJson(muted), QStringLiteral("{\"mute\":false,\"gids\":[]}"));

    // Text that does not parse must read as not muted with no gids.
    SessMuteInfo broken;
    ParseMuteJson(QStringLiteral("not json"), broken);
    EXPECT_FALSE(broken.mute);
    EXPECT_TRUE(broken.gids.empty());
}

TEST(SessionSyncRules, SensitiveWordsOffKeepsThePreviousWords)
{
    // One struct is carried through all three parses on purpose: what a later parse leaves alone
    // can be seen only if an earlier one has filled it.
    SentiveWordsInfo info;
    ASSERT_TRUE(ParseSentiveWordsInfo(
        QStringLiteral(R"({"onOff":1,"version":5000000000,"interceptMode":2,"words":["a","b"]})"), info));
    EXPECT_TRUE(info.onOff);
    EXPECT_EQ(info.version, 5000000000LL);
    EXPECT_EQ(info.interceptMode, 2);
    EXPECT_EQ(info.words, (QVector<QString>{"a", "b"}));

    // With onOff 0 just the flag and the version are taken over. The text says mode 1 and no
    // words, yet mode 2 and the two words of the first parse remain, so switching the feature on
    // again does not start from nothing.
    ASSERT_TRUE(ParseSentiveWordsInfo(QStringLiteral(R"({"onOff":0,"version":6,"interceptMode":1,"words":[]})"), info));
    EXPECT_FALSE(info.onOff);
    EXPECT_EQ(info.version, 6);
    EXPECT_EQ(info.interceptMode, 2);
    EXPECT_EQ(info.words.size(), 2);

    // A parse error returns false before it touches the result: the version is still the 6 of the
    // previous parse.
    EXPECT_FALSE(ParseSentiveWordsInfo(QStringLiteral("{broken"), info));
    EXPECT_EQ(info.version, 6);
}

// Sets the id and the two numbers the merge decides by; all other fields keep their defaults, so a
// different value in a result was put there by the code under test.
CSessionInfo Snippet(const QString& id, qint64 version, qint64 maxMsgId)
{
    CSessionInfo s;
    s.sessionId = id;
    s.version = version;
    s.maxMsgId = maxMsgId;
    return s;
}

TEST(SessionSyncRules, SnippetsMergeOrAreRefetchedByVersionAndDistance)
{
    // Version is compared first, and distance matters when the stored version is the higher one.
    // For s-far the ids are 50000 - 10 = 49990 apart, for s-near 30 - 20 = 10, and just the first
    // is fetched again.
    const QVector<CSessionInfo> server = {
        Snippet("s-newer", 5, 10),      // stored version lower: refetch
        Snippet("s-equal", 3, 10),      // equal: merged
        Snippet("s-far", 1, 50000),     // stored higher and far away: refetch
        Snippet("s-near", 1, 30),       // stored higher and near: merged
        Snippet("s-missing", 1, 1),     // nothing stored: refetch
        Snippet("system-x", 3, 4),      // merged, typed as system
        Snippet("s-newer", 5, 10),      // a repeat is refetched once
    };
    const std::vector<CSessionInfo> stored = {Snippet("s-newer", 4, 10), Snippet("s-equal", 3, 9),
                                              Snippet("s-far", 2, 10), Snippet("s-near", 2, 20),
                                              Snippet("system-x", 3, 4)};
    QVector<CSessionInfo> merged;
    QVector<QString> refetch;
    MergeSnippetList(server, stored, merged, refetch);
    // The refetch list comes back sorted by id and without repeats: the server named s-newer first
    // and once more at the end, but it stands last and once.
    EXPECT_EQ(refetch, (QVector<QString>{"s-far", "s-missing", "s-newer"}));
    QStringList ids;
    for (const CSessionInfo& s : merged) {
        ids << s.sessionId;
    }
    EXPECT_EQ(ids, (QStringList{"s-equal", "s-near", "system-x"}));
    // The stored record had 9 and the server 10. The larger id wins, and uiMaxMsgId moves along
    // with it.
    EXPECT_EQ(merged[0].maxMsgId, 10);
    EXPECT_EQ(merged[0].uiMaxMsgId, 10);
    EXPECT_EQ(merged[1].maxMsgId, 30);
    // Snippet() never sets a type, so the 3 is given during the merge.
    EXPECT_EQ(merged[2].type, 3);
}

TEST(SessionSyncRules, ASnippetFarFromTheStoredRecordTakesTheServersPositions)
{
    // The stored maximum of 100 and the server's 20100 lie 20000 apart, too far for the two to be
    // combined field by field. Version, maximum and remMsgId then come from the server, while the
    // title, which the server snippet lacks, stays.
    CSessionInfo stored = Snippet("s", 2, 100);
    stored.title = QStringLiteral("kept");
    stored.lastReadMsgId = 90;
    CSessionInfo server = Snippet("s", 3, 20100);
    server.lastReadMsgId = 20000;
    server.remMsgId = 5;
    const CSessionInfo far = MergeSnippet(server, stored);
    EXPECT_EQ(far.title, QStringLiteral("kept"));
    EXPECT_EQ(far.maxMsgId, 20100);
    EXPECT_EQ(far.version, 3);
    EXPECT_EQ(far.remMsgId, 5);

    // Near and behind: the larger positions stay.
    server = Snippet("s", 3, 99);
    server.lastReadMsgId = 95;
    // Here the server is one message behind. Each position takes the larger side: max(100, 99) =
    // 100 and max(90, 95) = 95. The version stays at the stored 2 although the server says 3.
    const CSessionInfo near = MergeSnippet(server, stored);
    EXPECT_EQ(near.maxMsgId, 100);
    EXPECT_EQ(near.lastReadMsgId, 95);
    EXPECT_EQ(near.version, 2);

    // A session counts as dropped once remMsgId reaches maxMsgId: 7 of 7 is dropped, 6 of 7 still
    // has a message left.
    EXPECT_TRUE(IsDroppedSnippet([] { auto s = Snippet("d", 1, 7); s.remMsgId = 7; return s; }()));
    EXPECT_FALSE(IsDroppedSnippet([] { auto s = Snippet("k", 1, 7); s.remMsgId = 6; return s; }()));
}

// The id is a double because a message can sit between two whole server ids, such as 26.5 below.
CMsgInfo Msg(double id, qint64 sendTime)
{
    CMsgInfo m;
    m.msgId = id;
    m.sendTime = sendTime;
    return m;
}

// Server messages by id; stored ones as the store lists them after an id.
struct Numbering {
    std::map<qint64, qint64> server; // id -> send time
    std::vector<CMsgInfo> stored;
    int fetches = 0;
    bool failFetch = false;

    bool Fetch(double from, double to, std::vector<CMsgInfo>& msgs)
    {
        // Counted before the failure check, so failed attempts count as well.
        ++fetches;
        if (failFetch) {
            return false;
        }
        for (const auto& [id, time] : server) {
            // Both ends belong to the range, unlike Read() below, which leaves out both of its
            // ends.
            if (id >= from && id <= to) {
                msgs.push_back(Msg(static_cast<double>(id), time));
            }
        }
        return true;
    }
    void Read(double after, std::vector<CMsgInfo>& msgs)
    {
        for (const CMsgInfo& m : stored) {
            // Bounded twice, by id distance and by number of messages, because fractional ids can
            // put more messages into a window than it has whole ids.
            if (m.msgId > after && m.msgId < after + kRenumberWindow && msgs.size() < kRenumberWindow) {
                msgs.push_back(m);
            }
        }
    }
    // Passes the caller's anchor straight through, so a test can see whether a failed search wrote
    // to it.
    bool Find(qint64 maxMsgId, double& anchor)
    {
        return FindRenumberAnchor(
            maxMsgId, [this](double f, double t, std::vector<CMsgInfo>& m) { return Fetch(f, t, m); },
            [this](double a, std::vector<CMsgInfo>& m) { Read(a, m); }, anchor);
    }
};

TEST(SessionSyncRules, TheRenumberAnchorIsTheFirstStoredMessageThatMatchesTheServer)
{
    Numbering n;
    for (qint64 id = 1; id <= 30; ++id) {
        n.server[id] = id * 10;
    }
    // Stored 25..27 are the server's; 28 and 29 were written locally with other times; a
    // renumbered message sits between them.
    n.stored = {Msg(25, 250), Msg(26, 260), Msg(26.5, 265), Msg(27, 270), Msg(28, 999), Msg(29, 998)};
    // Messages 25, 26 and 27 all match by id and send time (25 * 10 = 250 and so on). The expected
    // result is the lowest of them.
    double anchor = 0;
    ASSERT_TRUE(n.Find(30, anchor));
    EXPECT_EQ(anchor, 25.0);

    // Every stored message of the first window differs: the window moves up.
    Numbering moved;
    for (qint64 id = 1; id <= 45; ++id) {
        moved.server[id] = id * 10;
    }
    for (qint64 id = 11; id <= 29; ++id) {
        moved.stored.push_back(Msg(static_cast<double>(id), 1));
    }
    // The stored 11 to 29 all carry send time 1 and match nothing. Message 31 with 31 * 10 = 310
    // does match, but it lies above the 30 passed in, so a second fetch is needed to reach it.
    moved.stored.push_back(Msg(31, 310));
    ASSERT_TRUE(moved.Find(30, anchor));
    EXPECT_EQ(anchor, 31.0);
    EXPECT_EQ(moved.fetches, 2);
}

TEST(SessionSyncRules, TheAnchorSearchEndsWithoutOneOnFailureGapsOrAnEmptyServer)
{
    Numbering failing;
    failing.failFetch = true;
    failing.stored = {Msg(5, 1)};
    // The same variable goes through all three searches, so the final comparison with -1 shows
    // that none of them wrote an anchor.
    double anchor = -1;
    EXPECT_FALSE(failing.Find(10, anchor));

    Numbering gap; // a stored id the server does not have
    gap.server = {{9, 90}};
    gap.stored = {Msg(8, 80)};
    EXPECT_FALSE(gap.Find(10, anchor));

    Numbering empty;
    empty.stored = {Msg(8, 80)};
    EXPECT_FALSE(empty.Find(10, anchor));
    EXPECT_EQ(anchor, -1);
}

// The limit is 5 * 3600 * 1000 = 18000000 ms and is inclusive: one millisecond less is not yet
// due. An age of exactly zero counts as due too, together with times in the future, while an age
// of 1 ms does not.
TEST(SessionSyncRules, AnAvatarIsDueAfterFiveHoursOrWhenDatedInTheFuture)
{
    const qint64 now = 1'700'000'000'000;
    EXPECT_FALSE(IsAvatarDue(now - 17999999, now));
    EXPECT_TRUE(IsAvatarDue(now - 18000000, now));
    EXPECT_TRUE(IsAvatarDue(now, now));
    EXPECT_TRUE(IsAvatarDue(now + 1, now));
    EXPECT_FALSE(IsAvatarDue(now - 1, now));

    const std::vector<QString> keys = {"z", "b", "fresh", "old", "a"};
    const std::vector<CAvatarInfo> stored = {{"old", 0, "f", "p", now - 18000000}, {"fresh", 0, "f", "p", now - 5}};
    // Stored avatars that are due come first, then the keys with nothing stored in sorted order;
    // "fresh" is left out. With no stored records at all the keys are returned in the order given.
    EXPECT_EQ(DueAvatarKeys(keys, stored, now), (std::vector<QString>{"old", "a", "b", "z"}));
    EXPECT_EQ(DueAvatarKeys(keys, {}, now), keys);
}

TEST(SessionSyncRules, AnAvatarDownloadIsTriedFourTimes)
{
    for (int failures : {0, 3, 4, 9}) {
        int calls = 0;
        // The callback fails as many times as the case says and then succeeds. With 3 failures the
        // fourth call still succeeds; with 4 or 9 the attempts end after the fourth call.
        const bool ok = TryAvatarDownload([&] { return ++calls > failures; });
        EXPECT_EQ(ok, failures < 4) << failures;
        EXPECT_EQ(calls, std::min(failures + 1, 4)) << failures;
    }
}

} // namespace
