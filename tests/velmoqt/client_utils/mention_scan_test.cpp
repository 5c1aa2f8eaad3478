#include "client_utils/mention_scan.h"

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

struct Case {
    const char* text;
    std::vector<MentionPattern> patterns;
    bool caseSensitive;
    bool exclusive;
    std::vector<std::pair<int, int>> expected; // (start, length) per pattern
};

} // namespace

TEST(MentionScan, FindsEachNamesFirstOccurrenceUnderItsRules)
{
    const Case cases[] = {
        {"@bob asks @bob", {{"@bob", false}, {"@nobody", false}}, true, false, {{0, 4}, {-1, 0}}},
        {"Hello e, @BOB @bob", {{"@bob", false}, {"e", true}}, true, false, {{14, 4}, {6, 1}}},
        {"x@bob", {{"@bob", false}}, true, false, {{1, 4}}},
        {"@BOB", {{"@bob", false}}, false, true, {{0, 4}}},
        // Exclusive: the earlier pattern wins at one place, the other takes its next occurrence.
        {"@bobby @bob", {{"@bobby", false}, {"@bob", false}}, false, true, {{0, 6}, {7, 4}}},
        {"@bobby @bob", {{"@bob", false}, {"@bobby", false}}, false, true, {{0, 4}, {-1, 0}}},
        // Overlapping occurrences are fine when only the colour changes.
        {"@bobby", {{"@bob", false}, {"@bobby", false}}, true, false, {{0, 4}, {0, 6}}},
        // A paragraph separator ends a match; duplicates of one name take successive occurrences.
        {"@bo\u2029b @bob", {{"@bo b", false}, {"@bob", false}}, true, false, {{-1, 0}, {6, 4}}},
        {"@a @a", {{"@a", false}, {"@a", false}, {"", false}}, true, true, {{0, 2}, {3, 2}, {-1, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<MentionHit> hits =
            FindMentions(QString::fromUtf8(c.text), c.patterns, c.caseSensitive, c.exclusive);
        ASSERT_EQ(hits.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].start, c.expected[i].first) << c.text << " pattern " << i;
            if (hits[i].start >= 0) {
                EXPECT_EQ(hits[i].length, c.expected[i].second) << c.text << " pattern " << i;
            }
        }
    }
}
