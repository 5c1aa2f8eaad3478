// The new-message alerts: which update sounds, alerts and adds a card; the card stack's geometry as
// cards come and go; the no-disturb set; the online notice; the broadcast popup card (offscreen).

#include "ui/tray/notifaction_controller.h"
#include "ui/tray/notify_detail_card.h"
#include "ui/tray/notify_msg_box.h"
#include "ui/tray/notify_popup_card.h"
#include "ui/shared/audio_player.h"
#include "core/log_queue_holder.h"
#include "platform/log_queue.h"


#include <QApplication>
#include <QDir>
#include <QFile>
#include <QAbstractAnimation>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

RecentSessShowInfo Row(const QString& id, int32_t sessType = 1, int32_t unread = 1)
{
    RecentSessShowInfo row;
    row.sessionId = id;
    row.sessType = sessType;
    row.unreadCount = unread;
    row.title = id;
    row.lastMsgText = QStringLiteral("hello");
    return row;
}

// Runs every running animation under root to its end, then the deferred deletions.
void FinishAnimations(QObject* root)
{
    for (auto* animation : root->findChildren<QAbstractAnimation*>()) {
        animation->setCurrentTime(animation->duration());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Notifaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = std::make_shared<CNotifactionController>();
        CNotifactionController::Hooks hooks;
        hooks.mainWndInFront = [this] { return inFront; };
        hooks.alertWindow = [this] {
            ++alerts;
            return nullptr;
        };
        hooks.showMainWnd = [this] { ++mainShown; };
        hooks.openSess = [this](const QString& id) { opened.append(id); };
        hooks.userDataDir = [this] { return dir.path(); };
        hooks.ownGid = [] { return qint64(5000000001); };
        hooks.settings = [this] { return settings; };
        hooks.playSound = [this](const QString& path) { sounds.append(path); };
        hooks.trayIconGeometry = [] { return QRect(1800, 1040, 24, 24); };
        hooks.popupAvatar = [](const CMsgInfo&) { return QString(); };
        controller->SetHooks(hooks);
        controller->Init(nullptr, nullptr, nullptr);
        box = controller->MsgBox();
        box->SetAvailableSource([] { return QRect(0, 0, 1920, 1040); });
    }

    QTemporaryDir dir;
    std::shared_ptr<CNotifactionController> controller;
    CNotifyMsgBox* box = nullptr;
    CNotifactionController::AlertSettings settings;
    bool inFront = false;
    int alerts = 0;
    int mainShown = 0;
    QStringList opened;
    QStringList sounds;
};

