// The desktop cards: closing once, the leave timer, plain texts and self-deleting popups.

#include "ui/tray/notify_detail_card.h"
#include "ui/tray/notify_popup_card.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

RecentSessShowInfo Record(const QString& sessionId, int32_t sessType = 2)
{
    RecentSessShowInfo info;
    info.sessionId = sessionId;
    info.sessType = sessType;
    info.title = QStringLiteral("<i>Design</i> review group with a title far longer than the card");
    info.lastMsgText = QStringLiteral("<img src=\"file:///etc/passwd\"> see you at three");
    info.avatarPath = QStringLiteral(":/common_res/200_025.png");
    info.lastMsgId = 4711;
    info.peerGid = 77;
    return info;
}

void RunDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(CNotifyDetialCard, ReportsItsCloseOnceWhateverClosesIt)
{
    CNotifyDetialCard card(nullptr, Record(QStringLiteral("g-1")), false, 5000);
    QSignalSpy closed(&card, &CNotifyDetialCard::onNotifyClosed);
    EXPECT_TRUE(card.CloseClockRunning());
    EXPECT_EQ(card.CloseClockInterval(), 5000);
    EXPECT_EQ(card.width(), 300);
    EXPECT_EQ(card.GetCardSize(), QSize(300, 92));

    card.findChild<QPushButton*>(QStringLiteral("closeBtn"))->click();
    card._onNotifyClosed(); // the timer firing right after
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<CNotifyDetialCard*>(), &card);
}

TEST(CNotifyDetialCard, HoveringHoldsTheTimerAndLeavingGivesFifteenSeconds)
{
    CNotifyDetialCard card(nullptr, Record(QStringLiteral("g-1")), false, 3000);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_FALSE(card.CloseClockRunning());
    // A newer message of its session must not close it under the pointer.
    card.RestartCloseTimer();
    EXPECT_FALSE(card.CloseClockRunning());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    EXPECT_TRUE(card.CloseClockRunning());
    EXPECT_EQ(card.CloseClockInterval(), CNotifyDetialCard::kLeaveCloseMs);
    card.RestartCloseTimer();
    EXPECT_EQ(card.CloseClockInterval(), 3000);
}

// A refresh gives the card its whole interval again, counted from the refresh.
TEST(CNotifyDetialCard, ARestartedCardClosesAnIntervalAfterTheRestart)
{
    CNotifyDetialCard card(nullptr, Record(QStringLiteral("g-1")), false, 300);
    QSignalSpy closed(&card, &CNotifyDetialCard::onNotifyClosed);
    QTest::qWait(200);
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    card.RestartCloseTimer();
    EXPECT_EQ(card.CloseClockInterval(), 300);
    QTest::qWait(180); // past the first interval's end
    EXPECT_EQ(closed.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 3000));
    EXPECT_GE(sinceRestart.elapsed(), 300 - 300 / 20); // a coarse timer may fire 5% early
    QTest::qWait(50);
    EXPECT_EQ(closed.count(), 1);
}

TEST(CNotifyDetialCard, ShowsPlainElidedTextsAndReportsClicks)
{
    CNotifyDetialCard card(nullptr, Record(QStringLiteral("g-1")), true, 3000);
    // The peer's markup stays characters, elided to the title's room in the title's font.
    EXPECT_TRUE(card.ShownTitle().startsWith(QStringLiteral("<i>Design")));
    EXPECT_TRUE(card.ShownTitle().endsWith(QChar(0x2026)));
    QFont titleFont = card.font();
    titleFont.setPixelSize(14);
    EXPECT_LE(QFontMetrics(titleFont).horizontalAdvance(card.ShownTitle()), 178);
    EXPECT_TRUE(card.ShownText().startsWith(QStringLiteral("[You're mentioned] <img")));
    EXPECT_TRUE(card.HasAvatar());

    QSignalSpy detail(&card, &CNotifyDetialCard::onNewMsgTipShowDetail);
    QTest::mouseRelease(&card, Qt::RightButton);
    QTest::mouseRelease(&card, Qt::LeftButton);
    ASSERT_EQ(detail.count(), 1);
    EXPECT_EQ(detail.at(0).at(1).toString(), QStringLiteral("g-1"));

    RecentSessShowInfo newer = Record(QStringLiteral("g-1"));
    newer.lastMsgText = QStringLiteral("later");
    card.UpdateCard(newer, false);
    EXPECT_EQ(card.ShownText(), QStringLiteral("later"));
    EXPECT_EQ(card.GetPeerGid(), 77);
}

