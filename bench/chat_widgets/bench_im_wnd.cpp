// The chat window's editor and message view under load.
// 1. Typing 200 characters at the end of a 10,000-character draft (text, emoticons, a mention, an
//    "@" before the cursor, group session) in the chat window's editor, against a bare QTextEdit
//    holding the same text (the floor). Target: at most 2x, and under 16 ms a keystroke.
//    Also the latency of each keystroke until its change is painted (the key handled, then the
//    window's pending paint), median and 95th percentile, against the same floor; target: the 95th
//    percentile under 16 ms.
// 2. 1,000 messages through the window's InsertMsg against the delegate's and the view's own
//    inserts alone. Target: at most 1.3x.

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ratio_reporter.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"

#include "data/sys_face_table.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {

constexpr int kDraftChars = 10000;
constexpr int kTyped = 200;
constexpr int kMessages = 1000;

QString DraftLine(int i)
{
    return QStringLiteral("Line %1 of the draft, about the release plan and its checks. ").arg(i);
}

// Appends draft lines until the plain text reaches kDraftChars, then leaves the cursor at the end.
// With rich null the draft is text alone; otherwise the same lines also carry emoticons and one
// mention.
void FillDraft(QTextEdit& edit, CInputTextEdit* rich)
{
    QString face;
    for (const auto& f : GetSysFaceList()) {
        if (!f.file.isEmpty() && !f.file.contains(QLatin1String("gif"))) {
            face = f.file;
            break;
        }
    }
    int i = 0;
    while (edit.toPlainText().size() < kDraftChars) {
        // textCursor() returns a copy, but the edit's own cursor stands at the insertion point and
        // moves on with the text, so each line lands after the last.
        edit.textCursor().insertText(DraftLine(i));
        if (rich && i % 10 == 0)
            rich->InsertSysFace(face);
        if (rich && i == 20)
            rich->InsertAtObject(QStringLiteral("@Li Na"), 4294967302);
        if (i % 5 == 4)
            edit.textCursor().insertBlock();
        ++i;
    }
    edit.textCursor().insertText(QStringLiteral(" @"));
    edit.moveCursor(QTextCursor::End);
}

// Callers run this outside their timed part, so creating and showing the window's session is not
// measured.
void ShowGroupWindow(CIMWnd& wnd)
{
    CSessionInfo group;
    group.sessionId = QStringLiteral("g-4294967311");
    group.type = 1;
    wnd.resize(900, 640);
    wnd.SetMyGid(4294967300);
    wnd.SetCurSession(group);
    wnd.show();
}

// Types a to z over and over (k = 27 is "b") by sending each event straight to the widget, which
// handles it before sendEvent returns. Queued work is left to the end, unlike in KeyLatencies,
// which runs the event loop after each key.
void TypeKeys(QTextEdit& edit, benchmark::State& state)
{
    for (int k = 0; k < kTyped; ++k) {
        const QChar c = QLatin1Char(char('a' + k % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + k % 26, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &press);
    }
    // Still on the clock, so layout and painting that the keys put off are part of the result.
    QApplication::processEvents();
    benchmark::DoNotOptimize(edit.document()->characterCount());
    // SetItemsProcessed replaces the total, so the earlier count is added back: five iterations
    // end at 1000 keys.
    state.SetItemsProcessed(state.items_processed() + kTyped);
}

void BM_TypingFloor(benchmark::State& state)
{
    // Each iteration gets a new editor, so the 200 letters typed in one do not lengthen the draft
    // of the next. The editor is destroyed at the end of the body with the clock running, as the
    // window is in BM_TypingInChatWindow.
    for (auto _ : state) {
        state.PauseTiming();
        QTextEdit edit;
        edit.resize(600, 150);
        edit.show();
        FillDraft(edit, nullptr);
        state.ResumeTiming();
        TypeKeys(edit, state);
    }
}

void BM_TypingInChatWindow(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CIMWnd wnd;
        ShowGroupWindow(wnd);
        FillDraft(*wnd.GetInputEdit(), wnd.GetInputEdit());
        state.ResumeTiming();
        TypeKeys(*wnd.GetInputEdit(), state);
    }
}

CMsgInfo Message(int i)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("g-4294967311");
    // The ids lie above the 32-bit range, yet a double still holds them exactly: message 1 is
    // 38654705665.
    msg.msgId = 4294967296.0 * 9 + i;
    msg.sender = 4294967301;
    msg.sendTime = 1765000000000 + qint64(i) * 90000;
    msg.msgType = 0;
    msg.content = QStringLiteral(R"({"text":[{"txt":"message %1"}]})").arg(i);
    // Parsed while the list is built, before the timed loops start.
    msg.ParseContent();
    msg.sendState = 0;
    return msg;
}

std::vector<CMsgInfo> Messages()
{
    std::vector<CMsgInfo> list;
    for (int i = 1; i <= kMessages; ++i)
        list.push_back(Message(i));
    return list;
}

