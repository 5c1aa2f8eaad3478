// Session reads, the cached values of the side files, drafts, and the unsent, SMS and
// special-state reads.

#include "session_store_reads_fixture.h"

#include <QFile>
#include <QJsonDocument>

namespace {

// Sets the values by which the session reads filter and sort. The view bound uiMaxMsgId is left
// unset, which SessionReads relies on.
CSessionInfo Session(const QString& id, qint64 firstMsgId, qint64 maxMsgId, qint64 activeTime)
{
    CSessionInfo info;
    info.sessionId = id;
    info.firstMsgId = firstMsgId;
    info.maxMsgId = maxMsgId;
    info.activeTime = activeTime;
    return info;
}

std::vector<QString> SessionIds(const std::vector<CSessionInfo>& sessions)
{
    std::vector<QString> ids;
    for (const CSessionInfo& session : sessions) {
        ids.push_back(session.sessionId);
    }
    return ids;
}

} // namespace

// Compares three ways to read sessions: the recent list filters and sorts by activity, the list by
// ids follows the request, and the single read reports whether the session exists.
TEST_F(SessionStoreReadsTest, SessionReads)
{
    CSessionInfo big = Session(QStringLiteral("r3"), 1, 9, 300);
    // One member id is beyond the signed 32-bit range, so the member and administrator lists are
    // checked for whole ids after being stored and read.
    big.members = {10, 3000000003};
    big.adminList = {3000000003};
    ASSERT_TRUE(Proxy().SaveSessionList({Session(QStringLiteral("r1"), 1, 5, 100), Session(QStringLiteral("r2"), 3, 3, 200), big},
                                        false));

    // A session whose first and highest ids are equal has nothing to show.
    const std::vector<CSessionInfo> recent = Proxy().GetRecentSessInfoList();
    // r2 has 3 as both first and highest id and is dropped. The others are ordered by activity
    // time, 300 before 100.
    EXPECT_EQ(SessionIds(recent), (std::vector<QString>{QStringLiteral("r3"), QStringLiteral("r1")}));
    EXPECT_EQ(recent[0].members, (std::set<qint64>{10, 3000000003}));
    EXPECT_EQ(recent[0].adminList, (std::set<qint64>{3000000003}));
    EXPECT_EQ(recent[0].uiMaxMsgId, 9); // an unset view bound reads as the highest id

    // A read by ids does not apply the filter of the recent list, so r2 is returned here. The
    // unknown id is skipped without leaving a gap.
    EXPECT_EQ(SessionIds(Proxy().GetSessInfoList({QStringLiteral("r2"), QStringLiteral("none"), QStringLiteral("r1")})),
              (std::vector<QString>{QStringLiteral("r2"), QStringLiteral("r1")}));
    CSessionInfo one;
    ASSERT_TRUE(Proxy().GetSessionInfo(QStringLiteral("r3"), one));
    EXPECT_EQ(one.maxMsgId, 9);
    EXPECT_FALSE(Proxy().GetSessionInfo(QStringLiteral("none"), one));
}

