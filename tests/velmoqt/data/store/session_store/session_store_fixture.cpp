/*
 * Prepares a temporary user folder and application context for each test and gives tests direct
 * SQL access to the store under test. SetUp installs the context, Open builds the proxy, and Query
 * sends statements through that proxy to the store's own connection; Scalar, Exec, Columns and
 * Tables all build on Query. A test must therefore call Open before any of them. MakeFile is the
 * exception: it uses a connection of its own to write a database before the store opens it.
 */
#include "session_store_fixture.h"

#include "sqlcipher_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <mutex>

// gtest runs this once per suite, and suites deriving from this fixture inherit it, so the
// once_flag keeps the registration to one per process.
void SessionStoreTest::SetUpTestSuite()
{
    static std::once_flag once;
    std::call_once(once, [] { velmo::sqlcipher::RegisterPluginPath(); });
}

void SessionStoreTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_context = std::make_shared<TestAppContext>(m_dir.path());
    ClientUtils::SetAppContext(m_context);
}

void SessionStoreTest::TearDown()
{
    // The store goes first, while the context is still set. Close does nothing harmful when a test
    // never opened a store.
    Close();
    ClientUtils::SetAppContext(nullptr);
}

CSessionStoreProxy& SessionStoreTest::Open()
{
    // Without this, the assignment below would build the new store before destroying the old one,
    // and two stores would hold the same file at once. References from an earlier Open end here.
    Close();
    m_proxy = std::make_unique<CSessionStoreProxy>(DbDir(), kPassword);
    return *m_proxy;
}

void SessionStoreTest::Close()
{
    m_proxy.reset();
}

// Runs on the store's thread because a Qt connection may only be used from the thread that created
// it. A failed statement is recorded as a test failure and gives no rows, but the test goes on.
// Values bind to the question marks in order.
std::vector<Row> SessionStoreTest::Query(const QString& sql, const QVariantList& values)
{
    return SessionStoreTestPeer::Invoke(*m_proxy, [&](CSessionStore& store) {
        std::vector<Row> rows;
        QSqlQuery query(SessionStoreTestPeer::Db(store));
        query.prepare(sql);
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        if (!query.exec()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return rows;
        }
        // Statements that return no rows end this loop at once, which is what lets Exec share the
        // method.
        while (query.next()) {
            Row row;
            for (int i = 0; i < query.record().count(); ++i) {
                row << query.value(i);
            }
            rows.push_back(row);
        }
        return rows;
    });
}

QVariant SessionStoreTest::Scalar(const QString& sql, const QVariantList& values)
{
    const std::vector<Row> rows = Query(sql, values);
    // An invalid QVariant stands for "no row" and converts to 0 with toInt(), so a comparison with
    // 0 cannot tell a missing row from a stored zero.
    return rows.empty() || rows.front().isEmpty() ? QVariant() : rows.front().front();
}

void SessionStoreTest::Exec(const QString& sql, const QVariantList& values)
{
    Query(sql, values);
}

QStringList SessionStoreTest::Columns(const QString& table)
{
    QStringList columns;
    for (const Row& row : Query(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        const QString defaultValue = row.at(4).isNull() ? QStringLiteral("-") : row.at(4).toString();
        columns << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(row.at(1).toString(), row.at(2).toString(), row.at(3).toString(), defaultValue,
                            row.at(5).toString());
    }
    return columns;
}

QStringList SessionStoreTest::Tables()
{
    QStringList tables;
    for (const Row& row : Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))) {
        tables << row.front().toString();
    }
    return tables;
}

void SessionStoreTest::MakeFile(const QStringList& statements, int userVersion, const QString& password)
{
    ASSERT_TRUE(QDir().mkpath(DbDir()));
    const QString name = QStringLiteral("handmade");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(velmo::sqlcipher::kDriverName, name);
        db.setDatabaseName(DbPath());
        db.setPassword(password);
        // Password and options take effect when the connection opens, so they are set before
        // open().
        db.setConnectOptions(QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        for (const QString& sql : statements) {
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        }
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version = %1").arg(userVersion)));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

CSessionInfo SessionStoreTest::Session(const QString& id, qint64 firstMsgId, qint64 maxMsgId)
{
    CSessionInfo info;
    info.sessionId = id;
    info.title = QStringLiteral("title ") + id;
    info.type = 1;
    info.firstMsgId = firstMsgId;
    info.maxMsgId = maxMsgId;
    // The session starts fully read. The view bounds uiFirstMsgId and uiMaxMsgId are not set here;
    // a test that needs them fills them in.
    info.lastReadMsgId = maxMsgId;
    info.activeTime = 1700000000000;
    info.initiator = 10;
    info.members = {10, 20};
    return info;
}

CMsgInfo SessionStoreTest::Message(const QString& sessionId, double msgId, int32_t msgType, qint64 sendTime)
{
    CMsgInfo msg;
    msg.sessionId = sessionId;
    msg.msgId = msgId;
    msg.sender = 10;
    msg.sendTime = sendTime;
    msg.msgType = msgType;
    msg.content = QStringLiteral("{\"text\":\"message %1\"}").arg(msgId);
    msg.searchStr = QStringLiteral("message %1").arg(msgId);
    return msg;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A missing file and an empty one give the same result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created, so callers can name any path under the root.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}
