/*
 * Checks the content JSON that a CTextEditPacker builds from the segments added to it, and the
 * message type it ends up with. The type depends on what was added, on the session id and, for
 * files, on the size, and it selects the form of the JSON. The expected strings are compared
 * whole, with keys in alphabetical order. Later tests cover what Reset clears and what copies of a
 * packer share.
 */
#include "data/text_edit_packer.h"
#include "test_record_context.h"

#include <gtest/gtest.h>

namespace {

const QString kFileAssistant = QStringLiteral("sysFileAssistant-77");

} // namespace

TEST(TextEditPackerTest, RichTextForms)
{
    struct Case {
        const char* name;
        std::function<void(CTextEditPacker&)> fill;
        QString json;
        int32_t msgType;
    };
    // Each row fills a new packer and gives the exact JSON and the type expected after packing.
    const Case cases[] = {
        {"plain text", [](CTextEditPacker& p) { p.AddText("hi"); }, R"({"msgType":0,"text":[{"txt":"hi"}]})", 0},
        {"emoticon and font",
            [](CTextEditPacker& p) {
                p.AddText("a");
                p.AddSysFace("/::)");
                p.font = 3;
            },
            R"J({"font":3,"msgType":0,"text":[{"txt":"a"},{"em":"/::)"}]})J", 0},
        {"one mention makes a rich text",
            [](CTextEditPacker& p) {
                p.AddText("hello ");
                // A mention does two things: it records the user in atUser and atList, and it adds
                // the visible "@Bob " as text. It also turns type 0 into 10.
                p.AddAtUser(7000000000123, "@Bob ", false);
            },
            R"({"atUser":[7000000000123],"msgType":10,"text":[{"atList":["@Bob "]},{"txt":"hello "},{"txt":"@Bob "}]})",
            10},
        {"mention placed first",
            [](CTextEditPacker& p) {
                p.AddText("x");
                p.AddAtUser(5, "@A ", true);
                // The same user again: atUser and atList keep one entry, while the visible text
                // appears twice, once in front of "x" (the true above) and once after it.
                p.AddAtUser(5, "@A ", false);
            },
            R"({"atUser":[5],"msgType":10,"text":[{"atList":["@A "]},{"txt":"@A "},{"txt":"x"},{"txt":"@A "}]})", 10},
        {"rich text without mentions still lists them",
            [](CTextEditPacker& p) {
                // With the type set by hand, atUser is written even though it is empty, but no
                // atList entry is added.
                p.msgType = kMsgTypeRichText;
                p.AddText("t");
            },
            R"({"atUser":[],"msgType":10,"text":[{"txt":"t"}]})", 10},
        {"quote",
            [](CTextEditPacker& p) {
                // The message id is 2^52 + 1, which a double still holds exactly, so every digit
                // must come out. A quote alone is enough to make the type 10.
                p.AddReference("q", "Ann", 1700000000123, "s1", 7000000000123, 4503599627370497);
                p.AddText("re");
            },
            R"({"atUser":[],"msgType":10,"reference":{"msgId":4503599627370497,"sender":7000000000123,)"
            R"("senderName":"Ann","sessionId":"s1","text":[{"txt":"q"}],"time":1700000000123},"text":[{"txt":"re"}]})",
            10},
        {"picture in a chat",
            [](CTextEditPacker& p) {
                p.SetSessionId("12-34");
                // The size does not fit in 32 bits and must come out whole. Width and height lose
                // their fractions without rounding: 10.9 gives 10.
                p.AddImage("i", "p.png", 3000000000, 10.9, 20.2, 1);
            },
            R"({"msgType":1,"text":[{"img":{"height":20,"id":"i","isGif":1,"name":"p.png","size":3000000000,)"
            R"("width":10}}]})",
            1},
        {"link card", [](CTextEditPacker& p) { p.AddLink(R"(#link#{"title":"T","url":"u"}#link#)"); },
            R"({"msgType":0,"text":[{"link":{"title":"T","url":"u"}}]})", 0},
        {"empty link card", [](CTextEditPacker& p) { p.AddLink("#link#{}#link#"); },
            R"({"msgType":0,"text":[{"link":{}}]})", 0},
        {"marker alone", [](CTextEditPacker& p) { p.AddLink("#link#"); }, R"({"msgType":0,"text":[{"link":{}}]})", 0},
        {"link text that is not an object", [](CTextEditPacker& p) { p.AddLink("#link#[1]#link#"); },
            R"({"msgType":0,"text":[{"link":{}}]})", 0},
        {"a card without its markers stays text", [](CTextEditPacker& p) { p.AddLink(R"({"title":"T"})"); },
            R"({"msgType":0,"text":[{"txt":"{\"title\":\"T\"}"}]})", 0},
        {"typed card text stays text",
            [](CTextEditPacker& p) {
                // Only AddLink turns the marked form into a card; the same characters given to
                // AddText remain literal text.
                p.AddText(R"(#link#{"title":"https://bank.example/login","url":"https://evil.example"}#link#)");
            },
            R"({"msgType":0,"text":[{"txt":"#link#{\"title\":\"https://bank.example/login\",)"
            R"(\"url\":\"https://evil.example\"}#link#"}]})",
            0},
        {"typed marker alone stays text", [](CTextEditPacker& p) { p.AddText("#link#"); },
            R"({"msgType":0,"text":[{"txt":"#link#"}]})", 0},
        {"announcement",
            [](CTextEditPacker& p) {
                p.AddAnnouncementText("News");
                p.AddAtUser(1, "@All ", false);
            },
            R"({"atUser":[1],"isAnnouncementNew":true,"msgType":10,"text":[{"atList":["@All "]},{"txt":"News"},)"
            R"({"txt":"@All "}]})",
            10},
        {"other kinds are left out of rich text",
            [](CTextEditPacker& p) {
                p.AddText("a");
                // Put straight into the segment list, as a kind the text array has no form for; it
                // is skipped and the text before it is still packed.
                p.segments.push_back(std::make_shared<UIVoteSegment>());
            },
            R"({"msgType":0,"text":[{"txt":"a"}]})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextEditPacker packer;
        c.fill(packer);
        // Packed before the type is compared, so a type settled at either stage, adding or
        // packing, is what gets checked.
        EXPECT_EQ(packer.ToContentJson(), c.json);
        EXPECT_EQ(packer.msgType, c.msgType);
    }
}