// All cards' clocks run on one timer: each card still closes at its own time, in that order, and a
// card deleted before its time leaves the others to close.
TEST(CNotifyDetialCard, CardsCloseAtTheirOwnTimesWhenOneIsDeletedBefore)
{
    QStringList order;
    std::vector<std::unique_ptr<CNotifyDetialCard>> cards;
    for (const int ms : {300, 100, 250, 200}) {
        cards.push_back(std::make_unique<CNotifyDetialCard>(nullptr, Record(QString::number(ms)), false, ms));
        QObject::connect(cards.back().get(), &CNotifyDetialCard::onNotifyClosed,
                         [&order](CNotifyDetialCard* card) { order.append(card->GetSessId()); });
    }
    cards[3].reset(); // the 200 ms card
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, 3000));
    EXPECT_EQ(order, QStringList({QStringLiteral("100"), QStringLiteral("250"), QStringLiteral("300")}));
}

// The card keeps a text that fits as it is without measuring it: whatever the text, it must show
// what eliding it in its font would.
TEST(CNotifyDetialCard, ShowsEveryTextAsElidingItWould)
{
    const QString latin = QStringLiteral("the build of the release candidate is ready for the review on Friday");
    const QString han = QString::fromUtf8("\xe4\xbc\x9a\xe8\xae\xae\xe5\xae\xa4\xe6\x94\xb9\xe5\x88\xb0\xe5\x9b\x9b\xe6\xa5\xbc");
    const QString arabic = QString::fromUtf8("\xd8\xa7\xd9\x84\xd8\xa7\xd8\xac\xd8\xaa\xd9\x85\xd8\xa7\xd8\xb9 \xd9\x81\xd9\x8a \xd8\xa7\xd9\x84\xd8\xb7\xd8\xa7\xd8\xa8\xd9\x82 \xd8\xa7\xd9\x84\xd8\xb1\xd8\xa7\xd8\xa8\xd8\xb9");
    const QString emoji = QString::fromUtf8("\xf0\x9f\x8e\x89 shipped \xf0\x9f\x9a\x80");
    CNotifyDetialCard probe(nullptr, Record(QStringLiteral("g-0")), false, 60000);
    QFont titleFont = probe.font();
    titleFont.setPixelSize(14);
    const QFontMetrics textMetrics(probe.font());
    QStringList texts = {QStringLiteral("ok"), latin, latin.repeated(3), han, han.repeated(4), arabic,
                         arabic.repeated(3), emoji, emoji.repeated(5), QStringLiteral("two\nlines\tand a tab")};
    // Just short of the text's room and just past it, where kerning decides.
    for (const auto& [room, metrics] : {std::pair(390, textMetrics), std::pair(178, QFontMetrics(titleFont))}) {
        QString edge;
        while (metrics.horizontalAdvance(edge + QLatin1Char('w')) <= room) {
            edge += QLatin1Char('w');
        }
        texts << edge << edge + QLatin1Char('w');
    }
    for (const QString& text : texts) {
        RecentSessShowInfo record = Record(QStringLiteral("g-1"));
        record.title = text;
        record.lastMsgText = text;
        CNotifyDetialCard card(nullptr, record, false, 60000);
        EXPECT_EQ(card.ShownText(), textMetrics.elidedText(text, Qt::ElideRight, 390)) << text.toStdString();
        EXPECT_EQ(card.ShownTitle(), QFontMetrics(titleFont).elidedText(text, Qt::ElideRight, 178))
            << text.toStdString();
    }
}

