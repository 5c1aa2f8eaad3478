/*
 * Wraps the engine's C calls, reached through a table of function pointers, in an object that
 * prepares one SQL text, binds values, steps and finalizes. A failed prepare is kept and surfaces
 * at the first step, so a caller may check only there. The free functions build on this: one runs
 * a statement for its result code, the others turn codes and column declarations into Qt's errors
 * and types.
 */
#include "sqlcipher_statement.h"

namespace velmo::sqlcipher {

Statement::Statement(const SqlCipherApi* api, sqlite3* db, const QString& sql)
    : m_api(api)
{
    m_prepareCode = m_api->prepare16V2(db, sql.utf16(), sql.size() * int(sizeof(QChar)), &m_stmt, nullptr);
    // Empty or comment-only SQL prepares as SQLITE_OK with no statement; without this, Step()
    // would report SQLITE_OK for it.
    if (m_prepareCode == SQLITE_OK && !m_stmt)
        m_prepareCode = SQLITE_MISUSE;
}

Statement::~Statement()
{
    if (m_stmt)
        m_api->finalize(m_stmt);
}

bool Statement::BindText(int index, const QString& text)
{
    return m_stmt
        && m_api->bindText16(m_stmt, index, text.utf16(), text.size() * int(sizeof(QChar)), SQLITE_TRANSIENT)
        == SQLITE_OK;
}

bool Statement::BindBytes(int index, const QByteArray& bytes)
{
    return m_stmt && m_api->bindBlob(m_stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}

int Statement::Step()
{
    if (!m_stmt)
        return m_prepareCode;
    return m_api->step(m_stmt);
}

QString Statement::ColumnText(int column) const
{
    const auto* text = static_cast<const QChar*>(m_api->columnText16(m_stmt, column));
    // The engine counts bytes, QString counts UTF-16 units: 10 bytes make 5. SQL NULL gives a null
    // QString.
    return text ? QString(text, m_api->columnBytes16(m_stmt, column) / int(sizeof(QChar))) : QString();
}

qint64 Statement::ColumnInt64(int column) const
{
    return m_api->columnInt64(m_stmt, column);
}

int ExecSimple(const SqlCipherApi* api, sqlite3* db, const QString& sql)
{
    Statement statement(api, db, sql);
    const int rc = statement.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

QString EngineMessage(const SqlCipherApi* api, sqlite3* db, int code)
{
    // The connection's message describes its latest call, so it is used only while that call's
    // code still matches.
    if (db && api->errcode(db) == code) {
        if (const auto* text = static_cast<const QChar*>(api->errmsg16(db)))
            return QString(text);
    }
    return QString::fromUtf8(api->errstr(code));
}

QSqlError MakeError(const QString& driverText, const QString& engineText, QSqlError::ErrorType type, int code)
{
    return QSqlError(driverText, engineText, type, QString::number(code));
}

QVariant::Type TypeFromDeclaration(const QString& declaration)
{
    // The first match wins, so order matters: "FLOATING POINT" contains INT and becomes LongLong,
    // not Double.
    const QString d = declaration.toUpper();
    if (d.contains(QLatin1String("BOOL")))
        return QVariant::Bool;
    if (d.contains(QLatin1String("INT")))
        return QVariant::LongLong;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT")))
        return QVariant::String;
    if (d.contains(QLatin1String("BLOB")))
        return QVariant::ByteArray;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB"))
        || d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DECIMAL")))
        return QVariant::Double;
    return QVariant::String;
}

} // namespace velmo::sqlcipher
