// The chat input's document cut into outgoing messages, and messages put back into it.

#include "chat_test_env.h"
#include "client_utils/gui/rich_text_render.h"
#include "client_utils/sensitive_words.h"
#include "data/msg_info.h"
#include "data/sys_face_table.h"
#include "ui/chat/widgets/input_packer.h"
#include "ui/chat/widgets/input_textedit.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ClientUtils;

// Two kinds of session: in a "g-" session a picture goes out together with the text before it,
// while the "sysFileAssistant-" session expects text and pictures as separate messages of types 15
// and 16. The numbers in both ids lie above 2^32 (4294967296), so an id cut to 32 bits would no
// longer match.
const QString kGroup = QStringLiteral("g-4294967311");
const QString kAssistant = QStringLiteral("sysFileAssistant-4294967300");

// One line per packer: "<msgType>:" and its segments, "|" between them.
QString Describe(const CTextEditPacker& packer)
{
    QStringList parts;
    // The first cast that succeeds describes the segment. A segment that matches none of them adds
    // no part, so in a failed comparison it shows only as a missing entry.
    for (const auto& seg : packer.GetSegments()) {
        if (auto ref = SegmentAs<UIReferenceSegment>(seg)) {
            parts << QStringLiteral("ref(%1,%2)").arg(ref->text, ref->senderName);
        } else if (auto image = SegmentAs<UIImageSegment>(seg)) {
            parts << QStringLiteral("img(%1,%2,%3x%4)").arg(image->name).arg(image->size).arg(image->width).arg(image->height);
        } else if (auto file = SegmentAs<UIFileSegment>(seg)) {
            // Files and folders share one segment type and differ by isFolder. A small file and a
            // folder both go out as type 3, so this prefix is what tells them apart in the
            // expected strings.
            parts << QStringLiteral("%1(%2,%3)").arg(file->isFolder ? "dir" : "file", file->name).arg(file->size);
        } else if (auto face = SegmentAs<UISysFaceSegment>(seg)) {
            parts << QStringLiteral("face(%1)").arg(face->code);
        } else if (auto rdp = SegmentAs<UIRdpSegment>(seg)) {
            parts << QStringLiteral("rdp");
        } else if (auto text = SegmentAs<UITxtSegment>(seg)) {
            // A line break is a text segment that holds a newline. Writing it as a backslash and
            // an n keeps each description on one line and is why the tables below contain '\\n'.
            parts << QStringLiteral("'%1'").arg(QString(text->text).replace('\n', "\\n"));
        }
    }
    return QStringLiteral("%1:%2").arg(packer.msgType).arg(parts.join('|'));
}

// Keeps the packers' order, so comparing two lists also checks the order of sending. A document
// with nothing to send gives an empty list.
QStringList DescribeAll(const std::vector<CTextEditPacker>& list)
{
    QStringList out;
    for (const auto& packer : list)
        out << Describe(packer);
    return out;
}

