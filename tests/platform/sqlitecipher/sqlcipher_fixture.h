#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace velmo::sqlcipher::test {

// A temporary folder and connections that are closed and removed after each test.
// Main thread.
class SqlCipherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // A connection of the driver, set up but not opened.
    QSqlDatabase Add(const QString& driver, const QString& path, const QString& password, const QString& options);
    // As Add, for the encrypted driver, and opened; the test fails when the open fails.
    QSqlDatabase Open(const QString& path, const QString& password, const QString& options = QString());
    // Creates path as a plain database through Qt's own driver, with t(id, v) holding one row and
    // user_version set.
    void MakePlainFile(const QString& path, const QString& value, int userVersion);

private:
    QTemporaryDir m_dir;
    QStringList m_names;
};

// Runs sql on the connection and returns the first column of its first row (invalid when none).
QVariant Scalar(const QSqlDatabase& db, const QString& sql);
// Runs sql and fails the test when it fails.
void Exec(const QSqlDatabase& db, const QString& sql);
// The result code of reading the file's schema through the plain system libsqlite3.
int PlainEngineReadCode(const QString& path);
// The file's first 16 bytes: "SQLite format 3\0" for a plain database.
QByteArray Header(const QString& path);
inline const QByteArray kPlainHeader("SQLite format 3\0", 16);

} // namespace velmo::sqlcipher::test
