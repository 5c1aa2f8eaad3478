#pragma once

#include <QString>

#include <utility>
#include <vector>

// The shown form of a sender's text, bounded in what it costs to lay out: whatever a message holds,
// showing it costs the interface a bounded time. The stored text never changes. Any thread.
//
// - A grapheme cluster (a letter with its marks, emoji joined by zero-width joiners) is laid out as
//   one unbreakable piece, at a cost that grows with its length, and a font draws a long one as a
//   pile of marks anyway: a cluster longer than kMaxShownClusterChars shows its start only.
// - Laying text out costs about one unit a character, more where the script changes: a bubble
//   shows the start of a text that costs more than kShownTextBudget, with a way to the whole text
//   in a viewer that lays out only what is in view (SplitIntoViewerBlocks).

namespace ClientUtils {

constexpr int kMaxShownClusterChars = 32;
constexpr int kShownTextBudget = 8000;
// What a change of script costs beside its character (measured: a text that changes script at
// every character lays out about four times slower than one that does not).
constexpr int kScriptChangeCost = 3;
// The longest block of the whole-text viewer.
constexpr int kViewerBlockChars = 1000;

// The (start, length) ranges of text to leave out so that no grapheme cluster keeps more than
// kMaxShownClusterChars UTF-16 units: each longer cluster keeps its start, never half of a
// surrogate pair. In order.
[[nodiscard]] std::vector<std::pair<int, int>> LongClusterExcess(const QString& text);
// text without those ranges.
[[nodiscard]] QString CapLongClusters(const QString& text);

// How many UTF-16 units from the start of text the budget pays for (one a character, and
// kScriptChangeCost more at each change of script); never ends inside a surrogate pair. What they
// cost is taken from budget, which ends at 0 when the text is cut short.
[[nodiscard]] int ShownLength(const QString& text, int& budget);

// The shown form of a plain text: the start kShownTextBudget pays for, long clusters capped; cut
// tells whether the text was cut short.
[[nodiscard]] QString ShownText(const QString& text, bool* cut = nullptr);

// text with long clusters capped and every line longer than kViewerBlockChars cut into lines of at
// most that, each ending where a line may break when there is such a place.
[[nodiscard]] QString SplitIntoViewerBlocks(const QString& text);

} // namespace ClientUtils
