// History pages, single-message reads, and the completion of read messages by their kind.

#include "session_store_reads_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <iterator>

namespace {

// In the first test this session has no gaps, so its page comes back whole. Later tests reuse it
// as an ordinary session name, with gaps of their own.
const QString kFull = QStringLiteral("full");
const QString kGappy = QStringLiteral("gappy");

// Counts down with both ends included, because pages list the newest message first and the
// comparison is order-sensitive: Range(94, 90) gives 94, 93, 92, 91, 90. It steps by one, so
// fractional ids have to be listed by hand.
std::vector<double> Range(double high, double low)
{
    std::vector<double> ids;
    for (double id = high; id >= low; --id) {
        ids.push_back(id);
    }
    return ids;
}

// Joins the parts in the order given and sorts nothing, so callers must pass them from newest to
// oldest.
std::vector<double> Concat(std::vector<std::vector<double>> parts)
{
    std::vector<double> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Counts up, unlike Range, because missing ids are reported in ascending order. The 64-bit type
// keeps ids above the 32-bit range exact.
std::vector<qint64> WholeRange(qint64 low, qint64 high)
{
    std::vector<qint64> ids;
    for (qint64 id = low; id <= high; ++id) {
        ids.push_back(id);
    }
    return ids;
}

} // namespace

TEST_F(SessionStoreReadsTest, HistoryPagesAtBothEndsAndAroundGaps)
{
    StoreTexts(kFull, 101, 120);
    // History of "gappy" starts at 90; 107 was never stored and 105 is deleted on this device.
    StoreTexts(kGappy, 90, 120);
    // A removed row and a flagged row are both left out of the page, but only the removed one is
    // reported as missing: 107 is listed, 105 is not.
    Exec(QStringLiteral("DELETE FROM t_history_msg WHERE sessionId = 'gappy' AND msgId = 107"));
    Exec(QStringLiteral("UPDATE t_history_msg SET isDelete = 1 WHERE sessionId = 'gappy' AND msgId = 105"));
    // These two ids lie between 100 and 101, so they sort above 100 and take up places in a page,
    // yet they never count towards the whole ids that may be missing.
    Store({kGappy, 100.000001});
    Store({kGappy, 100.000002});

    struct Case {
        const char* name;
        QString sessionId;
        double first;
        double last;
        std::vector<double> ids;
        std::vector<qint64> missing;
    };
    // The range 101 to 120 asks for twenty ids. In the gappy session eighteen of them can be
    // shown, so the two fractional ids below 101 fill the page. The range 119 to 125 asks for
    // seven, and with only 120 and 119 in it the page runs down to 114. The fractional range could
    // hold twenty, but history ends at 90, which leaves thirteen.
    const Case cases[] = {
        {"all stored", kFull, 101, 120, Range(120, 101), {}},
        // No lower bound: the page is topped up with older messages, up to its size.
        {"deleted and absent ids", kGappy, 101, 120,
         Concat({Range(120, 108), {106}, Range(104, 101), {100.000002, 100.000001}}), {107}},
        {"oldest end", kGappy, 85, 94, Range(94, 90), {85, 86, 87, 88, 89}},
        {"newest end", kGappy, 119, 125, {120, 119, 118, 117, 116, 115, 114}, {121, 122, 123, 124, 125}},
        {"fractional last id: twenty at most", kGappy, 100, 100.000002,
         Concat({{100.000002, 100.000001}, Range(100, 90)}), {}},
        {"empty session", QStringLiteral("none"), 1, 5, {}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CMsgInfo> msgs;
        std::vector<qint64> missing;
        // The call succeeds even for a session with no messages, so callers learn of absent ids
        // from the missing list and not from the result.
        ASSERT_TRUE(Proxy().GetHistoryMsgInfoListA(c.sessionId, c.first, c.last, msgs, missing));
        EXPECT_EQ(Ids(msgs), c.ids);
        EXPECT_EQ(missing, c.missing);
    }

    // Out vectors are appended to.
    std::vector<CMsgInfo> msgs(1);
    // The 7 here and the one default message, whose id is 0, are put in beforehand so that a call
    // which cleared or overwrote its output would show up.
    std::vector<qint64> missing{7};
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoListA(kFull, 120, 120, msgs, missing));
    EXPECT_EQ(Ids(msgs), (std::vector<double>{0, 120}));
    EXPECT_EQ(missing, (std::vector<qint64>{7}));
    EXPECT_EQ(msgs.back().sessionId, kFull);
    EXPECT_EQ(msgs.back().sendTime, 1120);
    EXPECT_EQ(msgs.back().sender, 10);
}

TEST_F(SessionStoreReadsTest, HistoryPageCountsMissingIdsBeyondThirtyTwoBits)
{
    // This is above 2147483647, the largest signed 32-bit value, while a double still holds it and
    // its neighbours exactly.
    const qint64 base = 3000000000;
    for (const qint64 id : {base + 1, base + 2, base + 4}) {
        Store({kFull, double(id)});
    }
    std::vector<CMsgInfo> msgs;
    std::vector<qint64> missing;
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoListA(kFull, double(base + 1), double(base + 5), msgs, missing));
    EXPECT_EQ(msgs.size(), 3U);
    EXPECT_EQ(missing, (std::vector<qint64>{base + 3, base + 5}));

