// The bounded shown form of a sender's text: long grapheme clusters capped, the budget's start of a
// long text, and the viewer's short blocks.

#include "client_utils/display_text.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace {

using namespace ClientUtils;

const QString kMan = QString::fromUcs4(U"\U0001F468");

QString Marks(int n)
{
    return QString(n, QChar(0x0301));
}

QString JoinedMen(int men)
{
    QStringList parts;
    for (int i = 0; i < men; ++i) {
        parts << kMan;
    }
    return parts.join(QChar(0x200d));
}

// The longest grapheme cluster of text, in UTF-16 units.
int LongestCluster(const QString& text)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    int longest = 0;
    int start = 0;
    for (int end = clusters.toNextBoundary(); end >= 0; end = clusters.toNextBoundary()) {
        longest = std::max(longest, end - start);
        start = end;
    }
    return longest;
}

bool HasLoneSurrogate(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) {
                return true;
            }
            ++i;
        } else if (text.at(i).isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

TEST(DisplayText, LongClustersKeepTheirStartAndShortOnesStayWhole)
{
    struct Case {
        const char* name;
        QString text;
        QString shown;
    };
    const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const Case cases[] = {
        {"plain text", QStringLiteral("hello, world"), QStringLiteral("hello, world")},
        {"a letter with a few marks", QStringLiteral("e") + Marks(3) + QStringLiteral("x"),
         QStringLiteral("e") + Marks(3) + QStringLiteral("x")},
        {"a family emoji", family + family, family + family},
        {"a letter under 100,000 marks", QStringLiteral("a") + Marks(100000) + QStringLiteral("b"),
         QStringLiteral("a") + Marks(kMaxShownClusterChars - 1) + QStringLiteral("b")},
        {"each long cluster on its own", QStringLiteral("x") + Marks(40) + QStringLiteral(" y") + Marks(40),
         QStringLiteral("x") + Marks(31) + QStringLiteral(" y") + Marks(31)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CapLongClusters(c.text), c.shown) << c.name;
    }
}

TEST(DisplayText, AJoinedEmojiChainIsCutBetweenCharactersNeverInsideOne)
{
    // Man, joiner, man, ...: three units a man, so a cut after 32 units would fall inside a pair.
    const QString chain = JoinedMen(7000);
    ASSERT_GT(LongestCluster(chain), 20000);
    const QString shown = CapLongClusters(chain);
    EXPECT_LE(shown.size(), kMaxShownClusterChars);
    EXPECT_GE(shown.size(), kMaxShownClusterChars - 1);
    EXPECT_FALSE(HasLoneSurrogate(shown));
    EXPECT_TRUE(chain.startsWith(shown));
}

TEST(DisplayText, TheBudgetPaysForCharactersAndScriptChanges)
{
    int budget = 100;
    EXPECT_EQ(ShownLength(QStringLiteral("short"), budget), 5);
    EXPECT_EQ(budget, 95);

    // One script: a character a unit; blanks and digits belong to no script and change nothing.
    budget = 10;
    EXPECT_EQ(ShownLength(QStringLiteral("abc 12 def ghi"), budget), 10);
    EXPECT_EQ(budget, 0);

    // Latin and Hebrew taking turns: each change costs kScriptChangeCost more.
    const QString mixed = QString::fromUtf8("a\u05d0b\u05d1c\u05d2d\u05d3");
    budget = 1 + 3 * (1 + kScriptChangeCost);
    EXPECT_EQ(ShownLength(mixed, budget), 4);

    // Characters are paid for whole: a cut never falls between the halves of a surrogate pair.
    budget = 2;
    EXPECT_EQ(ShownLength(QStringLiteral("a") + kMan + kMan, budget), 3);
    budget = 1;
    EXPECT_EQ(ShownLength(QStringLiteral("a") + kMan + kMan, budget), 1);
}

TEST(DisplayText, AHostileTextShowsABoundedStartAndAPlainOneShowsWhole)
{
    bool cut = true;
    EXPECT_EQ(ShownText(QStringLiteral("See you at three"), &cut), QStringLiteral("See you at three"));
    EXPECT_FALSE(cut);

    const QString shapes[] = {
        QStringLiteral("a") + Marks(199999),
        JoinedMen(66667),
        QStringLiteral("1.").repeated(100000),
        QString::fromUtf8("a\u0628\u05d0\u0915\u0e01\u4e2d\u0436\u03b1").repeated(25000),
    };
    for (const QString& shape : shapes) {
        const QString shown = ShownText(shape, &cut);
        EXPECT_TRUE(cut);
        EXPECT_LE(shown.toUcs4().size(), kShownTextBudget);
        EXPECT_LE(LongestCluster(shown), kMaxShownClusterChars);
        EXPECT_FALSE(HasLoneSurrogate(shown));
    }
}

TEST(DisplayText, TheViewerGetsShortLinesCutAtBreaksWithNothingLost)
{
    const QString words = QStringLiteral("lorem ipsum dolor ").repeated(200) + QStringLiteral("\nend");
    const QString blocks = SplitIntoViewerBlocks(words);
    const QStringList lines = blocks.split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 3);
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), kViewerBlockChars);
    }
    // Cut after a blank, not inside a word; the text's own line break stays.
    EXPECT_TRUE(lines.first().endsWith(QLatin1Char(' ')));
    EXPECT_EQ(lines.last(), QStringLiteral("end"));
    EXPECT_EQ(QString(blocks).remove(QLatin1Char('\n')), QString(words).remove(QLatin1Char('\n')));

    // A run without a place to break is cut between characters; emoji stay whole.
    const QString men = QString(kMan).repeated(5000);
    const QString menBlocks = SplitIntoViewerBlocks(men);
    for (const QString& line : menBlocks.split(QLatin1Char('\n'))) {
        EXPECT_LE(line.size(), kViewerBlockChars);
        EXPECT_FALSE(HasLoneSurrogate(line));
    }
    EXPECT_EQ(QString(menBlocks).remove(QLatin1Char('\n')), men);

    // Long clusters are capped here too.
    EXPECT_EQ(SplitIntoViewerBlocks(QStringLiteral("a") + Marks(50000)), QStringLiteral("a") + Marks(31));
}

} // namespace
