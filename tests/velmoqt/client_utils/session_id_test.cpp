/*
 * Checks how session ids are built from gids and taken apart again, and how gids, session types
 * and message types are classified. A single-session id joins two gids with a dash, the smaller
 * first, so both sides arrive at the same text; the other built ids are a prefix, a dash and a
 * number. The current enterprise number is process-wide state that affects some of the results, so
 * tests that rely on it hold a CurrentBuin for as long as they need the value.
 */
#include "client_utils/session_id.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace ClientUtils;

namespace {

// A global gid is the enterprise number times this plus the local gid, so 7 * kBillion + 34 is
// user 34 of enterprise 7. The qint64 type keeps these products out of 32-bit arithmetic, where
// they would overflow.
constexpr qint64 kBillion = 1000000000;

// Tests that depend on the process-wide enterprise number set it and put it back.
class CurrentBuin {
public:
    // The old number is read in the initializer list, before the body overwrites it. Guards may
    // nest: they are destroyed in reverse order, so each one puts back what it found.
    explicit CurrentBuin(int32_t buin) : m_saved(GetCurrentBuin()) { SetCurrentBuin(buin); }
    ~CurrentBuin() { SetCurrentBuin(m_saved); }

private:
    int32_t m_saved;
};

} // namespace

TEST(SessionIdTest, SingleSessionIdDoesNotDependOnWhoBuildsIt)
{
    const CurrentBuin none(0);
    EXPECT_EQ(MakeSingleSessId(12, 34), "12-34");
    EXPECT_EQ(MakeSingleSessId(34, 12), "12-34");
    EXPECT_EQ(MakeSingleSessId(12, 12), "12-12");
    // With enterprise number 0 there is nothing to raise the own gid with, so 12 stays local even
    // beside a global gid.
    EXPECT_EQ(MakeSingleSessId(12, 7 * kBillion + 34), QString("12-%1").arg(7 * kBillion + 34));
}

TEST(SessionIdTest, SingleSessionIdWithAnotherEnterpriseUsesTheGlobalOwnGid)
{
    const CurrentBuin five(5);
    // The own gid becomes 5 * kBillion + 12 = 5000000012 because the peer is global. Between two
    // local gids, as on the next line, both stay short.
    EXPECT_EQ(MakeSingleSessId(12, 7 * kBillion + 34), QString("%1-%2").arg(5 * kBillion + 12).arg(7 * kBillion + 34));
    EXPECT_EQ(MakeSingleSessId(12, 34), "12-34");
}

TEST(SessionIdTest, AGlobalOwnGidIsNotGivenTheEnterpriseNumberASecondTime)
{
    // Users whose own gid is already global: a colleague of the same enterprise and a partner.
    const CurrentBuin own(10001);
    const qint64 me = 10001 * kBillion + 1000;
    const qint64 colleague = 10001 * kBillion + 7;
    const qint64 partner = 20002 * kBillion + 1;
    // Both gids share the enterprise part, so the local parts 7 and 1000 decide the order and the
    // colleague comes first.
    EXPECT_EQ(MakeSingleSessId(me, colleague), QString("%1-%2").arg(colleague).arg(me));
    EXPECT_EQ(MakeSingleSessId(me, partner), QString("%1-%2").arg(me).arg(partner));
    EXPECT_EQ(GetPeerGidFromSessId(MakeSingleSessId(me, colleague), me), colleague);
}

TEST(SessionIdTest, ConnectedEnterpriseGidsAreThoseOfAnotherEnterpriseNumber)
{
    struct Case {
        int32_t ownBuin;
        qint64 gid;
        bool connected;
    };
    const Case cases[] = {
        {0, 55, false},                          // local
        {0, 20002 * kBillion + 1, true},         // own number unknown: any global gid
        {10001, 55, false},                      // local
        {10001, 10001 * kBillion + 1000, false}, // own enterprise in global form
        {10001, 20002 * kBillion + 1, true},     // a partner
    };
    for (const Case& c : cases) {
        // The guard lives for one iteration, so every case starts from the number that was set
        // before the test.
        const CurrentBuin buin(c.ownBuin);
        EXPECT_EQ(IsConnectedEnterpriseGid(c.gid), c.connected) << c.ownBuin << " " << c.gid;
    }
}

TEST(SessionIdTest, PeerGidFromSessionId)
{
    const CurrentBuin none(0);
    EXPECT_EQ(GetPeerGidFromSessId("12-34", 12), 34);
    EXPECT_EQ(GetPeerGidFromSessId("12-34", 34), 12);
    // Zero means that no peer could be read, here for an id without a dash and then for one with a
    // prefix.
    EXPECT_EQ(GetPeerGidFromSessId("1234", 12), 0);
    EXPECT_EQ(GetPeerGidFromSessId("sms-12-34", 12), 0);
    {
        const CurrentBuin five(5);
        const QString id = QString("%1-%2").arg(5 * kBillion + 12).arg(7 * kBillion + 34);
        // The own gid is passed in local form, yet it is recognised as the 5000000012 in the id,
        // so the other half is returned.
        EXPECT_EQ(GetPeerGidFromSessId(id, 12), 7 * kBillion + 34);
    }
}

