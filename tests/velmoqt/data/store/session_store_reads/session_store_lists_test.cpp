// Later messages, the newest message of sessions, one message as JSON, neighbouring pictures and
// the batch of newest messages.

#include "session_store_reads_fixture.h"

#include <QJsonArray>

// Two reads of what follows message 100 are compared. GetLaterMsgInfoList goes upwards without a
// limit and keeps 100.5 as it is. GetIntIdLaterMsgInfoList goes downwards, leaves 100.5 out and
// takes a width. Both are strict, so 100 itself is in neither result, and both return deleted
// rows.
TEST_F(SessionStoreReadsTest, LaterMessagesKeepFractionsAndDeletedOnes)
{
    const QString s = QStringLiteral("s1");
    for (const double id : {99.0, 100.0, 100.5, 101.0, 102.0, 103.0, 104.0, 105.0, 106.0}) {
        Store({s, id});
    }
    // The flag is set on stored rows, because a deleted message stays in the table and later reads
    // must still hand it out.
    Exec(QStringLiteral("UPDATE t_history_msg SET isDelete = 1 WHERE msgId IN (101, 103)"));
    // The same id in another session would show up as a second 101 if a read forgot its session
    // filter.
    Store({QStringLiteral("other"), 101});

    std::vector<CMsgInfo> later;
    ASSERT_TRUE(Proxy().GetLaterMsgInfoList(s, 100, later));
    EXPECT_EQ(Ids(later), (std::vector<double>{100.5, 101, 102, 103, 104, 105, 106}));
    // Index 1 is message 101, since 100.5 takes index 0.
    EXPECT_TRUE(later[1].isDelete);

    std::vector<CMsgInfo> window;
    ASSERT_TRUE(Proxy().GetIntIdLaterMsgInfoList(s, 100, window, 5));
    // The last argument is a width in ids, not a number of rows: 5 from 100 gives the open range
    // 100 to 105, so 104 down to 101. A width of 2 leaves just 101.
    EXPECT_EQ(Ids(window), (std::vector<double>{104, 103, 102, 101}));
    window.clear();
    ASSERT_TRUE(Proxy().GetIntIdLaterMsgInfoList(s, 100, window, 2));
    EXPECT_EQ(Ids(window), (std::vector<double>{101}));
}

// The highest message that is not deleted stands for its session. In session a message 3 is
// deleted, so 2 is returned; b has nothing but a deleted message and drops out like the unknown
// session.
TEST_F(SessionStoreReadsTest, NewestMessageOfEachSession)
{
    // Above 2147483647, so a sender cut to a signed 32-bit number would be noticed.
    const qint64 bigSender = 3000000001;
    Store({QStringLiteral("a"), 2, 0, QString(), 10, 0, false, QStringLiteral("+")});
    Store({QStringLiteral("a"), 3, 0, QString(), 10, 0, true, QString()});
    Store({QStringLiteral("b"), 1, 0, QString(), 10, 0, true, QString()});
    Store({QStringLiteral("c"), 4, 0, QString(), 10, 0, false, QStringLiteral("5+;6")});
    Store({QStringLiteral("d"), 7.5, 0, QString(), bigSender, 0, false, QString()});

    std::vector<CMsgInfo> msgs;
    // The ids are passed out of alphabetical order to show that the result follows the request: d,
    // b, a, none, c comes back as d, a, c.
    ASSERT_TRUE(Proxy().GetLastMsgInfoList(
        {QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("none"), QStringLiteral("c")}, msgs));
    ASSERT_EQ(msgs.size(), 3U);
    EXPECT_EQ(msgs[0].sessionId, QStringLiteral("d"));
    EXPECT_EQ(msgs[0].msgId, 7.0); // without its fraction
    EXPECT_EQ(msgs[0].sender, bigSender);
    EXPECT_TRUE(msgs[0].receiptMap.isEmpty());
    EXPECT_EQ(msgs[1].sessionId, QStringLiteral("a"));
    EXPECT_EQ(msgs[1].msgId, 2.0);
    // The map holds one entry, under the signed-in gid that the fixture's SetUp installs. The
    // stored text "+" gives true, while "5+;6" of session c gives false.
    EXPECT_EQ(msgs[1].receiptMap, (QMap<qint64, bool>{{kOwnGid, true}}));
    EXPECT_EQ(msgs[1].receipt, QString()); // the text itself is not kept
    EXPECT_EQ(msgs[2].receiptMap, (QMap<qint64, bool>{{kOwnGid, false}}));
    EXPECT_TRUE(msgs[2].contentParsed);
}

