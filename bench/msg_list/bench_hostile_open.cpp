// A chat holding one hostile message opened in the message list (the list's open: rows measured,
// the cell built and laid out, the first paint), against the same open of a chat holding one plain
// message. Shapes, each at 100k and 200k characters: one letter under combining marks, emoji joined
// by zero-width joiners (one grapheme cluster), a long unbreakable run, and scripts mixed character
// by character. Figures are the interface thread's CPU time; target: each open at most 100 ms.

#include "msg_list_open.h"
#include "ratio_reporter.h"

#include "data/msg_info.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChars = 100000;
constexpr double kLimitMs = 100.0;
constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;
const QSize kViewSize(720, 640);

QString CombiningMarks(int n)
{
    return QLatin1Char('a') + QString(n - 1, QChar(0x0301));
}

// Man, zero-width joiner, man, ...: one cluster under the extended grapheme rules.
QString JoinedEmoji(int n)
{
    const QString man = QString::fromUcs4(U"\U0001F468");
    QString text;
    text.reserve(n);
    while (text.size() + 3 <= n) {
        text += man + QChar(0x200d);
    }
    return text + man;
}

QString LongRun(int n)
{
    return QStringLiteral("1.").repeated(n / 2);
}

// Latin, Arabic, Hebrew, Devanagari, Thai, Han, Cyrillic and Greek letters taking turns, no blanks.
QString MixedScripts(int n)
{
    const char16_t letters[] = {u'a', 0x0628, 0x05d0, 0x0915, 0x0e01, 0x4e2d, 0x0436, 0x03b1};
    QString text;
    text.reserve(n);
    for (int i = 0; i < n; ++i) {
        text += QChar(letters[i % 8]);
    }
    return text;
}

QString Plain(int)
{
    return QStringLiteral("See you at three in the small meeting room, I will bring the slides.");
}

// The message as it comes from the server and is decoded off the interface thread.
CMsgInfo Message(const QString& text)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("1-9");
    msg.sessType = 0;
    msg.msgId = 4294967296.0 * 9;
    msg.reqId = QStringLiteral("{bench-hostile}");
    msg.sender = kPeer;
    msg.senderName = QStringLiteral("Mallory");
    msg.sendTime = 1765000000000LL;
    msg.sendState = 0;
    msg.msgType = kMsgTypeText;
    QJsonObject run;
    run.insert(QStringLiteral("txt"), text);
    QJsonObject content;
    content.insert(QStringLiteral("text"), QJsonArray{run});
    msg.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
    msg.ParseContent();
    return msg;
}

// A one-to-one chat's list at the view's size.
struct ChatList : MsgList {
    ChatList() : MsgList(0, kSelf, kViewSize) {}
};

void Open(benchmark::State& state, QString (*shape)(int))
{
    const std::vector<CMsgInfo> messages{Message(shape(int(state.range(0))))};
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<ChatList>();
        state.ResumeTiming();
        list->Open(messages);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

void BM_OpenPlain(benchmark::State& state) { Open(state, Plain); }
void BM_OpenCombiningMarks(benchmark::State& state) { Open(state, CombiningMarks); }
void BM_OpenJoinedEmoji(benchmark::State& state) { Open(state, JoinedEmoji); }
void BM_OpenLongRun(benchmark::State& state) { Open(state, LongRun); }
void BM_OpenMixedScripts(benchmark::State& state) { Open(state, MixedScripts); }

BENCHMARK(BM_OpenPlain)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenCombiningMarks)->Arg(kChars)->Arg(2 * kChars)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenJoinedEmoji)->Arg(kChars)->Arg(2 * kChars)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenLongRun)->Arg(kChars)->Arg(2 * kChars)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenMixedScripts)->Arg(kChars)->Arg(2 * kChars)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    {
        // Fonts and styles are loaded by a first open, which no figure should carry.
        ChatList warm;
        warm.Open({Message(Plain(0))});
    }
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        // The interface thread's CPU time: the machine is shared, and that is what a user waits for.
        const double plain = reporter.CpuNsPerIteration("BM_OpenPlain/0/iterations:5") / 1e6;
        for (const char* shape :
             {"BM_OpenCombiningMarks", "BM_OpenJoinedEmoji", "BM_OpenLongRun", "BM_OpenMixedScripts"}) {
            for (const int n : {kChars, 2 * kChars}) {
                const std::string name = std::string(shape) + "/" + std::to_string(n) + "/iterations:3";
                const double figure = reporter.CpuNsPerIteration(name) / 1e6;
                if (figure >= 0) {
                    std::printf("%s: %.1f ms of the interface thread (a plain message's open %.1f ms)\n",
                                name.c_str(), figure, plain);
                    PrintResultWithLimit(name, figure, plain, "ms", kLimitMs);
                }
            }
        }
    });
}
