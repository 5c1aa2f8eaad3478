// What a sender's text costs as it doubles: the link scan, the forwarded-history digest, the
// mention colouring, the decoding of mention runs and of operation notices (the text cell:
// bench_hostile_text_cell).
// Target: time at 2n within 2.5x of time at n (linear), on the inputs that were quadratic.
// Each iteration runs n and 2n one after the other, and each benchmark five times, interleaved with
// the others: sizes timed minutes apart showed the machine's changes of pace as often as the code's
// growth (TimeDoubling).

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

// A case that runs text through the link scan.
auto SplitLinksOf(QString text)
{
    return [text = std::move(text)] {
        ClientUtils::LinkPieces pieces;
        ClientUtils::SplitLinks(text, pieces);
        benchmark::DoNotOptimize(pieces.size());
    };
}

void BM_SplitLinksDigits(benchmark::State& state)
{
    TimeDoubling(state, [](long size) { return SplitLinksOf(DottedDigits(int(size))); });
}

void BM_SplitLinksAddressLike(benchmark::State& state)
{
    TimeDoubling(state, [](long size) { return SplitLinksOf(Repeated("1.1.1.1a", int(size))); });
}

void BM_SplitLinksDomains(benchmark::State& state)
{
    TimeDoubling(state, [](long size) { return SplitLinksOf(Repeated("x.com ", int(size))); });
}

// A forwarded history whose first entry alternates a short text and an emoticon, n pairs.
CMsgInfo DigestMessage(int pairs)
{
    auto history = std::make_shared<UIRecordSegment>();
    ChatRecordItem entry;
    entry.senderName = QStringLiteral("Mallory");
    for (int i = 0; i < pairs; ++i) {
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
    return msg;
}

void BM_DigestTextAndEmoticons(benchmark::State& state)
{
    TimeDoubling(state, [](long size) {
        return [msg = DigestMessage(int(size))] {
            QTextDocument document;
            QTextCursor cursor(&document);
            ClientUtils::InsertMsgDigest(cursor, msg);
            benchmark::DoNotOptimize(document.characterCount());
        };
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

// One name "a...ab" of n/2 characters on a text "a" x n: it almost matches at every place.
CMsgInfo NearMissMessage(int n)
{
    CMsgInfo message;
    auto text = std::make_shared<UITxtSegment>();
    text->text = QString(n, QLatin1Char('a'));
    message.segments.push_back(text);
    const QString name = QString(n / 2 - 1, QLatin1Char('a')) + QLatin1Char('b');
    auto at = std::make_shared<UIAtSegment>();
    at->names.insert(name);
    message.segments.push_back(at);
    message.atGidToName.push_back({5000000001, name});
    return message;
}

// A case that puts a copy of message into a new document, as the list or the editor shows it.
auto ContentOf(CMsgInfo message, bool forInput)
{
    return [message = std::move(message), forInput] {
        CMsgInfo msg = message;
        QTextDocument document;
        QTextCursor cursor(&document);
        ClientUtils::InsertMsgContentToCursor(cursor, msg, forInput);
        benchmark::DoNotOptimize(document.characterCount());
    };
}

void BM_MentionsDisplay(benchmark::State& state)
{
    TimeDoubling(state, [](long size) { return ContentOf(MentionMessage(int(size)), false); });
}

void BM_MentionsInput(benchmark::State& state)
{
    TimeDoubling(state, [](long size) { return ContentOf(MentionMessage(int(size)), true); });
}

void BM_MentionLongNearMissDisplay(benchmark::State& state)
{
    TimeDoubling(state, [](long size) { return ContentOf(NearMissMessage(int(size)), false); });
}

void BM_MentionLongNearMissInput(benchmark::State& state)
{
    TimeDoubling(state, [](long size) { return ContentOf(NearMissMessage(int(size)), true); });
}

// A case that decodes content as a received message's.
auto DecodeOf(QString content)
{
    return [content = std::move(content)] {
        CMsgInfo msg;
        msg.content = content;
        msg.ParseContent();
        benchmark::DoNotOptimize(msg.segments.size());
    };
}

// A mention run "@a...a" of n/2 characters, then a run "a" x n: the check whether the second run
// repeats the first nearly matches at every place.
void BM_DecodeRepeatedMentionRun(benchmark::State& state)
{
    TimeDoubling(state, [](long size) {
        const int n = int(size);
        return DecodeOf(QStringLiteral(R"({"msgType":10,"atUser":[5000000001],"text":[{"txt":"@%1"},{"txt":"%2"}]})")
                            .arg(QString(n / 2, QLatin1Char('a')), QString(n, QLatin1Char('a'))));
    });
}

// An operation notice of about n bytes: half a "gids" list that does not name the reader, half
// "others" entries in the reader's language after it, each of which asks whether the reader is listed.
QString OptNotice(int n)
{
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
    return content;
}

void BM_DecodeOptNotice(benchmark::State& state)
{
    TimeDoubling(state, [](long size) { return DecodeOf(OptNotice(int(size))); });
}

// Each registered at n; the case of 2n runs beside it (TimeDoubling).
BENCHMARK(BM_SplitLinksDigits)->Arg(kTextChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLinksAddressLike)->Arg(kTextChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLinksDomains)->Arg(kTextChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigestTextAndEmoticons)->Arg(kPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MentionsDisplay)->Arg(kNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MentionsInput)->Arg(kNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MentionLongNearMissDisplay)->Arg(kNearMissChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRepeatedMentionRun)->Arg(kTextChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MentionLongNearMissInput)->Arg(kNearMissChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOptNotice)->Arg(kNoticeBytes)->Unit(benchmark::kMillisecond);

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
