// The application object's rules that need no running instance: what a later start asks for, the
// away ticks, the translation suffixes, the controllers' orders and the singleton's owner.

#include "ui/shared/controller_registry.h"
#include "ui/shared/if_utils_singleton.h"
#include "ui/application/application.h"

#include <QObject>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AnotherProcessMsg, OpensTheNamedChatOrOnlyBringsTheWindowForward)
{
    struct Case {
        const char* message;
        bool raise;
        const char* account;
        const char* session;
    };
    // The session is accepted percent-encoded once or twice: %257B becomes %7B and then an opening
    // brace, so both spellings of abc give the same braced name. The account is read as UTF-8,
    // three encoded bytes making one character. Where raise is false, both names stay empty.
    const Case cases[] = {
        {"zurizov://opensess?account=abc", true, "abc", ""},
        {"zurizov://opensess?account=abc&session=%257Bs1%257D", true, "abc", ""},  // the account wins
        {"zurizov://opensess?session=%257Babc%257D", true, "", "{abc}"},
        {"zurizov://opensess?session=%7Babc%7D", true, "", "{abc}"},
        {"zurizov://opensess?account=%E5%BC%A0", true, "\xE5\xBC\xA0", ""},
        {"zurizov://opensess", true, "", ""},
        {"active", true, "", ""},
        {"quit", false, "", ""},
        {"http://opensess?account=abc", false, "", ""},     // not our scheme
        {"zurizov://ssologin?account=abc", false, "", ""},  // not an opening
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CApplication::AnotherProcessRequest request = CApplication::ParseAnotherProcessMsg(c.message);
        EXPECT_EQ(request.raise, c.raise);
        EXPECT_EQ(request.account, QString::fromUtf8(c.account));
        EXPECT_EQ(request.session, QString::fromUtf8(c.session));
    }
}

// The tick at which the away state comes, or 0 when none within 400 still ticks.
int AwayTick(int minutes)
{
    // The first tick has no earlier position to compare with, so it counts as movement and gives
    // Active. Counting starts with the tick after it. The loop goes on after Away, so a second
    // Away in the same still period is caught.
    CApplication::AwayTicker ticker;
    const QPoint still(10, 10);
    EXPECT_EQ(ticker.Tick(still, minutes), CApplication::AwayTicker::Result::Active);
    int awayAt = 0;
    for (int tick = 1; tick <= 400; ++tick) {
        if (ticker.Tick(still, minutes) == CApplication::AwayTicker::Result::Away) {
            EXPECT_EQ(awayAt, 0) << "away twice in one still period";
            awayAt = tick;
        }
    }
    return awayAt;
}

// One minute is 20 ticks, so 3 minutes give 60. Zero minutes does not mean at once: it falls back
// to 100 ticks, as 5 minutes would. A negative value brings no away state within the ticks looked
// at.
TEST(AwayTicker, ComesOnceAfterTheUsersMinutesOfStillness)
{
    EXPECT_EQ(AwayTick(0), 100);
    EXPECT_EQ(AwayTick(1), 20);
    EXPECT_EQ(AwayTick(3), 60);
    EXPECT_EQ(AwayTick(99), 0);  // 1980 ticks: past the 400 looked at
    EXPECT_EQ(AwayTick(150), 0);
    EXPECT_EQ(AwayTick(100), 0);
    EXPECT_EQ(AwayTick(-1), 0);
}

TEST(AwayTicker, AMovedPointerStartsTheCountAgain)
{
    // With 1 minute set, 19 still ticks are one short of the limit. The move then gives Active and
    // clears the count, so 19 more stay Still and only the 20th after the move gives Away. Without
    // the reset, Away would come on the first still tick after the move.
    CApplication::AwayTicker ticker;
    ticker.Tick(QPoint(1, 1), 1);
    for (int tick = 0; tick < 19; ++tick) {
        ASSERT_EQ(ticker.Tick(QPoint(1, 1), 1), CApplication::AwayTicker::Result::Still);
    }
    EXPECT_EQ(ticker.Tick(QPoint(2, 1), 1), CApplication::AwayTicker::Result::Active);
    for (int tick = 0; tick < 19; ++tick) {
        ASSERT_EQ(ticker.Tick(QPoint(2, 1), 1), CApplication::AwayTicker::Result::Still);
    }
    EXPECT_EQ(ticker.Tick(QPoint(2, 1), 1), CApplication::AwayTicker::Result::Away);
}

