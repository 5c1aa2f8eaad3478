/*
 * Checks the message record CMsgInfo: its starting values, how a server message fills it, and the
 * paths, times and notice texts it derives. ServerMessage builds a JSON message with every field
 * the parser tests need, and a test overrides just the members it cares about. Each test makes its
 * own records and shares no state with the others, so they run in any order.
 */
#include "data/msg_info.h"
#include "test_record_context.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

namespace {

QJsonObject ServerMessage(const QJsonObject& extra, const QByteArray& content = R"({"msgType":0,"text":[{"txt":"hi"}]})")
{
    QJsonObject object{
        {"sessionId", "12-34"},
        {"msgId", 4503599627370497.0},
        {"sender", "123"},
        {"sendTime", 1700000000123LL},
        {"content", QString::fromLatin1(content.toBase64())},
    };
    // insert replaces the value of a key already present, so extra wins over the defaults: passing
    // msgId as a string drops the number set above.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        object.insert(it.key(), it.value());
    }
    return object;
}

} // namespace

TEST(MsgInfoTest, Defaults)
{
    const CMsgInfo msg;
    EXPECT_EQ(msg.msgType, -1);
    EXPECT_EQ(msg.parentMsgId, -1);
    EXPECT_EQ(msg.sendState, 1);
    EXPECT_EQ(msg.sessType, -1);
    EXPECT_EQ(msg.fileInfo.fileState, -1);
    EXPECT_EQ(msg.fileInfo.compress, 2);
    EXPECT_EQ(msg.fileInfo.fileSize, 0);
    EXPECT_TRUE(msg.reqId.isNull());
    EXPECT_TRUE(msg.content.isNull());
    // A null QString is also empty, so isEmpty alone would not tell the two apart; sessionId must
    // be empty without being null, unlike reqId and content.
    EXPECT_TRUE(msg.sessionId.isEmpty());
    EXPECT_FALSE(msg.sessionId.isNull());
    EXPECT_FALSE(msg.receipt.isNull());
    EXPECT_FALSE(msg.contentParsed);
    EXPECT_TRUE(msg.IsContentValid());
}

TEST(MsgInfoTest, ParseFromServerJson)
{
    CMsgInfo msg;
    msg.senderName = QStringLiteral("Bob"); // set before by the caller; must survive
    msg.isDelete = true;
    msg.ParseFromJson(ServerMessage({{"receipt", QJsonObject{{"5", true}, {"7", false}, {"x", true}}}}));
    EXPECT_EQ(msg.sessionId, "12-34");
    EXPECT_EQ(msg.msgId, 4503599627370497.0);
    EXPECT_EQ(msg.sender, 123);
    EXPECT_EQ(msg.sendTime, 1700000000123);
    // The message carries no isDelete member, yet the true set beforehand has to be reset by the
    // parse, while senderName is left alone.
    EXPECT_FALSE(msg.isDelete);
    EXPECT_EQ(msg.senderName, "Bob");
    // Three receipts go in and two come out: the key "x" is not a number and is dropped.
    EXPECT_EQ(msg.receiptMap, (QMap<qint64, bool>{{5, true}, {7, false}}));
    EXPECT_EQ(msg.receipt, "-");
    EXPECT_TRUE(msg.contentParsed);
    EXPECT_EQ(msg.text, "hi");
    // The stored content is not the text that was sent: parsing adds isDraft as null, and the keys
    // stand in sorted order.
    EXPECT_EQ(msg.content, R"({"isDraft":null,"msgType":0,"text":[{"txt":"hi"}]})");

    CMsgInfo without;
    without.receipt = QStringLiteral("stored");
    without.ParseFromJson(ServerMessage({}));
    EXPECT_TRUE(without.receiptMap.isEmpty());
    EXPECT_EQ(without.receipt, "stored");
}

TEST(MsgInfoTest, IdsAndTimesKeepEveryDigit)
{
    CMsgInfo msg;
    // The same fields as strings. 4503599627370497 is 2^52 + 1, which a double still holds
    // exactly, and the sender does not fit in 32 bits.
    msg.ParseFromJson(ServerMessage({{"msgId", "4503599627370497"}, {"sender", "7000000000123"},
        {"sendTime", QJsonValue(QStringLiteral("1700000000123"))}}));
    EXPECT_EQ(msg.msgId, 4503599627370497.0);
    EXPECT_EQ(msg.sender, 7000000000123);
    EXPECT_EQ(msg.sendTime, 1700000000123);
}

