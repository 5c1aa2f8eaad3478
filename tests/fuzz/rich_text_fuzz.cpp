// Feeds arbitrary bytes to what shows a message: the link scan, the rendering of message content
// into a document (for display and for the input editor) and the forwarded-history digest. The
// first byte picks the road, the rest is the text or the message content. Anything but a clean
// return (a crash, a leak, an out-of-bounds access, a hang) is a finding; the pieces of the link
// scan must give back the text.
#include "client_utils/gui/link_helpers.h"
#include "client_utils/gui/msg_digest.h"
#include "client_utils/gui/rich_text_render.h"
#include "client_utils/mention_scan.h"
#include "data/msg_info.h"

#include <QApplication>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Fonts and documents need the GUI application (the offscreen platform in tests).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Never destroyed: Qt's GUI teardown (fonts, the offscreen platform) leaks, and the fuzzer's
    // leak check at exit is for our code.
    static auto* app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

namespace {

void SplitAndJoin(const QString& text)
{
    ClientUtils::LinkPieces pieces;
    ClientUtils::SplitLinks(text, pieces);
    QString joined;
    for (const auto& piece : pieces) {
        joined += piece.first;
    }
    if (joined != text) {
        std::abort();
    }
}

void Render(const QString& content)
{
    for (const bool forInput : {false, true}) {
        CMsgInfo msg;
        msg.content = content;
        msg.ParseContent();
        // A typed text before the message: mentions must come from the message alone.
        QTextDocument document;
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("typed @"));
        ClientUtils::InsertMsgContentToCursor(cursor, msg, forInput);
        QTextDocument digest;
        QTextCursor digestCursor(&digest);
        ClientUtils::InsertMsgDigest(digestCursor, msg);
    }
}

// The text split at its first line break: names before it, the text after it.
void Mentions(const QString& input)
{
    const int split = input.indexOf(QLatin1Char('\n'));
    const QString text = input.mid(split + 1);
    std::vector<ClientUtils::MentionPattern> patterns;
    for (const QString& name : input.left(std::max(split, 0)).split(QLatin1Char(','))) {
        patterns.push_back({name, !name.startsWith(QLatin1Char('@'))});
    }
    for (const bool exclusive : {false, true}) {
        const auto hits = ClientUtils::FindMentions(text, patterns, exclusive, exclusive);
        for (size_t i = 0; i < hits.size(); ++i) {
            const auto& hit = hits[i];
            if (hit.start >= 0 && (hit.start + hit.length > text.size() || hit.length != patterns[i].text.size())) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size - 1));
    switch (data[0] % 3) {
    case 0:
        SplitAndJoin(text);
        // Lone surrogates as a sender's UTF-16 may hold them.
        {
            QString units(static_cast<int>((size - 1) / 2), Qt::Uninitialized);
            std::memcpy(units.data(), data + 1, static_cast<size_t>(units.size()) * 2);
            SplitAndJoin(units);
        }
        break;
    case 1:
        Render(text);
        break;
    default:
        Mentions(text);
        break;
    }
    return 0;
}
