/*
 * Checks how file rows keep their paths and what reading does when the file behind a row is gone.
 * Each test opens a store on a temporary folder, puts real files on disk, writes rows through the
 * proxy or by hand, then compares what the proxy returns with the raw table rows. The two views
 * differ on purpose: rows hold paths under a placeholder, while callers get absolute ones.
 * Forwarded files live in t_forwardMsg_file and files of a session's own messages in t_file.
 */
#include "session_store_fixture.h"

namespace {

// Derives fileId from the message id, so 10 gives "f10" and 8.5 gives "f8.5". Rows made for one
// message therefore share a fileId, and the forwarded ones below differ only by the subMsgId
// passed beside them.
LocalFileInfo File(const QString& sessionId, double msgId, const QString& path, int32_t fileState, int32_t imgWidth = 0)
{
    LocalFileInfo file;
    file.sessionId = sessionId;
    file.msgId = msgId;
    file.fileId = QStringLiteral("f%1").arg(msgId);
    file.filePath = path;
    file.fileState = fileState;
    file.imgWidth = imgWidth;
    file.reqId = QStringLiteral("{req}");
    return file;
}

} // namespace

TEST_F(SessionStoreTest, ForwardedFileReadsBackOnItsBaseFolder)
{
    Open();
    // A sibling of the root whose path merely starts with the same characters: for a root /tmp/a
    // it is /tmp/a2/received. A prefix match that ignored the folder separator would store
    // "$RecvPath$2/received/d.txt" instead of the "$RecvPath$/d.txt" expected below.
    const QString outside = Root() + QStringLiteral("2/received");
    const QString picture = Root() + QStringLiteral("/image/p.png");
    const QString document = outside + QStringLiteral("/d.txt");
    WriteAll(picture, "png");
    WriteAll(document, "txt");
    Context().SetRecvDir(outside);
    ASSERT_TRUE(Proxy().UpdateForwardLocalFileInfo(File(QStringLiteral("s1"), 10, picture, 3, 100), 1));
    ASSERT_TRUE(Proxy().UpdateForwardLocalFileInfo(File(QStringLiteral("s1"), 10, document, 3), 2));
    // No file was written at this path, so this row covers storing and reading a file that is
    // gone.
    ASSERT_TRUE(Proxy().UpdateForwardLocalFileInfo(File(QStringLiteral("s1"), 10, outside + QStringLiteral("/gone.txt"), 3), 3));
    // Both base folders are replaced by the same placeholder: Root() for the picture and the
    // receive folder for the other two. Reading has to put back the right one for each row.
    EXPECT_EQ(Query(QStringLiteral("SELECT subMsgId, filePath FROM t_forwardMsg_file ORDER BY subMsgId")),
              (std::vector<Row>{{1, QStringLiteral("$RecvPath$/image/p.png")},
                                {2, QStringLiteral("$RecvPath$/d.txt")},
                                {3, QStringLiteral("$RecvPath$/gone.txt")}}));

    struct Case {
        qint64 subMsgId;
        QString path;
        int32_t fileState;
    };
    // The third row was stored with state 3, but its file is missing, so the caller gets an empty
    // path and state 2.
    const Case cases[] = {{1, picture, 3}, {2, document, 3}, {3, QStringLiteral(""), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subMsgId);
        LocalFileInfo read;
        ASSERT_TRUE(Proxy().GetForwardLocalFileInfo(QStringLiteral("s1"), 10, c.subMsgId, read));
        EXPECT_EQ(read.filePath, c.path);
        EXPECT_EQ(read.fileState, c.fileState);
        EXPECT_EQ(read.folderPath, QStringLiteral(""));
        EXPECT_EQ(read.msgId, 10.0);
    }
    // Reading a vanished file does not change its row.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT fileState FROM t_forwardMsg_file WHERE subMsgId = 3")).toInt(), 3);
    LocalFileInfo none;
    // Only sub-messages 1 to 3 were stored; a missing row is reported as false, unlike a missing
    // file, which still reads as true.
    EXPECT_FALSE(Proxy().GetForwardLocalFileInfo(QStringLiteral("s1"), 10, 4, none));
}

TEST_F(SessionStoreTest, PlaceholderOnlyInTheMiddleIsLeftAsItIs)
{
    Open();
    // Inserted by hand so that the path reaches the table exactly as given, without the store's
    // own path conversion. The placeholder stands after the root here, and only one at the start
    // of a path may be expanded.
    Exec(QStringLiteral("INSERT INTO t_forwardMsg_file(sessionId, msgId, subMsgId, fileId, filePath, fileState, reqId) "
                        "VALUES('s1', 1, 1, 'f', ?, 0, 'r')"),
         {Root() + QStringLiteral("/$RecvPath$")});
    // The file must exist under this literal name, or the read could come back with an empty path
    // for a vanished file and say nothing about the placeholder.
    WriteAll(Root() + QStringLiteral("/$RecvPath$"), "x");
    LocalFileInfo read;
    ASSERT_TRUE(Proxy().GetForwardLocalFileInfo(QStringLiteral("s1"), 1, 1, read));
    EXPECT_EQ(read.filePath, Root() + QStringLiteral("/$RecvPath$"));
}

