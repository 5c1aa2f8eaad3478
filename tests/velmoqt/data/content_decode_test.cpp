#include "client_utils/user_texts.h"
#include "data/msg_info.h"
#include "segment_text.h"
#include "test_record_context.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QString kUnknown = QStringLiteral("[Unknown Message! Please update client to view]");
constexpr qint64 kSelf = 77;

struct DecodeCase {
    const char* name;
    QString content;
    std::vector<std::string> segments;
    QString summary;
    int32_t msgType; // after decoding
    ContentError error = ContentError::None;
    QString sessionId = QStringLiteral("12-77");
    qint64 sender = 5;
    int32_t presetType = kMsgTypeNone;
};

QString Base64(const char* json)
{
    return QString::fromLatin1(QByteArray(json).toBase64());
}

std::vector<DecodeCase> Cases()
{
    const QString chatRecord = QStringLiteral(R"({"msgType":12,"title":"T","list":[{"sender":5,"senderName":"Bob",)"
                                              R"("sendTime":9,"sessType":1,"content":"%1"}]})")
                                   .arg(Base64(R"({"msgType":0,"text":[{"txt":"hi"}]})"));
    return {
        {"text", R"({"msgType":0,"text":[{"txt":"a"}]})", {"txt(a)"}, "a", 0},
        {"text picture text", R"({"msgType":1,"text":[{"txt":"x"},{"img":{"id":"i1","name":"p.png","width":10.7,)"
                              R"("height":20}},{"txt":"y"}]})",
            {"txt(x)", "txt(\n)", "img(i1 10x20)", "txt(\ny)"}, "x[image]y", 1},
        {"mention form drops a repeated @-name",
            R"({"msgType":10,"atUser":[5,"6"],"text":[{"atList":["@Bob "]},{"txt":"@Bob "},{"txt":"@Bob hello"}]})",
            {"txt(@Bob )", "txt(hello)", "at(5,6,|@Bob ,)"}, "@Bob hello", 10},
        {"mention form drops repeats from the left without overlaps",
            R"({"msgType":10,"atUser":[],"text":[{"txt":"@a@a"},{"txt":"@a@a@a x@a@"}]})",
            {"txt(@a@a)", "txt(@a x@a@)", "at(|)"}, "@a@a@a x@a@", 10},
        {"quote goes first", R"({"msgType":10,"atUser":[],"reference":{"senderName":"Ann","time":5,"sender":7,)"
                             R"("msgId":12345,"sessionId":"s1","text":[{"txt":"q"}]},"text":[{"txt":"re"}]})",
            {"ref(Ann:q)", "txt(re)", "at(|)"}, "re", 10},
        {"kind -2 decodes like 10", R"J({"msgType":-2,"atUser":[9],"text":[{"txt":"t"},{"em":"/::)"}]})J",
            {"txt(t)", "em(/::))", "at(9,|)"}, "t[Smile]", -2},
        {"link run", R"({"msgType":0,"text":[{"link":{"title":"Doc","url":"https://x","action":2}}]})",
            {"link(Doc|https://x|2)"}, "[link]", 0},
        {"file", R"({"msgType":3,"name":"a.txt","size":12,"id":"f1"})", {"file(a.txt 12 f1)"}, "[File] a.txt", 3},
        {"folder", R"({"msgType":3,"name":"Docs.zip","isFolder":true,"size":3,"id":"f2"})", {"folder(Docs 3 f2)"},
            "[Folder] Docs", 3},
        {"kind 14 is a file", R"({"msgType":14,"name":"b","size":1,"fileId":"f3"})", {"file(b 1 f3)"}, "[File] b", 14},
        {"large file keeps its size", R"({"msgType":29,"name":"big.iso","size":5368709120,"id":"f4"})",
            {"file(big.iso 5368709120 f4)"}, "[File] big.iso", 29},
        {"voice", R"({"msgType":4,"id":"v","time":3.7})", {}, "[Voice]", 4},
        {"video", R"({"msgType":13,"id":"v"})", {}, "[Video]", 13},
        {"call", R"({"msgType":23})", {}, "[Voice/video call]", 23},
        {"pop-up", R"({"msgType":5,"title":"T","text":[{"txt":"body"}]})", {"txt(body)"}, "T", 5},
        {"pop-up without title", R"({"msgType":6,"text":[{"txt":"b"}]})", {"txt(b)"}, "", 6},
        {"sms", R"({"msgType":7,"text":[{"txt":"a"},{"txt":"b"}]})", {}, "ab", 7},
        {"chat history", chatRecord, {"rec(T:1)"}, "[Chat history]", 12},
        {"empty chat history", R"({"msgType":12,"title":"T","list":[]})", {"rec(T:0)"}, "", 12},
        {"emoticon text", R"J({"msgType":15,"text":{"content":"hi /::) there"}})J",
            {"txt(hi )", "em(/::))", "txt( there)"}, "hi [Smile] there", 15},
        {"picture", R"({"msgType":16,"img":{"id":"i","name":"n.png","width":3,"height":4,"size":3000000000}})",
            {"img(i 3x4)"}, "[Image]", 16},
        {"app news", R"({"msgType":17,"mpnews":[{"title":"t1","digest":"d1","mediaId":"m","articleId":"a1"},)"
                     R"({"title":"t2","digest":"d2"}]})",
            {"news(t1,t2,)"}, "t1\nd1", 17},
        {"app file", R"({"msgType":18,"file":{"name":"n","size":2,"id":"f"}})", {"file(n 2 f)"}, "[File] n", 18},
        {"link card", R"({"msgType":19,"exlink":[{"title":"t","url":"u","digest":"d"}]})", {"news(t,)"}, "t\nd", 19},
        {"link card of the daily report", R"({"msgType":19,"exlink":[{"title":"t","digest":"d","subTitle":"s"}]})",
            {"news(t,)"}, "Report Reminder", 19, ContentError::None, "sysDailyReportAssistant-1"},
        {"multilingual link card", R"({"msgType":19,"exlink":[{"title":"t","digest":"d",)"
                                   R"("multilingual":"{\"simplified\":\"zh\",\"english\":\"en\"}"}]})",
            {"news(t,)"}, "t\nzh", 19},
        {"own recall", R"({"msgType":20,"text":[{"txt":"x"}]})", {"txt(x)"}, "You recalled a message", 20,
            ContentError::None, "12-77", kSelf},
        {"poll notice", R"({"msgType":21,"optType":2,"simplified":[{"txt":"voted","voteId":3,"title":"Lunch"}]})",
            {"opt(2,3,Lunch,)"}, "voted", 21},
        {"poll", R"({"msgType":22,"title":"Lunch","deadLine":99})", {"vote(0,Lunch,99)"}, "[Poll] Lunch", 22},
        {"mail from its card", R"({"msgType":25,"exlink":[{"title":"","digest":"dg"}],"url":"u"})", {"mail16()"},
            "dg", 25},
        {"mail", R"({"msgType":25,"title":"Hi","sender":"boss","timex":5})", {"mail16(Hi)"}, "Hi", 25},
        {"location", R"({"msgType":26,"title":"Office"})", {}, "[Location message] Office", 26},
        {"remote desktop", R"({"msgType":27,"x":1})", {"rdp"}, "[Remote Desktop]", 27},
        {"network disk", R"({"msgType":28,"text":[{"operationInfo":{"itemId":"d1","itemName":"n",)"
                         R"("itemSize":5000000000,"itemType":2}}]})",
            {"disk(n 5000000000 d1 2)"}, "[Network disk] n", 28},
        {"online doc", R"({"msgType":30,"text":[{"operationInfo":{"fileId":"o","docUrlName":"Plan","fileSize":7}}]})",
            {"doc(Plan 7 o)"}, "[Online Doc] Plan", 30},
        {"online doc, flat layout", R"({"msgType":30,"text":[{"fileId":"o","docUrlName":"Plan","fileSize":7}]})",
            {"doc(Plan 7 o)"}, "[Online Doc] Plan", 30},
        {"nested message", R"({"msgType":0,"text":{"msgType":15,"text":{"content":"in"}}})", {"txt(in)"}, "in", 0},
        {"type set by the stored row", R"({"text":[{"txt":"a"}]})", {"txt(a)"}, "a", 1, ContentError::None,
            "12-77", 5, kMsgTypeTextImage},

        {"unknown kind 2", R"({"msgType":2,"x":1})", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown, 2,
            ContentError::UnknownType},
        {"unknown kind 31", R"({"msgType":31})", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown, 31,
            ContentError::UnknownType},
        {"no kind at all", R"({"text":[{"txt":"a"}]})", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown, -1,
            ContentError::UnknownType},
        {"not JSON", "{oops", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown, 0, ContentError::NotJson,
            "12-77", 5, kMsgTypeText},
        {"JSON array", "[1,2]", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown, -1, ContentError::NotJson},
        {"empty content", "", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown, 3, ContentError::NotJson, "12-77",
            5, kMsgTypeFile},
        {"picture without img", R"({"msgType":16,"id":"x"})", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown, 16,
            ContentError::MissingFields},
        {"news without articles", R"({"msgType":17,"mpnews":[]})", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown,
            17, ContentError::MissingFields},
        {"app file without file", R"({"msgType":18})", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown, 18,
            ContentError::MissingFields},
        {"link card without cards", R"({"msgType":19})", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown, 19,
            ContentError::MissingFields},
        {"network disk without item", R"({"msgType":28,"text":[]})", {"txt(" + kUnknown.toStdString() + ")"},
            kUnknown, 28, ContentError::MissingFields},
        {"text without runs", R"({"msgType":0,"text":[]})", {"txt(" + kUnknown.toStdString() + ")"}, kUnknown, 0,
            ContentError::MissingFields},
    };
}

