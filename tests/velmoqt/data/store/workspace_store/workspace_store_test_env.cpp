/*
 * Gives each store test a temporary data folder, an application context that points into it and a
 * log queue that keeps its lines in memory. SetUp installs the context and the queue process-wide,
 * so stores under test meet them without being passed anything. Connections made through
 * AddConnection are remembered by name, and TearDown closes them once the thread pools have
 * drained, then takes out the queue and the context.
 */
#include "workspace_store_test_env.h"

#include "client_utils/app_context.h"
#include "client_utils/protected_fields.h"
#include "core/log_queue_holder.h"
#include "platform/thread_pool.h"
#include "sqlcipher_loader.h"
#include "zr_gen/log_queue.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>

namespace velmo::store_test {

namespace {

class FakeAppContext final : public ClientUtils::IAppContext {
public:
    explicit FakeAppContext(QString userDir) : m_userDir(std::move(userDir)) {}
    QString GetDbDir() const override { return m_userDir + QStringLiteral("/db"); }
    QString GetImageDir() const override { return m_userDir + QStringLiteral("/image"); }

private:
    QString m_userDir;
};

class CapturingLogQueue final : public zr_gen::LogQueue {
public:
    // Shares ownership of the capture, so a line logged late, by a thread still holding this
    // queue, has somewhere to go even after the fixture is gone.
    explicit CapturingLogQueue(std::shared_ptr<LogCapture> capture) : m_capture(std::move(capture)) {}
    void Log(int32_t /*level*/, const std::string& text) override { m_capture->Add(text); }
    std::string GetLogFilePath() override { return {}; }
    void Stop() override {}

private:
    std::shared_ptr<LogCapture> m_capture;
};

} // namespace

void LogCapture::Add(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
}

bool LogCapture::Contains(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Looks for the text inside single lines: a text that spans two logged lines is not found, and
    // an empty text matches as soon as one line exists.
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::string LogCapture::All() const
{
    // Held for the whole loop, so the result is one consistent snapshot while other threads may
    // still be logging.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string all;
    for (const std::string& line : m_lines) {
        all += line;
        all += '\n';
    }
    return all;
}

void StoreTest::SetUpTestSuite()
{
    velmo::sqlcipher::RegisterPluginPath();
    // Set once for the suite and left in place by TearDown, so a test that changes it must put it
    // back.
    ClientUtils::SetDbPassword(kPassword);
}

void StoreTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // Makes the user folder and its "db" folder in one call; the image folder is not created.
    ASSERT_TRUE(QDir().mkpath(DbDir()));
    ClientUtils::SetAppContext(std::make_shared<FakeAppContext>(UserDir()));
    // A new capture for each test, so lines of an earlier test cannot satisfy a check in this one.
    m_log = std::make_shared<LogCapture>();
    zr::LogQueueHolder::GetInstance()->SetLogQueue(std::make_shared<CapturingLogQueue>(m_log));
}

void StoreTest::TearDown()
{
    // As the program does at quit: the queues' work (which may hold the last reference to a data
    // manager, and so end its store) finishes before the connections, folder and context go.
    DrainThreadPools(std::chrono::steady_clock::now() + std::chrono::seconds(20));
    for (const QString& name : qAsConst(m_connections)) {
        // The false asks for the handle without opening it. The handle is a temporary that ends
        // with this statement, as Qt wants no live copy of a connection when removeDatabase runs.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
    ClientUtils::SetAppContext(nullptr);
}

QSqlDatabase StoreTest::AddConnection(const QString& driver, const QString& path, const QString& password,
                                      const QString& options)
{
    // Numbered by the connections made so far: "store_test_0", then "store_test_1". The list only
    // grows during a test, so a name cannot replace an open connection.
    const QString name = QStringLiteral("store_test_%1").arg(m_connections.size());
    m_connections << name;
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    db.setDatabaseName(path);
    db.setPassword(password);
    db.setConnectOptions(options);
    return db;
}

QSqlDatabase StoreTest::Inspect(const QString& path, const QString& password)
{
    QSqlDatabase db = AddConnection(velmo::sqlcipher::kDriverName, path, password);
    EXPECT_TRUE(db.open()) << path.toStdString() << ": " << db.lastError().text().toStdString();
    return db;
}

void StoreTest::MakeDatabaseOfAnotherKey(const QString& path, const QStringList& statements)
{
    QSqlDatabase other = Inspect(path, kOtherPassword);
    for (const QString& statement : statements) {
        Exec(other, statement);
    }
    // Closed so that the file is free for the code under test; the name stays registered until
    // TearDown.
    other.close();
}

QStringList StoreTest::DbDirEntries(const QString& pattern) const
{
    return QDir(DbDir()).entryList({pattern}, QDir::AllEntries | QDir::NoDotAndDotDot);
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

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file, and the test does
    // not fail here.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // WriteOnly cuts an existing file to nothing first. A failed ASSERT leaves only this function;
    // the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

} // namespace velmo::store_test