// The match is on the exact text: zh-cn is known, zh_CN is not. An unknown language gives an empty
// suffix rather than a default, and ja shares the English one.
TEST(TranslatorSuffix, MapsTheFourLanguagesAndNothingElse)
{
    EXPECT_EQ(CApplication::TranslatorSuffix("ja"), "en");
    EXPECT_EQ(CApplication::TranslatorSuffix("en-US"), "en");
    EXPECT_EQ(CApplication::TranslatorSuffix("zh-cn"), "zh-hans");
    EXPECT_EQ(CApplication::TranslatorSuffix("zh-hk"), "zh-hant");
    EXPECT_EQ(CApplication::TranslatorSuffix("fr"), "");
    EXPECT_EQ(CApplication::TranslatorSuffix("zh_CN"), "");
}

// A controller that writes its slot into a list as it is destroyed, which makes the order of
// release visible. It holds a plain pointer, so the list must outlive the object.
class Recorded : public QObject {
public:
    Recorded(ControllerSlot slot, std::vector<ControllerSlot>* released) : m_slot(slot), m_released(released) {}
    ~Recorded() override { m_released->push_back(m_slot); }

private:
    ControllerSlot m_slot;
    std::vector<ControllerSlot>* m_released;
};

// A slot whose controller notes when it is made, started and released.
void RegisterRecorded(ControllerRegistry& registry, ControllerSlot slot, std::vector<ControllerSlot>& made,
                      std::vector<ControllerSlot>& started, std::vector<ControllerSlot>& released)
{
    // The slot is captured by value because it is a parameter of this function; the lists are
    // captured by reference and must live as long as the registry may call these functions.
    registry.Register(
        slot,
        [slot, &made, &released] {
            made.push_back(slot);
            return std::make_shared<Recorded>(slot, &released);
        },
        [slot, &started](QObject*) { started.push_back(slot); });
}

TEST(ControllerRegistry, MakesInSlotOrderStartsInStartOrderAndReleasesBackwards)
{
    // The lists are declared before the registry and so destroyed after it, which keeps them valid
    // for a controller that is released late.
    std::vector<ControllerSlot> made;
    std::vector<ControllerSlot> started;
    std::vector<ControllerSlot> released;
    ControllerRegistry registry;
    for (int i = 0; i < kControllerSlotCount; ++i) {
        const auto slot = static_cast<ControllerSlot>(i);
        // Leaves one slot unregistered: creating and starting must pass over it, and Get must give
        // null for it.
        if (slot == ControllerSlot::Org) {
            continue;  // a slot whose issue has not landed
        }
        RegisterRecorded(registry, slot, made, started, released);
    }
    registry.CreateAll();
    registry.StartAll();
    EXPECT_EQ(registry.Get(ControllerSlot::Org), nullptr);
    EXPECT_NE(registry.Get<Recorded>(ControllerSlot::Tray), nullptr);

    using S = ControllerSlot;
    // The two orders differ on purpose: IM is made before MainWnd but started after it, and AtUser
    // is made third but started tenth. A controller may therefore be asked for by another one
    // before its own start has run.
    const std::vector<S> madeOrder = {S::Login,       S::IM,        S::AtUser,    S::MainWnd,     S::RecentSess,
                                      S::Setting,     S::Notifaction, S::Tray,    S::MiniSess,    S::Workspace,
                                      S::Search,      S::InfoWnd,   S::BroadAndSysMsg, S::WebMeeting, S::CustomMenuOpt,
                                      S::WebWnd};
    EXPECT_EQ(made, madeOrder);
    const std::vector<S> startOrder = {S::Login,     S::MainWnd,   S::IM,      S::RecentSess, S::Notifaction,
                                       S::Tray,      S::MiniSess,  S::Workspace, S::Search,   S::AtUser,
                                       S::Setting,   S::InfoWnd,   S::BroadAndSysMsg, S::WebMeeting, S::CustomMenuOpt};
    EXPECT_EQ(started, startOrder);  // the web-window controller is never started

    // Release mirrors the order of making, not of starting: WebWnd goes first and Login last.
    registry.ReleaseAll();
    EXPECT_EQ(released, std::vector<S>(madeOrder.rbegin(), madeOrder.rend()));
}