    // A huge gap is still counted exactly, without wrapping.
    missing.clear();
    msgs.clear();
    // The range holds four ids and only base + 1 is stored, so the three from base - 2 to base are
    // expected as missing.
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoListA(kFull, double(base - 2), double(base + 1), msgs, missing));
    EXPECT_EQ(missing, WholeRange(base - 2, base));
}

TEST_F(SessionStoreReadsTest, HistoryPageReadsReceiptsAndFlags)
{
    // The last field is the receipt text: entries are split at semicolons, and a trailing plus
    // sign turns into true in the map, so 8 without one maps to false.
    Store({kFull, 1, 0, QString(), 10, 0, false, QStringLiteral("7+;8;9+")});
    Store({kFull, 2, 0, QString(), 10, 0, false, QStringLiteral("0")});
    std::vector<CMsgInfo> msgs;
    std::vector<qint64> missing;
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoListA(kFull, 1, 2, msgs, missing));
    ASSERT_EQ(msgs.size(), 2U);
    // The newest message comes first, so index 0 is message 2, whose receipt text "0" yields no
    // entries.
    EXPECT_TRUE(msgs[0].receiptMap.isEmpty());
    EXPECT_EQ(msgs[1].receipt, QStringLiteral("7+;8;9+"));
    EXPECT_EQ(msgs[1].receiptMap, (QMap<qint64, bool>{{7, true}, {8, false}, {9, true}}));
    EXPECT_TRUE(msgs[1].contentParsed);
}

TEST_F(SessionStoreReadsTest, SingleMessageReadsWantThatId)
{
    StoreTexts(kFull, 140, 148);
    Store({kFull, 148.000001});
    Store({kFull, 148.000002});

    CMsgInfo msg;
    // 150 is not stored: the newest message below it is not an answer for it.
    EXPECT_FALSE(Proxy().GetHistoryMsgInfo(kFull, 150, msg));
    ASSERT_TRUE(Proxy().GetHistoryMsgInfo(kFull, 148, msg));
    EXPECT_EQ(msg.msgId, 148.0);
    // A fractional id reads a page of twenty; still only that id answers.
    ASSERT_TRUE(Proxy().GetHistoryMsgInfo(kFull, 148.000001, msg));
    EXPECT_EQ(msg.msgId, 148.000001);

    Exec(QStringLiteral("UPDATE t_history_msg SET isDelete = 1 WHERE msgId = 146"));
    // A message deleted on this device gets the same answer as one that was never stored.
    EXPECT_FALSE(Proxy().GetHistoryMsgInfo(kFull, 146, msg));

    std::vector<CMsgInfo> msgs;
    EXPECT_FALSE(Proxy().GetDownloadFileMsgInfo(kFull, 150, msgs));
    EXPECT_FALSE(Proxy().GetDownloadFileMsgInfo(kFull, 146, msgs));
    // Failed lookups must add nothing to the caller's list.
    EXPECT_TRUE(msgs.empty());
    ASSERT_TRUE(Proxy().GetDownloadFileMsgInfo(kFull, 147, msgs));
    EXPECT_EQ(Ids(msgs), (std::vector<double>{147}));
}

