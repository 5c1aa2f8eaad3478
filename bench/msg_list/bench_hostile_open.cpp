// A chat holding one hostile message opened in the message list (the list's open: rows measured,
// the cell built and laid out, the first paint), against the same open of a chat holding one plain
// message. The message's own text, in shapes each at 100k and 200k characters: one letter under
// combining marks, emoji joined by zero-width joiners (one grapheme cluster), a long unbreakable
// run, and scripts mixed character by character. Then every other field of every content kind
// (tests/velmoqt/data/hostile_content.h), each in turn hostile in the shapes of the records' table
// test (100k combining marks, a joined emoji run, direction controls of every kind, a 1 MB line):
// a field's figure is its slowest shape. And a chat of 20 plain messages from a colleague whose
// name and account are 20,000 combining marks, per message. The messages are decoded as they come
// from the server, off the interface thread. Figures are the interface thread's CPU time; target:
// each open at most 100 ms a message.

#include "msg_list_open.h"
#include "ratio_reporter.h"

#include "data/msg_info.h"
#include "hostile_content.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kChars = 100000;
constexpr double kLimitMs = 100.0;
constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;
const QSize kViewSize(720, 640);

QString CombiningMarks(int n)
{
    return hostile::CombiningMarks(n);
}

QString JoinedEmoji(int n)
{
    return hostile::JoinedEmoji(n);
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

// Each iteration opens the messages in a new list; only the open is timed.
void TimeOpens(benchmark::State& state, const std::vector<CMsgInfo>& messages, int sessType = 0)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<MsgList>(sessType, kSelf, kViewSize);
        state.ResumeTiming();
        list->Open(messages);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

void Open(benchmark::State& state, QString (*shape)(int))
{
    TimeOpens(state, {Message(shape(int(state.range(0))))});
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

// The message of a field's content, decoded as it comes from the server.
CMsgInfo FieldMessage(const hostile::Field& field, const QString& text, int n)
{
    CMsgInfo msg = Message(QString());
    msg.sessionId = QString::fromLatin1(field.sessionId);
    msg.msgId = 4294967296.0 * 9 + n;
    msg.reqId = QStringLiteral("{bench-hostile-%1}").arg(n);
    msg.msgType = kMsgTypeNone;
    msg.content = hostile::ContentText(field, text);
    msg.segments.clear();
    msg.text.clear();
    msg.SetContentParsed(false);
    msg.ParseContent();
    return msg;
}

std::string FieldBenchmark(const hostile::Field& field, const hostile::Shape& shape)
{
    return std::string("BM_Field/") + field.name + "/" + shape.name;
}

void RegisterFields()
{
    for (const hostile::Field& field : hostile::Fields()) {
        for (const hostile::Shape& shape : hostile::Shapes()) {
            const std::vector<CMsgInfo> messages{FieldMessage(field, shape.text, 0)};
            benchmark::RegisterBenchmark(FieldBenchmark(field, shape).c_str(),
                                         [messages](benchmark::State& state) { TimeOpens(state, messages); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
}

constexpr int kColleagueMessages = 20;

// A group chat of plain messages from a colleague whose name and account are 20,000 combining marks,
// as the directory might hold them.
void BM_OpenHostileColleague(benchmark::State& state)
{
    const QString name = hostile::CombiningMarks(20000);
    std::vector<CMsgInfo> messages;
    for (int i = 0; i < kColleagueMessages; ++i) {
        CMsgInfo msg = Message(QStringLiteral("Plain words, message %1.").arg(i));
        msg.msgId += i;
        msg.reqId = QStringLiteral("{bench-colleague-%1}").arg(i);
        msg.sessionId = QStringLiteral("4294967301-4294967302");
        msg.sessType = 1;
        msg.sendTime += i * 1000;
        msg.senderName = name;
        msg.senderAccount = name;
        messages.push_back(msg);
    }
    TimeOpens(state, messages, 1);
}

BENCHMARK(BM_OpenHostileColleague)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kLeftFileCards = 2000;
constexpr double kKeptLimitMb = 10.0;

// A chat of 2,000 file cards whose names are 100k combining marks, opened and scrolled through from
// its foot to its head, then left (its list dropped, as the chat window does): what the interface
// keeps of it afterwards, in megabytes of resident memory. The messages themselves stay, as the
// session model keeps them.
double KeptAfterLeavingMb()
{
    std::vector<CMsgInfo> messages;
    const std::vector<hostile::Field> fields = hostile::Fields();
    const auto file = std::find_if(fields.begin(), fields.end(),
                                   [](const hostile::Field& field) { return std::string(field.name) == "file: name"; });
    const QString name = hostile::CombiningMarks(100000);
    for (int i = 0; i < kLeftFileCards; ++i) {
        messages.push_back(FieldMessage(*file, name, i));
    }
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    ChatList list;
    settle();
    const long before = ResidentKb();
    list.Open(messages);
    for (int value = list.table.GetScrollMaximum(); value > 0; value -= kViewSize.height()) {
        list.table.SetScrollValue(value);
        list.table.repaint();
    }
    settle();
    list.delegate.ClearMsgInfoList();
    list.table.ReloadData();
    settle();
    return double(ResidentKb() - before) / 1024.0;
}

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
    RegisterFields();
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
        for (const hostile::Field& field : hostile::Fields()) {
            double worst = -1;
            std::string worstShape;
            for (const hostile::Shape& shape : hostile::Shapes()) {
                const double figure = reporter.CpuNsPerIteration(FieldBenchmark(field, shape) + "/iterations:3") / 1e6;
                if (figure > worst) {
                    worst = figure;
                    worstShape = shape.name;
                }
            }
            if (worst >= 0) {
                const std::string name = std::string("hostile ") + field.name;
                std::printf("%s: %.1f ms of the interface thread at its slowest (%s; a plain message's open %.1f ms)\n",
                            name.c_str(), worst, worstShape.c_str(), plain);
                PrintResultWithLimit(name, worst, plain, "ms", kLimitMs);
            }
        }
        const double kept = KeptAfterLeavingMb();
        std::printf("a chat of %d file cards named by 100k combining marks, scrolled through and left: %.1f MB kept\n",
                    kLeftFileCards, kept);
        PrintResultWithLimit("memory kept after leaving a chat of 2,000 hostile file cards", kept, 0, "MB", kKeptLimitMb);
        const double colleague = reporter.CpuNsPerIteration("BM_OpenHostileColleague/iterations:3") / 1e6;
        if (colleague >= 0) {
            const double perMessage = colleague / kColleagueMessages;
            std::printf("a chat of %d messages from a colleague named by 20,000 marks: %.1f ms, %.2f ms a message\n",
                        kColleagueMessages, colleague, perMessage);
            PrintResultWithLimit("hostile colleague's name, per message", perMessage, plain, "ms", kLimitMs);
        }
    });
}