// A successful read replaces the caller's object as a whole, and a failed one leaves it alone. The
// JSON text stored as content comes back as a nested object, not as a string.
TEST_F(SessionStoreReadsTest, OneMessageAsJson)
{
    const QString s = QStringLiteral("it's"); // a quote is data, not SQL
    Store({s, 42, 0, QStringLiteral(R"({"text":[{"txt":"hi"}],"n":1})"), 3000000001, 1700000000123, false,
           QStringLiteral("7+")});
    Store({s, 43, 0, QStringLiteral("not json")});

    // The extra key must be gone after the read, which the comparison of whole objects below
    // checks together with the exact set of keys.
    QJsonObject object{{QStringLiteral("before"), 1}};
    ASSERT_TRUE(Proxy().GetSessHistoryMsgInfoByMsgId(s, 42, object));
    EXPECT_EQ(object,
              (QJsonObject{{QStringLiteral("sessionId"), s},
                           {QStringLiteral("msgId"), 42},
                           {QStringLiteral("msgType"), 0},
                           {QStringLiteral("sender"), qint64(3000000001)},
                           {QStringLiteral("sendTime"), qint64(1700000000123)},
                           {QStringLiteral("content"),
                            QJsonObject{{QStringLiteral("text"), QJsonArray{QJsonObject{{QStringLiteral("txt"), QStringLiteral("hi")}}}},
                                        {QStringLiteral("n"), 1}}},
                           {QStringLiteral("isDelete"), 0},
                           {QStringLiteral("searchStr"), QString()},
                           {QStringLiteral("receipt"), QStringLiteral("7+")}}));

    // Two different failures share this object: message 44 does not exist, and message 43 exists
    // but its content cannot be parsed. Neither may remove the key or add one.
    QJsonObject untouched{{QStringLiteral("before"), 1}};
    EXPECT_FALSE(Proxy().GetSessHistoryMsgInfoByMsgId(s, 44, untouched));
    EXPECT_FALSE(Proxy().GetSessHistoryMsgInfoByMsgId(s, 43, untouched));
    EXPECT_EQ(untouched, (QJsonObject{{QStringLiteral("before"), 1}}));
}

