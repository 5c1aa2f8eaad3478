#include "outside_text.h"

#include "display_text.h"
#include "user_texts.h"

#include <algorithm>
#include <vector>

namespace ClientUtils {

namespace {

const QChar kEllipsis(0x2026);
// More than a capped cluster's length.
constexpr int kReadSlack = 2 * kMaxShownClusterChars;
const QChar kPdf(0x202c);
const QChar kPdi(0x2069);

bool OpensEmbedding(ushort u)
{
    return u == 0x202a || u == 0x202b || u == 0x202d || u == 0x202e;
}

bool OpensIsolate(ushort u)
{
    return u >= 0x2066 && u <= 0x2068;
}

bool EndsParagraph(ushort u)
{
    return u == '\n' || u == '\r' || u == 0x2029 || u == 0x0085;
}

// n, one less when the first n units would end between the halves of a surrogate pair.
int WholeUnits(const QString& text, int n)
{
    return (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate()) ? n - 1 : n;
}

// The start of a text too long for its field, with room for the ellipsis (and a file name's end).
QString Shortened(const QString& text, int limit, bool keepEnd)
{
    if (!keepEnd) {
        return text.left(WholeUnits(text, limit - 1)) + kEllipsis;
    }
    const int endStart = WholeUnits(text, text.size() - kKeptFileNameEnd);
    const int end = text.size() - endStart;
    return text.left(WholeUnits(text, limit - 1 - end)) + kEllipsis + text.rightRef(end);
}

// Long clusters capped until none is left: a capped cluster's start can join the cluster after it
// (a run of prepended signs, a joiner before an emoji), which the next pass caps in turn. Each pass
// only removes; a few passes end any text met so far.
QString CapAllLongClusters(QString text)
{
    constexpr int kMaxPasses = 8;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        QString capped = CapLongClusters(text);
        if (capped.size() == text.size()) {
            break;
        }
        text = std::move(capped);
    }
    return text;
}

} // namespace

QString IsolateBidiControls(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), IsBidiControl)) {
        return text;
    }
    QString out;
    out.reserve(text.size() + 2 * kMaxBodyBidiDepth);
    std::vector<ushort> open;
    const auto closeAll = [&out, &open] {
        while (!open.empty()) {
            out.append(OpensIsolate(open.back()) ? kPdi : kPdf);
            open.pop_back();
        }
    };
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (EndsParagraph(u)) {
            closeAll();
            out.append(c);
        } else if (OpensEmbedding(u) || OpensIsolate(u)) {
            if (static_cast<int>(open.size()) < kMaxBodyBidiDepth) {
                open.push_back(u);
                out.append(c);
            }
        } else if (c == kPdf) {
            if (!open.empty() && OpensEmbedding(open.back())) {
                open.pop_back();
                out.append(c);
            }
        } else if (c == kPdi) {
            // Closes its isolate and the embeddings opened inside it, as the bidi algorithm does.
            const auto isolate = std::find_if(open.rbegin(), open.rend(), [](ushort o) { return OpensIsolate(o); });
            if (isolate != open.rend()) {
                while (!OpensIsolate(open.back())) {
                    out.append(kPdf);
                    open.pop_back();
                }
                open.pop_back();
                out.append(c);
            }
        } else {
            out.append(c);
        }
    }
    closeAll();
    return out;
}

QString CleanOutsideText(const QString& text, OutsideField field)
{
    if (field == OutsideField::Body) {
        return CapAllLongClusters(IsolateBidiControls(text));
    }
    const int limit = field == OutsideField::Text ? kMaxOutsideTextChars : kMaxOutsideLineChars;
    if (field == OutsideField::FileName) {
        // Cut before the rest: a megabyte costs no more than the part of it that is kept.
        const QString kept = text.size() > limit ? Shortened(text, limit, true) : text;
        return CapAllLongClusters(StripBidiControls(kept));
    }
    // Clusters are capped before the cut, so that a long one loses its own marks, not the text
    // after it; the start read grows only until it fills the field.
    for (int read = 2 * limit;; read *= 2) {
        const int n = WholeUnits(text, std::min(read, text.size()));
        QString capped = CapAllLongClusters(StripBidiControls(text.left(n)));
        // The slack keeps a cluster cut at the end of what was read out of the part kept.
        if (n == text.size() || capped.size() > limit + kReadSlack) {
            return capped.size() > limit ? Shortened(capped, limit, false) : capped;
        }
    }
}

} // namespace ClientUtils
