#pragma once

#include <QString>

// The records tell an empty text ("") from a null one (QString()): stores bind a null text as SQL
// NULL. Fields documented as empty start from this.
inline const QString kEmptyText = QStringLiteral("");