TEST_F(SessionStoreReadsTest, ReadMessagesAreCompletedByKind)
{
    const QString s = QStringLiteral("s1");
    // A file message without a file row, and one with a row.
    Store({s, 1, kMsgTypeFile, QStringLiteral(R"({"name":"a.txt","id":"x-9","size":9})")});
    Store({s, 2, kMsgTypeFile, QStringLiteral(R"({"name":"b.txt","id":"y-2048","size":2048})")});
    StoreFile(s, 2, QStringLiteral("$RecvPath$/file/b.txt"), 0, QStringLiteral("y-2048"), QStringLiteral("{req-2}"));
    // A voice message with its file and a played state.
    Store({s, 3, kMsgTypeVoice, QStringLiteral(R"({"name":"v.amr","id":"v-5","time":3})")});
    StoreFile(s, 3, QStringLiteral("$RecvPath$/file/v.amr"), 0, QStringLiteral("v-5"), QStringLiteral("{req-3}"));
    Exec(QStringLiteral("INSERT INTO t_special_msg_state VALUES('s1', 3, 1)"));
    // Videos: the path becomes the cover picture's.
    Store({s, 4, kMsgTypeVideo, QStringLiteral(R"({"name":"dir/clip.final.mp4","id":"c-1"})")});
    // With no name in the content, the cover takes its file name from the id.
    Store({s, 5, kMsgTypeVideo, QStringLiteral(R"({"id":"f-1"})")});
    // A pop-up notice without a state row counts as unread.
    Store({s, 6, kMsgTypeBroadcast, QStringLiteral(R"({"title":"t","text":[{"txt":"x"}]})")});
    // Net-disk items: without a file row, one with an empty text array.
    Store({s, 7, kMsgTypeNetDisk,
           QStringLiteral(R"({"text":[{"operationInfo":{"itemType":2,"itemName":"docs","itemSize":12.7,"itemId":"n"}}]})")});
    Store({s, 8, kMsgTypeNetDisk, QStringLiteral(R"({"text":[]})")});
    Store({s, 9, kMsgTypeRecall, QStringLiteral(R"({"adminRevoke":true,"isMyselfAdmin":false})")});
    Store({s, 10, kMsgTypeRecall, QStringLiteral(R"({"isMyselfAdmin":true})")});

    std::vector<CMsgInfo> msgs;
    std::vector<qint64> missing;
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoListA(s, 1, 10, msgs, missing));
    ASSERT_EQ(msgs.size(), 10U);
    std::map<int, CMsgInfo> byId;
    // Indexing by id keeps the checks below independent of page order. The cast loses nothing
    // because these ids are whole and small.
    for (const CMsgInfo& msg : msgs) {
        byId[int(msg.msgId)] = msg;
    }

    EXPECT_EQ(byId[1].reqId, QString());
    EXPECT_EQ(byId[1].fileInfo.filePath, QString());
    EXPECT_EQ(byId[1].fileInfo.fileSize, 9); // from the content, not from a row

    EXPECT_EQ(byId[2].reqId, QStringLiteral("{req-2}"));
    EXPECT_EQ(byId[2].fileInfo.filePath, UserDir() + QStringLiteral("/file/b.txt"));
    EXPECT_EQ(byId[2].fileInfo.fileSize, 2048);
    EXPECT_TRUE(byId[2].fileInfo.hasDown);

    EXPECT_EQ(byId[3].reqId, QStringLiteral("{req-3}"));
    EXPECT_EQ(byId[3].readState, 1);

    // The directory part of the name is dropped and only the last suffix is replaced, so
    // dir/clip.final.mp4 becomes clip.final.png.
    EXPECT_EQ(byId[4].fileInfo.filePath, Root() + QStringLiteral("/image/clip.final.png"));
    EXPECT_EQ(byId[5].fileInfo.filePath, Root() + QStringLiteral("/image/f-1.png"));
    EXPECT_EQ(byId[6].readState, 0);

    // The reference is used again after a second read at the end of the test. It stays valid
    // because std::map does not move its elements when others are added.
    const LocalFileInfo& netDisk = byId[7].fileInfo;
    EXPECT_TRUE(netDisk.isFolder);
    EXPECT_EQ(netDisk.fileName, QStringLiteral("docs"));
    // The fraction is cut off, not rounded: 12.7 becomes 12.
    EXPECT_EQ(netDisk.fileSize, 12);
    EXPECT_EQ(netDisk.msgId, 7.0);
    // The generated request id has the braced, lower-case text form of a UUID, which is 36
    // characters between the braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9a-f-]{36}\\}$")).match(netDisk.reqId).hasMatch());
    EXPECT_EQ(byId[7].reqId, QString()); // the message's own request id stays
    EXPECT_EQ(byId[8].fileInfo.reqId, QString());

    EXPECT_TRUE(byId[9].adminRevoke);
    EXPECT_FALSE(byId[9].isMyselfAdmin);
    // A flag that is absent from the content reads as false.
    EXPECT_FALSE(byId[10].adminRevoke);
    EXPECT_TRUE(byId[10].isMyselfAdmin);

    // Each read makes a new request id for a net-disk item that was never downloaded.
    CMsgInfo again;
    ASSERT_TRUE(Proxy().GetHistoryMsgInfo(s, 7, again));
    EXPECT_NE(again.fileInfo.reqId, netDisk.reqId);
}

