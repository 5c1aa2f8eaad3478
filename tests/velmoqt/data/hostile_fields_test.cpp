// What the records hold when a field a sender or the directory writes is hostile: every field of
// every content kind, and the directory's and a session's texts, each fed the same shapes. Whatever
// arrives, what is held is bounded (no long grapheme cluster, single-line fields cut) and cannot
// turn the text around it (no direction controls, or balanced ones in a message's own text).

#include "client_utils/display_text.h"
#include "client_utils/outside_text.h"
#include "client_utils/user_texts.h"
#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/user_info.h"
#include "hostile_content.h"
#include "test_record_context.h"

#include <gtest/gtest.h>

#include <QTextBoundaryFinder>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using hostile::Held;

// One text taken out of a parsed record, with a label for failure messages. The kind here belongs
// to this piece and sets its length limit; it may differ from the kind of the field that was made
// hostile.
struct HeldText {
    std::string where;
    QString text;
    Held held;
};

// Measures in UTF-16 units, as the distance between neighbouring boundaries. A letter with one
// mark followed by "b" has boundaries at 2 and 3, so the answer is 2. For an empty text the finder
// returns -1 at once and the result is 0.
int LongestCluster(const QString& text)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    int longest = 0;
    int start = 0;
    for (int end = clusters.toNextBoundary(); end >= 0; end = clusters.toNextBoundary()) {
        longest = std::max(longest, end - start);
        start = end;
    }
    return longest;
}

// Declared ahead because the two functions call each other: quotes and chat records hold segment
// lists of their own.
void CollectSegments(const UISegmentList& segments, std::vector<HeldText>& out);

// Tries the segment types one after another and lists the texts of the first that fits. A type
// without a branch adds nothing and raises no error, so a new segment type, or a new text in an
// old one, has to be added here to be checked at all.
void CollectSegment(const UISegmentPtr& segment, std::vector<HeldText>& out)
{
    const auto add = [&out](const char* where, const QString& text, Held held) { out.push_back({where, text, held}); };
    if (const auto file = SegmentAs<UIFileSegment>(segment)) {
        add("file or picture name", file->name, Held::Line);
    } else if (const auto run = SegmentAs<UITxtSegment>(segment)) {
        add("text run", run->text, Held::Body);
    } else if (const auto link = SegmentAs<UILinkSegment>(segment)) {
        add("link title", link->title, Held::Line);
    } else if (const auto at = SegmentAs<UIAtSegment>(segment)) {
        // One piece for each name, so the line limit holds for a single name and not for all of
        // them joined.
        for (const QString& name : at->names) {
            add("@-name", name, Held::Line);
        }
    } else if (const auto news = SegmentAs<UINewsSegment>(segment)) {
        for (const NewsItem& item : news->items) {
            add("card title", item.title, Held::Line);
            add("card digest", item.digest, Held::Line);
            add("card subtitle", item.subTitle, Held::Line);
            add("card tips", item.pushTips, Held::Line);
        }
    } else if (const auto quote = SegmentAs<UIReferenceSegment>(segment)) {
        add("quoted sender", quote->senderName, Held::Line);
        add("quoted text", quote->text, Held::Body);
        // The quoted text is checked twice, as the flat string above and again run by run, since
        // both are held.
        CollectSegments(quote->segments, out);
    } else if (const auto record = SegmentAs<UIRecordSegment>(segment)) {
        add("record title", record->title, Held::Line);
        for (const ChatRecordItem& item : record->records) {
            add("record sender", item.senderName, Held::Line);
            // A summary counts as body text and has no length limit, but it may keep direction
            // controls only if the hostile field was itself a body.
            add("record summary", item.summary, Held::Body);
            CollectSegments(item.segments, out);
        }
    } else if (const auto opt = SegmentAs<UIOptSegment>(segment)) {
        add("notice text", opt->text, Held::Text);
        add("notice title", opt->title, Held::Line);
    } else if (const auto vote = SegmentAs<UIVoteSegment>(segment)) {
        add("poll title", vote->title, Held::Line);
    } else if (const auto disk = SegmentAs<UINetDiskSegment>(segment)) {
        add("disk name", disk->name, Held::Line);
    } else if (const auto doc = SegmentAs<UIOnlineDocSegment>(segment)) {
        add("document name", doc->name, Held::Line);
        add("document owner", doc->ownerName, Held::Line);
    } else if (const auto mail = SegmentAs<UIEntMailSegment>(segment)) {
        add("mail title", mail->title, Held::Line);
        add("mail sender", mail->sender, Held::Line);
    }
}

