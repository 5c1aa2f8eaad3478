// Built without making the cipher driver findable: the store must not fall back to writing the
// history into a plain database file.

#include "client_utils/app_context.h"
#include "data/store/session_store_proxy.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace {

class Folders final : public ClientUtils::IAppContext {
public:
    explicit Folders(QString root) : m_root(std::move(root)) {}
    QString GetDbDir() const override { return m_root + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_root + QStringLiteral("/image"); }

private:
    QString m_root;
};

} // namespace

TEST(SessionStoreWithoutCipherDriver, StaysClosedAndWritesNoPlainFile)
{
    ASSERT_FALSE(QSqlDatabase::drivers().contains(QStringLiteral("SQLITECIPHER")));
    QTemporaryDir dir;
    ClientUtils::SetAppContext(std::make_shared<Folders>(dir.path()));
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