TEST_F(SessionStoreReadsTest, AVideoCoverPathStaysInTheImageFolderWhateverTheSenderWrote)
{
    const QString s = QStringLiteral("s1");
    const struct {
        const char* content;
        bool plainId; // the id itself names the cover
    } cases[] = {
        {R"({"id":"../../../etc/cron.d/job"})", false},
        {R"({"id":".."})", false},
        {R"({"id":".hidden"})", false},
        {R"({"id":"a\\..\\..\\b"})", false},
        {R"({"id":"f-1_{2}.v3"})", true},
        {R"({"name":"../../up/clip.mp4","id":"x"})", false},
    };
    // Case number i is stored under id i + 1. After the loop id is one past the last message,
    // hence the id - 1 in the query.
    double id = 1;
    for (const auto& c : cases) {
        Store({s, id++, kMsgTypeVideo, QString::fromUtf8(c.content)});
    }
    std::vector<CMsgInfo> msgs;
    std::vector<qint64> missing;
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoListA(s, 1, id - 1, msgs, missing));
    ASSERT_EQ(msgs.size(), std::size(cases));
    // Both sides are normalised before they are compared, so a path that climbs out through ".."
    // parts would show its real folder and differ.
    const QString imageDir = QDir::cleanPath(Root() + QStringLiteral("/image"));
    for (const CMsgInfo& msg : msgs) {
        const auto& c = cases[int(msg.msgId) - 1];
        SCOPED_TRACE(c.content);
        const QFileInfo cover(msg.fileInfo.filePath);
        EXPECT_EQ(QDir::cleanPath(cover.absolutePath()), imageDir);
        EXPECT_FALSE(cover.fileName().startsWith(QLatin1Char('.')));
        // The other cases fix only the folder and the absence of a leading dot, not the exact
        // name. Here .png is added after .v3, which is not treated as a suffix to replace.
        if (c.plainId) {
            EXPECT_EQ(cover.fileName(), QStringLiteral("f-1_{2}.v3.png"));
        }
    }
}