void CollectSegments(const UISegmentList& segments, std::vector<HeldText>& out)
{
    for (const UISegmentPtr& segment : segments) {
        CollectSegment(segment, out);
    }
}

// What a view may show of the record, and how each piece is bounded.
std::vector<HeldText> HeldTexts(const CMsgInfo& msg)
{
    // The summary and the file name are listed for every message, whatever its segments. For kinds
    // without a file the name adds no evidence, as an empty text passes the checks.
    std::vector<HeldText> held{{"summary", msg.text, Held::Body}, {"file facts' name", msg.fileInfo.fileName, Held::Line}};
    CollectSegments(msg.segments, held);
    return held;
}

// The checks every held text passes; body: whether it is a message's own text.
void ExpectBounded(const HeldText& held, bool bodyKind)
{
    SCOPED_TRACE(held.where);
    EXPECT_LE(LongestCluster(held.text), ClientUtils::kMaxShownClusterChars);
    // A message's own text keeps its direction controls, each line closing what it opened.
    EXPECT_EQ(ClientUtils::IsolateBidiControls(held.text), held.text);
    // Controls are allowed only where both conditions hold. With a hostile file name bodyKind is
    // false, so even the summary, a Body piece, must have none; with hostile message text the
    // summary may keep balanced ones, but a title beside it may not.
    if (held.held != Held::Body || !bodyKind) {
        EXPECT_TRUE(std::none_of(held.text.begin(), held.text.end(), ClientUtils::IsBidiControl));
    }
    // Body has no branch, because a message's own text is held at full length.
    if (held.held == Held::Line) {
        EXPECT_LE(held.text.size(), ClientUtils::kMaxOutsideLineChars);
    } else if (held.held == Held::Text) {
        EXPECT_LE(held.text.size(), ClientUtils::kMaxOutsideTextChars);
    }
}

// A piece of each shape that survives the cleaning, so that a field the decoder never read does
// not pass for a bounded one.
bool CarriesShape(const QString& text, const char* shape)
{
    // Copied to a std::string so that == compares characters; on two char pointers it would
    // compare addresses.
    const std::string name = shape;
    if (name == "100k combining marks") {
        // Two marks must survive, not just the letter, so stripping every mark would fail the test
        // as well.
        return text.contains(QStringLiteral("a\u0301\u0301"));
    }
    if (name == "joined emoji run") {
        return text.contains(QString::fromUcs4(U"\U0001F468\u200d\U0001F468"));
    }
    if (name == "direction controls") {
        // The letters before the first control. The rest of the name cannot be relied on to stay
        // next to them in the same form.
        return text.contains(QStringLiteral("Sig"));
    }
    return text.contains(QStringLiteral("lorem ipsum"));
}

// Installs a record context before each test body runs, with the reader set to kSelf. Without that
// match the notice text meant for the reader would not be the one chosen.
class HostileFieldsTest : public ::testing::Test {
protected:
    HostileFieldsTest() : m_context(Context()) {}

    static TestRecordContext Context()
    {
        TestRecordContext context;
        context.gid = hostile::kSelf;
        return context;
    }

private:
    // A member, so the context lasts until the fixture is destroyed and covers every parse in the
    // test.
    ScopedRecordContext m_context;
};

TEST_F(HostileFieldsTest, EveryFieldOfEveryContentKindIsHeldBounded)
{
    for (const hostile::Shape& shape : hostile::Shapes()) {
        for (const hostile::Field& field : hostile::Fields()) {
            // Such a field would fail the final check of the loop, which demands that the shape be
            // found in the record.
            if (!field.inRecord) {
                continue;
            }
            SCOPED_TRACE(std::string(field.name) + " / " + shape.name);
            // A new record for each pair, so no text from the previous parse can satisfy the
            // checks.
            CMsgInfo msg;
            // Set before parsing, because the report card's extra lines depend on the session.
            msg.sessionId = QString::fromLatin1(field.sessionId);
            msg.msgId = 4294967296.0 * 5;
            msg.sender = 4294967296LL * 3 + 5;
            msg.senderName = shape.text; // as the directory might name the sender
            msg.content = hostile::ContentText(field, shape.text);
            msg.ParseContent();
            // Both assertions end the test at once. A content that failed to parse, or was read as
            // another kind, could leave empty texts that pass every limit.
            ASSERT_TRUE(msg.IsContentValid());
            ASSERT_EQ(msg.msgType, field.msgType);
            const bool bodyKind = field.held == Held::Body;
            // One piece that carries the shape is enough. This is what separates a field that was
            // cleaned from one that was dropped.
            bool reached = false;
            for (const HeldText& held : HeldTexts(msg)) {
                ExpectBounded(held, bodyKind);
                reached = reached || CarriesShape(held.text, shape.name);
            }
            EXPECT_TRUE(reached) << "the field's text is held nowhere";
        }
    }
}

