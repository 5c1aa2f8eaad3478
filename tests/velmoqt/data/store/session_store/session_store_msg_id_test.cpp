/*
 * Checks how renumbering and deleting messages change message ids, file rows and the id bounds
 * kept in the session row. Renumbering gives messages fractional ids just above a whole number;
 * deleting only marks rows and moves the session's bounds. Every test starts from the session
 * saved in SetUp, stores its own messages, makes one or more proxy calls and then reads the tables
 * with plain SQL. Two tests force a failure halfway and expect every table to be as before.
 */
#include "session_store_fixture.h"

#include <cmath>

namespace {

// The same arithmetic the store uses, so ids compare exactly.
double Fractional(qint64 base, int i)
{
    // Fractional(100, 2) is about 100.000002. The tests compare doubles exactly, and a literal
    // written that way could differ in the last bit.
    return static_cast<double>(i) * std::pow(0.1, 6) + static_cast<double>(base);
}

} // namespace

class SessionStoreMsgIdTest : public SessionStoreTest {
protected:
    // The base SetUp must run first, since Open needs its folder and context. The session shows
    // (90, 103] and is read up to 103; Session() does not set the view bounds, so they are set
    // here.
    void SetUp() override
    {
        SessionStoreTest::SetUp();
        Open();
        CSessionInfo session = Session(QStringLiteral("s1"), 1, 103);
        session.uiFirstMsgId = 90;
        session.uiMaxMsgId = 103;
        session.lastReadMsgId = 103;
        ASSERT_TRUE(Proxy().SaveSessionList({session}, false));
    }

    void Store(std::vector<CMsgInfo> msgs) { ASSERT_TRUE(Proxy().SaveHistoryMsgInfoList(msgs, true)); }

    // No filter on isDelete, so rows marked as deleted are included.
    std::vector<double> Ids()
    {
        std::vector<double> ids;
        for (const Row& row : Query(QStringLiteral("SELECT msgId FROM t_history_msg ORDER BY msgId"))) {
            ids.push_back(row.front().toDouble());
        }
        return ids;
    }

    // Expected rows must follow this column order. front() relies on the session row saved in
    // SetUp.
    Row SessionIds()
    {
        return Query(QStringLiteral("SELECT lastReadMsgId, maxMsgId, uiMaxMsgId, activeTime, uiFirstMsgId FROM t_session")).front();
    }
};

// The smallest id is 101, so the base is 100 and the three messages become 100.000001 to
// 100.000003. The last read id, the maximum and the upper view bound drop from 103 to 101, the
// whole number above the new ids. activeTime becomes 0 and the lower view bound stays at 90.
TEST_F(SessionStoreMsgIdTest, RenumbersJustAboveTheWholeIdBelow)
{
    Store({Message(QStringLiteral("s1"), 101), Message(QStringLiteral("s1"), 102), Message(QStringLiteral("s1"), 103)});
    ASSERT_TRUE(Proxy().ChangeMsgIdToFloat(QStringLiteral("s1"), {101, 102, 103}, 5000));
    EXPECT_EQ(Ids(), (std::vector<double>{Fractional(100, 1), Fractional(100, 2), Fractional(100, 3)}));
    EXPECT_EQ(SessionIds(), (Row{101, 101, 101, 0, 90}));
}

// 100.5 is not whole, so its whole part 100 is already below it and serves as the base; taking one
// off would give 99.
TEST_F(SessionStoreMsgIdTest, FractionalSmallestIdKeepsItsWholePartAsBase)
{
    Store({Message(QStringLiteral("s1"), 100.5), Message(QStringLiteral("s1"), 101)});
    ASSERT_TRUE(Proxy().ChangeMsgIdToFloat(QStringLiteral("s1"), {100.5, 101}, 5000));
    EXPECT_EQ(Ids(), (std::vector<double>{Fractional(100, 1), Fractional(100, 2)}));
}

// Message 102 was sent at 9000, after the limit of 5000, and keeps its id. Its place in the list
// still counts: 103 takes step 3, not 2, and becomes 100.000003. The result is sorted by the new
// ids, so 102 comes last.
TEST_F(SessionStoreMsgIdTest, LaterMessageKeepsItsIdButUsesItsStep)
{
    Store({Message(QStringLiteral("s1"), 101, 0, 1000), Message(QStringLiteral("s1"), 102, 0, 9000),
           Message(QStringLiteral("s1"), 103, 0, 1000)});
    ASSERT_TRUE(Proxy().ChangeMsgIdToFloat(QStringLiteral("s1"), {101, 102, 103}, 5000));
    EXPECT_EQ(Ids(), (std::vector<double>{Fractional(100, 1), Fractional(100, 3), 102}));
}