TEST_F(Notifaction, RuleOfSoundAlertAndCardAsATable)
{
    struct Case {
        const char* name;
        int32_t sessType;
        int32_t unread;
        int32_t updateType;
        bool muted;
        bool inFront;
        CNotifactionController::AlertSettings settings;
        bool sound;
        bool alert;
        bool card;
        bool opens;
    };
    const CNotifactionController::AlertSettings all{true, true, false};
    const Case cases[] = {
        {"new message elsewhere", 1, 1, 8, false, false, all, true, true, true, false},
        {"no unread", 1, 0, 8, false, false, all, false, false, false, false},
        {"muted session", 1, 1, 8, true, false, all, false, false, false, false},
        {"main window in front", 1, 1, 8, false, true, all, true, false, false, false},
        {"mention", 1, 1, 23, false, false, all, true, true, false, false},
        {"refreshed after SMS", 1, 1, 1, false, false, all, false, true, false, false},
        {"other kind", 1, 1, 5, false, false, all, true, true, false, false},
        {"broadcast new message", 2, 1, 8, false, false, all, false, false, false, false},
        {"system other kind", 3, 1, 5, false, false, all, true, true, false, false},
        {"type 4", 4, 1, 8, false, false, all, false, false, false, false},
        {"type 5", 5, 1, 8, false, false, all, false, false, false, false},
        {"app session", 6, 1, 8, false, false, all, false, false, false, false},
        {"tone off", 1, 1, 8, false, false, {false, true, false}, false, true, true, false},
        {"cards off", 1, 1, 8, false, false, {true, false, true}, true, true, false, false},
        {"cards and window", 1, 1, 8, false, false, {true, true, true}, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts = 0;
        mainShown = 0;
        opened.clear();
        sounds.clear();
        SetUp();
        settings = c.settings;
        inFront = c.inFront;
        if (c.muted) {
            controller->_onSetSessNoDisturbDone(QStringLiteral("s1"), true, true);
        }
        controller->_onOneRecentSessUpdateDone(QStringLiteral("s1"), c.updateType, Row(QStringLiteral("s1"), c.sessType, c.unread));
        EXPECT_EQ(!sounds.isEmpty(), c.sound);
        EXPECT_EQ(alerts > 0, c.alert);
        EXPECT_EQ(box->Cards().size() == 1, c.card);
        EXPECT_EQ(box->isVisible(), c.card);
        EXPECT_EQ(opened == QStringList{QStringLiteral("s1")}, c.opens);
        EXPECT_EQ(mainShown > 0, c.opens);
    }
    // The tone is copied once into the user folder and played from there.
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/voice/msgvm~3.wav")));
    EXPECT_EQ(sounds.value(0), dir.path() + QStringLiteral("/voice/msgvm~3.wav"));
}

TEST_F(Notifaction, EmptySessionIdDoesNothing)
{
    controller->_onOneRecentSessUpdateDone(QString(), 8, Row(QString()));
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_EQ(alerts, 0);
    EXPECT_TRUE(box->Cards().isEmpty());
}

TEST_F(Notifaction, NoDisturbSetFollowsBothListsAndOnlySuccessfulChanges)
{
    controller->_onGetSessNoDisturbDone({QStringLiteral("a"), QStringLiteral("b")}, {});
    controller->_onGetSessNoDisturbDone({QStringLiteral("c")}, {QStringLiteral("a")});
    EXPECT_EQ(controller->NotDisturbSet(), (std::set<QString>{QStringLiteral("b"), QStringLiteral("c")}));
    controller->_onSetSessNoDisturbDone(QStringLiteral("b"), false, false);
    controller->_onSetSessNoDisturbDone(QStringLiteral("d"), true, false);
    EXPECT_EQ(controller->NotDisturbSet(), (std::set<QString>{QStringLiteral("b"), QStringLiteral("c")}));
    controller->_onSetSessNoDisturbDone(QStringLiteral("b"), false, true);
    controller->_onSetSessNoDisturbDone(QStringLiteral("d"), true, true);
    EXPECT_EQ(controller->NotDisturbSet(), (std::set<QString>{QStringLiteral("c"), QStringLiteral("d")}));
    // A released session sounds again.
    controller->_onOneRecentSessUpdateDone(QStringLiteral("a"), 8, Row(QStringLiteral("a")));
    EXPECT_EQ(sounds.size(), 1);
}

// Cards added while others still fly in are placed at the box's corner at once and move with the
// animation's frames; a burst of them moves every other frame, and each still ends where it goes.
TEST_F(Notifaction, ABurstsCardsFlyFromTheCornerAndEndInTheirPlaces)
{
    box->show();
    auto* motion = box->findChild<QAbstractAnimation*>();
    ASSERT_NE(motion, nullptr);
    QList<CNotifyDetialCard*> cards;
    for (int i = 0; i < 6; ++i) {
        cards.append(box->ShowNotify(Row(QStringLiteral("s%1").arg(i)), false, 60000));
        // Not stepped yet: it stands at the corner of the box as the box stood.
        EXPECT_EQ(cards.last()->mapTo(box, QPoint(0, 0)), QPoint(box->width() - 1, box->height() - 1)) << i;
    }
    for (int ms = 20; ms <= CNotifyMsgBox::kAnimationMs; ms += 20) {
        motion->setCurrentTime(ms);
    }
    const int h = cards[0]->height();
    EXPECT_EQ(box->geometry(), QRect(1600, 1040 - box->StackHeight() - 5, 300, box->StackHeight()));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cards[i]->geometry(), QRect(0, i * (h + 5), 300, h)) << i;
    }
}

