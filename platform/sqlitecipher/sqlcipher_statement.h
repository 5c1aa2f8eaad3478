#pragma once

#include "sqlcipher_api.h"

#include <QByteArray>
#include <QSqlError>
#include <QString>
#include <QVariant>

namespace velmo::sqlcipher {

// A one-shot internal statement (pragmas, transaction control, key checks), finalized when it
// goes out of scope. Statements that callers run go through SqlCipherResult instead.
// Thread of its connection.
class Statement final {
public:
    Statement(const SqlCipherApi* api, sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_OK when the statement was prepared.
    [[nodiscard]] int PrepareCode() const { return m_prepareCode; }
    bool BindText(int index, const QString& text);
    bool BindBytes(int index, const QByteArray& bytes);
    // The step's result code; the prepare error when preparing failed.
    int Step();
    [[nodiscard]] QString ColumnText(int column) const;
    [[nodiscard]] qint64 ColumnInt64(int column) const;

private:
    const SqlCipherApi* m_api;
    sqlite3_stmt* m_stmt = nullptr;
    int m_prepareCode;
};

// Runs a statement that returns nothing of interest; the result code, SQLITE_OK on success.
int ExecSimple(const SqlCipherApi* api, sqlite3* db, const QString& sql);

// The engine's message for the last failure on db, or the generic text of code.
QString EngineMessage(const SqlCipherApi* api, sqlite3* db, int code);

// A Qt error carrying the engine's message and the result code as the native code, so that a
// caller can tell a wrong key (SQLITE_NOTADB, 26) from a busy or full disk.
QSqlError MakeError(const QString& driverText, const QString& engineText, QSqlError::ErrorType type,
                    int code);

// The Qt type for a declared column type, by SQLite's affinity rules.
QVariant::Type TypeFromDeclaration(const QString& declaration);

} // namespace velmo::sqlcipher
