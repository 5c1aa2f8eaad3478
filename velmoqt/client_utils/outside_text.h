#pragma once

#include <QString>

// The one cleaner of text from outside the process (server content of every kind, the organisation
// directory, signatures, announcements, app and menu names, files read from disk). Readers call it
// as they decode a string, before any model holds it, so that no view has to remember: whatever a
// sender or the directory writes, holding and showing it costs a bounded time and it cannot turn
// the text around it. Ids, tokens, addresses, hashes and payloads parsed again are read raw (the
// reader says so). Any thread.
//
// Every kind has its long grapheme clusters capped (ClientUtils::CapLongClusters) and is cleaned
// idempotently: cleaning a cleaned text changes nothing, so a text cleaned on arrival, stored and
// read again stays the same.

namespace ClientUtils {

enum class OutsideField {
    // A name, title, signature or digest: direction controls removed, cut to kMaxOutsideLineChars
    // with an ellipsis at the end.
    Line,
    // A file name: as Line, but cut in the middle, so that its real extension stays in view.
    FileName,
    // A text of a few lines shown whole (an announcement's or a notice's text): direction controls
    // removed, cut to kMaxOutsideTextChars with an ellipsis.
    Text,
    // A message's own text: kept whole (its view bounds the layout and offers the whole text in a
    // viewer); its direction controls stay but are isolated, each line closing what it opened.
    Body,
};

constexpr int kMaxOutsideLineChars = 256;
constexpr int kMaxOutsideTextChars = 8000;
// Of a cut file name, the end kept after the ellipsis.
constexpr int kKeptFileNameEnd = 24;
// Embeddings and isolates a body line may open inside each other; deeper ones are left out.
constexpr int kMaxBodyBidiDepth = 16;

[[nodiscard]] QString CleanOutsideText(const QString& text, OutsideField field = OutsideField::Line);

// The body rule alone: per line, a closer that closes nothing is left out, openers beyond
// kMaxBodyBidiDepth are left out, and what is still open at the line's end is closed there.
[[nodiscard]] QString IsolateBidiControls(const QString& text);

} // namespace ClientUtils
