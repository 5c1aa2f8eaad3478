// What the message list's text cell costs to show one long unbreakable message as the message
// doubles: "1.1.1..." (one link piece after another) and lone surrogates, laid out at the list's
// width. Target: time at 2n within 2.5x of time at n (linear).
// Each iteration shows n and 2n one after the other, five times over (TimeDoubling).

#include "ui/message_list/items/msg_text_item.h"
#include "ratio_reporter.h"
#include "ui/chat/widgets/rich_edit.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kTextChars = 100000;

// A case that shows text in a new text cell laid out at the list's width.
auto TextItemShows(const QString& text)
{
    CMsgInfo message;
    message.sessionId = QStringLiteral("1-9");
    message.msgId = 4294967296.0 * 7;
    message.sender = 4294967296LL * 2 + 77;
    auto segment = std::make_shared<UITxtSegment>();
    segment->text = text;
    message.segments.push_back(segment);
    return [message] {
        CMsgTextItem item(nullptr, QStringLiteral("CMsgTextLeftItem"));
        CMsgInfo msg = message;
        item.SetContent(msg, false);
        item.UpdateSize(QSize(720, 640));
        benchmark::DoNotOptimize(item.RichEdit()->height());
    };
}

void BM_TextItemDottedDigits(benchmark::State& state)
{
    TimeDoubling(state, [](long size) { return TextItemShows(QStringLiteral("1.").repeated(int(size) / 2)); });
}

void BM_TextItemLoneSurrogates(benchmark::State& state)
{
    TimeDoubling(state, [](long size) { return TextItemShows(QString(int(size), QChar(0xd800))); });
}

BENCHMARK(BM_TextItemDottedDigits)->Arg(kTextChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextItemLoneSurrogates)->Arg(kTextChars)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        const auto doubling = [&reporter](const char* name, int n) { reporter.PrintDoubling(name, n, 2.5); };
        doubling("BM_TextItemDottedDigits", kTextChars);
        doubling("BM_TextItemLoneSurrogates", kTextChars);
    }, kInterleavedRepetitions);
}