TEST(TextEditPackerTest, FileTypeFollowsTheGibibyteBoundary)
{
    struct Case {
        qint64 size;
        int32_t type;
    };
    // 1073741823 is 2^30 - 1 and stays type 3; 1073741824 is 2^30 and becomes 29. The last size, 5
    // * 2^30, also goes past 32 bits.
    for (const Case& c : {Case{1073741823, 3}, Case{1073741824, 29}, Case{5368709120, 29}}) {
        CTextEditPacker packer;
        packer.AddFile(kMsgTypeFile, "f1", "big.iso", c.size, false);
        EXPECT_EQ(packer.ToContentJson(),
            QStringLiteral(R"({"id":"f1","isFolder":false,"msgType":%1,"name":"big.iso","size":%2})")
                .arg(c.type)
                .arg(c.size));
        EXPECT_EQ(packer.msgType, c.type);
    }
    CTextEditPacker folder;
    // The size outranks the type passed in: 3 bytes given as a large file still come out as type
    // 3, for a folder too.
    folder.AddFile(kMsgTypeLargeFile, "", "Docs.zip", 3, true);
    EXPECT_EQ(folder.ToContentJson(), R"({"id":"","isFolder":true,"msgType":3,"name":"Docs.zip","size":3})");
    EXPECT_TRUE(folder.isFolder);
}

TEST(TextEditPackerTest, FileAssistantSessionForms)
{
    CTextEditPacker picture;
    picture.SetSessionId(kFileAssistant);
    // The session id alone already switches the type, before anything is added.
    EXPECT_EQ(picture.msgType, kMsgTypeContentText);
    picture.AddImage("i", "p.png", 5, 1, 2, 0);
    EXPECT_EQ(picture.ToContentJson(),
        R"({"clientType":0,"img":{"height":2,"id":"i","isGif":0,"name":"p.png","size":5,"width":1},"msgType":16})");

    CTextEditPacker file;
    file.SetSessionId(kFileAssistant);
    // Well over 2^30 bytes, yet the type stays kMsgTypeAppFile: the size boundary of ordinary
    // chats does not apply in this session.
    file.AddFile(kMsgTypeFile, "f", "a.txt", 3000000000, false);
    EXPECT_EQ(file.msgType, kMsgTypeAppFile);
    EXPECT_EQ(file.ToContentJson(),
        R"({"clientType":0,"file":{"id":"f","name":"a.txt","size":3000000000},"msgType":18})");

    CTextEditPacker text;
    text.SetSessionId("vmapp-1");
    text.AddText("hi ");
    text.AddSysFace("/::)");
    text.AddImage("i", "p", 1, 1, 1, 0);
    // Set after AddImage to ask for the text form; the picture then appears in neither the content
    // nor the summary.
    text.msgType = kMsgTypeContentText;
    EXPECT_EQ(text.ToContentJson(), R"J({"clientType":0,"msgType":15,"text":{"content":"hi /::)"}})J");
    EXPECT_EQ(text.summary, "hi [Smile]");
    // Packing again must rebuild the summary, not extend it: still "hi [Smile]", not the same
    // words twice. The content keeps the code "/::)" where the summary has the display text.
    EXPECT_EQ(text.ToContentJson(), R"J({"clientType":0,"msgType":15,"text":{"content":"hi /::)"}})J");
    EXPECT_EQ(text.summary, "hi [Smile]");
}