TEST(MsgInfoTest, ContentThatIsNotJsonIsKeptAndMarked)
{
    CMsgInfo msg;
    msg.ParseFromJson(ServerMessage({}, "not json at all"));
    EXPECT_EQ(msg.content, "not json at all");
    EXPECT_EQ(msg.contentError, ContentError::NotJson);
    EXPECT_FALSE(msg.IsContentValid());
    EXPECT_EQ(msg.segments.size(), 1u);
    EXPECT_FALSE(msg.text.isEmpty());
}

TEST(MsgInfoTest, Base64ContentIsUtf8)
{
    CMsgInfo msg;
    msg.content = QString::fromUtf8(R"({"text":[{"txt":"中文"}]})");
    EXPECT_EQ(QByteArray::fromBase64(msg.GetBase64Content().toLatin1()), msg.content.toUtf8());
}

TEST(MsgInfoTest, LocalFilePathPrefersAnExistingUnpackedFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CMsgInfo msg;
    msg.fileInfo.filePath = dir.filePath("Docs.zip");
    msg.fileInfo.folderPath = dir.filePath("Docs");
    msg.fileInfo.isFolder = true;
    EXPECT_EQ(msg.GetLocalFilePath(), msg.fileInfo.filePath); // folder not unpacked
    ASSERT_TRUE(QDir(dir.path()).mkdir("Docs"));
    EXPECT_EQ(msg.GetLocalFilePath(), msg.fileInfo.folderPath);
    msg.fileInfo.isFolder = false;
    EXPECT_EQ(msg.GetLocalFilePath(), msg.fileInfo.filePath);
}

TEST(MsgInfoTest, SendTimeTextDropsTheMilliseconds)
{
    CMsgInfo msg;
    // Built in local time, so the expected text holds in any time zone. 59.999 seconds must be cut
    // off, not rounded up to 08:06.
    const QDateTime local(QDate(2024, 3, 9), QTime(8, 5, 59, 999));
    msg.sendTime = local.toMSecsSinceEpoch();
    EXPECT_EQ(msg.GetSendTimeStr(), "2024/03/09 08:05");
}

TEST(MsgInfoTest, OperationNoticeContent)
{
    const std::vector<QString> texts{"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"};
    // The position in texts decides the language: 0 to 3 fill zh-cn, zh-hk, en-us and ja, and 4 to
    // 7 fill the same languages in that order inside "others".
    EXPECT_EQ(CMsgInfo::BuildOptNoticeContent(7000000000123, 3, texts),
        R"({"en-us":[{"txt":"a2"}],"ja":[{"txt":"a3"}],"msgType":21,"optType":3,)"
        R"("others":[{"gids":[7000000000123]},{"en-us":[{"txt":"a6"}]},{"zh-cn":[{"txt":"a4"}]},)"
        R"({"zh-hk":[{"txt":"a5"}]},{"ja":[{"txt":"a7"}]}],"zh-cn":[{"txt":"a0"}],"zh-hk":[{"txt":"a1"}]})");
    // Seven texts instead of eight give an empty string, not a partial notice.
    EXPECT_EQ(CMsgInfo::BuildOptNoticeContent(1, 3, std::vector<QString>(texts.begin(), texts.end() - 1)), "");
}

TEST(MsgInfoTest, CopiesShareSegmentsAndOwnEverythingElse)
{
    CMsgInfo msg;
    msg.content = R"({"msgType":0,"text":[{"txt":"a"}]})";
    msg.ParseContent();
    msg.receiptMap.insert(5, false);
    msg.atGidToName.push_back({5, "Bob"});

    CMsgInfo copy = msg;
    // Both records point at the same segment object, so a change made through one would show in
    // the other.
    EXPECT_EQ(copy.segments.front().get(), msg.segments.front().get());
    copy.receiptMap.insert(5, true);
    copy.atGidToName[0].atName = QStringLiteral("Ann");
    copy.senderInfo.chsName = QStringLiteral("x");
    EXPECT_FALSE(msg.receiptMap.value(5));
    EXPECT_EQ(msg.atGidToName[0].atName, "Bob");
    EXPECT_TRUE(msg.senderInfo.chsName.isEmpty());
}