// The card paints its face from a picture made when its content changes: a refreshed card must
// look like a card made with the newer record, never keep the older picture.
TEST(CNotifyDetialCard, ARefreshedCardLooksLikeANewCardOfItsRecord)
{
    RecentSessShowInfo older = Record(QStringLiteral("g-1"));
    RecentSessShowInfo newer = older;
    newer.lastMsgText = QStringLiteral("the room moved to the fourth floor");
    newer.title = QStringLiteral("Design review");
    CNotifyDetialCard refreshed(nullptr, older, false, 5000);
    refreshed.show();
    const QImage before = refreshed.grab().toImage();
    refreshed.UpdateCard(newer, false);
    const QImage after = refreshed.grab().toImage();
    CNotifyDetialCard fresh(nullptr, newer, false, 5000);
    fresh.show();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, fresh.grab().toImage());
    // The close button is part of the picture at rest; a live widget over it, looking the same,
    // while the pointer is on the card.
    auto* close = refreshed.findChild<QPushButton*>(QStringLiteral("closeBtn"));
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isVisible());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&refreshed, &enter);
    EXPECT_TRUE(close->isVisible());
    EXPECT_TRUE(refreshed.rect().contains(close->geometry().translated(close->parentWidget()->pos())));
    EXPECT_EQ(refreshed.grab().toImage(), after);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&refreshed, &leave);
    EXPECT_FALSE(close->isVisible());
}