TEST_F(Notifaction, CardStackGrowsAndClosesWithCardsFiveApart)
{
    for (const char* id : {"s1", "s2", "s3"}) {
        controller->_onOneRecentSessUpdateDone(QString::fromLatin1(id), 8, Row(QString::fromLatin1(id)));
        FinishAnimations(box);
    }
    // The first card comes at once, the two that followed within its frame when the frame ends.
    ASSERT_TRUE(QTest::qWaitFor([this] { return box->Cards().size() == 3; }, 5000));
    FinishAnimations(box);
    const auto cards = box->Cards();
    ASSERT_EQ(cards.size(), 3);
    const int h = cards[0]->height();
    EXPECT_EQ(box->StackHeight(), 5 + 3 * (h + 5));
    EXPECT_EQ(box->geometry(), QRect(1920 - 320, 1040 - box->StackHeight() - 5, 300, box->StackHeight()));
    // The newest at the bottom, 10 pixels above the box's lower edge.
    EXPECT_EQ(cards[2]->geometry(), QRect(0, box->StackHeight() - h - 10, 300, h));
    EXPECT_EQ(cards[1]->geometry().top(), cards[2]->geometry().top() - h - 5);

    // A second message of s2 refreshes its card.
    QPointer<CNotifyDetialCard> second = cards[1];
    EXPECT_EQ(box->ShowNotify(Row(QStringLiteral("s2")), false, 5000), second.data());
    EXPECT_EQ(box->Cards().size(), 3);

    // Closing the middle card moves the others to the top, 5 apart, and shrinks the box.
    second->_onNotifyClosed();
    FinishAnimations(box);
    EXPECT_TRUE(second.isNull());
    const auto left = box->Cards();
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(box->StackHeight(), 5 + 2 * (h + 5));
    EXPECT_EQ(left[0]->geometry(), QRect(0, 0, 300, h));
    EXPECT_EQ(left[1]->geometry(), QRect(0, h + 5, 300, h));
    EXPECT_EQ(box->geometry(), QRect(1600, 1040 - box->StackHeight() - 5, 300, box->StackHeight()));

    left[0]->_onNotifyClosed();
    left[1]->_onNotifyClosed();
    FinishAnimations(box);
    EXPECT_TRUE(box->Cards().isEmpty());
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->StackHeight(), 5);
}

// A card that closed, even one still sliding off, is not refreshed: the session's next message
// gets a card of its own, which later messages refresh.
TEST_F(Notifaction, ASessionWhoseCardClosedGetsANewCard)
{
    QPointer<CNotifyDetialCard> first = box->ShowNotify(Row(QStringLiteral("4294967301-4294967302")), false, 5000);
    box->ShowNotify(Row(QStringLiteral("4294967301-4294967303")), false, 5000);
    FinishAnimations(box);
    first->_onNotifyClosed();
    RecentSessShowInfo later = Row(QStringLiteral("4294967301-4294967302"));
    later.lastMsgText = QStringLiteral("later");
    CNotifyDetialCard* again = box->ShowNotify(later, false, 5000);
    ASSERT_NE(again, first.data());
    EXPECT_EQ(again->ShownText(), QStringLiteral("later"));
    EXPECT_EQ(box->ShowNotify(later, false, 5000), again);
    FinishAnimations(box);
    EXPECT_TRUE(first.isNull());
    const auto cards = box->Cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->GetSessId(), QStringLiteral("4294967301-4294967303"));
    EXPECT_EQ(cards[1], again);
}

// While the box grows, its window already stands where the box goes and only the part that shows
// moves inside it (a window resized at each step costs a new backing store and a whole repaint):
// on the screen the cards stand where a growing window would show them.
TEST_F(Notifaction, AGrowingBoxMovesWhatShowsInsideAWindowOfItsTarget)
{
    box->show();
    box->ShowNotify(Row(QStringLiteral("s1")), false, 60000);
    FinishAnimations(box);
    const QRect one = box->geometry();
    EXPECT_EQ(box->ShownGeometry(), one);
    box->ShowNotify(Row(QStringLiteral("s2")), false, 60000);
    const QRect two(1600, 1040 - box->StackHeight() - 5, 300, box->StackHeight());
    auto* motion = box->findChild<QAbstractAnimation*>();
    ASSERT_NE(motion, nullptr);
    motion->setCurrentTime(CNotifyMsgBox::kAnimationMs / 2);
    EXPECT_EQ(box->geometry(), two);
    const QRect shown = box->ShownGeometry();
    EXPECT_EQ(shown.bottom(), two.bottom());
    EXPECT_GT(shown.top(), two.top());
    EXPECT_LT(shown.top(), one.top());
    // The older card stands at the top of what shows, as it stood at the top of the window.
    EXPECT_EQ(box->Cards()[0]->mapTo(box, QPoint(0, 0)) + box->geometry().topLeft(), shown.topLeft());
    motion->setCurrentTime(CNotifyMsgBox::kAnimationMs);
    EXPECT_EQ(box->geometry(), two);
    EXPECT_EQ(box->ShownGeometry(), two);
    EXPECT_EQ(box->Cards()[1]->mapTo(box, QPoint(0, box->Cards()[1]->height())).y(), two.height() - 10);
}