void BM_InsertsFloor(benchmark::State& state)
{
    const auto list = Messages();
    for (auto _ : state) {
        state.PauseTiming();
        auto delegate = std::make_unique<MsgListDelegate>();
        CTableView view(nullptr);
        view.resize(600, 500);
        view.SetDelegate(delegate.get());
        view.show();
        state.ResumeTiming();
        // From here the loop does by hand what showing a message takes: offer a divider, offer the
        // message, insert a row for each one accepted, scroll down.
        view.InsertSection(0);
        for (const CMsgInfo& msg : list) {
            CMsgInfo divider;
            divider.msgType = kMsgTypeTimeDivider;
            divider.sendTime = msg.sendTime;
            // The delegate comes first, because the row index is taken from its new count: with 5
            // rows after the add, the new one is row 4. When AddMsgInfo returns false no row is
            // inserted, which keeps the view in step with the delegate.
            if (delegate->AddMsgInfo(divider, false))
                view.InsertRowAtIndexPath(CTableIndexPath(0, delegate->NumberOfRowsInSection(&view, 0) - 1));
            if (delegate->AddMsgInfo(msg, false))
                view.InsertRowAtIndexPath(CTableIndexPath(0, delegate->NumberOfRowsInSection(&view, 0) - 1));
            view.ScrollToBottom();
        }
        state.PauseTiming();
        // Detached with the clock stopped. The view is declared after the delegate, so it is also
        // destroyed before it.
        view.SetDelegate(nullptr);
        state.ResumeTiming();
    }
}

// The counterpart of BM_InsertsFloor: the same messages in the same order, with one InsertMsg call
// in place of the separate steps. A new window for each pass keeps the rows of one pass from
// weighing on the next.
void BM_InsertsThroughChatWindow(benchmark::State& state)
{
    const auto list = Messages();
    for (auto _ : state) {
        state.PauseTiming();
        CIMWnd wnd;
        ShowGroupWindow(wnd);
        state.ResumeTiming();
        for (const CMsgInfo& msg : list)
            wnd.InsertMsg(msg);
    }
}

// Counts the paints of the widget it watches.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to the widget, so the paint that was counted also takes
        // place.
        return false;
    }
};

// Milliseconds from each key to its change painted, sorted; empty when a key was not painted.
std::vector<double> KeyLatencies(QTextEdit& edit)
{
    // Runs what showing and filling the editor left pending, so the first key is not charged for
    // it.
    QApplication::processEvents();
    PaintCounter counter;
    // A QTextEdit draws its text on the viewport, so the paint events arrive there and not at the
    // edit itself.
    edit.viewport()->installEventFilter(&counter);
    std::vector<double> out;
    QElapsedTimer timer;
    for (int k = 0; k < kTyped; ++k) {
        const QChar c = QLatin1Char(char('a' + k % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + k % 26, Qt::NoModifier, QString(c));
        timer.start();
        QApplication::sendEvent(&edit, &press);
        // Runs the pending paint before the clock is read. Without it, Qt would merge the updates
        // of several keys into one later paint.
        QApplication::processEvents();
        out.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    edit.viewport()->removeEventFilter(&counter);
    // With fewer paints than keys, some time was taken before its change was on screen, so no
    // figures are returned rather than ones that are too low.
    if (counter.paints < kTyped) {
        std::cerr << "only " << counter.paints << " paints for " << kTyped << " keys" << std::endl;
        return {};
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Called from main's report step, after the benchmarks. Both editors get their own draft and the
// same keys; if either gives no times, a single MISSED row is printed in place of the figures.
void ReportKeyLatencies()
{
    QTextEdit floor;
    floor.resize(600, 150);
    floor.show();
    FillDraft(floor, nullptr);
    const std::vector<double> floorMs = KeyLatencies(floor);
    CIMWnd wnd;
    ShowGroupWindow(wnd);
    FillDraft(*wnd.GetInputEdit(), wnd.GetInputEdit());
    const std::vector<double> editMs = KeyLatencies(*wnd.GetInputEdit());
    if (floorMs.empty() || editMs.empty()) {
        std::printf("VELMO-RESULT\ttyping latency, 10000-char draft\t(keys not painted)\t-\t-\t-\tMISSED\n");
        return;
    }
    // Picks from the sorted times and rounds the index down: of 200 values the median is index 99
    // (99.5) and the 95th percentile index 189 (189.05). The list must not be empty, which the
    // check above ensures.
    const auto at = [](const std::vector<double>& v, double q) { return v[static_cast<size_t>(q * (v.size() - 1))]; };
    std::cout << "keystroke to paint with a " << kDraftChars << "-character draft: median " << at(editMs, 0.5)
              << " ms, 95th percentile " << at(editMs, 0.95) << " ms (floor " << at(floorMs, 0.5) << " / "
              << at(floorMs, 0.95) << " ms)" << std::endl;
    PrintResult("typing latency, 10000-char draft, median", at(editMs, 0.5), at(floorMs, 0.5), "ms", 0);
    PrintResultWithLimit("typing latency, 10000-char draft, 95th pct", at(editMs, 0.95), at(floorMs, 0.95), "ms", 16.0);
}

// A fixed iteration count becomes part of the benchmark's name, as in
// "BM_TypingFloor/iterations:5". The lookups in main spell that name out, so change both together.
BENCHMARK(BM_TypingFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TypingInChatWindow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertsFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertsThroughChatWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication, which reads it when constructed. A platform chosen in the
    // environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Comes before the benchmarks run, because FillDraft picks its emoticon from the face list.
    InitSysFaceTable();
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_TypingInChatWindow/iterations:5", "BM_TypingFloor/iterations:5", 2.0);
        // Nanoseconds per iteration, over 200 keys, in milliseconds: 400,000,000 ns gives 2 ms a
        // key.
        const double perKeyMs = reporter.NsPerIteration("BM_TypingInChatWindow/iterations:5") / kTyped / 1e6;
        std::cout << "chat window keystroke: " << perKeyMs << " ms (target < 16 ms)" << std::endl;
        reporter.PrintRatio("BM_InsertsThroughChatWindow/iterations:3", "BM_InsertsFloor/iterations:3", 1.3);
        ReportKeyLatencies();
    });
}
