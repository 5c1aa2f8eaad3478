/*
 * Checks what the session store makes of the database file it finds: none yet, an older or newer
 * version, one under another key, a plain one, or a folder in its place. Most tests prepare the
 * file with MakeFile at a chosen user_version, start the store with Open, and read the tables back
 * with Query, Scalar, Columns and Tables. The older files grow out of one list of statements, and
 * kOldHistory holds the message rows that have to come through. Later tests cover file permissions
 * and the text forms in which receipts and admin lists are stored. Where a test loops over files,
 * it closes the store before it removes the folder.
 */
#include "session_store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <set>

#include <sys/stat.h>

namespace {

// Tables of an old file, before any upgrade step: no adminList, firstMsgIdLocal or remMsgId,
// integer message ids, and no attachment table.
const QStringList kVersion1Tables = {
    QStringLiteral("CREATE TABLE t_session(sessionId TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                   "groupType INTEGER NOT NULL, isGroup BOOL NOT NULL, activeTime INTEGER NOT NULL, "
                   "version INTEGER NOT NULL, title TEXT NOT NULL, initiator INTEGER NOT NULL, "
                   "firstMsgId INTEGER NOT NULL, maxMsgId INTEGER NOT NULL, lastReadMsgId INTEGER NOT NULL, "
                   "sessionRight INTEGER NOT NULL, right INTEGER DEFAULT 0, uiFirstMsgId INTEGER DEFAULT 0, "
                   "uiMaxMsgId INTEGER DEFAULT 0, visibility INTEGER NOT NULL)"),
    QStringLiteral("CREATE TABLE t_history_msg(sessionId TEXT NOT NULL, msgId INTEGER NOT NULL, sender INTEGER, "
                   "sendTime INTEGER, content TEXT, searchStr TEXT, msgType INTEGER, "
                   "isDelete INTEGER NOT NULL DEFAULT 0, receipt TEXT NOT NULL DEFAULT '', "
                   "PRIMARY KEY(sessionId, msgId))"),
    QStringLiteral("CREATE TABLE t_file(sessionId TEXT NOT NULL, msgId INTEGER NOT NULL, fileId TEXT NOT NULL, "
                   "filePath TEXT NOT NULL, fileState INTEGER NOT NULL, imgWidth INTEGER DEFAULT 0, "
                   "imgHeight INTEGER DEFAULT 0, hasDown BOOL DEFAULT FALSE, isFolder BOOL DEFAULT FALSE, "
                   "reqId TEXT NOT NULL, PRIMARY KEY(sessionId, msgId))"),
    QStringLiteral("INSERT INTO t_session VALUES('s1', 1, 0, 1, 5, 1, 'old', 10, 57, 80, 80, 0, 0, 0, 0, 0)"),
    QStringLiteral("INSERT INTO t_history_msg VALUES('s1', 57, 10, 1000, '{\"a\":1}', 'a', 0, 0, '')"),
    QStringLiteral("INSERT INTO t_history_msg VALUES('s1', 58, 11, 1001, '{\"b\":2}', 'b', 3, 1, '11+')"),
    QStringLiteral("INSERT INTO t_file VALUES('s1', 58, 'f58', '$RecvPath$/file/b.txt', 0, 0, 0, 1, 0, 'r58')"),
};

// The same file after steps 2 to 4 had run: admin list, first local id and attachments.
QStringList Version4Tables()
{
    // The additions only work after the older statements: the ALTER lines need t_session to exist,
    // and the final UPDATE needs its row.
    QStringList statements = kVersion1Tables;
    // The new column starts at 0 for the existing row and is then set to 41. That differs from the
    // row's firstMsgId of 57, so a step 4 run once too often would show as 57.
    statements << QStringLiteral("ALTER TABLE t_session ADD adminList TEXT DEFAULT ''")
               << QStringLiteral("ALTER TABLE t_session ADD COLUMN firstMsgIdLocal INTEGER NOT NULL DEFAULT 0")
               << QStringLiteral("CREATE TABLE t_fileAttachment(fileId TEXT PRIMARY KEY NOT NULL, "
                                 "state INTEGER NOT NULL,path TEXT NOT NULL)")
               << QStringLiteral("UPDATE t_session SET firstMsgIdLocal = 41");
    return statements;
}

// The rows as SELECT * returns them after an upgrade, in column order and sorted by msgId. The ids
// are doubles because the rebuilt table declares msgId DOUBLE, though the old statements inserted
// the integers 57 and 58. The second row has a non-zero type and delete flag and a receipt, so a
// copy that mixes up or drops columns is noticed.
const std::vector<Row> kOldHistory = {
    {QStringLiteral("s1"), 57.0, 10, 1000, QStringLiteral("{\"a\":1}"), QStringLiteral("a"), 0, 0, QStringLiteral("")},
    {QStringLiteral("s1"), 58.0, 11, 1001, QStringLiteral("{\"b\":2}"), QStringLiteral("b"), 3, 1, QStringLiteral("11+")},
};

} // namespace

