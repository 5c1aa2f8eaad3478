// What the packer writes decodes back into the segments it was given.
#include "data/msg_info.h"
#include "data/text_edit_packer.h"
#include "segment_text.h"
#include "test_record_context.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>

namespace {

std::string S(const QString& text)
{
    return text.toStdString();
}

// Every field a segment carries through its content JSON.
std::string Fields(const UISegmentPtr& segment)
{
    // The kinds are tried one by one and the first match returns, so each line starts with a word
    // for its kind and two segments of different kinds here cannot compare equal by their fields
    // alone.
    if (const auto image = SegmentAs<UIImageSegment>(segment)) {
        return "img " + S(image->id) + " " + S(image->name) + " " + std::to_string(image->size) + " "
            + std::to_string(image->width) + "x" + std::to_string(image->height) + " gif"
            + std::to_string(image->isGif);
    }
    if (const auto file = SegmentAs<UIFileSegment>(segment)) {
        return "file " + S(file->id) + " " + S(file->name) + " " + std::to_string(file->size) + " "
            + std::to_string(file->isFolder);
    }
    if (const auto quote = SegmentAs<UIReferenceSegment>(segment)) {
        // The cast makes the id print as whole digits even if it is kept as a floating-point
        // number. The id used below, 4503599627370497, is 2^52 + 1, which a double still holds
        // exactly.
        return "ref " + S(quote->senderName) + " " + S(quote->text) + " " + std::to_string(quote->time) + " "
            + std::to_string(static_cast<qint64>(quote->msgId)) + " " + S(quote->sessionId) + " "
            + std::to_string(quote->sender);
    }
    if (const auto rdp = SegmentAs<UIRdpSegment>(segment)) {
        return "rdp " + S(rdp->content);
    }
    if (const auto run = SegmentAs<UITxtSegment>(segment)) {
        // A run carrying a link card is what a link segment decodes from.
        if (run->text.startsWith("#link#") && run->text.endsWith("#link#") && run->text.size() > 12) {
            // Each "#link#" marker is 6 characters, hence mid(6, size - 12); the size test above
            // demands at least one character between them. A 24-character run leaves the 12
            // characters from position 6.
            const QJsonObject link =
                QJsonDocument::fromJson(run->text.mid(6, run->text.size() - 12).toUtf8()).object();
            // Must give the same layout as the link segment branch below, because the packer keeps
            // the card as a text run while the decoder makes a link segment of it. In the link
            // card case both end in "2 1 0", the absent appaction reading as 0.
            return "link " + S(link.value("title").toString()) + " " + S(link.value("url").toString()) + " "
                + std::to_string(link.value("action").toInt()) + " " + std::to_string(link.value("openmodel").toInt())
                + " " + std::to_string(link.value("appaction").toInt());
        }
        return "txt " + S(run->text);
    }
    if (const auto link = SegmentAs<UILinkSegment>(segment)) {
        return "link " + S(link->title) + " " + S(link->url) + " " + std::to_string(link->action) + " "
            + std::to_string(link->openmodel) + " " + std::to_string(link->appaction);
    }
    // Other kinds, emoticons among them, fall back to the short form. A new kind needs a branch
    // here or there before a case can compare its fields.
    return SegmentText(segment);
}

std::vector<std::string> FieldList(const UISegmentList& segments)
{
    std::vector<std::string> list;
    for (const UISegmentPtr& segment : segments) {
        list.push_back(Fields(segment));
    }
    return list;
}

// The decoder sets pictures on lines of their own; those line feeds are layout, not content.
std::vector<std::string> WithoutLineBreaks(const UISegmentList& segments)
{
    std::vector<std::string> list;
    for (const UISegmentPtr& segment : segments) {
        const auto run = SegmentAs<UITxtSegment>(segment);
        // A run of one line feed is dropped whole, so the list can be shorter than the decoded
        // one.
        if (run && run->text == "\n") {
            continue;
        }
        std::string field = Fields(segment);
        // Takes off one leading line feed only: "\ny" after a picture becomes "txt y", while
        // further feeds stay and would show as a difference.
        if (run && run->text.startsWith('\n')) {
            field = "txt " + S(run->text.mid(1));
        }
        list.push_back(field);
    }
    return list;
}

// One case: the name goes into the failure trace, and fill receives a new packer to add content
// to.
struct RoundTrip {
    const char* name;
    std::function<void(CTextEditPacker&)> fill;
};

} // namespace