// A sticky setting is a text and a version under a key. GetStickSession returns the text as
// stored, and GetRemoveStickJson builds a new text without one session.
TEST_F(SessionStoreReadsTest, StickyValues)
{
    QString text = QStringLiteral("kept");
    qint64 version = -1;
    EXPECT_FALSE(Proxy().GetStickSession(QStringLiteral("k"), text, version));
    // This call returns true even for an unknown key, so its result does not tell whether anything
    // was found; the unchanged outputs do.
    EXPECT_TRUE(Proxy().GetRemoveStickJson(QStringLiteral("k"), QStringLiteral("a"), text, version));
    EXPECT_EQ(text, QStringLiteral("kept"));

    // The settings are JSON texts inside a JSON file. The three keys cover a complete entry, one
    // without a version and one whose text cannot be parsed.
    WriteFile(CommonPath(QStringLiteral("stickySession.store")),
              R"({"k":{"str":"{\"a\":1,\"b\":2}","ver":7},"noVer":{"str":"{}"},"bad":{"str":"not json","ver":3}})");
    // The file was written behind the open store, which would go on using the values it loaded
    // earlier.
    Reopen();

    ASSERT_TRUE(Proxy().GetStickSession(QStringLiteral("k"), text, version));
    EXPECT_EQ(text, QStringLiteral(R"({"a":1,"b":2})"));
    EXPECT_EQ(version, 7);
    // Reset first, because an entry without a version counts as found and leaves the number as the
    // caller passed it.
    version = -1;
    ASSERT_TRUE(Proxy().GetStickSession(QStringLiteral("noVer"), text, version));
    EXPECT_EQ(version, -1);
    EXPECT_FALSE(Proxy().GetStickSession(QStringLiteral("missing"), text, version));

    struct Case {
        QString key;
        QString sessionId;
        QJsonObject json; // empty: the text is left as passed
        qint64 version;
    };
    // Removing a from {a, b} leaves b, and removing the unknown c leaves both. The two failures
    // differ: a missing key changes neither output, while a text that is not JSON still delivers
    // its version 3.
    const Case cases[] = {
        {QStringLiteral("k"), QStringLiteral("a"), QJsonObject{{QStringLiteral("b"), 2}}, 7},
        {QStringLiteral("k"), QStringLiteral("c"), QJsonObject{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}, 7},
        {QStringLiteral("missing"), QStringLiteral("a"), {}, -1},
        {QStringLiteral("bad"), QStringLiteral("a"), {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + "/" + c.sessionId.toStdString());
        QString json = QStringLiteral("kept");
        qint64 ver = -1;
        EXPECT_TRUE(Proxy().GetRemoveStickJson(c.key, c.sessionId, json, ver));
        EXPECT_EQ(ver, c.version);
        if (c.json.isEmpty()) {
            EXPECT_EQ(json, QStringLiteral("kept"));
        } else {
            // The result is compared as an object so that the check does not depend on the layout
            // of the text.
            EXPECT_EQ(QJsonDocument::fromJson(json.toUtf8()).object(), c.json);
            EXPECT_TRUE(json.contains(QLatin1Char('\n'))); // indented
        }
    }
    // The stored setting is not changed by building the text.
    ASSERT_TRUE(Proxy().GetStickSession(QStringLiteral("k"), text, version));
    EXPECT_EQ(text, QStringLiteral(R"({"a":1,"b":2})"));
}

