/*
 * Checks the writing calls of the session store against the rows they leave in the database. Each
 * test opens a store, calls the proxy and reads the tables with plain SQL, so a mistake in the
 * store's own readers cannot hide one in its writers. Triggers that raise an error make a chosen
 * statement fail, which shows which calls undo all their work and which keep the rows that
 * succeeded. File paths run through several tests: they are stored with a placeholder for their
 * base folder and handed out with the real folder again.
 */
#include "session_store_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Makes every insert of the member gid into t_session_member fail.
QString FailMemberInsert(qint64 gid)
{
    // Other members still pass, so earlier sessions of the same call can be written before the
    // failure. ABORT takes back only the failing statement and leaves the transaction open;
    // undoing the rest is up to the store.
    return QStringLiteral("CREATE TRIGGER fail_member BEFORE INSERT ON t_session_member WHEN NEW.gid = %1 "
                          "BEGIN SELECT RAISE(ABORT, 'injected'); END")
        .arg(gid);
}

} // namespace

TEST_F(SessionStoreTest, SaveSessionListWritesRowsMembersAndBounds)
{
    Open();
    CSessionInfo known = Session(QStringLiteral("known"), 100, 200);
    known.uiFirstMsgId = 150;
    known.uiMaxMsgId = 190;
    // The admin 10 is the initiator and is left out of the stored text, so the query below finds
    // only "30,".
    known.adminList = {10, 30};
    ASSERT_TRUE(Proxy().SaveSessionList({known}, false));
    // Set by SQL to a value that differs from firstMsgId, 100 now and 120 later. If the second
    // save took the id from the record, it would show.
    Exec(QStringLiteral("UPDATE t_session SET firstMsgIdLocal = 57 WHERE sessionId = 'known'"));
    EXPECT_EQ(Query(QStringLiteral("SELECT uiFirstMsgId, uiMaxMsgId, adminList FROM t_session")),
              (std::vector<Row>{{150, 190, QStringLiteral("30,")}}));

    // Saved again without view bounds: the row is replaced and the bounds fall back to 0; the
    // first local id stays, a new session takes its first id.
    known.uiFirstMsgId = 0;
    known.firstMsgId = 120;
    known.members = {10};
    CSessionInfo fresh = Session(QStringLiteral("fresh"), 7, 9);
    // A session without members is valid: it gets its row in t_session and none in
    // t_session_member.
    fresh.members.clear();
    ASSERT_TRUE(Proxy().SaveSessionList({known, fresh}, false));
    // known keeps 57 while its firstMsgId moves from 100 to 120; fresh starts with 7 in both. The
    // upper view bound of known is still 190 in the record, yet 0 is stored because the lower one
    // is 0.
    EXPECT_EQ(Query(QStringLiteral("SELECT sessionId, firstMsgIdLocal, firstMsgId, uiFirstMsgId, uiMaxMsgId FROM t_session "
                                   "ORDER BY sessionId")),
              (std::vector<Row>{{QStringLiteral("fresh"), 7, 7, 0, 0}, {QStringLiteral("known"), 57, 120, 0, 0}}));
    // The members of the first save are gone. The list in the record replaces the stored one and
    // is not merged with it.
    EXPECT_EQ(Query(QStringLiteral("SELECT sessionId, gid FROM t_session_member ORDER BY sessionId, gid")),
              (std::vector<Row>{{QStringLiteral("known"), 10}}));
}