// Cards overlap while they slide in; a card leaves out what a card above it covers, and the two
// must still look as if each were painted whole, the upper one over the lower one, down to the
// upper one's rounded corners over the lower one's face: in a card stack, which paints its cards,
// and in any other parent, where each card paints itself.
TEST(CNotifyDetialCard, OverlappingCardsLookAsIfEachWerePaintedWhole)
{
    RecentSessShowInfo upperRecord = Record(QStringLiteral("g-2"));
    upperRecord.lastMsgText = QStringLiteral("the upper card");
    // Each card alone, without a background beneath its corners, laid over the other by hand.
    const auto alone = [](const RecentSessShowInfo& record) {
        CNotifyDetialCard card(nullptr, record, false, 60000);
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // Four cards from the lowest up; the third lies over the second three rows lower, leaving it little
    // more than its top rows and its corners.
    const std::vector<std::pair<RecentSessShowInfo, QPoint>> laid = {{Record(QStringLiteral("g-1")), {10, 20}},
                                                                     {upperRecord, {47, 61}},
                                                                     {Record(QStringLiteral("g-3")), {47, 64}},
                                                                     {upperRecord, {-20, 100}}};
    for (const bool cardStack : {true, false}) {
        std::unique_ptr<QWidget> stack(cardStack ? new CNotifyCardStack() : new QWidget());
        stack->resize(400, 220);
        QImage expected(stack->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(stack->palette().window().color());
        QPainter painter(&expected);
        for (const auto& [record, pos] : laid) {
            (new CNotifyDetialCard(stack.get(), record, false, 60000))->move(pos);
            painter.drawImage(pos, alone(record));
        }
        painter.end();
        stack->show();
        // A stack's cards get their faces from another thread.
        const auto cards = stack->findChildren<CNotifyDetialCard*>();
        ASSERT_TRUE(QTest::qWaitFor([&cards] {
            return std::all_of(cards.begin(), cards.end(), [](const auto* card) { return card->FaceReady(); });
        }));
        EXPECT_EQ(stack->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected)
            << "card stack: " << cardStack;
    }
}

// The stack paints its cards in the window's picture: what the window shows must follow every
// move, change, hiding and showing of a card, and the pointer resting on a card.
TEST(CNotifyCardStack, TheWindowShowsTheCardsWhereverTheyGo)
{
    CNotifyCardStack stack;
    stack.resize(400, 300);
    RecentSessShowInfo upperRecord = Record(QStringLiteral("g-2"));
    upperRecord.lastMsgText = QStringLiteral("the upper card");
    auto* lower = new CNotifyDetialCard(&stack, Record(QStringLiteral("g-1")), false, 60000);
    auto* upper = new CNotifyDetialCard(&stack, upperRecord, false, 60000);
    lower->move(10, 20);
    upper->move(47, 61);
    stack.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
    const auto shown = [&stack] {
        QTest::qWait(30);
        return QGuiApplication::primaryScreen()
            ->grabWindow(stack.winId())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto painted = [&stack] {
        return stack.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // What the window shows once the cards' faces came, against the stack painted anew.
    const auto showsAsPainted = [&] {
        const QImage onScreen = shown();
        return onScreen == painted();
    };
    EXPECT_TRUE(showsAsPainted());
    const QImage first = painted();

    upper->move(60, 150);
    lower->move(5, 5);
    EXPECT_TRUE(showsAsPainted()) << "moved";
    EXPECT_NE(painted(), first);

    RecentSessShowInfo newer = Record(QStringLiteral("g-1"));
    newer.lastMsgText = QStringLiteral("the room moved to the fourth floor");
    const QImage older = painted();
    lower->UpdateCard(newer, false);
    EXPECT_TRUE(showsAsPainted()) << "refreshed";
    EXPECT_TRUE(lower->FaceReady());
    EXPECT_NE(painted(), older);

    upper->hide();
    EXPECT_TRUE(showsAsPainted()) << "hidden";
    upper->move(30, 40);
    upper->show();
    EXPECT_TRUE(showsAsPainted()) << "shown again";

    // Under the pointer a card paints itself with its close button, which looks as at rest.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(upper, &enter);
    upper->move(35, 90);
    EXPECT_TRUE(showsAsPainted()) << "under the pointer";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(upper, &leave);
    lower->move(0, 100);
    EXPECT_TRUE(showsAsPainted()) << "left";

    delete upper;
    EXPECT_TRUE(showsAsPainted()) << "deleted";
}

// The close button draws its glyph itself: pressed it shows another cell than at rest, and it
// never takes the focus from the user's window.
TEST(CNotifyDetialCard, CloseButtonShowsItsStateAndTakesNoFocus)
{
    CNotifyDetialCard card(nullptr, Record(QStringLiteral("g-1")), false, 5000);
    card.show();
    auto* close = card.findChild<QPushButton*>(QStringLiteral("closeBtn"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->focusPolicy(), Qt::NoFocus);
    const QImage rest = close->grab().toImage();
    close->setDown(true);
    const QImage pressed = close->grab().toImage();
    close->setDown(false);
    EXPECT_NE(rest, pressed);
    EXPECT_EQ(close->grab().toImage(), rest);
}

TEST(CNotifyPopupCard, NamesItsKindAndClosesAfterTheRecordsDisplayTime)
{
    const struct {
        int32_t type;
        const char* kind;
    } kinds[] = {{2, "broadcast msg"}, {3, "system msg"}, {1, "unknown msg"}};
    for (const auto& k : kinds) {
        CNotifyPopupCard card(nullptr, Record(QStringLiteral("s-1"), k.type), CMsgInfo());
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("msgTypeLabel"))->text(), QString::fromLatin1(k.kind));
        EXPECT_EQ(card.CloseTimer().interval(), 6000);
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("msgTitleLabel"))->textFormat(), Qt::PlainText);
    }
}

TEST(CNotifyPopupCard, DeletesItselfSoOwnersHoldItByQPointer)
{
    // The timer.
    RecentSessShowInfo quick = Record(QStringLiteral("s-1"));
    quick.int5 = 0;
    QPointer<CNotifyPopupCard> timed = new CNotifyPopupCard(nullptr, quick, CMsgInfo());
    EXPECT_TRUE(QTest::qWaitFor([&] { return timed.isNull(); }, 2000));

    // The buttons: the actions report the session and the newest message first.
    for (const char* button : {"viewDetailsBtn", "markAsReadBtn", "closeBtn"}) {
        QPointer<CNotifyPopupCard> card = new CNotifyPopupCard(nullptr, Record(QStringLiteral("s-2")), CMsgInfo());
        QSignalSpy details(card.data(), &CNotifyPopupCard::onViewDetails);
        QSignalSpy read(card.data(), &CNotifyPopupCard::onMarkAsRead);
        card->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        EXPECT_FALSE(card->CloseTimer().isActive() && QByteArray(button) != "closeBtn") << button;
        const int reported = details.count() + read.count();
        EXPECT_EQ(reported, QByteArray(button) == "closeBtn" ? 0 : 1) << button;
        if (details.count() == 1) {
            EXPECT_EQ(details.at(0).at(0).toString(), QStringLiteral("s-2"));
            EXPECT_EQ(details.at(0).at(1).toLongLong(), 4711);
        }
        RunDeferredDeletes();
        EXPECT_TRUE(card.isNull()) << button;
    }
}

TEST(CNotifyPopupCard, HandsLinksToItsOwner)
{
    CNotifyPopupCard card(nullptr, Record(QStringLiteral("s-1")), CMsgInfo());
    QSignalSpy links(&card, &CNotifyPopupCard::onOpenLinkAction);
    auto* text = card.findChild<QTextBrowser*>(QStringLiteral("msgTextEdit"));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->openLinks());
    emit text->anchorClicked(QUrl(QStringLiteral("https://intranet.example.test/notice")));
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toString(), QStringLiteral("https://intranet.example.test/notice"));
}

} // namespace