// Mute settings are looked up by their full key, prefix included. An entry is found if it is an
// object with a text.
TEST_F(SessionStoreReadsTest, MuteValues)
{
    WriteFile(CommonPath(QStringLiteral("sessMuteInfo.store")),
              R"({"mute:s1":{"str":"{\"mute\":1}","ver":"12"},"mute:s2":{},"mute:s3":"text"})");
    Reopen();
    struct Case {
        QString key;
        bool found;
        QString text;
        qint64 version;
    };
    // The version is stored as the string "12" and must be read as the number 12. An object
    // without a text, a plain string in place of the object and an absent key all count as not
    // found, and then neither output is written.
    const Case cases[] = {
        {QStringLiteral("mute:s1"), true, QStringLiteral(R"({"mute":1})"), 12},
        {QStringLiteral("mute:s2"), false, QStringLiteral("kept"), -1},
        {QStringLiteral("mute:s3"), false, QStringLiteral("kept"), -1},
        {QStringLiteral("mute:s4"), false, QStringLiteral("kept"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QString text = QStringLiteral("kept");
        qint64 version = -1;
        EXPECT_EQ(Proxy().GetSessIsMute(c.key, text, version), c.found);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(version, c.version);
    }
}

// Stores a configuration as JSON and reads it back as separate values. The same store is used for
// all cases, so each one must fully replace the one before.
TEST_F(SessionStoreReadsTest, SensitiveWords)
{
    struct Case {
        QString json;
        bool on;
        int32_t mode;
        QVector<QString> words;
        qint64 version;
    };
    // The version may be a string or a number. 9007199254740993 is 2 to the power of 53 plus 1,
    // which a double would round to 9007199254740992, so it must be read as an integer. The switch
    // has to be a number: "1" as a string counts as off. The second case has no words and must not
    // show x and y from the first.
    const Case cases[] = {
        {QStringLiteral(R"({"onOff":1,"interceptMode":2,"words":["x","y"],"version":"12"})"), true, 2,
         {QStringLiteral("x"), QStringLiteral("y")}, 12},
        {QStringLiteral(R"({"onOff":0,"interceptMode":1,"version":9007199254740993})"), false, 1, {}, 9007199254740993},
        {QStringLiteral(R"({"onOff":"1"})"), false, 0, {}, 0},
        {QStringLiteral("{}"), false, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        ASSERT_TRUE(Proxy().SetSensitiveWordsInfo(c.json));
        SentiveWordsInfo info;
        ASSERT_TRUE(Proxy().GetSensitiveWordsInfo(info));
        EXPECT_EQ(info.onOff, c.on);
        EXPECT_EQ(info.interceptMode, c.mode);
        EXPECT_EQ(info.words, c.words);
        EXPECT_EQ(info.version, c.version);
    }
}

TEST_F(SessionStoreReadsTest, DraftsSurviveTheirRead)
{
    // Without a draft file the result is an empty map.
    EXPECT_TRUE(Proxy().GetSessDraftList().empty());
    const QString path = CommonPath(QStringLiteral("draft.store"));
    // The file is read without reopening the store, unlike the sticky and mute files. It contains
    // s1 twice, and the first entry wins, so "ignored" must not appear.
    WriteFile(path, R"({"draft":[
        {"sessId":"s1","msgList":[{"content":"plain words","jsonContent":"{\"text\":[{\"txt\":\"plain words\"}]}",
          "msgType":0,"atGidToName":[{"atGid":3000000005,"atName":"Ann"},{"atGid":7,"atName":"Bo"}]}]},
        {"sessId":"s2","msgList":[{"content":"","jsonContent":"{\"name\":\"dir.zip\"}","msgType":3,"fileId":"f-1",
          "fileName":"dir","filePath":"/p/dir.zip","folderPath":"/p/dir"},{"content":"second","jsonContent":"not json"}]},
        {"sessId":"s1","msgList":[{"content":"ignored"}]}]})");

    // The second pass repeats all checks, because a read that consumed the drafts or the file
    // would pass the first time.
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        const std::map<QString, std::vector<CMsgInfo>> drafts = Proxy().GetSessDraftList();
        ASSERT_EQ(drafts.size(), 2U);
        const std::vector<CMsgInfo>& s1 = drafts.at(QStringLiteral("s1"));
        ASSERT_EQ(s1.size(), 1U);
        EXPECT_EQ(s1[0].sessionId, QStringLiteral("s1"));
        // The visible text comes from "content", while the message content comes from
        // "jsonContent" with a draft mark added to it.
        EXPECT_EQ(s1[0].text, QStringLiteral("plain words"));
        EXPECT_TRUE(QJsonDocument::fromJson(s1[0].content.toUtf8()).object().value(QStringLiteral("isDraft")).toBool());
        ASSERT_EQ(s1[0].atGidToName.size(), 2U);
        EXPECT_EQ(s1[0].atGidToName[0].atGid, 3000000005);
        EXPECT_EQ(s1[0].atGidToName[1].atName, QStringLiteral("Bo"));
        EXPECT_TRUE(s1[0].contentParsed);

        const std::vector<CMsgInfo>& s2 = drafts.at(QStringLiteral("s2"));
        ASSERT_EQ(s2.size(), 2U);
        EXPECT_EQ(s2[0].msgType, kMsgTypeFile);
        // A folder path in the draft is what makes the file a folder, even though the file to be
        // sent is a zip archive. The second message has no such path and is none.
        EXPECT_TRUE(s2[0].fileInfo.isFolder);
        EXPECT_EQ(s2[0].fileInfo.folderPath, QStringLiteral("/p/dir"));
        EXPECT_EQ(s2[0].fileInfo.filePath, QStringLiteral("/p/dir.zip"));
        EXPECT_EQ(s2[0].fileInfo.fileId, QStringLiteral("f-1"));
        // Content that cannot be parsed is replaced by an object with just the draft mark, so the
        // message is kept and later code still gets valid JSON.
        EXPECT_EQ(QJsonDocument::fromJson(s2[1].content.toUtf8()).object(),
                  (QJsonObject{{QStringLiteral("isDraft"), true}}));
        EXPECT_FALSE(s2[1].fileInfo.isFolder);
        EXPECT_EQ(s2[1].msgType, 0);
        // The drafts stay on disk until they are saved again: a crash must not lose them.
        EXPECT_TRUE(QFile::exists(path));
    }
}

