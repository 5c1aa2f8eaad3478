#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Compact JSON text (no blanks, object keys in sorted order), as Qt writes it, except that an
// integer read from JSON text keeps every digit: Qt's own writer goes through a double and
// changes integers above 2^53. Any thread.
QByteArray ToCompactJsonUtf8(const QJsonObject& object);
QString ToCompactJson(const QJsonObject& object);