TEST_F(SessionStoreTest, NewFileEndsAtTheLatestVersionWithEveryColumn)
{
    // No file is prepared, so the store has to create everything itself.
    Open();
    ASSERT_TRUE(Proxy().IsOpen());
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA user_version")).toInt(), CSessionStore::kSchemaVersion);

    // A column is written as name, type, NOT NULL flag, default and position in the primary key,
    // with a dash for no default. So "msgId DOUBLE 1 - 2" is a required DOUBLE without a default
    // and the second part of the key, while "TEXT 0 NULL 0" has NULL declared as its default.
    // Message ids are DOUBLE in the history, file and translation tables but INTEGER in the
    // forward, unsent and special state tables.
    const std::vector<std::pair<QString, QStringList>> expected = {
        {QStringLiteral("t_session"),
         {"sessionId TEXT 1 - 1", "type INTEGER 1 - 0", "groupType INTEGER 1 - 0", "isGroup BOOL 1 - 0",
          "activeTime INTEGER 1 - 0", "version INTEGER 1 - 0", "title TEXT 1 - 0", "initiator INTEGER 1 - 0",
          "firstMsgIdLocal INTEGER 1 0 0", "firstMsgId INTEGER 1 - 0", "maxMsgId INTEGER 1 - 0",
          "lastReadMsgId INTEGER 1 - 0", "sessionRight INTEGER 1 - 0", "right INTEGER 0 0 0",
          "uiFirstMsgId INTEGER 0 0 0", "uiMaxMsgId INTEGER 0 0 0", "visibility INTEGER 1 - 0",
          "adminList TEXT 0 '' 0", "remMsgId DOUBLE 0 0 0"}},
        {QStringLiteral("t_session_member"), {"sessionId TEXT 1 - 1", "gid INTEGER 1 - 2"}},
        {QStringLiteral("t_history_msg"),
         {"sessionId TEXT 1 - 1", "msgId DOUBLE 1 - 2", "sender INTEGER 1 - 0", "sendTime INTEGER 1 - 0",
          "content TEXT 1 - 0", "searchStr TEXT 1 - 0", "msgType INTEGER 1 - 0", "isDelete INTEGER 1 0 0",
          "receipt TEXT 1 '' 0"}},
        {QStringLiteral("t_file"),
         {"sessionId TEXT 1 - 1", "msgId DOUBLE 1 - 2", "fileId TEXT 1 - 0", "filePath TEXT 1 - 0",
          "fileState INTEGER 1 - 0", "imgWidth INTEGER 0 0 0", "imgHeight INTEGER 0 0 0", "hasDown BOOL 0 FALSE 0",
          "isFolder BOOL 0 FALSE 0", "reqId TEXT 1 - 0", "lastSaveAsDir TEXT 0 NULL 0"}},
        {QStringLiteral("t_forwardMsg_file"),
         {"sessionId TEXT 1 - 1", "msgId INTEGER 1 - 2", "subMsgId INTEGER 1 - 3", "fileId TEXT 1 - 0",
          "filePath TEXT 1 - 0", "fileState INTEGER 1 - 0", "imgWidth INTEGER 0 0 0", "imgHeight INTEGER 0 0 0",
          "hasDown BOOL 0 FALSE 0", "reqId TEXT 1 - 0"}},
        {QStringLiteral("t_avatar"),
         {"keyId TEXT 1 - 1", "fileId TEXT 1 - 0", "filePath TEXT 1 - 0", "updateTime INTEGER 1 - 0"}},
        {QStringLiteral("t_unsend_msg"),
         {"sessionId TEXT 1 - 0", "parentMsgId INTEGER 1 - 0", "msgId INTEGER 1 - 0", "sender INTEGER 1 - 0",
          "sendTime INTEGER 1 - 0", "content TEXT 1 - 0", "searchStr TEXT 1 - 0", "msgType INTEGER 1 - 0",
          "sendState INTEGER 1 - 0", "reqId TEXT 1 - 0", "receipt TEXT 1 '' 0", "failReason TEXT 1 '' 0"}},
        {QStringLiteral("t_special_msg_state"),
         {"sessionId TEXT 1 - 1", "msgId INTEGER 1 - 2", "readState INTEGER 1 - 0"}},
        {QStringLiteral("t_translation_msg"),
         {"sessionId TEXT 1 - 1", "lcid TEXT 1 - 2", "msgId DOUBLE 1 - 3", "content TEXT 1 - 0",
          "searchStr TEXT 1 - 0"}},
        {QStringLiteral("t_fileAttachment"), {"fileId TEXT 1 - 1", "state INTEGER 1 - 0", "path TEXT 1 - 0"}},
    };
    QStringList tables;
    for (const auto& [table, columns] : expected) {
        // The lists are compared whole, so the order of the columns counts as well as their
        // declarations. Inserts without column names and SELECT * depend on that order.
        EXPECT_EQ(Columns(table), columns) << table.toStdString();
        tables << table;
    }
    // Comparing the complete sorted list makes an additional table fail the test just as a missing
    // one does.
    tables.sort();
    EXPECT_EQ(Tables(), tables);
}

