#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmo::store_test {

// The databases' password in these tests, and a different one.
inline const QString kPassword = QStringLiteral("store_test_secret");
inline const QString kOtherPassword = QStringLiteral("another password");

// Log lines of the stores, kept for checks. Any thread.
class LogCapture {
public:
    void Add(const std::string& line);
    [[nodiscard]] bool Contains(const std::string& text) const;
    [[nodiscard]] std::string All() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A signed-in user whose data folder is a temporary folder (with its "db" folder), reached by the
// stores through the application context; the log lines of each test; connections for checks.
// Main thread.
class StoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    QString UserDir() const { return m_dir.path() + QStringLiteral("/user"); }
    QString DbDir() const { return UserDir() + QStringLiteral("/db"); }
    // Opens a database file of the encrypted driver with the password; the test fails when it
    // does not open.
    QSqlDatabase Inspect(const QString& path, const QString& password = kPassword);
    // The same, left for the caller to open.
    QSqlDatabase AddConnection(const QString& driver, const QString& path, const QString& password,
                               const QString& options = QString());
    // Makes a database file keyed with another password, holding what the statements create.
    void MakeDatabaseOfAnotherKey(const QString& path, const QStringList& statements);
    // The database folder's entries whose names match the pattern (as "workspace.db_*_bak").
    QStringList DbDirEntries(const QString& pattern) const;
    bool Logged(const std::string& text) const { return m_log->Contains(text); }
    std::string AllLog() const { return m_log->All(); }

private:
    QTemporaryDir m_dir;
    QStringList m_connections;
    std::shared_ptr<LogCapture> m_log;
};

// The first column of the first row of sql (invalid when there is none); fails the test when
// the statement fails.
QVariant Scalar(const QSqlDatabase& db, const QString& sql);
void Exec(const QSqlDatabase& db, const QString& sql);
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);
// The first 16 bytes of a plain SQLite file.
inline const QByteArray kPlainHeader("SQLite format 3\0", 16);

} // namespace velmo::store_test