// Unsent messages are selected by the message they were written after, with both ends of the range
// included, and returned in the order of their send times.
TEST_F(SessionStoreReadsTest, UnsentMessagesByParentRange)
{
    const QString s = QStringLiteral("it's"); // a quote is data, not SQL
    const qint64 sender = 3000000004;
    // The message id is the negative send time, so a row with time 3 has id -3 and can be told
    // from sent messages, whose ids in these tests are not negative.
    const auto addUnsent = [&](qint64 parent, qint64 sendTime, int32_t msgType, const QString& reqId) {
        Exec(QStringLiteral("INSERT INTO t_unsend_msg(sessionId, parentMsgId, msgId, sender, sendTime, content, "
                            "searchStr, msgType, sendState, reqId) VALUES(?,?,?,?,?,?,'',?,2,?)"),
             {s, parent, -sendTime, sender, sendTime, TextContent({QStringLiteral("u")}), msgType, reqId});
    };
    // Inserted in an order that matches neither the parents nor the times. Parent 30 is outside
    // the range of 10 to 20, while 10 and 20 are on its two ends.
    addUnsent(30, 1, kMsgTypeText, QStringLiteral("{u30}"));
    addUnsent(10, 3, kMsgTypeImage, QStringLiteral("{u16}"));
    addUnsent(20, 2, kMsgTypeVideo, QStringLiteral("{u13}"));
    addUnsent(15, 4, kMsgTypeText, QStringLiteral("{u15}"));
    // Its parent 15 is within the range, so the session filter alone keeps it out.
    Exec(QStringLiteral("INSERT INTO t_unsend_msg(sessionId, parentMsgId, msgId, sender, sendTime, content, searchStr, "
                        "msgType, sendState, reqId) VALUES('other', 15, -9, 1, 9, '{}', '', 0, 1, '{o}')"));
    // The file rows carry the request ids of the image and the video. The state and path checked
    // below can come from no other row.
    Exec(QStringLiteral("INSERT INTO t_file(sessionId, msgId, fileId, filePath, fileState, imgWidth, imgHeight, reqId) "
                        "VALUES(?, -3, 'i', '$RecvPath$/image/u.png', 6, 100, 80, '{u16}'), "
                        "(?, -2, 'v', '/v.mp4', 6, 0, 0, '{u13}')"),
         {s, s});

    std::vector<CMsgInfo> msgs;
    ASSERT_TRUE(Proxy().GetUnsendMsgInfoList(s, 10, 20, msgs));
    ASSERT_EQ(msgs.size(), 3U);
    EXPECT_EQ(msgs[0].reqId, QStringLiteral("{u13}")); // send time order, whatever the parent
    EXPECT_EQ(msgs[1].reqId, QStringLiteral("{u16}"));
    EXPECT_EQ(msgs[2].reqId, QStringLiteral("{u15}"));
    EXPECT_EQ(msgs[1].parentMsgId, 10);
    EXPECT_EQ(msgs[1].msgId, -3.0);
    EXPECT_EQ(msgs[1].sender, sender);
    EXPECT_EQ(msgs[1].sendState, 2);
    EXPECT_EQ(msgs[1].sessionId, s);
    // The image's file was found and its placeholder replaced by the user folder.
    EXPECT_EQ(msgs[1].fileInfo.filePath, UserDir() + QStringLiteral("/image/u.png"));
    EXPECT_EQ(msgs[1].fileInfo.fileState, 6);
    EXPECT_EQ(msgs[0].fileInfo.filePath, QString()); // videos are not looked up by request id
}