class ContentDecodeTest : public ::testing::Test {
protected:
    ContentDecodeTest() : m_context(Context()) {}

    static TestRecordContext Context()
    {
        TestRecordContext context;
        context.gid = kSelf;
        return context;
    }

    static CMsgInfo Decoded(const QString& content, int32_t presetType = kMsgTypeNone, double msgId = 100.0)
    {
        CMsgInfo msg;
        msg.sessionId = QStringLiteral("12-77");
        msg.msgId = msgId;
        msg.msgType = presetType;
        msg.content = content;
        msg.ParseContent();
        return msg;
    }

private:
    ScopedRecordContext m_context;
};

} // namespace

TEST_F(ContentDecodeTest, ContentTable)
{
    for (const DecodeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        CMsgInfo msg;
        msg.sessionId = c.sessionId;
        msg.msgId = 100.0;
        msg.sender = c.sender;
        msg.senderName = QStringLiteral("Bob");
        msg.msgType = c.presetType;
        msg.content = c.content;
        msg.ParseContent();
        EXPECT_EQ(msg.msgType, c.msgType);
        EXPECT_EQ(SegmentTexts(msg.segments), c.segments);
        EXPECT_EQ(msg.text, c.summary);
        EXPECT_EQ(static_cast<int>(msg.contentError), static_cast<int>(c.error));
        EXPECT_TRUE(msg.contentParsed);
        for (const UISegmentPtr& segment : msg.segments) {
            const int kind = KindNumber(segment);
            EXPECT_EQ(segment->type, kind == 25 ? 16 : kind) << SegmentText(segment);
        }
        if (c.error != ContentError::None) {
            EXPECT_EQ(msg.content, c.content) << "content that did not decode is kept as received";
        } else {
            EXPECT_TRUE(QJsonDocument::fromJson(msg.content.toUtf8()).isObject());
        }
    }
}