TEST_F(SessionStoreTest, UpgradesKeepEveryHistoryRow)
{
    // One old file and the single value that depends on where its upgrade starts.
    struct Case {
        int version;
        QStringList statements;
        qint64 firstMsgIdLocal; // step 4 copies firstMsgId; a later file keeps its own
    };
    // The first case has to pass through the steps from 2 on, the second enters behind step 4. In
    // the first, firstMsgIdLocal becomes 57, the firstMsgId of the inserted row; in the second the
    // 41 from Version4Tables has to stay.
    const Case cases[] = {{1, kVersion1Tables, 57}, {4, Version4Tables(), 41}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The store must let go of the previous case's file before the folder is deleted and a new
        // file is made at the same path.
        Close();
        QDir(DbDir()).removeRecursively();
        MakeFile(c.statements, c.version);
        Open();

        EXPECT_EQ(Scalar(QStringLiteral("PRAGMA user_version")).toInt(), CSessionStore::kSchemaVersion);
        // SELECT * also proves that the rebuilt table has kept the old column order, since
        // kOldHistory lists its values by position.
        EXPECT_EQ(Query(QStringLiteral("SELECT * FROM t_history_msg ORDER BY msgId")), kOldHistory);
        // The columns are named here because the upgraded table has one more than the old row,
        // lastSaveAsDir. The id 58 comes back as 58.0 from the DOUBLE column.
        EXPECT_EQ(Query(QStringLiteral("SELECT sessionId, msgId, fileId, filePath, reqId FROM t_file")),
                  (std::vector<Row>{{QStringLiteral("s1"), 58.0, QStringLiteral("f58"),
                                     QStringLiteral("$RecvPath$/file/b.txt"), QStringLiteral("r58")}}));
        EXPECT_TRUE(Columns(QStringLiteral("t_history_msg")).contains(QStringLiteral("msgId DOUBLE 1 - 2")));
        EXPECT_TRUE(Columns(QStringLiteral("t_file")).contains(QStringLiteral("lastSaveAsDir TEXT 0 NULL 0")));
        // No table with the suffix _Old may remain once the tables have been rebuilt.
        EXPECT_FALSE(Tables().contains(QStringLiteral("t_history_msg_Old")));
        EXPECT_FALSE(Tables().contains(QStringLiteral("t_file_Old")));
        EXPECT_TRUE(Tables().contains(QStringLiteral("t_fileAttachment")));
        // The row existed before adminList and remMsgId did, at least in the version 1 file, so it
        // shows the column defaults: an empty text and 0.
        EXPECT_EQ(Query(QStringLiteral("SELECT firstMsgIdLocal, adminList, remMsgId FROM t_session")),
                  (std::vector<Row>{{c.firstMsgIdLocal, QStringLiteral(""), 0.0}}));
    }
}

