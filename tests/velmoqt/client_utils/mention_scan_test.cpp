/*
 * Checks FindMentions in two ways: against hits written out by hand, and against Reference, a
 * plain scan that tries the patterns at each position of the text. The comparison runs on
 * thousands of small random inputs and then on a few long repetitive ones. Hits come back in
 * pattern order, one per pattern, with a negative start for a pattern that found no place. Both
 * flags, case sensitivity and exclusivity, are varied throughout.
 */
#include "client_utils/mention_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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
    // Whole-word example: in "Hello e, @BOB @bob" the "e" at 1 is refused because letters surround
    // it, and the one at 6 stands between a space and a comma. Exclusive example: when "@bob" is
    // listed before "@bobby", it takes 0 to 3 of "@bobby @bob", the scan goes on from 4, and
    // "@bobby" has no place left.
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
            // A miss is judged by its start alone; the 0 beside -1 in the table is not compared.
            if (hits[i].start >= 0) {
                EXPECT_EQ(hits[i].length, c.expected[i].second) << c.text << " pattern " << i;
            }
        }
    }
}

namespace {

// The rules walked out place by place, names by index: what the scan must agree with.
std::vector<MentionHit> Reference(const QString& text, const std::vector<MentionPattern>& patterns,
    bool caseSensitive, bool exclusive)
{
    const auto fold = [&](const QString& s) { return caseSensitive ? s : s.toCaseFolded(); };
    // Positions outside the text count as non-word, so its start and end are word boundaries.
    const auto word = [&](int at) { return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber(); };
    const auto matches = [&](const MentionPattern& p, int at) {
        const int end = at + p.text.size();
        // Refusing the empty pattern also keeps the exclusive scan moving: a chosen hit of length
        // 0 would leave the position unchanged and the loop would not end.
        if (p.text.isEmpty() || end > text.size() || fold(text.mid(at, p.text.size())) != fold(p.text) ||
            text.mid(at, p.text.size()).contains(QChar(0x2029))) {
            return false;
        }
        return !p.wholeWord || (!word(at - 1) && !word(end));
    };
    // The scan relies on a default MentionHit having a negative start, since a start of 0 or more
    // marks a pattern as already placed.
    std::vector<MentionHit> hits(patterns.size());
    int at = 0;
    while (at < text.size()) {
        int chosen = -1;
        // Used when hits may overlap: equal patterns cannot share a position, so with "@a" listed
        // twice, "@a @a" gives 0 and 3. The key includes the whole-word flag, so the same text
        // with a different flag may hit at the same position.
        std::vector<std::pair<QString, bool>> takenHere;
        for (size_t i = 0; i < patterns.size(); ++i) {
            const std::pair<QString, bool> key(fold(patterns[i].text), patterns[i].wholeWord);
            if (hits[i].start >= 0 || !matches(patterns[i], at) ||
                std::find(takenHere.begin(), takenHere.end(), key) != takenHere.end()) {
                continue;
            }
            // The lowest index that matches wins the position, whatever the lengths of the others.
            if (exclusive) {
                chosen = static_cast<int>(i);
                break;
            }
            hits[i] = {at, patterns[i].text.size()};
            takenHere.push_back(key);
        }
        if (chosen >= 0) {
            hits[static_cast<size_t>(chosen)] = {at, patterns[static_cast<size_t>(chosen)].text.size()};
            // Jumping past the whole hit keeps exclusive hits from overlapping; the other mode
            // advances by one, so a later hit may begin inside an earlier one.
            at += patterns[static_cast<size_t>(chosen)].text.size();
        } else {
            ++at;
        }
    }
    return hits;
}

} // namespace

TEST(MentionScan, AgreesWithThePlaceByPlaceRulesOnRandomTexts)
{
    // So few characters make matches, repeats and near misses frequent. The set holds both cases
    // of one letter, non-word characters for the boundary rule, and the separator that ends a
    // match.
    const QChar alphabet[] = {QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('A'), QLatin1Char(' '),
        QLatin1Char('@'), QChar(0x2029)};
    // The fixed seed repeats the same inputs on each run, so a reported round can be reproduced.
    std::mt19937 random(85);
    const auto pick = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i) {
            s += alphabet[random() % (sizeof(alphabet) / sizeof(alphabet[0]))];
        }
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString text = pick(static_cast<int>(random() % 40));
        std::vector<MentionPattern> patterns;
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            // Lengths run from 0 to 3, so empty patterns occur too. Braces evaluate left to right,
            // which fixes the order of the draws: the text first, then the flag.
            patterns.push_back({pick(static_cast<int>(random() % 4)), random() % 2 == 0});
        }
        if (count > 1 && random() % 3 == 0) {
            patterns.push_back(patterns.front()); // the same name twice
        }
        const bool caseSensitive = random() % 2 == 0;
        const bool exclusive = random() % 2 == 0;
        const auto hits = FindMentions(text, patterns, caseSensitive, exclusive);
        const auto expected = Reference(text, patterns, caseSensitive, exclusive);
        // Asserted before the loop, which indexes both lists by the same i.
        ASSERT_EQ(hits.size(), expected.size());
        for (size_t i = 0; i < hits.size(); ++i) {
            ASSERT_EQ(hits[i].start, expected[i].start)
                << "round " << round << " pattern " << i << " exclusive " << exclusive;
            if (hits[i].start >= 0) {
                ASSERT_EQ(hits[i].length, expected[i].length) << "round " << round;
            }
        }
    }
}

// Long names that nearly match everywhere, between short scans: each scan starts clean whatever the
// one before it built.
TEST(MentionScan, LongNearMissesBetweenShortScans)
{
    const QString as = QString(3000, QLatin1Char('a'));
    // In the second case the name does occur, at 1501, but an "a" precedes it and the whole-word
    // rule refuses it. In the fourth, the 2000-letter name always touches another "a", the
    // 3000-letter one takes 0, and the short one, shut out there, takes 3001 after the space.
    const struct {
        QString text;
        std::vector<MentionPattern> patterns;
        bool caseSensitive;
        bool exclusive;
    } cases[] = {
        {as, {{QString(1499, QLatin1Char('a')) + QLatin1Char('b'), false}}, false, true},
        {as + QLatin1Char('b'), {{QString(1499, QLatin1Char('a')) + QLatin1Char('b'), true}}, true, false},
        {QStringLiteral("@bob and @al"), {{QStringLiteral("@al"), false}, {QStringLiteral("bob"), true}}, true, true},
        {as + QStringLiteral(" ") + as, {{as.left(2000), true}, {as, true}, {as.left(5), false}}, true, true},
        {QStringLiteral("x a"), {{QStringLiteral("a"), true}}, true, false},
    };
    for (const auto& c : cases) {
        const auto hits = FindMentions(c.text, c.patterns, c.caseSensitive, c.exclusive);
        const auto expected = Reference(c.text, c.patterns, c.caseSensitive, c.exclusive);
        ASSERT_EQ(hits.size(), expected.size());
        for (size_t i = 0; i < hits.size(); ++i) {
            // Only the first 20 characters are printed, as a text here can be 6001 long.
            EXPECT_EQ(hits[i].start, expected[i].start) << c.text.left(20).toStdString() << " pattern " << i;
        }
    }
}