TEST_F(SessionStoreMsgIdTest, FileRowsMoveWithTheirMessages)
{
    CMsgInfo done = Message(QStringLiteral("s1"), 101, kMsgTypeFile);
    done.fileInfo.sessionId = QStringLiteral("s1");
    done.fileInfo.msgId = 101;
    done.fileInfo.fileId = QStringLiteral("f101");
    done.fileInfo.fileState = 0;
    // The copy brings along the first message's ids, so both the message id and the one inside
    // fileInfo have to be replaced.
    CMsgInfo running = done;
    running.msgId = 102;
    running.fileInfo.msgId = 102;
    running.fileInfo.fileId = QStringLiteral("f102");
    running.fileInfo.fileState = 5;
    Store({done, running});
    ASSERT_TRUE(Proxy().ChangeMsgIdToFloat(QStringLiteral("s1"), {101, 102}, 5000));
    // The file rows take the same new ids as their messages. State 0 is kept, while state 5 is
    // turned into 1 by the move.
    EXPECT_EQ(Query(QStringLiteral("SELECT msgId, fileId, fileState FROM t_file ORDER BY msgId")),
              (std::vector<Row>{{Fractional(100, 1), QStringLiteral("f101"), 0}, {Fractional(100, 2), QStringLiteral("f102"), 1}}));
}

TEST_F(SessionStoreMsgIdTest, FailedRenumberingChangesNothing)
{
    // A message left from an earlier renumbering holds the id the second message would get.
    Store({Message(QStringLiteral("s1"), 101), Message(QStringLiteral("s1"), 102), Message(QStringLiteral("s1"), Fractional(100, 2))});
    // Message 101 could move to 100.000001, but 102 needs 100.000002, which is taken. The call
    // must fail as a whole, so 101 also has to keep its old id.
    EXPECT_FALSE(Proxy().ChangeMsgIdToFloat(QStringLiteral("s1"), {101, 102}, 5000));
    EXPECT_EQ(Ids(), (std::vector<double>{Fractional(100, 2), 101, 102}));
    EXPECT_EQ(SessionIds(), (Row{103, 103, 103, 1700000000000LL, 90}));
    // An empty list is not an error; there is simply nothing to renumber.
    EXPECT_TRUE(Proxy().ChangeMsgIdToFloat(QStringLiteral("s1"), {}, 0));
}

// A bound moves only when the deleted messages reach it. Deleting 91 to 93 lifts the lower bound
// from 90 to 93, and deleting 101 to 103 lowers the upper one to 100. With everything deleted both
// end at 103, and a gap in the middle moves neither. The last read id stays at 103 even when
// message 103 itself is deleted.
TEST_F(SessionStoreMsgIdTest, DeletingMovesTheViewBounds)
{
    struct Case {
        const char* name;
        std::vector<double> deleted;
        qint64 uiFirst;
        qint64 uiMax;
        qint64 lastRead;
    };
    // The session shows (90, 103] and has read 103; messages 91 to 103 are stored.
    const Case cases[] = {
        {"from the lower bound up", {91, 92, 93}, 93, 103, 103},
        {"down from the upper bound", {101, 102, 103}, 90, 100, 103},
        {"the bounds meet", {91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103}, 103, 103, 103},
        {"in the middle", {95, 96}, 90, 103, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so rows and bounds are reset first; marks left by an earlier
        // case would otherwise spoil the count at the end.
        Exec(QStringLiteral("DELETE FROM t_history_msg"));
        Exec(QStringLiteral("UPDATE t_session SET uiFirstMsgId = 90, uiMaxMsgId = 103, lastReadMsgId = 103"));
        std::vector<CMsgInfo> msgs;
        for (int id = 91; id <= 103; ++id) {
            msgs.push_back(Message(QStringLiteral("s1"), id));
        }
        Store(msgs);
        ASSERT_TRUE(Proxy().DeleteMsgList(QStringLiteral("s1"), c.deleted));
        EXPECT_EQ(Query(QStringLiteral("SELECT uiFirstMsgId, uiMaxMsgId, lastReadMsgId FROM t_session")),
                  (std::vector<Row>{{c.uiFirst, c.uiMax, c.lastRead}}));
        // Deleted messages stay in the table with isDelete set, one row for each id passed.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_history_msg WHERE isDelete = 1")).toInt(),
                  static_cast<int>(c.deleted.size()));
    }
}

TEST_F(SessionStoreMsgIdTest, DeletingANewerMessageRaisesTheLastReadId)
{
    // Starts with message 102 unread. Deleting it has to raise the last read id from 100 to 102.
    Exec(QStringLiteral("UPDATE t_session SET lastReadMsgId = 100"));
    Store({Message(QStringLiteral("s1"), 102)});
    ASSERT_TRUE(Proxy().DeleteMsgList(QStringLiteral("s1"), {102}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT lastReadMsgId FROM t_session")).toLongLong(), 102);
}

TEST_F(SessionStoreMsgIdTest, DeletingAFailedMarkChangesNothing)
{
    Store({Message(QStringLiteral("s1"), 101), Message(QStringLiteral("s1"), 102), Message(QStringLiteral("s1"), 103)});
    // Makes the update of message 103 fail. In SQLite, ABORT undoes only the statement that
    // failed, so marks already set by earlier statements go away only if the whole deletion is
    // rolled back.
    Exec(QStringLiteral("CREATE TRIGGER fail_mark BEFORE UPDATE OF isDelete ON t_history_msg WHEN OLD.msgId = 103 "
                        "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    EXPECT_FALSE(Proxy().DeleteMsgList(QStringLiteral("s1"), {101, 102, 103}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_history_msg WHERE isDelete = 1")).toInt(), 0);
    // A successful deletion of these three would have moved the upper bound to 100, as in the case
    // above.
    EXPECT_EQ(Query(QStringLiteral("SELECT uiFirstMsgId, uiMaxMsgId FROM t_session")), (std::vector<Row>{{90, 103}}));
}