// Collects the SMS messages of one sender across sessions, newest first. Deleted ones are
// included, id 0 is not, and 9.5 is read as 9.
TEST_F(SessionStoreReadsTest, SmsMessagesOfASender)
{
    const qint64 sender = 3000000006;
    Store({QStringLiteral("a"), 5, kMsgTypeSms, TextContent({QStringLiteral("sms a")}), sender});
    Store({QStringLiteral("b"), 9.5, kMsgTypeSms, TextContent({QStringLiteral("sms b")}), sender, 0, true});
    Store({QStringLiteral("b"), 0, kMsgTypeSms, TextContent({QStringLiteral("sms 0")}), sender});
    Store({QStringLiteral("b"), 7, kMsgTypeText, TextContent({QStringLiteral("text")}), sender});
    // 2000000006 is a different sender that differs from the wanted one by a round number; its
    // message 8 would appear between 9 and 5.
    Store({QStringLiteral("b"), 8, kMsgTypeSms, TextContent({QStringLiteral("other")}), sender - 1000000000});

    std::vector<CMsgInfo> msgs;
    ASSERT_TRUE(Proxy().GetSMSMsgInfoList(sender, msgs));
    EXPECT_EQ(Ids(msgs), (std::vector<double>{9, 5}));
    EXPECT_EQ(msgs[0].sessionId, QStringLiteral("b"));
    EXPECT_TRUE(msgs[0].isDelete);
    EXPECT_EQ(msgs[0].sender, sender);
    // Unlike the other reads, this one leaves the content unparsed: there are no segments, and the
    // text is a copy of the raw JSON.
    EXPECT_FALSE(msgs[0].contentParsed);
    EXPECT_TRUE(msgs[0].segments.empty());
    EXPECT_EQ(msgs[1].content, TextContent({QStringLiteral("sms a")}));
    EXPECT_EQ(msgs[1].text, msgs[1].content); // what the SMS history page reads
}

// Returns the messages of a session whose read state is still 0. Message 2 has state 1 and is left
// out, and message 4 belongs to s2.
TEST_F(SessionStoreReadsTest, OutstandingSpecialReads)
{
    Exec(QStringLiteral("INSERT INTO t_special_msg_state VALUES('s1', 1, 0), ('s1', 2, 1), ('s1', 3, 0), ('s2', 4, 0)"));
    // The list starts with one empty entry to show that the read appends: its id 0 stays in front
    // of 1 and 3.
    std::vector<CMsgInfo> msgs(1);
    ASSERT_TRUE(Proxy().GetSpecialMsgStateList(QStringLiteral("s1"), msgs));
    ASSERT_EQ(msgs.size(), 3U);
    EXPECT_EQ(Ids(msgs), (std::vector<double>{0, 1, 3}));
    EXPECT_EQ(msgs[1].sessionId, QStringLiteral("s1"));
    EXPECT_EQ(msgs[1].readState, 0);
    // The state table has no message type or content, so both keep the values of a new object and
    // a caller cannot treat the entry as a full message.
    EXPECT_EQ(msgs[1].msgType, kMsgTypeNone);
    EXPECT_TRUE(msgs[1].content.isEmpty());
}
