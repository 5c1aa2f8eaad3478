#pragma once

#include "sqlcipher_api.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>
#include <QVector>

namespace velmo::sqlcipher {

class SqlCipherDriver;

// One statement of a SqlCipherDriver connection. Rows are copied out as they are stepped; a
// forward-only query keeps only the current row, any other query keeps every row read so far
// so that it can move back.
// Thread of its connection.
class SqlCipherResult final : public QSqlResult {
public:
    explicit SqlCipherResult(const SqlCipherDriver* driver);
    ~SqlCipherResult() override;

    // Called by the driver when the connection closes: the statement goes, the rows read stay.
    void Detach();

    QVariant handle() const override;

protected:
    QVariant data(int column) override;
    bool isNull(int column) override;
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    bool exec() override;
    bool fetch(int row) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    QVariant lastInsertId() const override;
    void detachFromResultSet() override;

private:
    bool _prepare(const QString& query);
    bool _execute(bool bindValues);
    bool _bindValues();
    bool _stepRow();
    void _readRow(QVariant* row);
    void _finalize();
    void _clearRows();
    void _statementError(const QString& driverText, int code);

    const SqlCipherApi* m_api;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int m_columns = 0;
    QSqlRecord m_record;
    QSqlError m_prepareError;  // reported again by exec() after a failed prepare

    QVector<QVariant> m_values;  // m_columns values per kept row
    int m_rowsRead = 0;          // rows stepped since the last exec
    int m_firstKeptRow = 0;      // the row that m_values starts with
    bool m_done = true;          // no further row to step
    bool m_forwardOnly = false;  // as it was at exec, so the row layout cannot change mid-read
    int m_rowsAffected = -1;
    QVariant m_lastInsertId;
};

} // namespace velmo::sqlcipher