TEST_F(SessionStoreTest, SaveSessionListRollsBackTheWholeCall)
{
    Open();
    ASSERT_TRUE(Proxy().SaveSessionList({Session(QStringLiteral("old"), 1, 2)}, false));
    Exec(FailMemberInsert(666));
    // The failing session is the last of three, so s1 and s2 are written before the error and have
    // to be taken back.
    CSessionInfo third = Session(QStringLiteral("s3"), 1, 2);
    third.members.insert(666);
    // With true the stored sessions are cleared as part of the same call. The row of old has to
    // come back as well when the third session fails.
    EXPECT_FALSE(Proxy().SaveSessionList({Session(QStringLiteral("s1"), 1, 2), Session(QStringLiteral("s2"), 1, 2), third}, true));
    EXPECT_EQ(Query(QStringLiteral("SELECT sessionId FROM t_session")), (std::vector<Row>{{QStringLiteral("old")}}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_session_member WHERE sessionId <> 'old'")).toInt(), 0);

    // An empty list with true is the way to clear all sessions, and it counts as success.
    ASSERT_TRUE(Proxy().SaveSessionList({}, true));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_session")).toInt(), 0);
}

TEST_F(SessionStoreTest, UpdateSessionInfoListKeepsTheStoredViewBounds)
{
    struct Case {
        const char* name;
        bool stored;
        qint64 storedUiMax;
        qint64 newMax;
        qint64 uiFirst;
        qint64 uiMax;
    };
    // The stored row has maxMsgId 100 and a lower bound of 80. A new max of 120 lifts the upper
    // bound from 90 to 120; an unchanged 100 leaves it at 90; an upper bound of 0 counts as not
    // set and becomes 100. A session that was not stored gets 0 for both.
    const Case cases[] = {
        {"higher max moves the upper bound", true, 90, 120, 80, 120},
        {"same max keeps it", true, 90, 100, 80, 90},
        {"empty upper bound takes the max", true, 0, 100, 80, 100},
        {"new session", false, 0, 100, 0, 0},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the row of the case before, so that the last case really meets a new session.
        ASSERT_TRUE(Proxy().SaveSessionList({}, true));
        if (c.stored) {
            CSessionInfo stored = Session(QStringLiteral("s1"), 1, 100);
            stored.uiFirstMsgId = 80;
            stored.uiMaxMsgId = 90;
            ASSERT_TRUE(Proxy().SaveSessionList({stored}, false));
            // Written by SQL so that the row holds exactly the bound of the case, including the 0.
            Exec(QStringLiteral("UPDATE t_session SET uiMaxMsgId = ?"), {c.storedUiMax});
        }
        CSessionInfo update = Session(QStringLiteral("s1"), 1, c.newMax);
        update.uiFirstMsgId = 5; // never taken from the record
        update.uiMaxMsgId = 6;
        ASSERT_TRUE(Proxy().UpdateSessionInfoList({update}));
        // The record's own bounds, 5 and 6, must not appear in any of the results.
        EXPECT_EQ(Query(QStringLiteral("SELECT uiFirstMsgId, uiMaxMsgId, maxMsgId FROM t_session")),
                  (std::vector<Row>{{c.uiFirst, c.uiMax, c.newMax}}));
    }

    Exec(FailMemberInsert(666));
    CSessionInfo failing = Session(QStringLiteral("s2"), 1, 2);
    failing.members.insert(666);
    // s9 comes first and would succeed alone. Its absence below shows that the whole list is one
    // transaction.
    EXPECT_FALSE(Proxy().UpdateSessionInfoList({Session(QStringLiteral("s9"), 1, 2), failing}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_session WHERE sessionId IN ('s2', 's9')")).toInt(), 0);
}

TEST_F(SessionStoreTest, RemoveSessionListDeletesSessionsAndMembers)
{
    Open();
    // The quote in the second id would break a statement that pasted the id in as it is.
    ASSERT_TRUE(Proxy().SaveSessionList({Session(QStringLiteral("a"), 1, 2), Session(QStringLiteral("b'"), 1, 2)}, false));
    // An id without a row is no error, and the known one in the same list is still removed.
    EXPECT_TRUE(Proxy().RemoveSessionList({QStringLiteral("b'"), QStringLiteral("unknown")}));
    EXPECT_EQ(Query(QStringLiteral("SELECT DISTINCT sessionId FROM t_session_member")), (std::vector<Row>{{QStringLiteral("a")}}));
    EXPECT_EQ(Query(QStringLiteral("SELECT sessionId FROM t_session")), (std::vector<Row>{{QStringLiteral("a")}}));
}

TEST_F(SessionStoreTest, LastReadAndMaxIds)
{
    Open();
    // The ids are above the range of 32 bits, so a cut to int on the way to the database would
    // change them.
    CSessionInfo session = Session(QStringLiteral("s1"), 1, 5000000000);
    session.lastReadMsgId = 4000000000;
    session.visibility = 1;
    ASSERT_TRUE(Proxy().SaveSessionList({session}, false));

    // The id is the one already stored. Only a higher one counts as progress, so the call gives
    // false and the visibility of 1 stays.
    EXPECT_FALSE(Proxy().UpdateLastReadMsgId(QStringLiteral("s1"), 4000000000));
    EXPECT_EQ(Query(QStringLiteral("SELECT lastReadMsgId, visibility FROM t_session")), (std::vector<Row>{{4000000000LL, 1}}));
    // One higher is enough: the id is stored and visibility goes back to 0 in the same call.
    EXPECT_TRUE(Proxy().UpdateLastReadMsgId(QStringLiteral("s1"), 4000000001));
    EXPECT_EQ(Query(QStringLiteral("SELECT lastReadMsgId, visibility FROM t_session")), (std::vector<Row>{{4000000001LL, 0}}));
    // Nothing is stored for this session, so there is nothing that could refuse the id, and the
    // call succeeds.
    EXPECT_TRUE(Proxy().UpdateLastReadMsgId(QStringLiteral("unknown"), 3));

    // Moves the highest id, the upper view bound and the active time together.
    EXPECT_TRUE(Proxy().UpdateSessMaxMsgId(QStringLiteral("s1"), 6000000000, 77));
    EXPECT_EQ(Query(QStringLiteral("SELECT maxMsgId, uiMaxMsgId, activeTime FROM t_session")),
              (std::vector<Row>{{6000000000LL, 6000000000LL, 77}}));
}

TEST_F(SessionStoreTest, SaveHistoryWritesReceiptsSpecialStatesAndFiles)
{
    Open();
    CMsgInfo receipted = Message(QStringLiteral("s1"), 1);
    receipted.receipt = QStringLiteral("ignored while a map is set");
    // The map takes precedence over the receipt text and is written in order of the ids, so 1001
    // comes before 1002.
    receipted.receiptMap = {{1002, false}, {1001, true}};
    CMsgInfo popup = Message(QStringLiteral("s1"), 2, kMsgTypeBroadcast);
    // The read state of a message of this type goes to t_special_msg_state; the other messages of
    // the call get no row there.
    popup.readState = 1;
    CMsgInfo file = Message(QStringLiteral("s1"), 3, kMsgTypeFile);
    file.fileInfo.sessionId = QStringLiteral("s1");
    file.fileInfo.msgId = 3;
    file.fileInfo.fileId = QStringLiteral("f3");
    file.fileInfo.filePath = Root() + QStringLiteral("/file/a.txt");
    CMsgInfo netDisk = Message(QStringLiteral("s1"), 4, kMsgTypeNetDisk);
    netDisk.fileInfo.msgId = 4; // its file part carries no session of its own
    netDisk.fileInfo.fileId = QStringLiteral("f4");

    // With true the file parts are saved too. The row for message 4 has to take its session from
    // the message, because its file part names none.
    ASSERT_TRUE(Proxy().SaveHistoryMsgInfoList({receipted, popup, file, netDisk}, true));
    EXPECT_EQ(Query(QStringLiteral("SELECT msgId, receipt FROM t_history_msg ORDER BY msgId")),
              (std::vector<Row>{{1.0, QStringLiteral("1001+;1002")}, {2.0, QStringLiteral("")}, {3.0, QStringLiteral("")},
                                {4.0, QStringLiteral("")}}));
    EXPECT_EQ(Query(QStringLiteral("SELECT sessionId, msgId, readState FROM t_special_msg_state")),
              (std::vector<Row>{{QStringLiteral("s1"), 2, 1}}));
    // The first file write on a new file adds the folder column the write names.
    EXPECT_EQ(Query(QStringLiteral("SELECT sessionId, msgId, fileId, filePath, folderPath FROM t_file ORDER BY msgId")),
              (std::vector<Row>{{QStringLiteral("s1"), 3.0, QStringLiteral("f3"), QStringLiteral("$RecvPath$/file/a.txt"), QStringLiteral("")},
                                {QStringLiteral("s1"), 4.0, QStringLiteral("f4"), QStringLiteral(""), QStringLiteral("")}}));
    // The lines above set no reqId for the file, but the column is NOT NULL. The row still holds
    // an id of 38 characters.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT length(reqId) FROM t_file WHERE msgId = 3")).toInt(), 38);

    // Without the flag no file row is written.
    CMsgInfo other = Message(QStringLiteral("s2"), 9, kMsgTypeFile);
    // The file id is set, so it is the flag alone that keeps the row from being written.
    other.fileInfo.fileId = QStringLiteral("f9");
    ASSERT_TRUE(Proxy().SaveHistoryMsgInfoList({other}, false));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_file WHERE fileId = 'f9'")).toInt(), 0);
}

TEST_F(SessionStoreTest, SaveHistoryReportsAFailedRowAndKeepsTheOthers)
{
    Open();
    Exec(QStringLiteral("CREATE TRIGGER fail_msg BEFORE INSERT ON t_history_msg WHEN NEW.msgId = 2 "
                        "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // Unlike SaveSessionList, this call does not undo its work: it gives false, but messages 1 and
    // 3 stay, including the one after the failure.
    EXPECT_FALSE(Proxy().SaveHistoryMsgInfoList(
        {Message(QStringLiteral("s1"), 1), Message(QStringLiteral("s1"), 2), Message(QStringLiteral("s1"), 3)}, false));
    EXPECT_EQ(Query(QStringLiteral("SELECT msgId FROM t_history_msg ORDER BY msgId")), (std::vector<Row>{{1.0}, {3.0}}));
}

// A resend rewrites the failed row as a send of now: read back, it follows the rows of its new
// parent written before it. A resend of a row never stored leaves one.
TEST_F(SessionStoreTest, AResentRowIsStoredAsASendOfNow)
{
    Open();
    // A message that has not been sent has the negative send time as its id, so it cannot collide
    // with the positive ids of stored messages.
    CMsgInfo failed = Message(QStringLiteral("s1"), -1700000000000.0);
    failed.reqId = QStringLiteral("{req-1}");
    failed.sendTime = 1700000000000;
    failed.failReason = QStringLiteral("no right");
    ASSERT_TRUE(Proxy().InsertUnsendMsgInfo(failed, 41));
    // A row is inserted as being sent and only then marked as failed, so the state and the reason
    // need this second call.
    failed.sendState = 2;
    ASSERT_TRUE(Proxy().UpdateMsgInfoToFail(failed));
    CMsgInfo later = Message(QStringLiteral("s1"), -1700000000500.0);
    later.reqId = QStringLiteral("{req-2}");
    later.sendTime = 1700000000500;
    ASSERT_TRUE(Proxy().InsertUnsendMsgInfo(later, 42));

    // The copy still has state 2 and the old reason. Neither may be written again, and only the
    // request id ties it to the stored row.
    CMsgInfo resent = failed;
    resent.sendTime = 1700000009000;
    resent.msgId = -1700000009000.0;
    // The row moves from parent 41 to 42 and takes the new send time. {req-2} was sent at
    // 1700000000500 and {req-1} now at 1700000009000, so the resent message sorts behind it. Its
    // state is 1 again and its reason is empty.
    ASSERT_TRUE(Proxy().RequeueUnsendMsg(resent, 42));
    EXPECT_EQ(Query(QStringLiteral("SELECT reqId, parentMsgId, sendTime, sendState, failReason FROM t_unsend_msg "
                                   "ORDER BY parentMsgId, sendTime")),
              (std::vector<Row>{{QStringLiteral("{req-2}"), 42, 1700000000500LL, 1, QString()},
                                {QStringLiteral("{req-1}"), 42, 1700000009000LL, 1, QString()}}));

    CMsgInfo unknown = resent;
    unknown.reqId = QStringLiteral("{req-3}");
    // No row has this request id, so the call has to insert one; an update alone would change
    // nothing and lose the message.
    ASSERT_TRUE(Proxy().RequeueUnsendMsg(unknown, 43));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_unsend_msg WHERE reqId='{req-3}' AND parentMsgId=43")).toInt(), 1);
}

TEST_F(SessionStoreTest, UnsentDuplicatesAreRemovedByRequestId)
{
    Open();
    CMsgInfo msg = Message(QStringLiteral("s1"), -1700000000000.0);
    msg.reqId = QStringLiteral("{req-1}");
    // Not taken over by the insert: the rows below all have state 1.
    msg.sendState = 2;
    ASSERT_TRUE(Proxy().InsertUnsendMsgInfo(msg, 41));
    // The same request under another parent gives a second row, because t_unsend_msg has no key
    // that would stop it.
    ASSERT_TRUE(Proxy().InsertUnsendMsgInfo(msg, 42));
    CMsgInfo other = Message(QStringLiteral("s1"), -1700000000001.0);
    other.reqId = QStringLiteral("{req-2}");
    ASSERT_TRUE(Proxy().InsertUnsendMsgInfo(other, 42));
    EXPECT_EQ(Query(QStringLiteral("SELECT reqId, parentMsgId, sendState FROM t_unsend_msg ORDER BY parentMsgId, reqId")),
              (std::vector<Row>{{QStringLiteral("{req-1}"), 41, 1}, {QStringLiteral("{req-1}"), 42, 1}, {QStringLiteral("{req-2}"), 42, 1}}));

    // One call removes both rows of the request, whatever their parents, and leaves {req-2} alone.
    ASSERT_TRUE(Proxy().RemoveUnsendMsg(QStringLiteral("{req-1}")));
    EXPECT_EQ(Query(QStringLiteral("SELECT reqId FROM t_unsend_msg")), (std::vector<Row>{{QStringLiteral("{req-2}")}}));

    // Marks what is left as failed with state 2, without being given a message.
    ASSERT_TRUE(Proxy().UpdateAllUnsendMsgInfoToFail());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sendState FROM t_unsend_msg")).toInt(), 2);
    other.sendState = 5;
    // This call writes the state of the record, 5 here, and not a fixed one.
    ASSERT_TRUE(Proxy().UpdateMsgInfoToFail(other));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sendState FROM t_unsend_msg")).toInt(), 5);
}

TEST_F(SessionStoreTest, StoredFilePathsUseThePlaceholderForTheirBaseFolder)
{
    // The name begins with the text of the user folder but lies outside it, so a plain comparison
    // of the first characters would take it for a path inside.
    const QString outside = Root() + QStringLiteral("2/received"); // a sibling of the user folder
    struct Case {
        const char* name;
        int32_t msgType;
        QString recvDir; // empty: inside the user folder
        QString fileId;
        QString path;
        int32_t imgWidth;
        QString stored; // empty: no row
    };
    // A picture is taken relative to the user folder, a file relative to the receive folder. So
    // outside + "/b.txt" becomes "$RecvPath$/b.txt". A path in the folder with the 2 keeps its
    // full form when the receive folder is not set, and where the base folder appears twice only
    // the first one is replaced. A message without a file id gets no file row.
    const Case cases[] = {
        {"picture without file id", kMsgTypeImage, {}, {}, Root() + QStringLiteral("/image/a.png"), 100, {}},
        {"picture", kMsgTypeImage, {}, QStringLiteral("f1"), Root() + QStringLiteral("/image/a.png"), 100,
         QStringLiteral("$RecvPath$/image/a.png")},
        {"file, receive folder outside", kMsgTypeFile, outside, QStringLiteral("f2"), outside + QStringLiteral("/b.txt"), 0,
         QStringLiteral("$RecvPath$/b.txt")},
        {"file, receive folder inside", kMsgTypeFile, {}, QStringLiteral("f3"), Root() + QStringLiteral("/file/b.txt"), 0,
         QStringLiteral("$RecvPath$/file/b.txt")},
        {"file in a folder that only starts like the user folder", kMsgTypeFile, {}, QStringLiteral("f4"),
         Root() + QStringLiteral("2/b.txt"), 0, Root() + QStringLiteral("2/b.txt")},
        {"base folder repeated inside the path", kMsgTypeFile, {}, QStringLiteral("f5"),
         Root() + QStringLiteral("/x") + Root() + QStringLiteral("/y"), 0, QStringLiteral("$RecvPath$/x") + Root() + QStringLiteral("/y")},
    };
    Open();
    // Counts up so that each case has its own row in t_file and cannot find that of an earlier
    // one.
    double msgId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the insert, because the receive folder decides which part of the path is
        // replaced.
        Context().SetRecvDir(c.recvDir);
        CMsgInfo msg = Message(QStringLiteral("s1"), ++msgId, c.msgType);
        msg.fileInfo.fileId = c.fileId;
        msg.fileInfo.filePath = c.path;
        msg.fileInfo.imgWidth = c.imgWidth;
        ASSERT_TRUE(Proxy().InsertUnsendMsgInfo(msg, 0));
        const std::vector<Row> rows = Query(QStringLiteral("SELECT filePath FROM t_file WHERE msgId = ?"), {msgId});
        EXPECT_EQ(rows, c.stored.isEmpty() ? std::vector<Row>{} : std::vector<Row>{{c.stored}});
    }
}

TEST_F(SessionStoreTest, FileWritesAddTheirColumnsOnce)
{
    Open();
    LocalFileInfo file;
    file.sessionId = QStringLiteral("s1");
    // A fractional id shows the difference between the two tables: t_file keeps 7.5, the forward
    // table gets 7. An INTEGER column in SQLite would store 7.5 as it is, so the conversion has to
    // happen in the store.
    file.msgId = 7.5;
    file.fileId = QStringLiteral("f7");
    file.filePath = Root() + QStringLiteral("/file/7.txt");
    file.folderPath = QStringLiteral("unpacked");
    file.reqId = QStringLiteral("{req-7}");
    // A new file does not have the column; it comes with the first write that needs it.
    EXPECT_FALSE(Columns(QStringLiteral("t_file")).join(QLatin1Char(',')).contains(QStringLiteral("folderPath")));
    ASSERT_TRUE(Proxy().UpdateLocalFileInfo(file));
    // The second write finds the column in place. SQLite refuses to add a column twice, so the
    // store has to know that it is there. The row is replaced and not doubled.
    ASSERT_TRUE(Proxy().UpdateLocalFileInfo(file));
    EXPECT_EQ(Query(QStringLiteral("SELECT msgId, folderPath, reqId FROM t_file")),
              (std::vector<Row>{{7.5, QStringLiteral("unpacked"), QStringLiteral("{req-7}")}}));

    // The forward table lacks both isFolder and folderPath in a new file, so this write has to add
    // the two.
    ASSERT_TRUE(Proxy().UpdateForwardLocalFileInfo(file, 3));
    ASSERT_TRUE(Proxy().UpdateForwardLocalFileInfo(file, 3));
    EXPECT_EQ(Query(QStringLiteral("SELECT msgId, subMsgId, filePath, isFolder, folderPath FROM t_forwardMsg_file")),
              (std::vector<Row>{{7, 3, QStringLiteral("$RecvPath$/file/7.txt"), 0, QStringLiteral("unpacked")}}));

    // A transfer state left in a row is changed by the reset: 6 becomes 3 here, and 5 becomes 4
    // below.
    Exec(QStringLiteral("UPDATE t_file SET fileState = 6"));
    Proxy().ResetLocalFileState();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT fileState FROM t_file")).toInt(), 3);
    Exec(QStringLiteral("UPDATE t_file SET fileState = 5"));
    Proxy().ResetLocalFileState();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT fileState FROM t_file")).toInt(), 4);
}

TEST_F(SessionStoreTest, MsgReceiptMarksReaders)
{
    Open();
    CMsgInfo msg = Message(QStringLiteral("s1"), 10);
    // "0" stands for no reader, so the first mark gives "7+" and not a list that still holds the
    // 0.
    msg.receipt = QStringLiteral("0");
    CMsgInfo second = Message(QStringLiteral("s1"), 11);
    second.receipt = QStringLiteral("5;3+");
    ASSERT_TRUE(Proxy().SaveHistoryMsgInfoList({msg, second}, false));
    // For message 11 the stored "5;3+" is read, 5 changes to read, 8 is added, and the result is
    // written in order of the ids: "3+;5+;8+".
    ASSERT_TRUE(Proxy().UpdateMsgReceipt({{QStringLiteral("s1"), 10, {7}}, {QStringLiteral("s1"), 11, {5, 8}}}));
    EXPECT_EQ(Query(QStringLiteral("SELECT receipt FROM t_history_msg ORDER BY msgId")),
              (std::vector<Row>{{QStringLiteral("7+")}, {QStringLiteral("3+;5+;8+")}}));
    // Nothing to mark counts as success.
    EXPECT_TRUE(Proxy().UpdateMsgReceipt({}));
}

TEST_F(SessionStoreTest, RevokeTurnsTheMessageIntoARecallAndGivesItsFile)
{
    struct Case {
        const char* name;
        QString content;
        bool hadAdminRevoke;
    };
    // isMyselfAdmin is added only if the content did not have adminRevoke yet. In the second case
    // that key is there with false: it is set to true, and isMyselfAdmin stays out. Content that
    // is not JSON is replaced by an object with the flags.
    const Case cases[] = {
        {"content JSON", QStringLiteral("{\"text\":\"hi\"}"), false},
        {"content with the flag", QStringLiteral("{\"adminRevoke\":false,\"text\":\"hi\"}"), true},
        {"content that is not JSON", QStringLiteral("not json"), false},
    };
    Open();
    const QString outside = Root() + QStringLiteral("2/received");
    // The receive folder lies outside the user folder, so the path given back shows that the
    // placeholder was resolved with the right base.
    Context().SetRecvDir(outside);
    CMsgInfo file = Message(QStringLiteral("s1"), 20, kMsgTypeFile);
    file.fileInfo.sessionId = QStringLiteral("s1");
    file.fileInfo.msgId = 20;
    file.fileInfo.fileId = QStringLiteral("f20");
    file.fileInfo.filePath = outside + QStringLiteral("/doc.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved again for each case, because the revoke before has turned the message into a
        // recall.
        ASSERT_TRUE(Proxy().SaveHistoryMsgInfoList({file}, true));
        RevokeMsgShowInfo info;
        info.content = c.content;
        info.adminRevoke = true;
        info.isMyselfAdmin = true;
        QString path;
        ASSERT_TRUE(Proxy().RevokeSendMsg(QStringLiteral("s1"), 20, path, info));
        // The path is handed out in its full form, not with the placeholder that is stored.
        EXPECT_EQ(path, outside + QStringLiteral("/doc.txt"));
        const std::vector<Row> rows = Query(QStringLiteral("SELECT msgType, content FROM t_history_msg WHERE msgId = 20"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].toInt(), kMsgTypeRecall);
        const QJsonObject content = QJsonDocument::fromJson(rows[0][1].toString().toUtf8()).object();
        EXPECT_TRUE(content.value(QStringLiteral("adminRevoke")).toBool());
        EXPECT_EQ(content.contains(QStringLiteral("isMyselfAdmin")), !c.hadAdminRevoke);
    }
    // A message that is not stored is no error. The path is left alone, so the caller has to clear
    // it beforehand to tell the two results apart.
    QString untouched = QStringLiteral("as before");
    EXPECT_TRUE(Proxy().RevokeSendMsg(QStringLiteral("s1"), 99, untouched, RevokeMsgShowInfo{}));
    EXPECT_EQ(untouched, QStringLiteral("as before"));
}

TEST_F(SessionStoreTest, AttachmentsAndAvatars)
{
    Open();
    ASSERT_TRUE(Proxy().SetFileAttachmentInfoList({QStringLiteral("a1"), Root() + QStringLiteral("/att/1.bin"), 2}));
    ASSERT_TRUE(Proxy().SetFileAttachmentInfoList({QStringLiteral("a2"), QStringLiteral("/elsewhere/2.bin"), 3}));
    // Only the path below the user folder gets the placeholder; the other one is stored in full.
    EXPECT_EQ(Query(QStringLiteral("SELECT fileId, path FROM t_fileAttachment ORDER BY fileId")),
              (std::vector<Row>{{QStringLiteral("a1"), QStringLiteral("$RecvPath$/att/1.bin")},
                                {QStringLiteral("a2"), QStringLiteral("/elsewhere/2.bin")}}));
    std::vector<FileAttachmentInfo> attachments;
    // An id without a row is left out of the result, so the list can be shorter than the request
    // and must not be matched by index.
    ASSERT_TRUE(Proxy().GetFileAttachmentInfoList({QStringLiteral("a1"), QStringLiteral("missing")}, attachments));
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments[0].path, Root() + QStringLiteral("/att/1.bin"));
    EXPECT_EQ(attachments[0].state, 2);
    ASSERT_TRUE(Proxy().DelFileAttachmentInfoList({QStringLiteral("a1"), QStringLiteral("a2")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_fileAttachment")).toInt(), 0);

    ASSERT_TRUE(Proxy().InsertAvatarInfoList({{QStringLiteral("s1"), 1, QStringLiteral("fa"), Root() + QStringLiteral("/avatar/s1.png"), 111},
                                              {QStringLiteral("20"), 0, QStringLiteral("fb"), Root() + QStringLiteral("/avatar/20.png"), 222}}));
    std::vector<CAvatarInfo> avatars;
    ASSERT_TRUE(Proxy().GetAvatarInfoList({QStringLiteral("s1"), QStringLiteral("missing"), QStringLiteral("20")}, avatars));
    ASSERT_EQ(avatars.size(), 2u);
    EXPECT_EQ(avatars[0].keyId, QStringLiteral("s1"));
    // The first avatar was saved with 1 here, but t_avatar has no column for it, so 0 is read
    // back.
    EXPECT_EQ(avatars[0].isSmall, 0);
    EXPECT_EQ(avatars[0].filePath, Root() + QStringLiteral("/avatar/s1.png"));
    EXPECT_EQ(avatars[1].updateTime, 222);
}

// The server's answer to a send is recorded whole or not at all: the history row, the session's
// highest id and the unsent row's removal are one transaction.
TEST_F(SessionStoreTest, ASentMessageReplacesItsUnsentRowInOneTransaction)
{
    Open();
    // 4294967296, so that ids such as base + 6 do not fit into 32 bits.
    const qint64 base = qint64(1) << 32;
    ASSERT_TRUE(Proxy().SaveSessionList({Session(QStringLiteral("s1"), base + 1, base + 5)}, false));
    CMsgInfo unsent = Message(QStringLiteral("s1"), -1700000000000.0);
    unsent.reqId = QStringLiteral("{req-sent}");
    ASSERT_TRUE(Proxy().InsertUnsendMsgInfo(unsent, base + 5));
    // The answer keeps the request id and gets the server's id and time, base + 6 in place of the
    // negative one.
    CMsgInfo sent = unsent;
    sent.msgId = static_cast<double>(base + 6);
    sent.sendTime = 1700000000123;

    // The removal fails: nothing of the answer is kept, the unsent row stays for a resend.
    Exec(QStringLiteral("CREATE TRIGGER keep_unsent BEFORE DELETE ON t_unsend_msg "
                        "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // The removal fails, so the history row and the highest id must not stay either. Otherwise the
    // message would be stored as sent and still wait as unsent.
    EXPECT_FALSE(Proxy().SaveSentMsg(sent, unsent.reqId));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_history_msg WHERE msgId > 4294967296")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT maxMsgId FROM t_session")).toLongLong(), base + 5);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_unsend_msg")).toInt(), 1);

    Exec(QStringLiteral("DROP TRIGGER keep_unsent"));
    // The same call works once the trigger is gone, so the failed attempt left nothing that stands
    // in its way.
    ASSERT_TRUE(Proxy().SaveSentMsg(sent, unsent.reqId));
    EXPECT_EQ(Query(QStringLiteral("SELECT msgId, sendTime FROM t_history_msg")),
              (std::vector<Row>{{double(base + 6), 1700000000123LL}}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT maxMsgId FROM t_session")).toLongLong(), base + 6);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_unsend_msg")).toInt(), 0);

    // A push stored a later message first: the highest id does not go back.
    CMsgInfo earlier = sent;
    earlier.msgId = static_cast<double>(base + 3);
    // No unsent row has this request id. The message is stored all the same, and the highest id
    // stays at base + 6 although base + 3 arrives later.
    ASSERT_TRUE(Proxy().SaveSentMsg(earlier, QStringLiteral("{no-row}")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT maxMsgId FROM t_session")).toLongLong(), base + 6);
}

// A title written by an older client as the server sent it is read without its direction controls.
TEST_F(SessionStoreTest, TitlesOnDiskAreReadWithoutDirectionControls)
{
    Open();
    CSessionInfo group = Session(QStringLiteral("g-4294967299"), 1, 2);
    // U+202E reverses the direction of the text after it, so this title would be shown other than
    // it is stored. Without the control it reads "Teammaet"; the letters themselves stay in place.
    group.title = QString::fromUtf8("Team\u202emaet");
    ASSERT_TRUE(Proxy().SaveSessionList({group}, false));
    CSessionInfo read;
    ASSERT_TRUE(Proxy().GetSessionInfo(group.sessionId, read));
    EXPECT_EQ(read.title, QStringLiteral("Teammaet"));
    SearchShowSessionInfoList titles;
    // The list of titles is checked beside the single session, so that neither way of reading
    // hands out the control.
    ASSERT_TRUE(Proxy().GetAllSessionTitles(titles));
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles.front().title, QStringLiteral("Teammaet"));
}