TEST_F(SessionStoreReadsTest, LocalFileLookupsResolveThePlaceholder)
{
    const QString s = QStringLiteral("s1");
    // The text is appended without a slash, so this is a sibling of the root folder whose path
    // merely begins with the same characters.
    const QString outside = Root() + QStringLiteral("2/received");
    StoreFile(s, 1, QStringLiteral("$RecvPath$/a.txt"), 0, QStringLiteral("abc-2048"), QStringLiteral("{r1}"));
    StoreFile(s, 2, QStringLiteral("$RecvPath$/a.txt"), 100, QStringLiteral("plain"), QStringLiteral("{r2}"));
    StoreFile(s, 3, QStringLiteral("/x/$RecvPath$/a.txt"), 0, QStringLiteral("p"), QStringLiteral("{r3}"));

    struct Case {
        const char* name;
        double msgId;
        QString recvDir;
        QString path;
        qint64 size;
    };
    // Message 1 appears twice with different receive folders, which shows that the path is
    // resolved at read time and not when the row is stored. The size comes from the number after
    // the dash in abc-2048; ids without one leave it alone.
    const Case cases[] = {
        {"receive folder inside the user folder", 1, QString(), UserDir() + QStringLiteral("/a.txt"), 2048},
        {"receive folder elsewhere", 1, outside, outside + QStringLiteral("/a.txt"), 2048},
        {"picture", 2, outside, UserDir() + QStringLiteral("/a.txt"), -1},
        {"placeholder in the middle", 3, outside, QStringLiteral("/x/$RecvPath$/a.txt"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Context().SetRecvDir(c.recvDir);
        LocalFileInfo byId;
        // Starting from -1 tells a size that was never written apart from a real 0.
        byId.fileSize = -1;
        LocalFileInfo byReqId;
        byReqId.fileSize = -1;
        const QString reqId = QStringLiteral("{r%1}").arg(c.msgId);
        const auto found = SessionStoreTestPeer::Invoke(Proxy(), [&](CSessionStore& store) {
            // The two calls may run in either order, which is harmless because each fills its own
            // object.
            return std::make_pair(store.GetLocalFileInfo(s, c.msgId, byId), store.GetLocalFileInfoByReqId(s, reqId, byReqId));
        });
        EXPECT_TRUE(found.first);
        EXPECT_TRUE(found.second);
        EXPECT_EQ(byId.filePath, c.path);
        EXPECT_EQ(byReqId.filePath, c.path);
        EXPECT_EQ(byId.fileSize, c.size);
        EXPECT_EQ(byReqId.fileSize, -1); // only the lookup by id reads the size from the file id
        EXPECT_EQ(byId.folderPath, QString()); // a file made before the column existed
        EXPECT_EQ(byId.reqId, reqId);
    }

    LocalFileInfo none;
    none.reqId = QStringLiteral("kept");
    const bool found = SessionStoreTestPeer::Invoke(Proxy(), [&](CSessionStore& store) {
        return store.GetLocalFileInfo(s, 4, none) || store.GetLocalFileInfoByReqId(s, QStringLiteral("{r4}"), none);
    });
    EXPECT_FALSE(found);
    // A lookup that finds nothing must leave the caller's object as it was.
    EXPECT_EQ(none.reqId, QStringLiteral("kept"));

    // Once the file writer has added the column, its value is read.
    LocalFileInfo folder;
    folder.sessionId = s;
    folder.msgId = 5;
    folder.fileId = QStringLiteral("d");
    folder.folderPath = Root() + QStringLiteral("/file/dir");
    folder.reqId = QStringLiteral("{r5}");
    // No row was stored for message 5 before, so this call also creates the row that the lookup
    // below reads.
    ASSERT_TRUE(Proxy().UpdateLocalFileInfo(folder));
    LocalFileInfo read;
    ASSERT_TRUE(SessionStoreTestPeer::Invoke(Proxy(), [&](CSessionStore& store) { return store.GetLocalFileInfo(s, 5, read); }));
    EXPECT_EQ(read.folderPath, Root() + QStringLiteral("/file/dir"));
}
