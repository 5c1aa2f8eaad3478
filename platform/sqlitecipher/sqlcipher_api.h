#pragma once

#include <QString>

#include <sqlcipher/sqlite3.h>

namespace velmo::sqlcipher {

// The entry points of libsqlcipher that the driver uses, resolved once per process from a
// private dlopen of the library. Every call into SQLCipher goes through this table: a direct
// sqlite3_* call could bind to the system libsqlite3 that Qt's "QSQLITE" driver loads, which
// would write unencrypted files.
// Any thread: the table is filled once and never changes.
struct SqlCipherApi final {
    decltype(&::sqlite3_open_v2) openV2 = nullptr;
    decltype(&::sqlite3_close_v2) closeV2 = nullptr;
    decltype(&::sqlite3_errcode) errcode = nullptr;
    decltype(&::sqlite3_errmsg16) errmsg16 = nullptr;
    decltype(&::sqlite3_errstr) errstr = nullptr;
    decltype(&::sqlite3_busy_timeout) busyTimeout = nullptr;
    decltype(&::sqlite3_key) key = nullptr;
    decltype(&::sqlite3_rekey) rekey = nullptr;
    decltype(&::sqlite3_prepare16_v2) prepare16V2 = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_clear_bindings) clearBindings = nullptr;
    decltype(&::sqlite3_bind_parameter_count) bindParameterCount = nullptr;
    decltype(&::sqlite3_bind_null) bindNull = nullptr;
    decltype(&::sqlite3_bind_int) bindInt = nullptr;
    decltype(&::sqlite3_bind_int64) bindInt64 = nullptr;
    decltype(&::sqlite3_bind_double) bindDouble = nullptr;
    decltype(&::sqlite3_bind_text16) bindText16 = nullptr;
    decltype(&::sqlite3_bind_blob) bindBlob = nullptr;
    decltype(&::sqlite3_column_count) columnCount = nullptr;
    decltype(&::sqlite3_column_type) columnType = nullptr;
    decltype(&::sqlite3_column_int64) columnInt64 = nullptr;
    decltype(&::sqlite3_column_double) columnDouble = nullptr;
    decltype(&::sqlite3_column_text16) columnText16 = nullptr;
    decltype(&::sqlite3_column_bytes16) columnBytes16 = nullptr;
    decltype(&::sqlite3_column_blob) columnBlob = nullptr;
    decltype(&::sqlite3_column_bytes) columnBytes = nullptr;
    decltype(&::sqlite3_column_name16) columnName16 = nullptr;
    decltype(&::sqlite3_column_decltype16) columnDecltype16 = nullptr;
    decltype(&::sqlite3_changes) changes = nullptr;
    decltype(&::sqlite3_last_insert_rowid) lastInsertRowid = nullptr;
    decltype(&::sqlite3_get_autocommit) getAutocommit = nullptr;
    decltype(&::sqlite3_create_function_v2) createFunctionV2 = nullptr;
    decltype(&::sqlite3_user_data) userData = nullptr;
    decltype(&::sqlite3_value_type) valueType = nullptr;
    decltype(&::sqlite3_value_text16) valueText16 = nullptr;
    decltype(&::sqlite3_value_bytes16) valueBytes16 = nullptr;
    decltype(&::sqlite3_result_int) resultInt = nullptr;
    decltype(&::sqlite3_result_null) resultNull = nullptr;
    decltype(&::sqlite3_result_error16) resultError16 = nullptr;

    // The table, or null with the reason in *error when the library or one of its entry
    // points cannot be loaded. The library stays loaded for the life of the process.
    static const SqlCipherApi* Get(QString* error);
};

} // namespace velmo::sqlcipher