TEST_F(ContentDecodeTest, RecallByAnotherUserNamesTheSender)
{
    CMsgInfo msg;
    msg.sender = 5;
    msg.senderName = QStringLiteral("Bob");
    msg.content = R"({"msgType":20,"text":[{"txt":"x"}]})";
    msg.ParseContent();
    EXPECT_EQ(msg.text, "Bob Recalled a message");
}

TEST_F(ContentDecodeTest, DirectionControlsInNamesStayOutOfSummariesAndFileNames)
{
    // A right-to-left override in a name would turn the words after it around, and in a file name
    // would show "invoicexe.pdf" for "invoice...exe".
    const QString rlo = QString(QChar(0x202e));
    CMsgInfo recall;
    recall.sender = 5;
    recall.senderName = "Eve" + rlo + QString(QChar(0x2066));
    recall.content = R"({"msgType":20,"text":[{"txt":"x"}]})";
    recall.ParseContent();
    EXPECT_EQ(recall.text, "Eve Recalled a message");

    struct Case {
        const char* content;
        const char* summary;
    };
    const Case cases[] = {
        {"{\"msgType\":3,\"id\":\"f1\",\"name\":\"invoice\u202efdp.exe\"}", "[File] invoicefdp.exe"},
        {"{\"msgType\":3,\"id\":\"f1\",\"isFolder\":true,\"name\":\"Docs\u200f\u202b.zip\"}", "[Folder] Docs"},
        {"{\"msgType\":18,\"file\":{\"id\":\"f2\",\"name\":\"a\u2067b\u2069\u061c.txt\"}}", "[File] ab.txt"},
    };
    for (const Case& c : cases) {
        CMsgInfo msg;
        msg.msgId = 4294967301.0;
        msg.content = QString::fromUtf8(c.content);
        msg.ParseContent();
        EXPECT_EQ(msg.text, QString::fromUtf8(c.summary)) << c.content;
        ASSERT_EQ(msg.segments.size(), 1u) << c.content;
        const auto* file = dynamic_cast<const UIFileSegment*>(msg.segments.front().get());
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(file->name.contains(rlo)) << c.content;
        // The cards show the file facts' name.
        EXPECT_FALSE(msg.fileInfo.fileName.contains(rlo)) << c.content;
    }
}

