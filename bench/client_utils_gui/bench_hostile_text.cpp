// What a sender's text costs as it doubles: the link scan, the forwarded-history digest, the
// mention colouring, the decoding of mention runs and of operation notices (the text cell:
// bench_hostile_text_cell).
// Target: time at 2n within 2.5x of time at n (linear), on the inputs that were quadratic.
// Each size runs five times, interleaved with the others: one run of n beside one of 2n showed a
// pause of the machine as often as the code's growth. Each repetition times warm passes (TimeWarm).

#include "client_utils/gui/link_helpers.h"
#include "client_utils/gui/msg_digest.h"
#include "client_utils/gui/rich_text_render.h"
#include "data/msg_info.h"
#include "ratio_reporter.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kTextChars = 100000;
constexpr int kPairs = 2000;
constexpr int kNames = 2000;
constexpr int kNearMissChars = kTextChars;
constexpr int kNoticeBytes = 1 << 20;

// Random digits, dots and blanks: many address-like candidates.
QString DottedDigits(int length)
{
    QRandomGenerator random(52);
    const char alphabet[] = "0123456789...  ";
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        text += QLatin1Char(alphabet[random.bounded(int(sizeof(alphabet) - 1))]);
    }
    return text;
}

QString Repeated(const char* piece, int length)
{
    const QString unit = QString::fromLatin1(piece);
    return unit.repeated(length / unit.size() + 1).left(length);
}

void SplitLinksOf(benchmark::State& state, const QString& text)
{
    TimeWarm(state, [&text] {
        ClientUtils::LinkPieces pieces;
        ClientUtils::SplitLinks(text, pieces);
        benchmark::DoNotOptimize(pieces.size());
    });
}

void BM_SplitLinksDigits(benchmark::State& state) { SplitLinksOf(state, DottedDigits(int(state.range(0)))); }
void BM_SplitLinksAddressLike(benchmark::State& state) { SplitLinksOf(state, Repeated("1.1.1.1a", int(state.range(0)))); }
void BM_SplitLinksDomains(benchmark::State& state) { SplitLinksOf(state, Repeated("x.com ", int(state.range(0)))); }

// A forwarded history whose first entry alternates a short text and an emoticon.
void BM_DigestTextAndEmoticons(benchmark::State& state)
{
    auto history = std::make_shared<UIRecordSegment>();
    ChatRecordItem entry;
    entry.senderName = QStringLiteral("Mallory");
    for (int i = 0; i < state.range(0); ++i) {
        auto text = std::make_shared<UITxtSegment>();
        text->text = QStringLiteral("ab");
        entry.segments.push_back(text);
        auto face = std::make_shared<UISysFaceSegment>();
        face->code = QStringLiteral("/::)");
        entry.segments.push_back(face);
    }
    history->records.push_back(entry);
    CMsgInfo msg;
    msg.segments.push_back(history);
    TimeWarm(state, [&msg] {
        QTextDocument document;
        QTextCursor cursor(&document);
        ClientUtils::InsertMsgDigest(cursor, msg);
        benchmark::DoNotOptimize(document.characterCount());
    });
}

// n names, none of which occurs, on a text of 50 characters per name: names x text before.
CMsgInfo MentionMessage(int names)
{
    CMsgInfo msg;
    auto text = std::make_shared<UITxtSegment>();
    text->text = Repeated("hello @someone there ", names * 50);
    msg.segments.push_back(text);
    auto at = std::make_shared<UIAtSegment>();
    for (int i = 0; i < names; ++i) {
        const QString name = QStringLiteral("@member%1").arg(i);
        at->names.insert(name);
        msg.atGidToName.push_back({5000000000 + i, name});
    }
    msg.segments.push_back(at);
    return msg;
}

void Mentions(benchmark::State& state, bool forInput)
{
    const CMsgInfo message = MentionMessage(int(state.range(0)));
    TimeWarm(state, [&message, forInput] {
        CMsgInfo msg = message;
        QTextDocument document;
        QTextCursor cursor(&document);
        ClientUtils::InsertMsgContentToCursor(cursor, msg, forInput);
        benchmark::DoNotOptimize(document.characterCount());
    });
}

void BM_MentionsDisplay(benchmark::State& state) { Mentions(state, false); }
void BM_MentionsInput(benchmark::State& state) { Mentions(state, true); }

