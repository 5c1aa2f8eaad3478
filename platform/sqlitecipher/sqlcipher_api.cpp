/*
 * Loads the SQLCipher library at run time and fills the table of functions through which the
 * driver calls it. The first Get runs Load, which opens the library, looks up each entry point by
 * name and accepts the table only when none is missing. The outcome, good or bad, stays in a
 * static for the rest of the process, so later calls just read it and a failed load is not tried
 * again.
 */
#include "sqlcipher_api.h"

#include <QStringList>

#include <dlfcn.h>

namespace velmo::sqlcipher {

namespace {

constexpr const char* kLibraryName = "libsqlcipher.so.0";

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. The tests
// are nested because a preprocessor without __has_feature could not parse the inner one.
#define VELMO_ASAN_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VELMO_ASAN_BUILD)
// The sanitizer runtime aborts on RTLD_DEEPBIND. Sanitizer builds load without it; should the
// library then bind to a plain engine, the cipher_version check of every open still refuses it.
constexpr int kDeepBind = 0;
#else
constexpr int kDeepBind = RTLD_DEEPBIND;
#endif

// The api may be used only when ok is true; after a failed lookup it can be partly filled. The
// error text is set only on failure.
struct LoadedApi {
    SqlCipherApi api;
    QString error;
    bool ok = false;
};

// Fn comes from the target field, not from the symbol, so a name paired with the wrong field
// compiles and goes wrong only when called. A missing name is noted and the search goes on, so
// that one error can list them all.
template <typename Fn>
bool Resolve(void* library, const char* name, Fn& target, QStringList& missing)
{
    target = reinterpret_cast<Fn>(dlsym(library, name));
    if (!target)
        missing << QString::fromLatin1(name);
    return target != nullptr;
}

LoadedApi Load()
{
    LoadedApi loaded;
    // RTLD_DEEPBIND: the library's own internal calls resolve inside itself even when the plain
    // libsqlite3 (same symbol names) was loaded globally before us. RTLD_LOCAL: nothing of it
    // leaks into the global namespace for later libraries to bind to.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL | kDeepBind);
    if (!library) {
        loaded.error = QStringLiteral("cannot load %1: %2")
                           .arg(QLatin1String(kLibraryName), QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    // A new entry point needs a field in the header and a line here. A field without its line
    // stays null and does not show up in missing.
    SqlCipherApi& a = loaded.api;
    QStringList missing;
    Resolve(library, "sqlite3_open_v2", a.openV2, missing);
    Resolve(library, "sqlite3_close_v2", a.closeV2, missing);
    Resolve(library, "sqlite3_errcode", a.errcode, missing);
    Resolve(library, "sqlite3_errmsg16", a.errmsg16, missing);
    Resolve(library, "sqlite3_errstr", a.errstr, missing);
    Resolve(library, "sqlite3_busy_timeout", a.busyTimeout, missing);
    // SQLite has the two key functions only in builds with encryption support, so a library
    // lacking them is refused by the check below.
    Resolve(library, "sqlite3_key", a.key, missing);
    Resolve(library, "sqlite3_rekey", a.rekey, missing);
    // The functions ending in 16 take or give UTF-16, the form QString holds, which spares a
    // conversion to UTF-8.
    Resolve(library, "sqlite3_prepare16_v2", a.prepare16V2, missing);
    Resolve(library, "sqlite3_step", a.step, missing);
    Resolve(library, "sqlite3_reset", a.reset, missing);
    Resolve(library, "sqlite3_finalize", a.finalize, missing);
    Resolve(library, "sqlite3_clear_bindings", a.clearBindings, missing);
    Resolve(library, "sqlite3_bind_parameter_count", a.bindParameterCount, missing);
    Resolve(library, "sqlite3_bind_null", a.bindNull, missing);
    Resolve(library, "sqlite3_bind_int", a.bindInt, missing);
    Resolve(library, "sqlite3_bind_int64", a.bindInt64, missing);
    Resolve(library, "sqlite3_bind_double", a.bindDouble, missing);
    Resolve(library, "sqlite3_bind_text16", a.bindText16, missing);
    Resolve(library, "sqlite3_bind_blob", a.bindBlob, missing);
    Resolve(library, "sqlite3_column_count", a.columnCount, missing);
    Resolve(library, "sqlite3_column_type", a.columnType, missing);
    Resolve(library, "sqlite3_column_int64", a.columnInt64, missing);
    Resolve(library, "sqlite3_column_double", a.columnDouble, missing);
    Resolve(library, "sqlite3_column_text16", a.columnText16, missing);
    Resolve(library, "sqlite3_column_bytes16", a.columnBytes16, missing);
    Resolve(library, "sqlite3_column_blob", a.columnBlob, missing);
    Resolve(library, "sqlite3_column_bytes", a.columnBytes, missing);
    Resolve(library, "sqlite3_column_name16", a.columnName16, missing);
    Resolve(library, "sqlite3_column_decltype16", a.columnDecltype16, missing);
    Resolve(library, "sqlite3_changes", a.changes, missing);
    Resolve(library, "sqlite3_last_insert_rowid", a.lastInsertRowid, missing);
    Resolve(library, "sqlite3_get_autocommit", a.getAutocommit, missing);
    // From here on the entries serve SQL functions implemented in C++: registering them, reading
    // their arguments and setting their results.
    Resolve(library, "sqlite3_create_function_v2", a.createFunctionV2, missing);
    Resolve(library, "sqlite3_user_data", a.userData, missing);
    Resolve(library, "sqlite3_value_type", a.valueType, missing);
    Resolve(library, "sqlite3_value_text16", a.valueText16, missing);
    Resolve(library, "sqlite3_value_bytes16", a.valueBytes16, missing);
    Resolve(library, "sqlite3_result_int", a.resultInt, missing);
    Resolve(library, "sqlite3_result_null", a.resultNull, missing);
    Resolve(library, "sqlite3_result_error16", a.resultError16, missing);
    if (!missing.isEmpty()) {
        // With both key functions absent the text reads "libsqlcipher.so.0 lacks sqlite3_key,
        // sqlite3_rekey".
        loaded.error = QStringLiteral("%1 lacks %2")
                           .arg(QLatin1String(kLibraryName), missing.join(QLatin1String(", ")));
        // After this the pointers already resolved may lead into unmapped memory, so the table
        // must not be handed out.
        dlclose(library);
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

} // namespace

const SqlCipherApi* SqlCipherApi::Get(QString* error)
{
    // C++ runs this initialisation once even when several threads arrive together; the others wait
    // for it to end.
    static const LoadedApi loaded = Load();
    if (!loaded.ok) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    // The table lives in the static, so callers may keep the pointer. *error is left untouched on
    // success.
    return &loaded.api;
}

} // namespace velmo::sqlcipher