// A stack taller than the screen: the cards above its top are hidden, so no step of the box's
// animation paints them; they come back as the stack shrinks, with their session's newest row.
TEST_F(Notifaction, CardsAboveTheScreenAreHiddenUntilTheStackShrinks)
{
    box->SetAvailableSource([] { return QRect(0, 0, 1920, 400); });
    box->show();
    for (int i = 0; i < 8; ++i) {
        box->ShowNotify(Row(QStringLiteral("s%1").arg(i)), false, 60000);
        FinishAnimations(box);
    }
    auto cards = box->Cards();
    ASSERT_EQ(cards.size(), 8);
    // Four cards of 92 pixels, 5 apart, fit in the 400 pixels; the box stops at the screen's top
    // and the stack reaches above it, the newest card still at the bottom.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cards[i]->isHidden(), i < 4) << "card " << i;
    }
    EXPECT_EQ(box->geometry(), QRect(1920 - 320, 0, 300, 400 - 5));
    EXPECT_EQ(cards[7]->mapTo(box, QPoint(0, cards[7]->height())).y(), 400 - 5 - 10);
    RecentSessShowInfo newer = Row(QStringLiteral("s1"));
    newer.lastMsgText = QStringLiteral("the newest");
    EXPECT_EQ(box->ShowNotify(newer, false, 60000), cards[1]);

    for (int i = 7; i >= 4; --i) {
        cards[i]->_onNotifyClosed();
        FinishAnimations(box);
    }
    cards = box->Cards();
    ASSERT_EQ(cards.size(), 4);
    for (auto* card : cards) {
        EXPECT_TRUE(card->isVisible()) << card->GetSessId().toStdString();
    }
    EXPECT_EQ(box->geometry(), QRect(1600, 400 - box->StackHeight() - 5, 300, box->StackHeight()));
    EXPECT_EQ(cards[0]->mapTo(box, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(cards[1]->ShownText(), QStringLiteral("the newest"));
    // What it shows is what a new card of that row shows.
    CNotifyMsgBox other;
    other.show();
    CNotifyDetialCard* fresh = other.ShowNotify(newer, false, 60000);
    FinishAnimations(&other);
    EXPECT_EQ(cards[1]->grab().toImage(), fresh->grab().toImage());
}

// A burst is handled once per frame: the first update at once, those that follow within the
// frame together when it ends, with each session's newest row on its card; the tone sounds once
// for the whole burst.
TEST_F(Notifaction, ABurstSoundsOnceAndShowsEachSessionsNewestRowPerFrame)
{
    for (int i = 0; i < 10; ++i) {
        RecentSessShowInfo row = Row(i % 2 == 0 ? QStringLiteral("a") : QStringLiteral("b"));
        row.lastMsgText = QStringLiteral("message %1").arg(i);
        controller->_onOneRecentSessUpdateDone(row.sessionId, 8, row);
    }
    EXPECT_EQ(sounds.size(), 1);
    EXPECT_EQ(alerts, 1);
    ASSERT_EQ(box->Cards().size(), 1);

    ASSERT_TRUE(QTest::qWaitFor([this] { return box->Cards().size() == 2; }, 5000));
    EXPECT_EQ(sounds.size(), 1);
    EXPECT_EQ(alerts, 2);
    const auto cards = box->Cards();
    const QStringList expected = {QStringLiteral("message 8"), QStringLiteral("message 9")};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cards[i]->ShownText(), expected[i]);
    }
    // A quiet frame ends the burst: the next update is handled at once again.
    QTest::qWait(3 * CNotifactionController::kFrameMs);
    controller->_onOneRecentSessUpdateDone(QStringLiteral("c"), 8, Row(QStringLiteral("c")));
    EXPECT_EQ(sounds.size(), 2);
    EXPECT_EQ(box->Cards().size(), 3);
}