TEST_F(ContentDecodeTest, EveryNameAMessageCarriesEntersWithoutDirectionControls)
{
    const auto clean = [](const QString& text) {
        return std::none_of(text.begin(), text.end(), ClientUtils::IsBidiControl);
    };
    const QByteArray record = QByteArray(R"({"msgType":12,"title":"T‮T","list":[{"sender":5,)"
                                         R"("senderName":"B‮ob","sendTime":9,"sessType":1,"content":")") +
                              QByteArray(R"({"msgType":3,"name":"in‮fdp.exe","id":"f9"})").toBase64() +
                              QByteArray(R"("}]})");
    const QByteArray contents[] = {
        R"({"msgType":16,"img":{"id":"i1","name":"p‮gnp.exe","width":1,"height":1}})",
        R"({"msgType":1,"text":[{"img":{"id":"i1","name":"p‮gnp.exe","width":1,"height":1}}]})",
        R"({"msgType":28,"text":[{"operationInfo":{"itemId":"n1","itemName":"n‮fdp.exe","itemSize":7}}]})",
        R"({"msgType":30,"text":[{"operationInfo":{"fileId":"d1","docUrlName":"d‮fdp.exe"},)"
        R"("docOwnerName":"O‮wner"}]})",
        R"({"msgType":17,"mpnews":[{"title":"N‮ews","digest":"d","articleId":"a"}]})",
        R"({"msgType":19,"exlink":[{"title":"L‮ink","url":"https://x","digest":"d"}]})",
        R"({"msgType":25,"title":"M‮ail","sender":"S‮ender","timex":1})",
        R"({"msgType":22,"title":"P‮oll","deadLine":1,"voteId":3})",
        R"({"msgType":21,"english":[{"txt":"x","title":"V‮ote","voteId":3}]})",
        R"({"msgType":10,"atUser":[],"reference":{"senderName":"Q‮uoted","time":5,"sender":7,"msgId":1,)"
        R"("sessionId":"s1","text":[{"txt":"q"}]},"text":[{"txt":"re"}]})",
        R"({"msgType":0,"text":[{"link":{"title":"C‮lick","url":"https://x","action":0}}]})",
        R"({"msgType":26,"title":"P‮lace"})",
        R"({"msgType":5,"title":"B‮roadcast","text":[{"txt":"body"}]})",
        record,
    };
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.toStdString());
        TestRecordContext english;
        english.langVariant = QStringLiteral("english");
        const ScopedRecordContext scoped(english);
        CMsgInfo msg;
        msg.msgId = 4294967301.0;
        msg.content = QString::fromUtf8(content);
        msg.ParseContent();
        EXPECT_TRUE(msg.IsContentValid());
        EXPECT_TRUE(clean(msg.text)) << msg.text.toStdString();
        EXPECT_TRUE(clean(msg.fileInfo.fileName)) << msg.fileInfo.fileName.toStdString();
        for (const UISegmentPtr& segment : msg.segments) {
            EXPECT_TRUE(clean(QString::fromStdString(SegmentText(segment)))) << SegmentText(segment);
            if (const auto doc = SegmentAs<UIOnlineDocSegment>(segment)) {
                EXPECT_EQ(doc->ownerName, "Owner");
            }
            if (const auto mail = SegmentAs<UIEntMailSegment>(segment)) {
                EXPECT_EQ(mail->sender, "Sender");
            }
            if (const auto history = SegmentAs<UIRecordSegment>(segment)) {
                ASSERT_EQ(history->records.size(), 1u);
                EXPECT_EQ(history->records.front().senderName, "Bob");
                EXPECT_EQ(history->records.front().summary, "[File]infdp.exe");
            }
        }
    }
}

