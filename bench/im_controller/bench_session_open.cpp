// Opening a session of 10,000 messages as the user does: from CSessionModel::OpenSess through the
// chat controller until the chat window holds the first page and has painted it. Cold: the first
// open of each session since sign-in (its page fetched from the server into the store, as for a
// session with news since the last run); warm: the same sessions opened again after another one
// was shown (the page from the store). Bob's session, which the store knew at sign-in with all its
// messages unread, opens at the first unread message and so takes in the whole range (9,999 rows):
// its first open is shown apart, the others open at their last page. Floor, in the same run: a
// QListView of the same 10,000 texts, given its model, laid out, scrolled to the bottom and
// painted. Medians; no target (the figures are shown beside their floor).
#include "bench_signed_in.h"
#include "bench_result.h"
#include "sqlcipher_loader.h"

#include "ui/chat/controller/im_controller.h"
#include "ui/chat/im_wnd.h"

#include "client_utils/session_id.h"
#include "core/heap_policy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kMessages = 10000;
constexpr int kWriteSlice = 5000;
constexpr int kWarmRounds = 5;
constexpr qint64 kAlice = velmo::bench::kBenchAlice;
// One-to-one sessions of alice with bob, carol, dave and erin: each is opened cold once. Bob's
// comes first: it is the one the store knows at sign-in.
const qint64 kPeers[] = {56, 57, 58, 59};

velmo::net_test::SignedInEnterprise* g_server = nullptr;

QString SessionWith(qint64 peer)
{
    return QStringLiteral("%1-%2").arg(kAlice).arg(peer);
}

using velmo::bench::Settle;
using velmo::bench::WaitUntil;

QJsonObject Control(const char* path, const QJsonObject& body)
{
    return g_server->Control(path, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

bool WriteSession(qint64 peer)
{
    const QString sid = SessionWith(peer);
    Control("/control/enterprise/session",
            {{"sessionId", sid}, {"members", QJsonArray{kAlice, peer}}, {"type", 0}, {"isGroup", false}});
    for (int written = 0; written < kMessages; written += kWriteSlice) {
        const QJsonObject reply =
            Control("/control/enterprise/messages", {{"sessionId", sid}, {"sender", peer}, {"count", kWriteSlice}, {"push", false}});
        if (reply.value("msgIds").toArray().size() != kWriteSlice) {
            std::fprintf(stderr, "%s: writing stopped after %d messages: %s\n", qPrintable(sid), written,
                         QJsonDocument(reply).toJson(QJsonDocument::Compact).left(200).constData());
            return false;
        }
    }
    return true;
}

// The texts the server wrote ("message <i>", per slice), for the floor.
QStringList Texts()
{
    QStringList texts;
    for (int i = 0; i < kMessages; ++i) {
        texts.append(QStringLiteral("message %1").arg(i % kWriteSlice + 1));
    }
    return texts;
}

// One open through the model, the controller and the window, to the first page painted; ms or -1.
double OpenMs(CSessionModel& model, CIMWnd& wnd, const QString& sid)
{
    Settle();
    wnd.ResetWnd();
    QElapsedTimer timer;
    timer.start();
    model.OpenSess(ClientUtils::CreateUuid(), sid);
    if (!WaitUntil([&] { return wnd.IsMsgListLoaded() && wnd.GetSessionId() == sid; })) {
        return -1;
    }
    wnd.repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double FloorMs(const QStringList& texts)
{
    QListView view;
    view.setWordWrap(true);
    view.setUniformItemSizes(false);
    view.setLayoutMode(QListView::SinglePass);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(900, 700);
    view.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    view.setModel(new QStringListModel(texts, &view));
    view.doItemsLayout();
    view.scrollToBottom();
    view.viewport()->repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

std::string Join(const std::vector<double>& values)
{
    std::string out;
    for (const double v : values) {
        char item[32];
        std::snprintf(item, sizeof item, "%s%.1f", out.empty() ? "" : " ", v);
        out += item;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    zr::ApplyHeapPolicy();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::SignedInEnterprise server;
    QTemporaryDir dir;
    g_server = &server;
    const auto context = velmo::bench::StartBenchStores(server, dir);
    if (!context) {
        return 1;
    }
    for (const qint64 peer : kPeers) {
        if (!WriteSession(peer)) {
            return 1;
        }
    }
    const auto model = velmo::bench::SignInBenchModel(*context, SessionWith(kPeers[0]));
    QCoreApplication::processEvents();

    CIMWnd wnd;
    wnd.resize(900, 700);
    wnd.show();
    auto controller = std::make_shared<CIMController>();
    CIMController::Hooks hooks;
    hooks.imWnd = [&wnd] { return &wnd; };
    controller->SetHooks(hooks);
    CIMController::Models models;
    models.session = model;
    controller->Init(models);

    const QStringList texts = Texts();
    std::vector<double> cold;
    std::vector<double> warm;
    std::vector<double> floor;
    floor.push_back(FloorMs(texts));
    for (const qint64 peer : kPeers) {
        cold.push_back(OpenMs(*model, wnd, SessionWith(peer)));
    }
    for (int round = 0; round < kWarmRounds; ++round) {
        for (const qint64 peer : kPeers) {
            warm.push_back(OpenMs(*model, wnd, SessionWith(peer)));
        }
        floor.push_back(FloorMs(texts));
    }
    if (std::count(cold.begin(), cold.end(), -1.0) + std::count(warm.begin(), warm.end(), -1.0) > 0) {
        std::fprintf(stderr, "a session did not open: cold %s, warm %s\n", Join(cold).c_str(), Join(warm).c_str());
        return 1;
    }
    std::printf("opening a session of %d messages to its first page painted (ms):\n  cold (bob's, all unread, first) %s\n  warm %s\n"
                "  floor (QListView of the same texts) %s\n",
                kMessages, Join(cold).c_str(), Join(warm).c_str(), Join(floor).c_str());
    const double floorMs = Median(floor);
    PrintResult("session of 10000 opened, all unread, cold", cold.front(), floorMs, "ms", 0);
    PrintResult("session of 10000 opened, cold", Median({cold.begin() + 1, cold.end()}), floorMs, "ms", 0);
    PrintResult("session of 10000 opened, warm", Median(warm), floorMs, "ms", 0);

    controller.reset();
    context->session->Shutdown();
    server.Stop();
    dir.remove();
    std::fflush(stdout);
    std::_Exit(0);
}
