/*
 * Gives every test an encrypted session store of its own in a temporary folder and fills it with
 * raw SQL rows. SetUp installs the user context first and then opens the store through its proxy;
 * TearDown goes the opposite way. The row helpers all end in Exec, which runs on the store's own
 * connection, while ExecElsewhere changes the same file through a second one. Rows therefore
 * bypass the store's writing functions, and a test can create states those would not produce.
 */
#include "session_store_reads_fixture.h"

#include "sqlcipher_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <mutex>

namespace {

const QString kKey = QStringLiteral("session_store_reads_key");

} // namespace

void SessionStoreReadsTest::SetUpTestSuite()
{
    static std::once_flag once;
    // The suites derived from this fixture inherit this function and run it again, so the flag
    // limits the registration to once per process.
    std::call_once(once, [] { velmo::sqlcipher::RegisterPluginPath(); });
}

void SessionStoreReadsTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_context = std::make_shared<ReadsAppContext>(m_dir.path());
    m_context->SetGid(kOwnGid);
    // The context has to be in place before the store opens, so that its gid and folders are
    // available from the first use.
    ClientUtils::SetAppContext(m_context);
    Reopen();
    ASSERT_TRUE(m_proxy->IsOpen());
}

void SessionStoreReadsTest::TearDown()
{
    // The store closes while the user context is still installed.
    m_proxy.reset();
    ClientUtils::SetAppContext(nullptr);
}

void SessionStoreReadsTest::Reopen()
{
    // Assigning the new proxy directly would construct it while the old one still had the file
    // open.
    m_proxy.reset();
    m_proxy = std::make_unique<CSessionStoreProxy>(m_context->GetDbDir(), kKey);
}

void SessionStoreReadsTest::Exec(const QString& sql, const QVariantList& values)
{
    // The error leaves the lambda as text, with empty meaning success. An ASSERT inside would
    // return from the lambda alone, and on the store's thread.
    const QString error = SessionStoreTestPeer::Invoke(*m_proxy, [&](CSessionStore& store) {
        QSqlQuery query(SessionStoreTestPeer::Db(store));
        query.prepare(sql);
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        return query.exec() ? QString() : query.lastError().text();
    });
    ASSERT_TRUE(error.isEmpty()) << sql.toStdString() << ": " << error.toStdString();
}

void SessionStoreReadsTest::ExecElsewhere(const QString& sql)
{
    const QString name = QStringLiteral("session_reads_elsewhere");
    QString error;
    {
        // The inner block destroys the query and the database handle before removeDatabase, since
        // Qt warns about a connection that is still in use.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), name);
        other.setDatabaseName(m_context->GetDbDir() + QStringLiteral("/session.db"));
        other.setPassword(kKey);
        if (!other.open()) {
            error = other.lastError().text();
        } else if (QSqlQuery query(other); !query.exec(sql)) {
            error = query.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    ASSERT_TRUE(error.isEmpty()) << sql.toStdString() << ": " << error.toStdString();
}

void SessionStoreReadsTest::Store(const StoredMsg& msg)
{
    // Null content and receipt are replaced before binding, because Qt would store them as NULL. A
    // default time drops the fraction: id 7.5 gives 1007.
    Exec(QStringLiteral("INSERT OR REPLACE INTO t_history_msg(sessionId, msgId, sender, sendTime, content, searchStr, "
                        "msgType, isDelete, receipt) VALUES(?,?,?,?,?,'',?,?,?)"),
         {msg.sessionId, msg.msgId, msg.sender, msg.sendTime != 0 ? msg.sendTime : qint64(1000 + msg.msgId),
          msg.content.isNull() ? TextContent({QStringLiteral("message %1").arg(msg.msgId)}) : msg.content, msg.msgType,
          msg.isDelete ? 1 : 0, msg.receipt.isNull() ? QStringLiteral("") : msg.receipt});
}

void SessionStoreReadsTest::StoreTexts(const QString& sessionId, double firstId, double lastId)
{
    // Both ends are included, so 1 to 10 stores ten messages.
    for (double id = firstId; id <= lastId; ++id) {
        Store({sessionId, id});
    }
}

void SessionStoreReadsTest::StoreFile(const QString& sessionId, double msgId, const QString& storedPath,
                                      int32_t imgWidth, const QString& fileId, const QString& reqId)
{
    // The row describes a finished download that is no folder; a test needing another state
    // changes it with Exec.
    Exec(QStringLiteral("INSERT OR REPLACE INTO t_file(sessionId, msgId, fileId, filePath, fileState, imgWidth, "
                        "imgHeight, hasDown, isFolder, reqId) VALUES(?,?,?,?,0,?,0,1,0,?)"),
         {sessionId, msgId, fileId, storedPath, imgWidth, reqId});
}

void SessionStoreReadsTest::StoreSession(const QString& sessionId, qint64 firstMsgId, qint64 maxMsgId,
                                         qint64 activeTime, const QString& title)
{
    // A null title asks for the default "title <id>", while an empty one is stored as empty.
    Exec(QStringLiteral("INSERT OR REPLACE INTO t_session(sessionId, type, groupType, isGroup, activeTime, version, "
                        "title, initiator, firstMsgId, maxMsgId, lastReadMsgId, sessionRight, visibility) "
                        "VALUES(?,1,0,1,?,1,?,10,?,?,0,0,0)"),
         {sessionId, activeTime, title.isNull() ? QStringLiteral("title ") + sessionId : title, firstMsgId, maxMsgId});
}

QString SessionStoreReadsTest::TextContent(const QStringList& segments)
{
    QJsonArray text;
    for (const QString& segment : segments) {
        text.append(QJsonObject{{QStringLiteral("type"), 0}, {QStringLiteral("txt"), segment}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("text"), text}}).toJson(QJsonDocument::Compact));
}

std::vector<double> SessionStoreReadsTest::Ids(const std::vector<CMsgInfo>& msgs)
{
    std::vector<double> ids;
    for (const CMsgInfo& msg : msgs) {
        ids.push_back(msg.msgId);
    }
    return ids;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // The folder of a side file may not exist yet, and QFile does not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}