// folderPath is not part of a new t_file, but an older file can already have it. The upgrade has
// to carry such an additional column and its values over; rebuilding the table from the fixed
// column list alone would lose them.
TEST_F(SessionStoreTest, UpgradeKeepsTheFolderPathsOfAnOlderFile)
{
    QStringList statements = Version4Tables();
    // SQLite accepts a NOT NULL column in ALTER TABLE ADD only with a default that is not NULL.
    // The existing row first gets the empty text, then the path that the test looks for.
    statements << QStringLiteral("ALTER TABLE t_file ADD COLUMN folderPath TEXT NOT NULL DEFAULT ''")
               << QStringLiteral("UPDATE t_file SET folderPath = '$RecvPath$/file/unpacked'");
    MakeFile(statements, 4);
    Open();
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA user_version")).toInt(), CSessionStore::kSchemaVersion);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT folderPath FROM t_file")).toString(), QStringLiteral("$RecvPath$/file/unpacked"));
}

TEST_F(SessionStoreTest, FailedUpgradeStepKeepsTheOldVersionAndRows)
{
    // The old table allowed a message without content; the rebuilt one does not, so the copy of
    // step 5 fails half-way.
    QStringList statements = Version4Tables();
    // The fifth value, content, is NULL. Ids 57 and 58 sort before this row and can be copied, so
    // the failure can come after rows have already been written.
    statements << QStringLiteral("INSERT INTO t_history_msg VALUES('s1', 59, 10, 1002, NULL, 'c', 0, 0, '')");
    MakeFile(statements, 4);
    // The expected state is the old one, with the row that stopped the copy still in it.
    std::vector<Row> history = kOldHistory;
    history.push_back({QStringLiteral("s1"), 59, 10, 1002, QVariant(), QStringLiteral("c"), 0, 0, QStringLiteral("")});

    // The version stays at 4, so the same step is due again at the next start. The second pass
    // shows that a failed attempt leaves nothing behind that changes the outcome of the next.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        Open();
        EXPECT_EQ(Scalar(QStringLiteral("PRAGMA user_version")).toInt(), 4);
        const std::vector<Row> rows = Query(QStringLiteral("SELECT * FROM t_history_msg ORDER BY msgId"));
        // The loop below uses the same index for both lists, so a different count has to end the
        // test here.
        ASSERT_EQ(rows.size(), history.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            for (int column = 0; column < rows[i].size(); ++column) {
                // Compared as text because the column is still INTEGER while kOldHistory holds
                // doubles: 57 and 57.0 both read "57". The NULL content reads as an empty text on
                // both sides.
                EXPECT_EQ(rows[i][column].toString(), history[i][column].toString()) << i << ":" << column;
            }
        }
        // The old declaration is back too, so the change of the table was undone together with the
        // copied rows.
        EXPECT_TRUE(Columns(QStringLiteral("t_history_msg")).contains(QStringLiteral("msgId INTEGER 1 - 2")));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM t_file")).toInt(), 1);
        EXPECT_FALSE(Tables().contains(QStringLiteral("t_history_msg_Old")));
        // The steps after the failed one have not run.
        EXPECT_FALSE(Columns(QStringLiteral("t_file")).contains(QStringLiteral("lastSaveAsDir TEXT 0 NULL 0")));
    }
}

// A file from a newer version is left as it is: its number is not lowered, and its tables are not
// changed.
TEST_F(SessionStoreTest, CurrentOrNewerVersionRunsNoStep)
{
    for (const int version : {CSessionStore::kSchemaVersion, CSessionStore::kSchemaVersion + 1}) {
        SCOPED_TRACE(version);
        Close();
        QDir(DbDir()).removeRecursively();
        // A table that a step would change, in its old form: no step may touch it.
        MakeFile({kVersion1Tables.at(0)}, version);
        Open();
        EXPECT_EQ(Scalar(QStringLiteral("PRAGMA user_version")).toInt(), version);
        // The descriptions are joined so that the search finds the name whatever type or default
        // follows it.
        EXPECT_FALSE(Columns(QStringLiteral("t_session")).join(QLatin1Char(',')).contains(QStringLiteral("remMsgId")));
    }
}