// What a frame gathered is for the main window once it comes in front before the frame ends: no
// card, no alert. A mention says so on its card.
TEST_F(Notifaction, AFrameEndingWithTheMainWindowInFrontShowsNoCardAndAMentionIsNamed)
{
    RecentSessShowInfo mention = Row(QStringLiteral("a"));
    mention.atMe = true;
    controller->_onOneRecentSessUpdateDone(mention.sessionId, 8, mention);
    ASSERT_EQ(box->Cards().size(), 1);
    EXPECT_EQ(box->Cards().first()->ShownText(), QStringLiteral("[You're mentioned] hello"));
    controller->_onOneRecentSessUpdateDone(QStringLiteral("b"), 8, Row(QStringLiteral("b")));
    inFront = true;
    QTest::qWait(3 * CNotifactionController::kFrameMs);
    EXPECT_EQ(box->Cards().size(), 1);
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(sounds.size(), 1);
}

// Each card a frame shows is logged with where the box stands once it moved in; a refresh of a card
// the stack holds above the screen shows nothing, and is not logged.
TEST_F(Notifaction, ACardIsLoggedWhenItShowsNotWhileItIsOffTheScreen)
{
    QTemporaryDir logDir;
    auto queue = std::make_shared<CLogQueue>(logDir.path() + QLatin1Char('/'));
    zr::LogQueueHolder::GetInstance()->SetLogQueue(queue);
    box->SetAvailableSource([] { return QRect(0, 0, 1920, 400); });
    const auto id = [](int i) { return QStringLiteral("4294967301-%1").arg(4294967310LL + i); };
    for (int i = 0; i < 8; ++i) {
        controller->_onOneRecentSessUpdateDone(id(i), 8, Row(id(i)));
        FinishAnimations(box);
        QTest::qWait(3 * CNotifactionController::kFrameMs); // each its own burst
    }
    const auto cards = box->Cards();
    ASSERT_EQ(cards.size(), 8);
    ASSERT_TRUE(cards[1]->isHidden());
    ASSERT_FALSE(cards[7]->isHidden());
    for (int i : {1, 7}) {
        RecentSessShowInfo newer = Row(id(i));
        newer.lastMsgText = QStringLiteral("newer");
        controller->_onOneRecentSessUpdateDone(id(i), 8, newer);
        QTest::qWait(3 * CNotifactionController::kFrameMs);
    }
    QTest::qWait(CNotifyMsgBox::kAnimationMs + 200);
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
    queue.reset();
    QString log;
    for (const QString& name : QDir(logDir.path()).entryList(QDir::Files)) {
        QFile file(logDir.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        log += QString::fromUtf8(file.readAll());
    }
    const auto lines = [&](int i) { return log.count(QStringLiteral("new-message card for session:%1 box:").arg(id(i))); };
    EXPECT_EQ(lines(1), 1);
    EXPECT_EQ(lines(7), 2);
}

// Without a sound hook the tone goes to the process's player, which stops a file that plays when
// asked for it again: a second message while the tone sounds leaves it sounding.
TEST_F(Notifaction, ASecondMessageDoesNotCutTheToneOff)
{
    class Backend final : public AudioBackend {
    public:
        void Play(const QUrl& media, bool, int) override
        {
            m_media = media;
            m_playing = true;
            ++plays;
        }
        void Stop() override
        {
            if (m_playing) {
                m_playing = false;
                ++stops;
                emit stopped();
            }
        }
        bool IsPlaying() const override { return m_playing; }
        QUrl Media() const override { return m_media; }
        int plays = 0;
        int stops = 0;

    private:
        QUrl m_media;
        bool m_playing = false;
    };
    auto owned = std::make_unique<Backend>();
    Backend* backend = owned.get();
    AudioPlayer::GetInstance()->SetBackend(std::move(owned));
    CNotifactionController::Hooks hooks;
    hooks.userDataDir = [this] { return dir.path(); };
    hooks.settings = [] { return CNotifactionController::AlertSettings{true, false, false}; };
    controller->SetHooks(hooks);

    controller->_onOneRecentSessUpdateDone(QStringLiteral("a"), 8, Row(QStringLiteral("a")));
    QTest::qWait(3 * CNotifactionController::kFrameMs);
    controller->_onOneRecentSessUpdateDone(QStringLiteral("b"), 8, Row(QStringLiteral("b")));
    EXPECT_EQ(backend->plays, 1);
    EXPECT_EQ(backend->stops, 0);
    EXPECT_TRUE(AudioPlayer::GetInstance()->GetPlayingFile().endsWith(QStringLiteral("/voice/msgvm~3.wav")));
    AudioPlayer::GetInstance()->SetBackend(nullptr);
}

TEST_F(Notifaction, OnlineNoticesShareOneCardAndAClickOpensTheColleague)
{
    RecentSessShowInfo online = Row(QString());
    online.unreadCount = 0;
    online.peerGid = 5000000002;
    inFront = true;
    settings = {false, false, false};
    controller->_onNotifyOnline(online);
    online.peerGid = 5000000003;
    online.title = QStringLiteral("carol");
    controller->_onNotifyOnline(online);
    FinishAnimations(box);
    ASSERT_EQ(box->Cards().size(), 1);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->Cards().first()->GetPeerGid(), 5000000003) << "the card opens the colleague it shows now";

    box->_onNewMsgTipShowDetail(box->Cards().first(), QString());
    EXPECT_EQ(mainShown, 1);
    controller->_onNewMsgTipShowDetail(int64_t(0));
    EXPECT_EQ(mainShown, 1);
}