TEST(RoundTripTest, DecodeOfPackGivesTheSegmentsBack)
{
    TestRecordContext context;
    // The gid 77 returns as the sender of the decoded message and at the end of the file-assistant
    // session ids; change them together.
    context.gid = 77;
    context.chsName = QStringLiteral("Me");
    const ScopedRecordContext scoped(context);

    // Several sizes are chosen to overflow narrower integers: 3000000000 exceeds a signed 32-bit
    // value, and 5368709120 exceeds an unsigned one as well.
    const RoundTrip cases[] = {
        {"text and emoticon",
            [](CTextEditPacker& p) {
                p.AddText("hi ");
                p.AddSysFace("/::)");
            }},
        {"pictures between texts",
            [](CTextEditPacker& p) {
                p.AddText("x");
                p.AddImage("i1", "p.png", 3000000000, 640, 480, 1);
                p.AddText("y");
                p.AddImage("i2", "q.gif", 12, 1, 2, 0);
            }},
        {"link card",
            [](CTextEditPacker& p) { p.AddLink(R"(#link#{"title":"T","url":"https://u","action":2,"openmodel":1}#link#)"); }},
        {"mention and quote",
            [](CTextEditPacker& p) {
                p.AddReference("q", "Ann", 1700000000123, "s1", 7000000000123, 4503599627370497);
                p.AddText("hello ");
                p.AddAtUser(7000000000124, "@Bob ", false);
                p.AddAtUser(1, "@All ", false);
            }},
        {"file", [](CTextEditPacker& p) { p.AddFile(kMsgTypeFile, "f1", "a.txt", 12, false); }},
        {"large file", [](CTextEditPacker& p) { p.AddFile(kMsgTypeFile, "f2", "big.iso", 5368709120, false); }},
        {"folder", [](CTextEditPacker& p) { p.AddFile(kMsgTypeFile, "f3", "Docs", 7, true); }},
        {"file-assistant file",
            [](CTextEditPacker& p) {
                // The session id is set before the content is added, so the packer already knows
                // the session when the file comes in.
                p.SetSessionId("sysFileAssistant-77");
                p.AddFile(kMsgTypeFile, "f4", "n.pdf", 3000000000, false);
            }},
        {"file-assistant picture",
            [](CTextEditPacker& p) {
                p.SetSessionId("sysFileAssistant-77");
                p.AddImage("i3", "p.png", 3000000000, 10, 20, 1);
            }},
        {"text with emoticons",
            [](CTextEditPacker& p) {
                p.SetSessionId("vmapp-1");
                p.AddText("a ");
                p.AddSysFace("/:kiss");
                p.AddText(" b");
            }},
        {"remote desktop", [](CTextEditPacker& p) { p.AddRdpInvite(R"({"msgType":27,"room":"r1"})"); }},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // A packer per case, since segments, mentions and the session id accumulate in it.
        CTextEditPacker packer;
        c.fill(packer);
        const QString json = packer.ToContentJson();
        ASSERT_FALSE(json.isEmpty());

        CMsgInfo msg;
        // Decoding has to run for the session the content was packed for, so the id is taken from
        // the packer and not written out again.
        msg.sessionId = packer.sessionId;
        msg.msgId = 100.0;
        msg.sender = 77;
        msg.senderName = QStringLiteral("Me");
        msg.content = json;
        // Works on the fields filled above, so it comes after them; the type and the segments are
        // read only afterwards.
        msg.ParseContent();
        EXPECT_TRUE(msg.IsContentValid());
        EXPECT_EQ(msg.msgType, packer.msgType);

        UISegmentList decoded = msg.segments;
        // For rich text the decoder appends the mentions as a last segment, whereas the packer
        // keeps them apart in atSegment. They are compared on their own and then removed, or the
        // decoded list would be one longer than the packed one.
        if (packer.msgType == kMsgTypeRichText) {
            ASSERT_FALSE(decoded.empty());
            const auto at = SegmentAs<UIAtSegment>(decoded.back());
            ASSERT_TRUE(at);
            EXPECT_EQ(at->gids, packer.atSegment.gids);
            EXPECT_EQ(at->names, packer.atSegment.names);
            decoded.pop_back();
        }
        // Only the decoded side is stripped of line feeds, so a line feed that was packed as
        // content would be reported here.
        EXPECT_EQ(WithoutLineBreaks(decoded), FieldList(packer.segments));
    }
}