TEST_F(ContentDecodeTest, ContentIsRewrittenCompactWithSortedKeysAndTheDraftFlag)
{
    const CMsgInfo msg = Decoded(R"({ "text": [ { "txt": "hi" } ] })", kMsgTypeText);
    EXPECT_EQ(msg.content, R"({"isDraft":null,"text":[{"txt":"hi"}]})");
    const CMsgInfo popup = Decoded(R"({"msgType":5,"text":[{"txt":"b"}]})");
    EXPECT_EQ(popup.content, R"({"isDraft":null,"msgType":5,"text":[{"txt":"b"}],"title":null})");
    const CMsgInfo ids = Decoded(R"({"msgType":10,"atUser":[1234567890123456789],"text":[{"txt":"a"}]})");
    EXPECT_EQ(ids.content, R"({"atUser":[1234567890123456789],"isDraft":null,"msgType":10,"text":[{"txt":"a"}]})");
}

TEST_F(ContentDecodeTest, ParsingTwiceChangesNothingUntilTheFlagIsCleared)
{
    CMsgInfo msg = Decoded(R"({"msgType":0,"text":[{"txt":"a"}]})");
    msg.content = R"({"msgType":0,"text":[{"txt":"b"}]})";
    msg.ParseContent();
    EXPECT_EQ(msg.text, "a");
    EXPECT_EQ(SegmentTexts(msg.segments), std::vector<std::string>{"txt(a)"});
    msg.SetContentParsed(false);
    msg.text.clear();
    msg.segments.clear();
    msg.ParseContent();
    EXPECT_EQ(msg.text, "b");
}

