// Built without making the cipher driver findable: the store falls back to a plain SQLite file
// so that the history is still kept.

#include "session_store_fixture.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

TEST(SessionStoreWithoutCipherDriver, KeepsTheHistoryInAPlainDatabase)
{
    ASSERT_FALSE(QSqlDatabase::drivers().contains(QStringLiteral("SQLITECIPHER")));
    QTemporaryDir dir;
    ClientUtils::SetAppContext(std::make_shared<TestAppContext>(dir.path()));
    {
        CSessionStoreProxy proxy(dir.filePath(QStringLiteral("db")), QStringLiteral("key"));
        EXPECT_TRUE(proxy.IsOpen());
        CMsgInfo msg;
        msg.sessionId = QStringLiteral("s1");
        msg.msgId = 1;
        EXPECT_TRUE(proxy.SaveHistoryMsgInfoList({msg}, false));
    }
    const QString path = dir.filePath(QStringLiteral("db/session.db"));
    ASSERT_TRUE(QFileInfo::exists(path));
    {
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        plain.setDatabaseName(path);
        ASSERT_TRUE(plain.open());
        QSqlQuery query(plain);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM t_history_msg")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    ClientUtils::SetAppContext(nullptr);
}
