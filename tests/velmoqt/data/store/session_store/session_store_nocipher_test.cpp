// Built without making the cipher driver findable: the store must not fall back to writing the
// history into a plain database file.

#include "session_store_fixture.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>

TEST(SessionStoreWithoutCipherDriver, StaysClosedAndWritesNoPlainFile)
{
    ASSERT_FALSE(QSqlDatabase::drivers().contains(QStringLiteral("SQLITECIPHER")));
    QTemporaryDir dir;
    ClientUtils::SetAppContext(std::make_shared<TestAppContext>(dir.path()));
    {
        CSessionStoreProxy proxy(dir.filePath(QStringLiteral("db")), QStringLiteral("key"));
        EXPECT_FALSE(proxy.IsOpen());
        CMsgInfo msg;
        msg.sessionId = QStringLiteral("s1");
        msg.msgId = 1;
        EXPECT_FALSE(proxy.SaveHistoryMsgInfoList({msg}, false));
        // The side files do not depend on the database.
        EXPECT_TRUE(proxy.SetAnnouncement(QStringLiteral("s1"), QStringLiteral("notice"), 3));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("db/session.db"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("common/announcement.store"))));
    ClientUtils::SetAppContext(nullptr);
}