// A test fills m_edit, calls Pack() and compares the descriptions, then looks into m_packers for
// what they leave out, such as mention lists and paths. The members are public because the case
// lambdas reach them through a reference to this base class, which protected access would not
// allow from inside a TEST_F body.
class InputPackerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Runs before the loop over GetSysFaceList() further down, which must find a suitable face
        // or the last assertion fails. A fatal failure in SetUp() makes gtest skip the test body.
        InitSysFaceTable();
        ASSERT_TRUE(m_dir.isValid());
        m_edit.SetImageTempDir(m_dir.path());
        // The size appears as 40x20 in the expected strings. Both files hold the same pixels, so
        // only their names tell them apart.
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(Path("a.png")));
        ASSERT_TRUE(picture.save(Path("b.png")));
        QFile doc(Path("doc.txt"));
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        // Five bytes, the 5 in "file(doc.txt,5)".
        doc.write("hello");
        doc.close();
        // Takes the first face that has a file without "gif" in its name, so the tests depend on
        // no particular table entry. Expected strings use m_face.code, while the editor is given
        // m_face.file.
        for (const auto& face : GetSysFaceList()) {
            if (!face.file.isEmpty() && !face.file.contains("gif")) {
                m_face = face;
                break;
            }
        }
        ASSERT_FALSE(m_face.code.isEmpty());
    }
    void TearDown() override
    {
        // The switch and the word list are set through free functions and outlive the fixture.
        // Resetting them keeps the word "secret" from reaching later tests.
        SetSensitiveWordsOnOff(false);
        SetSensitiveWords({});
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // textCursor() returns a copy, but Qt moves the editor's own cursor along with text inserted
    // at its place, so calls in a row append. No key event is involved, so the editor's key
    // handling does not run.
    void Type(const QString& text) { m_edit.textCursor().insertText(text); }
    void NewLine() { m_edit.textCursor().insertBlock(); }

    // Runs the packer over the current document. The packers stay in m_packers until the next call
    // replaces them, and the packer's return code is handed out only when result is not null.
    // Sensitive words are skipped unless a test passes false for skipCheck.
    QStringList Pack(const QString& sessId = kGroup, bool skipCheck = true, int* result = nullptr)
    {
        std::vector<CTextEditPacker> out;
        const int code = InputPacker::GetTextEditPackerList(m_edit.document(), sessId, skipCheck, 2, out);
        if (result)
            *result = code;
        m_packers = out;
        return DescribeAll(out);
    }

    // A message to reply to. Its card is expected as "ref(quoted words,Li Na)", so the sender's
    // name comes from chsName and not from the account "lina".
    static CMsgInfo Quoted()
    {
        CMsgInfo msg;
        msg.msgId = 4294967401.0;
        msg.sessionId = kGroup;
        msg.sender = 4294967302;
        msg.senderInfo.account = QStringLiteral("lina");
        msg.senderInfo.chsName = QStringLiteral("Li Na");
        msg.sendTime = 1700000000000;
        msg.text = QStringLiteral("quoted words");
        return msg;
    }

    QTemporaryDir m_dir;
    CInputTextEdit m_edit;
    SysFaceInfo m_face;
    std::vector<CTextEditPacker> m_packers;
};

