#pragma once

#include <QString>

#include <vector>

// Finding the @-mentions of one message in its text: every name in one walk over the text.

namespace ClientUtils {

struct MentionPattern {
    QString text;
    bool wholeWord = false; // no letter or digit may touch either end
};

struct MentionHit {
    int start = -1; // -1: the pattern does not occur
    int length = 0;
};

// For each pattern, in order, its first occurrence in text. A paragraph separator (U+2029) ends a
// match as a block end would. With exclusive, occurrences never overlap: the leftmost wins, and at
// one place the earlier pattern. Costs the length of the text and the names plus, with exclusive, the
// number of distinct names starting at each place something is found. Any thread.
[[nodiscard]] std::vector<MentionHit> FindMentions(const QString& text, const std::vector<MentionPattern>& patterns,
    bool caseSensitive, bool exclusive);

} // namespace ClientUtils