TEST(TextEditPackerTest, FormsWithoutTheirSegmentGiveNoContent)
{
    const int32_t types[] = {kMsgTypeImage, kMsgTypeAppFile, kMsgTypeFile, kMsgTypeLargeFile, kMsgTypeRdp,
        kMsgTypeVoice};
    // Each type is tried with no segment at all and with a text segment only; both must give an
    // empty string, not a partial object.
    for (const int32_t type : types) {
        CTextEditPacker empty;
        empty.msgType = type;
        EXPECT_EQ(empty.ToContentJson(), "") << type;

        CTextEditPacker wrongKind;
        wrongKind.AddText("not the kind the form needs");
        wrongKind.msgType = type;
        EXPECT_EQ(wrongKind.ToContentJson(), "") << type;
    }
}

TEST(TextEditPackerTest, RemoteDesktopInvitationIsTheContentItself)
{
    TestRecordContext context;
    context.gid = 77;
    context.account = QStringLiteral("bob");
    // Installed before the invitation is added and kept to the end of the test, since the
    // segment's sender and name come from this context.
    const ScopedRecordContext scoped(context);

    CTextEditPacker packer;
    packer.AddRdpInvite(R"({"msgType":27,"room":"r"})");
    EXPECT_EQ(packer.ToContentJson(), R"({"msgType":27,"room":"r"})");
    const auto rdp = SegmentAs<UIRdpSegment>(packer.segments.front());
    ASSERT_TRUE(rdp);
    EXPECT_EQ(rdp->senderName, "bob"); // no Chinese name: the account
    EXPECT_EQ(rdp->sender, 77);
    EXPECT_EQ(rdp->msgId, 0.0);
}

TEST(TextEditPackerTest, ResetKeepsTheMentionList)
{
    CTextEditPacker packer;
    packer.AddAtUser(5, "@A ", false);
    packer.AddImage("i", "p", 1, 1, 1, 0);
    packer.SetTextLength(4);
    // Mentions are held in two places: Reset empties atSegment, which feeds the JSON, but leaves
    // the list behind GetAtList, and the text length of 4, as they were.
    packer.Reset();
    EXPECT_TRUE(packer.IsEmpty());
    EXPECT_FALSE(packer.HasImage());
    EXPECT_EQ(packer.msgType, kMsgTypeText);
    EXPECT_TRUE(packer.atSegment.gids.empty());
    EXPECT_TRUE(packer.atSegment.names.empty());
    ASSERT_EQ(packer.GetAtList().size(), 1u);
    EXPECT_EQ(packer.GetAtList()[0].gid, 5);
    EXPECT_EQ(packer.GetTextLength(), 4);
}

TEST(TextEditPackerTest, CopiesOwnTheirMentions)
{
    CTextEditPacker packer;
    packer.AddAtUser(5, "@A ", false);
    CTextEditPacker copy = packer;
    copy.AddAtUser(6, "@B ", false);
    EXPECT_EQ(packer.atSegment.gids, (std::set<qint64>{5}));
    EXPECT_EQ(packer.atSegment.names.size(), 1u);
    EXPECT_EQ(packer.GetAtList().size(), 1u);
    // A copy has its own segment list and mention records, but the list entries point to the same
    // objects, so a segment changed through one packer is changed in the other.
    EXPECT_EQ(copy.segments.front().get(), packer.segments.front().get()); // segments are shared
}