TEST_F(Notifaction, ACardClickOpensItsSession)
{
    controller->_onOneRecentSessUpdateDone(QStringLiteral("s9"), 8, Row(QStringLiteral("s9")));
    box->_onNewMsgTipShowDetail(box->Cards().first(), QStringLiteral("s9"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("s9")});
    controller->_onNewMsgTipShowDetail(QString());
    EXPECT_EQ(mainShown, 1);
}

TEST(NotifactionPopup, ContentAsStringArrayAndWithoutDuration)
{
    struct Case {
        const char* content;
        const char* title;
        const char* text;
        int duration;
    };
    const Case cases[] = {
        {R"({"title":"Notice","text":"plain words","popDuration":12})", "Notice", "plain words", 12},
        {R"({"title":"Notice","text":[{"txt":"first"},{"txt":"second"}]})", "Notice", "first", 6},
        {R"({"title":"公告","text":[]})", "公告", "", 6},
        {R"(not json)", "", "", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        CMsgInfo msg;
        msg.sessionId = QStringLiteral("broadcast-1");
        msg.sessType = 2;
        msg.msgId = 5000000123.0;
        msg.content = QString::fromUtf8(c.content);
        const RecentSessShowInfo row = CNotifactionController::PopupRow(msg, QStringLiteral("icon.png"));
        EXPECT_EQ(row.title, QString::fromUtf8(c.title));
        EXPECT_EQ(row.lastMsgText, QString::fromUtf8(c.text));
        EXPECT_EQ(row.int5, c.duration);
        EXPECT_EQ(row.sessionId, msg.sessionId);
        EXPECT_EQ(row.time, 5000000123);
        EXPECT_EQ(row.sessType, 2);
    }
}

TEST_F(Notifaction, BroadcastMessageGivesAPopupCardAboveTheTray)
{
    controller->_onNewMessage(QStringLiteral("user-1"), {});
    CMsgInfo plain;
    plain.sessType = 1;
    controller->_onNewMessage(QStringLiteral("s1"), {plain});
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("broadcast-7");
    msg.sessType = 2;
    msg.msgId = 5000000200.0;
    msg.content = QStringLiteral(R"({"title":"Holiday","text":"Office closed"})");
    controller->_onNewMessage(msg.sessionId, {msg});
    QTest::qWaitFor([&] { return controller->PopupCards().size() == 1; });
    ASSERT_EQ(controller->PopupCards().size(), 1);
    QWidget* card = controller->PopupCards().first();
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->geometry().bottom(), 1040 - 2);
    for (QWidget* c : controller->PopupCards()) {
        delete c;
    }
    EXPECT_TRUE(controller->PopupCards().isEmpty());
}

} // namespace
