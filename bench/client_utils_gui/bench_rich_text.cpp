// Rendering message content into a text document, against laying out the same plain text in a
// QTextDocument (the floor). Target: at most 3x the floor, and time linear in the length (the
// 80,000-character message costs about eight times the 10,000-character one).

#include "client_utils/gui/rich_text_render.h"
#include "data/msg_info.h"
#include "ratio_reporter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// A message of about `length` characters with a link every 50 and an emoticon every 100.
CMsgInfo LongMessage(int length, QString* plain)
{
    // The caller must pass an empty plain, because the text is appended to it piece by piece.
    CMsgInfo msg;
    int written = 0;
    // The loop ends at the first piece that reaches length, so the result runs slightly over.
    // Pieces are 97 characters for i below 10, 99 up to 99 and 101 after that, each plus one for
    // the emoticon: for 10,000 that gives 980 + 9,000 + 102 = 10,082 after 101 pieces.
    for (int i = 0; written < length; ++i) {
        auto text = std::make_shared<UITxtSegment>();
        text->text = QStringLiteral("the quick brown fox www.site%1.com jumps over lazy dogs, then reads "
                                    "docs%1.example.org/x once more ")
                         .arg(i % 1000);
        // The emoticon counts as one character, matching the single object replacement character
        // that plain gets for it, so both sides lay out text of the same length.
        written += text->text.size() + 1;
        *plain += text->text + QChar(QChar::ObjectReplacementCharacter);
        msg.segments.push_back(text);
        auto face = std::make_shared<UISysFaceSegment>();
        face->code = QStringLiteral("/::)");
        msg.segments.push_back(face);
    }
    return msg;
}

// Unlike LongMessage this overwrites plain, so one string can serve many calls.
CMsgInfo ShortMessage(int i, QString* plain)
{
    CMsgInfo msg;
    auto text = std::make_shared<UITxtSegment>();
    text->text = QStringLiteral("Meeting at 3 in room %1, notes on wiki.example.com/page%1 ok?").arg(i);
    *plain = text->text;
    msg.segments.push_back(text);
    return msg;
}

// Lays the document out, as showing it would.
void Layout(QTextDocument& document)
{
    // Floor and render must wrap at the same width to be comparable. The total size depends on all
    // the lines, so asking for it puts the line breaking inside the timed work.
    document.setTextWidth(600);
    benchmark::DoNotOptimize(document.documentLayout()->documentSize());
}

void BM_PlainLayoutFloor(benchmark::State& state)
{
    QString plain;
    // Only the plain text is wanted here; the message itself is dropped.
    LongMessage(int(state.range(0)), &plain);
    for (auto _ : state) {
        QTextDocument document;
        document.setPlainText(plain);
        Layout(document);
    }
}

void BM_RenderLongMessage(benchmark::State& state)
{
    QString plain;
    const CMsgInfo message = LongMessage(int(state.range(0)), &plain);
    for (auto _ : state) {
        // The render gets a message object of its own in each pass, and the cost of that copy is
        // part of the measured time.
        CMsgInfo msg = message;
        QTextDocument document;
        QTextCursor cursor(&document);
        ClientUtils::InsertMsgContentToCursor(cursor, msg, false);
        Layout(document);
    }
}

constexpr int kShortMessages = 1000;

void BM_PlainLayoutFloorShort(benchmark::State& state)
{
    std::vector<QString> texts(kShortMessages);
    for (int i = 0; i < kShortMessages; ++i) {
        // Built before the timed loop, so that the floor pays for documents and layout but not for
        // composing strings.
        ShortMessage(i, &texts[size_t(i)]);
    }
    for (auto _ : state) {
        for (const QString& text : texts) {
            QTextDocument document;
            document.setPlainText(text);
            Layout(document);
        }
    }
}

void BM_RenderShortMessages(benchmark::State& state)
{
    std::vector<CMsgInfo> messages;
    QString plain;
    for (int i = 0; i < kShortMessages; ++i) {
        messages.push_back(ShortMessage(i, &plain));
    }
    for (auto _ : state) {
        // Taken by value on purpose: the render receives a non-const copy, and the stored messages
        // serve the next pass.
        for (CMsgInfo msg : messages) {
            QTextDocument document;
            QTextCursor cursor(&document);
            ClientUtils::InsertMsgContentToCursor(cursor, msg, false);
            Layout(document);
        }
    }
}

BENCHMARK(BM_PlainLayoutFloor)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLongMessage)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLayoutFloorShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderShortMessages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        // The names carry the Arg value as a suffix, so a size changed in the registrations above
        // must be changed here too.
        reporter.PrintRatio("BM_RenderLongMessage/10000", "BM_PlainLayoutFloor/10000", 3.0);
        reporter.PrintRatio("BM_RenderLongMessage/80000", "BM_PlainLayoutFloor/80000", 3.0);
        reporter.PrintRatio("BM_RenderShortMessages", "BM_PlainLayoutFloorShort", 3.0);
        // Linear: eight times the text, about eight times the time.
        reporter.PrintRatio("BM_RenderLongMessage/80000", "BM_RenderLongMessage/10000", 10.0);
    });
}