TEST_F(ContentDecodeTest, DraftKeepsTheSummaryUnchanged)
{
    CMsgInfo msg;
    msg.text = QStringLiteral("before");
    msg.content = R"({"msgType":0,"isDraft":true,"text":[{"txt":"a"}]})";
    msg.ParseContent();
    EXPECT_EQ(msg.text, "before");
    EXPECT_EQ(SegmentTexts(msg.segments), std::vector<std::string>{"txt(a)"});
}

TEST_F(ContentDecodeTest, MentionsAndQuoteFields)
{
    const CMsgInfo msg = Decoded(R"({"msgType":10,"atUser":[5],"reference":{"senderName":"Ann","time":1700000000123,)"
                                 R"("sender":7000000034,"msgId":"4503599627370497","sessionId":"s1",)"
                                 R"("text":[{"txt":"@Ann "},{"txt":"@Ann q"}]},"text":[{"txt":"re"}]})");
    ASSERT_EQ(msg.segments.size(), 3u);
    const auto quote = SegmentAs<UIReferenceSegment>(msg.segments.front());
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->time, 1700000000123);
    EXPECT_EQ(quote->sender, 7000000034);
    EXPECT_EQ(quote->msgId, 4503599627370497.0);
    EXPECT_EQ(quote->sessionId, "s1");
    EXPECT_EQ(quote->text, "@Ann q"); // the quote is read in the mention form too
    EXPECT_EQ(SegmentTexts(quote->segments), (std::vector<std::string>{"txt(@Ann )", "txt(q)"}));
}

TEST_F(ContentDecodeTest, ChatHistoryItems)
{
    const QString content =
        QStringLiteral(R"({"msgType":12,"title":"T","list":[{"sender":"5","senderName":"Bob","sendTime":9,)"
                       R"("sessType":1,"entLogoFilePath":"/l.png","content":"%1"},{"content":"%2"},{"content":"%3"}]})")
            .arg(Base64(R"({"msgType":0,"text":[{"txt":"hi"},{"em":"/::D"}]})"),
                Base64(R"({"msgType":3,"name":"a.zip","isFolder":true})"), Base64(R"({"msgType":29,"name":"b"})"));
    const CMsgInfo msg = Decoded(content);
    ASSERT_EQ(msg.segments.size(), 1u);
    const auto record = SegmentAs<UIRecordSegment>(msg.segments[0]);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->records.size(), 3u);
    const ChatRecordItem& first = record->records[0];
    EXPECT_EQ(first.sender, 5);
    EXPECT_EQ(first.senderName, "Bob");
    EXPECT_EQ(first.sendTime, 9);
    EXPECT_EQ(first.sessType, 1);
    EXPECT_EQ(first.entLogoFilePath, "/l.png");
    EXPECT_EQ(first.msgType, 0);
    EXPECT_EQ(first.content, R"({"msgType":0,"text":[{"txt":"hi"},{"em":"/::D"}]})");
    EXPECT_EQ(first.summary, "hi[Grin]");
    EXPECT_EQ(SegmentTexts(first.segments), (std::vector<std::string>{"txt(hi)", "em(/::D)"}));
    EXPECT_EQ(record->records[1].summary, "[Folder] a");
    EXPECT_EQ(record->records[2].summary, "[File]b");
}

