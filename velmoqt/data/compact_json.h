#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Compact JSON text (no blanks, object keys in sorted order), as Qt writes it, except that an
// integer read from JSON text keeps every digit: Qt's own writer goes through a double and
// changes integers above 2^53. sizeHint: the bytes the text is expected to take (a large object
// written again after it was read: the length of what was read), reserved at once. Any thread.
QByteArray ToCompactJsonUtf8(const QJsonObject& object, int sizeHint = 0);
QString ToCompactJson(const QJsonObject& object, int sizeHint = 0);
