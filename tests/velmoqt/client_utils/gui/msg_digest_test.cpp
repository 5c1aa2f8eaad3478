/*
 * Checks what InsertMsgDigest writes into a text document for a message whose first segment is a
 * chat history. The builders make the message from the inside out: segments go into entries,
 * entries into a history, the history into a message. Digest then renders it into a fresh document
 * and returns one string per text block, so the tests compare plain lists of lines. How much text
 * fits a line depends on the font, so long lines are compared by their start and their ellipsis
 * instead of a fixed length.
 */
#include "client_utils/gui/msg_digest.h"

#include "data/msg_info.h"
#include "data/sys_face_table.h"

#include "gui_test_support.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

// One character, not three dots, so cutting a single character off an elided line removes the
// whole mark.
const QChar kEllipsis(0x2026);

// The list is taken by value and moved on, so a caller can pass a braced list or a copy. The
// segments behind it are shared pointers and are not duplicated.
ChatRecordItem Entry(const QString& sender, int msgType, UISegmentList segments = {}, const QString& summary = {})
{
    ChatRecordItem entry;
    entry.senderName = sender;
    entry.msgType = msgType;
    entry.segments = std::move(segments);
    entry.summary = summary;
    return entry;
}

UISegmentPtr Text(const QString& text)
{
    auto segment = std::make_shared<UITxtSegment>();
    segment->text = text;
    return segment;
}

// A bare base segment that has nothing but a type number. It reaches the texts chosen by number
// alone, including numbers such as -1 and 9 that end in the unknown-message text.
UISegmentPtr OfType(int type)
{
    auto segment = std::make_shared<UISegment>();
    segment->type = type;
    return segment;
}

// Makes the history the first and only segment, the position the digest requires.
CMsgInfo History(std::vector<ChatRecordItem> entries)
{
    auto history = std::make_shared<UIRecordSegment>();
    history->records = std::move(entries);
    CMsgInfo msg;
    msg.segments.push_back(history);
    return msg;
}

