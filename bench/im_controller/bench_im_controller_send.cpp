// Sending 1,000 text messages typed into the chat window: each typed, sent through the controller
// and confirmed (its row updated by the last onSendMsgSucc), against SaveUnsendMsg plus SendMsg of
// the same 1,000 records on the session model alone (the floor), both against the fake enterprise
// in the same run. Target: at most 1.5x the floor.
#include "bench_signed_in.h"
#include "model_hub.h"
#include "model_tasks.h"
#include "ratio_reporter.h"
#include "session_data_mgr.h"
#include "session_model.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"

#include "ui/chat/controller/im_controller.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"

#include "client_utils/session_id.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// An unset variable or one that is not a number reads as 0 and falls back to 1000; a value of 200
// gives 200 messages in both benchmarks.
const int kMessages = qEnvironmentVariableIntValue("VELMO_BENCH_SEND_COUNT") > 0 ? qEnvironmentVariableIntValue("VELMO_BENCH_SEND_COUNT") : 1000;
const QString kSession = QStringLiteral("55-56");
constexpr qint64 kAlice = 55;

velmo::net_test::SignedInEnterprise* g_server = nullptr;
std::shared_ptr<CSessionModel> g_model;
CIMWnd* g_wnd = nullptr;
std::shared_ptr<CIMController> g_ctrl;
// Raised once for each onSendMsgSucc of g_model, whichever benchmark is running. Both set it to
// zero before the timed part and then wait for it to reach kMessages.
int g_confirmed = 0;

using velmo::bench::Settle;
using velmo::bench::WaitUntil;

CMsgInfo Record(int i)
{
    CMsgInfo msg;
    msg.reqId = ClientUtils::CreateUuid();
    msg.sessionId = kSession;
    msg.sessType = 0;
    msg.sender = kAlice;
    // Adding i keeps the send times of one run apart even when many records are built in the same
    // millisecond, as long as the clock is not set back. The negated time then gives each record
    // its own msgId, and RowsConfirmed takes an id of zero or below as not yet confirmed.
    msg.sendTime = QDateTime::currentMSecsSinceEpoch() + i;
    msg.msgId = -static_cast<double>(msg.sendTime);
    msg.msgType = kMsgTypeText;
    msg.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"message %1\"}]}").arg(i);
    msg.ParseContent();
    return msg;
}

void BM_SessionModelSendFloor(benchmark::State& state)
{
    for (auto _ : state) {
        // Settling and resetting the counter are kept out of the measured time. The wait for the
        // confirmations below is inside it, so the figure covers the whole round trip and not just
        // the calls.
        state.PauseTiming();
        Settle();
        g_confirmed = 0;
        state.ResumeTiming();
        for (int i = 0; i < kMessages; ++i) {
            const CMsgInfo msg = Record(i);
            g_model->SaveUnsendMsg(msg, 0);
            g_model->SendMsg(msg);
        }
        if (!WaitUntil([] { return g_confirmed >= kMessages; })) {
            // SkipWithError only marks the run as failed and does not leave the loop, so the break
            // is needed.
            state.SkipWithError("the session model did not confirm every message");
            break;
        }
    }
}
BENCHMARK(BM_SessionModelSendFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Every sent message shown once, with the server's id.
bool RowsConfirmed()
{
    // A set, so two rows with the same id count once: the test passes only with exactly kMessages
    // different positive ids. One own text row without such an id fails it at once.
    QSet<qint64> ids;
    for (const CMsgInfo& row : g_wnd->GetMsgListDelegate()->GetMsgInfoList()) {
        if (row.sender == kAlice && row.msgType == kMsgTypeText) {
            if (row.msgId <= 0) {
                return false;
            }
            ids.insert(static_cast<qint64>(row.msgId));
        }
    }
    return ids.size() == kMessages;
}

void BM_ControllerTypedSends(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Settle();
        // The floor sends to the same session as the same sender. Own text rows left in the window
        // would be counted by RowsConfirmed and push its total past kMessages, so that it could
        // not come out equal.
        g_wnd->ClearMsgList();
        g_confirmed = 0;
        state.ResumeTiming();
        for (int i = 0; i < kMessages; ++i) {
            // The click handler is given only the session id, so the text has to be in the input
            // before the call. setPlainText replaces whatever the input still held.
            g_wnd->GetInputEdit()->setPlainText(QStringLiteral("message %1").arg(i));
            g_ctrl->_onUISendBtnClicked(kSession);
        }
        if (!WaitUntil([] { return g_confirmed >= kMessages; })) {
            state.SkipWithError("the controller's messages were not all confirmed");
            break;
        }
        // The controller's own answer runs one turn after the model's signal.
        if (!WaitUntil(RowsConfirmed)) {
            // Reached only on failure: tells rows that are missing from rows that are there but
            // still carry a temporary id. It goes to stderr, apart from the figures on stdout.
            int unsent = 0;
            int rows = 0;
            for (const CMsgInfo& row : g_wnd->GetMsgListDelegate()->GetMsgInfoList()) {
                rows += row.sender == kAlice ? 1 : 0;
                unsent += row.sender == kAlice && row.msgId <= 0 ? 1 : 0;
            }
            std::fprintf(stderr, "own rows %d, unconfirmed %d, input \"%s\"\n", rows, unsent,
                         qPrintable(g_wnd->GetInputEdit()->toPlainText()));
            state.SkipWithError("the rows were not all updated");
            break;
        }
    }
}
BENCHMARK(BM_ControllerTypedSends)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void Report(const RatioReporter& reporter)
{
    // Iterations(1) and UseRealTime() add the two suffixes to the registered name; changing either
    // there means changing the names here.
    const char* sends = "BM_ControllerTypedSends/iterations:1/real_time";
    const char* floor = "BM_SessionModelSendFloor/iterations:1/real_time";
    std::printf("sending %d typed messages: controller %.2f ms, session model floor %.2f ms\n", kMessages,
                reporter.NsPerIteration(sends) / 1e6, reporter.NsPerIteration(floor) / 1e6);
    reporter.PrintRatio(sends, floor, 1.5);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which loads the platform plugin in its constructor. A
    // platform chosen by the caller is kept.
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
    g_model = velmo::bench::SignInBenchModel(*context, kSession);
    // Connected before the first send, so no confirmation goes uncounted.
    QObject::connect(g_model.get(), &CSessionModel::onSendMsgSucc, [](QString, CMsgInfo) { ++g_confirmed; });
    QCoreApplication::processEvents();

    CIMWnd wnd;
    wnd.resize(900, 700);
    wnd.show();
    g_wnd = &wnd;
    g_ctrl = std::make_shared<CIMController>();
    CIMController::Hooks hooks;
    hooks.imWnd = [&wnd] { return &wnd; };
    g_ctrl->SetHooks(hooks);
    CIMController::Models models;
    models.session = g_model;
    g_ctrl->Init(models);
    g_ctrl->_onLoginDone(kAlice);
    CSessionInfo session;
    context->session->GetSessionInfo(kSession, session);
    // The id and the members are set after the lookup, so they hold whatever the store returned.
    session.sessionId = kSession;
    session.members = {kAlice, 56};
    g_ctrl->_onOpenSessDone(ClientUtils::CreateUuid(), session, IMShowInfo(), {});
    Settle();

    const int result = RunWithRatios(argc, argv, Report);
    // std::_Exit runs no destructors and flushes no streams. The model's shutdown, the server's
    // stop, the removal of the folder and the flush are therefore done by hand, the model before
    // the server it talks to.
    context->session->Shutdown();
    server.Stop();
    dir.remove();
    std::fflush(stdout);
    std::_Exit(result);
}
