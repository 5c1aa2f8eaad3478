/*
 * Runs one SQLite statement for QSqlQuery and serves its rows. prepare() compiles the text and
 * records the columns; _execute() resets the statement, binds values and takes the first step, so
 * one row may be buffered before any fetch. fetch() then calls _stepRow() until the wanted row is
 * in m_values, and data() reads from that buffer, not from SQLite. m_done guards every step: a
 * finished statement has been reset, and stepping it again would run it anew. The driver keeps
 * track of its results so that it can detach them when the connection closes.
 */
#include "sqlcipher_result.h"

#include "sqlcipher_driver.h"
#include "sqlcipher_statement.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QTime>

namespace velmo::sqlcipher {

namespace {

// QSqlResult is no QObject and so has no tr(); the context is named here instead.
QString Tr(const char* text)
{
    return QCoreApplication::translate("SqlCipherResult", text);
}

} // namespace

SqlCipherResult::SqlCipherResult(const SqlCipherDriver* driver)
    : QSqlResult(driver)
    , m_api(driver->Api())
{
    driver->AddResult(this);
}

// The driver must forget this object before it goes, or it would later detach a deleted result.
// The check covers a driver that is already gone.
SqlCipherResult::~SqlCipherResult()
{
    if (const auto* owner = static_cast<const SqlCipherDriver*>(driver()))
        owner->RemoveResult(this);
    _finalize();
}

// With m_done set, fetch() can still move among the kept rows but never steps. A later exec()
// fails until prepare() has run again.
void SqlCipherResult::Detach()
{
    _finalize();
    m_db = nullptr;
    m_done = true;
}

QVariant SqlCipherResult::handle() const
{
    return QVariant::fromValue(static_cast<void*>(m_stmt));
}

// Clearing the pointer makes a second call harmless. A set m_stmt implies that m_api and m_db are
// set too, which the other methods rely on.
void SqlCipherResult::_finalize()
{
    if (m_stmt)
        m_api->finalize(m_stmt);
    m_stmt = nullptr;
}

// Leaves m_done true, so nothing can be stepped until _execute() has bound its values and clears
// the flag.
void SqlCipherResult::_clearRows()
{
    m_values.clear();
    m_rowsRead = 0;
    m_firstKeptRow = 0;
    m_done = true;
    m_rowsAffected = -1;
    m_lastInsertId = QVariant();
}

void SqlCipherResult::_statementError(const QString& driverText, int code)
{
    setLastError(MakeError(driverText, EngineMessage(m_api, m_db, code), QSqlError::StatementError, code));
}

// Runs the text without looking at bound values; any parameter in it stays NULL.
bool SqlCipherResult::reset(const QString& query)
{
    return prepare(query) && _execute(false);
}

// The error is kept apart because QSqlQuery clears the last error before it calls exec().
bool SqlCipherResult::prepare(const QString& query)
{
    const bool ok = _prepare(query);
    if (!ok)
        m_prepareError = lastError();
    return ok;
}

bool SqlCipherResult::_prepare(const QString& query)
{
    // The old statement goes first, while m_api is still the table it was made with.
    _finalize();
    _clearRows();
    m_columns = 0;
    m_record.clear();
    m_prepareError = QSqlError();
    setSelect(false);
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    // Taken afresh each time: the connection may have been closed and opened again.
    const auto* owner = static_cast<const SqlCipherDriver*>(driver());
    m_api = owner ? owner->Api() : nullptr;
    m_db = owner ? owner->Connection() : nullptr;
    if (!m_db) {
        setLastError(MakeError(Tr("Unable to prepare statement"), Tr("the connection is closed"),
                               QSqlError::ConnectionError, SQLITE_MISUSE));
        return false;
    }

    // Receives the place in the query's own buffer where the first statement ended.
    const void* tail = nullptr;
    // The length includes the terminating zero, which spares SQLite a copy.
    const int rc = m_api->prepare16V2(m_db, query.utf16(), (query.size() + 1) * int(sizeof(QChar)), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        _statementError(Tr("Unable to prepare statement"), rc);
        _finalize();
        return false;
    }
    // Blank text or a lone comment compiles without error but gives no statement.
    if (!m_stmt) {
        setLastError(MakeError(Tr("Unable to prepare statement"), Tr("the statement is empty"),
                               QSqlError::StatementError, SQLITE_MISUSE));
        return false;
    }
    // For "SELECT 1; SELECT 2" the tail starts at offset 9 and " SELECT 2" is left, so the query
    // is refused. "SELECT 1; " leaves only a blank and passes.
    const auto* end = static_cast<const ushort*>(tail);
    if (end && !query.midRef(int(end - query.utf16())).trimmed().isEmpty()) {
        setLastError(MakeError(Tr("Unable to prepare statement"), Tr("only one statement can run at a time"),
                               QSqlError::StatementError, SQLITE_MISUSE));
        _finalize();
        return false;
    }

    // Zero columns marks a statement that returns no rows; _execute() tells a SELECT from other
    // statements by this count.
    m_columns = m_api->columnCount(m_stmt);
    for (int i = 0; i < m_columns; ++i) {
        QString name(static_cast<const QChar*>(m_api->columnName16(m_stmt, i)));
        // "t.gid" answers to "gid", as Qt's own SQLite driver does.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name = name.mid(dot + 1);
        // SQLite gives a null declaration for an expression such as count(*), which is passed on
        // as an empty string.
        const auto* declared = static_cast<const QChar*>(m_api->columnDecltype16(m_stmt, i));
        m_record.append(QSqlField(name, TypeFromDeclaration(declared ? QString(declared) : QString())));
    }
    return true;
}

bool SqlCipherResult::exec()
{
    return _execute(true);
}

bool SqlCipherResult::_execute(bool bindValues)
{
    _clearRows();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    if (!m_stmt) {
        setLastError(m_prepareError.isValid()
                         ? m_prepareError
                         : MakeError(Tr("Unable to execute statement"), Tr("no statement is prepared"),
                                     QSqlError::StatementError, SQLITE_MISUSE));
        return false;
    }
    // SQLite refuses to bind to a statement that is still running, so the reset comes first.
    // Clearing the bindings keeps values of the previous run out of this one.
    m_api->reset(m_stmt);
    m_api->clearBindings(m_stmt);
    if (bindValues && !_bindValues())
        return false;

    // Must be set before the first step, which already stores a row in the layout it selects.
    m_forwardOnly = isForwardOnly();
    m_done = false;
    // The first step runs the statement: an INSERT is done here, a SELECT has its first row.
    if (!_stepRow())
        return false;
    // Both numbers belong to the connection, not the statement, so they are read before another
    // statement can change them. A row id of 0 means no insert so far and leaves lastInsertId()
    // invalid.
    if (m_columns == 0) {
        m_rowsAffected = m_api->changes(m_db);
        const qint64 rowId = m_api->lastInsertRowid(m_db);
        if (rowId != 0)
            m_lastInsertId = rowId;
    }
    setSelect(m_columns > 0);
    setActive(true);
    return true;
}

bool SqlCipherResult::_bindValues()
{
    const QVector<QVariant>& values = boundValues();
    const int expected = m_api->bindParameterCount(m_stmt);
    if (expected != values.size()) {
        setLastError(MakeError(Tr("Unable to bind parameters"),
                               Tr("the statement has %1 parameters, %2 values were bound").arg(expected).arg(values.size()),
                               QSqlError::StatementError, SQLITE_RANGE));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        // SQLite counts parameters from 1, so values.at(0) goes to parameter 1.
        const int index = i + 1;
        int rc = SQLITE_OK;
        // A null QString binds NULL, as with Qt's own SQLite driver.
        if (value.isNull()) {
            rc = m_api->bindNull(m_stmt, index);
        } else {
            // The cast to int lets QMetaType labels stand beside those of QVariant::Type.
            switch (int(value.type())) {
            case QVariant::ByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the data at once; the local buffer is gone
                // before the statement runs. The text cases below need it for the same reason.
                rc = m_api->bindBlob(m_stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
                break;
            }
            case QVariant::Bool:
                rc = m_api->bindInt(m_stmt, index, value.toBool() ? 1 : 0);
                break;
            case QVariant::Int:
            case QVariant::UInt:
            case QVariant::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                rc = m_api->bindInt64(m_stmt, index, value.toLongLong());
                break;
            // The largest value, 18446744073709551615, is stored as -1.
            case QVariant::ULongLong:
            case QMetaType::ULong:
                // Stored as the same 64 bits; reads give the signed value back.
                rc = m_api->bindInt64(m_stmt, index, qint64(value.toULongLong()));
                break;
            case QVariant::Double:
            case QMetaType::Float:
                rc = m_api->bindDouble(m_stmt, index, value.toDouble());
                break;
            case QVariant::DateTime: {
                const QString text = value.toDateTime().toString(Qt::ISODateWithMs);
                rc = m_api->bindText16(m_stmt, index, text.utf16(), text.size() * int(sizeof(QChar)), SQLITE_TRANSIENT);
                break;
            }
            case QVariant::Time: {
                // The fixed width with leading zeros, as in "08:05:09.250", makes text order equal
                // time order.
                const QString text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
                rc = m_api->bindText16(m_stmt, index, text.utf16(), text.size() * int(sizeof(QChar)), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString text = value.toString();
                rc = m_api->bindText16(m_stmt, index, text.utf16(), text.size() * int(sizeof(QChar)), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            _statementError(Tr("Unable to bind parameters"), rc);
            return false;
        }
    }
    return true;
}

// Returns true both for a new row and for the normal end, so a SELECT without rows still executes
// successfully. Callers tell the two apart by m_done; false means an error or nothing left to
// step.
bool SqlCipherResult::_stepRow()
{
    if (m_done || !m_stmt)
        return false;
    const int rc = m_api->step(m_stmt);
    if (rc == SQLITE_ROW) {
        // The buffer is overwritten by each row; m_firstKeptRow takes the row's number before
        // m_rowsRead counts it, so after the third row they are 2 and 3.
        if (m_forwardOnly) {
            m_values.resize(m_columns);
            m_firstKeptRow = m_rowsRead;
            _readRow(m_values.data());
        } else {
            const int offset = m_values.size();
            m_values.resize(offset + m_columns);
            _readRow(m_values.data() + offset);
        }
        ++m_rowsRead;
        return true;
    }
    // Set for the end and for an error alike, since both reset the statement and another step
    // would start it from the top.
    m_done = true;
    if (rc == SQLITE_DONE) {
        // Releases the statement's locks at once instead of when the query goes.
        m_api->reset(m_stmt);
        return true;
    }
    _statementError(Tr("Unable to execute statement"), rc);
    m_api->reset(m_stmt);
    return false;
}

// The type is asked for each value, as SQLite columns may hold different types from row to row.
void SqlCipherResult::_readRow(QVariant* row)
{
    const QSql::NumericalPrecisionPolicy policy = numericalPrecisionPolicy();
    for (int i = 0; i < m_columns; ++i) {
        switch (m_api->columnType(m_stmt, i)) {
        case SQLITE_INTEGER: {
            const qint64 value = m_api->columnInt64(m_stmt, i);
            row[i] = policy == QSql::LowPrecisionInt32 ? QVariant(int(value)) : QVariant(value);
            break;
        }
        case SQLITE_FLOAT: {
            const double value = m_api->columnDouble(m_stmt, i);
            // Both integer policies drop the fraction: 2.9 reads as 2.
            if (policy == QSql::LowPrecisionInt32)
                row[i] = int(value);
            else if (policy == QSql::LowPrecisionInt64)
                row[i] = qint64(value);
            else
                row[i] = value;
            break;
        }
        case SQLITE_TEXT: {
            // The text is fetched before its length, because the call may convert the value to
            // UTF-16 and the length must be that of the converted form.
            const auto* text = static_cast<const QChar*>(m_api->columnText16(m_stmt, i));
            row[i] = QString(text, m_api->columnBytes16(m_stmt, i) / int(sizeof(QChar)));
            break;
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(m_api->columnBlob(m_stmt, i));
            // An empty blob stays a non-null value.
            row[i] = bytes ? QByteArray(bytes, m_api->columnBytes(m_stmt, i)) : QByteArray("");
            break;
        }
        default:
            // NULL reads as a null QString, as with Qt's own SQLite driver.
            row[i] = QVariant(QVariant::String);
            break;
        }
    }
}

// Rows before m_firstKeptRow are gone and cannot be fetched again. After exec, fetch(0) needs no
// step, while fetch(2) steps twice more.
bool SqlCipherResult::fetch(int row)
{
    if (row < 0 || row < m_firstKeptRow)
        return false;
    while (row >= m_rowsRead && !m_done) {
        if (!_stepRow())
            return false;
    }
    // The loop also ends when the statement runs out; the position then stays as it was.
    if (row >= m_rowsRead)
        return false;
    setAt(row);
    return true;
}

bool SqlCipherResult::fetchFirst()
{
    return fetch(0);
}

// Reads the remaining rows to learn which is last; unless the query is forward-only, they all stay
// in memory.
bool SqlCipherResult::fetchLast()
{
    while (!m_done) {
        if (!_stepRow())
            return false;
    }
    return m_rowsRead > 0 && fetch(m_rowsRead - 1);
}

QVariant SqlCipherResult::data(int column)
{
    // With 3 columns and all rows kept, row 2, column 1 is value 2 * 3 + 1 = 7. In a forward-only
    // query the current row always sits at 0. Positions before the first or after the last row are
    // negative and give an invalid QVariant.
    const int row = at() - m_firstKeptRow;
    if (column < 0 || column >= m_columns || row < 0 || (row + 1) * m_columns > m_values.size())
        return QVariant();
    return m_values.at(row * m_columns + column);
}

bool SqlCipherResult::isNull(int column)
{
    return data(column).isNull();
}

// -1 tells Qt that the size is unknown; SQLite does not report a row count in advance.
int SqlCipherResult::size()
{
    return -1;
}

int SqlCipherResult::numRowsAffected()
{
    return m_rowsAffected;
}

// Empty unless a SELECT has been executed, even though the columns are known from prepare() on.
QSqlRecord SqlCipherResult::record() const
{
    return isActive() && isSelect() ? m_record : QSqlRecord();
}

QVariant SqlCipherResult::lastInsertId() const
{
    return m_lastInsertId;
}

// Gives up the statement's locks but keeps it compiled, so it can be executed again. Without
// m_done the next fetch could restart it.
void SqlCipherResult::detachFromResultSet()
{
    if (m_stmt)
        m_api->reset(m_stmt);
    m_done = true;
}

} // namespace velmo::sqlcipher