TEST_F(ContentDecodeTest, FileFactsByKind)
{
    const CMsgInfo picture = Decoded(R"({"msgType":16,"img":{"id":"i","name":"n.png","width":3,"height":4,)"
                                     R"("size":3000000000}})");
    EXPECT_TRUE(picture.HasImage());
    EXPECT_EQ(picture.fileInfo.fileId, "i");
    EXPECT_EQ(picture.fileInfo.fileName, "n.png");
    EXPECT_EQ(picture.fileInfo.fileSize, 3000000000);
    EXPECT_EQ(picture.fileInfo.imgWidth, 3);
    EXPECT_EQ(picture.fileInfo.msgId, 100.0);
    EXPECT_EQ(picture.fileInfo.sessionId, "12-77");

    const CMsgInfo pictures = Decoded(R"({"msgType":1,"text":[{"img":{"id":"a","width":1}},{"txt":"x"},)"
                                      R"({"img":{"id":"b","name":"b.gif","width":8,"height":9}}]})");
    EXPECT_TRUE(pictures.HasImage());
    EXPECT_EQ(pictures.fileInfo.fileId, "b"); // the last picture wins
    EXPECT_EQ(pictures.fileInfo.imgHeight, 9);

    const CMsgInfo voice = Decoded(R"({"msgType":4,"file":{"name":"v.amr","id":"v1","size":10,"time":3.7}})");
    EXPECT_EQ(voice.fileInfo.fileName, "v.amr");
    EXPECT_EQ(voice.fileInfo.fileId, "v1");
    EXPECT_EQ(voice.fileInfo.time, 3);

    const CMsgInfo video = Decoded(R"({"msgType":13,"name":"m.mp4","id":"m","size":5,"time":8,"width":640,)"
                                   R"("height":480})");
    EXPECT_EQ(video.fileInfo.imgWidth, 640);
    EXPECT_EQ(video.fileInfo.imgHeight, 480);
    EXPECT_EQ(video.fileInfo.time, 8);

    const CMsgInfo folder = Decoded(R"({"msgType":3,"name":"Docs.zip","isFolder":true,"size":3,"id":"f2"})");
    EXPECT_TRUE(folder.fileInfo.isFolder);
    EXPECT_EQ(folder.fileInfo.fileName, "Docs");
    EXPECT_EQ(folder.fileInfo.compress, 2);

    const CMsgInfo large = Decoded(R"({"msgType":29,"name":"big.iso","size":5368709120,"id":"f4","compress":0,)"
                                   R"("hash":42})");
    EXPECT_EQ(large.fileInfo.fileSize, 5368709120);
    EXPECT_EQ(large.fileInfo.compress, 0);
    EXPECT_EQ(large.fileInfo.hash, 42);

    const CMsgInfo disk = Decoded(R"({"msgType":28,"text":[{"operationInfo":{"itemId":"d1","itemName":"n",)"
                                  R"("itemSize":5000000000,"itemType":2}}]})");
    EXPECT_EQ(disk.fileInfo.fileSize, 5000000000);
    EXPECT_TRUE(disk.fileInfo.isFolder);

    const CMsgInfo doc = Decoded(R"({"msgType":30,"text":[{"fileId":"o","docUrlName":"Plan","fileSize":7}]})");
    EXPECT_EQ(doc.fileInfo.fileId, "o");
    EXPECT_EQ(doc.fileInfo.fileName, "Plan");
    EXPECT_EQ(doc.fileInfo.fileSize, 7);
}

