#include "sqlcipher_options.h"

#include <QStringList>
#include <QtDebug>

namespace velmo::sqlcipher {

namespace {

bool ParseCount(const QString& value, int minimum, int* out)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < minimum)
        return false;
    *out = n;
    return true;
}

} // namespace

bool ConnectOptions::Parse(const QString& text, ConnectOptions* out, QString* error)
{
    ConnectOptions options;
    bool keyModeSeen = false;
    const QStringList items = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& rawItem : items) {
        const QString item = rawItem.trimmed();
        if (item.isEmpty())
            continue;
        const int eq = item.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? item : item.left(eq)).trimmed();
        const bool hasValue = eq >= 0;
        const QString value = hasValue ? item.mid(eq + 1).trimmed() : QString();

        if (name == QLatin1String("QSQLITE_USE_CIPHER")) {
            if (value.compare(QLatin1String("sqlcipher"), Qt::CaseInsensitive) != 0) {
                *error = QStringLiteral("unsupported cipher \"%1\" in QSQLITE_USE_CIPHER").arg(value);
                return false;
            }
        } else if (name == QLatin1String("QSQLITE_CREATE_KEY") || name == QLatin1String("QSQLITE_UPDATE_KEY")) {
            if (keyModeSeen) {
                *error = QStringLiteral("QSQLITE_CREATE_KEY and QSQLITE_UPDATE_KEY exclude each other");
                return false;
            }
            keyModeSeen = true;
            if (name == QLatin1String("QSQLITE_CREATE_KEY")) {
                options.keyMode = KeyMode::Create;
            } else {
                options.keyMode = KeyMode::Update;
                // Taken as written after '=': blanks inside a key belong to it.
                options.newKey = hasValue ? item.mid(eq + 1) : QString();
                if (options.newKey.isEmpty()) {
                    *error = QStringLiteral("QSQLITE_UPDATE_KEY needs a key");
                    return false;
                }
            }
        } else if (name == QLatin1String("QSQLITE_BUSY_TIMEOUT")) {
            if (!ParseCount(value, 0, &options.busyTimeoutMs)) {
                *error = QStringLiteral("QSQLITE_BUSY_TIMEOUT needs a number of milliseconds");
                return false;
            }
        } else if (name == QLatin1String("QSQLITE_ENABLE_REGEXP")) {
            options.regexp = true;
            if (hasValue && !ParseCount(value, 1, &options.regexpCacheSize)) {
                *error = QStringLiteral("QSQLITE_ENABLE_REGEXP takes a positive cache size");
                return false;
            }
        } else if (name == QLatin1String("QSQLITE_OPEN_READONLY")) {
            options.readOnly = true;
        } else {
            // Only the name: an unknown option may still carry a secret in its value.
            qWarning("SQLITECIPHER: ignoring unknown connect option %s", qPrintable(name));
        }
    }
    *out = options;
    return true;
}

} // namespace velmo::sqlcipher