TEST(ControllerRegistry, StartsOneSlotAheadOfTheOthersAndNoControllerTwice)
{
    using S = ControllerSlot;
    std::vector<S> made;
    std::vector<S> started;
    std::vector<S> released;
    ControllerRegistry registry;
    for (S slot : {S::Login, S::MainWnd, S::Tray}) {
        RegisterRecorded(registry, slot, made, started, released);
    }
    // Start makes the controller if it does not exist yet. The second call neither makes nor
    // starts it again.
    registry.Start(S::Login);
    registry.Start(S::Login);
    EXPECT_EQ(made, std::vector<S>{S::Login});
    EXPECT_EQ(started, std::vector<S>{S::Login});
    EXPECT_EQ(registry.Get(S::MainWnd), nullptr);  // the others wait

    // One at a time in the start order (the application gives each a turn of the event loop),
    // and what is left all at once.
    registry.CreateAll();
    // CreateAll has made the two missing controllers and left Login alone. StartNext skips Login,
    // which already runs, and starts MainWnd; StartAll then has only Tray left.
    EXPECT_TRUE(registry.StartNext());
    EXPECT_EQ(started, (std::vector<S>{S::Login, S::MainWnd}));
    registry.StartAll();
    EXPECT_EQ(made, (std::vector<S>{S::Login, S::MainWnd, S::Tray}));
    EXPECT_EQ(started, (std::vector<S>{S::Login, S::MainWnd, S::Tray}));
    // False tells the caller that nothing is left to start, which ends a loop of single steps.
    EXPECT_FALSE(registry.StartNext());
    EXPECT_EQ(started.size(), 3U);
}

// A minimal singleton: the class passes itself to the base, and enable_shared_from_this lets a
// shared_ptr taken from the object join the ownership that already exists.
class OneOfAKind : public QObject, public ifUtils::Singleton<OneOfAKind>, public std::enable_shared_from_this<OneOfAKind> {
};

TEST(Singleton, HandsOutTheOwnersObjectAndNothingOnceItIsGone)
{
    // Asking does not create the object; before an owner has made one the answer is null.
    EXPECT_EQ(OneOfAKind::GetInstance(), nullptr);
    {
        auto owner = std::make_shared<OneOfAKind>();
        const std::shared_ptr<OneOfAKind> handed = OneOfAKind::GetInstance();
        EXPECT_EQ(handed, owner);
        // The two owners are owner and handed. A separate ownership of the same object would show
        // a count of 1 here and delete the object twice.
        EXPECT_EQ(owner.use_count(), 2);  // one object, one ownership
    }
    EXPECT_EQ(OneOfAKind::GetInstance(), nullptr);

    // An owner that replaces its object makes the new one before the old one goes.
    auto owner = std::make_shared<OneOfAKind>();
    // Two objects exist for a moment. The assignment then destroys the older one, whose end must
    // not clear the entry that by now belongs to the newer one.
    auto replacement = std::make_shared<OneOfAKind>();
    owner = replacement;
    EXPECT_EQ(OneOfAKind::GetInstance(), replacement);
}

} // namespace
