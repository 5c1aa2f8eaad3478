// Decoding message contents (CMsgInfo::ParseContent) against parsing the same JSON with
// QJsonDocument alone, the floor any decoder pays. Prints the ratio after the run.
#include "ratio_reporter.h"
#include "data/msg_info.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <cstdio>
#include <map>
#include <vector>

namespace {

// Two benchmarks walk one shared list of chat messages, so their times differ by the work done per
// message and not by the input. The list is built from weighted JSON samples on first use and kept
// for the rest of the process. One benchmark fills a fresh message object per string and decodes
// it, the other only converts the string to UTF-8 and parses it. main runs both and then compares
// their CPU times by benchmark name.
constexpr int kMessages = 10000;

QString Base64(const char* json)
{
    // Base64 text holds no quotes or backslashes, so the result can sit inside a JSON string
    // without escaping.
    return QString::fromLatin1(QByteArray(json).toBase64());
}

// A mix shaped like a chat history: mostly text, then pictures, mentions, files and the rest.
std::vector<QString> MixedContents()
{
    const QString record = QStringLiteral(R"({"msgType":12,"title":"History","list":[{"sender":5,"senderName":"Bob",)"
                                          R"("sendTime":1700000000000,"content":"%1"},{"sender":6,"content":"%2"}]})")
                               .arg(Base64(R"({"msgType":0,"text":[{"txt":"forwarded"}]})"),
                                   Base64(R"({"msgType":3,"name":"a.pdf"})"));
    // The first number is how many copies go into each round. The weights add up to 100, so 10000
    // messages are exactly 100 rounds, with 3000 plain texts among them. The J delimiter is needed
    // where a sample contains a parenthesis followed by a quote, as in "/::)", which would end a
    // plain raw string early.
    const std::vector<std::pair<int, QString>> shapes = {
        {30, R"({"msgType":0,"text":[{"txt":"Good morning, the build is green again."}]})"},
        {10, R"J({"msgType":1,"text":[{"txt":"look"},{"img":{"id":"img-1","name":"p.png","width":640,)J"
             R"J("height":480,"size":120000}},{"txt":"and this"},{"em":"/::)"}]})J"},
        {10, R"({"atUser":[7000000000123],"msgType":10,"text":[{"atList":["@Bob "]},{"txt":"@Bob "},)"
             R"({"txt":"can you review?"}],"reference":{"senderName":"Ann","time":1700000000000,"sender":9,)"
             R"("msgId":4503599627370497,"sessionId":"12-34","text":[{"txt":"the patch"}]}})"},
        {10, R"J({"msgType":15,"text":{"content":"thanks /::) see you /:kiss"},"clientType":0})J"},
        {8, R"({"msgType":16,"clientType":0,"img":{"id":"img-2","name":"s.png","width":1280,"height":720,)"
            R"("size":3000000000,"isGif":0}})"},
        {8, R"({"msgType":3,"name":"report.pdf","size":5368709,"id":"file-1","isFolder":false})"},
        {5, R"({"msgType":19,"exlink":[{"title":"Release notes","url":"https://x","digest":"What changed"}]})"},
        {5, record},
        {4, R"({"msgType":22,"title":"Lunch?","deadLine":1700000000000,"voteId":4})"},
        {4, R"({"msgType":28,"text":[{"operationInfo":{"itemId":"d1","itemName":"n","itemSize":5000000000,)"
            R"("itemType":1}}]})"},
        {3, R"({"msgType":20,"text":[{"txt":"x"}]})"},
        {3, R"({"msgType":31,"future":true})"},
    };
    std::vector<QString> contents;
    contents.reserve(kMessages);
    while (static_cast<int>(contents.size()) < kMessages) {
        for (const auto& [weight, json] : shapes) {
            // The size is tested here too, so the list stops at exactly kMessages even if changed
            // weights no longer divide it evenly.
            for (int i = 0; i < weight && static_cast<int>(contents.size()) < kMessages; ++i) {
                contents.push_back(json);
            }
        }
    }
    return contents;
}

const std::vector<QString>& Contents()
{
    static const std::vector<QString> contents = MixedContents();
    return contents;
}

void BM_DecodeContents(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QString& content : Contents()) {
            // A new object for each content keeps results of one message out of the next; its
            // construction and destruction count towards the time.
            CMsgInfo msg;
            msg.sessionId = QStringLiteral("12-34");
            msg.msgId = 100.0;
            msg.content = content;
            msg.ParseContent();
            benchmark::DoNotOptimize(msg.segments.data());
        }
    }
    // Counts messages, not passes: one iteration is 10000 of them, so 1 ms per iteration means 100
    // ns per message.
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_DecodeContents)->Unit(benchmark::kMillisecond);

void BM_QJsonDocumentFloor(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QString& content : Contents()) {
            const QJsonDocument document = QJsonDocument::fromJson(content.toUtf8());
            benchmark::DoNotOptimize(document.isObject());
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_QJsonDocumentFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // On the CPU time, in repetitions: the machine is shared, so single runs vary.
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        // These strings must match the function names given to BENCHMARK, which registers each
        // benchmark under that name.
        reporter.PrintCpuRatio("BM_DecodeContents", "BM_QJsonDocumentFloor", 0);
    }, 5);
}
