#pragma once

#include "sqlcipher_api.h"

#include <QSqlDriver>
#include <QVector>

namespace velmo::sqlcipher {

class SqlCipherResult;

// The "SQLITECIPHER" driver: one SQLCipher connection. The password is the key; the connect
// options are those of ConnectOptions.
// Thread of its QSqlDatabase connection, like every Qt SQL driver.
class SqlCipherDriver final : public QSqlDriver {
    Q_OBJECT

public:
    explicit SqlCipherDriver(QObject* parent = nullptr);
    ~SqlCipherDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& connectOptions) override;
    void close() override;
    QSqlResult* createResult() const override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString& tableName) const override;
    QSqlIndex primaryIndex(const QString& tableName) const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
    // The sqlite3* of the connection, as void*.
    QVariant handle() const override;

    // For the results of this driver.
    [[nodiscard]] const SqlCipherApi* Api() const { return m_api; }
    [[nodiscard]] sqlite3* Connection() const { return m_db; }
    void AddResult(SqlCipherResult* result) const;
    void RemoveResult(SqlCipherResult* result) const;

private:
    bool _transaction(const QString& sql, const QString& failure);
    void _fail(const QSqlError& error);

    const SqlCipherApi* m_api = nullptr;
    sqlite3* m_db = nullptr;
    // Every live result; their statements are finalized before the connection closes.
    mutable QVector<SqlCipherResult*> m_results;
};

} // namespace velmo::sqlcipher
