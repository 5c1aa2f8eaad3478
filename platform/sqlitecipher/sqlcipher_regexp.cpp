#include "sqlcipher_regexp.h"

#include "sqlcipher_statement.h"

#include <memory>

namespace velmo::sqlcipher {

namespace {

QString ValueText(const SqlCipherApi* api, sqlite3_value* value)
{
    // text16 first: it may convert the value, and bytes16 then measures the converted form.
    const auto* text = static_cast<const QChar*>(api->valueText16(value));
    return text ? QString(text, api->valueBytes16(value) / int(sizeof(QChar))) : QString();
}

} // namespace

RegexpFunction::RegexpFunction(int cacheSize)
    : m_cache(cacheSize)
{
}

bool RegexpFunction::Register(const SqlCipherApi* api, sqlite3* db, int cacheSize, QString* error)
{
    auto* self = new RegexpFunction(cacheSize);
    // SQLite calls _destroy also when registration fails, so self is never leaked.
    const int rc = api->createFunctionV2(db, "regexp", 2, SQLITE_UTF16 | SQLITE_DETERMINISTIC, self,
                                         &RegexpFunction::_call, nullptr, nullptr, &RegexpFunction::_destroy);
    if (rc != SQLITE_OK) {
        *error = EngineMessage(api, db, rc);
        return false;
    }
    return true;
}

void RegexpFunction::_call(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // The table is already loaded when a connection exists, so this only reads the cached pointer.
    const SqlCipherApi* api = SqlCipherApi::Get(nullptr);
    auto* self = static_cast<RegexpFunction*>(api->userData(context));
    if (argc != 2 || api->valueType(argv[0]) == SQLITE_NULL || api->valueType(argv[1]) == SQLITE_NULL) {
        api->resultNull(context);
        return;
    }
    const QString pattern = ValueText(api, argv[0]);
    QRegularExpression* expression = self->m_cache.object(pattern);
    if (!expression) {
        auto compiled = std::make_unique<QRegularExpression>(pattern, QRegularExpression::UseUnicodePropertiesOption);
        if (!compiled->isValid()) {
            const QString message = QStringLiteral("invalid regular expression: %1").arg(compiled->errorString());
            api->resultError16(context, message.utf16(), message.size() * int(sizeof(QChar)));
            return;
        }
        expression = compiled.get();
        self->m_cache.insert(pattern, compiled.release());
    }
    api->resultInt(context, expression->match(ValueText(api, argv[1])).hasMatch() ? 1 : 0);
}

void RegexpFunction::_destroy(void* self)
{
    delete static_cast<RegexpFunction*>(self);
}

} // namespace velmo::sqlcipher
