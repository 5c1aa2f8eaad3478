#include "sqlcipher_driver.h"

#include "sqlcipher_open.h"
#include "sqlcipher_options.h"
#include "sqlcipher_regexp.h"
#include "sqlcipher_result.h"
#include "sqlcipher_statement.h"

#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <map>

namespace velmo::sqlcipher {

SqlCipherDriver::SqlCipherDriver(QObject* parent)
    : QSqlDriver(parent)
{
}

SqlCipherDriver::~SqlCipherDriver()
{
    // The base class destructor can no longer reach this override, so without this call the handle
    // would leak.
    close();
}

bool SqlCipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case SimpleLocking:
    case FinishQuery:
    case LowPrecisionNumbers:
        return true;
    // Qt turns ":name" placeholders into positional ones for us.
    case NamedPlaceholders:
    // SQLite yields rows one step at a time, so the size of a result is not known beforehand.
    case QuerySize:
    case BatchOperations:
    case EventNotifications:
    case MultipleResultSets:
    case CancelQuery:
        return false;
    }
    // Reached only by a value outside the list. With no default label, a compiler can warn when Qt
    // adds a feature.
    return false;
}

void SqlCipherDriver::_fail(const QSqlError& error)
{
    // setOpenError(true) also makes isOpen() false, so a failed open leaves the driver closed.
    setLastError(error);
    setOpenError(true);
}

bool SqlCipherDriver::open(const QString& db, const QString&, const QString& password, const QString&, int,
                           const QString& connectOptions)
{
    if (isOpen())
        close();
    QString problem;
    if (!m_api)
        m_api = SqlCipherApi::Get(&problem);
    if (!m_api) {
        _fail(MakeError(tr("Unable to load SQLCipher"), problem, QSqlError::ConnectionError, SQLITE_CANTOPEN));
        return false;
    }
    ConnectOptions options;
    if (!ConnectOptions::Parse(connectOptions, &options, &problem)) {
        _fail(MakeError(tr("Invalid connect options"), problem, QSqlError::ConnectionError, SQLITE_MISUSE));
        return false;
    }
    OpenOutcome outcome = OpenDatabase(m_api, db, password, options);
    if (!outcome.db) {
        _fail(outcome.error);
        return false;
    }
    if (options.regexp && !RegexpFunction::Register(m_api, outcome.db, options.regexpCacheSize, &problem)) {
        // The handle is not in m_db yet, so close() would not find it and it must be released
        // here.
        m_api->closeV2(outcome.db);
        _fail(MakeError(tr("Unable to register REGEXP"), problem, QSqlError::ConnectionError, SQLITE_ERROR));
        return false;
    }
    m_db = outcome.db;
    setLastError(QSqlError());
    setOpen(true);
    setOpenError(false);
    return true;
}

void SqlCipherDriver::close()
{
    // After a failed open there is nothing to close, and returning here keeps that open's error
    // state.
    if (!m_db && !isOpen())
        return;
    // The results go first because sqlite3_close_v2 keeps a connection alive, and its file open,
    // until the last statement is finalized.
    for (SqlCipherResult* result : qAsConst(m_results))
        result->Detach();
    if (m_db)
        m_api->closeV2(m_db);
    m_db = nullptr;
    setOpen(false);
    setOpenError(false);
}

QSqlResult* SqlCipherDriver::createResult() const
{
    return new SqlCipherResult(this);
}

void SqlCipherDriver::AddResult(SqlCipherResult* result) const
{
    // The method is const because results are made through the const createResult; m_results is
    // mutable for that reason.
    m_results.append(result);
}

void SqlCipherDriver::RemoveResult(SqlCipherResult* result) const
{
    m_results.removeOne(result);
}

bool SqlCipherDriver::_transaction(const QString& sql, const QString& failure)
{
    // A closed driver gives false without setting an error. SQLite's own refusals do set one, such
    // as a second BEGIN inside a transaction, since these do not nest.
    if (!isOpen() || isOpenError() || !m_db)
        return false;
    const int rc = ExecSimple(m_api, m_db, sql);
    if (rc != SQLITE_OK) {
        setLastError(MakeError(failure, EngineMessage(m_api, m_db, rc), QSqlError::TransactionError, rc));
        return false;
    }
    return true;
}

