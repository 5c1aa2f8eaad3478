#pragma once

// Ids read in batches: one statement names many ids, as a statement per id costs more than
// reading its rows. For the organisation store's own files.

#include <QString>
#include <QStringList>

namespace org_store_ids {

// Ids per statement; SQLite before 3.32 allows no more than 999 bound parameters.
constexpr int kMaxPerStatement = 500;

// An IN list of integers that the store itself holds as numbers, never text from outside.
template <class Ids>
QString InList(const Ids& ids)
{
    QStringList parts;
    parts.reserve(int(ids.size()));
    for (const auto id : ids) {
        parts.append(QString::number(id));
    }
    return parts.join(QLatin1Char(','));
}

} // namespace org_store_ids
