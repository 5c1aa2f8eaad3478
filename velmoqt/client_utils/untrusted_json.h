#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

// JSON from outside the process (server replies, message content and what was stored of them).

namespace ClientUtils {

// QJsonDocument::fromJson for text a peer controls, read by the core's parser (which neither
// recurses nor leaks) and built into Qt's document: Qt's own parser leaks containers when an object
// repeats a key whose value is an object. A repeated key keeps its last value, as with Qt. Text that
// is not JSON (invalid UTF-8 included), not an object or array, or nests deeper than the core
// allows gives a null document and IllegalValue (or DeepNesting). Any thread.
[[nodiscard]] QJsonDocument ParseUntrustedJson(const QByteArray& text, QJsonParseError* error = nullptr);

} // namespace ClientUtils
