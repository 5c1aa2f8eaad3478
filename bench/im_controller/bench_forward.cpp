// Forwarding 20 picture and file messages one by one into a session through the chat controller
// (filter, copies, file keys off the main thread, sends in order) until the last onSendMsgSucc,
// against CSessionModel::SendMsg of the same 20 copies alone (the floor), in the same run.
// Target: at most 1.5x the floor.
#include "bench_signed_in.h"
#include "ratio_reporter.h"
#include "session_model.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"

#include "ui/chat/controller/im_controller.h"

#include "client_utils/file_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/time_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Sends the same prepared messages by two roads that meet in Send, which notes each request id in
// g_waiting before handing the copy to the model. The model's success signal takes the id out
// again, and failures add to g_failed. main signs in against a local test server, then connects
// these signals, and only then sets up the controller, whose send hook leads back to Send. The
// globals are shared by main, the benchmarks and the signal handlers.
constexpr int kMessages = 20;
constexpr qint64 kAlice = 55;
constexpr qint64 kBob = 56;
// Carries the ids of both users, so it changes together with kAlice and kBob.
const QString kSession = QStringLiteral("55-56");

std::shared_ptr<CSessionModel> g_model;
std::shared_ptr<CIMController> g_ctrl;
CMsgInfoList g_sources;
QSet<QString> g_waiting;
int g_failed = 0;

using velmo::bench::WaitUntil;

// Half pictures, half files of 256 KiB whose keys are the ones recorded (no new upload).
bool MakeSources(const QTemporaryDir& dir)
{
    for (int i = 0; i < kMessages; ++i) {
        CMsgInfo m;
        m.sessionId = QStringLiteral("g-engineering");
        m.msgId = 4294968296.0 + i;
        m.sender = kBob;
        m.sendState = 0;
        m.sendTime = 1765000000000 + i;
        const QString path = dir.filePath(QStringLiteral("item-%1.bin").arg(i));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            return false;
        }
        // Each file is filled with a letter of its own, 'a' to 't' for the 20 items, so no two
        // have the same content or the same key.
        f.write(QByteArray(256 * 1024, static_cast<char>('a' + i)));
        f.close();
        m.fileInfo.filePath = path;
        m.fileInfo.hasDown = true;
        if (i % 2 == 0) {
            m.msgType = kMsgTypeImage;
            m.content = QStringLiteral("{\"msgType\":16,\"text\":[{\"name\":\"p%1.png\"}]}").arg(i);
        } else {
            // The key is computed from the file on disk, so the file has to be written and closed
            // by now. Below, arg(key) fills both places of %1 and arg(i) then fills %2.
            const QString key = ClientUtils::GetFileMd5SizeKey(path);
            m.msgType = kMsgTypeFile;
            m.fileInfo.fileId = key;
            m.content = QStringLiteral("{\"msgType\":3,\"id\":\"%1\",\"text\":[{\"fileId\":\"%1\",\"name\":\"f%2\"}]}")
                            .arg(key)
                            .arg(i);
        }
        m.ParseContent();
        g_sources.push_back(m);
    }
    return true;
}

void Send(const CMsgInfo& msg)
{
    // Entered before the send, so that a confirmation cannot arrive for an id not yet waited for.
    g_waiting.insert(msg.reqId);
    g_model->SaveUnsendMsg(msg, 0);
    g_model->SendMsg(msg).then([](bool ok) {
        if (!ok) {
            // A failure may be counted here and again by onSendMsgFail; the benchmarks only ask
            // whether the count is zero.
            ++g_failed;
        }
    });
}

void BM_SendMsgFloor(benchmark::State& state)
{
    CSessionInfo target;
    target.sessionId = kSession;
    target.type = 0;
    for (auto _ : state) {
        // The copies are made with the clock stopped, so the floor holds only the saving, the
        // sending and the wait for the confirmations.
        state.PauseTiming();
        std::vector<CMsgInfo> copies;
        for (const CMsgInfo& m : g_sources) {
            copies.push_back(CIMController::ForwardCopy(m, target, kAlice, ClientUtils::GetCurrentMSecsSinceEpoch()));
        }
        state.ResumeTiming();
        for (const CMsgInfo& copy : copies) {
            Send(copy);
        }
        // All ids are in g_waiting before the wait starts, so an empty set means that every copy
        // was confirmed. A failure ends the wait early, and the second test tells the two apart.
        if (!WaitUntil([] { return g_waiting.isEmpty() || g_failed > 0; }) || g_failed > 0) {
            state.SkipWithError("the copies were not all confirmed");
            break;
        }
    }
}
BENCHMARK(BM_SendMsgFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ForwardOneByOne(benchmark::State& state)
{
    for (auto _ : state) {
        g_ctrl->_onForwardMsgList(QStringLiteral("g-engineering"), g_sources, false);
        if (!WaitUntil([] { return g_waiting.size() == 0 && g_failed == 0 && g_ctrl; }) || g_failed > 0) {
            state.SkipWithError("the forwards were not all confirmed");
            break;
        }
    }
}
BENCHMARK(BM_ForwardOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void Report(const RatioReporter& reporter)
{
    // The library builds these names from Iterations(10) and UseRealTime(), so a change there has
    // to be made here too; a name that did not run gives a negative time.
    const char* forward = "BM_ForwardOneByOne/iterations:10/real_time";
    const char* floor = "BM_SendMsgFloor/iterations:10/real_time";
    std::printf("forwarding %d picture and file messages one by one: controller %.2f ms, SendMsg floor %.2f ms\n",
                kMessages, reporter.NsPerIteration(forward) / 1e6, reporter.NsPerIteration(floor) / 1e6);
    reporter.PrintRatio(forward, floor, 1.5);
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform when constructed, so this comes first; a platform set by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::SignedInEnterprise server;
    QTemporaryDir dir;
    QTemporaryDir files;
    if (!velmo::bench::StartBenchEnterprise(server, dir) || !MakeSources(files)) {
        return 1;
    }
    const auto context = velmo::bench::OpenBenchStores(dir);
    if (!context) {
        return 1;
    }
    g_model = velmo::bench::SignInBenchModel(*context, kSession);
    QObject::connect(g_model.get(), &CSessionModel::onSendMsgSucc, g_model.get(),
                     [](QString reqId, CMsgInfo) { g_waiting.remove(reqId); });
    QObject::connect(g_model.get(), &CSessionModel::onSendMsgFail, g_model.get(),
                     [](QString, CMsgInfo, int32_t) { ++g_failed; });
    g_ctrl = std::make_shared<CIMController>();
    CIMController::Models models;
    models.session = g_model;
    g_ctrl->Init(models);
    g_ctrl->_onLoginDone(kAlice);
    CSessionInfo target;
    target.sessionId = kSession;
    target.type = 0;
    g_ctrl->_updateSessAndUserCache(target, {});
    CIMController::ForwardHooks hooks;
    // Answers the choice of targets at once with the one session, so the forward needs no user.
    hooks.pickTargets = [](bool) { return QSet<QString>{kSession}; };
    // The send step comes with the send road; until then the forward hands its copies to the model.
    hooks.send = [](const CMsgInfo& msg) { Send(msg); };
    g_ctrl->SetForwardHooks(hooks);

    const int result = RunWithRatios(argc, argv, Report);
    context->session->Shutdown();
    server.Stop();
    dir.remove();
    std::fflush(stdout);
    // _Exit runs no destructors and need not flush stdio, hence the explicit removal of dir and
    // the fflush before it.
    std::_Exit(result);
}