// One name "a...ab" of n/2 characters on a text "a" x n: it almost matches at every place.
void LongNearMiss(benchmark::State& state, bool forInput)
{
    const int n = int(state.range(0));
    CMsgInfo message;
    auto text = std::make_shared<UITxtSegment>();
    text->text = QString(n, QLatin1Char('a'));
    message.segments.push_back(text);
    const QString name = QString(n / 2 - 1, QLatin1Char('a')) + QLatin1Char('b');
    auto at = std::make_shared<UIAtSegment>();
    at->names.insert(name);
    message.segments.push_back(at);
    message.atGidToName.push_back({5000000001, name});
    TimeWarm(state, [&message, forInput] {
        CMsgInfo msg = message;
        QTextDocument document;
        QTextCursor cursor(&document);
        ClientUtils::InsertMsgContentToCursor(cursor, msg, forInput);
        benchmark::DoNotOptimize(document.characterCount());
    });
}

void BM_MentionLongNearMissDisplay(benchmark::State& state) { LongNearMiss(state, false); }
void BM_MentionLongNearMissInput(benchmark::State& state) { LongNearMiss(state, true); }

// A mention run "@a...a" of n/2 characters, then a run "a" x n: the check whether the second run
// repeats the first nearly matches at every place.
void BM_DecodeRepeatedMentionRun(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString content =
        QStringLiteral(R"({"msgType":10,"atUser":[5000000001],"text":[{"txt":"@%1"},{"txt":"%2"}]})")
            .arg(QString(n / 2, QLatin1Char('a')), QString(n, QLatin1Char('a')));
    TimeWarm(state, [&content] {
        CMsgInfo msg;
        msg.content = content;
        msg.ParseContent();
        benchmark::DoNotOptimize(msg.text.size());
    });
}

// An operation notice of about n bytes: half a "gids" list that does not name the reader, half
// "others" entries in the reader's language after it, each of which asks whether the reader is listed.
void BM_DecodeOptNotice(benchmark::State& state)
{
    const int n = int(state.range(0));
    QString content = QStringLiteral(R"({"msgType":21,"optType":1,"others":[{"gids":[)");
    content.reserve(n + 64);
    for (qint64 gid = 5000000000; content.size() < n / 2; ++gid) {
        content += QString::number(gid) + QLatin1Char(',');
    }
    content.chop(1);
    content += QStringLiteral("]}");
    const QString entry = QStringLiteral(R"(,{"zh-cn":[{"txt":"x"}]})");
    while (content.size() + entry.size() < n) {
        content += entry;
    }
    content += QStringLiteral("]}");
    TimeWarm(state, [&content] {
        CMsgInfo msg;
        msg.content = content;
        msg.ParseContent();
        benchmark::DoNotOptimize(msg.segments.size());
    });
}

BENCHMARK(BM_SplitLinksDigits)->Arg(kTextChars)->Arg(2 * kTextChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLinksAddressLike)->Arg(kTextChars)->Arg(2 * kTextChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLinksDomains)->Arg(kTextChars)->Arg(2 * kTextChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigestTextAndEmoticons)->Arg(kPairs)->Arg(2 * kPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MentionsDisplay)->Arg(kNames)->Arg(2 * kNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MentionsInput)->Arg(kNames)->Arg(2 * kNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MentionLongNearMissDisplay)->Arg(kNearMissChars)->Arg(2 * kNearMissChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRepeatedMentionRun)->Arg(kTextChars)->Arg(2 * kTextChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MentionLongNearMissInput)->Arg(kNearMissChars)->Arg(2 * kNearMissChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOptNotice)->Arg(kNoticeBytes)->Arg(2 * kNoticeBytes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        const auto doubling = [&reporter](const char* name, int n) { reporter.PrintDoubling(name, n, 2.5); };
        doubling("BM_SplitLinksDigits", kTextChars);
        doubling("BM_SplitLinksAddressLike", kTextChars);
        doubling("BM_SplitLinksDomains", kTextChars);
        doubling("BM_DigestTextAndEmoticons", kPairs);
        doubling("BM_MentionsDisplay", kNames);
        doubling("BM_MentionsInput", kNames);
        doubling("BM_MentionLongNearMissDisplay", kNearMissChars);
        doubling("BM_MentionLongNearMissInput", kNearMissChars);
        doubling("BM_DecodeRepeatedMentionRun", kTextChars);
        doubling("BM_DecodeOptNotice", kNoticeBytes);
    }, kInterleavedRepetitions);
}
