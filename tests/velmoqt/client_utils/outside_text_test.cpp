// The one cleaner of outside text: direction controls removed (isolated in a message's own text),
// long clusters capped, single-line fields cut with an ellipsis, and cleaning twice changes nothing.

#include "client_utils/display_text.h"
#include "client_utils/outside_text.h"

#include <gtest/gtest.h>

namespace {

using ClientUtils::CleanOutsideText;
using ClientUtils::IsolateBidiControls;
using ClientUtils::OutsideField;

// The ellipsis is a single UTF-16 unit, so a cut field keeps kMaxOutsideLineChars - 1 units of
// text and still ends exactly at the limit.
const QString kOutsideEllipsis(QChar(0x2026));
// The code point lies above U+FFFF, so this string is two UTF-16 units long, a surrogate pair.
const QString kOutsideMan = QString::fromUcs4(U"\U0001F468");

TEST(OutsideText, EachFieldKeepsWhatItMayShow)
{
    const QString rlo(QChar(0x202e));
    const QString longName = QString(300, QLatin1Char('n'));
    const QString longFile = QString(300, QLatin1Char('f')) + QStringLiteral(".exe");
    // A cluster's base counts towards its cap: Z with 100000 marks keeps kMaxShownClusterChars - 1
    // of them. A cut file name is made of three parts, the front, the ellipsis and the last
    // kKeptFileNameEnd units, which together fill the line limit.
    const struct {
        const char* name;
        QString text;
        OutsideField field;
        // In a Body field, closers are added per line and in reverse order of opening. The line
        // that opens U+2067 and then U+202B ends in U+202C and then U+2069, while the line before
        // it gets its own U+202C ahead of the newline.
        QString expected;
    } cases[] = {
        {"a short name stays", QStringLiteral("Alice"), OutsideField::Line, QStringLiteral("Alice")},
        {"an override in a file name goes", QStringLiteral("Sig") + rlo + QStringLiteral("gpj.exe"),
         OutsideField::FileName, QStringLiteral("Siggpj.exe")},
        {"marks and isolates in a title go",
         QStringLiteral("\u200eA\u2067B\u2069\u061cC\u202aD\u202c"), OutsideField::Line, QStringLiteral("ABCD")},
        {"a long name ends in an ellipsis", longName, OutsideField::Line,
         QString(ClientUtils::kMaxOutsideLineChars - 1, QLatin1Char('n')) + kOutsideEllipsis},
        {"a long file name keeps its extension", longFile, OutsideField::FileName,
         QString(ClientUtils::kMaxOutsideLineChars - 1 - ClientUtils::kKeptFileNameEnd, QLatin1Char('f')) + kOutsideEllipsis +
             longFile.right(ClientUtils::kKeptFileNameEnd)},
        {"a long cluster in a title loses its marks, not the text after it",
         QStringLiteral("T Z") + QString(100000, QChar(0x0300)) + QStringLiteral(" TITLE-TAIL"), OutsideField::Line,
         QStringLiteral("T Z") + QString(ClientUtils::kMaxShownClusterChars - 1, QChar(0x0300)) +
             QStringLiteral(" TITLE-TAIL")},
        {"a long cluster in an announcement's text keeps the lines after it",
         QStringLiteral("Z") + QString(100000, QChar(0x0300)) + QStringLiteral("\nCARD-TAIL"), OutsideField::Text,
         QStringLiteral("Z") + QString(ClientUtils::kMaxShownClusterChars - 1, QChar(0x0300)) +
             QStringLiteral("\nCARD-TAIL")},
        {"a notice's text keeps its lines", QStringLiteral("one\n") + rlo + QStringLiteral("two"), OutsideField::Text,
         QStringLiteral("one\ntwo")},
        {"a message's own text closes what each line opened",
         QStringLiteral("\u05d0 ") + rlo + QStringLiteral("abc\n\u2067x\u202by"), OutsideField::Body,
         QStringLiteral("\u05d0 ") + rlo + QStringLiteral("abc\u202c\n\u2067x\u202by\u202c\u2069")},
        {"closers that close nothing go, a PDI closes its isolate's embeddings",
         QStringLiteral("\u202ca\u2069b\u2066c\u202bd\u2069e"), OutsideField::Body,
         QStringLiteral("ab\u2066c\u202bd\u202c\u2069e")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cleaned = CleanOutsideText(c.text, c.field);
        EXPECT_EQ(cleaned, c.expected);
        // Text that was already cleaned may pass through again, so a second pass must not shorten
        // a capped cluster, cut at the ellipsis or add closers once more.
        EXPECT_EQ(CleanOutsideText(cleaned, c.field), cleaned) << "cleaned twice";
    }
}

TEST(OutsideText, HostileShapesAreBoundedInEveryField)
{
    // Emoji linked by U+200D form one cluster without any combining mark, so this shape reaches
    // the cluster cap by another way than the U+0301 flood.
    QString joined = kOutsideMan;
    // Each step adds three units to the first two, so the loop ends at 100001.
    while (joined.size() < 100000) {
        joined += QChar(0x200d) + kOutsideMan;
    }
    // Ten thousand openers, embeddings and isolates in turn, with no closer among them.
    QString floods;
    for (int i = 0; i < 5000; ++i) {
        floods += QStringLiteral("\u202b\u2067");
    }
    const QString shapes[] = {
        QLatin1Char('a') + QString(99999, QChar(0x0301)),
        joined,
        floods + QStringLiteral("x"),
        QStringLiteral("lorem ipsum ").repeated(90000),
    };
    for (const QString& shape : shapes) {
        for (const OutsideField field :
             {OutsideField::Line, OutsideField::FileName, OutsideField::Text, OutsideField::Body}) {
            SCOPED_TRACE(int(field));
            const QString cleaned = CleanOutsideText(shape, field);
            EXPECT_TRUE(ClientUtils::LongClusterExcess(cleaned).empty());
            EXPECT_EQ(IsolateBidiControls(cleaned), cleaned);
            // Body has no fixed length limit, but the closers added must never make it longer than
            // the text that came in.
            const int limit = field == OutsideField::Body   ? shape.size()
                              : field == OutsideField::Text ? ClientUtils::kMaxOutsideTextChars
                                                            : ClientUtils::kMaxOutsideLineChars;
            EXPECT_LE(cleaned.size(), limit);
            EXPECT_EQ(CleanOutsideText(cleaned, field), cleaned) << "cleaned twice";
        }
    }
    // A flood of openers in a message's own text: as deep as the bound, then closed.
    const QString body = CleanOutsideText(floods + QStringLiteral("x"), OutsideField::Body);
    // Of the 10000 openers kMaxBodyBidiDepth stay, then comes the x, then one closer for each
    // opener kept.
    EXPECT_EQ(body.size(), 2 * ClientUtils::kMaxBodyBidiDepth + 1);
}

TEST(OutsideText, ACutNeverSplitsACharacterOfTwoUnits)
{
    // Each emoji is two units: at an odd limit the cut falls between its halves unless it steps back.
    QString emoji;
    for (int i = 0; i < 200; ++i) {
        emoji += QString::fromUcs4(U"\U0001F600");
    }
    for (const OutsideField field : {OutsideField::Line, OutsideField::FileName}) {
        // The leading x puts each high half at an odd index, so keeping an even number of units
        // would split a pair. The 401 units are well past the limit, so the cut does happen.
        const QString cleaned = CleanOutsideText(QLatin1Char('x') + emoji, field);
        for (int i = 0; i < cleaned.size(); ++i) {
            if (cleaned.at(i).isHighSurrogate()) {
                ASSERT_LT(i + 1, cleaned.size());
                EXPECT_TRUE(cleaned.at(i + 1).isLowSurrogate());
                // Steps over the low half just checked, so a low half that reaches the other
                // branch has no high half before it.
                ++i;
            } else {
                EXPECT_FALSE(cleaned.at(i).isLowSurrogate()) << i;
            }
        }
    }
}

} // namespace
