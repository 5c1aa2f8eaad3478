/*
 * Turns a connect option string into a ConnectOptions value. Parse() has SplitItems() cut the text
 * at ';', then reads each item as a name with an optional value and checks counts through
 * ParseCount(). It fills a local object and copies it to the caller only at the end, so after a
 * failure *out still holds what it held before. Unknown names are skipped with a warning, while a
 * value that fails its check ends the parse.
 */
#include "sqlcipher_options.h"

#include <QStringList>
#include <QtDebug>

namespace velmo::sqlcipher {

namespace {

// Empty text and numbers beyond int fail in toInt(), so "QSQLITE_BUSY_TIMEOUT=" is refused; *out
// is written only on success.
bool ParseCount(const QString& value, int minimum, int* out)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < minimum)
        return false;
    *out = n;
    return true;
}

const QLatin1String kUpdateKeyPrefix("QSQLITE_UPDATE_KEY=");

// Items separated by ';'. QSQLITE_UPDATE_KEY=<key> takes the rest of the text, so a key may hold
// any character; it comes last.
QStringList SplitItems(const QString& text)
{
    QStringList items;
    int start = 0;
    while (start < text.size()) {
        // Blanks are skipped for the comparison only; the item is still cut from start. With
        // "QSQLITE_OPEN_READONLY;QSQLITE_UPDATE_KEY=a;b" the second round starts at 22 and takes
        // all the rest, so the key stays "a;b".
        int first = start;
        while (first < text.size() && text.at(first).isSpace())
            ++first;
        if (QStringView(text).mid(first).startsWith(kUpdateKeyPrefix)) {
            items.append(text.mid(start));
            break;
        }
        int end = text.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            end = text.size();
        // Two separators in a row, or one at the start, give no item.
        if (end > start)
            items.append(text.mid(start, end - start));
        start = end + 1;
    }
    return items;
}

} // namespace

bool ConnectOptions::Parse(const QString& text, ConnectOptions* out, QString* error)
{
    ConnectOptions options;
    bool keyModeSeen = false;
    for (const QString& rawItem : SplitItems(text)) {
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
            options.ownFile = true;
        } else if (name == QLatin1String("QSQLITE_CREATE_KEY") || name == QLatin1String("QSQLITE_UPDATE_KEY")) {
            if (keyModeSeen) {
                *error = QStringLiteral("QSQLITE_CREATE_KEY and QSQLITE_UPDATE_KEY exclude each other");
                return false;
            }
            keyModeSeen = true;
            if (name == QLatin1String("QSQLITE_CREATE_KEY")) {
                options.keyMode = KeyMode::Create;
            } else {
                // The key is cut from rawItem because item is already trimmed:
                // "QSQLITE_UPDATE_KEY= k " must yield " k ".
                options.keyMode = KeyMode::Update;
                // Taken as written after '=': blanks, ';' and '=' inside a key belong to it.
                options.newKey = hasValue ? rawItem.mid(rawItem.indexOf(QLatin1Char('=')) + 1) : QString();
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
            // The bare name keeps the default cache size; "=0" is refused, whereas a busy timeout
            // of 0 is accepted.
            if (hasValue && !ParseCount(value, 1, &options.regexpCacheSize)) {
                *error = QStringLiteral("QSQLITE_ENABLE_REGEXP takes a positive cache size");
                return false;
            }
        } else if (name == QLatin1String("QSQLITE_OPEN_READONLY")) {
            options.readOnly = true;
        } else {
            // Neither name nor value: a malformed option string may have put a secret in either.
            qWarning("SQLITECIPHER: ignoring an unknown connect option");
        }
    }
    *out = options;
    return true;
}

} // namespace velmo::sqlcipher