bool SqlCipherDriver::beginTransaction()
{
    return _transaction(QStringLiteral("BEGIN"), tr("Unable to begin transaction"));
}

bool SqlCipherDriver::commitTransaction()
{
    return _transaction(QStringLiteral("COMMIT"), tr("Unable to commit transaction"));
}

bool SqlCipherDriver::rollbackTransaction()
{
    return _transaction(QStringLiteral("ROLLBACK"), tr("Unable to rollback transaction"));
}

QStringList SqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen() || !m_db)
        return names;
    QStringList kinds;
    if (type & QSql::Tables)
        kinds << QStringLiteral("'table'");
    if (type & QSql::Views)
        kinds << QStringLiteral("'view'");
    if (!kinds.isEmpty()) {
        // The underscore is escaped because LIKE takes a bare one as any character:
        // sqlite_sequence is hidden, while a user's table named sqliteplans stays listed. The
        // kinds are fixed literals, so Tables with Views gives IN ('table','view').
        Statement list(m_api, m_db,
                       QStringLiteral("SELECT name FROM sqlite_master WHERE type IN (%1) AND name NOT LIKE 'sqlite\\_%' "
                                      "ESCAPE '\\' ORDER BY name")
                           .arg(kinds.join(QLatin1Char(','))));
        while (list.Step() == SQLITE_ROW)
            names << list.ColumnText(0);
    }
    // sqlite_master has no row about itself, so it is added by hand.
    if (type & QSql::SystemTables)
        names << QStringLiteral("sqlite_master");
    return names;
}

QSqlRecord SqlCipherDriver::record(const QString& tableName) const
{
    QSqlRecord fields;
    if (!isOpen() || !m_db || tableName.isEmpty())
        return fields;
    // cid, name, type, notnull, dflt_value, pk
    Statement info(m_api, m_db,
                   QStringLiteral("PRAGMA table_info(%1)").arg(escapeIdentifier(tableName, TableName)));
    while (info.Step() == SQLITE_ROW) {
        QSqlField field(info.ColumnText(1), TypeFromDeclaration(info.ColumnText(2)), tableName);
        field.setRequiredStatus(info.ColumnInt64(3) != 0 ? QSqlField::Required : QSqlField::Optional);
        // SQLite reports the default as SQL text, so a text default of 'new' arrives with its
        // quotes.
        field.setDefaultValue(info.ColumnText(4));
        fields.append(field);
    }
    return fields;
}

QSqlIndex SqlCipherDriver::primaryIndex(const QString& tableName) const
{
    QSqlIndex index(tableName);
    if (!isOpen() || !m_db || tableName.isEmpty())
        return index;
    // The pk column is 0 outside the key and otherwise the 1-based place within it. For columns a,
    // b with PRIMARY KEY (b, a), b has 1 and a has 2, and the map's order puts b first.
    std::map<qint64, QSqlField> keyFields;
    Statement info(m_api, m_db,
                   QStringLiteral("PRAGMA table_info(%1)").arg(escapeIdentifier(tableName, TableName)));
    while (info.Step() == SQLITE_ROW) {
        const qint64 position = info.ColumnInt64(5);
        if (position > 0)
            keyFields.emplace(position, QSqlField(info.ColumnText(1), TypeFromDeclaration(info.ColumnText(2)), tableName));
    }
    for (const auto& entry : keyFields)
        index.append(entry.second);
    return index;
}

QString SqlCipherDriver::escapeIdentifier(const QString& identifier, IdentifierType type) const
{
    // A quoted name comes back unchanged, so escaping twice does no harm. Otherwise my"table
    // becomes "my""table".
    if (identifier.isEmpty() || isIdentifierEscaped(identifier, type))
        return identifier;
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QVariant SqlCipherDriver::handle() const
{
    // The pointer is null while closed. The driver keeps ownership, and calls on the handle must
    // go through the Api() table.
    return QVariant::fromValue(static_cast<void*>(m_db));
}

} // namespace velmo::sqlcipher