// Moves from one picture to the next or previous one in a session. Image, text image and rich text
// messages count as pictures if they are not deleted and have a file path.
TEST_F(SessionStoreReadsTest, NeighbouringPictures)
{
    const QString s = QStringLiteral("s1");
    struct Row {
        double msgId;
        int32_t msgType;
        QString path;
        bool deleted;
    };
    const QString pic = QStringLiteral("/pics/%1.png");
    // One obstacle lies on each path: 9 is deleted, 11 has an empty path and 13 is a file message
    // although its path ends in .png. The path of 7 starts with a placeholder that the read must
    // replace.
    const Row rows[] = {
        {3, kMsgTypeImage, pic.arg(3), false},
        {7, kMsgTypeTextImage, QStringLiteral("$RecvPath$/image/7.png"), false},
        {9, kMsgTypeImage, pic.arg(9), true},
        {10, kMsgTypeImage, pic.arg(10), false},
        {11, kMsgTypeImage, QString(), false},
        {12, kMsgTypeRichText, pic.arg(12), false},
        {13, kMsgTypeFile, pic.arg(13), false},
        {15, kMsgTypeImage, pic.arg(15), false},
    };
    for (const Row& row : rows) {
        Store({s, row.msgId, row.msgType, QStringLiteral("{}"), 10, 0, row.deleted, QString()});
        // Qt binds a null QString as SQL NULL. Row 11 is meant to have an empty path, so null is
        // turned into an empty string first.
        StoreFile(s, row.msgId, row.path.isNull() ? QStringLiteral("") : row.path, 100);
    }
    // Session "other" has a usable picture under id 11, the very id whose path is empty in s1. A
    // file lookup by message id alone would return it for the step from 10.
    StoreFile(QStringLiteral("other"), 11, pic.arg(99), 100);
    Store({QStringLiteral("other"), 11, kMsgTypeImage});

    struct Case {
        const char* name;
        bool next;
        qint64 from;
        bool found;
        qint64 msgId;
        QString path;
    };
    // From 10 the next picture is 12, past 11, and from 12 it is 15, past 13. Backwards from 10 it
    // is 7, past the deleted 9. The start message itself is never the answer.
    const Case cases[] = {
        {"next skips an empty path", true, 10, true, 12, pic.arg(12)},
        {"next skips files", true, 12, true, 15, pic.arg(15)},
        {"no later picture", true, 15, false, -1, QStringLiteral("kept")},
        {"previous skips deleted ones", false, 10, true, 7, UserDir() + QStringLiteral("/image/7.png")},
        {"previous", false, 7, true, 3, pic.arg(3)},
        {"no earlier picture", false, 3, false, -1, QStringLiteral("kept")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with values no picture has, so the cases without a neighbour also
        // prove that a failed call writes neither of them.
        qint64 msgId = -1;
        QString path = QStringLiteral("kept");
        const bool found = c.next ? Proxy().GetNextImage(s, c.from, msgId, path) : Proxy().GetPreImage(s, c.from, msgId, path);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(msgId, c.msgId);
        EXPECT_EQ(path, c.path);
    }
}

// A request is answered from the store if its id range has no holes, and then yields the newest
// message of the range. Otherwise the request itself is handed back in the unresolved list, with
// the call still returning true.
TEST_F(SessionStoreReadsTest, BatchOfNewestMessages)
{
    StoreTexts(QStringLiteral("full"), 1, 10);
    StoreTexts(QStringLiteral("gappy"), 1, 10);
    Exec(QStringLiteral("DELETE FROM t_history_msg WHERE sessionId = 'gappy' AND msgId = 4"));

    // Message 4 is missing from "gappy", so its range 1 to 10 stays unresolved while 5 to 10 is
    // complete. For "none" even the single id 1 is missing.
    std::vector<SessMsgReq> reqs{{QStringLiteral("full"), 5, 10, 5, 2.5},
                                 {QStringLiteral("gappy"), 1, 10, 0, 0},
                                 {QStringLiteral("gappy"), 5, 10, 0, 0},
                                 {QStringLiteral("none"), 1, 1, 3, 1}};
    std::vector<CMsgInfo> msgs;
    std::vector<SessMsgReq> unresolved;
    ASSERT_TRUE(Proxy().GetSessLastestMsgInfoList(reqs, msgs, unresolved));
    ASSERT_EQ(msgs.size(), 2U);
    EXPECT_EQ(msgs[0].sessionId, QStringLiteral("full"));
    EXPECT_EQ(msgs[0].msgId, 10.0);
    EXPECT_EQ(msgs[1].sessionId, QStringLiteral("gappy"));
    ASSERT_EQ(unresolved.size(), 2U);
    EXPECT_EQ(unresolved[0].sessionId, QStringLiteral("gappy"));
    EXPECT_EQ(unresolved[0].from, 1.0);
    EXPECT_EQ(unresolved[1].sessionId, QStringLiteral("none"));
    // The kind and floor of a request must survive the trip, so that the caller can use the
    // returned request as it stands.
    EXPECT_EQ(unresolved[1].kind, 3);
    EXPECT_EQ(unresolved[1].floor, 1.0);

    // The shorter request type follows the same rule: 9 to 10 is complete and gives 10, but 3 to 5
    // lacks 4 and comes back, although message 5 itself is stored.
    std::vector<SessLatestMsgReq> shortReqs{{QStringLiteral("full"), 9, 10, true}, {QStringLiteral("gappy"), 3, 5, true}};
    std::vector<SessLatestMsgReq> shortUnresolved;
    msgs.clear();
    ASSERT_TRUE(Proxy().GetRecentSessLastestMsgInfoList(shortReqs, msgs, shortUnresolved));
    EXPECT_EQ(Ids(msgs), (std::vector<double>{10}));
    ASSERT_EQ(shortUnresolved.size(), 1U);
    EXPECT_EQ(shortUnresolved[0].to, 5.0);
    EXPECT_TRUE(shortUnresolved[0].flag);
}