// A file of the version before keeps its unsent rows; a row that fails from now on keeps the
// server's words with it, as one plain line of bounded length.
TEST_F(SessionStoreTest, AnOlderFileKeepsItsUnsentRowsAndLearnsWhyOneFailed)
{
    // The table as it was before failReason: its last column is receipt, and the inserts below
    // give eleven values.
    const QString oldUnsent = QStringLiteral(
        "CREATE TABLE t_unsend_msg(sessionId TEXT NOT NULL, parentMsgId INTEGER NOT NULL, msgId INTEGER NOT NULL, "
        "sender INTEGER NOT NULL, sendTime INTEGER NOT NULL, content TEXT NOT NULL, searchStr TEXT NOT NULL, "
        "msgType INTEGER NOT NULL, sendState INTEGER NOT NULL, reqId TEXT NOT NULL, receipt TEXT NOT NULL DEFAULT '')");
    // The rows use ids above 32 bits. 4294967380 is 4294967296 + 84, so a parent id cut to 32 bits
    // would become 84 and the lookup below would find nothing.
    QStringList statements = Version4Tables();
    statements << oldUnsent
               << QStringLiteral("INSERT INTO t_unsend_msg VALUES('s1', 4294967380, -1700000000000, 4294967306, "
                                 "1700000000000, '{\"text\":\"hi\"}', 'hi', 0, 2, '{old}', '')")
               << QStringLiteral("INSERT INTO t_unsend_msg VALUES('s1', 4294967380, -1700000000001, 4294967306, "
                                 "1700000000001, '{\"text\":\"again\"}', 'again', 0, 2, '{next}', '')");
    // Marked as version 7, so the steps up to 7 count as done and the one that brings failReason
    // is still due.
    MakeFile(statements, 7);
    Open();
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA user_version")).toInt(), CSessionStore::kSchemaVersion);
    std::vector<CMsgInfo> rows;
    ASSERT_TRUE(Proxy().GetUnsendMsgInfoList(QStringLiteral("s1"), 0, 4294967380, rows));
    ASSERT_EQ(rows.size(), 2u);
    // The row with the earlier send time comes first. The loop below relies on this order when it
    // changes rows[1] and expects rows[0] to stay as it is.
    EXPECT_EQ(rows[0].reqId, QStringLiteral("{old}"));
    EXPECT_EQ(rows[0].sendState, 2);
    // The old row has no reason of its own and reads as an empty one after the upgrade.
    EXPECT_TRUE(rows[0].failReason.isEmpty());

    // said is the text handed to the store, kept is what has to be read back. In the second case
    // the four direction controls go, the line break becomes a space and the outer spaces are cut,
    // which leaves "Closed for now". The flood of 5000 characters is cut to 500.
    struct Case {
        const char* name;
        QString said;
        QString kept;
    } cases[] = {
        {"plain words", QStringLiteral("No right to write here"), QStringLiteral("No right to write here")},
        {"direction controls and line breaks", QStringLiteral(" \u202eClosed\u202c\nfor\u2066 now\u2069 "),
         QStringLiteral("Closed for now")},
        {"a flood", QString(5000, QLatin1Char('w')), QString(500, QLatin1Char('w'))},
        {"none", QString(), QString()},
    };
    // The cases write to the same row one after the other. The last one therefore also shows that
    // an empty reason replaces the 500 characters stored before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the stored row keeps its request id {next}, so the update meets that row and
        // not {old}.
        CMsgInfo failed = rows[1];
        failed.failReason = c.said;
        ASSERT_TRUE(Proxy().UpdateMsgInfoToFail(failed));
        std::vector<CMsgInfo> read;
        ASSERT_TRUE(Proxy().GetUnsendMsgInfoList(QStringLiteral("s1"), 0, 4294967380, read));
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[1].failReason, c.kept);
        EXPECT_TRUE(read[0].failReason.isEmpty()) << "the other row keeps its own";
    }
}