TEST_F(ContentDecodeTest, UnsentFileTypeFollowsItsSizeOnDiskAtTheGibibyte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Boundary {
        qint64 size;
        int32_t type;
        int32_t compress;
    };
    for (const Boundary& b : {Boundary{kLargeFileSize - 1, 3, 2}, Boundary{kLargeFileSize, 29, 0}}) {
        SCOPED_TRACE(b.size);
        const QString path = dir.filePath(QString::number(b.size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(b.size)); // sparse: no gibibyte is written
        file.close();

        CMsgInfo msg;
        msg.fileInfo.filePath = path;
        msg.content = R"({"msgType":3,"name":"big.bin","size":1,"isFolder":false})";
        msg.ParseContent();
        EXPECT_EQ(msg.msgType, b.type);
        EXPECT_EQ(msg.fileInfo.compress, b.compress);
        const QJsonObject content = QJsonDocument::fromJson(msg.content.toUtf8()).object();
        EXPECT_EQ(content.value("msgType").toInt(), b.type);
        EXPECT_EQ(content.value("compress").toInt(), b.compress);
        EXPECT_EQ(content.value("size").toVariant().toLongLong(), b.size);
        ASSERT_EQ(msg.segments.size(), 1u);
        EXPECT_EQ(SegmentAs<UIFileSegment>(msg.segments[0])->size, b.size);
    }
}

TEST_F(ContentDecodeTest, OperationNoticeTextFollowsLanguageAndListedUsers)
{
    const std::vector<QString> texts{"zh-all", "hk-all", "en-all", "ja-all", "zh-you", "hk-you", "en-you", "ja-you"};
    const QString poke = CMsgInfo::BuildOptNoticeContent(kSelf, 3, texts);

    // The listed user sees the "others" text of the interface language.
    TestRecordContext english;
    english.gid = kSelf;
    english.langCode = QStringLiteral("en-US");
    english.langVariant = QStringLiteral("english");
    {
        const ScopedRecordContext scoped(english);
        const CMsgInfo msg = Decoded(poke);
        EXPECT_EQ(msg.text, "en-you");
        ASSERT_EQ(msg.segments.size(), 1u);
        const auto notice = SegmentAs<UIOptSegment>(msg.segments[0]);
        EXPECT_EQ(notice->optType, 3);
        EXPECT_EQ(notice->text, "en-you");
    }
    // Everybody else sees the text under the language code.
    english.gid = 5;
    {
        const ScopedRecordContext scoped(english);
        EXPECT_EQ(Decoded(poke).text, "en-all");
    }
    // Each "gids" entry replaces the list before it: the entries after a list that leaves the user
    // out are not the user's.
    english.gid = kSelf;
    {
        const ScopedRecordContext scoped(english);
        const QString relisted = QStringLiteral(
            R"({"msgType":21,"en-us":[{"txt":"all"}],"others":[{"gids":[5,77]},{"en-us":[{"txt":"first"}]},)"
            R"({"gids":[5]},{"en-us":[{"txt":"second"}]}]})");
        EXPECT_EQ(Decoded(relisted).text, "first");
    }
    // Poll notices name their texts by the variant word.
    const CMsgInfo poll = Decoded(R"({"msgType":21,"english":[{"txt":"e"}],"simplified":[{"txt":"s"}],)"
                                  R"("unDisplay":true})");
    EXPECT_EQ(poll.text, "s");
    EXPECT_TRUE(SegmentAs<UIOptSegment>(poll.segments[0])->unDisplay);
}

TEST_F(ContentDecodeTest, PeerChosenNestingNeitherLoopsNorOverflows)
{
    // A message whose "file" sends decoding back to the same content.
    const CMsgInfo selfReferring = Decoded(R"({"msgType":0,"file":{"name":"x"}})");
    EXPECT_TRUE(selfReferring.contentParsed);

    QString deep = R"({"msgType":0,"text":[{"txt":"core"}]})";
    for (int level = 0; level < 500; ++level) {
        deep = QStringLiteral(R"({"msgType":0,"text":%1})").arg(deep);
    }
    const CMsgInfo nested = Decoded(deep);
    EXPECT_TRUE(nested.contentParsed);
    EXPECT_FALSE(nested.segments.empty()); // never silently empty
}

TEST_F(ContentDecodeTest, UntranslatedFormWritesThePlainSummary)
{
    CMsgInfo msg;
    msg.msgType = kMsgTypeText;
    msg.text = QStringLiteral("kept");
    QJsonObject content =
        QJsonDocument::fromJson(R"J({"text":[{"txt":"a"},{"em":"/::)"},{"img":{"id":"i"}}]})J").object();
    msg.BuildSegments(content, msg.plainInfo.segments, true);
    EXPECT_EQ(msg.plainInfo.text, "a[Sticker][image]");
    EXPECT_EQ(msg.text, "kept");
    EXPECT_EQ(msg.plainInfo.segments.size(), 3u);
}
