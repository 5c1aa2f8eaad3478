#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

// JSON from outside the process (server replies, message content and what was stored of them).

namespace ClientUtils {

// QJsonDocument::fromJson for text a peer controls. The core's parser (which neither recurses nor
// leaks) reads it first; Qt's parser then gets only valid text without repeated keys, since it
// leaks containers when an object repeats a key: such text is written again with each key once,
// at its last value, as Qt would read it. Text that is not JSON (invalid UTF-8 included), not an
// object or array, or nests deeper than the core allows gives a null document and IllegalValue
// (or DeepNesting). Any thread.
[[nodiscard]] QJsonDocument ParseUntrustedJson(const QByteArray& text, QJsonParseError* error = nullptr);

} // namespace ClientUtils
