#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

// JSON from outside the process (server replies, message content and what was stored of them).

namespace ClientUtils {

// QJsonDocument::fromJson for text a peer controls. The text is checked first by the core's
// parser, which neither recurses nor leaks: Qt's own parser leaks a container when an object
// replaces a duplicate key's object value and the text then fails. Text that fails the check, or
// nests deeper than the core allows, gives a null document and IllegalValue (or DeepNesting).
// Any thread.
[[nodiscard]] QJsonDocument ParseUntrustedJson(const QByteArray& text, QJsonParseError* error = nullptr);

} // namespace ClientUtils