// Every case builds its content in an emptied editor and compares the complete list of messages,
// so an extra, missing or reordered message fails just like a wrong segment.
TEST_F(InputPackerTest, DocumentsBecomeMessagesInSendOrder)
{
    struct Case {
        const char* name;
        std::function<void(InputPackerTest&)> build;
        QString sessId;
        QStringList expected;
    };
    const QString face = m_face.code;
    const std::vector<Case> cases = {
        {"empty", [](InputPackerTest&) {}, kGroup, {}},
        {"only blanks", [](InputPackerTest& t) { t.Type("   "); }, kGroup, {}},
        {"text, file, text on one line: the file first",
            [](InputPackerTest& t) {
                // The file leaves first although it stands between the two texts. The texts then
                // share one message of type 0 but stay two segments, 'a' and 'b', because they
                // were never neighbours in the document.
                t.Type("a");
                t.m_edit.InsertFileObject(t.Path("doc.txt"));
                t.Type("b");
            },
            kGroup, {"3:file(doc.txt,5)", "0:'a'|'b'"}},
        {"two pictures: two messages, the first with the text before",
            [](InputPackerTest& t) {
                // A picture ends the message it is in: "x" travels with a.png, and b.png has to
                // open a second message.
                t.Type("x");
                t.m_edit.InsertImage(t.Path("a.png"));
                t.m_edit.InsertImage(t.Path("b.png"));
            },
            kGroup, {"1:'x'|img(a.png,%A,40x20)", "1:img(b.png,%B,40x20)"}},
        {"reply on its own line, then text: one message, no line break",
            [](InputPackerTest& t) {
                // The card is put on a line of its own, but the step from that line to the next
                // yields no '\n' segment, unlike the step between two lines of text further down.
                t.m_edit.InsertReplyObject(Quoted());
                t.Type("answer");
            },
            kGroup, {"10:ref(quoted words,Li Na)|'answer'"}},
        {"picture after a reply starts a new message",
            [](InputPackerTest& t) {
                // A reply message, type 10, takes the text after the card but not the picture,
                // which follows as a message of type 1 without any reference.
                t.m_edit.InsertReplyObject(Quoted());
                t.Type("see");
                t.m_edit.InsertImage(t.Path("a.png"));
            },
            kGroup, {"10:ref(quoted words,Li Na)|'see'", "1:img(a.png,%A,40x20)"}},
        {"file assistant: text, picture, text are three messages",
            [](InputPackerTest& t) {
                // In the group session above, text before a picture shares its message. Here each
                // run of text and each picture is sent alone, in document order.
                t.Type("one");
                t.m_edit.InsertImage(t.Path("a.png"));
                t.Type("two");
            },
            kAssistant, {"15:'one'", "16:img(a.png,%A,40x20)", "15:'two'"}},
        {"a mention adds its name without the trailing blank; the blank after it is text",
            [](InputPackerTest& t) {
                t.Type("hi ");
                // InsertAtObject() adds a plain blank after the mention. That blank and the typed
                // "ok" are one run of text, hence the segment ' ok', while the mention's own
                // segment is '@Li Na' with no blank.
                t.m_edit.InsertAtObject("@Li Na", 4294967302);
                t.Type("ok");
            },
            kGroup, {"0:'hi '|'@Li Na'|' ok'"}},
        {"emoticons, adjacent ones each",
            [](InputPackerTest& t) {
                // Qt joins neighbouring characters of equal format into one fragment, so two equal
                // faces can arrive as a single fragment of length 2. Counting fragments instead of
                // characters would lose one of them.
                t.m_edit.InsertSysFace(t.m_face.file);
                t.m_edit.InsertSysFace(t.m_face.file);
            },
            kGroup, {QString("0:face(%1)|face(%1)").arg(face)}},
        {"an empty first line gives a leading line break",
            [](InputPackerTest& t) {
                // The empty line has no text of its own, yet its line break must survive, or the
                // message would lose its first line.
                t.NewLine();
                t.Type("after");
            },
            kGroup, {"0:'\\n'|'after'"}},
        {"lines are joined by line breaks",
            [](InputPackerTest& t) {
                t.Type("a");
                t.NewLine();
                t.Type("b");
            },
            kGroup, {"0:'a'|'\\n'|'b'"}},
        {"a remote-help card is a message of its own",
            [](InputPackerTest& t) {
                // As with the file, the card is sent before the text that was typed ahead of it.
                t.Type("help");
                t.m_edit.InsertRemoteDesktopObject("eyJpZCI6MX0=");
            },
            kGroup, {"27:rdp", "0:'help'"}},
        {"a folder is a message of its own",
            [](InputPackerTest& t) { t.m_edit.InsertFolderObject(t.m_dir.path()); }, kGroup,
            {"3:dir(%D,0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_edit.clear();
        c.build(*this);
        QStringList expected = c.expected;
        // The marks are filled in here because the PNG sizes depend on the encoder and the
        // temporary folder has a random name. %D becomes the last part of the path: "/tmp/t-Ab12"
        // gives "t-Ab12".
        for (QString& e : expected) {
            e.replace("%A", QString::number(QFileInfo(Path("a.png")).size()));
            e.replace("%B", QString::number(QFileInfo(Path("b.png")).size()));
            e.replace("%D", m_dir.path().section('/', -1));
        }
        EXPECT_EQ(Pack(c.sessId), expected);
    }
}

// Text that shows nothing is no message, on one line or several; anything that shows makes the
// whole text a message, invisible marks and all.
TEST_F(InputPackerTest, TextThatShowsNothingIsNotSent)
{
    struct Case {
        const char* name;
        std::function<void(InputPackerTest&)> build;
        QStringList expected;
    };
    // The returned lambda keeps its own copy of the text. It runs in the loop below, long after
    // this call has ended, so a reference would dangle.
    const auto type = [](const QString& text) { return [text](InputPackerTest& t) { t.Type(text); }; };
    const std::vector<Case> cases = {
        {"spaces and tabs", type(QStringLiteral(" \t  ")), {}},
        {"right-to-left marks among spaces", type(QStringLiteral("  \u200f \u200f ")), {}},
        {"zero-width spaces and joiners", type(QStringLiteral("\u200b\u200c\u200d\u2060")), {}},
        {"embeddings, overrides, isolates, the Arabic mark, the byte-order mark",
         type(QStringLiteral("\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u061c\ufeff\u200e")), {}},
        {"wide spaces", type(QStringLiteral("\u3000\u2003\u00a0")), {}},
        {"blank lines",
         [](InputPackerTest& t) {
             // Three lines, none of which shows anything. The line breaks between them do not
             // count as content either.
             t.Type(QStringLiteral("  "));
             t.NewLine();
             t.Type(QStringLiteral("\u200f"));
             t.NewLine();
         },
         {}},
        {"a letter among them", type(QStringLiteral("\u200f a\u200b")), {QStringLiteral("0:'\u200f a\u200b'")}},
        {"a letter on a later line",
         [](InputPackerTest& t) {
             // The mark on the first line is gone from the result but its line break stays, giving
             // '\n' and then 'b'. In the case before this one the marks share a run with a letter
             // and are kept.
             t.Type(QStringLiteral("\u200f"));
             t.NewLine();
             t.Type(QStringLiteral("b"));
         },
         {QStringLiteral("0:'\\n'|'b'")}},
        {"a mention among them",
         [](InputPackerTest& t) {
             // The invisible run before the mention is dropped, while the blank that
             // InsertAtObject() adds behind the mention is kept as its own segment.
             t.Type(QStringLiteral("\u200f "));
             t.m_edit.InsertAtObject(QStringLiteral("@Li Na"), 4294967302);
         },
         {QStringLiteral("0:'@Li Na'|' '")}},
        {"an emoticon among them",
         [](InputPackerTest& t) {
             t.Type(QStringLiteral("\u200b"));
             t.m_edit.InsertSysFace(t.m_face.file);
         },
         {QStringLiteral("0:face(%1)").arg(m_face.code)}},
        {"a picture among them",
         [](InputPackerTest& t) {
             // The picture alone makes the message. The invisible run before it is dropped instead
             // of becoming a text segment in front of the image.
             t.Type(QStringLiteral("\u202e "));
             t.m_edit.InsertImage(t.Path("a.png"));
         },
         {QStringLiteral("1:img(a.png,%1,40x20)").arg(QFileInfo(Path("a.png")).size())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_edit.clear();
        c.build(*this);
        EXPECT_EQ(Pack(), c.expected);
    }
}

TEST_F(InputPackerTest, FileSizesDecideLargeFiles)
{
    // One byte below 1 GiB, exactly 1 GiB, and 3 GiB. The last is above 2^31, so a size held in a
    // signed 32-bit integer would come out negative.
    for (const qint64 size : {qint64(1073741823), qint64(1073741824), qint64(3221225472)}) {
        SCOPED_TRACE(size);
        QFile big(Path("big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(size)); // sparse
        big.close();
        m_edit.clear();
        m_edit.InsertFileObject(Path("big.bin"));
        const QStringList got = Pack();
        ASSERT_EQ(got.size(), 1);
        // The limit itself already counts as large: 1073741823 bytes give type 3 and 1073741824
        // bytes give type 29.
        EXPECT_EQ(got.first(), QString("%1:file(big.bin,%2)").arg(size >= 1073741824 ? 29 : 3).arg(size));
        EXPECT_EQ(m_packers.front().GetFilePath(), QFileInfo(Path("big.bin")).absoluteFilePath());
    }
    QFile::remove(Path("big.bin"));
}

TEST_F(InputPackerTest, MissingPictureStillSendsAnEmptyImage)
{
    m_edit.InsertImage(Path("a.png"));
    // Removed only after the insert, so the document still refers to a picture that the packer can
    // no longer read. One image message is still expected, with an empty name, zero sizes and no
    // path.
    ASSERT_TRUE(QFile::remove(Path("a.png")));
    EXPECT_EQ(Pack(), QStringList{"1:img(,0,0x0)"});
    EXPECT_TRUE(m_packers.front().GetFilePath().isEmpty());
}

// Mode 1 masks the word and returns 1; mode 2 leaves the text alone and returns 2. With the check
// skipped or switched off the text is unchanged and the code is 0. A message is packed in all four
// cases, so in mode 2 only the code tells the caller that a word was found.
TEST_F(InputPackerTest, SensitiveWordsByMode)
{
    SetSensitiveWords({QStringLiteral("secret")});
    struct Case {
        bool on;
        int mode;
        bool skip;
        QString text;
        int result;
    };
    const std::vector<Case> cases = {
        {true, 1, false, "a *** b", 1},
        {true, 2, false, "a secret b", 2},
        {true, 1, true, "a secret b", 0},
        {false, 1, false, "a secret b", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("mode %1 skip %2").arg(c.mode).arg(c.skip).toStdString());
        SetSensitiveWordsOnOff(c.on);
        SetSensitiveWordsInterceptMode(c.mode);
        m_edit.clear();
        Type("a secret b");
        // None of the expected codes is -1, so a result that was never written cannot pass.
        int result = -1;
        // The six letters of "secret" become three stars, so the mask does not follow the word's
        // length.
        EXPECT_EQ(Pack(kGroup, c.skip, &result), QStringList{"0:'" + c.text + "'"});
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(InputPackerTest, MentionsAndPathsDoNotLeakIntoTheNextMessage)
{
    // The mention and a.png form the first message, b.png alone the second. Mention list, path and
    // text length must therefore start afresh when the first picture closes its message.
    m_edit.InsertAtObject("@Li Na", 4294967302);
    m_edit.InsertImage(Path("a.png"));
    m_edit.InsertImage(Path("b.png"));
    Pack();
    ASSERT_EQ(m_packers.size(), 2u);
    ASSERT_EQ(m_packers[0].GetAtList().size(), 1u);
    EXPECT_EQ(m_packers[0].GetAtList().front().gid, 4294967302);
    EXPECT_TRUE(m_packers[1].GetAtList().empty());
    EXPECT_EQ(m_packers[1].GetFilePath(), Path("b.png"));
    // A length of 0 shows that neither the mention's name nor the blank after it was counted
    // again.
    EXPECT_EQ(m_packers[1].GetTextLength(), 0);
}

// What the packers send comes back into the input as the same content.
TEST_F(InputPackerTest, RoundTripsPerContentKind)
{
    // Each kind is packed, turned into content JSON, parsed as a received message, inserted into
    // the emptied editor and packed again. Both descriptions must match.
    const std::vector<std::pair<const char*, std::function<void(InputPackerTest&)>>> kinds = {
        {"text on two lines", [](InputPackerTest& t) { t.Type("one"); t.NewLine(); t.Type("two"); }},
        {"emoticon between text", [](InputPackerTest& t) {
             t.Type("a");
             t.m_edit.InsertSysFace(t.m_face.file);
             t.Type("b");
         }},
        {"mention", [](InputPackerTest& t) {
             t.m_edit.InsertAtObject("@Li Na", 4294967302);
             t.Type("hello");
         }},
    };
    for (const auto& [name, build] : kinds) {
        SCOPED_TRACE(name);
        m_edit.clear();
        build(*this);
        const QStringList first = Pack();
        // Only the first packer is put back, so content that split into several messages could not
        // compare equal.
        ASSERT_EQ(m_packers.size(), 1u);
        CMsgInfo msg;
        msg.sessionId = kGroup;
        msg.msgType = m_packers.front().msgType;
        msg.content = m_packers.front().ToContentJson();
        msg.msgType = m_packers.front().msgType;
        // Member ids and names travel in a list beside the content JSON and are in place before
        // ParseContent() runs.
        for (const AtUser& at : m_packers.front().GetAtList())
            msg.atGidToName.push_back({at.gid, at.name});
        msg.ParseContent();
        m_edit.clear();
        InputPacker::InsertMsgToInputEdit(&m_edit, msg);
        // Compares descriptions, where a mention is only its text. The member id is not part of
        // this check.
        EXPECT_EQ(Pack(), first);
    }
}

} // namespace