TEST_F(HostileFieldsTest, AMessagesOwnTextIsKeptWholeWithItsDirectionIsolated)
{
    const QString line = hostile::LongLine(1 << 20);
    CMsgInfo msg;
    msg.msgId = 4294967296.0 * 5;
    msg.content = hostile::ContentText(hostile::Fields().front(), line);
    msg.ParseContent();
    // Guards the front() below, which needs a segment to be there.
    ASSERT_EQ(msg.segments.size(), 1u);
    // The bubble bounds its layout and offers the whole text in a viewer: nothing is cut here.
    EXPECT_EQ(SegmentAs<UITxtSegment>(msg.segments.front())->text, line);

    // Four Hebrew letters and a space, then an override left open at the line break and an isolate
    // left open at the end of the text.
    const QString rtl = QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u202eabc\n\u2067x");
    // The record is used a second time, so its parsed mark, segments and summary are cleared
    // first; what is read afterwards can then come only from the new content.
    msg.SetContentParsed(false);
    msg.segments.clear();
    msg.text.clear();
    msg.content = hostile::ContentText(hostile::Fields().front(), rtl);
    msg.ParseContent();
    // Each line closes its own control: U+202C goes in before the line break for the override, and
    // U+2069 at the end for the isolate. The 12 units become 14, and nothing is removed.
    EXPECT_EQ(SegmentAs<UITxtSegment>(msg.segments.front())->text,
              QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u202eabc\u202c\n\u2067x\u2069"));
}

TEST_F(HostileFieldsTest, TheDirectorysAndASessionsTextsAreHeldBounded)
{
    for (const hostile::Shape& shape : hostile::Shapes()) {
        SCOPED_TRACE(shape.name);
        CUserInfo user;
        // Every shown field gets the shape at once, while the account stays plain so that it can
        // be compared exactly below.
        user.ParseFromJson(QJsonObject{{QStringLiteral("gid"), 4294967296LL * 3 + 5},
                                       {QStringLiteral("account"), QStringLiteral("eve")},
                                       {QStringLiteral("chsName"), shape.text},
                                       {QStringLiteral("engName"), shape.text},
                                       {QStringLiteral("mobile"), shape.text},
                                       {QStringLiteral("phone"), shape.text},
                                       {QStringLiteral("shortCode"), shape.text},
                                       {QStringLiteral("email"), shape.text}});
        // None of these is a message's own text, so the false passed on forbids direction controls
        // outright, on top of the line limit.
        for (const QString& text : {user.chsName, user.engName, user.mobile, user.phone, user.shortCode, user.email}) {
            ExpectBounded({"user", text, Held::Line}, false);
            EXPECT_TRUE(CarriesShape(text, shape.name));
        }
        EXPECT_EQ(user.account, QStringLiteral("eve"));

        CSessionInfo session;
        // The title is nested in "commSession", and the ids in the session id are both above 32
        // bits.
        session.ParseFromJson(QJsonObject{
            {QStringLiteral("commSession"),
             QJsonObject{{QStringLiteral("sessionId"), QStringLiteral("4294967301-4294967302")},
                         {QStringLiteral("title"), shape.text}}}});
        ExpectBounded({"session title", session.title, Held::Line}, false);
        EXPECT_TRUE(CarriesShape(session.title, shape.name));

        // A name the directory holds as an account only is shown cleaned too.
        ExpectBounded({"shown account", ClientUtils::FormatUserName(3, shape.text, QString()), Held::Line}, false);
    }
}

} // namespace
