/*
 * Exercises the in-memory user search: which fields a keyword is held against, the order and limit
 * of the results, and how the index behaves while users are replaced, removed and put back. Each
 * expectation is a list of gids, so a wrong match and a wrong order both show.
 */
#include "data/store/org_search_index.h"

#include <gtest/gtest.h>

namespace {

using Fields = COrgSearchIndex::Fields;
using Gidv = std::vector<qint64>;

// Account and mobile end in the gid, so a keyword such as "13900003" picks out one user. Without
// the last argument the user has no index entries.
COrgSearchIndex::Entry User(qint64 gid, const QString& name, const QStringList& index = {})
{
    COrgSearchIndex::Entry entry;
    entry.gid = gid;
    entry.chsName = name;
    entry.account = QStringLiteral("acc%1").arg(gid);
    entry.mobile = QStringLiteral("1390000%1").arg(gid);
    entry.indexValues = index;
    return entry;
}

TEST(OrgSearchIndex, FieldsCaseAndLimits)
{
    COrgSearchIndex index;
    // Added in the order 3, 1, 2, so that results sorted by gid differ from results in order of
    // insertion.
    index.Put(User(3, QStringLiteral("Anna"), {QStringLiteral("anna"), QStringLiteral("a")}));
    index.Put(User(1, QStringLiteral("Bob")));
    index.Put(User(2, QStringLiteral("Hanna"), {QStringLiteral("hanna")}));
    const struct {
        const char* keyword;
        Fields fields;
        int limit;
        Gidv expected;
    } cases[] = {
        {"ANN", Fields::Index, 10, {2, 3}},          // ASCII letters in any case; ascending gids
        {"ann", Fields::Index, 1, {2}},              // the first by gid, though added last
        {"bob", Fields::Index, 10, {}},              // no index entries
        {"bob", Fields::Names, 10, {1}},
        {"1390000", Fields::Names, 10, {}},          // numbers only where asked for
        {"13900001", Fields::NamesAndNumbers, 10, {1}},
        {"13900001", Fields::IndexOrNumbers, 10, {}}, // numbers count only with index entries
        {"13900003", Fields::IndexOrNumbers, 10, {3}},
        {"acc2", Fields::IndexOrNumbers, 10, {2}},
        {"a\x01", Fields::Names, 10, {}},
        {"", Fields::Index, 10, {2, 3}},             // the empty keyword: every user with such a field
        {"", Fields::Names, 2, {1, 2}},
        {"anna", Fields::Names, 0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(index.Find(QString::fromUtf8(c.keyword), c.fields, c.limit), c.expected) << c.keyword;
    }
    // A text of one NUL character, which is not the empty keyword; the empty one is allowed, as
    // the table shows.
    EXPECT_FALSE(COrgSearchIndex::CanSearch(QString(QChar(0))));
}

TEST(OrgSearchIndex, ReplacedAndRemovedUsersAcrossCompaction)
{
    COrgSearchIndex index;
    for (int gid = 1; gid <= 8; ++gid) {
        index.Put(User(gid, QStringLiteral("old%1").arg(gid)));
    }
    // Five replacements of eight: the replaced records are compacted away on the way.
    for (int gid = 1; gid <= 5; ++gid) {
        index.Put(User(gid, QStringLiteral("new%1").arg(gid)));
        // Asked after every replacement, so a user lost or listed twice by compaction is caught at
        // the step where it happens.
        EXPECT_EQ(index.Find(QStringLiteral("new"), Fields::Names, 100).size(), size_t(gid));
    }
    index.Remove(7);
    // This gid was never added. The size of 7 proves that only the removal of 7 counted.
    index.Remove(42);
    EXPECT_EQ(index.Size(), 7u);
    EXPECT_EQ(index.Find(QStringLiteral("old"), Fields::Names, 100), (Gidv{6, 8}));
    EXPECT_EQ(index.Find(QStringLiteral("new"), Fields::Names, 3), (Gidv{1, 2, 3}));
    index.Put(User(7, QStringLiteral("back")));
    EXPECT_EQ(index.Find(QStringLiteral("acc"), Fields::Names, 100), (Gidv{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_GT(index.MemoryBytes(), 0u);
    index.Clear();
    // The empty keyword matches every user with such a field, so an empty result means that
    // nothing is left.
    EXPECT_EQ(index.Find(QString(), Fields::Names, 100), Gidv{});
}

} // namespace
