// 500 new messages over 50 sessions arrive within 2 s as the session model announces them (one
// recent-row update of kind 8 every 4 ms), with the card stack and the tone on and the main window
// behind. The main thread's busy time (its processor time over the burst and the cards' closing
// animations) and the longest stall of its event loop (the largest lateness of a 1 ms timer) are
// measured with the notification controller listening, and with the controller left out (floor:
// the same updates reach only a row store, as the recent-session list keeps them). The two take
// turns seven times. Most of either burst's processor time is the event loop waking, whose cost on
// a shared host changes by half and more from one second to the next: as with every other ratio of
// the benchmarks, the busy times compared are the least of each kind's rounds, the ones the
// machine's other work disturbed least (it only ever adds time). Every burst uses one user folder,
// as the signed-in user's is one.
// Targets: busy time at most 1.5x the floor's; no stall over 50 ms (the longest of any burst).

#include "bench_result.h"
#include "core/heap_policy.h"
#include "ui/tray/notifaction_controller.h"
#include "ui/tray/notify_msg_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>
#include <algorithm>
#include <vector>

namespace {

constexpr int kMessages = 500;
constexpr int kSessions = 50;
constexpr int kBurstMs = 2000;
constexpr int kSettleMs = 1500; // the last cards' animations and the events they leave
constexpr qint64 kGidBase = 4294967296LL;
constexpr int kRounds = 7;

// Stands in for the session model: announces one new message per tick.
class Feed final : public QObject {
    Q_OBJECT
signals:
    void onOneRecentSessUpdateSucc(QString sessId, int32_t updateType, RecentSessShowInfo info);
};

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Figures {
    double busyMs = 0;
    double longestStallMs = 0;
    int cardsSeen = 0;
};

Figures RunBurst(bool withController, const QString& userDir)
{
    Feed feed;
    QHash<QString, RecentSessShowInfo> rows; // what the recent-session list keeps
    QObject::connect(&feed, &Feed::onOneRecentSessUpdateSucc, &feed,
                     [&rows](const QString& id, int32_t, const RecentSessShowInfo& info) { rows.insert(id, info); });
    std::shared_ptr<CNotifactionController> controller;
    Figures figures;
    if (withController) {
        controller = std::make_shared<CNotifactionController>();
        CNotifactionController::Hooks hooks;
        hooks.mainWndInFront = [] { return false; };
        hooks.alertWindow = [] { return nullptr; };
        hooks.userDataDir = [userDir] { return userDir; };
        hooks.settings = [] { return CNotifactionController::AlertSettings{true, true, false}; };
        hooks.popupAvatar = [](const CMsgInfo&) { return QString(); };
        controller->SetHooks(hooks);
        controller->Init(nullptr, nullptr, nullptr);
        QObject::connect(&feed, &Feed::onOneRecentSessUpdateSucc, controller.get(),
                         &CNotifactionController::_onOneRecentSessUpdateDone);
    }

    QElapsedTimer clock;
    qint64 lastTick = -1;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0) {
            figures.longestStallMs = std::max(figures.longestStallMs, (now - lastTick) / 1e6 - 1.0);
        }
        lastTick = now;
    });
    int sent = 0;
    QTimer pusher;
    pusher.setTimerType(Qt::PreciseTimer);
    pusher.setInterval(kBurstMs / kMessages);
    QObject::connect(&pusher, &QTimer::timeout, [&] {
        if (sent == kMessages) {
            pusher.stop();
            return;
        }
        RecentSessShowInfo info;
        const int session = sent % kSessions;
        info.sessionId = QStringLiteral("%1-%2").arg(kGidBase + 1).arg(kGidBase + 100 + session);
        info.sessType = 1;
        info.unreadCount = sent / kSessions + 1;
        info.title = QStringLiteral("Colleague %1").arg(session);
        info.lastMsgText = QStringLiteral("message %1 of the burst").arg(sent);
        info.peerGid = kGidBase + 100 + session;
        emit feed.onOneRecentSessUpdateSucc(info.sessionId, 8, info);
        ++sent;
        // Counted once, at the last message: a count on every push would add its own cost.
        if (controller && sent == kMessages) {
            figures.cardsSeen = int(controller->MsgBox()->Cards().size());
        }
    });

    QEventLoop loop;
    const double cpuStart = ThreadCpuMs();
    clock.start();
    probe.start();
    pusher.start();
    QTimer::singleShot(kBurstMs + kSettleMs, &loop, &QEventLoop::quit);
    loop.exec();
    figures.busyMs = ThreadCpuMs() - cpuStart;
    probe.stop();
    if (sent != kMessages) {
        std::fprintf(stderr, "only %d of %d messages were pushed\n", sent, kMessages);
    }
    return figures;
}

// The least busy time; the longest stall of all the bursts.
Figures LeastBusy(const std::vector<Figures>& runs)
{
    Figures least = *std::min_element(runs.begin(), runs.end(),
                                      [](const Figures& a, const Figures& b) { return a.busyMs < b.busyMs; });
    for (const Figures& run : runs) {
        least.longestStallMs = std::max(least.longestStallMs, run.longestStallMs);
    }
    return least;
}

} // namespace

int main(int argc, char** argv)
{
    zr::ApplyHeapPolicy();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir userDir;
    RunBurst(true, userDir.path()); // warm-up: fonts, style, the tone's first copy
    std::vector<Figures> floors;
    std::vector<Figures> withCards;
    for (int round = 0; round < kRounds; ++round) {
        floors.push_back(RunBurst(false, userDir.path()));
        withCards.push_back(RunBurst(true, userDir.path()));
    }
    const Figures floor = LeastBusy(floors);
    const Figures cards = LeastBusy(withCards);
    std::printf("500 new messages over 50 sessions in 2 s (least of %d rounds): busy %.1f ms with cards (up to %d "
                "cards shown), "
                "%.1f ms without the controller; longest stall %.1f ms (floor %.1f ms)\n",
                kRounds, cards.busyMs, cards.cardsSeen, floor.busyMs, cards.longestStallMs, floor.longestStallMs);
    bool met = PrintResult("notifaction_burst_busy", cards.busyMs, floor.busyMs, "ms", 1.5);
    met = PrintResult("notifaction_burst_longest_stall", cards.longestStallMs, 0, "ms", 50) && met;
    Q_UNUSED(met)
    return cards.cardsSeen > 0 ? 0 : 1;
}

#include "bench_notifaction.moc"