TEST_F(SessionStoreTest, FileTheKeyDoesNotOpenIsMovedAsideAndANewOneStarted)
{
    // make is a function because the two files come about in different ways, and each has to be
    // written after the folder has been cleared.
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // The first file is a real database under another key, the second 4096 equal bytes that are no
    // database at all. From both the store has to reach the same result.
    const Case cases[] = {
        {"other key", [this] { MakeFile({kVersion1Tables.at(0)}, 1, QStringLiteral("another_key")); }},
        {"not a database", [this] { WriteAll(DbPath(), QByteArray(4096, 'x')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Close();
        QDir(DbDir()).removeRecursively();
        c.make();
        // Read before Open, because afterwards this path holds the newly started database.
        const QByteArray original = ReadAll(DbPath());
        Open();
        ASSERT_TRUE(Proxy().IsOpen());
        EXPECT_EQ(Scalar(QStringLiteral("PRAGMA user_version")).toInt(), CSessionStore::kSchemaVersion);
        const QStringList backups = QDir(DbDir()).entryList({QStringLiteral("session.db_*_bak")}, QDir::Files);
        // Exactly one backup: the folder was emptied for this case, so a second one would mean
        // that the store had moved a file twice.
        ASSERT_EQ(backups.size(), 1);
        // The name must have exactly 13 digits between its fixed parts; the looser pattern above
        // would accept anything there.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^session\\.db_\\d{13}_bak$")).match(backups.front()).hasMatch())
            << backups.front().toStdString();
        // Equal bytes show that the old file was moved as it was, so it could still be opened with
        // its own key.
        EXPECT_EQ(ReadAll(DbDir() + QLatin1Char('/') + backups.front()), original);
    }
}

TEST_F(SessionStoreTest, FileThatCannotBeOpenedForOtherReasonsIsKept)
{
    // A folder in the place of the file: opening fails, but not because of the key.
    ASSERT_TRUE(QDir().mkpath(DbPath()));
    // Only a file that the key does not open may be moved aside. Any other failure leaves the
    // store closed and the path as it was.
    Open();
    EXPECT_FALSE(Proxy().IsOpen());
    EXPECT_TRUE(QFileInfo(DbPath()).isDir());
    // AllEntries is needed here: what would have been moved is a folder, which a search for files
    // would not list.
    EXPECT_TRUE(QDir(DbDir()).entryList({QStringLiteral("session.db_*_bak")}, QDir::AllEntries).isEmpty());
    // A store that is not open answers a write with false, so the caller learns that the message
    // was not kept.
    EXPECT_FALSE(Proxy().SaveHistoryMsgInfoList({Message(QStringLiteral("s1"), 1)}, false));
}

TEST_F(SessionStoreTest, APlainFileIsEncryptedInPlaceAndKeepsItsHistory)
{
    // A session.db that a build without the cipher driver wrote.
    ASSERT_TRUE(QDir().mkpath(DbDir()));
    {
        // The connection and its query live in an inner block because Qt wants no object to refer
        // to a connection when removeDatabase is called for it.
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        plain.setDatabaseName(DbPath());
        ASSERT_TRUE(plain.open());
        QSqlQuery query(plain);
        for (const QString& sql : kVersion1Tables) {
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
        }
        // A plain file needs its version set by hand. With 1 the store has to encrypt it and also
        // run the upgrade steps.
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version = 1")));
        // Ends the last statement so that it does not hold the database when the connection is
        // closed.
        query.finish();
        plain.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    // An SQLite file without encryption begins with this text. The check makes sure that the test
    // really starts from a plain file.
    ASSERT_TRUE(ReadAll(DbPath()).startsWith("SQLite format 3"));

    Open();
    ASSERT_TRUE(Proxy().IsOpen());
    EXPECT_EQ(Query(QStringLiteral("SELECT * FROM t_history_msg ORDER BY msgId")), kOldHistory);
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA user_version")).toInt(), CSessionStore::kSchemaVersion);
    // The store is closed before the folder and the raw bytes are looked at, so that they show the
    // finished state.
    Close();
    // The pattern asks for an underscore after the name, so session.db itself does not match,
    // while a backup or an intermediate copy would.
    EXPECT_TRUE(QDir(DbDir()).entryList({QStringLiteral("session.db_*")}, QDir::AllEntries).isEmpty());
    EXPECT_FALSE(ReadAll(DbPath()).startsWith("SQLite format 3"));
    // The text of message 57 must not be readable in the raw bytes either, not only the header.
    EXPECT_FALSE(ReadAll(DbPath()).contains("{\"a\":1}"));
}

TEST_F(SessionStoreTest, DatabaseFolderAndFilesAreForTheOwnerOnlyWhateverTheUmask)
{
    // Qt reports the rights of the current user beside those of the owner. Both sets are needed
    // because the permissions are compared for equality, which also rules out rights for the group
    // and others.
    const auto ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                           QFileDevice::WriteUser;
    // A folder needs the execute right as well, or its owner could not reach the files in it.
    const auto ownerFolder = ownerFile | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    // With a mask of 0 the system takes nothing away from the requested mode, so the narrow rights
    // have to come from the store. The mask belongs to the whole process and is put back further
    // down for the tests that follow.
    const mode_t oldMask = ::umask(0);
    Open();
    ASSERT_TRUE(Proxy().IsOpen());
    // One write goes to the database and the next to a side file, so that both kinds of file exist
    // when the rights are read.
    ASSERT_TRUE(Proxy().SaveHistoryMsgInfoList({Message(QStringLiteral("s1"), 1)}, false));
    ASSERT_TRUE(Proxy().SetAnnouncement(QStringLiteral("s1"), QStringLiteral("notice"), 1));
    Close();
    EXPECT_EQ(QFileInfo(DbDir()).permissions(), ownerFolder);
    EXPECT_EQ(QFileInfo(DbPath()).permissions(), ownerFile);
    EXPECT_EQ(QFileInfo(CommonPath(QStringLiteral("announcement.store"))).permissions(), ownerFile);
    // The name x only serves to get at the folder that holds the side files; no such file is
    // needed.
    EXPECT_EQ(QFileInfo(QFileInfo(CommonPath(QStringLiteral("x"))).path()).permissions(), ownerFolder);

    // Files of an earlier run are tightened when they are opened again.
    const auto readable = ownerFile | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The rights are widened while the store is closed, and the mask is still 0 at the second
    // Open, so only the store can narrow them again.
    ASSERT_TRUE(QFile::setPermissions(DbPath(), readable));
    ASSERT_TRUE(QFile::setPermissions(CommonPath(QStringLiteral("announcement.store")), readable));
    ASSERT_TRUE(QFile::setPermissions(DbDir(), ownerFolder | QFileDevice::ReadOther | QFileDevice::ExeOther));
    Open();
    ASSERT_TRUE(Proxy().IsOpen());
    Close();
    ::umask(oldMask);
    EXPECT_EQ(QFileInfo(DbDir()).permissions(), ownerFolder);
    EXPECT_EQ(QFileInfo(DbPath()).permissions(), ownerFile);
    EXPECT_EQ(QFileInfo(CommonPath(QStringLiteral("announcement.store"))).permissions(), ownerFile);
}

TEST(SessionStoreEncodingTest, ReceiptText)
{
    using Map = QMap<qint64, bool>;
    // A plus sign marks a reader who has read the message, an id without it one who has not. For
    // an id given twice the later entry counts, so "7+;7" ends as not read. A lone "0" gives no
    // entry, and 9000000000000 needs 64 bits.
    const std::pair<QString, Map> reads[] = {
        {QStringLiteral(""), Map{}},
        {QStringLiteral("0"), Map{}},
        {QStringLiteral("7+;7"), Map{{7, false}}},
        {QStringLiteral("5;3+"), Map{{3, true}, {5, false}}},
        {QStringLiteral("1001+;1002"), Map{{1001, true}, {1002, false}}},
        {QStringLiteral("9000000000000+"), Map{{9000000000000, true}}},
    };
    for (const auto& [text, map] : reads) {
        EXPECT_EQ(SessionStoreTestPeer::ParseReceiptStr(text), map) << text.toStdString();
    }
    // QMap goes through its keys in ascending order, so the text is sorted whatever the order of
    // insertion. "5;3+" read and written again becomes "3+;5".
    EXPECT_EQ(SessionStoreTestPeer::MakeReceiptStr(Map{{3, true}, {5, false}}), QStringLiteral("3+;5"));
    EXPECT_EQ(SessionStoreTestPeer::MakeReceiptStr(Map{{1002, false}, {1001, true}}), QStringLiteral("1001+;1002"));
    EXPECT_EQ(SessionStoreTestPeer::MakeReceiptStr(Map{}), QStringLiteral(""));
}

TEST_F(SessionStoreTest, AdminListTextLeavesOutTheInitiatorAndReadsBackWithoutAnEmptyId)
{
    struct Case {
        std::set<qint64> admins;
        QString text;
        std::set<qint64> readBack;
    };
    // The initiator is 10, so {10, 20, 30} is stored as "20,30,". The comma at the end leaves an
    // empty last part when the text is split, and that part must not come back as an id. With 10
    // as the only admin the text is empty, like that of no admins.
    const Case cases[] = {
        {{10, 20, 30}, QStringLiteral("20,30,"), {20, 30}},
        {{10}, QStringLiteral(""), {}},
        {{}, QStringLiteral(""), {}},
        {{5000000000}, QStringLiteral("5000000000,"), {5000000000}},
    };
    Open();
    for (const Case& c : cases) {
        CSessionInfo session = Session(QStringLiteral("s1"), 1, 2);
        session.initiator = 10;
        session.adminList = c.admins;
        EXPECT_EQ(SessionStoreTestPeer::MakeAdminListStr(session), c.text);
        // The session id is the same in each case, so the row is replaced and the query below
        // finds a single row without a condition.
        ASSERT_TRUE(Proxy().SaveSessionList({session}, false));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT adminList FROM t_session")).toString(), c.text);
        // A new record for each case, so that admins read earlier cannot pass for those of this
        // row.
        CSessionInfo read;
        EXPECT_TRUE(SessionStoreTestPeer::Invoke(Proxy(), [&read](CSessionStore& store) {
            return SessionStoreTestPeer::GetSessionInfo(store, QStringLiteral("s1"), read);
        }));
        EXPECT_EQ(read.adminList, c.readBack) << c.text.toStdString();
    }
}

TEST_F(SessionStoreTest, SessionRowReadsNullGroupTypeAsZeroAndEmptyUiMaxAsMax)
{
    // Files written by earlier clients can hold NULL group types.
    MakeFile({QStringLiteral("CREATE TABLE t_session(sessionId TEXT PRIMARY KEY NOT NULL, type INTEGER, "
                             "groupType INTEGER, isGroup BOOL, activeTime INTEGER, version INTEGER, title TEXT, "
                             "initiator INTEGER, firstMsgIdLocal INTEGER, firstMsgId INTEGER, maxMsgId INTEGER, "
                             "lastReadMsgId INTEGER, sessionRight INTEGER, right INTEGER DEFAULT 0, "
                             "uiFirstMsgId INTEGER DEFAULT 0, uiMaxMsgId INTEGER DEFAULT 0, visibility INTEGER, "
                             "adminList TEXT DEFAULT '', remMsgId DOUBLE DEFAULT 0)"),
              QStringLiteral("INSERT INTO t_session(sessionId, type, groupType, isGroup, activeTime, version, title, "
                             "initiator, firstMsgIdLocal, firstMsgId, maxMsgId, lastReadMsgId, sessionRight, "
                             "visibility, uiMaxMsgId) VALUES('s1', 1, NULL, 1, 5, 1, 't', 10, 1, 1, 500, 400, 0, 0, 0)"),
             },
             CSessionStore::kSchemaVersion);
    // The file already has the current version, so no upgrade step rewrites the row and its NULL
    // and 0 values reach the reader as they are.
    Open();
    // The prepared file holds only t_session. The member table is there only after Open, so the
    // member cannot be inserted earlier.
    Exec(QStringLiteral("INSERT INTO t_session_member VALUES('s1', 20)"));
    CSessionInfo read;
    ASSERT_TRUE(SessionStoreTestPeer::Invoke(Proxy(), [&read](CSessionStore& store) {
        return SessionStoreTestPeer::GetSessionInfo(store, QStringLiteral("s1"), read);
    }));
    // uiMaxMsgId is stored as 0, which counts as not set, so the reader gives the maxMsgId of 500
    // instead.
    EXPECT_EQ(read.uiMaxMsgId, 500);
    EXPECT_EQ(read.groupType, 0);
    EXPECT_EQ(read.members, (std::set<qint64>{20}));
    // An unknown session is reported with false. The test does not look at what read holds after
    // that.
    EXPECT_FALSE(SessionStoreTestPeer::Invoke(Proxy(), [&read](CSessionStore& store) {
        return SessionStoreTestPeer::GetSessionInfo(store, QStringLiteral("missing"), read);
    }));
}

TEST_F(SessionStoreTest, SpecialMessageState)
{
    Open();
    ASSERT_TRUE(Proxy().UpdateSpecialMsgState(QStringLiteral("s1"), 5, 1));
    // Runs the lookup on the store behind the proxy and hands its result back for the checks
    // below.
    const auto state = [this](qint64 msgId) {
        return SessionStoreTestPeer::Invoke(Proxy(), [msgId](CSessionStore& store) {
            return SessionStoreTestPeer::GetSpecialMsgState(store, QStringLiteral("s1"), msgId);
        });
    };
    EXPECT_EQ(state(5), 1);
    // Message 6 has no row, which reads as 0 and is not an error.
    EXPECT_EQ(state(6), 0);
    // Without its table the query itself fails. That gives 4, so a caller can tell a failed read
    // from a message without a stored state.
    Exec(QStringLiteral("DROP TABLE t_special_msg_state"));
    EXPECT_EQ(state(5), 4);
}
