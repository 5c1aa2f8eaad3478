/*
 * Bounds the cost of laying out a sender's text. ShownText first cuts the text where its budget
 * runs out and then shortens the long clusters of what is left, while SplitIntoViewerBlocks keeps
 * the whole length but shortens clusters before it breaks lines. Both rest on LongClusterExcess,
 * which only reports ranges, so a caller can also apply them itself. Lengths and offsets count
 * UTF-16 units.
 */
#include "display_text.h"

#include <QTextBoundaryFinder>

namespace ClientUtils {

namespace {

// The length of text's first n units, one less when that would end between the halves of a
// surrogate pair.
int WholeCodePoints(const QString& text, int start, int n)
{
    if (n > 0 && start + n < text.size() && text.at(start + n - 1).isHighSurrogate() &&
        text.at(start + n).isLowSurrogate()) {
        return n - 1;
    }
    return n;
}

bool HasScript(QChar::Script script)
{
    return script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown;
}

} // namespace

std::vector<std::pair<int, int>> LongClusterExcess(const QString& text)
{
    std::vector<std::pair<int, int>> excess;
    // A text this short cannot hold a cluster over the limit, so the boundary search is spared.
    if (text.size() <= kMaxShownClusterChars) {
        return excess;
    }
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    for (int end = clusters.toNextBoundary(); end >= 0; end = clusters.toNextBoundary()) {
        if (end - start > kMaxShownClusterChars) {
            const int kept = WholeCodePoints(text, start, kMaxShownClusterChars);
            // A letter with 40 combining marks at the start of a text is 41 units long: the range
            // is (32, 9).
            excess.emplace_back(start + kept, end - start - kept);
        }
        start = end;
    }
    return excess;
}

QString CapLongClusters(const QString& text)
{
    const std::vector<std::pair<int, int>> excess = LongClusterExcess(text);
    if (excess.empty()) {
        return text;
    }
    QString capped;
    capped.reserve(text.size());
    int from = 0;
    for (const auto& [start, length] : excess) {
        capped.append(text.constData() + from, start - from);
        from = start + length;
    }
    capped.append(text.constData() + from, text.size() - from);
    return capped;
}

int ShownLength(const QString& text, int& budget)
{
    QChar::Script last = QChar::Script_Unknown;
    int i = 0;
    while (i < text.size()) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const uint codePoint = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const QChar::Script script = QChar::script(codePoint);
        int cost = 1;
        // Spaces, digits and most punctuation have no script of their own: they neither cost extra
        // nor make the next letter count as a change. A Latin letter, a space and a Cyrillic
        // letter cost 1 + 1 + 4 = 6.
        if (HasScript(script)) {
            if (last != QChar::Script_Unknown && script != last) {
                cost += kScriptChangeCost;
            }
            last = script;
        }
        if (cost > budget) {
            budget = 0;
            return i;
        }
        budget -= cost;
        i += pair ? 2 : 1;
    }
    return i;
}

QString ShownText(const QString& text, bool* cut)
{
    int budget = kShownTextBudget;
    const int length = ShownLength(text, budget);
    // Tells of the budget cut only; a text that merely had clusters shortened reports false.
    if (cut) {
        *cut = length < text.size();
    }
    return CapLongClusters(length < text.size() ? text.left(length) : text);
}

QString SplitIntoViewerBlocks(const QString& text)
{
    const QString capped = CapLongClusters(text);
    QString blocks;
    blocks.reserve(capped.size() + capped.size() / kViewerBlockChars + 1);
    int lineStart = 0;
    // With "<=" a text that ends in a line feed gets one more, empty pass; it adds nothing.
    while (lineStart <= capped.size()) {
        int lineEnd = capped.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0) {
            lineEnd = capped.size();
        }
        int from = lineStart;
        while (lineEnd - from > kViewerBlockChars) {
            // The last place within the block where a line may break, else a whole character.
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, capped.constData() + from, kViewerBlockChars + 1);
            // The finder sees one unit beyond the block, so a boundary at 1000 is judged by the
            // character that follows and not granted because the text ends there.
            breaks.setPosition(kViewerBlockChars);
            int cut = breaks.isAtBoundary() ? kViewerBlockChars : breaks.toPreviousBoundary();
            // Also catches -1, when no boundary was found. A break in the first half would leave a
            // very short line, so the block is cut at 1000, or 999 to spare a surrogate pair.
            if (cut <= kViewerBlockChars / 2) {
                cut = WholeCodePoints(capped, from, kViewerBlockChars);
            }
            blocks.append(capped.constData() + from, cut);
            blocks.append(QLatin1Char('\n'));
            from += cut;
        }
        blocks.append(capped.constData() + from, lineEnd - from);
        if (lineEnd < capped.size()) {
            blocks.append(QLatin1Char('\n'));
        }
        lineStart = lineEnd + 1;
    }
    return blocks;
}

} // namespace ClientUtils