// One call must filter, sort and repair at once. Files come back by descending message id,
// pictures go to their own list, and rows whose file has vanished are rewritten in t_file, even
// when their message is not listed.
TEST_F(SessionStoreTest, SessionFileListSortsAndRepairsRows)
{
    Open();
    const QString sessionId = QStringLiteral("s'1"); // a quote is data, not SQL
    const QString present = Root() + QStringLiteral("/file/here.txt");
    const QString picture = Root() + QStringLiteral("/image/p.png");
    WriteAll(present, "here");
    WriteAll(picture, "png");

    struct Stored {
        double msgId;
        int32_t msgType; // -100: no message row
        QString path;
        int32_t fileState;
        int32_t imgWidth;
    };
    const Stored stored[] = {
        {1, kMsgTypeFile, present, 0, 0},
        {2, kMsgTypeLargeFile, Root() + QStringLiteral("/file/gone.txt"), 0, 0}, // repaired, still listed
        {3, kMsgTypeFile, Root() + QStringLiteral("/file/failed.txt"), 1, 0}, // left alone
        {4, kMsgTypeImage, picture, 3, 100},
        {5, kMsgTypeImage, picture, 4, 100}, // not yet downloaded: no picture to show
        {6, -100, present, 0, 0},
        {7, kMsgTypeRecall, present, 0, 0},
        {8.5, kMsgTypeFile, Root() + QStringLiteral("/file/renumbered.txt"), 0, 0}, // repaired in its own row
    };
    for (const Stored& s : stored) {
        // Message 6 gets a file row only; with no message to join, it must not appear in either
        // list.
        if (s.msgType != -100) {
            ASSERT_TRUE(Proxy().SaveHistoryMsgInfoList({Message(sessionId, s.msgId, s.msgType)}, false));
        }
        ASSERT_TRUE(Proxy().UpdateLocalFileInfo(File(sessionId, s.msgId, s.path, s.fileState, s.imgWidth)));
    }
    std::vector<CMsgInfo> files;
    std::vector<CMsgInfo> images;
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoFiles(sessionId, files, images));

    std::vector<std::pair<double, QString>> listedFiles;
    for (const CMsgInfo& msg : files) {
        listedFiles.emplace_back(msg.msgId, msg.fileInfo.filePath);
    }
    // Messages 6 and 7 are left out although their file exists, and so is 8.5, whose row is still
    // repaired.
    EXPECT_EQ(listedFiles, (std::vector<std::pair<double, QString>>{
                               {3, Root() + QStringLiteral("/file/failed.txt")}, {2, QStringLiteral("")}, {1, present}}));
    // Index 1 is message 2, repaired from state 0 to 2. Index 0 is message 3, which keeps state 1
    // and its path although its file does not exist either.
    EXPECT_EQ(files[1].fileInfo.fileState, 2);
    EXPECT_EQ(files[0].fileInfo.fileState, 1);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].msgId, 4);
    EXPECT_TRUE(images[0].HasImage());
    EXPECT_EQ(images[0].fileInfo.filePath, picture);

    // Rows 1, 6 and 7 still have state 0 and drop out of this query. Of the missing files, 2 and
    // 8.5 lose their path and 3 keeps it.
    EXPECT_EQ(Query(QStringLiteral("SELECT msgId, filePath, fileState FROM t_file WHERE fileState <> 0 ORDER BY msgId")),
              (std::vector<Row>{{2.0, QStringLiteral(""), 2},
                                {3.0, QStringLiteral("$RecvPath$/file/failed.txt"), 1},
                                {4.0, QStringLiteral("$RecvPath$/image/p.png"), 3},
                                {5.0, QStringLiteral("$RecvPath$/image/p.png"), 4},
                                {8.5, QStringLiteral(""), 2}}));
    // Repair updates rows in place, so all eight stored rows are still there.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_file")).toInt(), 8);

    std::vector<CMsgInfo> none;
    // Pasted into a quoted SQL text, this id would turn the condition into one that matches every
    // row. Bound as data it matches no session, which counts as success with nothing listed.
    ASSERT_TRUE(Proxy().GetHistoryMsgInfoFiles(QStringLiteral("s1' OR '1'='1"), none, none));
    EXPECT_TRUE(none.empty());
}