// The whole text, or the start of it elided to the line's width.
::testing::AssertionResult ShowsStartOf(const QString& line, const QString& full)
{
    // For the full text "Hello world", the line "Hello wo…" passes because "Hello wo" is a prefix
    // of it. A lone ellipsis must fail: cut by one it is empty, and every text starts with the
    // empty string, hence the size check.
    if (line == full || (line.endsWith(kEllipsis) && line.size() > 1 && full.startsWith(line.chopped(1)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << line.toStdString() << " does not show " << full.toStdString();
}

// First strong isolate and its closing mark. They have no width, so a failing comparison can look
// equal when printed.
const QChar kIsolate(0x2068);
const QChar kIsolateEnd(0x2069);

// The lines as written, with the isolate marks around names unless keepMarks.
QStringList Digest(const CMsgInfo& msg, bool keepMarks = false)
{
    // A new QTextDocument already holds one empty block. A digest that writes nothing therefore
    // comes back as one empty string, not as an empty list.
    QTextDocument document;
    QTextCursor cursor(&document);
    InsertMsgDigest(cursor, msg);
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line = block.text();
        if (!keepMarks) {
            line.remove(kIsolate).remove(kIsolateEnd);
        }
        lines.append(line);
    }
    return lines;
}

TEST(MsgDigest, AtMostThreeLinesTheThirdOfALongerHistoryFollowedByAnEmptyBlock)
{
    EXPECT_EQ(Digest(History({Entry("Amy", 0, {Text("hi")}), Entry("Bob", 0, {Text("yo")})})),
        (QStringList{"Amy:hi", "Bob:yo"}));
    std::vector<ChatRecordItem> five;
    // Five entries give U1 to U5, of which only the first three may appear. The fourth string
    // expected below is the empty block that shows there is more, while the two-entry history
    // above ends without one.
    for (int i = 1; i <= 5; ++i) {
        five.push_back(Entry(QStringLiteral("U%1").arg(i), 0, {Text(QStringLiteral("m%1").arg(i))}));
    }
    EXPECT_EQ(Digest(History(five)), (QStringList{"U1:m1", "U2:m2", "U3:m3", ""}));
}

// Covers both ways to have no history in front: a first segment of another kind, and no segments
// at all.
TEST(MsgDigest, NothingUnlessTheFirstSegmentIsAHistory)
{
    CMsgInfo plain;
    plain.segments.push_back(Text("hello"));
    EXPECT_EQ(Digest(plain), QStringList{""});
    EXPECT_EQ(Digest(CMsgInfo()), QStringList{""});
}

TEST(MsgDigest, TypeTextsStandBeforeTheSegmentsSummary)
{
    // Three groups: numbers with a fixed text, which hides the summary; 0 and 10, which add
    // nothing even though a summary is set; and 3, 18 and 29, which show the summary itself.
    const struct {
        int msgType;
        const char* text;
    } cases[] = {
        {4, "[Voice]"},
        {13, "[Video]"},
        {16, "[Image]"},
        {22, "[Poll]"},
        {23, "[Voice/video call]"},
        {26, "[Location message]"},
        {27, "[Retmote Desktop]"},
        {28, "Network disk"},
        {30, "[Online doc]"},
        {0, ""},
        {10, ""},
        {3, "report.pdf"},
        {18, "report.pdf"},
        {29, "report.pdf"},
    };
    for (const auto& c : cases) {
        const CMsgInfo msg = History({Entry("Amy", c.msgType, {Text("x")}, "report.pdf")});
        // The segment text "x" follows in every row. Type 4 gives "Amy:[Voice]x", type 0 gives
        // "Amy:x" and type 3 gives "Amy:report.pdf" with the x directly behind it.
        EXPECT_EQ(Digest(msg), QStringList{QStringLiteral("Amy:") + QString::fromUtf8(c.text) + QLatin1Char('x')})
            << c.msgType;
    }
}

TEST(MsgDigest, EverySegmentKindHasItsText)
{
    auto file = std::make_shared<UIFileSegment>();
    file->name = QStringLiteral("plan.xlsx");
    auto face = std::make_shared<UISysFaceSegment>();
    face->code = QStringLiteral("/::)");
    auto image = std::make_shared<UIImageSegment>();
    const auto line = [](UISegmentPtr segment) {
        // The sender is "A", so mid(2) drops "A:" and leaves the segment's own text.
        return Digest(History({Entry("A", 0, {std::move(segment)})})).first().mid(2);
    };
    EXPECT_EQ(line(file), QStringLiteral("plan.xlsx"));
    EXPECT_EQ(line(face), QStringLiteral("[Smile]"));
    EXPECT_EQ(line(image), QStringLiteral("[Image]"));
    // The long texts are cut to the line's width, which depends on the font.
    EXPECT_TRUE(ShowsStartOf(line(OfType(6)), QStringLiteral("[Voice messages, please use the mobile client to view]")));
    EXPECT_TRUE(ShowsStartOf(line(OfType(12)), QStringLiteral("[Video messages, please use the mobile client to view]")));
    EXPECT_TRUE(
        ShowsStartOf(line(OfType(17)), QStringLiteral("[Location messages, please use the mobile client to view]")));
    EXPECT_TRUE(ShowsStartOf(line(OfType(-1)), QStringLiteral("[Unknown Message! Please update client to view]")));
    EXPECT_TRUE(ShowsStartOf(line(OfType(9)), QStringLiteral("[Unknown Message! Please update client to view]")));
}

TEST(MsgDigest, BreaksInTextsNamesAndFileNamesBecomeBlanksAndTheMessageStaysAsItWas)
{
    auto text = std::make_shared<UITxtSegment>();
    // Four different breaks: line feed, carriage return, line separator and paragraph separator.
    // Any of them left in place could split the line and upset the count of blocks.
    text->text = QStringLiteral("one\ntwo\rthree") + QChar(0x2028) + QStringLiteral("four") + QChar(0x2029) + "five";
    auto file = std::make_shared<UIFileSegment>();
    file->name = QStringLiteral("a\nb.txt");
    std::vector<ChatRecordItem> entries;
    for (int i = 0; i < 3; ++i) {
        // All three entries hold the same two segment objects, so a change made while writing the
        // first line would show in the later ones and in the checks at the end.
        entries.push_back(Entry(QStringLiteral("Am\ny") + QChar(0x2029) + "!", 0, {text, file}));
    }
    // The fourth entry is past the limit of three, so its text must not appear; it only causes the
    // empty last block.
    entries.push_back(Entry(QStringLiteral("Bob"), 3, {}, QStringLiteral("x\n\n\ny.pdf")));
    const QStringList lines = Digest(History(entries));
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    // Nothing is put between segments, so "five" and the file name "a b.txt" meet as "fivea
    // b.txt".
    EXPECT_TRUE(ShowsStartOf(lines[0], QStringLiteral("Am y !:one two three four fivea b.txt")));
    EXPECT_EQ(lines[3], QString());
    // The segments are shared with the message list, which shows them as they are.
    EXPECT_EQ(text->text.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(file->name, QStringLiteral("a\nb.txt"));

    // Each break becomes a blank of its own and runs are not merged: two line feeds give two
    // blanks.
    EXPECT_EQ(Digest(History({Entry("Bob", 3, {}, QStringLiteral("x\n\ny.pdf"))})), QStringList{"Bob:x  y.pdf"});
}

TEST(MsgDigest, NamesLoseTheirDirectionControlsAndStayInsideTheirIsolate)
{
    // An early isolate end (U+2069) would let the override reverse the summary after the name.
    const QString controls[] = {QString(QChar(0x202E)), QString(QChar(0x2069)) + QChar(0x202E), QString(QChar(0x2066)),
        QString(QChar(0x200F)), QString(QChar(0x061C)), QString(QChar(0x202A)) + QChar(0x202C)};
    // Every control is tried at the start of the sender name and in the middle of the file name.
    // The expected line is the same for all of them, since the controls have to vanish.
    for (const QString& control : controls) {
        auto file = std::make_shared<UIFileSegment>();
        file->name = QStringLiteral("cod.exe") + control + "fdp";
        const QString sender = control + QStringLiteral("Amy");
        // Keeps the marks, because their exact places are what is checked: around the sender and
        // around the file name, but not around the colon or the plain text.
        const QStringList lines = Digest(History({Entry(sender, 0, {file, Text(QStringLiteral("hello"))})}), true);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0], kIsolate + QStringLiteral("Amy") + kIsolateEnd + QLatin1Char(':') + kIsolate
                                + QStringLiteral("cod.exefdp") + kIsolateEnd + QStringLiteral("hello"))
            << lines[0].toStdString();
    }
}

TEST(MsgDigest, EmoticonsAfterAFullLineAreLeftOutAndBeforeItShown)
{
    auto face = std::make_shared<UISysFaceSegment>();
    face->code = QStringLiteral("/::)");
    std::vector<UISegmentPtr> segments;
    // 400 pairs of text and emoticon are far wider than a line, so the line fills up partway and
    // the remaining emoticons have to be dropped.
    for (int i = 0; i < 400; ++i) {
        segments.push_back(Text(QStringLiteral("ab")));
        segments.push_back(face);
    }
    const QStringList lines = Digest(History({Entry(QStringLiteral("Amy"), 0, segments)}));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Amy:ab") + GetSysFaceText(face->code) + QStringLiteral("ab")))
        << lines[0].toStdString();
    // The ellipsis must be the very last character; an emoticon written after the line was full
    // would stand behind it.
    EXPECT_TRUE(lines[0].endsWith(kEllipsis));
}

TEST(MsgDigest, LongLinesAreElidedButTheSenderIsKept)
{
    const QString longText = QString(400, QLatin1Char('w'));
    const QStringList lines = Digest(History({Entry("Very Long Sender Name", 0, {Text(longText)}),
        Entry("Amy", 3, {}, QStringLiteral("a-very-long-file-name-") + QString(300, QLatin1Char('x')) + ".pdf")}));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Very Long Sender Name:w")));
    EXPECT_TRUE(lines[0].endsWith(kEllipsis));
    // The text alone has 400 characters, so a shorter line, sender included, proves that the text
    // was cut.
    EXPECT_LT(lines[0].size(), 400);
    // The second entry has no segments, so this shows that a long summary is cut by the same rule
    // as a long text.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Amy:a-very-long")));
    EXPECT_TRUE(lines[1].endsWith(kEllipsis));
}

} // namespace