TEST(SessionIdTest, IdAndPrefixParts)
{
    EXPECT_EQ(GetIdFromSessId(MakeFileAssistantSessId(77)), 77);
    // The number is taken from right after the first dash, so this gives 12 and not 34. A missing
    // dash or a part that is no number gives 0.
    EXPECT_EQ(GetIdFromSessId("sms-12-34"), 12);
    EXPECT_EQ(GetIdFromSessId("nodash"), 0);
    EXPECT_EQ(GetIdFromSessId("sms-x-34"), 0);
    // The largest qint64 must survive the parsing unchanged.
    EXPECT_EQ(GetIdFromSessId("system-9223372036854775807"), 9223372036854775807LL);
    EXPECT_EQ(GetSessIdPrefix(MakeBroadcastSessId(3)), "broadcast");
    EXPECT_EQ(GetSessIdPrefix("nodash"), "");
}

TEST(SessionIdTest, BuiltFormsAndTheirTests)
{
    EXPECT_EQ(MakeBroadcastSessId(-5), "broadcast--5");
    EXPECT_EQ(MakeSystemSessId(8), "system-8");
    EXPECT_EQ(MakeSmsSessId(9), "sms-9");
    EXPECT_EQ(MakeFileAssistantSessId(77), "sysFileAssistant-77");
    EXPECT_EQ(MakeExmailAssistantSessId(6), "sysExmailAssistant-6");
    EXPECT_EQ(MakeKeyWithId("vmapp", 4), "vmapp-4");

    EXPECT_TRUE(IsBroadcastSessId(MakeBroadcastSessId(1)));
    EXPECT_TRUE(IsSmsSessId("x-sms-1")); // anywhere in the id
    EXPECT_FALSE(IsSmsSessId("SMS-1")); // case-sensitive
    EXPECT_TRUE(IsSystemSessId(MakeSystemSessId(1)));
    EXPECT_TRUE(IsNoticeSessId("sms-1"));
    EXPECT_FALSE(IsNoticeSessId("12-34"));
    EXPECT_TRUE(IsFileAssistantSessId(MakeFileAssistantSessId(2)));
    EXPECT_TRUE(IsExmailAssistantSessId(MakeExmailAssistantSessId(2)));
    EXPECT_TRUE(IsDailyReportAssistantSessId("x-sysDailyReportAssistant-2"));
    EXPECT_FALSE(IsDailyReportAssistantSessId("sysdailyreportassistant-2"));
}

TEST(SessionIdTest, SessionAndMessageKinds)
{
    // The range goes one past the known types at both ends. Types 10 and 11 belong to two kinds at
    // once: 10 is also single and 11 is also group.
    for (int type = -1; type <= 12; ++type) {
        EXPECT_EQ(IsSingleSessType(type), type == 0 || type == 10) << type;
        EXPECT_EQ(IsGroupSessType(type), type == 1 || type == 11) << type;
        EXPECT_EQ(IsRcaSessType(type), type == 10 || type == 11) << type;
    }
    const QSet<int> special{5, 14, 22, 23, 27, 28, 30};
    for (int type = -2; type <= 31; ++type) {
        EXPECT_EQ(IsSpecialMsgType(type), special.contains(type)) << type;
    }
    EXPECT_TRUE(StartsWithProductInitials("vmapp-1"));
    EXPECT_FALSE(StartsWithProductInitials("VMapp"));
    EXPECT_FALSE(StartsWithProductInitials("xvm"));
}

TEST(SessionIdTest, GlobalGidsAndEnterpriseNumbers)
{
    EXPECT_FALSE(IsGlobalGid(999999999));
    EXPECT_TRUE(IsGlobalGid(1000000000));
    EXPECT_FALSE(HasGlobalGid({}));
    EXPECT_TRUE(HasGlobalGid({1, 2, 3 * kBillion}));

    const CurrentBuin seven(7);
    EXPECT_EQ(GetBuinFromGid(5 * kBillion + 12), 5);
    // Below 100000000 the gid counts as local and yields the current number, here 7. 150000000 is
    // above that but below a billion, and its quotient by a billion is 0.
    EXPECT_EQ(GetBuinFromGid(99999999), 7);
    EXPECT_EQ(GetBuinFromGid(150000000), 0);
}

TEST(SessionIdTest, UuidForm)
{
    // Requires braces, lower-case hex digits and the version digit 4 at the start of the third
    // group.
    const QRegularExpression form("^\\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}\\}$");
    const QString first = CreateUuid();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, CreateUuid());
}
