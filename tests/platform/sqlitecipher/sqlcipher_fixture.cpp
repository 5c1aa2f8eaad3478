/*
 * Shared groundwork for the driver tests: it makes named connections, builds plain files and
 * inspects files without going through the driver under test. Add stores each generated name, Open
 * builds on Add, and TearDown walks the stored names to close and unregister the connections.
 * Scalar and Exec report a failed statement to the running test themselves, so callers need not
 * check for it.
 */
#include "sqlcipher_fixture.h"

#include "sqlcipher_loader.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace velmo::sqlcipher::test {

void SqlCipherTest::SetUpTestSuite()
{
    RegisterPluginPath();
}

void SqlCipherTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
}

void SqlCipherTest::TearDown()
{
    // The false stops database() from opening a connection only to close it. Its temporary handle
    // ends with the statement, before removeDatabase() runs.
    for (const QString& name : qAsConst(m_names)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase SqlCipherTest::Add(const QString& driver, const QString& path, const QString& password,
                                const QString& options)
{
    // The list's size before the append numbers the connection, test_0 first, then test_1, so
    // names within a test never clash.
    const QString name = QStringLiteral("test_%1").arg(m_names.size());
    m_names << name;
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    db.setDatabaseName(path);
    db.setPassword(password);
    db.setConnectOptions(options);
    return db;
}

QSqlDatabase SqlCipherTest::Open(const QString& path, const QString& password, const QString& options)
{
    QSqlDatabase db = Add(kDriverName, path, password, options);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

void SqlCipherTest::MakePlainFile(const QString& path, const QString& value, int userVersion)
{
    QSqlDatabase db = Add(QStringLiteral("QSQLITE"), path, QString(), QString());
    ASSERT_TRUE(db.open());
    Exec(db, QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)"));
    QSqlQuery insert(db);
    ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO t(v) VALUES(?)")));
    insert.addBindValue(value);
    ASSERT_TRUE(insert.exec());
    Exec(db, QStringLiteral("PRAGMA user_version = %1").arg(userVersion));
    db.close();
}

QVariant Scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return QVariant();
    }
    return query.next() ? query.value(0) : QVariant();
}

void Exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

int PlainEngineReadCode(const QString& path)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Opening does not yet read the file's content, so an encrypted file is only noticed at this
    // first read of the schema.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

QByteArray Header(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(16);
}

} // namespace velmo::sqlcipher::test
